// Paragraph analysis: the edge rows of clusters, words, scripts, kerning and
// break classes, the justifier seam, and clusters and words against
// GraphemeBreakTest.txt and WordBreakTest.txt on the lines whose characters
// are all assigned in Unicode 5.0 and whose classes the analysis treats as
// the Unicode segmentation rules do.
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/layout/Analysis.h"
#include "text/engine/layout/RunBuffer.h"
#include "text/engine/layout/tests/LayoutTestSupport.h"

namespace cts {
namespace {

using Paragraph = testing::TestBuffer;

TEST(AnalysisTest, ClusterRows) {
  EXPECT_EQ(Paragraph({'\r', '\n'}).analysed().flags(kClusterBoundary), "|.|");
  EXPECT_EQ(Paragraph({'\n', '\r'}).analysed().flags(kClusterBoundary), "|||");
  // Devanagari ka, virama, ssa is one cluster; with a Bengali ka after the
  // virama it is two, as it is with a Latin letter.
  EXPECT_EQ(Paragraph({0x0915, 0x094D, 0x0937}).analysed().flags(kClusterBoundary), "|..|");
  EXPECT_EQ(Paragraph({0x0915, 0x094D, 0x0995}).analysed().flags(kClusterBoundary), "|.||");
  // A nukta after the virama keeps the binding.
  EXPECT_EQ(Paragraph({0x0915, 0x094D, 0x093C, 0x0937}).analysed().flags(kClusterBoundary), "|...|");
  // Thai leading vowels bind the consonant after them.
  EXPECT_EQ(Paragraph({0x0E40, 0x0E01, 0x0E32}).analysed().flags(kClusterBoundary), "|.||");
  // Hangul jamo, marks and objects.
  EXPECT_EQ(Paragraph({0x1100, 0x1161, 0x11A8, 'a', 0x0301}).analysed().flags(kClusterBoundary), "|..|.|");
  Paragraph object({'a', 0xFFFC, 0x0301});
  setKind(*object.buffer, 1, kInlineObjectEntry);
  EXPECT_EQ(object.analysed().flags(kClusterBoundary), "||||");
  EXPECT_EQ(object.buffer->clusterStopCount, 4);
}

TEST(AnalysisTest, WordsScriptsAndKerning) {
  Paragraph words({'a', 'b', ' ', 'c', '.', 'd'});
  EXPECT_EQ(words.analysed().flags(kWordBoundary), "|.||..|");  // c.d is one word
  Paragraph punctuation({'(', '!', ')'});
  punctuation.analysed();
  for (int64_t i = 0; i < 3; ++i) EXPECT_EQ(script(*punctuation.buffer, i), uint32_t(kScriptLatn));
  // Leading common characters take the first script of the paragraph; later
  // ones the script before them.
  Paragraph mixed({'1', ' ', 0x05D0, ' ', 'a', '!'});
  mixed.analysed();
  const uint32_t scripts[] = {kScriptHebr, kScriptHebr, kScriptHebr, kScriptHebr, kScriptLatn, kScriptLatn};
  for (int64_t i = 0; i < 6; ++i) EXPECT_EQ(script(*mixed.buffer, i), scripts[i]) << i;
  // A Han character never kerns with its neighbour; two Latin letters do.
  Paragraph kerning({'A', 0x4E00, 'V', 'A'});
  kerning.analysed();
  EXPECT_EQ(gapField(*kerning.buffer, 1, kKerningField), 0u);
  EXPECT_EQ(gapField(*kerning.buffer, 2, kKerningField), 0u);
  EXPECT_EQ(gapField(*kerning.buffer, 3, kKerningField), 1u);
  EXPECT_EQ(gapField(*kerning.buffer, 0, kKerningField), 0u);
}

TEST(AnalysisTest, BreakClasses) {
  const auto classes = [](RunBuffer& buffer) {
    findBreakOpportunities(buffer, 0, buffer.count, nullptr);
    std::string out;
    for (int64_t i = 0; i <= buffer.count; ++i) out += char('0' + gapField(buffer, i, kBreakClassField));
    return out;
  };
  EXPECT_EQ(classes(*Paragraph({'a', 'b', ' ', 'c', '\n', 'd'}).buffer), "1112133");
  Paragraph p({'a', 'b', ' ', 'c', '\n', 'd'});
  setGapField(*p.buffer, 3, kBreakClassField, 1);  // the client keeps "ab c" together
  EXPECT_EQ(classes(*p.buffer), "1111133");
  for (int64_t i = 0; i < p.buffer->count; ++i) {
    EXPECT_EQ(shapingField(*p.buffer, i, kPunctuationField), 3u);
    EXPECT_EQ(entryField(*p.buffer, i, kJustificationClassField), 0u);
  }
  Paragraph ideographs({0x4E00, 0x4E01});
  findBreakOpportunities(*ideographs.buffer, 0, 2, nullptr);
  EXPECT_EQ(gapField(*ideographs.buffer, 1, kBreakClassField), 2u);
}

TEST(AnalysisTest, JustifierSlotsAndGroups) {
  struct Recorder : Justifier {
    std::vector<std::pair<uint32_t, bool>> asked;
    std::vector<std::pair<int64_t, int64_t>> runs;
  } recorder;
  recorder.punctuationClass = [](const Justifier* j, uint32_t c, bool sideways) {
    static_cast<Recorder*>(const_cast<Justifier*>(j))->asked.push_back({c, sideways});
    return c == 0x3001 ? 2u : 3u;
  };
  recorder.classify = [](const Justifier* j, RunBuffer& buffer, int64_t begin, int64_t end) {
    static_cast<Recorder*>(const_cast<Justifier*>(j))->runs.push_back({begin, end});
    for (int64_t i = begin; i < end; ++i) setEntryField(buffer, i, kJustificationClassField, 7);
  };
  Paragraph p({0x3001, 'a', 0xFFFC, 'b', 'c'});
  setKind(*p.buffer, 2, kInlineObjectEntry);
  setEntryField(*p.buffer, 3, kRotationField, 1);
  makeGroup(*p.buffer, 3, 5);
  setEntryField(*p.buffer, 3, kRotationField, 1);  // the group turns a quarter
  findBreakOpportunities(*p.buffer, 0, p.buffer->count, &recorder);
  EXPECT_EQ(shapingField(*p.buffer, 0, kPunctuationField), 2u);
  EXPECT_EQ(entryField(*p.buffer, 2, kJustificationClassField), 3u);
  EXPECT_EQ(entryField(*p.buffer, 3, kJustificationClassField), 0u);
  // b turns with the group and again itself: upright; c only with the group.
  const std::vector<std::pair<uint32_t, bool>> asked = {
      {0x3001, false}, {'a', false}, {'b', false}, {'c', true}};
  EXPECT_EQ(recorder.asked.size(), 4u);
  for (const auto& question : asked) {
    EXPECT_NE(std::find(recorder.asked.begin(), recorder.asked.end(), question), recorder.asked.end());
  }
  EXPECT_EQ(gapField(*p.buffer, 3, kBreakClassField), 2u);  // before the group, an ideograph
  // Analysis descends into the group; its inner stops join the list.
  analyseParagraph(*p.buffer, 0, p.buffer->count, 0);
  EXPECT_EQ(p.buffer->clusterStopCount, 6);
  EXPECT_EQ(script(*nestedBuffer(*p.buffer, 3), 1), uint32_t(kScriptLatn));
}

using testing::PropertyFile;

// Runs the cases of a segmentation test file whose characters are all
// assigned in Unicode 5.0 and pass covered; expected is the flag string of
// the file's break and no-break marks.
template <typename Covered>
int runSegmentationFile(const char* name, uint32_t flag, const PropertyFile& age, Covered covered) {
  int checked = 0;
  std::vector<uint32_t> codes;
  std::string expected;
  testing::forEachDataLine(testing::ucdFile(name), [&](std::string_view line) {
    codes.clear();
    expected.clear();
    bool usable = true;
    testing::Words words{line};
    for (std::string_view f; words.next(f);) {
      if (f == "\xC3\xB7" || f == "\xC3\x97") {
        expected += f == "\xC3\xB7" ? '|' : '.';
        continue;
      }
      const uint32_t c = testing::hexValue(f);
      usable = usable && !age.of(c).empty() && std::stod(age.of(c)) <= 5.0 && covered(c);
      codes.push_back(c);
    }
    if (!usable) return;
    Paragraph p(codes);
    EXPECT_EQ(p.analysed().flags(flag), expected) << line;
    ++checked;
  });
  return checked;
}

// The grapheme classes the analysis gives its own meaning (Thai and Lao
// prepend, the joiners and the consonants they bind) and those Unicode
// added after 5.0.
bool clusteredAsUnicodeDoes(uint32_t c, const PropertyFile& grapheme) {
  const uint32_t g = UCD_GraphemeBreakClass(c);
  if (g == kGraphemePrepend || g == kGraphemeIndicVirama || g == kGraphemeJoiner ||
      g == kGraphemeBoundConsonant) {
    return false;
  }
  const std::string& value = grapheme.of(c);
  return value != "Prepend" && value != "ZWJ" && value != "Regional_Indicator";
}

TEST(AnalysisTest, ClustersAndWordsAgainstTheUnicodeTestFiles) {
  const PropertyFile age(testing::ucdFile("DerivedAge.txt"));
  const PropertyFile grapheme(testing::ucdFile("auxiliary/GraphemeBreakProperty.txt"));
  const PropertyFile word(testing::ucdFile("auxiliary/WordBreakProperty.txt"));
  const std::set<std::string> words5 = {"",          "CR",       "LF",          "Newline",   "Extend",
                                        "Format",    "Katakana", "ALetter",     "MidLetter", "MidNum",
                                        "MidNumLet", "Numeric",  "ExtendNumLet"};
  const int clusters = runSegmentationFile("auxiliary/GraphemeBreakTest.txt", kClusterBoundary, age,
                                           [&](uint32_t c) { return clusteredAsUnicodeDoes(c, grapheme); });
  EXPECT_GT(clusters, 200);
  const int words = runSegmentationFile("auxiliary/WordBreakTest.txt", kWordBoundary, age, [&](uint32_t c) {
    return clusteredAsUnicodeDoes(c, grapheme) && words5.count(word.of(c)) != 0;
  });
  EXPECT_GT(words, 300);
}

}  // namespace
}  // namespace cts
