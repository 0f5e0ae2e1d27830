// The break sets as sorted tables searched by binary search.
#include "textfields/LineBreaking.h"

#include <algorithm>
#include <array>

#include "player/util/CodePages.h"

namespace text {

namespace {

// A sorted set of closed ranges.
struct Range {
  // Both ends belong to the range, so a single code is stored with first equal to last.
  uint16_t first, last;
};

// Needs the ranges sorted by first and disjoint, because only one range is ever checked. An entry
// added out of order makes the search miss codes without any error.
template <size_t N>
bool inSet(const std::array<Range, N>& set, uint16_t code) {
  // Finds the first range that starts above the code, which leaves the range just before it as the
  // only one that can hold the code.
  auto it =
      std::upper_bound(set.begin(), set.end(), code, [](uint16_t c, const Range& r) { return c < r.first; });
  // At begin() the code lies below every range. For 0x17D8 in kNoBreakBefore the search stops at
  // 0x2007 and the range before it ends at 0x17DA, so the code is in; 0x17DB reaches the same
  // range and is out.
  return it != set.begin() && code <= (it - 1)->last;
}

constexpr Range one(uint16_t c) { return {c, c}; }

// The size is written out, so it must follow the list: with too few entries the array would end in
// {0, 0} ranges, which break the sort order inSet relies on.
constexpr std::array<Range, 44> kNoBreakAfter{{
    one(0x0028), one(0x005B), one(0x007B), one(0x00A0), one(0x0F0C), one(0x0F3A), one(0x0F3C), one(0x169B),
    one(0x2007), one(0x2011), one(0x201A), one(0x201E), one(0x202F), one(0x2045), one(0x207D), one(0x208D),
    one(0x2329), one(0x3008), one(0x300A), one(0x300C), one(0x300E), one(0x3010), one(0x3014), one(0x3016),
    one(0x3018), one(0x301A), one(0x301D), one(0xFD3E), one(0xFE35), one(0xFE37), one(0xFE39), one(0xFE3B),
    one(0xFE3D), one(0xFE3F), one(0xFE41), one(0xFE43), one(0xFE59), one(0xFE5B), one(0xFE5D), one(0xFEFF),
    one(0xFF08), one(0xFF3B), one(0xFF5B), one(0xFF62),
}};

// Codes such as 0x00A0, 0x2011 and 0xFEFF stand in both this set and kNoBreakAfter, so the sets
// refuse a break on either side of them.
constexpr auto kNoBreakBefore = std::to_array<Range>({
    one(0x0021), one(0x0029), one(0x002C),      one(0x002E),      one(0x003A),      one(0x003B), one(0x003F),
    one(0x005D), one(0x007D), one(0x00A0),      one(0x0589),      one(0x0E5A),      one(0x0E5B), one(0x0F0C),
    one(0x0F3B), one(0x0F3D), one(0x169C),      one(0x17D4),      {0x17D6, 0x17DA}, one(0x2007), one(0x2011),
    one(0x202F), one(0x203C), one(0x2044),      one(0x2046),      one(0x207E),      one(0x208E), one(0x232A),
    one(0x3001), one(0x3002), one(0x3005),      one(0x3009),      one(0x300B),      one(0x300D), one(0x300F),
    one(0x3011), one(0x3015), one(0x3017),      one(0x3019),      one(0x301B),      one(0x301C), one(0x301E),
    one(0x301F), one(0x3041), one(0x3043),      one(0x3045),      one(0x3047),      one(0x3049), one(0x3063),
    one(0x3083), one(0x3085), one(0x3087),      one(0x308E),      {0x309B, 0x309E}, one(0x30A1), one(0x30A3),
    one(0x30A5), one(0x30A7), one(0x30A9),      one(0x30C3),      one(0x30E3),      one(0x30E5), one(0x30E7),
    one(0x30EE), one(0x30F5), one(0x30F6),      one(0x30FB),      one(0x30FD),      one(0xFD3F), one(0xFE36),
    one(0xFE38), one(0xFE3A), one(0xFE3C),      one(0xFE3E),      one(0xFE40),      one(0xFE42), one(0xFE44),
    one(0xFE50), one(0xFE52), {0xFE54, 0xFE57}, one(0xFE5A),      one(0xFE5C),      one(0xFE5E), one(0xFEFF),
    one(0xFF01), one(0xFF09), one(0xFF0C),      one(0xFF0E),      one(0xFF1A),      one(0xFF1B), one(0xFF1F),
    one(0xFF3D), one(0xFF5D), one(0xFF61),      {0xFF63, 0xFF65}, {0xFF67, 0xFF70}, one(0xFF9E), one(0xFF9F),
});

// Looked up for the unit after a digit only; after anything else these units may start a line
// unless kNoBreakBefore holds them.
constexpr auto kPostfixAfterDigit = std::to_array<Range>({
    one(0x0025),
    one(0x00A2),
    one(0x00B0),
    {0x2030, 0x2037},
    one(0x20A7),
    one(0x2103),
    one(0x2109),
    one(0x2126),
    one(0xFE6A),
    one(0xFF05),
    one(0xFFE0),
});

// Looked up for the unit before a digit. The ranges leave out 0x20A7 on purpose of the lookup:
// that code is in kPostfixAfterDigit instead.
constexpr auto kPrefixBeforeDigit = std::to_array<Range>({
    one(0x0024), one(0x002B), one(0x002D), one(0x005C),      {0x00A3, 0x00A5}, one(0x00B1), one(0x09F2),
    one(0x09F3), one(0x0E3F), one(0x17DB), {0x20A0, 0x20A6}, {0x20A8, 0x20AF}, one(0x2116), one(0x2212),
    one(0x2213), one(0xFE69), one(0xFF04), one(0xFFE1),      one(0xFFE5),      one(0xFFE6),
});

// The sets of the Japanese double-byte code page.
constexpr auto kPageNoBreakAfter = std::to_array<Range>({
    one(0x24),   one(0x28),   one(0x5B),   one(0x5C),        one(0x7B),   one(0xA2),   one(0x8165),
    one(0x8167), one(0x8169), one(0x816B), one(0x816D),      one(0x816F), one(0x8171), one(0x8173),
    one(0x8175), one(0x8177), one(0x8179), {0x818F, 0x8190}, one(0x8192),
});

// Single bytes sort before the double-byte codes because both are compared as plain 16-bit values,
// high byte first.
constexpr auto kPageNoBreakBefore = std::to_array<Range>({
    one(0x21),   one(0x25),   one(0x29),    one(0x2C),   one(0x2E),   one(0x3F),        one(0x5D),
    one(0x7D),   one(0xA1),   {0xA3, 0xB0}, one(0xDE),   one(0xDF),   {0x8141, 0x814B}, {0x8152, 0x8155},
    one(0x8158), one(0x815B), one(0x8166),  one(0x8168), one(0x816A), one(0x816C),      one(0x816E),
    one(0x8170), one(0x8172), one(0x8174),  one(0x8176), one(0x8178), one(0x817A),      {0x818B, 0x818E},
    one(0x8191), one(0x8193), one(0x81F1),  one(0x829F), one(0x82A1), one(0x82A3),      one(0x82A5),
    one(0x82A7), one(0x82C1), one(0x82E1),  one(0x82E3), one(0x82E5), one(0x82EC),      one(0x8340),
    one(0x8342), one(0x8344), one(0x8346),  one(0x8348), one(0x8362), one(0x8383),      one(0x8385),
    one(0x8387), one(0x838E), one(0x8395),  one(0x8396),
});

// The first range and 0x8193 are in kPageNoBreakBefore too and are refused after any code; the two
// 0x87 ranges are refused only after a digit.
constexpr auto kPagePostfixAfterDigit = std::to_array<Range>({
    {0x818B, 0x818E},
    one(0x8193),
    {0x879F, 0x87B5},
    {0x87BD, 0x87C1},
});

constexpr auto kPagePrefixBeforeDigit = std::to_array<Range>({
    one(0x8160),
    {0x818F, 0x8192},
    one(0x8197),
    {0x81E5, 0x81E8},
});

// ASCII digits only: a full-width digit such as 0xFF10 does not bind a prefix or postfix.
bool isDigit(uint16_t c) { return c >= '0' && c <= '9'; }
bool isSpaceOrHyphen(uint16_t c) { return c == ' ' || c == '-'; }

// The three tests shared by Unicode and code-page text.
template <size_t A, size_t B, size_t C, size_t D>
bool breakBySets(uint16_t prev, uint16_t next, const std::array<Range, A>& noAfter,
                 const std::array<Range, B>& noBefore, const std::array<Range, C>& prefix,
                 const std::array<Range, D>& postfix) {
  // Either side can forbid the break by itself, whatever the other is, so this comes before the
  // digit rules.
  if (inSet(noAfter, prev) || inSet(noBefore, next)) return false;
  // Keeps a prefix with its number: 0xFF04 before '5' gives no break, while 0xFF04 before an
  // ideograph passes on to the next test.
  if (isDigit(next) && inSet(prefix, prev)) return false;
  // The postfix set matters only after a digit: '5' then 0xFF05 stays together, but 0x3042 then
  // 0xFF05 may be broken.
  if (!isDigit(prev)) return true;
  return !inSet(postfix, next);
}

}  // namespace

// Units from 0x500 to 0x52F fall between the ranges and so count as not Western.
bool isWesternUnit(char16_t unit) {
  return unit < 0x500 || (unit >= 0x530 && unit <= 0x5FF) || (unit >= 0x1E00 && unit <= 0x22FF);
}

// One unit outside the Western ranges is enough to use the sets: 'A' before 0x3042 may be broken
// without a space, 'A' before 0x3002 may not.
bool canBreakUnicode(char16_t prev, char16_t next) {
  if (isWesternUnit(prev) && isWesternUnit(next)) return isSpaceOrHyphen(prev) || isSpaceOrHyphen(next);
  return breakBySets(prev, next, kNoBreakAfter, kNoBreakBefore, kPrefixBeforeDigit, kPostfixAfterDigit);
}

bool canBreakCodePage(uint16_t prev, uint16_t next, bool fontIsShiftJis, bool systemIsDoubleByte) {
  // The fallback looks at prev alone, so here a space or hyphen in next does not open a break
  // before it. One code above 0x7F on either side is enough to reach the page's sets.
  if (!fontIsShiftJis || !systemIsDoubleByte || (prev <= 0x7F && next <= 0x7F)) return isSpaceOrHyphen(prev);
  return breakBySets(prev, next, kPageNoBreakAfter, kPageNoBreakBefore, kPagePrefixBeforeDigit,
                     kPagePostfixAfterDigit);
}

// The flags for the font and the system count only for code-page text; with unicode set they are
// ignored.
bool canBreakBetween(uint16_t prev, uint16_t next, bool unicode, bool fontIsShiftJis,
                     bool systemIsDoubleByte) {
  if (!unicode) return canBreakCodePage(prev, next, fontIsShiftJis, systemIsDoubleByte);
  if (!isWesternUnit(prev) || !isWesternUnit(next)) return canBreakUnicode(prev, next);
  return isSpaceOrHyphen(prev) || isSpaceOrHyphen(next);
}

// Differs from canBreakBetween only for two Western units with a hyphen in next: 'a' then '-' is a
// break there and not here, while '-' then 'a' is one in both.
bool canBreakBeforeSpace(uint16_t prev, uint16_t next, bool unicode, bool fontIsShiftJis,
                         bool systemIsDoubleByte) {
  if (!unicode) return canBreakCodePage(prev, next, fontIsShiftJis, systemIsDoubleByte);
  if (!isWesternUnit(prev) || !isWesternUnit(next)) return canBreakUnicode(prev, next);
  return isSpaceOrHyphen(prev) || next == ' ';
}

// Asks the platform about each candidate and stops at the first lead byte; a single-byte code page
// runs through all 126 values and gives false.
bool systemCodePageIsDoubleByte() {
  // Every double-byte East Asian page has lead bytes in 0x81..0xFE.
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    if (platform::isDbcsLeadByte(uint8_t(lead))) return true;
  }
  return false;
}

}  // namespace text
