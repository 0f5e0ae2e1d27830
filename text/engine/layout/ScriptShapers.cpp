// The script shapers: the default, Arabic and Hebrew shapers, the Indic syllable
// analysis with its two feature stages and reordering, Khmer on the Indic
// machinery, Thai and Lao with the private-use variants of fonts without
// substitutions, and Tibetan.
//
// Invariant: the pre-passes work on characters and keep the syllable
// structure in the shaping categories (word 11) and the gaps' ligature
// levels, so the shaping passes, which see glyph ids only, read everything
// they need from there.
#include "text/engine/layout/ScriptShapers.h"

#include <algorithm>
#include <array>

#include "text/engine/font/LayoutTables.h"
#include "text/engine/layout/Shaping.h"

namespace cts {

namespace {

// The Indic analysis removes both joiners from the text and keeps what they ask for as a level on
// a gap. The Tibetan clean-up has to name them, because they share the general category Cf with
// characters it deletes.
constexpr uint32_t kZwnj = 0x200C;
constexpr uint32_t kZwj = 0x200D;

// The entry holds its font as an untyped pointer. It can be null, so the passes that use the font
// themselves, indicPass and thaiPass, test it first.
ZVS_FCM_Font_* runFont(const RunBuffer& buffer, int64_t i) {
  return static_cast<ZVS_FCM_Font_*>(buffer.entries[i].font);
}
uint32_t runLanguage(const RunBuffer& buffer, int64_t i) {
  const auto* row = static_cast<const LocaleRow*>(buffer.entries[i].reference);
  return row == nullptr ? kDefaultLanguageTag : UCD_LocaleLanguageTag(row);
}
// One word per entry whose meaning depends on the shaper: a joining form for Arabic, a category
// byte or a small marker value for Indic and Khmer, the offset from 0x0E00 for Thai. A pre-pass
// and its shaping pass must agree on it.
uint32_t category(const RunBuffer& buffer, int64_t i) {
  return shapingField(buffer, i, kShapingCategoryField);
}
void setCategory(RunBuffer& buffer, int64_t i, uint32_t value) {
  setShapingField(buffer, i, kShapingCategoryField, value);
}
// Gap g lies in front of entry g, so the inner gaps of a match first .. last are first + 1 ..
// last. The gap behind an entry p is p + 1.
uint32_t levelAt(const RunBuffer& buffer, int64_t gap) { return gapField(buffer, gap, kLigatureLevelField); }
void setLevel(RunBuffer& buffer, int64_t gap, uint32_t value) {
  setGapField(buffer, gap, kLigatureLevelField, value);
}

// U+2028 and U+2029 are neither Cc nor Cf and therefore need naming. Cf includes the joiners, so a
// cluster that begins with one is cleaned up and does not reach the syllable analysis.
bool startsLineEndOrControl(uint32_t c) {
  const uint32_t general = UCD_GeneralCategory(c);
  return c < 0x20 || c == 0x85 || c == 0x2028 || c == 0x2029 || general == kCategoryCc ||
         general == kCategoryCf;
}

// Replaces entry i by codes (1 to 3), answering how many entries it added.
int64_t decompose(RunBuffer& buffer, int64_t i, std::initializer_list<uint32_t> codes) {
  // The growth is measured from the count rather than taken from the number of codes, so a
  // substitution that added nothing answers 0 and the callers' end positions stay right.
  const int64_t before = buffer.count;
  substituteMultiple(buffer, i, codes.begin(), int64_t(codes.size()));
  return buffer.count - before;
}

// ---- default and Hebrew ----------------------------------------------------------

int64_t defaultPrePass(RunBuffer& buffer, int64_t begin, int64_t end) {
  return cleanUpCharacters(buffer, begin, end, 4, 0);
}
int64_t hebrewPrePass(RunBuffer& buffer, int64_t begin, int64_t end) {
  // The flags go on before the clean-up, which answers a new end: positions begin .. end - 1 hold
  // only until then.
  for (int64_t i = begin; i < end; ++i)
    if (kind(buffer, i) == kCharacterEntry && UCD_IsIgnorable(buffer.entries[i].code) != 0)
      setEntryField(buffer, i, kZeroAdvanceField, 1);
  return defaultPrePass(buffer, begin, end);
}
int64_t defaultPass(RunBuffer& buffer, int64_t begin, int64_t end, int32_t deviceResolution) {
  return applyDefaultFeatures(buffer, begin, end, deviceResolution);
}

// ---- Arabic ------------------------------------------------------------------------

enum JoiningType : uint32_t {
  // These numbers are compared directly with the answers of UCD_JoiningType and must stay equal to
  // that function's values.
  kNonJoining = 0,
  kJoinCausing = 1,
  kTransparent = 2,
  kDualJoining = 3,
  kLeftJoining = 4,
  kRightJoining = 5,
};
// The pre-pass stores these in the shaping category and formIs reads them back. The transparent
// form has no feature of its own, so a mark fails the init, medi, fina and isol tests.
enum JoiningForm : uint32_t { kIsolated = 0, kInitial = 1, kMedial = 2, kFinal = 3, kTransparentForm = 4 };

// A letter's form depends on the letter after it, so each one is settled one step late, when the
// next non-transparent character is seen. Three dual-joining letters in a row give initial
// (settled at the second), medial (at the third) and final (after the loop).
int64_t arabicPrePass(RunBuffer& buffer, int64_t begin, int64_t end) {
  int64_t previous = -1;  // the last non-transparent character, -1 after anything else
  // Whether the character at previous connects to the one before it. After a break the value is
  // stale, but settle returns early while previous is -1, and the next letter overwrites it.
  bool previousJoined = false;
  const auto settle = [&](bool joinsNext) {
    if (previous < 0) return;
    const uint32_t form =
        previousJoined ? (joinsNext ? kMedial : kFinal) : (joinsNext ? kInitial : kIsolated);
    setCategory(buffer, previous, form);
  };
  for (int64_t i = begin; i < end; ++i) {
    // An entry that is not a character breaks the joining on both sides: the letter before it is
    // settled as unjoined and the one after it starts afresh.
    if (kind(buffer, i) != kCharacterEntry) {
      settle(false);
      previous = -1;
      continue;
    }
    const uint32_t type = UCD_JoiningType(buffer.entries[i].code);
    // A mark leaves previous untouched, so the letters on its two sides still join across it.
    if (type == kTransparent) {
      setCategory(buffer, i, kTransparentForm);
      continue;
    }
    bool joins = false;
    // A join needs consent from both sides: this character must accept one towards its
    // predecessor, and the predecessor one towards its successor. A right-joining letter followed
    // by a dual-joining one does not join, so the second becomes initial or isolated.
    if (previous >= 0 && (type == kJoinCausing || type == kDualJoining || type == kRightJoining)) {
      const uint32_t before = UCD_JoiningType(buffer.entries[previous].code);
      joins = before == kJoinCausing || before == kDualJoining || before == kLeftJoining;
    }
    settle(joins);
    previous = i;
    previousJoined = joins;
  }
  // The last letter has no follower to settle it. Without this call it would keep whatever
  // category it had before.
  settle(false);
  for (int64_t i = begin; i < end; ++i)
    if (kind(buffer, i) == kCharacterEntry && UCD_IsIgnorable(buffer.entries[i].code) != 0)
      setEntryField(buffer, i, kZeroAdvanceField, 1);
  return cleanUpCharacters(buffer, begin, end, 0, 0);
}

// The form is a template parameter so that each instance is a plain function whose address fits a
// feature row. A match passes when all its glyphs carry the same form.
template <uint32_t Form>
bool formIs(const RunBuffer& buffer, int64_t first, int64_t last) {
  for (int64_t i = first; i <= last; ++i)
    if (category(buffer, i) != Form) return false;
  return true;
}

// The parameter is an array of exactly five chars, four letters and the terminator, so a tag
// literal of another length does not compile.
constexpr uint32_t arabicTag(const char (&t)[5]) { return fontTag(t[0], t[1], t[2], t[3]); }

// A row holds the tag, the test a match must pass (null for none) and the group that can switch
// the feature off. The four joining features rest on the forms from arabicPrePass; the ligature
// features differ in the level they ask of the gaps.
constexpr FeatureRequest kArabicSubstitutions[] = {
    {arabicTag("ccmp"), nullptr, kAlwaysApplied},
    {arabicTag("locl"), nullptr, kAlwaysApplied},
    {arabicTag("vert"), &predicates::vertical, kAlwaysApplied},
    {arabicTag("init"), &formIs<kInitial>, kAlwaysApplied},
    {arabicTag("medi"), &formIs<kMedial>, kAlwaysApplied},
    {arabicTag("fina"), &formIs<kFinal>, kAlwaysApplied},
    {arabicTag("isol"), &formIs<kIsolated>, kAlwaysApplied},
    {arabicTag("lnum"), &predicates::lining, kDigitCaseGroup},
    {arabicTag("onum"), &predicates::oldStyle, kDigitCaseGroup},
    {arabicTag("pnum"), &predicates::proportional, kDigitWidthGroup},
    {arabicTag("tnum"), &predicates::tabular, kDigitWidthGroup},
    {arabicTag("zero"), &predicates::slashedZero, kSlashedZeroGroup},
    {arabicTag("rlig"), &predicates::ligatureLevel1, kAlwaysApplied},
    {arabicTag("liga"), &predicates::ligatureLevel2, kAlwaysApplied},
    {arabicTag("clig"), &predicates::ligatureLevel2, kAlwaysApplied},
    {arabicTag("dlig"), &predicates::ligatureLevel3, kAlwaysApplied},
    {arabicTag("hlig"), &predicates::ligatureLevel4, kAlwaysApplied},
    {arabicTag("calt"), nullptr, kAlwaysApplied},
    {arabicTag("cswh"), nullptr, kAlwaysApplied},
    {arabicTag("mset"), nullptr, kAlwaysApplied},
};
constexpr FeatureRequest kArabicPositionings[] = {
    {arabicTag("curs"), nullptr, kAlwaysApplied},
    {arabicTag("mark"), nullptr, kAlwaysApplied},
    {arabicTag("mkmk"), nullptr, kAlwaysApplied},
    {arabicTag("kern"), &predicates::kerning, kAlwaysApplied},
};

int64_t arabicPass(RunBuffer& buffer, int64_t begin, int64_t end, int32_t deviceResolution) {
  return applyFeatureList(buffer, begin, end, deviceResolution, kArabicSubstitutions, kArabicPositionings,
                          usedOptionalGroups(buffer, begin, end));
}

// ---- Indic -------------------------------------------------------------------------

struct CategoryRange {
  // Layout of the byte: bits 0-2 hold the type, bits 4-5 the position, bits 6-7 a consonant's
  // form. Bit 3 marks a vowel sign to be split, bit 4 on a consonant marks a reph candidate, and
  // bit 6 on a vowel sign gives it an early rank. So 0x71 is a consonant, reph candidate, with
  // form 1; 0x64 is an above-base vowel sign of early rank.
  uint32_t first, last, byte;
};
// The rows must ascend without overlap, because the lookup is a binary search on first. Code
// points between rows read as 0. The static_assert further down checks just the two ends of the
// table, so the order in between is the editor's duty.
constexpr CategoryRange kIndicCategories[] = {
    // Devanagari
    {0x0901, 0x0902, 0x26},
    {0x0903, 0x0903, 0x16},
    {0x0904, 0x0914, 0x03},
    {0x0915, 0x092F, 0x01},
    {0x0930, 0x0930, 0x71},
    {0x0931, 0x0939, 0x01},
    {0x093C, 0x093C, 0x35},
    {0x093E, 0x093E, 0x14},
    {0x093F, 0x093F, 0x04},
    {0x0940, 0x0940, 0x14},
    {0x0941, 0x0944, 0x34},
    {0x0945, 0x0948, 0x24},
    {0x0949, 0x094C, 0x14},
    {0x094D, 0x094D, 0x02},
    {0x0951, 0x0951, 0x26},
    {0x0952, 0x0952, 0x36},
    {0x0953, 0x0954, 0x26},
    {0x0958, 0x0961, 0x01},
    {0x0962, 0x0963, 0x34},
    {0x097B, 0x097F, 0x01},
    // Bengali
    {0x0981, 0x0981, 0x26},
    {0x0982, 0x0983, 0x16},
    {0x0985, 0x098C, 0x03},
    {0x098F, 0x0990, 0x03},
    {0x0993, 0x0994, 0x03},
    {0x0995, 0x09A8, 0x01},
    {0x09AA, 0x09AB, 0x01},
    {0x09AC, 0x09AC, 0x41},
    {0x09AD, 0x09AE, 0x01},
    {0x09AF, 0x09AF, 0x81},
    {0x09B0, 0x09B0, 0x51},
    {0x09B2, 0x09B2, 0x01},
    {0x09B6, 0x09B9, 0x01},
    {0x09BC, 0x09BC, 0x35},
    {0x09BE, 0x09BE, 0x14},
    {0x09BF, 0x09BF, 0x04},
    {0x09C0, 0x09C0, 0x14},
    {0x09C1, 0x09C4, 0x34},
    {0x09C7, 0x09C8, 0x04},
    {0x09CB, 0x09CC, 0x0C},
    {0x09CD, 0x09CD, 0x02},
    {0x09CE, 0x09CE, 0x01},
    {0x09D7, 0x09D7, 0x14},
    {0x09DC, 0x09DD, 0x01},
    {0x09DF, 0x09E1, 0x01},
    {0x09E2, 0x09E3, 0x34},
    {0x09F0, 0x09F0, 0x51},
    {0x09F1, 0x09F1, 0x01},
    // Gurmukhi
    {0x0A01, 0x0A02, 0x26},
    {0x0A03, 0x0A03, 0x16},
    {0x0A05, 0x0A0A, 0x03},
    {0x0A0F, 0x0A10, 0x03},
    {0x0A13, 0x0A14, 0x03},
    {0x0A15, 0x0A28, 0x01},
    {0x0A2A, 0x0A2E, 0x01},
    {0x0A2F, 0x0A2F, 0x81},
    {0x0A30, 0x0A30, 0x41},
    {0x0A32, 0x0A33, 0x01},
    {0x0A35, 0x0A35, 0x41},
    {0x0A36, 0x0A36, 0x01},
    {0x0A38, 0x0A38, 0x01},
    {0x0A39, 0x0A39, 0x41},
    {0x0A3C, 0x0A3C, 0x35},
    {0x0A3E, 0x0A3E, 0x14},
    {0x0A3F, 0x0A3F, 0x04},
    {0x0A40, 0x0A40, 0x14},
    {0x0A41, 0x0A42, 0x34},
    {0x0A47, 0x0A48, 0x24},
    {0x0A4B, 0x0A4C, 0x24},
    {0x0A4D, 0x0A4D, 0x02},
    {0x0A59, 0x0A5C, 0x01},
    {0x0A5E, 0x0A5E, 0x01},
    {0x0A70, 0x0A71, 0x26},
    // Gujarati
    {0x0A81, 0x0A82, 0x26},
    {0x0A83, 0x0A83, 0x16},
    {0x0A85, 0x0A8D, 0x03},
    {0x0A8F, 0x0A91, 0x03},
    {0x0A93, 0x0A94, 0x03},
    {0x0A95, 0x0AA8, 0x01},
    {0x0AAA, 0x0AAF, 0x01},
    {0x0AB0, 0x0AB0, 0x71},
    {0x0AB2, 0x0AB3, 0x01},
    {0x0AB5, 0x0AB9, 0x01},
    {0x0ABC, 0x0ABC, 0x35},
    {0x0ABE, 0x0ABE, 0x14},
    {0x0ABF, 0x0ABF, 0x04},
    {0x0AC0, 0x0AC0, 0x14},
    {0x0AC1, 0x0AC4, 0x34},
    {0x0AC5, 0x0AC5, 0x24},
    {0x0AC7, 0x0AC8, 0x24},
    {0x0AC9, 0x0AC9, 0x14},
    {0x0ACB, 0x0ACC, 0x14},
    {0x0ACD, 0x0ACD, 0x02},
    {0x0AE0, 0x0AE1, 0x03},
    {0x0AE2, 0x0AE3, 0x34},
    // Oriya
    {0x0B01, 0x0B02, 0x26},
    {0x0B03, 0x0B03, 0x16},
    {0x0B05, 0x0B0C, 0x03},
    {0x0B0F, 0x0B10, 0x03},
    {0x0B13, 0x0B14, 0x03},
    {0x0B15, 0x0B28, 0x41},
    {0x0B2A, 0x0B2F, 0x41},
    {0x0B30, 0x0B30, 0x51},
    {0x0B32, 0x0B33, 0x41},
    {0x0B35, 0x0B39, 0x41},
    {0x0B3C, 0x0B3C, 0x35},
    {0x0B3E, 0x0B3E, 0x14},
    {0x0B3F, 0x0B3F, 0x24},
    {0x0B40, 0x0B40, 0x14},
    {0x0B41, 0x0B43, 0x34},
    {0x0B47, 0x0B47, 0x04},
    {0x0B48, 0x0B48, 0x0C},
    {0x0B4B, 0x0B4C, 0x0C},
    {0x0B4D, 0x0B4D, 0x02},
    {0x0B56, 0x0B56, 0x24},
    {0x0B57, 0x0B57, 0x14},
    {0x0B5C, 0x0B5D, 0x41},
    {0x0B5F, 0x0B5F, 0x81},
    {0x0B60, 0x0B61, 0x03},
    // Tamil
    {0x0B82, 0x0B82, 0x26},
    {0x0B85, 0x0B8A, 0x03},
    {0x0B8E, 0x0B90, 0x03},
    {0x0B92, 0x0B94, 0x03},
    {0x0B95, 0x0B95, 0x01},
    {0x0B99, 0x0B9A, 0x01},
    {0x0B9C, 0x0B9C, 0x01},
    {0x0B9E, 0x0B9F, 0x01},
    {0x0BA3, 0x0BA4, 0x01},
    {0x0BA8, 0x0BAA, 0x01},
    {0x0BAE, 0x0BB9, 0x01},
    {0x0BBE, 0x0BBF, 0x14},
    {0x0BC0, 0x0BC0, 0x24},
    {0x0BC1, 0x0BC2, 0x34},
    {0x0BC6, 0x0BC8, 0x04},
    {0x0BCA, 0x0BCC, 0x0C},
    {0x0BCD, 0x0BCD, 0x02},
    {0x0BD7, 0x0BD7, 0x14},
    // Telugu
    {0x0C01, 0x0C03, 0x16},
    {0x0C05, 0x0C0C, 0x03},
    {0x0C0E, 0x0C10, 0x03},
    {0x0C12, 0x0C14, 0x03},
    {0x0C15, 0x0C28, 0x41},
    {0x0C2A, 0x0C33, 0x41},
    {0x0C35, 0x0C39, 0x41},
    {0x0C3E, 0x0C40, 0x64},
    {0x0C41, 0x0C42, 0x54},
    {0x0C43, 0x0C44, 0x14},
    {0x0C46, 0x0C47, 0x64},
    {0x0C48, 0x0C48, 0x0C},
    {0x0C4A, 0x0C4C, 0x64},
    {0x0C4D, 0x0C4D, 0x02},
    {0x0C55, 0x0C55, 0x64},
    {0x0C56, 0x0C56, 0x74},
    {0x0C60, 0x0C61, 0x03},
    // Kannada
    {0x0C82, 0x0C83, 0x16},
    {0x0C85, 0x0C8C, 0x03},
    {0x0C8E, 0x0C90, 0x03},
    {0x0C92, 0x0C94, 0x03},
    {0x0C95, 0x0CA8, 0x41},
    {0x0CAA, 0x0CAF, 0x41},
    {0x0CB0, 0x0CB0, 0x71},
    {0x0CB1, 0x0CB3, 0x41},
    {0x0CB5, 0x0CB9, 0x41},
    {0x0CBC, 0x0CBC, 0x35},
    {0x0CBE, 0x0CBE, 0x54},
    {0x0CBF, 0x0CBF, 0x64},
    {0x0CC0, 0x0CC0, 0x0C},
    {0x0CC1, 0x0CC4, 0x54},
    {0x0CC6, 0x0CC6, 0x64},
    {0x0CC7, 0x0CC8, 0x0C},
    {0x0CCA, 0x0CCB, 0x0C},
    {0x0CCC, 0x0CCC, 0x64},
    {0x0CCD, 0x0CCD, 0x02},
    {0x0CD5, 0x0CD6, 0x54},
    {0x0CDE, 0x0CDE, 0x41},
    {0x0CE0, 0x0CE1, 0x03},
    {0x0CE2, 0x0CE3, 0x74},
    // Malayalam
    {0x0D02, 0x0D03, 0x16},
    {0x0D05, 0x0D0C, 0x03},
    {0x0D0E, 0x0D10, 0x03},
    {0x0D12, 0x0D14, 0x03},
    {0x0D15, 0x0D28, 0x01},
    {0x0D2A, 0x0D2E, 0x01},
    {0x0D2F, 0x0D2F, 0x81},
    {0x0D30, 0x0D30, 0xC1},
    {0x0D31, 0x0D31, 0x01},
    {0x0D32, 0x0D32, 0x41},
    {0x0D33, 0x0D34, 0x01},
    {0x0D35, 0x0D35, 0x81},
    {0x0D36, 0x0D39, 0x01},
    {0x0D3E, 0x0D43, 0x14},
    {0x0D46, 0x0D48, 0x04},
    {0x0D4A, 0x0D4C, 0x0C},
    {0x0D4D, 0x0D4D, 0x02},
    {0x0D57, 0x0D57, 0x14},
    {0x0D60, 0x0D61, 0x03},
    // Sinhala
    {0x0D82, 0x0D83, 0x16},
    {0x0D85, 0x0D96, 0x03},
    {0x0D9A, 0x0DB1, 0x01},
    {0x0DB3, 0x0DBB, 0x01},
    {0x0DBD, 0x0DBD, 0x01},
    {0x0DC0, 0x0DC6, 0x01},
    {0x0DCA, 0x0DCA, 0x02},
    {0x0DCF, 0x0DD1, 0x14},
    {0x0DD2, 0x0DD3, 0x24},
    {0x0DD4, 0x0DD4, 0x34},
    {0x0DD6, 0x0DD6, 0x34},
    {0x0DD8, 0x0DD8, 0x14},
    {0x0DD9, 0x0DD9, 0x04},
    {0x0DDA, 0x0DDA, 0x0C},
    {0x0DDB, 0x0DDB, 0x04},
    {0x0DDC, 0x0DDE, 0x0C},
    {0x0DDF, 0x0DDF, 0x14},
    {0x0DF2, 0x0DF3, 0x14},
    // Khmer
    {0x1780, 0x1782, 0x41},
    {0x1783, 0x1783, 0x81},
    {0x1784, 0x1787, 0x41},
    {0x1788, 0x1788, 0x81},
    {0x1789, 0x178C, 0x41},
    {0x178D, 0x178D, 0x81},
    {0x178E, 0x1793, 0x41},
    {0x1794, 0x1794, 0x81},
    {0x1795, 0x1798, 0x41},
    {0x1799, 0x1799, 0x81},
    {0x179A, 0x179A, 0xC1},
    {0x179B, 0x179D, 0x41},
    {0x179E, 0x179F, 0x81},
    {0x17A0, 0x17B3, 0x41},
    {0x17B4, 0x17B5, 0x01},
    {0x17B6, 0x17B6, 0x14},
    {0x17B7, 0x17BA, 0x24},
    {0x17BB, 0x17BD, 0x34},
    {0x17BE, 0x17BE, 0x24},
    {0x17BF, 0x17C0, 0x14},
    {0x17C1, 0x17C3, 0x04},
    {0x17C4, 0x17C5, 0x14},
    {0x17C6, 0x17C6, 0x24},
    {0x17C7, 0x17C8, 0x14},
    {0x17C9, 0x17CA, 0x65},
    {0x17CB, 0x17D1, 0x26},
    {0x17D2, 0x17D2, 0x02},
    {0x17D3, 0x17D3, 0x26},
};

enum IndicType : uint32_t {
  // The low three bits of a category byte. The analysis also stores the bare values 1 and 2 as
  // shaping categories, and these read correctly as consonant and virama through typeOf.
  kOtherType = 0,
  kConsonantType = 1,
  kViramaType = 2,
  kIndependentVowelType = 3,
  kVowelSignType = 4,
  kNuktaType = 5,
  kOtherSignType = 6,
  kRareType = 7,
};
// The position applies to signs. A reph consonant uses the same two bits, bit 4 being its mark:
// 0x71 reads as below-base and 0x51 as post-base, and reorderSyllable uses this to choose where
// the reph stops.
enum IndicPosition : uint32_t { kPreBase = 0, kPostBase = 1, kAboveBase = 2, kBelowBase = 3 };
constexpr uint32_t typeOf(uint32_t byte) { return byte & 7; }
constexpr uint32_t positionOf(uint32_t byte) { return (byte >> 4) & 3; }
// Meaningful for consonants: 0 is no special form, 1 below-base, 2 post-base, 3 pre-base, as the
// blwf, pstf and pref tests read it. 0x81 >> 6 gives 2. Vowel signs use bit 6 differently, so
// callers check the type first.
constexpr uint32_t formOf(uint32_t byte) { return byte >> 6; }
constexpr bool isRephMark(uint32_t byte) { return typeOf(byte) == kConsonantType && (byte & 0x10) != 0; }
// A shaping value for a nukta without a consonant directly before it. 37 is 0x25, whose low bits
// still give the nukta type, so the reordering keeps it in the consonant part.
constexpr uint32_t kNuktaAlone = 37;
constexpr uint32_t kNuktaBeforeAboveSign = 53;

// The first character that fails this test, a vowel sign, another sign or a character of type 0,
// ends the consonant part of the syllable.
bool inConsonantPart(uint32_t byte) {
  const uint32_t type = typeOf(byte);
  return type == kConsonantType || type == kViramaType || type == kIndependentVowelType ||
         type == kNuktaType || type == kRareType;
}

struct SplitVowel {
  uint32_t code;
  std::array<uint32_t, 3> parts;  // 0 ends a two-part decomposition
};
// Every code here has bit 3 set in its category byte, and every code with that bit has a row here;
// change both tables together. A row without the bit would not be looked up. A bit without a row
// would leave the sign whole with byte 0x0C, which reads as pre-base and would move in front of
// the base.
constexpr SplitVowel kSplitVowels[] = {
    {0x09CB, {0x09C7, 0x09BE, 0}}, {0x09CC, {0x09C7, 0x09D7, 0}},      {0x0B48, {0x0B47, 0x0B56, 0}},
    {0x0B4B, {0x0B47, 0x0B3E, 0}}, {0x0B4C, {0x0B47, 0x0B57, 0}},      {0x0BCA, {0x0BC6, 0x0BBE, 0}},
    {0x0BCB, {0x0BC7, 0x0BBE, 0}}, {0x0BCC, {0x0BC6, 0x0BD7, 0}},      {0x0C48, {0x0C46, 0x0C56, 0}},
    {0x0CC0, {0x0CBF, 0x0CD5, 0}}, {0x0CC7, {0x0CC6, 0x0CD5, 0}},      {0x0CC8, {0x0CC6, 0x0CD6, 0}},
    {0x0CCA, {0x0CC6, 0x0CC2, 0}}, {0x0CCB, {0x0CC6, 0x0CC2, 0x0CD5}}, {0x0D4A, {0x0D46, 0x0D3E, 0}},
    {0x0D4B, {0x0D47, 0x0D3E, 0}}, {0x0D4C, {0x0D46, 0x0D57, 0}},      {0x0DDA, {0x0DD9, 0x0DCA, 0}},
    {0x0DDC, {0x0DD9, 0x0DCF, 0}}, {0x0DDD, {0x0DD9, 0x0DCF, 0x0DCA}}, {0x0DDE, {0x0DD9, 0x0DDF, 0}},
};

// Decomposes the split vowel signs of first .. end - 1; answers the new end.
int64_t decomposeSplitVowels(RunBuffer& buffer, int64_t first, int64_t end) {
  // The scan walks on into the parts it has just written. That is harmless, since none of the
  // parts has the split bit itself.
  for (int64_t i = first; i < end && buffer.status == 0; ++i) {
    const uint32_t c = buffer.entries[i].code;
    if ((indicCategory(c) & 8) == 0) continue;
    for (const SplitVowel& split : kSplitVowels) {
      if (split.code != c) continue;
      // A zero third part means two. 0x0CCB has three, so it raises end by 2; 0x09CB has two and
      // raises it by 1.
      const int64_t n = split.parts[2] == 0 ? 2 : 3;
      const int64_t before = buffer.count;
      substituteMultiple(buffer, i, split.parts.data(), n);
      end += buffer.count - before;
      break;
    }
  }
  return end;
}

// Removes the joiner at i; answers its ligature level (1 ZWJ, 0 ZWNJ).
uint32_t removeJoiner(RunBuffer& buffer, int64_t i) {
  // The value is read before the deletion, as the index then belongs to the next entry. The caller
  // must shorten its own end by one.
  const uint32_t value = buffer.entries[i].code == kZwj ? 1 : 0;
  deleteEntry(buffer, i);
  return value;
}

// The syllable analysis of one cluster of characters; answers its new end.
int64_t analyseSyllable(RunBuffer& buffer, int64_t s, int64_t e) {
  // Splitting comes first so that each part has its own type and position below. The walk then
  // writes two things: a category per entry, which says what a glyph may become, and a level per
  // gap, 2 for full joining, 1 where a ZWJ stood, 0 where a ZWNJ stood or the virama stays
  // explicit. The checks after the first loop depend on those levels and must follow it.
  e = decomposeSplitVowels(buffer, s, e);
  if (buffer.status != 0) return e;
  // The consonant part.
  int64_t p = s;
  // The position does not advance after a removed joiner, so several joiners in a row are taken
  // out one by one, and each later one overwrites the level of the one before.
  while (p < e) {
    const uint32_t c = buffer.entries[p].code;
    if ((c == kZwj || c == kZwnj) && p > s) {
      const uint32_t value = removeJoiner(buffer, p);
      --e;
      // After a virama the wish goes on the gap between consonant and virama, and the gap behind
      // the virama is closed. For consonant, virama, ZWJ, consonant, gap 1 becomes 1 and gap 2
      // becomes 0: the half form, which needs 1, is allowed on the first two glyphs, while a
      // conjunct over all three, which needs 2, is not. A ZWNJ makes both 0 and blocks the half
      // form too.
      if (typeOf(indicCategory(buffer.entries[p - 1].code)) == kViramaType) {
        setLevel(buffer, p - 1, value);
        setLevel(buffer, p, 0);
      } else {
        setLevel(buffer, p, value);
      }
      continue;
    }
    const uint32_t byte = indicCategory(c);
    if (!inConsonantPart(byte)) break;
    // Consonants, independent vowels and viramas all start as 1. The loop after this one raises
    // the viramas that have something behind them to 2.
    uint32_t shaping = 1;
    // A nukta takes the category of the consonant it follows, so the tests treat the two alike.
    if (typeOf(byte) == kNuktaType)
      shaping = p > s && typeOf(indicCategory(buffer.entries[p - 1].code)) == kConsonantType
                    ? category(buffer, p - 1)
                    : kNuktaAlone;
    setCategory(buffer, p, shaping);
    // Each entry writes the gap behind itself, not the one in front. A joiner that follows can
    // thus lower the level, and the next letter does not undo it.
    setLevel(buffer, p + 1, 2);
    ++p;
  }
  const int64_t consonantEnd = p;
  // A virama that closes the cluster keeps category 1. The reordering looks for 2 when it places
  // pre-base signs, so a closing virama does not draw a sign behind it. Consonant, virama,
  // consonant becomes 1, 2, 1.
  for (int64_t q = s; q < consonantEnd; ++q)
    if (typeOf(indicCategory(buffer.entries[q].code)) == kViramaType && q + 1 < e) setCategory(buffer, q, 2);
  const auto isVirama = [&](int64_t q) {
    return typeOf(indicCategory(buffer.entries[q].code)) == kViramaType;
  };
  const auto isConsonant = [&](int64_t q) {
    return typeOf(indicCategory(buffer.entries[q].code)) == kConsonantType;
  };
  // A syllable that ends in consonant + virama keeps the virama explicit.
  if (consonantEnd == e && e - s >= 2 && isVirama(e - 1) && isConsonant(e - 2) && levelAt(buffer, e - 1) == 2)
    setLevel(buffer, e - 1, 0);
  // Reph.
  bool reph = false;
  // A reph needs an undisturbed level 2 between consonant and virama: a joiner lowers it, and the
  // check above sets it to 0 when the pair is the whole end of the syllable. Both entries get the
  // full byte, for instance 0x71, because rphfTest wants the reph mark on every glyph of the
  // match.
  if (consonantEnd - s >= 2 && isRephMark(indicCategory(buffer.entries[s].code)) && isVirama(s + 1) &&
      levelAt(buffer, s + 1) == 2) {
    const uint32_t byte = indicCategory(buffer.entries[s].code);
    setCategory(buffer, s, byte);
    setCategory(buffer, s + 1, byte);
    reph = true;
  }
  // Trailing below-, post- and pre-base forms.
  const int64_t floor = s + (reph ? 2 : 0);
  // Walks back over virama-consonant pairs and stops at the first consonant without a special
  // form. The bound k - 2 >= floor leaves at least one entry as the base, and floor keeps the reph
  // pair out. Bit 4 is cleared so that such a pair is not taken for a reph: in 0x0915 0x094D
  // 0x0930, the last two entries get 0x61, not 0x71.
  for (int64_t k = consonantEnd - 1; k - 2 >= floor; k -= 2) {
    const uint32_t byte = indicCategory(buffer.entries[k].code);
    const uint32_t form = formOf(byte);
    if (typeOf(byte) != kConsonantType || form == 0 || !isVirama(k - 1) || levelAt(buffer, k) != 2) break;
    setCategory(buffer, k, byte & ~0x10u);
    setCategory(buffer, k - 1, byte & ~0x10u);
  }
  // The signs.
  bool joined = false;
  // In this part the entries receive their table byte unchanged, with position and rank bits, for
  // the feature tests and the later sorting.
  for (int64_t q = consonantEnd; q < e;) {
    const uint32_t c = buffer.entries[q].code;
    if ((c == kZwj || c == kZwnj) && q > s) {
      const uint32_t value = removeJoiner(buffer, q);
      --e;
      // The level belongs to the gap in front of the next sign. The joined flag stops that sign
      // from resetting it to 2.
      setLevel(buffer, q, value);
      joined = true;
      continue;
    }
    const uint32_t byte = indicCategory(c);
    setCategory(buffer, q, byte);
    // The gap before the first sign is left alone, since the consonant part has already written
    // its level.
    if (q > consonantEnd && !joined) setLevel(buffer, q, 2);
    joined = false;
    if (q == consonantEnd && typeOf(byte) == kVowelSignType && positionOf(byte) == kAboveBase && q - 2 >= s &&
        typeOf(indicCategory(buffer.entries[q - 1].code)) == kNuktaType && isConsonant(q - 2))
      setCategory(buffer, q - 2, kNuktaBeforeAboveSign);
    ++q;
  }
  return e;
}

// Walks cluster by cluster. Entries that are not characters are passed over with their cluster,
// and clusters led by a control or line end are cleaned instead of analysed.
int64_t indicSyllables(RunBuffer& buffer, int64_t begin, int64_t end) {
  for (int64_t i = begin; i < end && buffer.status == 0;) {
    int64_t clusterEnd = nextClusterEnd(buffer, i, end);
    if (kind(buffer, i) != kCharacterEntry) {
      i = clusterEnd;
      continue;
    }
    const int64_t newEnd = startsLineEndOrControl(buffer.entries[i].code)
                               ? cleanUpCharacters(buffer, i, clusterEnd, 1, 0)
                               : analyseSyllable(buffer, i, clusterEnd);
    // A cluster can grow through split vowels or shrink through removed joiners. A cluster of two
    // that becomes three moves end up by one, and the walk continues from the cluster's new end.
    end += newEnd - clusterEnd;
    i = newEnd;
  }
  return end;
}

// The predicates of the Indic stages; every one also keeps a match inside
// one syllable.
bool oneSyllable(const RunBuffer& buffer, int64_t first, int64_t last) {
  // Starts at first + 1 because the first glyph may itself open a syllable. A match of one glyph
  // passes.
  for (int64_t g = first + 1; g <= last; ++g)
    if (hasFlag(buffer, g, kClusterBoundary)) return false;
  return true;
}
template <typename Test>
bool everyGlyph(const RunBuffer& buffer, int64_t first, int64_t last, Test test) {
  if (!oneSyllable(buffer, first, last)) return false;
  for (int64_t i = first; i <= last; ++i)
    if (!test(category(buffer, i))) return false;
  return true;
}
// The levels from the analysis decide here. A minimum of 2 lets a match through where no joiner
// intervened, a minimum of 1 also across a ZWJ, and a ZWNJ's 0 stops both. A single glyph has no
// inner gap and passes at either minimum.
template <uint32_t Minimum>
bool innerGapsAtLeast(const RunBuffer& buffer, int64_t first, int64_t last) {
  if (!oneSyllable(buffer, first, last)) return false;
  for (int64_t g = first + 1; g <= last; ++g)
    if (levelAt(buffer, g) < Minimum) return false;
  return true;
}
bool akhnTest(const RunBuffer& b, int64_t f, int64_t l) {
  return innerGapsAtLeast<2>(b, f, l) && everyGlyph(b, f, l, [](uint32_t c) {
           return typeOf(c) == kConsonantType || typeOf(c) == kViramaType;
         });
}
// Matches just the leading pair: the analysis sets the reph bit there and clears it on the
// trailing consonant forms.
bool rphfTest(const RunBuffer& b, int64_t f, int64_t l) { return everyGlyph(b, f, l, &isRephMark); }
bool prefTest(const RunBuffer& b, int64_t f, int64_t l) {
  return everyGlyph(b, f, l, [](uint32_t c) { return typeOf(c) == kConsonantType && formOf(c) == 3; });
}
bool blwfTest(const RunBuffer& b, int64_t f, int64_t l) {
  return everyGlyph(b, f, l, [](uint32_t c) {
    return (typeOf(c) == kConsonantType && formOf(c) == 1) || c == kNuktaBeforeAboveSign;
  });
}
bool abvfTest(const RunBuffer& b, int64_t f, int64_t l) {
  return everyGlyph(b, f, l,
                    [](uint32_t c) { return typeOf(c) == kVowelSignType && positionOf(c) == kAboveBase; });
}
// Takes post-base vowel signs as well as consonant forms, so a font can treat both under the one
// feature.
bool pstfTest(const RunBuffer& b, int64_t f, int64_t l) {
  return everyGlyph(b, f, l, [](uint32_t c) {
    return (typeOf(c) == kConsonantType && formOf(c) == 2) ||
           (typeOf(c) == kVowelSignType && positionOf(c) == kPostBase);
  });
}
// Not quite without a test: the match must still stay inside one syllable, which a null predicate
// in the row would not ensure.
bool noPredicate(const RunBuffer& b, int64_t f, int64_t l) { return oneSyllable(b, f, l); }
bool initTest(const RunBuffer& b, int64_t f, int64_t l) {
  // The word boundary flag is asked of each glyph in the match, so a longer match passes only if
  // all its glyphs carry it.
  for (int64_t i = f; i <= l; ++i)
    if (!hasFlag(b, i, kWordBoundary)) return false;
  return oneSyllable(b, f, l);
}

constexpr uint32_t shaperTag(const char (&t)[5]) { return fontTag(t[0], t[1], t[2], t[3]); }

// The rows are applied one after another, so their order matters. half accepts any pair with level
// 1 or more, including the reph pair and the trailing forms, and must therefore follow rphf, pref,
// blwf and pstf to leave them their glyphs.
constexpr FeatureRequest kStageOne[] = {
    {shaperTag("ccmp"), &noPredicate, kAlwaysApplied},
    {shaperTag("locl"), &noPredicate, kAlwaysApplied},
    {shaperTag("vert"), &predicates::vertical, kAlwaysApplied},
    {shaperTag("nukt"), &noPredicate, kAlwaysApplied},
    {shaperTag("akhn"), &akhnTest, kAlwaysApplied},
    {shaperTag("rphf"), &rphfTest, kAlwaysApplied},
    {shaperTag("rkrf"), &innerGapsAtLeast<2>, kAlwaysApplied},
    {shaperTag("pref"), &prefTest, kAlwaysApplied},
    {shaperTag("blwf"), &blwfTest, kAlwaysApplied},
    {shaperTag("abvf"), &abvfTest, kAlwaysApplied},
    {shaperTag("pstf"), &pstfTest, kAlwaysApplied},
    {shaperTag("half"), &innerGapsAtLeast<1>, kAlwaysApplied},
    {shaperTag("vatu"), &noPredicate, kAlwaysApplied},
    {shaperTag("cjct"), &innerGapsAtLeast<2>, kAlwaysApplied},
};
// Stands in for the blwf row when the run uses an older script tag. It relies on the gap levels
// alone and ignores the consonant's form.
constexpr FeatureRequest kOlderBelowForms{shaperTag("blwf"), &innerGapsAtLeast<2>, kAlwaysApplied};
// Runs after reorderSyllable, so these lookups see the glyphs in display order. abvs, blws and
// psts accept level 1 and so also work across a removed ZWJ.
constexpr FeatureRequest kStageTwo[] = {
    {shaperTag("init"), &initTest, kAlwaysApplied},
    {shaperTag("pres"), &innerGapsAtLeast<2>, kAlwaysApplied},
    {shaperTag("clig"), &innerGapsAtLeast<2>, kAlwaysApplied},
    {shaperTag("abvs"), &innerGapsAtLeast<1>, kAlwaysApplied},
    {shaperTag("blws"), &innerGapsAtLeast<1>, kAlwaysApplied},
    {shaperTag("psts"), &innerGapsAtLeast<1>, kAlwaysApplied},
    {shaperTag("haln"), &noPredicate, kAlwaysApplied},
    {shaperTag("lnum"), &predicates::lining, kDigitCaseGroup},
    {shaperTag("onum"), &predicates::oldStyle, kDigitCaseGroup},
    {shaperTag("pnum"), &predicates::proportional, kDigitWidthGroup},
    {shaperTag("tnum"), &predicates::tabular, kDigitWidthGroup},
    {shaperTag("zero"), &predicates::slashedZero, kSlashedZeroGroup},
};
constexpr FeatureRequest kIndicPositionings[] = {
    {shaperTag("abvm"), nullptr, kAlwaysApplied}, {shaperTag("blwm"), nullptr, kAlwaysApplied},
    {shaperTag("mark"), nullptr, kAlwaysApplied}, {shaperTag("kern"), &predicates::kerning, kKerningGroup},
    {shaperTag("dist"), nullptr, kAlwaysApplied},
};

struct OlderTag {
  uint32_t newer, older;
};
// Read when the font lacks the newer tag. A script without a row keeps its tag and its
// virama-first order.
constexpr OlderTag kOlderTags[] = {
    {shaperTag("dev2"), shaperTag("deva")}, {shaperTag("bng2"), shaperTag("beng")},
    {shaperTag("gjr2"), shaperTag("gujr")}, {shaperTag("gur2"), shaperTag("guru")},
    {shaperTag("knd2"), shaperTag("knda")}, {shaperTag("mlm2"), shaperTag("mlym")},
    {shaperTag("ory2"), shaperTag("orya")}, {shaperTag("tel2"), shaperTag("telu")},
    {shaperTag("tml2"), shaperTag("taml")},
};

// A virama-consonant pair the analysis marked as a consonant form.
bool isMarkedPair(const RunBuffer& buffer, int64_t k) {
  // Both halves of a pair carry the same byte, with bit 4 clear to exclude the reph, for example
  // 0x61 0x61. The caller must make sure that k + 1 exists.
  const uint32_t c = category(buffer, k);
  return typeOf(c) == kConsonantType && formOf(c) != 0 && (c & 0x10) == 0 && category(buffer, k + 1) == c;
}

// The rank of a sign in the reordering, lower first.
uint32_t signRank(uint32_t c) {
  // Ranks by example: 0x64 gives 0, 0x74 gives 1, 0x54 gives 2; then 0x34 gives 3, the sign 0x36
  // gives 4, 0x24 gives 5, 0x14 gives 6, 0x26 gives 7 and 0x16 gives 8. Below-base signs thus
  // precede above-base ones, and vowels precede other signs of the same position.
  const bool vowel = typeOf(c) == kVowelSignType;
  const bool raised = vowel && (c & 0x40) != 0;
  const uint32_t position = positionOf(c);
  if (raised) return position == kAboveBase ? 0 : position == kBelowBase ? 1 : 2;
  if (vowel) return position == kBelowBase ? 3 : position == kAboveBase ? 5 : 6;
  if (position == kBelowBase) return 4;
  return position == kAboveBase ? 7 : 8;
}
// The rank of the later post-base vowel signs, the border where the two kinds of reph part ways.
constexpr uint32_t kPostVowelRank = 6;

// Independent vowels need no case of their own, because the analysis stored them as 1.
bool isConsonantPartGlyph(uint32_t c) {
  const uint32_t type = typeOf(c);
  return c == 1 || c == 2 || type == kConsonantType || type == kViramaType || type == kNuktaType ||
         c == kNuktaAlone || c == kNuktaBeforeAboveSign;
}

// Works on the categories after the first feature stage and moves entries without adding or
// removing any, so e stays valid. The reph goes last because its target depends on where
// everything else has come to rest.
void reorderSyllable(RunBuffer& buffer, int64_t s, int64_t e) {
  // The reph feature may have merged the marked pair into one glyph or left both, so one or two
  // are counted and moved together.
  int64_t rephCount = 0;
  while (s + rephCount < e && rephCount < 2 && isRephMark(category(buffer, s + rephCount))) ++rephCount;
  int64_t consonantEnd = s + rephCount;
  while (consonantEnd < e && isConsonantPartGlyph(category(buffer, consonantEnd))) ++consonantEnd;
  // Pre-base consonant forms to the front, or behind the last virama.
  int64_t front = s + rephCount;
  // A category 2 that survived the first stage is a virama that will show. The part before it
  // reads as a unit of its own, so pre-base forms go behind it rather than to the very front.
  int64_t lastVirama = -1;
  for (int64_t p = s + rephCount; p < consonantEnd && buffer.status == 0; ++p) {
    const uint32_t c = category(buffer, p);
    if (c == 2) lastVirama = p;
    if (typeOf(c) != kConsonantType || formOf(c) != 3) continue;
    // A virama and consonant that the font did not merge still share one byte and move as two. For
    // 1, 0xC1, 0xC1 the pair goes to position 0 and the result is 0xC1, 0xC1, 1.
    const int64_t n = p + 1 < consonantEnd && category(buffer, p + 1) == c ? 2 : 1;
    const int64_t to = lastVirama >= 0 ? lastVirama + 1 : front;
    if (to < p) moveEntry(buffer, p, p + n, to);
    front = to + n;
    // The moved block becomes the new anchor, so a second pre-base form lands behind the first and
    // their order is kept.
    if (lastVirama >= 0) lastVirama = to + n - 1;
    p += n - 1;
  }
  // Below-base forms, then post-base forms, behind the other consonants.
  for (uint32_t form = 1; form <= 2; ++form) {
    int64_t place = consonantEnd;
    for (int64_t p = consonantEnd - 1; p >= s + rephCount; --p) {
      const uint32_t c = category(buffer, p);
      const bool special = typeOf(c) == kConsonantType && formOf(c) != 0 && (c & 0x10) == 0;
      if (!special || formOf(c) != form) continue;
      if (p + 1 < place) moveEntry(buffer, p, p + 1, place - 1);
      --place;
    }
  }
  // The signs: pre-base vowel signs forward, the others by rank.
  int64_t preBase = s + rephCount;
  for (int64_t p = consonantEnd; p < e && buffer.status == 0; ++p) {
    const uint32_t c = category(buffer, p);
    if (typeOf(c) != kVowelSignType || positionOf(c) != kPreBase) continue;
    int64_t virama = -1;
    // Looks for the last visible virama anew for each sign, since earlier moves have shifted the
    // entries.
    for (int64_t q = s + rephCount; q < consonantEnd; ++q)
      if (category(buffer, q) == 2) virama = q;
    const int64_t to = virama >= 0 ? virama + 1 : preBase;
    moveEntry(buffer, p, p + 1, to);
    // The sign now stands inside the consonant part, so its end moves up by one. Otherwise the
    // sort below would treat the last consonant as a sign.
    ++consonantEnd;
    if (virama < 0) ++preBase;
  }
  // An insertion sort that moves on strictly greater ranks, so signs of equal rank stay in typed
  // order. 0x26 followed by 0x34, ranks 7 and 3, changes places.
  for (int64_t p = consonantEnd + 1; p < e && buffer.status == 0; ++p) {
    int64_t q = p;
    while (q > consonantEnd && signRank(category(buffer, q - 1)) > signRank(category(buffer, q))) --q;
    if (q < p) moveEntry(buffer, p, p + 1, q);
  }
  if (rephCount == 0) return;
  // The reph behind the base, the consonant forms and the earlier signs.
  const bool belowReph = positionOf(category(buffer, s)) == kBelowBase;
  int64_t target = consonantEnd;
  while (target < e) {
    const uint32_t rank = signRank(category(buffer, target));
    if (rank > kPostVowelRank || (rank == kPostVowelRank && !belowReph)) break;
    ++target;
  }
  // Taking an entry from the front shifts the rest down, hence target - 1. The second reph glyph
  // is then at s itself and lands behind the first, so the pair keeps its order.
  for (int64_t k = 0; k < rephCount && buffer.status == 0; ++k) moveEntry(buffer, s, s + 1, target - 1);
}

int64_t applyStage(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t tableTag, uint32_t scriptTag,
                   const FeatureRequest& request, uint32_t groups) {
  // Passing a single request makes each feature run over the whole range before the next begins.
  // The language is taken from the first entry for the entire range.
  return applyFeatures(buffer, begin, end, tableTag, scriptTag, runLanguage(buffer, begin),
                       std::span<const FeatureRequest>(&request, 1), groups);
}

int64_t indicPass(RunBuffer& buffer, int64_t begin, int64_t end, int32_t deviceResolution) {
  ZVS_FCM_Font_* font = runFont(buffer, begin);
  // Without a font there is nothing to look up or measure, and the range is left as it is.
  if (font == nullptr) return end;
  uint32_t scriptTag = scriptTagOf(script(buffer, begin));
  const uint32_t groups = usedOptionalGroups(buffer, begin, end);
  // Controls both stages and the tag fallback, but not the reordering: signs move to their display
  // places even when the font has no substitutions.
  const bool substitutions = FCM_HasSubstitutions(font) != 0;
  bool older = false;
  Status status = 0;
  // The newer tag is tried first. Only when the font does not list it does the run switch to the
  // older tag, and with it to the other virama order and the other blwf test.
  if (substitutions && FCM_HasScript(status, font, 1, scriptTag) == 0) {
    for (const OlderTag& row : kOlderTags)
      if (row.newer == scriptTag) scriptTag = row.older, older = true;
  }
  if (older) {
    // Turns virama-consonant into consonant-virama for the older lookups, before the first stage
    // matches on glyph order. Both carry the same byte, so the tests see no change. The extra ++k
    // steps over the finished pair; without it the moved virama could be paired with the next one.
    for (int64_t k = begin; k + 1 < end; ++k)
      if (isMarkedPair(buffer, k)) moveEntry(buffer, k, k + 1, k + 1), ++k;
  }
  if (substitutions) {
    for (const FeatureRequest& request : kStageOne) {
      const FeatureRequest& chosen = older && request.tag == shaperTag("blwf") ? kOlderBelowForms : request;
      // Substitutions can change the number of glyphs, so each feature must receive the end that
      // the last one answered.
      end = applyStage(buffer, begin, end, kGsubTag, scriptTag, chosen, groups);
    }
  }
  // The cluster ends are looked up again here, as the first stage may have merged glyphs since the
  // analysis.
  for (int64_t i = begin; i < end && buffer.status == 0;) {
    const int64_t clusterEnd = nextClusterEnd(buffer, i, end);
    reorderSyllable(buffer, i, clusterEnd);
    i = clusterEnd;
  }
  if (substitutions) {
    for (const FeatureRequest& request : kStageTwo)
      end = applyStage(buffer, begin, end, kGsubTag, scriptTag, request, groups);
  }
  // Comes after the last substitution, when the glyphs are final, and before the positioning
  // features, which adjust these metrics.
  setMetrics(buffer, begin, end, font, deviceResolution);
  // Positioning moves glyphs but does not change their number, so the answers of applyStage are
  // not needed here.
  if (FCM_HasPositioning(font) != 0) {
    for (const FeatureRequest& request : kIndicPositionings)
      applyStage(buffer, begin, end, kGposTag, scriptTag, request, groups);
  }
  return end;
}

// ---- Khmer ---------------------------------------------------------------------------

int64_t khmerPrePass(RunBuffer& buffer, int64_t begin, int64_t end) {
  // Five vowels are written as 0x17C1 followed by the vowel itself. The first has a pre-base byte
  // and is moved in front of the base by the reordering; the second has an above- or post-base
  // byte and stays behind it.
  for (int64_t i = begin; i < end && buffer.status == 0; ++i) {
    const uint32_t c = buffer.entries[i].code;
    if (kind(buffer, i) != kCharacterEntry) continue;
    if (c != 0x17BE && c != 0x17BF && c != 0x17C0 && c != 0x17C4 && c != 0x17C5) continue;
    const int64_t added = decompose(buffer, i, {0x17C1, c});
    end += added;
    // Steps over the second part, which is the same code as before. Without the skip the loop
    // would split it again and again.
    i += added;
  }
  return indicSyllables(buffer, begin, end);
}

// ---- Thai and Lao ----------------------------------------------------------------------

int64_t thaiPrePass(RunBuffer& buffer, int64_t begin, int64_t end) {
  // Splits the am vowel into its ring and its aa part, then carries the ring in front of the tone
  // marks typed before it. 0x0E01 0x0E49 0x0E33 becomes 0x0E01 0x0E4D 0x0E49 0x0E32, and Lao works
  // the same way with its own codes.
  for (int64_t i = begin; i < end && buffer.status == 0; ++i) {
    if (kind(buffer, i) != kCharacterEntry) continue;
    const uint32_t c = buffer.entries[i].code;
    if (c != 0x0E33 && c != 0x0EB3) continue;
    const bool thai = c == 0x0E33;
    const int64_t added = decompose(buffer, i, {thai ? 0x0E4Du : 0x0ECDu, thai ? 0x0E32u : 0x0EB2u});
    // No growth means the split failed, and the moves below would then treat an unsplit entry as
    // the ring.
    if (added == 0) break;
    end += added;
    const uint32_t firstTone = thai ? 0x0E48 : 0x0EC8;
    int64_t to = i;
    // Passes back over the four tone marks, firstTone to firstTone + 3, and stops at the start of
    // the range or at an entry that is not a character.
    while (to > begin && kind(buffer, to - 1) == kCharacterEntry &&
           buffer.entries[to - 1].code >= firstTone && buffer.entries[to - 1].code <= firstTone + 3)
      --to;
    if (to < i) moveEntry(buffer, i, i + 1, to);
    ++i;
  }
  // Keeps the Thai character for the time when the entry holds a glyph id: 0x0E01 to 0x0E4F are
  // stored as 1 to 0x4F. That leaves 0 free for everything else, Lao included.
  for (int64_t i = begin; i < end; ++i) {
    const uint32_t c = buffer.entries[i].code;
    setCategory(buffer, i, kind(buffer, i) == kCharacterEntry && c >= 0x0E01 && c <= 0x0E4F ? c - 0x0E00 : 0);
  }
  return cleanUpCharacters(buffer, begin, end, 4, 0);
}

uint32_t thaiClass(uint32_t c) {
  // Classes by what chooseThaiVariants does with them. 1 to 4 are consonants: plain, those that
  // shift marks above, those that change marks below, and those that change their own glyph before
  // a mark below. 5 are marks above, 6 marks below, 7 tone marks and other top signs, and 0 the
  // rest.
  switch (c) {
    case 0x0E1B:
    case 0x0E1D:
    case 0x0E1F:
    case 0x0E2C:
      return 2;
    case 0x0E0E:
    case 0x0E0F:
    case 0x0E24:
    case 0x0E26:
      return 3;
    case 0x0E0D:
    case 0x0E10:
      return 4;
    case 0x0E31:
    case 0x0E34:
    case 0x0E35:
    case 0x0E36:
    case 0x0E37:
    case 0x0E47:
    case 0x0E4D:
      return 5;
    case 0x0E38:
    case 0x0E39:
    case 0x0E3A:
      return 6;
    case 0x0E48:
    case 0x0E49:
    case 0x0E4A:
    case 0x0E4B:
    case 0x0E4C:
    case 0x0E4E:
      return 7;
    default:
      return c >= 0x0E01 && c <= 0x0E2E ? 1 : 0;
  }
}

// The private-use variant of c from a row of (first code, variants...).
uint32_t variantOf(uint32_t c, uint32_t first, std::initializer_list<uint32_t> variants) {
  // Codes outside the row answer 0, which replaceWithVariant takes as no change. With first 0x0E48
  // and the row 0xF705, 0xF706 and so on, 0x0E49 gives 0xF706.
  if (c < first || c >= first + variants.size()) return 0;
  return variants.begin()[c - first];
}
uint32_t shiftedAbove(uint32_t c) {
  switch (c) {
    case 0x0E31:
      return 0xF710;
    case 0x0E4D:
      return 0xF711;
    default:
      return variantOf(c, 0x0E34, {0xF701, 0xF702, 0xF703, 0xF704});
  }
}

void replaceWithVariant(RunBuffer& buffer, int64_t i, uint32_t variant, ZVS_FCM_Font_* font) {
  // Only the glyph id is replaced. The category keeps the original character, so a consonant can
  // still be identified after its own or a neighbour's glyph has changed.
  if (variant == 0) return;
  Status status = 0;
  buffer.entries[i].code = FCM_GetGlyphForChar(status, font, variant);
}

// One pass that remembers the last consonant's class and whether a mark above has followed it. For
// 0x0E1B 0x0E35 0x0E49 the vowel becomes 0xF702 and the tone, now above another mark, 0xF714. For
// 0x0E01 0x0E49 nothing stands above the consonant, so the tone drops to 0xF70B.
void chooseThaiVariants(RunBuffer& buffer, int64_t begin, int64_t end, ZVS_FCM_Font_* font) {
  uint32_t base = 0;
  int64_t basePosition = -1;
  bool aboveSeen = false;
  for (int64_t i = begin; i < end; ++i) {
    const uint32_t shaping = category(buffer, i);
    const uint32_t c = shaping == 0 ? 0 : 0x0E00 + shaping;
    const uint32_t cls = thaiClass(c);
    if (cls >= 1 && cls <= 4) {
      base = cls, basePosition = i, aboveSeen = false;
    } else if (cls == 0) {
      base = 0;
    } else if (cls == 5) {
      if (base == 2) replaceWithVariant(buffer, i, shiftedAbove(c), font);
      aboveSeen = true;
    } else if (cls == 6) {
      // Here the consonant changes instead of the mark, so the code goes back to basePosition.
      // Setting base to 1 afterwards makes the consonant count as plain, and a second mark below
      // does not replace it again.
      if (base == 4 && basePosition >= 0) {
        const uint32_t baseCode = 0x0E00 + category(buffer, basePosition);
        replaceWithVariant(buffer, basePosition, baseCode == 0x0E0D ? 0xF70F : 0xF700, font);
        base = 1;
      } else if (base == 3) {
        replaceWithVariant(buffer, i, variantOf(c, 0x0E38, {0xF718, 0xF719, 0xF71A}), font);
      }
    } else if (cls == 7) {
      // Over a class 2 consonant the row depends on whether a mark is already above. Over others a
      // tone changes only when nothing is above; with a mark there it keeps its normal high glyph.
      if (base == 2) {
        replaceWithVariant(buffer, i,
                           aboveSeen ? variantOf(c, 0x0E47, {0xF712, 0xF713, 0xF714, 0xF715, 0xF716, 0xF717})
                                     : variantOf(c, 0x0E48, {0xF705, 0xF706, 0xF707, 0xF708, 0xF709}),
                           font);
      } else if (!aboveSeen) {
        replaceWithVariant(buffer, i, variantOf(c, 0x0E48, {0xF70A, 0xF70B, 0xF70C, 0xF70D, 0xF70E}), font);
      }
    }
  }
}

int64_t thaiPass(RunBuffer& buffer, int64_t begin, int64_t end, int32_t deviceResolution) {
  ZVS_FCM_Font_* font = runFont(buffer, begin);
  // The variants are for fonts that cannot choose them through their own tables. The script test
  // leaves out Lao, whose entries all have category 0 and would not be changed.
  if (font != nullptr && FCM_HasSubstitutions(font) == 0 && script(buffer, begin) == kScriptThai)
    chooseThaiVariants(buffer, begin, end, font);
  return applyDefaultFeatures(buffer, begin, end, deviceResolution);
}

// ---- Tibetan ---------------------------------------------------------------------------

uint32_t tibetanOrder(uint32_t c) {
  // The rank of a mark within its stack, low ranks nearer the head: subjoined letters at 2 come
  // before the vowel signs, and other signs follow. Anything not named has rank 0.
  if (c == 0x0F39) return 1;
  if (c >= 0x0F90 && c <= 0x0FBC) return 2;
  switch (c) {
    case 0x0F71:
      return 3;
    case 0x0F74:
      return 4;
    case 0x0F84:
      return 5;
    case 0x0F72:
    case 0x0F7A:
    case 0x0F7B:
    case 0x0F7C:
    case 0x0F7D:
    case 0x0F7E:
    case 0x0F80:
      return 6;
    case 0x0F82:
    case 0x0F83:
      return 7;
    case 0x0F86:
    case 0x0F87:
      return 8;
    case 0x0F18:
    case 0x0F35:
    case 0x0F37:
    case 0x0F7F:
    case 0x0FC6:
      return 9;
    default:
      return 0;
  }
}

int64_t tibetanPrePass(RunBuffer& buffer, int64_t begin, int64_t end) {
  for (int64_t i = begin; i < end && buffer.status == 0; ++i) {
    if (kind(buffer, i) != kCharacterEntry) continue;
    int64_t added = 0;
    // Splitting comes before the sorting so that the parts can be placed separately. 0x0F77 gives
    // ranks 2, 3 and 6, and a mark typed behind it can still move in between.
    switch (buffer.entries[i].code) {
      case 0x0F73:
        added = decompose(buffer, i, {0x0F71, 0x0F72});
        break;
      case 0x0F75:
        added = decompose(buffer, i, {0x0F71, 0x0F74});
        break;
      case 0x0F76:
        added = decompose(buffer, i, {0x0FB2, 0x0F80});
        break;
      case 0x0F77:
        added = decompose(buffer, i, {0x0FB2, 0x0F71, 0x0F80});
        break;
      case 0x0F78:
        added = decompose(buffer, i, {0x0FB3, 0x0F80});
        break;
      case 0x0F79:
        added = decompose(buffer, i, {0x0FB3, 0x0F71, 0x0F80});
        break;
      case 0x0F81:
        added = decompose(buffer, i, {0x0F71, 0x0F80});
        break;
      default:
        break;
    }
    end += added;
    i += added;
  }
  for (int64_t i = begin; i < end && buffer.status == 0;) {
    int64_t clusterEnd = nextClusterEnd(buffer, i, end);
    const uint32_t first = buffer.entries[i].code;
    if (kind(buffer, i) == kCharacterEntry && (first == 0x0D || first == 0x0A || first == 0x85 ||
                                               first == 0x09 || first == 0x2028 || first == 0x2029)) {
      // A cluster led by a tab or line end becomes a single space. A carriage return and line feed
      // in one cluster give removed = 1, so both end and the next position go down by one.
      const int64_t removed = clusterEnd - i - 1;
      ligate(buffer, i, clusterEnd, 0x20);
      // Leaves before end is shortened for a merge that did not happen.
      if (buffer.status != 0) break;
      end -= removed;
      i = clusterEnd - removed;
      continue;
    }
    for (int64_t k = i; k < clusterEnd && buffer.status == 0;) {
      const uint32_t c = buffer.entries[k].code;
      const uint32_t general = UCD_GeneralCategory(c);
      if (kind(buffer, k) == kCharacterEntry &&
          (c < 0x20 || general == kCategoryCc || general == kCategoryCf) && c != kZwj && c != kZwnj) {
        // The next entry slides into k, so k does not advance. If the whole cluster is deleted,
        // clusterEnd falls back to i and the walk goes on with what follows.
        deleteEntry(buffer, k);
        --clusterEnd, --end;
        continue;
      }
      ++k;
    }
    if (clusterEnd - i > 2) {
      // An insertion sort from the third entry on: the bound i + 1 keeps the head letter in place,
      // so two entries need no sorting. Equal ranks keep their typed order. 0x0F72 before 0x0F71,
      // ranks 6 and 3, is swapped.
      for (int64_t p = i + 2; p < clusterEnd; ++p) {
        int64_t q = p;
        while (q > i + 1 && tibetanOrder(buffer.entries[q - 1].code) > tibetanOrder(buffer.entries[q].code))
          --q;
        if (q < p) moveEntry(buffer, p, p + 1, q);
      }
    }
    i = clusterEnd;
  }
  return cleanUpCharacters(buffer, begin, end, 0, 0);
}

constexpr FeatureRequest kTibetanSubstitutions[] = {
    {shaperTag("ccmp"), nullptr, kAlwaysApplied},
    {shaperTag("locl"), nullptr, kAlwaysApplied},
    {shaperTag("blws"), nullptr, kAlwaysApplied},
    {shaperTag("abvs"), nullptr, kAlwaysApplied},
};
constexpr FeatureRequest kTibetanPositionings[] = {
    {shaperTag("blwm"), nullptr, kAlwaysApplied},
    {shaperTag("abvm"), nullptr, kAlwaysApplied},
    {shaperTag("kern"), &predicates::kerning, kKerningGroup},
};

int64_t tibetanPass(RunBuffer& buffer, int64_t begin, int64_t end, int32_t deviceResolution) {
  return applyFeatureList(buffer, begin, end, deviceResolution, kTibetanSubstitutions, kTibetanPositionings,
                          usedOptionalGroups(buffer, begin, end));
}

// Each shaper pairs a character pre-pass with a glyph pass. The passes are shared where the
// difference lies in the characters: Hebrew uses the default pass, Khmer the Indic one.
constexpr ScriptShaper kDefaultShaper{&defaultPrePass, &defaultPass};
constexpr ScriptShaper kArabicShaper{&arabicPrePass, &arabicPass};
constexpr ScriptShaper kHebrewShaper{&hebrewPrePass, &defaultPass};
constexpr ScriptShaper kIndicShaper{&indicSyllables, &indicPass};
constexpr ScriptShaper kKhmerShaper{&khmerPrePass, &indicPass};
constexpr ScriptShaper kThaiShaper{&thaiPrePass, &thaiPass};
constexpr ScriptShaper kTibetanShaper{&tibetanPrePass, &tibetanPass};

}  // namespace

namespace {

// The category byte of a code point as the sorted ranges give it.
constexpr uint32_t searchIndicCategory(uint32_t codePoint) {
  const auto* end = std::end(kIndicCategories);
  // Finds the first range that starts behind the code point; the row before it is the only one
  // that can contain it. 0x0903 steps back to its own row and gives 0x16, while 0x093B steps back
  // to 0x0931 .. 0x0939, lies past its end and gives 0.
  const auto* row = std::upper_bound(std::begin(kIndicCategories), end, codePoint,
                                     [](uint32_t c, const CategoryRange& r) { return c < r.first; });
  if (row == std::begin(kIndicCategories)) return 0;
  --row;
  return codePoint <= row->last ? row->byte : 0;
}

// The ranges' bytes by code point from the first range's block on, read
// without a search: the shapers ask for every character several times.
constexpr uint32_t kIndicTableFirst = 0x0900, kIndicTableEnd = 0x1800;
// A range outside these bounds would be left out of the flat table without any sign, so widening
// the category ranges past them stops the build.
static_assert(kIndicCategories[0].first >= kIndicTableFirst &&
              std::end(kIndicCategories)[-1].last < kIndicTableEnd);
// Evaluated at compile time, giving 0xF00 entries of one byte each. A category value must
// therefore fit in eight bits, or the cast would cut it.
constexpr std::array<uint8_t, kIndicTableEnd - kIndicTableFirst> makeIndicTable() {
  std::array<uint8_t, kIndicTableEnd - kIndicTableFirst> table{};
  for (uint32_t c = kIndicTableFirst; c < kIndicTableEnd; ++c)
    table[c - kIndicTableFirst] = uint8_t(searchIndicCategory(c));
  return table;
}
constexpr std::array<uint8_t, kIndicTableEnd - kIndicTableFirst> kIndicTable = makeIndicTable();

}  // namespace

uint32_t indicCategory(uint32_t codePoint) {
  // The space, the no-break space and the dotted circle count as consonants, so a sign typed
  // without a letter can have one of them as its base.
  if (codePoint == 0x20 || codePoint == 0xA0 || codePoint == 0x25CC) return 1;
  // Unsigned subtraction makes one comparison cover both bounds: a code point below 0x0900 wraps
  // to a huge number and fails the test like one above the table.
  if (codePoint - kIndicTableFirst < kIndicTable.size()) return kIndicTable[codePoint - kIndicTableFirst];
  return 0;
}

// The references point to constants with static storage, so a caller may keep them. An unlisted
// script gets the default shaper, which means a new script needs a case here before its own shaper
// takes effect.
const ScriptShaper& shaperOf(uint32_t scriptCode) {
  switch (scriptCode) {
    case kScriptArab:
      return kArabicShaper;
    case kScriptHebr:
      return kHebrewShaper;
    case kScriptBeng:
    case kScriptDeva:
    case kScriptGujr:
    case kScriptGuru:
    case kScriptKnda:
    case kScriptMlym:
    case kScriptOrya:
    case kScriptSinh:
    case kScriptTaml:
    case kScriptTelu:
      return kIndicShaper;
    case kScriptKhmr:
      return kKhmerShaper;
    case kScriptThai:
    case kScriptLaoo:
      return kThaiShaper;
    case kScriptTibt:
      return kTibetanShaper;
    default:
      return kDefaultShaper;
  }
}

}  // namespace cts
