// TextView: a read-only view of 8-bit (Latin-1) or 16-bit (UTF-16) code
// units, the form in which every reader of text takes its input.
//
// Invariant: the view never owns or copies its units; they must outlive it.
// A string type hands its buffer (possibly inside another string's buffer)
// to the view as it is.
#pragma once

#include <cstdint>

namespace base {

struct TextView {
  const void* data = nullptr;
  uint32_t length = 0;
  bool wide = false;

  static TextView latin1(const char* chars, uint32_t count) { return {chars, count, false}; }
  static TextView utf16(const char16_t* units, uint32_t count) { return {units, count, true}; }
};

}  // namespace base
