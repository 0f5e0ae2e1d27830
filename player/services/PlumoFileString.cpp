// The path type's forms, joins and splits.
#include "player/services/PlumoFileString.h"

#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "base/UnicodeUtils.h"
#include "player/util/CodePages.h"
#include "player/util/TextHelpers.h"

namespace player {

// Holds one path text in the encoding it was given and converts it to the others when they are
// asked for. The setters build the new text first and hand it to store, which frees the old forms
// before taking it over. UTF-8 is the middle step: code-page text becomes UTF-8 first, and UTF-16
// is made from that. The getters may fill a cache, so they need a non-const path, and the pointers
// they return last only until the path next changes.
static char16_t* copyUtf16(const char16_t* text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  auto* out = static_cast<char16_t*>(gc::systemNew((n + 1) * sizeof(char16_t)));
  memcpy(out, text, (n + 1) * sizeof(char16_t));
  return out;
}

// New UTF-16 text of valid UTF-8; null for null or invalid text (a path
// that does not decode has no UTF-16 form).
static char16_t* strictUtf8ToUtf16(const char* text) {
  if (!text) return nullptr;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text);
  const auto length = static_cast<int32_t>(strlen(text));
  // The first pass has no output buffer and only counts units; a negative count means strict
  // decoding refused the text. Empty text counts 0 and still gets one unit for the terminator.
  const int32_t units = base::utf8ToUtf16(bytes, length, nullptr, 0, true);
  if (units < 0) return nullptr;
  auto* out = static_cast<char16_t*>(gc::systemNew((static_cast<size_t>(units) + 1) * sizeof(char16_t)));
  (void)base::utf8ToUtf16(bytes, length, out, units, true);  // the units counted above
  out[units] = 0;
  return out;
}

PlumoFileString::PlumoFileString() { store(copyText(""), true); }
PlumoFileString::PlumoFileString(const char* utf8) { store(copyText(utf8 ? utf8 : ""), true); }
PlumoFileString::PlumoFileString(velmora::String* string) { setString(string); }
PlumoFileString::PlumoFileString(const PlumoFileString& other) { assign(other); }

void PlumoFileString::clear() {
  gc::systemDelete(m_codePage);
  gc::systemDelete(m_utf8);
  gc::systemDelete(m_utf16);
  m_codePage = m_utf8 = nullptr;
  m_utf16 = nullptr;
}

// The text must be a fresh buffer, not one of this path's own, because clear runs before it is
// stored. The setters copy first, so even setUtf8(path.utf8()) works.
void PlumoFileString::store(char* text, bool utf8) {
  clear();
  m_utf8Primary = utf8 ? 1 : 0;
  (utf8 ? m_utf8 : m_codePage) = text;
}

bool PlumoFileString::isEmpty() const {
  const char* text = primary();
  return !text || *text == 0;
}

const char* PlumoFileString::utf8() {
  // The code-page form is the system code page's text kind.
  if (!m_utf8 && !m_utf8Primary && m_codePage)
    m_utf8 = platform::codePageTextToUtf8(m_codePage, platform::kSystemCodePageTextKind, 0);
  return m_utf8;
}

const char16_t* PlumoFileString::utf16() {
  if (!m_utf16) m_utf16 = strictUtf8ToUtf16(utf8());
  return m_utf16;
}

const char* PlumoFileString::codePage() {
  if (!m_codePage && utf8()) m_codePage = platform::copyTextToSystemCodePage(m_utf8, 0);
  return m_codePage;
}

bool PlumoFileString::equals(PlumoFileString& other) {
  const char* a = utf8();
  const char* b = other.utf8();
  return a && b && strcmp(a, b) == 0;
}

void PlumoFileString::setUtf8(const char* text) { store(copyText(text), true); }
void PlumoFileString::setCodePage(const char* text) { store(copyText(text), false); }
void PlumoFileString::setPrimary(const char* text) { store(copyText(text), m_utf8Primary != 0); }
void PlumoFileString::setString(velmora::String* string) { store(newUtf8TextFromString(string), true); }

PlumoFileString& PlumoFileString::assign(const PlumoFileString& other) {
  // Without this check clear would free the very buffers about to be copied.
  if (&other == this) return *this;
  clear();
  m_utf8Primary = other.m_utf8Primary;
  m_codePage = copyText(other.m_codePage);
  m_utf8 = copyText(other.m_utf8);
  m_utf16 = copyUtf16(other.m_utf16);
  return *this;
}

void PlumoFileString::concatenate(PlumoFileString& a, PlumoFileString& b, bool utf8,
                                  PlumoFileString& result) {
  char* joined = utf8 ? concatText(a.utf8(), b.utf8()) : concatText(a.codePage(), b.codePage());
  result.store(joined, utf8);
}

void PlumoFileString::append(PlumoFileString& other) {
  // Joined into a temporary first: other may be this path.
  PlumoFileString joined;
  concatenate(*this, other, m_utf8Primary != 0, joined);
  assign(joined);
}

bool PlumoFileString::ensureTrailingSeparator(char separator) {
  // The separator is joined as a one-byte UTF-8 string, so only 1 to 127 pass; 0x80 is -128 as a
  // signed char and is refused.
  if (static_cast<signed char>(separator) <= 0) return false;
  const char* text = utf8();
  const size_t n = text ? strlen(text) : 0;
  if (n > 0 && text[n - 1] == separator) return false;
  const char one[2] = {separator, 0};
  PlumoFileString tail(one);
  append(tail);
  return true;
}

void PlumoFileString::appendPath(PlumoFileString& other) {
  if (&other == this) {
    // The separator step would change other too.
    PlumoFileString copy(other);
    appendPath(copy);
    return;
  }
  // Only the end of this path is checked: "x/" plus "a" gives "x/a", but a leading separator in
  // other stays, so "x" plus "/a" gives "x//a".
  ensureTrailingSeparator(kPathSeparator);
  append(other);
}

void PlumoFileString::appendPathUtf8(const char* text) {
  PlumoFileString other(text);
  appendPath(other);
}

bool PlumoFileString::splitLast(PlumoFileString& path, PlumoFileString* leaf) {
  // leaf starts as the whole path, which is its result when no separator is found; it also takes
  // the path's primary encoding, which setPrimary below relies on.
  if (leaf) leaf->assign(path);
  // text points into this copy, so it stays valid while path and leaf are rewritten.
  PlumoFileString copy(path);
  const char* text = copy.primary();
  if (!text) return false;
  const char* at = strrchr(text, kPathSeparator);
  if (!at && kPathSeparator != '/') at = strrchr(text, '/');
  if (!at) return false;
  if (leaf) leaf->setPrimary(at + 1);
  // For "/a" the separator is at offset 0, so path becomes "" and leaf "a".
  char* before = copyTextN(text, static_cast<size_t>(at - text));
  path.store(before, path.m_utf8Primary != 0);
  return true;
}

}  // namespace player
