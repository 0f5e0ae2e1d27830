// Case mapping: every pair of the generator's lists, the block and
// alternating rules at their edges, the places where the machine's mapping
// differs from Unicode on purpose, the checked-in tables against the
// generator's output, and the string forms (width, returning the source).
#include "vm/core/strings/UnicodeCase.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "base/tests/ExternalTool.h"
#include "vm/core/strings/String.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

using base::test::runToolLines;
using base::test::splitFields;

// Checks case mapping at three levels: the text of the generated tables, the per-unit functions
// unicodeToUpper and unicodeToLower, and the String methods. The first two tests run the generator
// script through python3 and compare its output with the checked-in file and with the functions.
// The remaining tests rely on constants written here, so they hold even where the generator and
// the tables agree with each other.
const std::string kScript = PLUMO_TEST_SCRIPTS "/../strings/make_unicode_case.py";

TEST(UnicodeCaseTest, CheckedInTablesAreTheGeneratorsOutput) {
  std::ifstream file(PLUMO_TEST_SCRIPTS "/../strings/UnicodeCaseTables.inc");
  std::stringstream checkedIn;
  checkedIn << file.rdbuf();
  std::string generated;
  for (const std::string& line : runToolLines("python3 " + kScript)) generated += line + "\n";
  // An unreadable table file also leaves checkedIn empty, so without this stop a script that
  // printed nothing would compare equal to it and pass.
  ASSERT_FALSE(generated.empty());
  EXPECT_EQ(generated, checkedIn.str()) << "run " << kScript << " > UnicodeCaseTables.inc";
}

TEST(UnicodeCaseTest, EveryListedPairMaps) {
  int pairs = 0;
  // Each line carries three fields: a direction, the unit and its mapping, both in hexadecimal. A
  // direction other than "upper" is checked as lower.
  for (const std::string& line : runToolLines("python3 " + kScript + " --pairs")) {
    const auto f = splitFields(line);
    ASSERT_EQ(f.size(), 3u) << line;
    const auto unit = char16_t(std::stoul(f[1], nullptr, 16));
    const auto mapped = char16_t(std::stoul(f[2], nullptr, 16));
    // The bound leaves 0xFF itself in the check, because its upper case, 0x178, lies outside the
    // byte range.
    if (unit < 255) continue;  // the byte table answers (0x00B5 stays itself)
    EXPECT_EQ(f[0] == "upper" ? unicodeToUpper(unit) : unicodeToLower(unit), mapped) << line;
    ++pairs;
  }
  // Skipped units are not counted. The fixed total of 322 catches a script that lists too few
  // pairs, which the loop alone would accept.
  EXPECT_EQ(pairs, 165 + 157);
}

TEST(UnicodeCaseTest, RulesAtTheirEdges) {
  struct Case {
    char16_t unit, upper, lower;
  };
  // The rows sit on both sides of a rule's boundary. In the alternating ranges the parity flips:
  // 0x0100 pairs with 0x0101, but 0x0139 pairs with 0x013A, and from 0x014A the even unit is upper
  // case again. Some rows map one way only: 0x10A0 lowers to 0x10D0, while 0x10D0 has no upper
  // case. For final sigma, 0x03C2 less the block's 32 gives 0x03A2.
  const Case cases[] = {
      {'a', 'A', 'a'},
      {'Z', 'Z', 'z'},
      {0xB5, 0xB5, 0xB5},
      {0xD7, 0xD7, 0xD7},
      {0xF7, 0xF7, 0xF7},
      {0xE0, 0xC0, 0xE0},
      {0xDE, 0xDE, 0xFE},
      {0xFF, 0x178, 0xFF},
      {0x0450, 0x0400, 0x0450},
      {0x045F, 0x040F, 0x045F},
      {0x0586, 0x0556, 0x0586},
      {0x0531, 0x0531, 0x0561},
      {0x03B1, 0x0391, 0x03B1},
      {0x03AB, 0x03AB, 0x03CB},
      {0xFF41, 0xFF21, 0xFF41},
      {0x24E9, 0x24CF, 0x24E9},
      {0x2170, 0x2160, 0x2170},
      {0x1F07, 0x1F0F, 0x1F07},
      {0x1F1D, 0x1F1D, 0x1F15},
      {0x1F3F, 0x1F3F, 0x1F37},
      {0x0101, 0x0100, 0x0101},
      {0x012E, 0x012E, 0x012F},
      {0x0130, 0x0130, 0x0069},
      {0x0139, 0x0139, 0x013A},
      {0x0148, 0x0147, 0x0148},
      {0x0149, 0x0149, 0x0149},
      {0x014A, 0x014A, 0x014B},
      {0x0177, 0x0176, 0x0177},
      {0x0220, 0x0220, 0x0220},
      {0x0221, 0x0221, 0x0221},
      {0x0233, 0x0232, 0x0233},
      {0x03EF, 0x03EE, 0x03EF},
      {0x0482, 0x0482, 0x0482},
      {0x0483, 0x0483, 0x0483},
      {0x048A, 0x048A, 0x048B},
      {0x04BF, 0x04BE, 0x04BF},
      {0x04F9, 0x04F8, 0x04F9},
      {0x1E95, 0x1E94, 0x1E95},
      {0x1EA0, 0x1EA0, 0x1EA1},
      {0x1EF9, 0x1EF8, 0x1EF9},
      // Different from Unicode on purpose: final sigma, Georgian, and the
      // blocks that newer data maps.
      {0x03C2, 0x03A2, 0x03C2},
      {0x10A0, 0x10A0, 0x10D0},
      {0x10C5, 0x10C5, 0x10F5},
      {0x10D0, 0x10D0, 0x10D0},
      {0x2C00, 0x2C00, 0x2C00},
      {0x2C30, 0x2C30, 0x2C30},
      {0xA641, 0xA641, 0xA641},
      {0x1E9E, 0x1E9E, 0x1E9E},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(unicodeToUpper(c.unit), c.upper) << std::hex << int(c.unit);
    EXPECT_EQ(unicodeToLower(c.unit), c.lower) << std::hex << int(c.unit);
  }
}

using StringCaseTest = CoreTest;

TEST_F(StringCaseTest, CaseMapKeepsTheSourceWhenNothingChangesAndWidensForY) {
  String* upper = own("ABC 12");
  // Compares pointers, not text: an unchanged string must come back as the same object, the empty
  // one included.
  EXPECT_EQ(upper->toUpperCase(), upper);
  EXPECT_EQ(upper->toLowerCase()->equalsLatin1("abc 12"), true);
  String* empty = own("");
  EXPECT_EQ(empty->toUpperCase(), empty);

  String* y = own("a\xFF");
  ASSERT_TRUE(y->is8Bit());
  String* yUpper = y->toUpperCase();
  // 0x178 does not fit in a byte, so a single such unit forces the whole result to 16 bits while
  // the length stays 2.
  EXPECT_FALSE(yUpper->is8Bit());
  ASSERT_EQ(yUpper->length(), 2);
  EXPECT_EQ(yUpper->unitAt(0), 'A');
  EXPECT_EQ(yUpper->unitAt(1), 0x178u);
  EXPECT_EQ(yUpper->toLowerCase()->unitAt(1), 0xFFu);
  EXPECT_TRUE(y->toLowerCase() == y);

  String* greek = own16(u"\u03B1\u03C2x");
  String* greekUpper = greek->toUpperCase();
  EXPECT_EQ(greekUpper->unitAt(0), 0x391u);
  EXPECT_EQ(greekUpper->unitAt(1), 0x3A2u);
  EXPECT_EQ(greekUpper->unitAt(2), uint32_t('X'));
  // Units 2 to 4 give "ABC". The same-object rule must hold for a substring too.
  String* dependent = own("xxABCxx")->substring(2, 5);
  EXPECT_EQ(dependent->toUpperCase(), dependent);
  EXPECT_TRUE(dependent->toLowerCase()->equalsLatin1("abc"));
}

}  // namespace
}  // namespace velmora::test
