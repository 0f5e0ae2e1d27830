// The player's readers of integers and decimal numbers in C text, as
// attribute values and similar short fields use them.
//
// Invariant: both read from the start of the text after spaces and a sign;
// lenient mode accepts trailing text, strict mode refuses it. Neither
// allocates.
#pragma once

#include <cstdint>

namespace classic {

// Digits of the radix (2 to 36, letters either case) accumulate in wrapping
// 32-bit arithmetic. False for a bad radix, for no digit, and (strict) for
// anything after the digits; `out` is written whenever a digit was read.
bool parseIntRadix(const char* text, int32_t* out, int radix, bool strict);
bool parseIntRadixWide(const char16_t* text, int32_t* out, int radix, bool strict);
// Sign, digits, fraction and exponent; every mantissa digit is scaled by its
// power of ten and summed. False without a digit or (strict) with trailing text.
bool parseDecimalNumber(const char* text, double* out, bool strict);

}  // namespace classic
