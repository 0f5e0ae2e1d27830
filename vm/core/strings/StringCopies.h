// NUL-terminated copies of a string's text for code that needs plain
// buffers: UTF-8 (file names, log and console text, the C libraries) and
// UTF-16. The copy lives in collected memory and is freed by the holder.
//
// Invariant: the UTF-8 copy is always valid UTF-8: surrogate pairs become one
// four-byte code point and an unpaired surrogate (also a last high one)
// becomes U+FFFD. A null or empty string gives a shared empty buffer, which
// is never freed.
#pragma once

#include <cstdint>

namespace velmora {

class String;

class Utf8StringCopy {
 public:
  explicit Utf8StringCopy(String* string);
  ~Utf8StringCopy();
  Utf8StringCopy(const Utf8StringCopy&) = delete;
  Utf8StringCopy& operator=(const Utf8StringCopy&) = delete;

  const char* c_str() const { return m_buffer; }
  int32_t length() const { return m_length; }  // bytes, without the NUL

 private:
  char* m_buffer;
  int32_t m_length = 0;
};

class Utf16StringCopy {
 public:
  explicit Utf16StringCopy(const String* string);
  ~Utf16StringCopy();
  Utf16StringCopy(const Utf16StringCopy&) = delete;
  Utf16StringCopy& operator=(const Utf16StringCopy&) = delete;

  const char16_t* c_str() const { return m_buffer; }
  int32_t length() const { return m_length; }  // units, without the zero unit

 private:
  char16_t* m_buffer;
  int32_t m_length = 0;
};

}  // namespace velmora
