// The classic text of a number: fifteen significant digits taken one at a
// time from a scaled copy of the value, the sixteenth rounding the last,
// plain notation for decimal exponents from -5 to 14 and "e" notation
// outside. Scripts observe every digit, so the float steps are fixed
// (frexp, nearestInt, scaleByPowerOfTen, nextDecimalDigit) rather than the
// C library's formatting.
#pragma once

#include <cstddef>

namespace player {

// Room for the longest text and its terminator ("-d.dddddddddddddde-324").
inline constexpr size_t kScriptNumberTextSize = 32;

// Writes the text of the value into the buffer; returns its length.
size_t formatScriptNumberInto(double value, char (&buffer)[kScriptNumberTextSize]);
// New text (systemNew; the caller frees it with systemDelete).
char* formatScriptNumber(double value);

}  // namespace player
