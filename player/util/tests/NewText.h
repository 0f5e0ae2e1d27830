// Test support: takes ownership of new text (from systemNew) and returns it
// as a std::string, "<null>" for null.
#pragma once

#include <string>

#include "gc/alloc/SystemMemory.h"

namespace player::test {

inline std::string adoptNewText(char* newText) {
  if (!newText) return "<null>";
  std::string result(newText);
  gc::systemDelete(newText);
  return result;
}

}  // namespace player::test
