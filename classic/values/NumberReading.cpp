// Integer and decimal readers of the player (see the header).
#include "classic/values/NumberReading.h"

namespace classic {

namespace {

// Reads integers and decimal numbers by hand from zero-terminated text. Both integer readers share
// one template, which takes its digits from digitValue36; the decimal reader finds the extent of
// the digits and exponent first and only then sums the digits through scaleByPowerOfTen. A refused
// text leaves the output untouched.
int digitValue36(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A' + 10);
  // Larger than the highest radix, 36, so the caller's single test against the radix also catches
  // characters that are no digit.
  return 99;
}

template <typename Char>
bool parseIntRadixOf(const Char* text, int32_t* out, int radix, bool strict) {
  if (!text || radix < 2 || radix > 36) return false;
  const Char* p = text;
  while (*p == ' ') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  if (!*p) return false;
  uint32_t value = 0;
  bool digits = false;
  for (; *p; ++p) {
    int d = digitValue36(static_cast<uint32_t>(*p));
    if (d >= radix) {
      if (strict) return false;
      break;
    }
    // Unsigned arithmetic makes overflow wrap: in radix 10, "4294967297" gives 1.
    value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
    digits = true;
  }
  // Reached with text left only in lenient mode: "12px" gives 12, while "px" is refused.
  if (*p && !digits) return false;
  *out = static_cast<int32_t>(negative ? 0u - value : value);
  return true;
}

double scaleByPowerOfTen(double x, int exponent) {
  bool negative = exponent < 0;
  // Negating as unsigned is defined even for the lowest int.
  uint32_t e = negative ? 0u - static_cast<uint32_t>(exponent) : static_cast<uint32_t>(exponent);
  double power = 10;
  // Walks the exponent's bits while power runs through 10, 100, 10000 and so on: exponent 5,
  // binary 101, applies 10 and then 10000.
  for (; e; e >>= 1, power *= power)
    if (e & 1) x = negative ? x / power : x * power;
  return x;
}

}  // namespace

bool parseIntRadix(const char* text, int32_t* out, int radix, bool strict) {
  return parseIntRadixOf(text, out, radix, strict);
}

bool parseIntRadixWide(const char16_t* text, int32_t* out, int radix, bool strict) {
  return parseIntRadixOf(text, out, radix, strict);
}

bool parseDecimalNumber(const char* text, double* out, bool strict) {
  if (!text) return false;
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = *p == '-';
  if (*p == '-' || *p == '+') ++p;
  const char* integerStart = p;
  while (*p >= '0' && *p <= '9') ++p;
  int integerDigits = static_cast<int>(p - integerStart);
  const char* fractionStart = p;
  int fractionDigits = 0;
  if (*p == '.') {
    fractionStart = ++p;
    while (*p >= '0' && *p <= '9') ++p;
    fractionDigits = static_cast<int>(p - fractionStart);
  }
  // Either side of the point may be empty, so "5." and ".5" pass but "." does not.
  if (integerDigits + fractionDigits == 0) return false;
  int exponent = 0;
  if (*p == 'e' || *p == 'E') {
    const char* e = p + 1;
    bool negativeExponent = *e == '-';
    if (*e == '-' || *e == '+') ++e;
    // The exponent is consumed only if a digit follows; otherwise p stays on the letter, so "5em"
    // reads as 5 in lenient mode and fails in strict.
    if (*e >= '0' && *e <= '9') {
      // Further digits are skipped once the exponent reaches 100000, which keeps it below a
      // million and clear of int overflow.
      for (; *e >= '0' && *e <= '9'; ++e)
        if (exponent < 100000) exponent = exponent * 10 + (*e - '0');
      if (negativeExponent) exponent = -exponent;
      p = e;
    }
  }
  if (strict && *p) return false;
  double value = 0;
  // The power of ten of the first digit; it falls by one per digit, across the point as well.
  // "12.5e1" starts at 2 and sums 100 + 20 + 5 = 125.
  int digitExponent = integerDigits - 1 + exponent;
  for (const char* d = integerStart; d < integerStart + integerDigits; ++d, --digitExponent)
    value += scaleByPowerOfTen(*d - '0', digitExponent);
  for (const char* d = fractionStart; d < fractionStart + fractionDigits; ++d, --digitExponent)
    value += scaleByPowerOfTen(*d - '0', digitExponent);
  *out = negative ? -value : value;
  return true;
}

}  // namespace classic
