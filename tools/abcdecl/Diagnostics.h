// Error reporting of the declaration compiler: every refusal names the file
// and line of the declaration that caused it, and the tool stops at the first.
// Invariant: no output file is written once a DeclError has been raised.
#pragma once

#include <stdexcept>
#include <string>

namespace abcdecl {

struct SourcePos {
  std::string file;
  int line = 0;
};

class DeclError : public std::runtime_error {
 public:
  DeclError(const SourcePos& pos, const std::string& message)
      : std::runtime_error(pos.file + ":" + std::to_string(pos.line) + ": error: " + message) {}
};

[[noreturn]] inline void fail(const SourcePos& pos, const std::string& message) {
  throw DeclError(pos, message);
}

}  // namespace abcdecl
