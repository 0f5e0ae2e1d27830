// Test helper: runs an independent reference tool (python3, node) and reads
// the lines it prints, so that expected values are never typed by hand.
//
// Invariant: a tool that cannot be run, or that exits non-zero, is reported
// as a failure with its command line; it never yields a silently empty table.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace base::test {

// The bytes of a hex field a tool printed, two digits a byte.
inline std::vector<uint8_t> bytesFromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

inline std::vector<std::string> runToolLines(const std::string& command) {
  std::vector<std::string> lines;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    ADD_FAILURE() << "cannot run: " << command;
    return lines;
  }
  std::string line;
  char buffer[4096];
  while (fgets(buffer, sizeof(buffer), pipe) != nullptr) {
    line += buffer;
    if (!line.empty() && line.back() == '\n') {
      line.pop_back();
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  const int status = pclose(pipe);
  if (status != 0) {
    ADD_FAILURE() << "failed (status " << status << "): " << command;
    lines.clear();
  }
  return lines;
}

// The tool's only line of output; empty when it printed another count.
inline std::string runToolLine(const std::string& command) {
  const std::vector<std::string> lines = runToolLines(command);
  return lines.size() == 1 ? lines[0] : std::string();
}

// The straight 0xAARRGGBB words of an image ImageMagick makes from its
// arguments, row by row.
inline std::vector<uint32_t> magickPixels(const std::string& arguments) {
  const std::vector<std::string> lines =
      runToolLines("convert " + arguments +
                   " -depth 8 rgba:- | python3 -c \"import sys; print(sys.stdin.buffer.read().hex())\"");
  std::vector<uint32_t> words;
  if (lines.empty()) return words;
  const std::vector<uint8_t> bytes = bytesFromHex(lines[0]);
  for (size_t i = 0; i + 3 < bytes.size(); i += 4)
    words.push_back(uint32_t(bytes[i + 3]) << 24 | uint32_t(bytes[i]) << 16 | uint32_t(bytes[i + 1]) << 8 |
                    bytes[i + 2]);
  return words;
}

// A scratch file for a tool's input or output: in the tests' temporary
// folder, named by the process as well, so the same test run at once by
// another process (a second checkout's suite, a repeat beside ctest) never
// shares it.
inline std::string scratchPath(const std::string& name) {
  return ::testing::TempDir() + "plumo-" + std::to_string(getpid()) + "-" + name;
}

// Splits a line at single spaces.
inline std::vector<std::string> splitFields(const std::string& line) {
  std::vector<std::string> fields;
  size_t start = 0;
  while (start <= line.size()) {
    const size_t end = line.find(' ', start);
    fields.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return fields;
}

}  // namespace base::test
