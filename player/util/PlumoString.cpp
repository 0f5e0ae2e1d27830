// PlumoString. Every buffer change allocates the new block before freeing
// the old one, so a text that points into the string's own buffer (appending
// or assigning a part of itself) is read before it goes away.
#include "player/util/PlumoString.h"

#include <cstring>
#include <limits>

#include "base/Check.h"
#include "gc/alloc/SystemMemory.h"
#include "player/util/NumericHelpers.h"
#include "player/util/TextHelpers.h"
#include "player/util/VmUtilities.h"

namespace player {

namespace {

constexpr int64_t kMaxSize = std::numeric_limits<int32_t>::max();
constexpr int32_t kSmallBufferLimit = 1024;  // growth by +256 below, by half the size from here
constexpr int32_t kSmallGrowth = 256;

int32_t checkedSize(int64_t size) {
  PLUMO_CHECK(size >= 0 && size <= kMaxSize);
  return static_cast<int32_t>(size);
}

char* newBuffer(int32_t size) { return static_cast<char*>(gc::systemNew(static_cast<size_t>(size))); }

// Digits of value in radix, most significant first; returns their count.
size_t unsignedDigits(uint64_t value, unsigned radix, char (&out)[64]) {
  char reversed[64];
  size_t n = 0;
  do {
    reversed[n++] = "0123456789abcdefghijklmnopqrstuvwxyz"[value % radix];
    value /= radix;
  } while (value != 0);
  for (size_t i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

bool isUnreservedAscii(uint8_t byte) {
  return (byte >= '0' && byte <= '9') || ((byte | 0x20) >= 'a' && (byte | 0x20) <= 'z');
}

}  // namespace

void PlumoString::initCopy(const PlumoString& other) { assign(other); }

void PlumoString::initWithCapacity(size_t n) {
  clear();
  m_size = checkedSize(static_cast<int64_t>(n));
  if (n == 0) return;
  m_buf = newBuffer(m_size);
  m_buf[0] = '\0';
}

void PlumoString::initFromRange(const PlumoString& other, int32_t first, int32_t last) {
  const int32_t otherLength = other.m_len;
  if (last == -1) last = otherLength - 1;
  if (first < 0 || first >= otherLength || last >= otherLength || first > last) {
    clear();
    return;
  }
  // Stops at a NUL inside the range, as the C text of the range would.
  assignPrefix(other.m_buf + first, static_cast<size_t>(last - first) + 1);
}

void PlumoString::clear() {
  if (m_buf) gc::systemDelete(m_buf);
  m_buf = nullptr;
  m_len = 0;
  m_size = 0;
}

void PlumoString::replaceText(const char* text) { assignPrefix(text, std::numeric_limits<size_t>::max()); }

PlumoString& PlumoString::assignText(const char* text) {
  replaceText(text);
  return *this;
}

void PlumoString::assignPrefix(const char* text, size_t n) {
  const int32_t length = text ? checkedSize(static_cast<int64_t>(strnlen(text, n))) : 0;
  char* buffer = newBuffer(length + 1);
  if (length) std::memcpy(buffer, text, static_cast<size_t>(length));
  buffer[length] = '\0';
  clear();
  m_buf = buffer;
  m_len = length;
  m_size = length + 1;
}

PlumoString& PlumoString::assign(const PlumoString& other) {
  if (this == &other) return *this;
  if (other.m_buf) replaceText(other.m_buf);
  else clear();
  return *this;
}

void PlumoString::assignString(velmora::String* string) {
  // A null or empty string copies to an empty text: the allocated empty form.
  Utf8StringCopy utf8(string);
  replaceText(utf8.c_str());
}

void PlumoString::reserveFor(int64_t needed) {
  if (m_size > needed) return;
  const int64_t grown = needed + (m_size < kSmallBufferLimit ? kSmallGrowth : m_size / 2);
  const int32_t size = checkedSize(grown);
  char* buffer = newBuffer(size);
  if (m_buf) {
    std::memcpy(buffer, m_buf, static_cast<size_t>(m_len) + 1);
    gc::systemDelete(m_buf);
  }
  m_buf = buffer;
  m_size = size;
}

void PlumoString::appendN(const char* text, size_t n) {
  if (!text) return;
  const int64_t count = static_cast<int64_t>(strnlen(text, n));
  // A text inside the buffer moves with it.
  const bool inside = m_buf && text >= m_buf && text < m_buf + m_size;
  const ptrdiff_t offset = inside ? text - m_buf : 0;
  reserveFor(int64_t{m_len} + count + 1);
  if (inside) text = m_buf + offset;
  std::memmove(m_buf + m_len, text, static_cast<size_t>(count));
  m_len += static_cast<int32_t>(count);
  m_buf[m_len] = '\0';
}

void PlumoString::append(const char* text) {
  if (text) appendN(text, std::strlen(text));
}

void PlumoString::appendChar(char c) {
  reserveFor(int64_t{m_len} + 1);
  m_buf[m_len++] = c;
  m_buf[m_len] = '\0';
}

void PlumoString::appendThreeChars(const char* text) { appendN(text, 3); }

void PlumoString::appendUnsigned(uint64_t value, unsigned radix) {
  char digits[64];
  appendN(digits, unsignedDigits(value, radix, digits));
}

void PlumoString::appendInt(int32_t value, int radix) {
  if (radix < 2 || radix > 36) return;
  uint32_t pattern = static_cast<uint32_t>(value);
  if (radix == 10 && value < 0) {
    appendChar('-');
    pattern = 0u - pattern;
  }
  appendUnsigned(pattern, static_cast<unsigned>(radix));
}

void PlumoString::appendIntPadded(int32_t value, int width) {
  char digits[64];
  const uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  const size_t count = unsignedDigits(magnitude, 10, digits);
  for (int64_t zeros = width - static_cast<int64_t>(count) - (value < 0); zeros > 0; --zeros) appendChar('0');
  if (value < 0) appendChar('-');
  appendN(digits, count);
}

void PlumoString::appendNumber(double value, const TextHooks& hooks) {
  char* text = hooks.formatScriptNumber(value);
  if (!text) return;
  append(text);
  gc::systemDelete(text);
}

void PlumoString::appendHexByte(uint8_t byte) {
  appendChar('%');
  appendChar(hexDigitChar(byte >> 4));
  appendChar(hexDigitChar(byte));
}

void PlumoString::appendUrlEncoded(const char* text, int movieVersion, bool spaceAsPlus, bool convert,
                                   const TextHooks& hooks) {
  if (!text) return;
  char* converted = movieVersion >= 6 && convert ? hooks.copyStringAsUTF8(text, 1) : nullptr;
  for (const char* p = converted ? converted : text; *p; ++p) {
    const uint8_t byte = static_cast<uint8_t>(*p);
    if (isUnreservedAscii(byte)) appendChar(*p);
    else if (byte == ' ' && spaceAsPlus) appendChar('+');
    else appendHexByte(byte);
  }
  if (converted) gc::systemDelete(converted);
}

void PlumoString::appendFormat(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  appendFormatList(format, arguments);
  va_end(arguments);
}

void PlumoString::format(const char* format, ...) {
  clear();
  va_list arguments;
  va_start(arguments, format);
  appendFormatList(format, arguments);
  va_end(arguments);
}

void PlumoString::appendFormatList(const char* format, va_list arguments) {
  if (!format) return;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') {
      appendChar(*p);
      continue;
    }
    switch (*++p) {
      case '\0':
        return;
      case 'd':
        appendInt(va_arg(arguments, int), 10);
        break;
      case 'x':
        appendInt(va_arg(arguments, int), 16);
        break;
      case 'p':
        append("0x");
        appendUnsigned(va_arg(arguments, uintptr_t), 16);
        break;
      case 's':
        append(va_arg(arguments, const char*));
        break;
      case 'c':
        appendChar(static_cast<char>(va_arg(arguments, int)));
        break;
      case 'b':
        appendChar(va_arg(arguments, int) ? 't' : 'f');
        break;
      case 'f':
        appendNumber(va_arg(arguments, double));
        break;
      case '2':
        appendIntPadded(va_arg(arguments, int), 2);
        break;
      case '3':
        appendThreeChars(va_arg(arguments, const char*));
        break;
      case '%':
        appendChar('%');
        break;
      default:  // an unknown directive drops both bytes and takes no argument
        break;
    }
  }
}

void PlumoString::truncate(size_t position) {
  if (position >= static_cast<size_t>(m_len)) return;
  m_buf[position] = '\0';
  m_len = static_cast<int32_t>(position);
}

void PlumoString::foldCase(const uint8_t* table) {
  if (!m_buf) return;
  for (char* p = m_buf; *p; ++p)
    *p = static_cast<char>(static_cast<uint8_t>(*p) ^ table[static_cast<uint8_t>(*p)]);
}

void PlumoString::toUpperCase() { foldCase(asciiToUpperXor); }
void PlumoString::toLowerCase() { foldCase(asciiToLowerXor); }

bool PlumoString::equals(const PlumoString& other) const {
  if (this == &other) return true;
  if (m_buf && other.m_buf) return std::strcmp(m_buf, other.m_buf) == 0;
  return !m_buf && !other.m_buf;
}

bool PlumoString::equalsText(const char* text) const {
  if (text == m_buf) return true;
  return text && m_buf && std::strcmp(m_buf, text) == 0;
}

bool PlumoString::lessThan(const PlumoString& other) const {
  if (this == &other) return false;
  return std::strcmp(m_buf ? m_buf : "", other.m_buf ? other.m_buf : "") < 0;
}

double PlumoString::charCodeAt(int32_t index) const {
  if (index < 0 || index >= m_len) return makeNaN();
  return static_cast<int8_t>(m_buf[index]);
}

char* PlumoString::escapedCopy(bool escapeAscii) const {
  if (m_len == 0) return nullptr;
  PlumoString escaped;
  for (const char* p = m_buf; *p;) {
    const uint8_t byte = static_cast<uint8_t>(*p);
    const int sequence = utf8SequenceLength(byte);
    if (sequence >= 2) {
      for (int i = 0; i < sequence && *p; ++i) escaped.appendHexByte(static_cast<uint8_t>(*p++));
      continue;
    }
    if (!escapeAscii || isUnreservedAscii(byte) || byte == '.' || byte == '-') escaped.appendChar(*p);
    else escaped.appendHexByte(byte);
    ++p;
  }
  return copyText(escaped.m_buf ? escaped.m_buf : "");
}

}  // namespace player
