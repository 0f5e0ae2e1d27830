// Shared helpers of the crypto tests: random bytes from a seeded engine,
// hexadecimal text, temporary files, and the command-line references
// (openssl, sha256sum, python3) run through one helper that fails the test
// clearly when the tool is not installed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFPUtil::test {

using Bytes = std::vector<uint8_t>;

inline Bytes randomBytes(std::mt19937& engine, size_t count) {
  Bytes bytes(count);
  for (uint8_t& b : bytes) b = uint8_t(engine());
  return bytes;
}

inline std::string hexOf(const void* bytes, size_t count) {
  static const char digits[] = "0123456789abcdef";
  std::string text;
  const auto* b = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < count; ++i) {
    text += digits[b[i] >> 4];
    text += digits[b[i] & 15];
  }
  return text;
}
inline std::string hexOf(const Bytes& bytes) { return hexOf(bytes.data(), bytes.size()); }

// A file in /tmp removed when the object goes.
class TempFile {
 public:
  explicit TempFile(const Bytes& contents = {}) {
    char name[] = "/tmp/p2p_crypto_XXXXXX";
    int fd = mkstemp(name);
    if (fd == -1) {
      ADD_FAILURE() << "cannot make a temporary file";
      return;
    }
    if (!contents.empty() && write(fd, contents.data(), contents.size()) != ssize_t(contents.size())) {
      ADD_FAILURE() << "cannot write " << name;
    }
    close(fd);
    m_path = name;
  }
  ~TempFile() {
    if (!m_path.empty()) unlink(m_path.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  const std::string& path() const { return m_path; }

 private:
  std::string m_path;
};

// The lines that "tool arguments" prints; a missing tool fails the test
// with a message saying so, a failing run as modelLines does.
inline std::vector<std::string> toolLines(const std::string& tool, const std::string& arguments) {
  if (std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) != 0) {
    ADD_FAILURE() << tool << " is not installed: scripts/install-deps.sh installs it";
    return {};
  }
  return modelLines(tool + " " + arguments);
}

inline Bytes readFile(const std::string& path) {
  Bytes bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) {
    ADD_FAILURE() << "cannot read " << path;
    return bytes;
  }
  int c;
  while ((c = fgetc(file)) != EOF) bytes.push_back(uint8_t(c));
  fclose(file);
  return bytes;
}

// A word of a digest tool's line: the first of sha256sum's "3f9a...  file",
// the last of openssl's "...= 3f9a...".
inline std::string wordOf(const std::string& line, bool last) {
  if (last) return line.substr(line.find_last_of(' ') + 1);
  return line.substr(0, line.find(' '));
}

}  // namespace RTMFPUtil::test
