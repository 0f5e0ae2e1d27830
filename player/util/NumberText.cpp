// The number readers and writers of the player (see the header).
#include "player/util/NumberText.h"

#include "gc/alloc/SystemMemory.h"
#include "player/util/NumericHelpers.h"
#include "player/util/VmUtilities.h"

namespace player {

namespace {

// The terminator is none of the four characters, so the loop ends there without a length. The text
// must not be null; the readers below check that before calling.
template <typename Char>
const Char* skipSpacesOf(const Char* text) {
  while (*text == '\t' || *text == ' ' || *text == '\r' || *text == '\n') ++text;
  return text;
}

// At most one sign is taken: "--5" leaves "-5", where the digit loops then find no digit.
template <typename Char>
const Char* parseSignOf(const Char* text, bool* negative) {
  *negative = *text == '-';
  return *text == '-' || *text == '+' ? text + 1 : text;
}

// The one reader of both widths. `wrapped`, when given, is set when the
// digits went past the 32-bit range (the stored value then wrapped).
template <typename Char>
bool parseIntRadixOf(const Char* text, int32_t* out, int radix, bool strict, bool* wrapped) {
  if (!text || radix < 2 || radix > 36) return false;
  bool negative = false;
  const Char* p = parseSignOf(skipSpacesOf(text), &negative);
  // A text of only spaces and a sign fails here even in lenient mode. Past this point there is at
  // least one character, so reaching the terminator later means that a digit was read.
  if (!*p) return false;
  uint32_t value = 0;
  uint64_t exact = 0;
  bool digits = false;
  for (; *p; ++p) {
    const int d = digitValue36(static_cast<uint32_t>(*p));
    if (d < 0 || d >= radix) break;
    value = value * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
    // The exact value stops growing once it passes 32 bits; the last step still fits 64 bits
    // because the radix is at most 36. For "4294967297" in radix 10, value wraps to 1 while exact
    // holds 4294967297, which reveals the wrap.
    if (exact <= 0xffffffffu) exact = exact * static_cast<uint32_t>(radix) + static_cast<uint32_t>(d);
    digits = true;
  }
  // Strict mode leaves before the store, so *out keeps its old value.
  if (*p && strict) return false;
  *out = static_cast<int32_t>(negative ? 0u - value : value);
  // The negative side reaches one further: "-2147483648" is not wrapped, "2147483648" is.
  if (wrapped) *wrapped = exact > (negative ? 0x80000000u : 0x7fffffffu);
  // In lenient mode "12px" stores 12 and answers true, while "px" stores 0 and answers false.
  return *p ? digits : true;
}

// Spaces are not skipped here, unlike in the readers: "017" is octal text, " 017" and "08" are
// not.
template <typename Char>
bool isOctalTextOf(const Char* text) {
  if (!text) return false;
  bool negative = false;
  const Char* p = parseSignOf(text, &negative);
  if (*p != '0') return false;
  for (++p; *p; ++p) {
    if (*p < '0' || *p > '7') return false;
  }
  return true;
}

template <typename Char>
bool isHexPrefixTextOf(const Char* text) {
  if (!text) return false;
  bool negative = false;
  const Char* p = parseSignOf(text, &negative);
  // The second character is read only after a "0", so the test never looks past the terminator.
  return p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
}

// A hex prefix is not skipped: "0x1F" in radix 16 stops at the "x" and gives 0, so a caller has to
// step over the prefix first.
template <typename Char>
double parseRadixIntegerOf(const Char* text, int radix) {
  if (!text || radix < 2 || radix > 36) return makeNaN();
  bool negative = false;
  const Char* p = parseSignOf(skipSpacesOf(text), &negative);
  double value = 0;
  bool digits = false;
  for (; *p; ++p) {
    const int d = digitValue36(static_cast<uint32_t>(*p));
    if (d < 0 || d >= radix) break;
    value = value * radix + d;
    digits = true;
  }
  if (!digits) return makeNaN();
  return negative ? -value : value;
}

// Returns p itself when no digit is there, so the end minus the start is the digit count, 0
// included.
template <typename Char>
const Char* decimalDigitsEnd(const Char* p) {
  while (*p >= '0' && *p <= '9') ++p;
  return p;
}

}  // namespace

const char* skipSpaces(const char* text) { return skipSpacesOf(text); }
const char16_t* skipSpaces(const char16_t* text) { return skipSpacesOf(text); }
const char* parseSign(const char* text, bool* negative) { return parseSignOf(text, negative); }
const char16_t* parseSignWide(const char16_t* text, bool* negative) { return parseSignOf(text, negative); }

int digitValue36(uint32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'Z') return static_cast<int>(c - 'A' + 10);
  return -1;
}

bool parseIntRadix(const char* text, int32_t* out, int radix, bool strict) {
  return parseIntRadixOf(text, out, radix, strict, nullptr);
}

bool parseIntRadixWide(const char16_t* text, int32_t* out, int radix, bool strict) {
  return parseIntRadixOf(text, out, radix, strict, nullptr);
}

bool isOctalText(const char* text) { return isOctalTextOf(text); }
bool isOctalText(const char16_t* text) { return isOctalTextOf(text); }
bool isHexPrefixText(const char* text) { return isHexPrefixTextOf(text); }
bool isHexPrefixText(const char16_t* text) { return isHexPrefixTextOf(text); }
double parseRadixInteger(const char* text, int radix) { return parseRadixIntegerOf(text, radix); }
double parseRadixInteger(const char16_t* text, int radix) { return parseRadixIntegerOf(text, radix); }

// Reads into a local first, so *out is unchanged on every failure, the wrapped case included.
bool parseDecimalIntegerWide(const char16_t* text, int32_t* out) {
  bool wrapped = false;
  int32_t value = 0;
  if (!parseIntRadixOf(text, &value, 10, true, &wrapped) || wrapped) return false;
  *out = value;
  return true;
}

// Works in two passes: the first finds the digit runs and the exponent, the second sums the
// digits, because the place of the first digit depends on both. "12.5e1" has two integer digits
// and exponent 1, so its places are 2, 1 and 0: 100 + 20 + 5 = 125.
bool parseDecimalNumber(const char* text, double* out, bool strict) {
  if (!text) return false;
  bool negative = false;
  const char* integerStart = parseSign(skipSpaces(text), &negative);
  const char* p = decimalDigitsEnd(integerStart);
  const int64_t integerDigits = p - integerStart;
  const char* fractionStart = p;
  int64_t fractionDigits = 0;
  if (*p == '.') {
    fractionStart = ++p;
    p = decimalDigitsEnd(p);
    fractionDigits = p - fractionStart;
  }
  // "5." and ".5" pass; "." alone does not.
  if (integerDigits + fractionDigits == 0) return false;
  int64_t exponent = 0;
  if (*p == 'e' || *p == 'E') {
    bool negativeExponent = false;
    const char* e = parseSign(p + 1, &negativeExponent);
    // Without a digit after it the "e" is not consumed: "3em" reads as 3 in lenient mode and fails
    // in strict mode.
    if (*e >= '0' && *e <= '9') {
      // Beyond a million every term is 0 or infinite; the cap keeps the sum in range.
      for (; *e >= '0' && *e <= '9'; ++e)
        if (exponent < 1000000) exponent = exponent * 10 + (*e - '0');
      if (negativeExponent) exponent = -exponent;
      p = e;
    }
  }
  if (strict && *p) return false;
  // A zero digit adds nothing; skipping it keeps 0 x 10^512 (0 times an
  // infinite power) from making the sum NaN.
  double value = 0;
  // The place of the first digit. With no integer digits it is that of the first fraction digit:
  // ".5" starts at -1.
  int64_t digitExponent = integerDigits - 1 + exponent;
  auto addDigit = [&](char digit) {
    // The clamp makes the narrowing to 32 bits valid; at such places a term is already 0 or
    // infinite.
    const int64_t place = digitExponent < -4000000  ? -4000000
                          : digitExponent > 4000000 ? 4000000
                                                    : digitExponent;
    if (digit != '0') value += scaleByPowerOfTen(static_cast<int32_t>(place), digit - '0');
    --digitExponent;
  };
  // Digits must go in text order, zeros included, since each call moves the place down by one.
  for (const char* d = integerStart; d < integerStart + integerDigits; ++d) addDigit(*d);
  for (const char* d = fractionStart; d < fractionStart + fractionDigits; ++d) addDigit(*d);
  *out = negative ? -value : value;
  return true;
}

// Each set bit of the exponent applies one squared power: 5 is binary 101, so the value is
// multiplied by 10 and then by 10^4.
double scaleByPowerOfTen(int32_t exponent, double value) {
  const bool negative = exponent < 0;
  uint32_t e = negative ? 0u - static_cast<uint32_t>(exponent) : static_cast<uint32_t>(exponent);
  for (double power = 10; e; e >>= 1, power *= power)
    if (e & 1) value = negative ? value / power : value * power;
  return value;
}

int32_t nearestInt(double value) { return doubleToInt32(value < 0 ? value - 0.5 : value + 0.5); }

// Repeated calls walk the digits: 3.25 returns 3 and leaves 2.5, then returns 2 and leaves 5.
int32_t nextDecimalDigit(double* value) {
  const int32_t digit = doubleToInt32(*value);
  *value = (*value - digit) * 10;
  return digit;
}

namespace {

// The characters of the value in the radix, backwards from the end of the
// buffer; returns the first.
char* radixDigits(int32_t value, int radix, char* end) {
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  char* p = end;
  *--p = 0;
  // Negating in unsigned arithmetic gives -2147483648 its magnitude, which int32_t cannot hold.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  // The body runs at least once, so 0 is written as "0".
  do {
    *--p = kDigits[magnitude % static_cast<uint32_t>(radix)];
    magnitude /= static_cast<uint32_t>(radix);
  } while (magnitude);
  if (value < 0) *--p = '-';
  return p;
}

}  // namespace

char* intToStringRadix(int32_t value, int radix) {
  if (radix < 2 || radix > 36) return nullptr;
  char digits[kRadixTextUnits];
  const char* first = radixDigits(value, radix, digits + kRadixTextUnits);
  // The count includes the terminator: "-5" takes 3 bytes.
  const size_t bytes = static_cast<size_t>(digits + kRadixTextUnits - first);
  char* text = static_cast<char*>(gc::systemNew(bytes));
  for (size_t i = 0; i < bytes; ++i) text[i] = first[i];
  return text;
}

bool intToWideStringRadix(int32_t value, char16_t* buffer, int radix) {
  if (radix < 2 || radix > 36) return false;
  char digits[kRadixTextUnits];
  const char* p = radixDigits(value, radix, digits + kRadixTextUnits);
  // The assignment is the condition, so the terminator is copied before the loop stops.
  while ((*buffer++ = static_cast<char16_t>(*p++))) {
  }
  return true;
}

}  // namespace player
