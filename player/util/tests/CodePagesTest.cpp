// The code-page conversions against glibc's iconv and python3's codecs for
// every high byte of Mac Roman and Windows-1252, and the edges: the
// system code page's é, the euro in Windows Latin 1, "?" for what a code
// page lacks, and text cut in the middle of a sequence.
#include "player/util/CodePages.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "gc/alloc/SystemMemory.h"
#include "platform/icu/IcuConverter.h"

namespace platform::test {
namespace {

using base::test::runToolLines;
using base::test::splitFields;

std::string adopt(char* text) {
  std::string s = text ? text : "<null>";
  gc::systemDelete(text);
  return s;
}

std::u16string adopt16(char16_t* units) {
  std::u16string s = units ? units : u"<null>";
  gc::systemDelete(units);
  return s;
}

std::string hex(const std::string& bytes) {
  std::string out;
  char digits[3];
  for (unsigned char c : bytes) {
    std::snprintf(digits, sizeof digits, "%02X", c);
    out += digits;
  }
  return out;
}

// glibc's iconv of one byte to UTF-8, in hex; "-" when it refuses the byte.
std::string iconvByte(const char* iconvName, int byte) {
  iconv_t cd = iconv_open("UTF-8", iconvName);
  EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1)) << iconvName;
  if (cd == reinterpret_cast<iconv_t>(-1)) return "-";
  char in[1] = {static_cast<char>(byte)};
  char out[8];
  char* inCursor = in;
  char* outCursor = out;
  size_t inLeft = 1;
  size_t outLeft = sizeof out;
  const size_t rc = iconv(cd, &inCursor, &inLeft, &outCursor, &outLeft);
  iconv_close(cd);
  return rc == static_cast<size_t>(-1) ? "-" : hex(std::string(out, outCursor));
}

// For each byte 0x80-0xFF: the byte, python3's UTF-8 of it and iconv's, in
// hex; "-" where the reference leaves the byte undefined.
struct ReferenceByte {
  int byte;
  std::string python;
  std::string iconv;
};
std::vector<ReferenceByte> readReferenceBytes(const char* pythonCodec, const char* iconvName) {
  const std::string script =
      "for b in range(0x80, 0x100):\n"
      "  try: print('%02X ' % b + bytes([b]).decode('" +
      std::string(pythonCodec) +
      "').encode().hex().upper())\n"
      "  except UnicodeDecodeError: print('%02X -' % b)\n";
  std::vector<ReferenceByte> table;
  for (const std::string& line : runToolLines("python3 -c \"" + script + "\"")) {
    const auto fields = splitFields(line);
    const int byte = std::stoi(fields[0], nullptr, 16);
    table.push_back({byte, fields[1], iconvByte(iconvName, byte)});
  }
  EXPECT_EQ(table.size(), 128u);
  return table;
}

// Each table is read once: starting the reference tool is the slow part.
const std::vector<ReferenceByte>& referenceBytes(const char* pythonCodec, const char* iconvName) {
  static std::map<std::string, std::vector<ReferenceByte>> tables;
  auto [entry, added] = tables.try_emplace(pythonCodec);
  if (added) entry->second = readReferenceBytes(pythonCodec, iconvName);
  return entry->second;
}

// Every defined byte converts as python3 does, and as iconv does where the
// two references agree (they differ on two Mac Roman glyphs), and back.
void checkCodePage(const char* pythonCodec, const char* iconvName, int kind, int flag) {
  for (const ReferenceByte& ref : referenceBytes(pythonCodec, iconvName)) {
    if (ref.python == "-") continue;
    const char byte[2] = {static_cast<char>(ref.byte), 0};
    const std::string utf8 = adopt(textKindToUtf8(byte, kind, flag, 0));
    EXPECT_EQ(hex(utf8), ref.python) << pythonCodec << " byte " << ref.byte;
    if (ref.iconv == ref.python) {
      EXPECT_EQ(hex(utf8), ref.iconv);
    }
    EXPECT_EQ(adopt(utf8ToTextKind(utf8.c_str(), kind, flag)), std::string(byte)) << ref.byte;
  }
}

TEST(CodePagesTest, MacRomanAgreesWithTheReferences) {
  checkCodePage("mac_roman", "MACINTOSH", 4, 0);
  checkCodePage("mac_roman", "MACINTOSH", 6, 0);
}

TEST(CodePagesTest, WindowsLatin1AgreesWithTheReferences) {
  checkCodePage("cp1252", "CP1252", 5, 0);
  checkCodePage("cp1252", "CP1252", 6, 1);
  checkCodePage("cp1252", "CP1252", 3, 0);  // the system's own table
}

TEST(CodePagesTest, UndefinedWindows1252BytesKeepTheirControlValues) {
  for (const ReferenceByte& ref : referenceBytes("cp1252", "CP1252")) {
    if (ref.python != "-") continue;
    EXPECT_EQ(ref.iconv, "-");
    const char byte[2] = {static_cast<char>(ref.byte), 0};
    const std::string control = {static_cast<char>(0xC2), static_cast<char>(ref.byte)};
    EXPECT_EQ(adopt(textKindToUtf8(byte, 3, 0, 0)), control) << ref.byte;
    EXPECT_EQ(adopt(textKindToUtf8(byte, 5, 0, 0)), control) << ref.byte;
    EXPECT_EQ(adopt(utf8ToTextKind(control.c_str(), 5, 0)), std::string(byte));
  }
}

TEST(CodePagesTest, SystemCodePageAndLatin1Edges) {
  struct Case {
    const char* name;
    std::string result;
    const char* expected;
  };
  const Case cases[] = {
      {"é to the system code page", adopt(copyTextToSystemCodePage("\xC3\xA9", 0)), "\x8E"},
      {"é to Windows Latin 1 with the flag", adopt(copyTextToSystemCodePage("\xC3\xA9", 1)), "\xE9"},
      {"ASCII is copied", adopt(copyTextToSystemCodePage("plain", 0)), "plain"},
      {"null gives empty text", adopt(copyTextToSystemCodePage(nullptr, 0)), ""},
      {"euro in Latin 1", adopt(utf8ToTextKind("\xE2\x82\xAC", 5, 0)), "\x80"},
      {"outside 1252 is ?", adopt(utf8ToTextKind("a\xC4\x81z", 5, 0)), "a?z"},
      {"CJK in Latin 1 is ?", adopt(utf8ToTextKind("\xE4\xB8\x80", 5, 0)), "?"},
      {"outside Mac Roman is ?",
       adopt(utf8ToTextKind("a\xE4\xB8\x80"
                            "b",
                            4, 0)),
       "a?b"},
      {"emoji in Mac Roman is one ?", adopt(utf8ToTextKind("\xF0\x9F\x98\x80", 6, 0)), "?"},
      {"cut three-byte form", adopt(utf8ToTextKind("a\xE2\x82", 5, 0)), "a?"},
      {"cut two-byte form", adopt(utf8ToTextKind("a\xC3", 5, 0)), "a?"},
      {"lead without continuation", adopt(utf8ToTextKind("\xC3z", 5, 0)), "?z"},
      {"cut form in Mac Roman", adopt(utf8ToTextKind("a\xE2\x82", 4, 0)), "a??"},
      {"valid UTF-8 is copied", adopt(copyStringAsUTF8("h\xC3\xA9", 0)), "h\xC3\xA9"},
      {"other text is Mac Roman", adopt(copyStringAsUTF8("h\x8E", 0)), "h\xC3\xA9"},
      {"or Windows Latin 1 with the flag", adopt(copyStringAsUTF8("h\x8E", 1)), "h\xC5\xBD"},
      {"null copies as empty", adopt(copyStringAsUTF8(nullptr, 0)), ""},
      {"kind 7 gives empty text", adopt(textKindToUtf8("\xE9", 7, 0, 0)), ""},
      {"kind 4 ignores the flag", adopt(textKindToUtf8("\x8E", 4, 1, 0)), "\xC3\xA9"},
      {"ASCII code-page text is copied", adopt(codePageTextToUtf8("abc", 4, 0)), "abc"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex(c.result), hex(c.expected)) << c.name;
  EXPECT_EQ(systemCodePage(), 10000);
  for (int byte = 0; byte < 256; ++byte) EXPECT_FALSE(isDbcsLeadByte(static_cast<uint8_t>(byte)));
}

// A byte leads a two-byte character exactly when ICU's converter of the
// encoding's Windows code page reads it and a following 0xA1 (a trail byte
// of all four) as one character.
TEST(CodePagesTest, LeadBytesFollowTheMultibyteCodePages) {
  const struct {
    int encoding;
    const char* charset;
  } cases[] = {
      {kTextEncodingJapanese, "windows-31j"},
      {kTextEncodingTraditionalChinese, "windows-950"},
      {kTextEncodingKorean, "windows-949"},
      {kTextEncodingSimplifiedChinese, "windows-936"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.charset);
    ASSERT_TRUE(isMultibyteCodePage(c.encoding));
    ASSERT_TRUE(icu::charsetExists(c.charset));
    for (int byte = 0; byte < 256; ++byte) {
      std::u16string units;
      const char pair[] = {static_cast<char>(byte), static_cast<char>(0xA1)};
      ASSERT_TRUE(icu::decodeCharset(c.charset, std::string_view(pair, 2), units));
      EXPECT_EQ(isDbcsLeadByte(static_cast<uint8_t>(byte), c.encoding), units.size() == 1) << byte;
    }
  }
  // Western encodings have no lead bytes.
  for (int encoding : {int(kTextEncodingRoman), 4, 24}) {
    EXPECT_FALSE(isMultibyteCodePage(encoding));
    for (int byte = 0; byte < 256; ++byte) EXPECT_FALSE(isDbcsLeadByte(static_cast<uint8_t>(byte), encoding));
  }
}

TEST(CodePagesTest, CodePageTextToUtf16) {
  int32_t length = -1;
  EXPECT_EQ(adopt16(codePageTextToUtf16("\x8E\x80", &length, 4, 0)), u"\u00E9\u00C4");
  EXPECT_EQ(length, 2);
  EXPECT_EQ(adopt16(codePageTextToUtf16("\x80", &length, 6, 1)), u"\u20AC");
  EXPECT_EQ(adopt16(codePageTextToUtf16(nullptr, &length, 4, 0)), u"");
  EXPECT_EQ(length, 0);
}

// Stands in for the charset table: a name that does not open, then a real one.
class TestCharsetNames : public CharsetNames {
 public:
  const char* charsetName(int codePage, int index) const override {
    static const char* const kJapanese[] = {"no-such-charset", "shift_jis"};
    if (codePage == 932 && index < 2) return kJapanese[index];
    if (codePage == 1252 && index == 0) return "windows-1252";
    return nullptr;
  }
};

TEST(CodePagesTest, WindowsCodePagesOpenByTheirNames) {
  const TestCharsetNames names;
  EXPECT_EQ(adopt16(textToUtf16InCodePage("\x82\xA0", 932, names)), u"\u3042");
  EXPECT_EQ(adopt16(textToUtf16InCodePage("\x80", 1252, names)), u"\u20AC");
  // A code page without names is read as Mac Roman.
  EXPECT_EQ(adopt16(textToUtf16InCodePage("\x8E", 12345, names)), u"\u00E9");
  const char littleEndian[] = {'A', 0, 'B', 0, 0, 0};
  const char bigEndian[] = {0, 'A', 0, 'B', 0, 0};
  EXPECT_EQ(adopt16(textToUtf16InCodePage(littleEndian, kCodePageUtf16LE, names)), u"AB");
  EXPECT_EQ(adopt16(textToUtf16InCodePage(bigEndian, kCodePageUtf16BE, names)), u"AB");

  EXPECT_EQ(hex(adopt(utf16ToTextInCodePage(u"\u3042", 932, names))), "82A0");
  EXPECT_EQ(hex(adopt(utf16ToTextInCodePage(u"\u00E9\u20AC\u0101", 1252, names))), "E9803F");
  EXPECT_EQ(hex(adopt(utf16ToTextInCodePage(u"\u00E9", 12345, names))), "8E");
  // A lone surrogate becomes "?" in a code page and U+FFFD in the UTF-8 fallback.
  const char16_t lone[] = {u'a', 0xD800, u'b', 0};
  EXPECT_EQ(adopt(utf16ToTextInCodePage(lone, 1252, names)), "a?b");
  EXPECT_EQ(adopt(utf16ToTextInCodePage(u"", 1252, names)), "");
  char* units = utf16ToTextInCodePage(u"AB", kCodePageUtf16BE, names);
  EXPECT_EQ(std::string(units, 4), std::string("\0A\0B", 4));
  gc::systemDelete(units);
}

// Seeded random bytes in exact-size blocks through every conversion: the
// results are never null, 8-bit results never outgrow their input, and
// (under the address sanitizer) nothing reads past a block.
TEST(CodePagesTest, HostileTextStaysInsideItsBlock) {
  const TestCharsetNames names;
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  for (int round = 0; round < 300; ++round) {
    const size_t length = next() % 12;
    auto* text = static_cast<char*>(gc::systemNew(length + 1));
    for (size_t i = 0; i < length; ++i) text[i] = static_cast<char>(0x80 | (next() >> 16));
    text[length] = 0;
    const size_t n = std::strlen(text);
    for (int kind = 3; kind <= 7; ++kind) {
      for (int flag = 0; flag < 2; ++flag) {
        EXPECT_NE(adopt(textKindToUtf8(text, kind, flag, 0)), "<null>");
        EXPECT_LE(adopt(utf8ToTextKind(text, kind, flag)).size(), n);
      }
    }
    EXPECT_LE(adopt(copyTextToSystemCodePage(text, 0)).size(), n);
    EXPECT_NE(adopt(copyStringAsUTF8(text, 0)), "<null>");
    EXPECT_NE(adopt16(textToUtf16InCodePage(text, 932, names)), u"<null>");
    // The same bytes read as UTF-16 units, lone surrogates included.
    std::u16string units;
    for (size_t i = 0; i + 1 < n; i += 2)
      units += static_cast<char16_t>((text[i] & 0xFF) << 8 | (text[i + 1] & 0xFF));
    auto* block = static_cast<char16_t*>(gc::systemNew((units.size() + 1) * sizeof(char16_t)));
    std::memcpy(block, units.c_str(), (units.size() + 1) * sizeof(char16_t));
    EXPECT_NE(adopt(utf16ToTextInCodePage(block, 1252, names)), "<null>");
    EXPECT_NE(adopt(utf16ToTextInCodePage(block, 12345, names)), "<null>");
    gc::systemDelete(block);
    gc::systemDelete(text);
  }
}

TEST(CodePagesTest, ReleaseRecordBuffer) {
  void* record[2] = {gc::systemNew(8), reinterpret_cast<void*>(1)};
  releaseRecordBuffer(record);
  EXPECT_EQ(record[0], nullptr);
  releaseRecordBuffer(record);  // nothing left to free
  releaseRecordBuffer(nullptr);
}

}  // namespace
}  // namespace platform::test
