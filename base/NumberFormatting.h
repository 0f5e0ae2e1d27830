// Number to text: `doubleToString` (the formatter behind every Number to
// String conversion and Number's toFixed, toPrecision and toExponential)
// and the radix forms.
//
// Invariant: the text is produced into a caller's fixed NumberText (no
// collected memory, no heap); its capacity holds the longest text any mode
// or radix can produce (1025 characters for a double in radix 2), and every
// write is checked against it. The text need not start at the buffer's
// first character.
#pragma once

#include <cstdint>
#include <string_view>

namespace base {

// Formatting modes; 1 to 3 are the Number class's constants of those names.
enum : int32_t {
  DTOSTR_SHORTEST = 0,
  DTOSTR_FIXED = 1,
  DTOSTR_PRECISION = 2,
  DTOSTR_EXPONENTIAL = 3,
};

// Eight-bit text of a number, NUL-terminated.
class NumberText {
 public:
  static constexpr uint32_t kCapacity = 1088;

  NumberText() { chars_[0] = '\0'; }

  const char* data() const { return chars_ + start_; }
  uint32_t length() const { return length_; }
  std::string_view view() const { return {data(), length_}; }

  void clear() {
    start_ = 0;
    length_ = 0;
    chars_[0] = '\0';
  }
  void append(char c);
  void append(std::string_view text);

  // For the formatter, which builds its text in place (no copy): the whole
  // buffer, then where in it the text lies.
  char* buffer() { return chars_; }
  void setText(uint32_t start, uint32_t length);

 private:
  char chars_[kCapacity + 1];
  uint32_t start_ = 0;
  uint32_t length_ = 0;
};

// Mode 0 prints the fewest digits inside the double's rounding interval (a
// subnormal's is as narrow as a normal double's; of two equally near
// candidates the upper), and the exponent form of values from 1e21 up keeps
// at most `precision` of them, cut. Modes 1 to 3 print `precision` fraction
// digits (fixed, exponential) or significant digits (precision); digits more
// than about `precision` places past the shortest form are "0", and fixed
// and precision round half up on the next digit while exponential cuts. The
// precision must be in 0 to 21.
void doubleToString(double value, int32_t mode, int32_t precision, NumberText& out);

// The integer part of a finite double in a radix from 2 to 36 (exact digits;
// magnitudes below 1 give "0" without a sign).
void doubleToRadixString(double value, int32_t radix, NumberText& out);

// A 32-bit integer in a radix from 2 to 36, read as unsigned when the flag is set.
void integerToRadixString(int32_t value, int32_t radix, bool isUnsigned, NumberText& out);

}  // namespace base
