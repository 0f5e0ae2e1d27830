// PlumoString: the player core's own 8-bit string, an owned, growable,
// NUL-terminated byte buffer held by value (on the stack or inside another
// object), outside the collector, so workers may use it too. Its bytes are
// UTF-8 or the system code page as the caller decides.
//
// Invariants: either m_buf is null (the string without buffer: length and
// size 0) or m_buf[m_len] is 0 and m_len < m_size. The empty text has two
// forms that the comparisons tell apart: without buffer and with a buffer
// holding only the NUL. Assignments leave an exact-size buffer; appending
// leaves the slack of the growth rule (+256 below 1 KB, then +size/2), so
// building long texts is amortised linear. Buffers come from systemNew.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "player/util/TextHooks.h"

namespace velmora {
class String;
}

namespace player {

class PlumoString {
 public:
  PlumoString() = default;
  PlumoString(const PlumoString& other) { initCopy(other); }
  PlumoString& operator=(const PlumoString& other) { return assign(other); }
  ~PlumoString() { clear(); }

  // Construction. Each first releases what the string held.
  void initFromText(const char* text) { replaceText(text); }
  void initCopy(const PlumoString& other);
  void initFromString(velmora::String* string) { assignString(string); }
  // Length 0 with a buffer of n bytes (none for 0).
  void initWithCapacity(size_t n);
  // Bytes first..last of other, both inclusive; last -1 is other's last byte.
  // A range outside other leaves the string without buffer.
  void initFromRange(const PlumoString& other, int32_t first, int32_t last);

  // Assignment and clearing.
  void clear();
  // An exact copy of the text; a null text gives the allocated empty form.
  void replaceText(const char* text);
  PlumoString& assignText(const char* text);
  void assignPrefix(const char* text, size_t n);
  // A copy of other's text, or no buffer when other has none.
  PlumoString& assign(const PlumoString& other);
  // The string's UTF-8 text; a null or empty string gives the allocated empty form.
  void assignString(velmora::String* string);

  // Appending.
  void appendN(const char* text, size_t n);
  void append(const char* text);
  void appendChar(char c);  // any byte, NUL included
  // The first three bytes of a three-letter code (fewer when the text ends sooner).
  void appendThreeChars(const char* text);
  // Digits 0-9a-z; radix 10 prints a sign, other radixes the unsigned pattern.
  // A radix outside 2-36 appends nothing.
  void appendInt(int32_t value, int radix);
  // Decimal, with leading '0's (before any sign) up to width characters.
  void appendIntPadded(int32_t value, int width);
  void appendNumber(double value, const TextHooks& hooks = TextHooks::standard());
  // Letters and digits as they are, a space as '+' when spaceAsPlus, every
  // other byte as %XX. From movie version 6, when convert is set, the text is
  // first converted to UTF-8 through the hooks.
  void appendUrlEncoded(const char* text, int movieVersion, bool spaceAsPlus, bool convert,
                        const TextHooks& hooks = TextHooks::standard());

  // The formatter: %d %x (32-bit int), %p (a uintptr_t word), %s (C
  // text), %c (a byte), %b ("t"/"f"), %f (double), %2 (int, two digits),
  // %3 (first three bytes of a C text), %%. Any other directive drops both
  // bytes and consumes nothing; a '%' at the end ends the format.
  void appendFormat(const char* format, ...);
  void format(const char* format, ...);  // clears first
  void appendFormatList(const char* format, va_list arguments);

  // Editing and queries.
  void truncate(size_t position);
  void toUpperCase();
  void toLowerCase();
  bool equals(const PlumoString& other) const;
  bool equalsText(const char* text) const;
  bool lessThan(const PlumoString& other) const;
  // The byte read as signed 8-bit, or NaN outside the text.
  double charCodeAt(int32_t index) const;
  // New text with multi-byte UTF-8 sequences as %XX bytes and, when
  // escapeAscii, every byte but letters, digits, '.' and '-' too; null for
  // an empty string.
  char* escapedCopy(bool escapeAscii) const;

  const char* c_str() const { return m_buf; }                     // null without buffer
  const char* textOrEmpty() const { return m_buf ? m_buf : ""; }  // "" without buffer
  bool hasText() const { return m_buf && m_len > 0; }             // false for both empty forms
  int32_t length() const { return m_len; }
  int32_t size() const { return m_size; }

 private:
  // Makes room for `needed` bytes (text and NUL) by the growth rule.
  void reserveFor(int64_t needed);
  void appendUnsigned(uint64_t value, unsigned radix);
  void appendHexByte(uint8_t byte);
  void foldCase(const uint8_t* table);

  char* m_buf = nullptr;
  int32_t m_len = 0;
  int32_t m_size = 0;
};

}  // namespace player
