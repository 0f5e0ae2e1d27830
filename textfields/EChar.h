// EChar: one stored character of the text-field engine: its UTF-16 code
// unit and the indexes of its character and paragraph formats in the
// field's pools. Runs of them are what the device measures and draws.
#pragma once

#include <cstdint>

namespace text {

struct EChar {
  char16_t code;
  uint16_t charFormat;
  uint16_t paraFormat;
};
static_assert(sizeof(EChar) == 6);

// The codes that the layout and the drawing treat apart from other text.
inline constexpr char16_t kTab = 9;
inline constexpr char16_t kSpace = 32;
inline constexpr char16_t kNoBreakSpace = 160;

}  // namespace text
