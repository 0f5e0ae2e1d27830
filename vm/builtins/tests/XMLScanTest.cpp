// The XML tokenizer's block scans against their plain loops, on seeded
// random text in both widths: text full of the units the scans look for
// (and, in 16-bit text, units whose low byte is one of them), cut at random
// ranges, so runs shorter and longer than a block and ranges ending inside
// one are all met. Tables of cases for the scans both tokenizers share
// beyond those: closing patterns, document type ends, keywords and the walk
// over a tag.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "vm/e4x/XMLScan.h"

namespace velmora::test {
namespace {

constexpr char16_t kScanTestUnits[] = {u' ', u'\t', u'\n',     u'\r',     u'<',      u'>',
                                       u'/', u'=',  u'&',      u'"',      u'\'',     u'a',
                                       u'b', u':',  u'\u00A0', u'\u013C', u'\u0120', u'\u3E3E'};

// Seeded text: runs of one kind of unit (delimiters, whitespace or letters)
// of random length, as markup has them.
template <class Char>
std::vector<Char> randomText(std::mt19937& random, size_t size) {
  std::vector<Char> text;
  while (text.size() < size) {
    const size_t run = 1 + random() % 40;
    const bool same = random() % 2;
    const char16_t first = kScanTestUnits[random() % std::size(kScanTestUnits)];
    for (size_t i = 0; i < run && text.size() < size; ++i) {
      const char16_t unit = same ? first : kScanTestUnits[random() % std::size(kScanTestUnits)];
      text.push_back(sizeof(Char) == 1 && unit > 0xFF ? Char(unit & 0xFF) : Char(unit));
    }
  }
  return text;
}

template <class Char>
void compareScans(uint32_t seed) {
  std::mt19937 random(seed);
  for (int run = 0; run < 2000; ++run) {
    const std::vector<Char> text = randomText<Char>(random, 1 + random() % 200);
    const auto size = int32_t(text.size());
    const int32_t from = int32_t(random() % size);
    const int32_t to = from + int32_t(random() % (size - from + 1));
    const Char* chars = text.data();
    const Char a = Char(kScanTestUnits[random() % 11]), b = Char(kScanTestUnits[random() % 11]);
    ASSERT_EQ(xmlFindEither(chars, from, to, a, b), xmlFindEitherPlain(chars, from, to, a, b))
        << "run " << run << " from " << from << " to " << to;
    // The search for one unit (the C library's in 8-bit ranges).
    ASSERT_EQ(xmlFindUnit(chars, from, to, a), xmlFindEitherPlain(chars, from, to, a, a)) << "run " << run;
    ASSERT_EQ(xmlSkipUntilClass<kXMLTagNameEnd>(chars, from, to),
              xmlSkipUntilClassPlain<kXMLTagNameEnd>(chars, from, to))
        << "run " << run;
    ASSERT_EQ(xmlSkipUntilClass<kXMLAttributeNameEnd>(chars, from, to),
              xmlSkipUntilClassPlain<kXMLAttributeNameEnd>(chars, from, to))
        << "run " << run;
    ASSERT_EQ(xmlSkipWhileClass<kXMLSpaceUnit>(chars, from, to),
              xmlSkipWhileClassPlain<kXMLSpaceUnit>(chars, from, to))
        << "run " << run;
  }
}

TEST(XMLScanTest, BlockScansAgreeWithThePlainLoops8Bit) { compareScans<uint8_t>(20261221); }
TEST(XMLScanTest, BlockScansAgreeWithThePlainLoops16Bit) { compareScans<char16_t>(20261222); }

// The class table against the roles it stands for.
TEST(XMLScanTest, UnitClassesAreTheMarkupRoles) {
  for (uint32_t unit = 0; unit < 0x10000; ++unit) {
    const bool space = unit == ' ' || unit == '\t' || unit == '\n' || unit == '\r';
    const uint8_t expected = (space ? kXMLSpaceUnit : 0) |
                             (space || unit == '>' || unit == '/' ? kXMLTagNameEnd : 0) |
                             (space || unit == '>' || unit == '=' ? kXMLAttributeNameEnd : 0);
    ASSERT_EQ(xmlUnitClass(char16_t(unit)), expected) << unit;
    if (unit < 256) {
      ASSERT_EQ(xmlUnitClass(uint8_t(unit)), expected) << unit;
    }
  }
}

template <class Char>
std::vector<Char> scanUnits(std::string_view text) {
  return std::vector<Char>(text.begin(), text.end());
}

// Closing patterns and document type ends, in both widths, each within the
// range only.
TEST(XMLScanTest, PatternsAndDocTypeEndsAreFoundWithinTheRange) {
  struct Case {
    std::string_view text;
    int32_t to;  // -1: the whole text
    const char* pattern;
    int32_t found;
  };
  const Case kCases[] = {
      {"a?b?>c", -1, "?>", 3}, {"-->", -1, "-->", 0}, {"-- ->-->", -1, "-->", 5},
      {"]]]>", -1, "]]>", 1},  {"ab?", -1, "?>", -1}, {"ab?>", 3, "?>", -1},
      {"x--", -1, "-->", -1},  {"", -1, "?>", -1},    {"]]>]]>", -1, "]]>", 0},
  };
  for (const Case& c : kCases) {
    const auto to = c.to < 0 ? int32_t(c.text.size()) : c.to;
    EXPECT_EQ(xmlFindPattern(scanUnits<uint8_t>(c.text).data(), 0, to, c.pattern), c.found) << c.text;
    EXPECT_EQ(xmlFindPattern(scanUnits<char16_t>(c.text).data(), 0, to, c.pattern), c.found) << c.text;
  }
  struct DocType {
    std::string_view text;
    int32_t end;
  };
  const DocType kDocTypes[] = {{"!DOCTYPE a>", 10},
                               {"!DOCTYPE a [<!ENTITY b 'c'>]>", 28},
                               {"!DOCTYPE a [<b>", -1},
                               {"a<<>>>", 5},
                               {"", -1},
                               {">", 0}};
  for (const DocType& d : kDocTypes) {
    const auto size = int32_t(d.text.size());
    EXPECT_EQ(xmlDocTypeEnd(scanUnits<uint8_t>(d.text).data(), 0, size), d.end) << d.text;
    EXPECT_EQ(xmlDocTypeEnd(scanUnits<char16_t>(d.text).data(), 0, size), d.end) << d.text;
  }
}

TEST(XMLScanTest, KeywordsMatchInTheirCaseOrFoldedWhole) {
  const std::vector<uint8_t> upper = scanUnits<uint8_t>("<!DOCTYPE x>");
  const std::vector<char16_t> mixed = scanUnits<char16_t>("<![CData[");
  EXPECT_TRUE(xmlMatchesAt(upper.data(), 0, int32_t(upper.size()), "<!DOCTYPE"));
  EXPECT_FALSE(xmlMatchesAt(upper.data(), 0, int32_t(upper.size()), "<!doctype"));
  EXPECT_TRUE(xmlMatchesAt<true>(upper.data(), 0, int32_t(upper.size()), "<!doctype"));
  EXPECT_TRUE(xmlMatchesAt<true>(mixed.data(), 0, int32_t(mixed.size()), "<![cdata["));
  // The pattern must lie whole below the range's end.
  EXPECT_FALSE(xmlMatchesAt<true>(mixed.data(), 0, 8, "<![cdata["));
  // A unit whose low byte is a letter is no letter.
  const std::vector<char16_t> wide = {u'<', char16_t(0x0141), u'x'};
  EXPECT_FALSE(xmlMatchesAt<true>(wide.data(), 0, 3, "<ax"));
}

// The walk over a tag: what the visitor is handed, where it stops, and its
// answer, for tags from just after the "<".
struct TagRecord {
  std::string spans;
  int32_t name(int32_t start, int32_t end) {
    spans += "[" + std::to_string(start) + "," + std::to_string(end) + ")";
    return 0;
  }
  int32_t attribute(int32_t nameStart, int32_t nameEnd, int32_t valueStart, int32_t valueEnd) {
    spans += " " + std::to_string(nameStart) + "," + std::to_string(nameEnd) + "=" +
             std::to_string(valueStart) + "," + std::to_string(valueEnd);
    return 0;
  }
  void empty() { spans += " /"; }
};

TEST(XMLScanTest, TheTagWalkHandsOutNameAndAttributes) {
  struct Case {
    std::string_view tag;
    bool lineBreaksEndValues;
    int32_t result;
    int32_t position;
    std::string_view spans;
  };
  const Case kCases[] = {
      {"a>", false, kXMLTagScanned, 2, "[0,1)"},
      {"a/>", false, kXMLTagScanned, 3, "[0,1) /"},
      {"a/b>", false, kXMLTagScanned, 4, "[0,3)"},
      {"/a >", false, kXMLTagScanned, 4, "[0,2)"},
      {"a x='1' y = \"2\"/>", false, kXMLTagScanned, 17, "[0,1) 2,3=5,6 8,9=13,14 /"},
      {"a x='1\n2'>", false, kXMLTagScanned, 10, "[0,1) 2,3=5,8"},
      {"a x='1\n2'>", true, kXMLTagValueUnterminated, 6, "[0,1)"},
      {"a x='1<'>", false, kXMLTagValueUnterminated, 6, "[0,1)"},
      {"a x=1>", false, kXMLTagMalformed, 4, "[0,1)"},
      {"a x>", false, kXMLTagMalformed, 3, "[0,1)"},
      {"a =''>", false, kXMLTagMalformed, 2, "[0,1)"},
      {">", false, kXMLTagMalformed, 0, ""},
      {"a", false, kXMLTagMalformed, 1, ""},
      {"a x='1'", false, kXMLTagMalformed, 7, "[0,1) 2,3=5,6"},
  };
  for (const Case& c : kCases) {
    const auto size = int32_t(c.tag.size());
    TagRecord narrow, wide;
    int32_t narrowAt = 0, wideAt = 0;
    EXPECT_EQ(xmlScanTag(scanUnits<uint8_t>(c.tag).data(), size, narrowAt, c.lineBreaksEndValues, narrow),
              c.result)
        << c.tag;
    EXPECT_EQ(xmlScanTag(scanUnits<char16_t>(c.tag).data(), size, wideAt, c.lineBreaksEndValues, wide),
              c.result)
        << c.tag;
    EXPECT_EQ(narrowAt, c.position) << c.tag;
    EXPECT_EQ(wideAt, c.position) << c.tag;
    EXPECT_EQ(narrow.spans, c.spans) << c.tag;
    EXPECT_EQ(wide.spans, c.spans) << c.tag;
  }
}

}  // namespace
}  // namespace velmora::test
