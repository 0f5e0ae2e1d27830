// The UTF-8 and UTF-16 copies of a string.
#include "vm/core/strings/StringCopies.h"

#include <climits>

#include "base/Check.h"
#include "base/UnicodeUtils.h"
#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

char kEmptyUtf8[1] = {0};
char16_t kEmptyUtf16[1] = {0};

// The allocation may collect, reaps included: callers read the string's
// characters only afterwards, through the string itself, so the string
// stays referenced from the stack (a string held by nothing else, such as
// a temporary, would otherwise be reaped with its buffer).
void* allocCopy(const String* string, int64_t bytes) {
  return gc::GC::gcOf(string)->alloc(static_cast<size_t>(bytes), 0);
}

// The NUL-terminated UTF-8 form of an 8-bit string in a new block of bytes
// + 1, or null (and no block kept) when the form is longer than bytes.
uint8_t* copyLatin1(const String* string, int64_t bytes) {
  if (bytes > INT32_MAX) gc::abortTooLargeAllocation();
  auto* out = static_cast<uint8_t*>(allocCopy(string, bytes + 1));
  if (base::latin1ToUtf8(string->chars8(), string->length(), out, bytes) != bytes) {
    gc::GC::freeObject(out);
    return nullptr;
  }
  out[bytes] = 0;
  return out;
}

}  // namespace

Utf8StringCopy::Utf8StringCopy(String* string) : m_buffer(kEmptyUtf8) {
  if (!string || string->length() == 0) return;
  const int32_t length = string->length();
  if (!string->is8Bit()) {
    const char16_t* units = string->chars16();
    const int32_t bytes = base::utf16ToUtf8(units, length, nullptr, 0, true);
    if (bytes < 0) gc::abortTooLargeAllocation();
    auto* out = static_cast<uint8_t*>(allocCopy(string, int64_t{bytes} + 1));
    (void)base::utf16ToUtf8(string->chars16(), length, out, bytes, true);  // fills the bytes counted above
    out[bytes] = 0;
    m_buffer = reinterpret_cast<char*>(out);
    m_length = bytes;
    return;
  }
  // Pure ASCII text is sized without counting. The write stays bounded by
  // that size all the same: text that does not fit it (a mark that was
  // wrong) is counted and copied again rather than written past the block.
  int64_t bytes = length;
  uint8_t* out = string->isPureAscii() ? copyLatin1(string, bytes) : nullptr;
  if (!out) {
    bytes = base::latin1ToUtf8(string->chars8(), length, nullptr, 0);
    if (bytes == length) string->setPureAscii();
    out = copyLatin1(string, bytes);
    PLUMO_CHECK(out != nullptr);  // the count just made is what the copy writes
  }
  m_buffer = reinterpret_cast<char*>(out);
  m_length = static_cast<int32_t>(bytes);
}

Utf8StringCopy::~Utf8StringCopy() {
  if (m_buffer != kEmptyUtf8) gc::GC::freeObject(m_buffer);
}

Utf16StringCopy::Utf16StringCopy(const String* string) : m_buffer(kEmptyUtf16) {
  if (!string || string->length() == 0) return;
  m_length = string->length();
  m_buffer = static_cast<char16_t*>(allocCopy(string, (int64_t{m_length} + 1) * 2));
  copyCodeUnits(m_buffer, kWidth16, string->chars(), string->width(), m_length);
  m_buffer[m_length] = 0;
}

Utf16StringCopy::~Utf16StringCopy() {
  if (m_buffer != kEmptyUtf16) gc::GC::freeObject(m_buffer);
}

}  // namespace velmora
