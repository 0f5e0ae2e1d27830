// The platform's conversions between 8-bit code-page text, UTF-8 and UTF-16.
// The player core and the classic layer call them by name; the charsets
// themselves are ICU's converters ("macintosh" for Mac Roman,
// "windows-1252" for Windows Latin 1, and for other Windows code pages the
// charset names that the caller's CharsetNames lists).
//
// Text kinds are what the core passes with 8-bit text: 3 Windows-1252 by
// this file's own table, 4 Mac Roman, 5 Windows Latin 1, 6 the system code
// page. The system code page is always Mac Roman (10000), whatever the
// locale, so it has no lead bytes.
//
// Invariants: every function answers new text from gc::systemNew that the
// caller frees with gc::systemDelete, never null; empty when the input is
// null, empty or cannot be converted (the code-page converters fall back to
// plain UTF-8/UTF-16 transcoding instead). No conversion reads past the
// text's terminating NUL, whatever bytes come before it (cut UTF-8, lone
// surrogates), and a character a code page lacks becomes "?".
#pragma once

#include <cstdint>

namespace platform {

inline constexpr int kCodePageMacRoman = 10000;
inline constexpr int kCodePageUtf16LE = 1200;
inline constexpr int kCodePageUtf16BE = 1201;
// The text kind of the system code page (see above).
inline constexpr int kSystemCodePageTextKind = 6;

// The charsets of the text kinds on the conversion paths that go through
// ICU: Windows Latin 1 when the flag is set or the kind is 3 or 5, else Mac
// Roman.
enum class TextKindEncoding { kMacRoman, kWindowsLatin1 };
TextKindEncoding textKindEncoding(int kind, int flag);

bool isUtf16CodePage(int codePage);

// The charset names of Windows code pages, in the order the charset table
// lists them; the classic layer's table answers them.
class CharsetNames {
 public:
  virtual ~CharsetNames() = default;
  // The index-th name listed for the code page, null past the last.
  virtual const char* charsetName(int codePage, int index) const = 0;
};

// 8-bit text to UTF-16 in the kind's charset: one unit a byte, `length`
// set to the byte count (0 for null or empty text).
char16_t* codePageTextToUtf16(const char* text, int32_t* length, int kind, int flag);
// 8-bit text to UTF-8 in the kind's charset; pure ASCII is copied.
char* codePageTextToUtf8(const char* text, int kind, int flag);
// The Windows code page of the system encoding: always kCodePageMacRoman.
int systemCodePage();

// Text in a Windows code page to UTF-16. For 1200 and 1201 the bytes are
// UTF-16 units up to a 0 unit (1201 byte-swapped); other code pages open by
// their charset names in list order, then Mac Roman; text that no charset
// decodes is read as UTF-8.
char16_t* textToUtf16InCodePage(const char* text, int codePage, const CharsetNames& names);
// UTF-16 to text in a Windows code page: 1200 and 1201 give UTF-16 units
// (1201 byte-swapped) ending in a 0 unit; others encode through the
// charset as above, and text that yields nothing is encoded as UTF-8.
char* utf16ToTextInCodePage(const char16_t* units, int codePage, const CharsetNames& names);

// 8-bit text of a kind (3 to 6) to UTF-8; other kinds give empty text.
// `flag` picks Windows Latin 1 for kind 6; `extra` is not used here.
char* textKindToUtf8(const char* text, int kind, int flag, int extra);
// UTF-8 to 8-bit text of a kind.
char* utf8ToTextKind(const char* text, int kind, int flag);
// UTF-8 to the system code page (Windows Latin 1 with the flag); pure ASCII
// is copied.
char* copyTextToSystemCodePage(const char* text, int flag);
// A copy of valid UTF-8, else the text read in the system code page (the
// flag handed to that conversion) as UTF-8.
char* copyStringAsUTF8(const char* text, uint8_t flag);
// The platform's text encodings by number, as the system encoding reports
// them. Japanese, Traditional Chinese, Korean and Simplified Chinese are
// the multibyte ones, whose text mixes single bytes with two-byte
// characters that begin with a lead byte.
enum PlatformTextEncoding : int {
  kTextEncodingRoman = 0,
  kTextEncodingJapanese = 1,
  kTextEncodingTraditionalChinese = 2,
  kTextEncodingKorean = 3,
  kTextEncodingSimplifiedChinese = 25,
};
// The system's text encoding, fixed for the process: Mac Roman, whatever
// the locale (see systemCodePage).
inline constexpr int systemTextEncoding() { return kTextEncodingRoman; }
bool isMultibyteCodePage(int encoding);
// Whether the byte starts a two-byte character in the encoding (the lead
// bytes of the Windows code page of each multibyte encoding: 932, 950, 949
// and 936); false for every byte of a single-byte encoding.
bool isDbcsLeadByte(uint8_t byte, int encoding);
// The same in the system's encoding, which has no lead bytes.
inline bool isDbcsLeadByte(uint8_t byte) { return isDbcsLeadByte(byte, systemTextEncoding()); }

// New UTF-16 text of units read from `bytes` (which need not be aligned) up
// to their 0 unit, each byte-swapped when `swap`.
char16_t* copyUtf16Units(const void* bytes, bool swap);
// Frees the buffer in the record's first word, when there is one, and
// clears the word.
void releaseRecordBuffer(void** record);

}  // namespace platform
