// The player's readers and writers of numbers in text: integers with a
// radix and decimals with an exponent from 8-bit or 16-bit text, powers of
// ten, rounding to the nearest integer, the digit walk of a double, and
// integers written in a radix. Scripts observe what these accept (classic
// integer conversions, attribute values, level names), so their rules are
// exact rather than the C library's.
//
// Invariant: the readers start after spaces (tab, space, carriage return,
// line feed) and a sign; lenient mode accepts trailing text, strict mode
// refuses it. Integer digits accumulate in wrapping 32-bit arithmetic. None
// of the readers allocates.
#pragma once

#include <cstdint>

namespace player {

// The first character that is not a tab, space, carriage return or line feed.
const char* skipSpaces(const char* text);
const char16_t* skipSpaces(const char16_t* text);
// After an optional "+" or "-"; negative is true only for "-".
const char* parseSign(const char* text, bool* negative);
const char16_t* parseSignWide(const char16_t* text, bool* negative);
// 0-9 for "0"-"9", 10-35 for the letters of either case, -1 otherwise.
int digitValue36(uint32_t character);

// False for a radix outside 2..36, for a text with nothing after its spaces
// and sign, and (strict) at the first character that is not a digit of the
// radix. Lenient, that character ends the number: the value so far is
// stored and the answer is whether a digit was read. The wide form is also
// false for null text.
bool parseIntRadix(const char* text, int32_t* out, int radix, bool strict);
bool parseIntRadixWide(const char16_t* text, int32_t* out, int radix, bool strict);
// The recognisers and reader of integer text that string-to-number
// conversions and the policy-file reader share; a null text answers false
// or NaN. Octal: an optional sign, then "0" and only the digits 0-7 to the
// end ("0" alone included). Hex prefix: an optional sign, then "0x" or "0X".
bool isOctalText(const char* text);
bool isOctalText(const char16_t* text);
bool isHexPrefixText(const char* text);
bool isHexPrefixText(const char16_t* text);
// After spaces and an optional sign, the digits of the radix accumulated as
// value x radix + digit in double precision (long texts round, and very
// long ones reach infinity rather than wrap); the first other character
// ends the number. NaN for a radix outside 2..36 or without a digit.
double parseRadixInteger(const char* text, int radix);
double parseRadixInteger(const char16_t* text, int radix);
// As parseIntRadixWide in radix 10, strict, but false when the digits
// exceed the 32-bit range instead of wrapping (the integer that a decimal
// name carries).
bool parseDecimalIntegerWide(const char16_t* text, int32_t* out);
// Sign, digits, an optional fraction and an optional exponent. The value is
// the sum over the mantissa digits of digit x 10^(its place), each term made
// by scaleByPowerOfTen, the sign applied last. False without a digit or
// (strict) with trailing text.
bool parseDecimalNumber(const char* text, double* out, bool strict);

// value x 10^exponent by squaring: multiplications for a non-negative
// exponent, divisions for a negative one.
double scaleByPowerOfTen(int32_t exponent, double value);
// The nearest integer, halves away from zero.
int32_t nearestInt(double value);
// The integer part of *value (truncated); *value becomes its fraction x 10.
int32_t nextDecimalDigit(double* value);

// New text (systemNew; the caller frees it with systemDelete) of the value
// in the radix, digits 0-9 then a-z, a leading "-" when negative; null for
// a radix outside 2..36.
char* intToStringRadix(int32_t value, int radix);
// The same characters as 16-bit text into the buffer, which must hold 34
// units; false for a bad radix.
bool intToWideStringRadix(int32_t value, char16_t* buffer, int radix);
inline constexpr int kRadixTextUnits = 34;  // "-" and 32 binary digits and the terminator

}  // namespace player
