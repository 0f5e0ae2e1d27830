// Text to number: the decimal reader (`parseStringNumber`, ToNumber of
// strings and parseFloat) and the radix reader (`parseIntegerString`,
// ToNumber's "0x" fallback and parseInt).
//
// Invariant: both readers scan the caller's buffer in place, for 8-bit and
// 16-bit text alike, never allocate and never throw; every result is the
// double nearest to the number the text denotes (ties to even), except the
// radix reader's radices that are no power of two, whose value accumulates
// digit by digit in double arithmetic.
#pragma once

#include <cstdint>

#include "base/TextView.h"

namespace base {

// The white space skipped around numbers: U+0009 to U+000D, U+0020,
// U+2000 to U+200B, U+2028, U+2029, U+205F and U+3000 (not U+00A0).
bool isNumberWhiteSpace(uint32_t unit);
// The value of a digit in the radixes up to 36 (0-9, then letters in either
// case), 99 for a unit that is no digit.
uint32_t radixDigitValue(uint32_t unit);

// Reads a decimal number (white space, sign, digits, fraction, exponent, or
// "Infinity"). Strict: the whole text must be the number apart from white
// space, and white space alone reads as +0. Loose: a number at the start,
// the rest ignored. Returns false when there is no number.
[[nodiscard]] bool parseStringNumber(TextView text, double& value, bool strict);
// The same reading with every value computed by exact BigInteger arithmetic
// alone: the reference that the fast paths of parseStringNumber are tested
// against.
[[nodiscard]] bool parseStringNumberExact(TextView text, double& value, bool strict);

// Reads an integer in a radix from 2 to 36; radix 0 reads decimal, or
// hexadecimal after "0x". NaN when there is no number (or, strict, when
// anything but white space follows it) and for any other radix.
double parseIntegerString(TextView text, int32_t radix, bool strict);

// The exact powers of ten that doubles hold, 10^0 to 10^22.
extern const double kPowersOfTen[23];

}  // namespace base
