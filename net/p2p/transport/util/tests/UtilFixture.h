// Shared helpers of the utility library's tests: a fixture that gives each
// test a fresh heap (the memory hooks need one), a counted probe object that
// records its destruction, and the lines of an independent python3 model.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "gc/heap/GCHeap.h"
#include "net/p2p/transport/util/Object.h"

namespace RTMFPUtil::test {

class UtilTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(gc::heapCreate(config()), nullptr); }
  void TearDown() override { gc::heapDestroy(); }
  virtual gc::HeapConfig config() const {
    gc::HeapConfig c;
    c.initialBlocks = 64;
    return c;
  }
};

// An object that appends its name to a log when it is destroyed.
class Probe : public Object {
 public:
  Probe(std::string* log, char name) : m_log(log), m_name(name) {}
  ~Probe() override { *m_log += m_name; }
  char name() const { return m_name; }

 private:
  std::string* m_log;
  char m_name;
};

// The lines a model prints; a model that cannot run, or fails, fails the test.
inline std::vector<std::string> modelLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run: " << command;
    return lines;
  }
  char buffer[8192];
  std::string line;
  while (fgets(buffer, sizeof buffer, pipe)) {
    line += buffer;
    if (line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  if (pclose(pipe) != 0) {
    ADD_FAILURE() << "failed: " << command;
    lines.clear();
  }
  return lines;
}

// The bytes of a hexadecimal text (no validation: the model writes it).
inline std::vector<uint8_t> bytesOfHex(const std::string& hex) {
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

}  // namespace RTMFPUtil::test
