// Number to text: the layouts of doubleToString around the DigitGenerator,
// and the radix conversions.
//
// Invariant: the work text always starts with its number part (a carry
// position "0" first in every layout but the exponent one), the sign is put
// in front last, and rounding (modes 1 and 2) only ever walks the digits
// already written.
#include "base/NumberFormatting.h"

#include <cmath>
#include <cstring>

#include "base/BigInteger.h"
#include "base/Check.h"
#include "base/DigitGenerator.h"

namespace base {

namespace {

constexpr char kRadixDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

bool isInt32Value(double value) {
  return value >= -2147483648.0 && value <= 2147483647.0 &&
         static_cast<double>(static_cast<int32_t>(value)) == value;
}

enum class Layout { Plain, Exponent, LeadingZero, FixedFraction };

// One conversion: the generator, the layout choice and the work text.
class Formatter {
 public:
  // The text goes into out's buffer from its second character on, which
  // leaves room for the sign in front.
  Formatter(double magnitude, int32_t mode, int32_t precision, NumberText& out)
      : text_(out.buffer() + 1), mode_(mode), precision_(precision), isZero_(magnitude == 0.0) {
    generator_.start(magnitude, mode, precision);
    exponent_ = generator_.decimalExponent() - 1;
    // Zero has no decimal exponent; the generator's estimate (-16) would
    // print as "0e-16". In exponential mode zero is written with exponent 0,
    // which by the rule for exponent 0 means no exponent part: "0.00".
    if (mode == DTOSTR_EXPONENTIAL && isZero_) exponent_ = 0;
  }

  void format(bool negative, NumberText& out) {
    const Layout layout = chooseLayout();
    switch (layout) {
      case Layout::Plain:
        writePlain();
        break;
      case Layout::Exponent:
        writeExponent();
        break;
      case Layout::LeadingZero:
        writeLeadingZero();
        break;
      case Layout::FixedFraction:
        writeFixedFraction();
        break;
    }
    const bool rounds = mode_ == DTOSTR_FIXED || mode_ == DTOSTR_PRECISION;
    // In the fixed-fraction layout a deciding digit inside the leading
    // zeros rounds nothing.
    const bool decidingDigitWritten = layout != Layout::FixedFraction || -exponent_ - 1 <= precision_;
    if (rounds && decidingDigitWritten && nextDigitChar() >= '5') roundUp();
    if (exponent_ != 0 && (layout == Layout::Exponent ||
                           (layout == Layout::Plain && mode_ == DTOSTR_SHORTEST && exponent_ < -6))) {
      writeExponentPart();
    }
    // The carry position goes when nothing was carried into it.
    char* start = text_;
    if (layout != Layout::Exponent && length_ > 1 && text_[0] == '0' && text_[1] != '.') ++start;
    if (negative) *--start = '-';
    out.setText(static_cast<uint32_t>(start - out.buffer()), static_cast<uint32_t>(text_ + length_ - start));
  }

 private:
  Layout chooseLayout() const {
    const int32_t e = exponent_;
    switch (mode_) {
      case DTOSTR_EXPONENTIAL:
        return Layout::Exponent;
      case DTOSTR_PRECISION:
        if (e < 0) return Layout::LeadingZero;
        return e < precision_ ? Layout::Plain : Layout::Exponent;
      case DTOSTR_FIXED:
        return e >= 0 ? Layout::Plain : Layout::FixedFraction;
      default:
        if (e > 20) return Layout::Exponent;
        if (e >= 0 || e < -6) return Layout::Plain;
        return Layout::LeadingZero;
    }
  }

  // Once the generator has finished every further digit is "0".
  char nextDigitChar() {
    const int32_t digit = generator_.nextDigit();
    return digit < 0 ? '0' : static_cast<char>('0' + digit);
  }

  void put(char c) {
    if (length_ >= kTextCapacity) PLUMO_FATAL("number formatter text overflow");
    text_[length_++] = c;
  }
  // The room for `count` more characters (a negative count asks for none).
  uint32_t room(int32_t count) const {
    if (count <= 0) return 0;
    if (static_cast<uint32_t>(count) > kTextCapacity - length_) {
      PLUMO_FATAL("number formatter text overflow");
    }
    return static_cast<uint32_t>(count);
  }
  // Up to `count` digits, fewer when the generator finishes first; returns
  // how many were written.
  int32_t putDigitsUpTo(int32_t count) {
    const uint32_t taken = generator_.takeDigits(text_ + length_, room(count));
    length_ += taken;
    return static_cast<int32_t>(taken);
  }
  void putZeros(int32_t count) {
    const uint32_t n = room(count);
    std::memset(text_ + length_, '0', n);
    length_ += n;
  }
  // Exactly `count` digits ("0" once the generator has finished).
  void putDigits(int32_t count) { putZeros(count - putDigitsUpTo(count)); }
  void putRemainingDigits() { putDigitsUpTo(static_cast<int32_t>(kTextCapacity - length_)); }

  void writePlain() {
    put('0');  // carry position
    const char first = nextDigitChar();
    if (first != '0') put(first);
    if (exponent_ >= 1) putDigits(exponent_);
    if (mode_ == DTOSTR_SHORTEST) {
      if (!generator_.finished()) {
        put('.');
        putRemainingDigits();
      }
      return;
    }
    const int32_t written = mode_ == DTOSTR_PRECISION ? exponent_ : 0;
    const int32_t budget = mode_ == DTOSTR_PRECISION ? precision_ : precision_ + 1;
    if (written < budget - 1) {
      put('.');
      putDigits(budget - 1 - written);
    }
  }

  void writeExponent() {
    put(nextDigitChar());
    if (mode_ == DTOSTR_SHORTEST) {
      // At most `precision` significant digits; the rest are dropped
      // without rounding.
      if (!generator_.finished() && precision_ > 1) {
        put('.');
        putDigitsUpTo(precision_ - 1);
      }
      return;
    }
    const int32_t count = mode_ == DTOSTR_EXPONENTIAL ? precision_ + 1 : precision_;
    if (count > 1) {
      put('.');
      putDigits(count - 1);
    }
  }

  void writeLeadingZero() {
    put('0');  // also the carry position
    put('.');
    if (exponent_ < -1 && !isZero_) putZeros(-exponent_ - 1);
    if (mode_ == DTOSTR_SHORTEST) {
      putRemainingDigits();
      return;
    }
    putZeros(precision_ - putDigitsUpTo(precision_));
  }

  void writeFixedFraction() {
    put('0');  // also the carry position
    if (precision_ == 0) return;
    put('.');
    const int32_t zeros = -exponent_ - 1 < precision_ ? -exponent_ - 1 : precision_;
    putZeros(zeros);
    putDigits(precision_ - zeros);
  }

  // Adds one unit in the last place, as a decimal numeral.
  void roundUp() {
    for (uint32_t i = length_; i-- > 0;) {
      if (text_[i] == '.') continue;
      if (text_[i] < '9') {
        ++text_[i];
        return;
      }
      text_[i] = '0';
    }
    // The carry ran out of the first digit (only the exponent layout has no
    // carry position): the number is now 1 followed by zeros, one decade up.
    text_[0] = '1';
    ++exponent_;
  }

  void writeExponentPart() {
    put('e');
    put(exponent_ > 0 ? '+' : '-');
    // At most three digits: a double's decimal exponent lies in -324 to 308.
    const uint32_t magnitude = static_cast<uint32_t>(exponent_ > 0 ? exponent_ : -exponent_);
    if (magnitude >= 100) put(static_cast<char>('0' + magnitude / 100));
    if (magnitude >= 10) put(static_cast<char>('0' + magnitude / 10 % 10));
    put(static_cast<char>('0' + magnitude % 10));
  }

  // Longest: "0." + 323 zeros + 21 digits in mode 2.
  static constexpr uint32_t kTextCapacity = 400;
  static_assert(kTextCapacity + 1 <= NumberText::kCapacity);

  char* text_;
  DigitGenerator generator_;
  int32_t mode_;
  int32_t precision_;
  int32_t exponent_ = 0;  // E: the decimal exponent of the first digit
  bool isZero_;
  uint32_t length_ = 0;
};

}  // namespace

void NumberText::append(char c) {
  if (start_ + length_ >= kCapacity) PLUMO_FATAL("number formatter text overflow");
  chars_[start_ + length_++] = c;
  chars_[start_ + length_] = '\0';
}

void NumberText::append(std::string_view text) {
  if (text.size() > kCapacity - start_ - length_) PLUMO_FATAL("number formatter text overflow");
  std::memcpy(chars_ + start_ + length_, text.data(), text.size());
  length_ += static_cast<uint32_t>(text.size());
  chars_[start_ + length_] = '\0';
}

void NumberText::setText(uint32_t start, uint32_t length) {
  if (start > kCapacity || length > kCapacity - start) {
    PLUMO_FATAL("number formatter text outside its buffer");
  }
  start_ = start;
  length_ = length;
  chars_[start + length] = '\0';
}

void doubleToString(double value, int32_t mode, int32_t precision, NumberText& out) {
  out.clear();
  if (mode < DTOSTR_SHORTEST || mode > DTOSTR_EXPONENTIAL || precision < 0 || precision > 21) {
    PLUMO_FATAL("number formatter mode or precision out of range");
  }
  if (std::isnan(value)) return out.append("NaN");
  if (std::isinf(value)) return out.append(value > 0 ? "Infinity" : "-Infinity");
  if (mode == DTOSTR_SHORTEST && isInt32Value(value) && value != -2147483648.0) {
    return integerToRadixString(static_cast<int32_t>(value), 10, false, out);
  }
  Formatter formatter(std::fabs(value), mode, precision, out);
  formatter.format(value < 0, out);
}

void doubleToRadixString(double value, int32_t radix, NumberText& out) {
  out.clear();
  if (radix < 2 || radix > 36 || !std::isfinite(value)) {
    PLUMO_FATAL("number formatter radix form of a bad value");
  }
  const double magnitude = std::floor(std::fabs(value));
  if (magnitude < 1.0) return out.append('0');
  // Exact digits of the integer part (double arithmetic would lose them for
  // magnitudes from 2^53 up in radices that are no power of two).
  BigInteger rest;
  rest.setFromDouble(magnitude);
  char digits[1100];
  uint32_t start = sizeof(digits);
  while (!rest.isZero()) digits[--start] = kRadixDigits[rest.divideByWord(static_cast<uint32_t>(radix))];
  if (value < 0) out.append('-');
  out.append(std::string_view(digits + start, sizeof(digits) - start));
}

void integerToRadixString(int32_t value, int32_t radix, bool isUnsigned, NumberText& out) {
  out.clear();
  if (radix < 2 || radix > 36) PLUMO_FATAL("number formatter radix out of range");
  const bool negative = !isUnsigned && value < 0;
  // Negated as unsigned, so -2147483648 needs no special case.
  uint32_t magnitude = static_cast<uint32_t>(value);
  if (negative) magnitude = 0u - magnitude;
  char digits[33];
  uint32_t start = sizeof(digits);
  do {
    digits[--start] = kRadixDigits[magnitude % static_cast<uint32_t>(radix)];
    magnitude /= static_cast<uint32_t>(radix);
  } while (magnitude != 0);
  if (negative) out.append('-');
  out.append(std::string_view(digits + start, sizeof(digits) - start));
}

}  // namespace base
