// The XML tokenizer's block scans against their plain loops, on seeded
// random text in both widths: text full of the units the scans look for
// (and, in 16-bit text, units whose low byte is one of them), cut at random
// ranges, so runs shorter and longer than a block and ranges ending inside
// one are all met.
#include <gtest/gtest.h>

#include <random>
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

}  // namespace
}  // namespace velmora::test
