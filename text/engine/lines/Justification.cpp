// The space and East Asian justification policies and the adjustment cost
// that both use to choose between a fitting and an overflowing break. The
// East Asian tables are ranges in code-point order, searched by halving.
#include "text/engine/lines/Justification.h"

#include <algorithm>
#include <iterator>
#include <new>

#include "text/engine/core/FixedPoint.h"
#include "text/engine/fonts/UnicodeData.h"
#include "text/engine/lines/LineComposer.h"
#include "text/engine/layout/RunBuffer.h"

namespace cts {
namespace {

enum JustificationSite : uint32_t { kJustifierSiteAllocate = 1 };

// Space-justifier classes.
enum SpaceClass : uint32_t {
  kOtherClass = 0,
  kTabClass = 1,
  kLineEndClass = 2,
  kObjectClass = 3,
  kSpaceClass = 5,
  kFixedSpaceClass = 6,
  kNarrowSpaceClass = 7,
};
// Indexes of Justifier::spaceRules.
constexpr uint32_t kFixedSpaceRule = 0;
constexpr uint32_t kSpaceRule = 1;
constexpr uint32_t kNarrowSpaceRule = 2;

// The result is a view into locale's own characters, so it must not outlive them. "fr-CA" and
// "fr_CA" both give "fr"; a locale with no separator is returned whole, and an empty one stays
// empty.
std::string_view languageOf(std::string_view locale) {
  const size_t end = locale.find_first_of("-_");
  return locale.substr(0, end == std::string_view::npos ? locale.size() : end);
}
// Only the locale side is folded to lower case, so language must be passed in lower-case ASCII.
// "FR-ca" matches "fr" but "fra" does not. Comparing the sizes first keeps std::equal from reading
// past the end of language.
bool isLanguage(std::string_view locale, std::string_view language) {
  const std::string_view own = languageOf(locale);
  return own.size() == language.size() &&
         std::equal(own.begin(), own.end(), language.begin(),
                    [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a + 32) : a) == b; });
}

// Shared first step of both factories. On a failed allocation it returns null with the reason left
// to status; otherwise the caller still has to fill in the policy functions before the justifier
// is of use.
Justifier* newJustifier(MemoryServices& services, Status& status, uint32_t component) {
  void* block = allocateBlock(services, sizeof(Justifier), status,
                              failureCode(kJustifierSiteAllocate, component, kOutOfMemory));
  if (block == nullptr) return nullptr;
  Justifier* justifier = new (block) Justifier;
  // freeJustifier gives the block back through this pointer, so the services must outlive the
  // justifier.
  justifier->services = &services;
  justifier->mode = kJustifyAllButLast;
  return justifier;
}

// The code point of entry i when it is a character, else 0.
uint32_t characterAt(const RunBuffer& buffer, int64_t i) {
  // The bounds test lets spaceClassOf ask for the neighbours at first - 1 and end without checking
  // for the edges of the buffer. The 0 returned there matches none of the punctuation it looks
  // for.
  if (i < 0 || i >= buffer.count || kind(buffer, i) != kCharacterEntry) return 0;
  return buffer.entries[i].code;
}

// Calls f(first, clusterEnd) for each cluster of begin..end-1.
template <typename F>
void forEachCluster(const RunBuffer& buffer, int64_t begin, int64_t end, F f) {
  for (int64_t i = begin; i < end;) {
    // The loop advances only by this result, so nextClusterEnd has to return a position beyond i
    // for it to finish.
    const int64_t next = nextClusterEnd(buffer, i, end);
    f(i, next);
    i = next;
  }
}
// Every entry of the cluster gets the same class, so a reader may look at any of them.
// eastAsianPrefersFitting relies on this when it reads the last entry before a break, which may
// lie inside a longer cluster.
void setClass(RunBuffer& buffer, int64_t first, int64_t end, uint32_t c) {
  for (int64_t k = first; k < end; ++k) setEntryField(buffer, k, kJustificationClassField, c);
}

// Line feed, carriage return, next line, line separator and paragraph separator. Vertical tab and
// form feed are not in the set, so the space justifier puts them in kOtherClass.
bool isLineEndCharacter(uint32_t c) {
  return c == 0x0A || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The space justifier.

uint32_t spaceClassOf(const Justifier* justifier, RunBuffer& buffer, int64_t first, int64_t end) {
  const uint32_t c = buffer.entries[first].code;
  // Line ends and tabs are tested before the cluster length, so a carriage return and line feed
  // held in one cluster still count as a line end.
  if (isLineEndCharacter(c)) return kLineEndClass;
  if (c == '\t') return kTabClass;
  // A space that shares its cluster with another entry, such as a combining mark, has something to
  // carry and is not treated as a stretchable space.
  if (end - first > 1) return kOtherClass;
  if (c == ' ') {
    if (justifier->style == 0) return kSpaceClass;
    const uint32_t before = characterAt(buffer, first - 1);
    const uint32_t after = characterAt(buffer, end);
    uint32_t french = kSpaceClass;
    // The second test overrides the first: a space with U+00AB before it and '!' after it ends up
    // narrow, not fixed. A space before ':' or U+00BB, or after U+00AB, is fixed.
    if (before == 0xAB || after == 0xBB || after == ':') french = kFixedSpaceClass;
    if (after == '!' || after == ';' || after == '?') french = kNarrowSpaceClass;
    // The French spaces keep their word with its punctuation.
    if (french != kSpaceClass && gapField(buffer, end, kBreakClassField) == 0) {
      setGapField(buffer, end, kBreakClassField, 1);
    }
    return french;
  }
  // Other space separators, such as U+00A0 and U+2003, become fixed spaces. U+200B is a format
  // character, not a separator, so it stays in kOtherClass.
  return UCD_GeneralCategory(c) == kCategoryZs ? kFixedSpaceClass : kOtherClass;
}
// With a nonzero style this also writes break classes, so the style has to be set before
// classification; changing it later does not undo the classes already stored. Neighbours are
// examined by code point, not by class, so the order in which clusters are visited does not affect
// the result.
void classifySpaces(const Justifier* justifier, RunBuffer& buffer, int64_t begin, int64_t end) {
  forEachCluster(buffer, begin, end, [&](int64_t first, int64_t clusterEnd) {
    setClass(buffer, first, clusterEnd, spaceClassOf(justifier, buffer, first, clusterEnd));
  });
}
// Takes a class, not a code point. Tabs are left out, while fixed and narrow spaces count.
bool spaceIsWhiteSpace(const Justifier*, uint32_t c) {
  return c == kLineEndClass || c == kSpaceClass || c == kFixedSpaceClass || c == kNarrowSpaceClass;
}
// The test is not symmetric. A fixed space refuses tracking after itself, but a letter followed by
// a fixed space still allows it, since n is checked only for tabs and line ends.
bool spaceAllowsTracking(const Justifier*, uint32_t c, uint32_t n, uint32_t) {
  return !(c == kTabClass || c == kFixedSpaceClass || n == kTabClass || n == kLineEndClass);
}
// The pointers lead into the justifier itself, so a later setSpaceRule shows through them and they
// die with the justifier. Classes that are not spaces have no rule of their own and give null.
const SpacingRule* spaceOwnRule(const Justifier* justifier, uint32_t c) {
  if (c == kFixedSpaceClass) return &justifier->spaceRules[kFixedSpaceRule];
  if (c == kSpaceClass) return &justifier->spaceRules[kSpaceRule];
  if (c == kNarrowSpaceClass) return &justifier->spaceRules[kNarrowSpaceRule];
  return nullptr;
}
// Letter spacing belongs to the gap once, as the gap after the cluster on its
// left, so a gap grows by at most the rule's maximum.
const SpacingRule* spacePairRule(const Justifier* justifier, uint32_t c, uint32_t n, uint32_t side) {
  // The rule is returned even when its amounts are all zero; null means that the gap takes no
  // letter spacing at all, either because the classes forbid it or because it is asked for from
  // the other side.
  return side == 0 && spaceAllowsTracking(justifier, c, n, side) ? &justifier->letterSpacing : nullptr;
}
// A tie goes to the fitting break: with a cost of 512 on both sides the result is true, and the
// overflowing line has to be strictly cheaper to win.
bool costPrefersFitting(const LineState& fitting, const LineState& overflow, int32_t width) {
  return adjustmentCost(overflow, width) >= adjustmentCost(fitting, width);
}
bool spacePrefersFitting(const Justifier*, const LineState& fitting, int64_t, const LineState& overflow,
                         int64_t, int32_t width, const RunBuffer&) {
  return costPrefersFitting(fitting, overflow, width);
}

// The East Asian justifier.

enum Validity : uint8_t { kUpright = 1, kSideways = 2, kBoth = 3 };
// Both ends are inclusive. Ranges must stay sorted and must not overlap, because eastAsianClass
// looks at a single candidate range and never tries another.
struct ClassRange {
  uint32_t first;
  uint32_t last;
  uint8_t justificationClass;
  uint8_t validity;
};
// Every code point not listed is class 25 (ideographs, symbols and the rest).
constexpr ClassRange kEastAsianClasses[] = {
    {0x0, 0x8, 0, kBoth},
    {0x9, 0x9, 1, kBoth},
    {0xA, 0xA, 2, kBoth},
    {0xB, 0xC, 0, kBoth},
    {0xD, 0xD, 2, kBoth},
    {0xE, 0x1F, 0, kBoth},
    {0x20, 0x20, 29, kBoth},
    {0x21, 0x2F, 28, kUpright},
    {0x30, 0x39, 27, kUpright},
    {0x3A, 0x84, 28, kUpright},
    {0x85, 0x85, 2, kBoth},
    {0x86, 0x9F, 28, kUpright},
    {0xA0, 0xA0, 29, kBoth},
    {0xA1, 0xA1, 28, kUpright},
    {0xA2, 0xA2, 20, kBoth},
    {0xA3, 0xA3, 19, kBoth},
    {0xA4, 0xAC, 28, kUpright},
    {0xAD, 0xAD, 0, kBoth},
    {0xAE, 0xAF, 28, kUpright},
    {0xB0, 0xB0, 20, kBoth},
    {0xB1, 0x3A1, 28, kUpright},
    {0x3A3, 0x10FF, 28, kUpright},
    {0x115A, 0x115E, 28, kUpright},
    {0x11A3, 0x11A7, 28, kUpright},
    {0x11FA, 0x167F, 28, kUpright},
    {0x1680, 0x1680, 29, kBoth},
    {0x1681, 0x180D, 28, kUpright},
    {0x180E, 0x180E, 29, kBoth},
    {0x180F, 0x1FFF, 28, kUpright},
    {0x2000, 0x200A, 29, kBoth},
    {0x200B, 0x200D, 0, kBoth},
    {0x2010, 0x2010, 15, kBoth},
    {0x2011, 0x2013, 28, kUpright},
    {0x2014, 0x2015, 18, kBoth},
    {0x2016, 0x2017, 28, kUpright},
    {0x2018, 0x2018, 7, kBoth},
    {0x2019, 0x2019, 10, kBoth},
    {0x201A, 0x201B, 28, kUpright},
    {0x201C, 0x201C, 7, kBoth},
    {0x201D, 0x201D, 10, kBoth},
    {0x201E, 0x2024, 28, kUpright},
    {0x2025, 0x2026, 18, kBoth},
    {0x2027, 0x2027, 28, kUpright},
    {0x2028, 0x2029, 2, kBoth},
    {0x202F, 0x202F, 29, kBoth},
    {0x2030, 0x2030, 20, kBoth},
    {0x2031, 0x2031, 28, kUpright},
    {0x2032, 0x2033, 20, kBoth},
    {0x2034, 0x2043, 28, kUpright},
    {0x2045, 0x2051, 28, kUpright},
    {0x2053, 0x205E, 28, kUpright},
    {0x205F, 0x205F, 29, kBoth},
    {0x2063, 0x2063, 0, kBoth},
    {0x2071, 0x2071, 28, kUpright},
    {0x207D, 0x207F, 28, kUpright},
    {0x208D, 0x208E, 28, kUpright},
    {0x2090, 0x2094, 28, kUpright},
    {0x2102, 0x2102, 28, kUpright},
    {0x2103, 0x2103, 20, kBoth},
    {0x2107, 0x2107, 28, kUpright},
    {0x210A, 0x2113, 28, kUpright},
    {0x2115, 0x2115, 28, kUpright},
    {0x2119, 0x211D, 28, kUpright},
    {0x2124, 0x2124, 28, kUpright},
    {0x2126, 0x2126, 28, kUpright},
    {0x2128, 0x2128, 28, kUpright},
    {0x212A, 0x212D, 28, kUpright},
    {0x212F, 0x2131, 28, kUpright},
    {0x2133, 0x2139, 28, kUpright},
    {0x213C, 0x213F, 28, kUpright},
    {0x2145, 0x2149, 28, kUpright},
    {0x22EF, 0x22EF, 18, kBoth},
    {0x2329, 0x232A, 28, kUpright},
    {0x23B4, 0x23B6, 28, kUpright},
    {0x2768, 0x2775, 28, kUpright},
    {0x27C5, 0x27C6, 28, kUpright},
    {0x27E6, 0x27EB, 28, kUpright},
    {0x2983, 0x2998, 28, kUpright},
    {0x29D8, 0x29DB, 28, kUpright},
    {0x29FC, 0x29FD, 28, kUpright},
    {0x2C00, 0x2C2E, 28, kUpright},
    {0x2C30, 0x2C5E, 28, kUpright},
    {0x2C80, 0x2CE4, 28, kUpright},
    {0x2CF9, 0x2CFC, 28, kUpright},
    {0x2CFE, 0x2D25, 28, kUpright},
    {0x2D30, 0x2D65, 28, kUpright},
    {0x2D6F, 0x2D6F, 28, kUpright},
    {0x2D80, 0x2D96, 28, kUpright},
    {0x2DA0, 0x2DA6, 28, kUpright},
    {0x2DA8, 0x2DAE, 28, kUpright},
    {0x2DB0, 0x2DB6, 28, kUpright},
    {0x2DB8, 0x2DBE, 28, kUpright},
    {0x2DC0, 0x2DC6, 28, kUpright},
    {0x2DC8, 0x2DCE, 28, kUpright},
    {0x2DD0, 0x2DD6, 28, kUpright},
    {0x2DD8, 0x2DDE, 28, kUpright},
    {0x2E00, 0x2E17, 28, kUpright},
    {0x2E1C, 0x2E1D, 28, kUpright},
    {0x3000, 0x3000, 21, kBoth},
    {0x3001, 0x3001, 11, kBoth},
    {0x3002, 0x3002, 13, kBoth},
    {0x3005, 0x3005, 22, kBoth},
    {0x3008, 0x3008, 7, kBoth},
    {0x3009, 0x3009, 10, kBoth},
    {0x300A, 0x300A, 7, kBoth},
    {0x300B, 0x300B, 10, kBoth},
    {0x300C, 0x300C, 5, kBoth},
    {0x300D, 0x300D, 8, kBoth},
    {0x300E, 0x300E, 5, kBoth},
    {0x300F, 0x300F, 8, kBoth},
    {0x3010, 0x3010, 7, kBoth},
    {0x3011, 0x3011, 10, kBoth},
    {0x3014, 0x3014, 7, kBoth},
    {0x3015, 0x3015, 10, kBoth},
    {0x3016, 0x3016, 7, kBoth},
    {0x3017, 0x3017, 10, kBoth},
    {0x3018, 0x3018, 7, kBoth},
    {0x3019, 0x3019, 10, kBoth},
    {0x301A, 0x301A, 7, kBoth},
    {0x301B, 0x301B, 10, kBoth},
    {0x301D, 0x301D, 7, kBoth},
    {0x301E, 0x301F, 10, kBoth},
    {0x3040, 0x3040, 23, kBoth},
    {0x3041, 0x3041, 22, kBoth},
    {0x3042, 0x3042, 23, kBoth},
    {0x3043, 0x3043, 22, kBoth},
    {0x3044, 0x3044, 23, kBoth},
    {0x3045, 0x3045, 22, kBoth},
    {0x3046, 0x3046, 23, kBoth},
    {0x3047, 0x3047, 22, kBoth},
    {0x3048, 0x3048, 23, kBoth},
    {0x3049, 0x3049, 22, kBoth},
    {0x304A, 0x3062, 23, kBoth},
    {0x3063, 0x3063, 22, kBoth},
    {0x3064, 0x3082, 23, kBoth},
    {0x3083, 0x3083, 22, kBoth},
    {0x3084, 0x3084, 23, kBoth},
    {0x3085, 0x3085, 22, kBoth},
    {0x3086, 0x3086, 23, kBoth},
    {0x3087, 0x3087, 22, kBoth},
    {0x3088, 0x308D, 23, kBoth},
    {0x308E, 0x308E, 22, kBoth},
    {0x308F, 0x309C, 23, kBoth},
    {0x309D, 0x309E, 22, kBoth},
    {0x309F, 0x309F, 23, kBoth},
    {0x30A0, 0x30A0, 24, kBoth},
    {0x30A1, 0x30A1, 22, kBoth},
    {0x30A2, 0x30A2, 24, kBoth},
    {0x30A3, 0x30A3, 22, kBoth},
    {0x30A4, 0x30A4, 24, kBoth},
    {0x30A5, 0x30A5, 22, kBoth},
    {0x30A6, 0x30A6, 24, kBoth},
    {0x30A7, 0x30A7, 22, kBoth},
    {0x30A8, 0x30A8, 24, kBoth},
    {0x30A9, 0x30A9, 22, kBoth},
    {0x30AA, 0x30C2, 24, kBoth},
    {0x30C3, 0x30C3, 22, kBoth},
    {0x30C4, 0x30E2, 24, kBoth},
    {0x30E3, 0x30E3, 22, kBoth},
    {0x30E4, 0x30E4, 24, kBoth},
    {0x30E5, 0x30E5, 22, kBoth},
    {0x30E6, 0x30E6, 24, kBoth},
    {0x30E7, 0x30E7, 22, kBoth},
    {0x30E8, 0x30ED, 24, kBoth},
    {0x30EE, 0x30EE, 22, kBoth},
    {0x30EF, 0x30F4, 24, kBoth},
    {0x30F5, 0x30F6, 22, kBoth},
    {0x30F7, 0x30FA, 24, kBoth},
    {0x30FB, 0x30FB, 15, kBoth},
    {0x30FC, 0x30FE, 22, kBoth},
    {0x30FF, 0x30FF, 24, kBoth},
    {0xA800, 0xA801, 28, kUpright},
    {0xA803, 0xA805, 28, kUpright},
    {0xA807, 0xA80A, 28, kUpright},
    {0xA80C, 0xA822, 28, kUpright},
    {0xF8B5, 0xF8B5, 11, kSideways},
    {0xF8B6, 0xF8B6, 13, kSideways},
    {0xF8B9, 0xF8B9, 15, kSideways},
    {0xF8BD, 0xF8BD, 18, kSideways},
    {0xF8BE, 0xF8BE, 7, kSideways},
    {0xF8BF, 0xF8BF, 10, kSideways},
    {0xFB00, 0xFE0F, 28, kUpright},
    {0xFE1A, 0xFE1F, 28, kUpright},
    {0xFE30, 0xFE31, 18, kSideways},
    {0xFE35, 0xFE35, 6, kSideways},
    {0xFE36, 0xFE36, 9, kSideways},
    {0xFE37, 0xFE37, 7, kSideways},
    {0xFE38, 0xFE38, 10, kSideways},
    {0xFE39, 0xFE39, 7, kSideways},
    {0xFE3A, 0xFE3A, 10, kSideways},
    {0xFE3B, 0xFE3B, 7, kSideways},
    {0xFE3C, 0xFE3C, 10, kSideways},
    {0xFE3D, 0xFE3D, 7, kSideways},
    {0xFE3E, 0xFE3E, 10, kSideways},
    {0xFE3F, 0xFE3F, 7, kSideways},
    {0xFE40, 0xFE40, 10, kSideways},
    {0xFE41, 0xFE41, 5, kSideways},
    {0xFE42, 0xFE42, 8, kSideways},
    {0xFE43, 0xFE43, 5, kSideways},
    {0xFE44, 0xFE44, 8, kSideways},
    {0xFE53, 0xFE53, 28, kUpright},
    {0xFE67, 0xFE67, 28, kUpright},
    {0xFE6C, 0xFEFE, 28, kUpright},
    {0xFEFF, 0xFEFF, 0, kBoth},
    {0xFF01, 0xFF01, 17, kBoth},
    {0xFF04, 0xFF04, 19, kBoth},
    {0xFF05, 0xFF05, 20, kBoth},
    {0xFF08, 0xFF08, 6, kBoth},
    {0xFF09, 0xFF09, 9, kBoth},
    {0xFF0C, 0xFF0C, 12, kBoth},
    {0xFF0E, 0xFF0E, 14, kBoth},
    {0xFF0F, 0xFF0F, 22, kBoth},
    {0xFF10, 0xFF19, 26, kBoth},
    {0xFF1A, 0xFF1B, 16, kUpright},
    {0xFF1F, 0xFF1F, 17, kBoth},
    {0xFF3B, 0xFF3B, 7, kBoth},
    {0xFF3D, 0xFF3D, 10, kBoth},
    {0xFF5B, 0xFF5B, 7, kBoth},
    {0xFF5D, 0xFF5D, 10, kBoth},
    {0xFF5E, 0xFF5E, 22, kBoth},
    {0xFF61, 0xFF65, 28, kUpright},
    {0xFF66, 0xFF9F, 24, kBoth},
    {0xFFE0, 0xFFE0, 20, kBoth},
    {0xFFE1, 0xFFE1, 19, kBoth},
    {0xFFE5, 0xFFE5, 19, kBoth},
    {0xFFFD, 0xFFFD, 28, kUpright},
    {0x10000, 0x1FFFF, 28, kUpright},
    {0x2FFFE, 0x2FFFF, 28, kUpright},
    {0x3FFFE, 0x10FFFF, 28, kUpright},
};
// Class 25 shares row 2 of the pair table with classes 4, 23 and 24, so unlisted code points are
// spaced just like hiragana and katakana.
constexpr uint32_t kDefaultEastAsianClass = 25;

// Each code point has one entry with a separate answer for upright and sideways text. New entries
// must keep the code-point order, or the halving search will miss them.
struct PunctuationEntry {
  uint32_t codePoint;
  uint8_t upright;
  uint8_t sideways;
};
// Every code point not listed is 3 (none) both ways.
constexpr PunctuationEntry kEastAsianPunctuation[] = {
    {0x2010, 1, 1}, {0x2018, 0, 0}, {0x2019, 2, 2}, {0x201C, 0, 0}, {0x201D, 2, 2}, {0x3001, 2, 2},
    {0x3002, 2, 2}, {0x3008, 0, 0}, {0x3009, 2, 2}, {0x300A, 0, 0}, {0x300B, 2, 2}, {0x300C, 0, 0},
    {0x300D, 2, 2}, {0x300E, 0, 0}, {0x300F, 2, 2}, {0x3010, 0, 0}, {0x3011, 2, 2}, {0x3014, 0, 0},
    {0x3015, 2, 2}, {0x3016, 0, 0}, {0x3017, 2, 2}, {0x3018, 0, 0}, {0x3019, 2, 2}, {0x301A, 0, 0},
    {0x301B, 2, 2}, {0x301D, 0, 0}, {0x301E, 2, 2}, {0x301F, 2, 2}, {0x30FB, 1, 1}, {0xF8B5, 2, 2},
    {0xF8B6, 2, 2}, {0xF8B9, 3, 1}, {0xF8BE, 0, 0}, {0xF8BF, 2, 2}, {0xFE35, 3, 0}, {0xFE36, 3, 2},
    {0xFE37, 3, 0}, {0xFE38, 3, 2}, {0xFE39, 3, 0}, {0xFE3A, 3, 2}, {0xFE3B, 3, 0}, {0xFE3C, 3, 2},
    {0xFE3D, 3, 0}, {0xFE3E, 3, 2}, {0xFE3F, 3, 0}, {0xFE40, 3, 2}, {0xFE41, 3, 0}, {0xFE42, 3, 2},
    {0xFE43, 3, 0}, {0xFE44, 3, 2}, {0xFF08, 0, 0}, {0xFF09, 2, 2}, {0xFF0C, 2, 2}, {0xFF0E, 2, 2},
    {0xFF1A, 1, 3}, {0xFF1B, 1, 3}, {0xFF3B, 0, 0}, {0xFF3D, 2, 2}, {0xFF5B, 0, 0}, {0xFF5D, 2, 2},
    {0xFF5F, 0, 0}, {0xFF60, 2, 2},
};

// Rows of the pair table by justification class 0 to 29.
constexpr uint8_t kClassRows[30] = {0, 0, 0, 0,  2,  3,  3,  3,  4, 4, 4, 5,  5, 6, 6,
                                    7, 8, 9, 10, 11, 12, 13, 14, 2, 2, 2, 15, 1, 1, 16};
// High nibble: the rule of the gap after the row's class; low nibble: the
// rule of the gap before the column's class.
constexpr uint8_t kPairTable[17][17] = {
    {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00},
    {0x00, 0x00, 0x03, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x30, 0x00, 0x30, 0x10, 0x00, 0x03, 0x03, 0x00},
    {0x00, 0x30, 0x10, 0x07, 0x10, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x10, 0x00},
    {0x00, 0x70, 0x70, 0x70, 0x00, 0x00, 0x00, 0x04, 0x04, 0x70, 0x70, 0x70, 0x70, 0x00, 0x70, 0x70, 0x00},
    {0x00, 0x60, 0x60, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x60, 0x60, 0x60, 0x60, 0x00, 0x60, 0x60, 0x00},
    {0x00, 0x50, 0x50, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x50, 0x00},
    {0x00, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x04, 0x04, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00},
    {0x00, 0x40, 0x40, 0x40, 0x40, 0x00, 0x00, 0x04, 0x04, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x00},
    {0x00, 0x30, 0x10, 0x40, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x10, 0x00},
    {0x00, 0x00, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x00, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x00, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x30, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x00, 0x10, 0x00},
    {0x00, 0x30, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x20, 0x10, 0x07, 0x00, 0x00, 0x00, 0x04, 0x04, 0x00, 0x10, 0x10, 0x10, 0x00, 0x10, 0x10, 0x00},
    {0x00, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
};
// Rules 1 to 7 of the pair table.
constexpr SpacingRule kEastAsianRules[7] = {
    {0, 0, 0, 2048, 0},    {0, 0, 0, 1024, 0},    {0, 256, 512, 1024, 0}, {1, 0, 512, 512, 1},
    {0, 0, 1024, 1024, 0}, {2, 0, 1024, 1024, 2}, {3, 0, 1024, 1024, 3},
};

// Names for the class numbers that the code tests directly. They must agree with the numbers in
// kEastAsianClasses and with the positions in kClassRows, and the range tests in
// eastAsianPrefersFitting depend on their order.
enum EastAsianClass : uint32_t {
  kEastAsianTab = 1,
  kEastAsianLineEnd = 2,
  kEastAsianOpeningCorner = 5,
  kEastAsianOpeningQuote = 7,
  kEastAsianLastKinsoku = 18,
  kEastAsianIdeographicSpace = 21,
  kEastAsianSmallKana = 22,
  kEastAsianAlphabetic = 28,
  kEastAsianSpace = 29,
};

// A class of 30 or more falls back to row 0. That row and the matching column hold only zeros, so
// such a class gets no pair rule on either side.
uint32_t rowOf(uint32_t c) { return c < std::size(kClassRows) ? kClassRows[c] : 0; }

// The rotation of the first entry decides for the whole cluster, so rotation must be stored in the
// buffer before this runs.
void classifyEastAsian(const Justifier*, RunBuffer& buffer, int64_t begin, int64_t end) {
  forEachCluster(buffer, begin, end, [&](int64_t first, int64_t clusterEnd) {
    const bool sideways = (entryField(buffer, first, kRotationField) & 1) != 0;
    uint32_t c = eastAsianClass(buffer.entries[first].code, sideways);
    // A space with a combining mark is handled as a letter and so loses both the spacing and the
    // white-space status of class 29. The ideographic space, class 21, is not changed this way.
    if (c == kEastAsianSpace && clusterEnd - first > 1) c = kEastAsianAlphabetic;
    setClass(buffer, first, clusterEnd, c);
  });
}
uint32_t eastAsianPunctuationSlot(const Justifier*, uint32_t codePoint, bool sideways) {
  return eastAsianPunctuationClass(codePoint, sideways);
}
// Class 29 also holds U+00A0 and the spaces from U+2000 to U+200A, so these count as white space
// along with U+0020. Tabs do not.
bool eastAsianIsWhiteSpace(const Justifier*, uint32_t c) {
  return c == kEastAsianLineEnd || c == kEastAsianIdeographicSpace || c == kEastAsianSpace;
}
// Unlike the space policy, this one lets tracking follow any kind of space; just tabs on either
// side and a line end on the right prevent it.
bool eastAsianAllowsTracking(const Justifier*, uint32_t c, uint32_t n, uint32_t) {
  return !(c == kEastAsianTab || n == kEastAsianTab || n == kEastAsianLineEnd);
}
// With side 0, c is the left cluster and n follows it; otherwise c is the right cluster and n
// precedes it. Take a letter (class 28, row 1) before an ideograph (class 25, row 2): the cell is
// 0x03, so the letter gets null from side 0 and the ideograph gets rule 3, with amounts 256, 512
// and 1024, from the other side. In the reverse order the cell is 0x30, and the ideograph again
// carries the gap.
const SpacingRule* eastAsianPairRule(const Justifier*, uint32_t c, uint32_t n, uint32_t side) {
  const uint32_t rule =
      side == 0 ? kPairTable[rowOf(c)][rowOf(n)] >> 4 : kPairTable[rowOf(n)][rowOf(c)] & 0x0F;
  // Rule numbers start at 1 because 0 in the table means no rule, hence the shift by one. The
  // rules are constants, so setSpaceRule and setLetterSpacing have no effect on them.
  return rule == 0 ? nullptr : &kEastAsianRules[rule - 1];
}
// Positions outside the buffer read as a line end. That class is neither an opening nor a closing
// one below, so a break at the very end of the text raises no objection.
uint32_t classAt(const RunBuffer& buffer, int64_t i) {
  if (i < 0 || i >= buffer.count) return kEastAsianLineEnd;
  return entryField(buffer, i, kJustificationClassField);
}
// Style 2 compares costs and style 1 takes the fitting break every time. Any other style takes it
// too, unless it would start the next line with an opening bracket or the overflowing line would
// end in one of the closing classes; then the overflowing line wins if it can be squeezed into the
// width.
bool eastAsianPrefersFitting(const Justifier* justifier, const LineState& fitting, int64_t fittingEnd,
                             const LineState& overflow, int64_t overflowEnd, int32_t width,
                             const RunBuffer& buffer) {
  if (justifier->style == 2) return costPrefersFitting(fitting, overflow, width);
  if (justifier->style == 1) return true;
  // fittingEnd is the first entry after the fitting line, so this is the class that would open the
  // next line.
  const uint32_t next = classAt(buffer, fittingEnd);
  const uint32_t last = classAt(buffer, overflowEnd - 1);
  const bool opensNext = next >= kEastAsianOpeningCorner && next <= kEastAsianOpeningQuote;
  // Classes 5 to 18 take in, for example, U+3001 (11), U+30FB (15) and U+2026 (18). Small kana
  // need their own test because classes 19 to 21 lie between and do not count.
  const bool closesLast =
      last == kEastAsianSmallKana || (last >= kEastAsianOpeningCorner && last <= kEastAsianLastKinsoku);
  if (!opensNext && !closesLast) return true;
  // Only an impossible squeeze sends the choice back to the fitting break; any attainable cost,
  // however high, is accepted.
  return adjustmentCost(overflow, width) == kUnattainableSqueeze;
}

}  // namespace

// Finds the first range that starts after the code point and steps back one, which gives the only
// range that could hold it. For U+03A2 that is 0xB1 to 0x3A1, which ends too early, so the answer
// is the default class 25.
uint32_t eastAsianClass(uint32_t codePoint, bool sideways) {
  const ClassRange* range =
      std::upper_bound(std::begin(kEastAsianClasses), std::end(kEastAsianClasses), codePoint,
                       [](uint32_t c, const ClassRange& r) { return c < r.first; });
  // The table begins at 0, so some range always starts at or before the code point; the test keeps
  // the step back inside the array should the first range ever change.
  if (range == std::begin(kEastAsianClasses)) return kDefaultEastAsianClass;
  --range;
  if (codePoint > range->last) return kDefaultEastAsianClass;
  const uint8_t wanted = sideways ? kSideways : kUpright;
  // A range that does not apply to the orientation counts as unlisted: 'A' is class 28 upright but
  // 25 sideways, and U+FE35 is 25 upright but 6 sideways.
  return (range->validity & wanted) != 0 ? range->justificationClass : kDefaultEastAsianClass;
}

// Needs an exact match, since lower_bound stops at the next higher entry when the code point is
// missing. U+FF1A gives 1 upright and 3 sideways.
uint32_t eastAsianPunctuationClass(uint32_t codePoint, bool sideways) {
  const PunctuationEntry* entry =
      std::lower_bound(std::begin(kEastAsianPunctuation), std::end(kEastAsianPunctuation), codePoint,
                       [](const PunctuationEntry& e, uint32_t c) { return e.codePoint < c; });
  if (entry == std::end(kEastAsianPunctuation) || entry->codePoint != codePoint) return 3;
  return sideways ? entry->sideways : entry->upright;
}

// The locale is read only during the call and is not kept. It sets the French style and the letter
// spacing; both can be replaced afterwards through setStyle and setLetterSpacing. Returns null if
// the allocation failed.
Justifier* newSpaceJustifier(MemoryServices& services, Status& status, std::string_view locale) {
  Justifier* justifier = newJustifier(services, status, kSpaceJustifierComponent);
  if (justifier == nullptr) return nullptr;
  justifier->classify = classifySpaces;
  justifier->isWhiteSpace = spaceIsWhiteSpace;
  justifier->allowsTracking = spaceAllowsTracking;
  justifier->ownRule = spaceOwnRule;
  justifier->pairRule = spacePairRule;
  justifier->preferFitting = spacePrefersFitting;
  justifier->style = isLanguage(locale, "fr") ? 1 : 0;
  // Each rule reads bucket, minimum, optimum, maximum, bucket. Fixed and narrow spaces have three
  // equal amounts and so no room to move, while an ordinary space may go from 1024 to 3072 around
  // its optimum of 2048. The buckets match those chosen in setSpaceRule.
  justifier->spaceRules[kFixedSpaceRule] = {1, 2048, 2048, 2048, 1};
  justifier->spaceRules[kSpaceRule] = {0, 1024, 2048, 3072, 0};
  justifier->spaceRules[kNarrowSpaceRule] = {1, 1024, 1024, 1024, 1};
  // Thai and Lao are written without spaces between words, so a line may offer few spaces to
  // widen; a maximum of 2048 lets the gaps between letters take up the slack. For other languages
  // all three amounts are zero.
  const bool letterJustified = isLanguage(locale, "th") || isLanguage(locale, "lo");
  justifier->letterSpacing = {2, 0, 0, letterJustified ? 2048 : 0, 2};
  return justifier;
}

// The locale is ignored. No own rule is assigned, as spacing comes from the pair table, and the
// style is left for setStyle to choose.
Justifier* newEastAsianJustifier(MemoryServices& services, Status& status, std::string_view) {
  Justifier* justifier = newJustifier(services, status, kEastAsianJustifierComponent);
  if (justifier == nullptr) return nullptr;
  justifier->punctuationClass = eastAsianPunctuationSlot;
  justifier->classify = classifyEastAsian;
  justifier->isWhiteSpace = eastAsianIsWhiteSpace;
  justifier->allowsTracking = eastAsianAllowsTracking;
  justifier->pairRule = eastAsianPairRule;
  justifier->preferFitting = eastAsianPrefersFitting;
  return justifier;
}

// Null is accepted, and a justifier without services is left alone. The block is released without
// running a destructor, so Justifier must not gain a member that needs one. Rule pointers obtained
// from a space justifier are invalid afterwards.
void freeJustifier(Justifier* justifier) {
  if (justifier == nullptr || justifier->services == nullptr) return;
  justifier->services->release(justifier->services, justifier);
}

// Replaces the kJustifyAllButLast that newJustifier sets; the value is stored unchecked.
void setJustificationMode(Justifier& justifier, uint32_t mode) { justifier.mode = mode; }
// The meaning depends on the policy: for the space justifier any nonzero value turns on the French
// spaces, while the East Asian one distinguishes 1, 2 and the rest when it compares breaks.
void setStyle(Justifier& justifier, uint8_t style) { justifier.style = style; }

// An index beyond the table is ignored without notice. The amounts are stored as given, so the
// caller must keep minimum, optimum and maximum in ascending order.
void setSpaceRule(Justifier& justifier, uint32_t index, int32_t minimum, int32_t optimum, int32_t maximum) {
  if (index >= std::size(justifier.spaceRules)) return;
  // Keeps ordinary spaces in bucket 0, which adjustmentCost counts, and the other two in bucket 1,
  // which it steps over.
  const int32_t bucket = index == kSpaceRule ? 0 : 1;
  justifier.spaceRules[index] = {bucket, minimum, optimum, maximum, bucket};
}

// Replaces all three amounts at once, including the Thai and Lao maximum, and keeps the rule in
// bucket 2. Only the space policy reads it.
void setLetterSpacing(Justifier& justifier, int32_t minimum, int32_t optimum, int32_t maximum) {
  justifier.letterSpacing = {2, minimum, optimum, maximum, 2};
}

// Spends the difference in width on the even buckets in order, each used-up bucket costing 2048.
// To widen a line from 900 to 1000 with stretch totals of 80 in bucket 0 and 40 in bucket 2,
// bucket 0 is used up for 2048 and leaves 20, so the cost is 2048 plus div11(20, 40).
int32_t adjustmentCost(const LineState& state, int32_t width) {
  // Leaving here on equal widths guarantees a remainder above zero when the loop starts.
  if (width == state.width) return 0;
  const bool stretching = width > state.width;
  const int32_t* totals = stretching ? state.stretch : state.shrink;
  // Widened before subtracting, so that widths far apart cannot overflow 32 bits.
  int64_t remainder = stretching ? int64_t(width) - state.width : int64_t(state.width) - width;
  int64_t cost = 0;
  for (int32_t bucket = 0; bucket < kBucketCount; bucket += 2) {
    const int64_t total = totals[bucket];
    // The remainder is positive here, so a total above it cannot be zero and the division is
    // defined. Being smaller than a 32-bit total, the remainder also survives the narrowing.
    if (total > remainder) return int32_t(cost + div11(int32_t(remainder), int32_t(total)));
    // An empty bucket is charged in full as well, so a line that has to reach bucket 2 never costs
    // less than one that bucket 0 can satisfy.
    cost += 2048;
    remainder -= total;
    if (remainder <= 0) return int32_t(cost);
  }
  // Reached when the visited buckets together cannot cover the difference. The two values differ
  // by direction because eastAsianPrefersFitting looks for the failed squeeze in particular.
  return stretching ? kUnattainableStretch : kUnattainableSqueeze;
}

}  // namespace cts
