// Bidi levels: the edge rows, Unicode's BidiTest.txt and
// BidiCharacterTest.txt on the lines the algorithm without isolates and
// bracket pairs covers (no isolate codes, no paired brackets, nesting within
// level 61), and seeded random strings against ICU's ubidi under the same
// filter. The levels are compared after rule L1, which the test applies:
// the line program writer does it in the engine.
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>

#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/layout/Analysis.h"
#include "text/engine/layout/RunBuffer.h"
#include "text/engine/layout/tests/LayoutTestSupport.h"

namespace cts {
namespace {

using Paragraph = testing::TestBuffer;

bool removedByX9(uint32_t cls) {
  return cls == kBidiBN || cls == kBidiLRE || cls == kBidiRLE || cls == kBidiLRO || cls == kBidiRLO ||
         cls == kBidiPDF;
}

// Rule L1 over original classes: separators, and white space (with what X9
// removes) before a separator or the end, take the paragraph level.
void applyL1(std::vector<uint32_t>& levels, const std::vector<uint32_t>& classes, uint32_t paragraphLevel) {
  bool trailing = true;
  for (size_t k = levels.size(); k-- > 0;) {
    const uint32_t c = classes[k];
    if (c == kBidiS || c == kBidiB) {
      levels[k] = paragraphLevel;
      trailing = true;
    } else if (trailing && (c == kBidiWS || removedByX9(c))) {
      levels[k] = paragraphLevel;
    } else {
      trailing = false;
    }
  }
}

// Whether the explicit codes stay within level 61 (the Unicode algorithm
// allows 125 since 6.3).
bool withinDeepestLevel(const std::vector<uint32_t>& classes, uint32_t paragraphLevel) {
  std::vector<uint32_t> stack;
  uint32_t current = paragraphLevel;
  for (uint32_t c : classes) {
    if (c == kBidiRLE || c == kBidiRLO || c == kBidiLRE || c == kBidiLRO) {
      const bool odd = c == kBidiRLE || c == kBidiRLO;
      const uint32_t next = odd ? (current + 1) | 1 : (current + 2) & ~1u;
      if (next > 61) return false;
      stack.push_back(current);
      current = next;
    } else if (c == kBidiPDF && !stack.empty()) {
      current = stack.back();
      stack.pop_back();
    }
  }
  return true;
}

uint32_t firstStrongLevel(const std::vector<uint32_t>& classes) {
  for (uint32_t c : classes) {
    if (c == kBidiL) return 0;
    if (c == kBidiR || c == kBidiAL) return 1;
  }
  return 0;
}

// Compares the levels of the positions that X9 keeps; the message names the
// first difference.
std::string compare(const std::vector<uint32_t>& got, const std::vector<int>& expected) {
  for (size_t k = 0; k < expected.size(); ++k) {
    if (expected[k] >= 0 && int(got[k]) != expected[k]) {
      return "position " + std::to_string(k) + ": " + std::to_string(got[k]) + " for " +
             std::to_string(expected[k]);
    }
  }
  return "";
}

const std::vector<std::pair<std::string, uint32_t>>& classNames() {
  // A character of each class, for the class sequences of BidiTest.txt.
  static const std::vector<std::pair<std::string, uint32_t>> names = {
      {"AL", 0x0627},  {"AN", 0x0660},  {"B", 0x2029},  {"BN", 0x00AD},  {"CS", 0x002C},
      {"EN", 0x0031},  {"ES", 0x002B},  {"ET", 0x0023}, {"L", 0x0061},   {"LRE", 0x202A},
      {"LRO", 0x202D}, {"NSM", 0x0300}, {"ON", 0x0021}, {"PDF", 0x202C}, {"R", 0x05D0},
      {"RLE", 0x202B}, {"RLO", 0x202E}, {"S", 0x0009},  {"WS", 0x0020},
  };
  return names;
}

TEST(BidiLevelsTest, EdgeRows) {
  EXPECT_EQ(Paragraph({'a', 'b', 'c'}).levels(1), (std::vector<uint32_t>{2, 2, 2}));
  EXPECT_EQ(Paragraph({0x0627, '1', '2'}).levels(0), (std::vector<uint32_t>{1, 2, 2}));
  // Embeddings climb 1, 3, ..., 61 (a Hebrew letter after each shows the
  // level) and stop; the further ones only count overflow, and as many PDFs
  // undo it before the next PDF pops.
  std::vector<uint32_t> deep;
  for (int k = 0; k < 36; ++k) deep.insert(deep.end(), {0x202B, 0x05D0});
  for (int k = 0; k < 6; ++k) deep.insert(deep.end(), {0x202C, 0x05D0});
  const std::vector<uint32_t> levels = Paragraph(deep).levels(0);
  for (int k = 0; k < 36; ++k) EXPECT_EQ(levels[2 * k + 1], std::min(2u * k + 1, 61u)) << k;
  for (int k = 0; k < 5; ++k) EXPECT_EQ(levels[73 + 2 * k], 61u) << k;
  EXPECT_EQ(levels[83], 59u);
  // An object between Hebrew letters is a neutral between two Rs.
  Paragraph object({0x05D0, 0xFFFC, 0x05D1});
  setKind(*object.buffer, 1, kInlineObjectEntry);
  EXPECT_EQ(object.levels(0), (std::vector<uint32_t>{1, 1, 1}));
  EXPECT_EQ(Paragraph({0x05D0, '\t', 0x05D1}).levels(1), (std::vector<uint32_t>{1, 1, 1}));
  EXPECT_EQ(Paragraph({0x05D0, '\t', 0x05D1}).levels(0), (std::vector<uint32_t>{1, 0, 1}));
  // A group's entries take their slots in place; the group entry the
  // paragraph level.
  Paragraph grouped({0x05D0, 'a', 'b', 0x05D1});
  makeGroup(*grouped.buffer, 1, 3);
  EXPECT_EQ(grouped.levels(1), (std::vector<uint32_t>{1, 1, 1}));
  EXPECT_EQ(level(*nestedBuffer(*grouped.buffer, 1), 0), 2u);
  // Thousands of embeddings end in levels, not an overrun.
  std::vector<uint32_t> many(5000, 0x202E);
  many.insert(many.end(), 5000, 0x202C);
  many.push_back('a');
  EXPECT_EQ(Paragraph(many).levels(0).back(), 0u);
}

TEST(BidiLevelsTest, AFailedAllocationKeepsTheLevels) {
  for (long failAt : {2, 3}) {
    Paragraph p({0x05D0, 'a'});
    p.memory.failAt = p.memory.calls + failAt - 1;
    EXPECT_EQ(p.levels(0), (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(p.buffer->status,
              failureCode(statusLocation(p.buffer->status), kAnalysisComponent, kOutOfMemory));
    p.memory.failAt = 0;
    EXPECT_EQ(p.memory.live, 3);
  }
}

std::vector<int> expectedLevels(std::string_view field) {
  std::vector<int> levels;
  testing::Words words{field};
  for (std::string_view f; words.next(f);) levels.push_back(f == "x" ? -1 : int(testing::decimalValue(f)));
  return levels;
}

TEST(BidiLevelsTest, BidiTestFile) {
  std::vector<int> expected;
  std::vector<uint32_t> codes;
  std::vector<uint32_t> classes;
  std::vector<uint32_t> got;
  Paragraph paragraph;
  int checked = 0;
  int lines = 0;
  testing::forEachDataLine(testing::ucdFile("BidiTest.txt"), [&](std::string_view text) {
    if (text.rfind("@Levels:", 0) == 0) {
      expected = expectedLevels(text.substr(8));
      return;
    }
    if (text[0] == '@') return;
    const size_t semicolon = text.find(';');
    std::string_view levelField;
    testing::Words{text.substr(semicolon + 1)}.next(levelField);
    const uint32_t levelSet = testing::decimalValue(levelField);
    codes.clear();
    classes.clear();
    testing::Words names{text.substr(0, semicolon)};
    for (std::string_view name; names.next(name);) {
      const auto& rows = classNames();
      const auto found =
          std::find_if(rows.begin(), rows.end(), [name](const auto& row) { return row.first == name; });
      if (found == rows.end()) return;  // the isolates
      codes.push_back(found->second);
      classes.push_back(UCD_BidiClass(found->second));
    }
    ++lines;
    for (uint32_t bit : {1, 2, 4}) {
      if ((levelSet & bit) == 0) continue;
      const uint32_t paragraphLevel = bit == 1 ? firstStrongLevel(classes) : bit == 2 ? 0 : 1;
      if (!withinDeepestLevel(classes, paragraphLevel)) continue;
      paragraph.refill(codes);
      paragraph.levels(paragraphLevel, got);
      applyL1(got, classes, paragraphLevel);
      ASSERT_EQ(compare(got, expected), "") << text << " at paragraph level " << paragraphLevel;
      ++checked;
    }
  });
  EXPECT_GT(lines, 40000);
  EXPECT_GT(checked, 80000);
}

TEST(BidiLevelsTest, BidiCharacterTestFile) {
  std::set<uint32_t> brackets;
  testing::forEachDataLine(testing::ucdFile("BidiBrackets.txt"), [&](std::string_view line) {
    brackets.insert(testing::hexValue(line.substr(0, line.find(';'))));
  });
  int checked = 0;
  std::vector<uint32_t> codes;
  testing::forEachDataLine(testing::ucdFile("BidiCharacterTest.txt"), [&](std::string_view line) {
    std::string_view fields[5];
    for (size_t p = 0, k = 0; k < 5 && p <= line.size(); ++k) {
      const size_t q = std::min(line.find(';', p), line.size());
      fields[k] = line.substr(p, q - p);
      p = q + 1;
    }
    codes.clear();
    testing::Words points{fields[0]};
    for (std::string_view hex; points.next(hex);) {
      const uint32_t c = testing::hexValue(hex);
      if ((c >= 0x2066 && c <= 0x2069) || brackets.count(c) != 0) return;
      codes.push_back(c);
    }
    std::vector<uint32_t> classes;
    for (uint32_t c : codes) classes.push_back(UCD_BidiClass(c));
    const uint32_t paragraphLevel = testing::decimalValue(fields[2]);
    if (!withinDeepestLevel(classes, paragraphLevel)) return;
    std::vector<uint32_t> got = Paragraph(codes).levels(paragraphLevel);
    applyL1(got, classes, paragraphLevel);
    ASSERT_EQ(compare(got, expectedLevels(fields[3])), "") << line;
    ++checked;
  });
  EXPECT_GE(checked, 39);  // nearly every line of the file pairs brackets
}

bool assignedInUnicode5(UChar32 c) {
  UVersionInfo age;
  u_charAge(c, age);
  return age[0] != 0 && (age[0] < 5 || (age[0] == 5 && age[1] == 0)) && u_charType(c) != U_UNASSIGNED;
}

TEST(BidiLevelsTest, RandomStringsAgainstICU) {
  // A pool of Unicode 5.0 characters of every class but the isolates' and
  // without paired brackets, a few of each class.
  std::map<uint32_t, std::vector<uint32_t>> byClass;
  for (UChar32 c = 0; c < 0x20000; ++c) {
    if (!assignedInUnicode5(c) || u_getIntPropertyValue(c, UCHAR_BIDI_PAIRED_BRACKET_TYPE) != U_BPT_NONE)
      continue;
    if (u_charType(c) == U_SURROGATE || (c >= 0x2066 && c <= 0x2069)) continue;
    // ICU starts a new paragraph after a separator; the engine's paragraphs
    // end there.
    if (UCD_BidiClass(uint32_t(c)) == kBidiB) continue;
    auto& list = byClass[UCD_BidiClass(uint32_t(c))];
    if (list.size() < 12 || c % 97 == 0) list.push_back(uint32_t(c));
  }
  std::vector<uint32_t> pool;
  for (auto& [cls, list] : byClass) {
    // The explicit codes are rarer in text; weight the others up.
    const int weight = removedByX9(cls) ? 1 : 4;
    for (int w = 0; w < weight; ++w) pool.insert(pool.end(), list.begin(), list.end());
  }
  std::mt19937 random(20261219);
  UErrorCode error = U_ZERO_ERROR;
  UBiDi* bidi = ubidi_open();
  int checked = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    std::vector<uint32_t> codes(1 + random() % 24);
    for (uint32_t& c : codes) c = pool[random() % pool.size()];
    std::vector<uint32_t> classes;
    for (uint32_t c : codes) classes.push_back(UCD_BidiClass(c));
    const uint32_t paragraphLevel = random() % 2;
    if (!withinDeepestLevel(classes, paragraphLevel)) continue;
    std::u16string text;
    std::vector<size_t> unitOf;
    for (uint32_t c : codes) {
      unitOf.push_back(text.size());
      if (c >= 0x10000) {
        text += char16_t(0xD800 + ((c - 0x10000) >> 10));
        text += char16_t(0xDC00 + (c & 0x3FF));
      } else {
        text += char16_t(c);
      }
    }
    ubidi_setPara(bidi, reinterpret_cast<const UChar*>(text.data()), int32_t(text.size()),
                  UBiDiLevel(paragraphLevel), nullptr, &error);
    const UBiDiLevel* icuLevels = ubidi_getLevels(bidi, &error);
    ASSERT_TRUE(U_SUCCESS(error)) << u_errorName(error);
    std::vector<int> expected;
    for (size_t k = 0; k < codes.size(); ++k) {
      expected.push_back(removedByX9(classes[k]) ? -1 : icuLevels[unitOf[k]]);
    }
    std::vector<uint32_t> got = Paragraph(codes).levels(paragraphLevel);
    applyL1(got, classes, paragraphLevel);
    // Where nothing is reordered (only even levels, say, with Arabic digits
    // at 2 beside Latin at 0) ICU reports the paragraph level throughout;
    // there only the parities are compared.
    if (ubidi_getDirection(bidi) != UBIDI_MIXED) {
      for (size_t k = 0; k < codes.size(); ++k) {
        if (expected[k] >= 0) expected[k] = int(got[k] % 2 == paragraphLevel % 2 ? got[k] : paragraphLevel);
      }
    }
    std::ostringstream shown;
    for (uint32_t c : codes) shown << std::hex << c << ' ';
    ASSERT_EQ(compare(got, expected), "") << shown.str() << "at paragraph level " << paragraphLevel;
    ++checked;
  }
  ubidi_close(bidi);
  EXPECT_GT(checked, 3000);
}

}  // namespace
}  // namespace cts
