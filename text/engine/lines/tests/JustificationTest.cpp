// The justifiers' records: the space justifier's classes, rules and French
// and Thai tailoring, the East Asian class, punctuation and pair tables, the
// setters, the adjustment cost's walk over the even buckets, and the
// constructors' failures.
#include "text/engine/lines/Justification.h"

#include <memory>

#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/lines/tests/LineTestSupport.h"

namespace cts {
namespace {

using testing::CountingServices;
using testing::kEm;
using testing::MeasuredLine;

// Ties a justifier to the services that allocated it for one test's scope. The destructor body
// runs before the members are destroyed, so memory is still there to take the justifier back and
// to show that no allocation is left.
struct Made {
  // memory and status must stay declared above justifier: members are initialised in declaration
  // order, and make() uses both of them in justifier's initialiser.
  CountingServices memory;
  Status status = 0;
  Justifier* justifier;
  explicit Made(Justifier* (*make)(MemoryServices&, Status&, std::string_view), std::string_view locale)
      : justifier(make(memory.services, status, locale)) {}
  ~Made() {
    freeJustifier(justifier);
    EXPECT_EQ(memory.live, 0);
  }
};

// Compares field by field, so a failure names the part that differs. A braced expectation reads
// shrink bucket, minimum, optimum, maximum, stretch bucket. The fatal null check leaves only this
// helper, and the calling test goes on.
void expectRule(const SpacingRule* rule, SpacingRule expected) {
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->shrinkBucket, expected.shrinkBucket);
  EXPECT_EQ(rule->minimum, expected.minimum);
  EXPECT_EQ(rule->optimum, expected.optimum);
  EXPECT_EQ(rule->maximum, expected.maximum);
  EXPECT_EQ(rule->stretchBucket, expected.stretchBucket);
}

TEST(JustificationTest, SpaceJustifierRulesAndSetters) {
  Made english(newSpaceJustifier, "en-US");
  Justifier& j = *english.justifier;
  EXPECT_EQ(j.mode, uint32_t(kJustifyAllButLast));
  EXPECT_EQ(j.style, 0);
  // A space's own rule is in 2048ths of its width: 1024 to 3072 lets a space 500 wide run from 250
  // to 750. Classes 6 and 7 have minimum, optimum and maximum equal, so they keep one width, the
  // full one for 6 and half for 7.
  expectRule(j.ownRule(&j, 5), {0, 1024, 2048, 3072, 0});
  expectRule(j.ownRule(&j, 6), {1, 2048, 2048, 2048, 1});
  expectRule(j.ownRule(&j, 7), {1, 1024, 1024, 1024, 1});
  EXPECT_EQ(j.ownRule(&j, 0), nullptr);
  expectRule(j.pairRule(&j, 0, 0, 0), {2, 0, 0, 0, 2});
  EXPECT_EQ(j.pairRule(&j, 0, 0, 1), nullptr);  // a gap's letter spacing is counted once
  EXPECT_EQ(j.pairRule(&j, 0, 2, 0), nullptr);  // not toward a line end
  EXPECT_EQ(j.pairRule(&j, 6, 0, 0), nullptr);
  // The tab class, 1, is not white space here, although the line-end class, 2, is.
  for (uint32_t c : {2u, 5u, 6u, 7u}) EXPECT_TRUE(j.isWhiteSpace(&j, c)) << c;
  for (uint32_t c : {0u, 1u, 3u}) EXPECT_FALSE(j.isWhiteSpace(&j, c)) << c;
  // Tracking is refused when either side is a tab or a line end; an ordinary space still takes it.
  EXPECT_FALSE(j.allowsTracking(&j, 1, 0, 0));
  EXPECT_FALSE(j.allowsTracking(&j, 0, 2, 1));
  EXPECT_TRUE(j.allowsTracking(&j, 5, 0, 0));

  // Rule 1 belongs to class 5 and rule 2 to class 7. The setter replaces the three amounts and
  // leaves the buckets as they were, which is why the outer numbers below do not change.
  setSpaceRule(j, 1, 100, 200, 300);
  expectRule(j.ownRule(&j, 5), {0, 100, 200, 300, 0});
  setSpaceRule(j, 2, 10, 20, 30);
  expectRule(j.ownRule(&j, 7), {1, 10, 20, 30, 1});
  setSpaceRule(j, 3, 1, 2, 3);  // no such rule: nothing changes
  expectRule(j.ownRule(&j, 6), {1, 2048, 2048, 2048, 1});
  // A negative minimum is kept as given, so letters may be set closer than their natural advances.
  setLetterSpacing(j, -5, 7, 90);
  expectRule(j.pairRule(&j, 0, 0, 0), {2, -5, 7, 90, 2});
  setJustificationMode(j, kJustifyAllLines);
  setStyle(j, 2);
  EXPECT_EQ(j.mode, uint32_t(kJustifyAllLines));
  EXPECT_EQ(j.style, 2);
}

// The language is matched whole and without regard to case, with either '-' or '_' after it:
// "FR_ca" is French but "fro" is not. French shows up as style 1, Thai and Lao as a letter gap
// that may grow by an em, and an empty locale gets the same defaults as English.
TEST(JustificationTest, LocaleTailoring) {
  struct Case {
    const char* locale;
    uint8_t french;
    int32_t letterMaximum;
  };
  for (const Case& c : {Case{"fr", 1, 0}, Case{"FR_ca", 1, 0}, Case{"fro", 0, 0}, Case{"th-TH", 0, kEm},
                        Case{"lo", 0, kEm}, Case{"en", 0, 0}, Case{"", 0, 0}}) {
    Made made(newSpaceJustifier, c.locale);
    EXPECT_EQ(made.justifier->style, c.french) << c.locale;
    EXPECT_EQ(made.justifier->letterSpacing.maximum, c.letterMaximum) << c.locale;
  }
}

TEST(JustificationTest, SpaceClassesAndFrenchSpaces) {
  Made english(newSpaceJustifier, "en");
  Made french(newSpaceJustifier, "fr");
  struct Case {
    std::u16string text;
    // Index of the entry whose class is checked. It also indexes the text further down, which
    // works because these strings give one entry per UTF-16 unit.
    int64_t space;
    uint32_t englishClass;
    uint32_t frenchClass;
  };
  const Case cases[] = {
      {u"oui !", 3, 5, 7},      {u"quoi ?", 4, 5, 7},  {u"a ;", 1, 5, 7},       {u"\u00AB oui", 1, 5, 6},
      {u"oui \u00BB", 3, 5, 6}, {u"dit : x", 3, 5, 6}, {u"deux mots", 4, 5, 5}, {u"a\u00A0b", 1, 6, 6},
      {u"a\u2003b", 1, 6, 6},   {u"a\tb", 1, 1, 1},    {u"a\nb", 1, 2, 2},      {u"a\u2028b", 1, 2, 2},
      {u"e\u0301 ", 0, 0, 0},  // a cluster of two entries
  };
  for (const Case& c : cases) {
    MeasuredLine inEnglish(c.text, english.justifier), inFrench(c.text, french.justifier);
    EXPECT_EQ(inEnglish.justificationClass(c.space), c.englishClass) << int(c.space);
    EXPECT_EQ(inFrench.justificationClass(c.space), c.frenchClass) << int(c.space);
    // Every entry of a cluster has the class of its first.
    for (int64_t i = 1; i < inFrench.buffer->count; ++i) {
      // An entry without the boundary flag continues the cluster before it, so comparing it with
      // its predecessor carries the first entry's class through the whole cluster.
      if (!hasFlag(*inFrench.buffer, i, kClusterBoundary)) {
        EXPECT_EQ(inFrench.justificationClass(i), inFrench.justificationClass(i - 1));
      }
    }
    // A plain space that French tailoring turns into class 6 or 7 must also stop being a break, or
    // "!" could start a line; break class 1 on the gap after it forbids that. The test for ' '
    // leaves out U+00A0 and U+2003, which are class 6 in English too.
    if ((c.frenchClass == 6 || c.frenchClass == 7) && c.text[c.space] == ' ') {
      EXPECT_EQ(gapField(*inFrench.buffer, c.space + 1, kBreakClassField), 1u);
    }
  }
  // "deux mots": the ordinary space stays a break in both.
  MeasuredLine words(u"deux mots", french.justifier);
  EXPECT_EQ(gapField(*words.buffer, 5, kBreakClassField), 2u);
}

TEST(JustificationTest, EastAsianTables) {
  struct Case {
    uint32_t codePoint;
    uint32_t upright;
    uint32_t sideways;
  };
  // Classes, including those valid one way only.
  const Case classes[] = {
      {0x0000, 0, 0},   {0x0009, 1, 1},    {0x000D, 2, 2},   {0x300C, 5, 5},     {0xFE41, 25, 5},
      {0xFF08, 6, 6},   {0xFE35, 25, 6},   {0x201C, 7, 7},   {0xF8BE, 25, 7},    {0x300F, 8, 8},
      {0xFF09, 9, 9},   {0x301F, 10, 10},  {0x3001, 11, 11}, {0xF8B5, 25, 11},   {0xFF0C, 12, 12},
      {0x3002, 13, 13}, {0xFF0E, 14, 14},  {0x30FB, 15, 15}, {0xFF1A, 16, 25},   {0xFF1F, 17, 17},
      {0x2026, 18, 18}, {0xFE31, 25, 18},  {0xFFE5, 19, 19}, {0x2103, 20, 20},   {0x3000, 21, 21},
      {0x3063, 22, 22}, {0x30FC, 22, 22},  {0x3042, 23, 23}, {0x30A2, 24, 24},   {0xFF71, 24, 24},
      {0x4E00, 25, 25}, {0x20000, 25, 25}, {0xFF15, 26, 26}, {0x0035, 27, 25},   {0x0041, 28, 25},
      {0x05D0, 28, 25}, {0x115A, 28, 25},  {0x1159, 25, 25}, {0x10FFFF, 28, 25}, {0x0020, 29, 29},
      {0x205F, 29, 29}, {0x00A3, 19, 19},  {0x00A4, 28, 25}, {0xFF5E, 22, 22},   {0x30A0, 24, 24},
  };
  // A form valid in one orientation only falls back to 25, the ideographs' class, in the other:
  // U+FE41 is an opening bracket only when sideways, U+FF1A has class 16 only when upright.
  // Sideways digits and letters become 25 as well.
  for (const Case& c : classes) {
    EXPECT_EQ(eastAsianClass(c.codePoint, false), c.upright) << std::hex << c.codePoint;
    EXPECT_EQ(eastAsianClass(c.codePoint, true), c.sideways) << std::hex << c.codePoint;
  }
  const Case punctuation[] = {{0x300C, 0, 0}, {0x30FB, 1, 1}, {0xFF1A, 1, 3}, {0x3002, 2, 2}, {0xFF60, 2, 2},
                              {0xFE35, 3, 0}, {0xFE44, 3, 2}, {0xF8B9, 3, 1}, {0x4E00, 3, 3}, {0x0041, 3, 3}};
  // Class 3 means no punctuation, as for ideographs and letters. Orientation matters here too:
  // U+FF1A is 1 upright and 3 sideways, U+FE35 the reverse way round with 3 and 0.
  for (const Case& c : punctuation) {
    EXPECT_EQ(eastAsianPunctuationClass(c.codePoint, false), c.upright) << std::hex << c.codePoint;
    EXPECT_EQ(eastAsianPunctuationClass(c.codePoint, true), c.sideways) << std::hex << c.codePoint;
  }
}

TEST(JustificationTest, EastAsianRecordAndPairTable) {
  Made made(newEastAsianJustifier, "ja");
  Justifier& j = *made.justifier;
  EXPECT_EQ(j.mode, uint32_t(kJustifyAllButLast));
  EXPECT_EQ(j.style, 0);
  // With no rule for a character's own width, all the spacing this justifier gives comes from
  // pairs of neighbouring classes.
  EXPECT_EQ(j.ownRule, nullptr);
  // After an ideographic comma (row 5) before an ideograph (row 2): rule 6.
  expectRule(j.pairRule(&j, 11, 25, 0), {2, 0, 1024, 1024, 2});
  // Before an opening bracket (row 3) after an ideograph: the low nibble of
  // cell [2][3], rule 7.
  expectRule(j.pairRule(&j, 7, 25, 1), {3, 0, 1024, 1024, 3});
  // Between a letter (row 1) and an ideograph: rule 3, counted once, as the
  // ideograph's gap on the letter's side.
  EXPECT_EQ(j.pairRule(&j, 28, 25, 0), nullptr);
  // Seen from the ideograph, the rule is the same on either side.
  expectRule(j.pairRule(&j, 25, 28, 1), {0, 256, 512, 1024, 0});
  expectRule(j.pairRule(&j, 25, 28, 0), {0, 256, 512, 1024, 0});
  // After a space (row 16): rule 2 everywhere but before controls.
  expectRule(j.pairRule(&j, 29, 25, 0), {0, 0, 0, 1024, 0});
  EXPECT_EQ(j.pairRule(&j, 29, 0, 0), nullptr);
  expectRule(j.pairRule(&j, 25, 25, 0), {0, 0, 0, 2048, 0});  // ideographs part by up to an em
  EXPECT_EQ(j.pairRule(&j, 200, 25, 0), nullptr);             // past the class map: controls' row
  for (uint32_t c : {2u, 21u, 29u}) EXPECT_TRUE(j.isWhiteSpace(&j, c));
  // Class numbers belong to one justifier: 5 is the ordinary space in the space justifier but an
  // opening bracket here.
  EXPECT_FALSE(j.isWhiteSpace(&j, 5));
  EXPECT_FALSE(j.allowsTracking(&j, 1, 25, 0));
  EXPECT_FALSE(j.allowsTracking(&j, 25, 2, 0));
  EXPECT_TRUE(j.allowsTracking(&j, 25, 25, 1));
  EXPECT_EQ(j.punctuationClass(&j, 0x3001, false), 2u);

  // Classification: sideways by the rotation request, spaces in clusters.
  MeasuredLine line(u"\u4E00\uFE41 a\u0301", &j);
  EXPECT_EQ(line.justificationClass(0), 25u);
  EXPECT_EQ(line.justificationClass(1), 25u);  // upright: no class 5
  EXPECT_EQ(line.justificationClass(2), 29u);
  // The class is stored in the entry, so a new rotation has no effect on it until classify runs
  // again.
  setEntryField(*line.buffer, 1, kRotationField, 1);
  j.classify(&j, *line.buffer, 1, 2);
  EXPECT_EQ(line.justificationClass(1), 5u);
  // A space that carries a mark is classed as a letter, 28, rather than as a space, 29, and the
  // mark's entry shares that class.
  MeasuredLine spaceWithMark(u"\u0020\u0301", &j);
  EXPECT_EQ(spaceWithMark.justificationClass(0), 28u);
  EXPECT_EQ(spaceWithMark.justificationClass(1), 28u);
}

// Builds a line state from its natural width and (bucket, total) pairs. Value initialisation
// zeroes the buckets not listed, which the cost's walk depends on.
LineState stateOf(int32_t width, std::initializer_list<std::pair<int, int32_t>> stretch,
                  std::initializer_list<std::pair<int, int32_t>> shrink) {
  LineState state{};
  state.width = width;
  for (auto [b, t] : stretch) state.stretch[b] = t;
  for (auto [b, t] : shrink) state.shrink[b] = t;
  return state;
}

TEST(JustificationTest, AdjustmentCost) {
  struct Case {
    LineState state;
    int32_t width;
    int32_t cost;
  };
  // Each even bucket used up costs 2048 and the last one its used fraction. Widening 1000 to 1300
  // takes all 100 of bucket 0 (2048), then 200 of the 400 in bucket 2 (1024). Empty even buckets
  // count as used up: reaching bucket 8 passes 0, 2, 4 and 6, hence 4 * 2048 before its own 2048.
  // Room in odd buckets is ignored, however large.
  const Case cases[] = {
      {stateOf(1000, {}, {}), 1000, 0},
      {stateOf(1000, {{0, 400}}, {}), 1100, 512},  // a quarter of bucket 0
      {stateOf(1000, {{0, 100}, {2, 400}}, {}), 1300, 2048 + 1024},
      {stateOf(1000, {{0, 100}, {2, 100}}, {}), 1200, 4096},            // used up exactly
      {stateOf(1000, {{1, 1 << 20}}, {}), 1001, kUnattainableStretch},  // only odd buckets
      {stateOf(1000, {}, {{0, 200}}), 900, 1024},
      {stateOf(1000, {}, {{1, 500}}), 900, kUnattainableSqueeze},
      {stateOf(1000, {}, {{8, 50}}), 900, kUnattainableSqueeze},
      {stateOf(1000, {}, {{8, 100}}), 900, 4 * 2048 + 2048},
      {stateOf(0x7FFFFFFF, {}, {{0, 0x7FFFFFFF}}), -0x7FFFFFFF, kUnattainableSqueeze},  // 64-bit deficit
  };
  for (const Case& c : cases) EXPECT_EQ(adjustmentCost(c.state, c.width), c.cost) << c.width;
}

// Each constructor reports under its own component, 0x37 or 0x38, so the status tells which one
// ran out of memory.
TEST(JustificationTest, ConstructorsReportFailedAllocation) {
  CountingServices memory;
  memory.failAt = 1;
  Status status = 0;
  EXPECT_EQ(newSpaceJustifier(memory.services, status, "en"), nullptr);
  EXPECT_EQ(statusKind(status), uint32_t(kOutOfMemory));
  EXPECT_EQ(statusComponent(status), 0x37u);
  // Both the call count and the status start afresh, so that the second constructor meets the
  // failure itself and its code is not mixed with the first one's.
  memory.calls = 0;
  status = 0;
  EXPECT_EQ(newEastAsianJustifier(memory.services, status, "ja"), nullptr);
  EXPECT_EQ(statusComponent(status), 0x38u);
  // Neither failed constructor may leave an allocation behind.
  EXPECT_EQ(memory.live, 0);
  // Freeing null must do nothing, since a failed constructor hands back null.
  freeJustifier(nullptr);
}

}  // namespace
}  // namespace cts
