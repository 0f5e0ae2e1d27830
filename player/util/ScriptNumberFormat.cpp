// The classic number text (see the header). The digits are built in a
// scratch buffer with a spare '0' in front of the plain forms and of the
// small exponent form, so that a carry out of the first digit has somewhere
// to go; the forms above 1e15 have no spare and a carry out of their first
// digit is folded into the exponent instead.
#include "player/util/ScriptNumberFormat.h"

#include <cmath>
#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "player/util/NumberText.h"
#include "player/util/VmUtilities.h"

namespace player {

namespace {

constexpr int kSignificantDigits = 15;
constexpr double kLog10Of2 = 0.301029995663981;

size_t copyOut(const char* text, size_t length, char (&out)[kScriptNumberTextSize]) {
  std::memcpy(out, text, length);
  out[length] = 0;
  return length;
}

// Decimal digits of a 32-bit integer, a '-' in front when negative.
size_t writeInteger(int32_t value, char* out) {
  char digits[12];
  size_t count = 0;
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    digits[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude);
  size_t n = 0;
  if (value < 0) out[n++] = '-';
  while (count) out[n++] = digits[--count];
  return n;
}

int32_t integerPart(double value) { return nextDecimalDigit(&value); }

}  // namespace

size_t formatScriptNumberInto(double x, char (&out)[kScriptNumberTextSize]) {
  if (std::isnan(x)) return copyOut("NaN", 3, out);
  if (std::isinf(x)) return x < 0 ? copyOut("-Infinity", 9, out) : copyOut("Infinity", 8, out);
  // Whole numbers of the 32-bit range (but its lowest) print as integers.
  if (x > -2147483648.0 && x < 2147483648.0) {
    const long nearest = std::lrint(x);
    if (static_cast<double>(nearest) == x) {
      char text[12];
      return copyOut(text, writeInteger(static_cast<int32_t>(nearest), text), out);
    }
  }

  char buffer[64];
  size_t n = 0;
  const bool negative = x < 0;
  const double magnitude = negative ? -x : x;
  if (negative) buffer[n++] = '-';

  int binaryExponent = 0;
  std::frexp(magnitude, &binaryExponent);
  int32_t exponent = nearestInt((binaryExponent - 1) * kLog10Of2);
  double m = scaleByPowerOfTen(-exponent, magnitude);
  if (integerPart(m) == 0) m = scaleByPowerOfTen(-(--exponent), magnitude);
  if (integerPart(m) > 9) m = scaleByPowerOfTen(-(++exponent), magnitude);

  const bool plainSmall = exponent >= -5 && exponent <= -1;
  const bool plainLarge = exponent >= 0 && exponent <= 14;
  const bool withExponent = !plainSmall && !plainLarge;
  const bool hasSpare = exponent <= 14;
  const size_t spareAt = n;
  if (hasSpare) buffer[n++] = '0';
  auto digit = [&m] { return static_cast<char>('0' + nextDecimalDigit(&m)); };

  if (plainSmall) {
    buffer[n++] = '0';
    buffer[n++] = '.';
    for (int32_t i = 0; i < -exponent - 1; ++i) buffer[n++] = '0';
    for (int i = 0; i < kSignificantDigits; ++i) buffer[n++] = digit();
  } else if (plainLarge) {
    const char first = digit();
    if (first != '0') buffer[n++] = first;
    for (int32_t i = 0; i < exponent; ++i) buffer[n++] = digit();
    buffer[n++] = '.';
    for (int32_t i = 0; i < 14 - exponent; ++i) buffer[n++] = digit();
  } else {
    buffer[n++] = digit();
    buffer[n++] = '.';
    for (int i = 1; i < kSignificantDigits; ++i) buffer[n++] = digit();
  }

  // The sixteenth digit rounds the fifteenth, carrying over 9s.
  bool carriedOut = false;
  if (nextDecimalDigit(&m) >= 5) {
    size_t i = n;
    for (;;) {
      if (i == 0 || buffer[i - 1] == '-') {
        carriedOut = true;  // past the first digit of a form without a spare
        break;
      }
      char& c = buffer[--i];
      if (c == '.') continue;
      if (c != '9') {
        ++c;
        if (hasSpare && i == spareAt) carriedOut = true;
        break;
      }
      c = '0';
    }
  }

  // Trailing zeros of the fraction, then a bare point.
  if (std::memchr(buffer, '.', n)) {
    while (buffer[n - 1] == '0') --n;
    if (buffer[n - 1] == '.') --n;
  }

  if (withExponent) {
    if (carriedOut) {
      // The mantissa is now a power of ten: keep its one significant digit.
      const size_t first = negative ? 1 : 0;
      size_t digitsStart = first;
      if (hasSpare && buffer[spareAt] == '0') digitsStart = spareAt + 1;
      const size_t digits = n - digitsStart;
      exponent += static_cast<int32_t>(buffer[digitsStart] == '1' ? digits - 1 : digits);
      buffer[first] = '1';
      n = first + 1;
    }
    buffer[n++] = 'e';
    if (exponent > 0) buffer[n++] = '+';
    n += writeInteger(exponent, buffer + n);
  }

  // The spare goes unless it leads a "0." of the plain forms.
  if (hasSpare && buffer[spareAt] == '0' && !(spareAt + 1 < n && buffer[spareAt + 1] == '.')) {
    std::memmove(buffer + spareAt, buffer + spareAt + 1, n - spareAt - 1);
    --n;
  }
  return copyOut(buffer, n, out);
}

char* formatScriptNumber(double value) {
  char text[kScriptNumberTextSize];
  const size_t length = formatScriptNumberInto(value, text);
  auto* copy = static_cast<char*>(gc::systemNew(length + 1));
  std::memcpy(copy, text, length + 1);
  return copy;
}

}  // namespace player
