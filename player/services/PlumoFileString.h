// PlumoFileString: the player core's file-system path. A path is kept in up
// to three forms (system code page, UTF-8, UTF-16); one is primary, the
// others are caches made on first use so each is converted at most once per
// change of the path.
//
// Invariants: after construction the primary form is never null (the empty
// path is ""); every change frees all three forms and stores only the new
// primary text; the UTF-16 form is always made from the UTF-8 form. Buffers
// come from systemNew and copies are deep.
#pragma once

#include <cstdint>

namespace velmora {
class String;
}

namespace player {

// The separator every join and split uses.
constexpr char kPathSeparator = '/';

class PlumoFileString {
 public:
  PlumoFileString();
  explicit PlumoFileString(const char* utf8);
  explicit PlumoFileString(velmora::String* string);
  PlumoFileString(const PlumoFileString& other);
  PlumoFileString& operator=(const PlumoFileString& other) { return assign(other); }
  ~PlumoFileString() { clear(); }

  // Frees the three forms; the primary flag stays.
  void clear();
  bool isEmpty() const;
  bool isUtf8Primary() const { return m_utf8Primary != 0; }
  const char* primary() const { return m_utf8Primary ? m_utf8 : m_codePage; }

  // The forms, converted on first use; null when the conversion fails.
  const char* utf8();
  const char16_t* utf16();
  const char* codePage();
  // Byte-for-byte equality of the UTF-8 forms.
  bool equals(PlumoFileString& other);

  void setUtf8(const char* text);
  void setCodePage(const char* text);
  void setPrimary(const char* text);
  void setString(velmora::String* string);
  PlumoFileString& assign(const PlumoFileString& other);

  // A new path of a and b joined, in UTF-8 when utf8 is set, else in the code page.
  static void concatenate(PlumoFileString& a, PlumoFileString& b, bool utf8, PlumoFileString& result);
  void append(PlumoFileString& other);
  // False without change for a separator <= 0 or a path already ending in it.
  bool ensureTrailingSeparator(char separator);
  void appendPath(PlumoFileString& other);
  void appendPathUtf8(const char* text);
  // Splits path at its last separator into path (before) and leaf (after).
  static bool splitLast(PlumoFileString& path, PlumoFileString* leaf);

 private:
  void store(char* text, bool utf8);  // takes ownership after freeing every form

  char* m_codePage = nullptr;
  char* m_utf8 = nullptr;
  char16_t* m_utf16 = nullptr;
  int32_t m_utf8Primary = 1;
};

}  // namespace player
