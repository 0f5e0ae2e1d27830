// The lookups over the generated Unicode tables and the two break walks.
//
// Values that share a table sit in different bits of an entry's high 11:
// line-break class in bits 25-31 with the word-break class in 21-24, the
// grapheme class in 28-31 with the script in 21-27. Hangul syllables are
// stored once as H2 and LV and told apart here by their place in the block.
#include "text/engine/fonts/UnicodeData.h"

#include <array>
#include <iterator>

#include "base/UnicodeUtils.h"

namespace cts {
namespace {

#include "text/engine/fonts/UnicodeTables.inc"

uint32_t lookup(const RangeTable& t, uint32_t codePoint) {
  if (codePoint < 256 && t.latin1 != nullptr) return t.latin1[codePoint];
  if (codePoint >= 0x10000 || t.blocks == nullptr)
    return UCD_RangeLookup(t.entries, t.firstWindowEnd, t.secondWindowEnd, t.count, codePoint);
  // The entry at low covers the block's first code point and the one at
  // high - 1 the next block's, so the answer lies between them.
  const uint32_t block = codePoint >> kRangeBlockShift;
  int32_t low = t.blocks[block], high = int32_t(t.blocks[block + 1]) + 1;
  while (high - low > 1) {
    const int32_t middle = low + (high - low) / 2;
    if ((t.entries[middle] & kRangeStartMask) <= codePoint) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return t.entries[low];
}
uint32_t field(uint32_t entry, int shift, uint32_t mask) { return (entry >> shift) & mask; }

constexpr uint32_t kHangulFirst = 0xAC00, kHangulLast = 0xD7A3;
constexpr uint32_t kHangulTCount = 28;
bool isLVSyllable(uint32_t codePoint) { return (codePoint - kHangulFirst) % kHangulTCount == 0; }

// Line-break pair actions, by the class before (rows OP to CB) and the class
// after (columns OP to BK).
enum PairAction : uint8_t { kNoBreak = 0, kBreak = 1, kBreakAfterSpaces = 2, kBreakWithoutSpaces = 3 };
constexpr int kPairRows = 27, kPairColumns = 28;
constexpr const char* kPairRowText[kPairRows] = {
    "0000000000000000000000000000", "1022000022111122110201111110", "0022200022222222220202222220",
    "2022200022222222220202222220", "1022200011111122110201111110", "1022200011111122110201111110",
    "1022200011211122110201111110", "1022200011221122110201111110", "2022200011222122110202222210",
    "2022200011221122110201111110", "1022200022221222110201111110", "1022200011221222110201111110",
    "1022200012111222110201111110", "1022200011111222110201111110", "1021200011211122110201111110",
    "1021200011111122110201111110", "2022200022222222220202222210", "1022200011111122100201111110",
    "1311133311111111110131111110", "1022200011221222110201111110", "2022200022222222220202222220",
    "1022200012111222110201112210", "1022200012111222110201111210", "1022200012111222110202222110",
    "1022200012111222110201112210", "1022200012111222110201111210", "1022100011111111110201111110",
};

// The rows packed as the table is kept: 7 bytes a row, four two-bit actions
// a byte, the first column in the high bits.
constexpr std::array<uint8_t, kPairRows * 7> packPairTable() {
  std::array<uint8_t, kPairRows * 7> packed{};
  for (int row = 0; row < kPairRows; ++row)
    for (int column = 0; column < kPairColumns; ++column) {
      const uint8_t action = uint8_t(kPairRowText[row][column] - '0');
      packed[row * 7 + column / 4] |= uint8_t(action << (6 - 2 * (column % 4)));
    }
  return packed;
}
constexpr std::array<uint8_t, kPairRows* 7> kLineBreakPairs = packPairTable();

uint32_t pairAction(uint32_t before, uint32_t after) {
  return (kLineBreakPairs[before * 7 + after / 4] >> (6 - 2 * (after % 4))) & 3;
}

// The word-boundary automaton by state (0 to 17) and word-break class.
// 18 ends the word before the character, 19 at the remembered position; bit
// 0x80 remembers the character's position before going to the state.
constexpr int kWordStart = 13;
constexpr uint8_t kWordEndHere = 18, kWordEndRemembered = 19, kWordRemember = 0x80;
constexpr uint8_t kWordAutomaton[18][13] = {
    {0, 0, 2, 3, 18, 18, 6, 18, 18, 18, 0, 18, 18},
    {18, 1, 18, 18, 18, 18, 18, 18, 18, 18, 1, 18, 18},
    {0, 2, 2, 18, 18, 18, 18, 18, 18, 18, 2, 18, 18},
    {0, 3, 18, 3, 142, 18, 6, 18, 18, 18, 3, 143, 18},
    {18, 4, 18, 18, 18, 18, 18, 18, 18, 18, 4, 18, 18},
    {18, 5, 18, 18, 18, 18, 18, 18, 18, 18, 5, 18, 18},
    {0, 6, 18, 3, 18, 144, 6, 18, 18, 18, 6, 145, 18},
    {18, 7, 18, 18, 18, 18, 18, 18, 18, 18, 7, 18, 18},
    {18, 18, 18, 18, 18, 18, 18, 18, 18, 9, 18, 18, 18},
    {18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18},
    {18, 1, 18, 18, 18, 18, 18, 18, 18, 18, 10, 18, 18},
    {18, 11, 18, 18, 18, 18, 18, 18, 18, 18, 11, 18, 18},
    {18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18, 18},
    {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
    {19, 14, 19, 3, 19, 19, 19, 19, 19, 19, 14, 19, 19},
    {19, 15, 19, 3, 19, 19, 19, 19, 19, 19, 15, 19, 19},
    {19, 16, 19, 19, 19, 19, 6, 19, 19, 19, 16, 19, 19},
    {19, 17, 19, 19, 19, 19, 6, 19, 19, 19, 17, 19, 19},
};

// Case-mapping entries: kind in bits 29-31, an 8-bit index in 21-28.
enum CaseKind : uint32_t {
  kCaseNone = 0,
  kCaseEvenUpper = 1,  // pairs (c, c + 1) with c even: c upper, c + 1 lower
  kCaseOddUpper = 2,   // the same with c odd
  kCaseTriple = 3,     // upper, title, lower; the index is the place in the triple
  kCaseLower = 4,      // a lower-case letter whose upper is c - delta
  kCaseUpper = 5,      // an upper-case letter whose lower is c + delta
  kCaseSpecial = 6,    // a special entry with runs in the expansion list
  kCaseNoEntry = 7,
};

enum class CaseDirection { kUpper, kLower };

int32_t writeOne(uint32_t out[3], uint32_t codePoint) {
  out[0] = codePoint;
  return 1;
}

int32_t mapCase(uint32_t c, uint32_t conditions, uint32_t out[3], CaseDirection direction) {
  const uint32_t entry = lookup(kCaseTable, c);
  const uint32_t index = field(entry, 21, 0xFF);
  const bool upper = direction == CaseDirection::kUpper;
  switch (CaseKind(entry >> 29)) {
    case kCaseNone:
      return writeOne(out, c);
    case kCaseEvenUpper:
      return writeOne(out, upper ? c & ~1u : c | 1u);
    case kCaseOddUpper:
      if (c % 2 == 1) return writeOne(out, upper ? c : c + 1);
      return writeOne(out, upper ? c - 1 : c);
    case kCaseTriple:
      return writeOne(out, c - index + (upper ? 0 : 2));
    case kCaseLower:
      return writeOne(out, upper ? uint32_t(int64_t(c) - kCaseDeltas[index]) : c);
    case kCaseUpper:
      return writeOne(out, upper ? c : uint32_t(int64_t(c) + kCaseDeltas[index]));
    case kCaseSpecial: {
      // A chain of entries (simple, then full, then Turkic where they
      // exist): each names in its top bits the conditions that move on.
      uint32_t at = index, special = kCaseSpecials[at];
      while ((special >> 28) & conditions) special = kCaseSpecials[++at];
      const uint32_t upperCount = field(special, 26, 3), titleCount = field(special, 24, 3);
      const uint32_t lowerCount = field(special, 22, 3);
      const uint16_t* run = kCaseExpansions + (special & 0xFFFF);
      uint32_t count = upperCount;
      if (!upper) run += upperCount + titleCount, count = lowerCount;
      if (count == 0) return writeOne(out, c);
      for (uint32_t i = 0; i < count; ++i) out[i] = run[i];
      return int32_t(count);
    }
    case kCaseNoEntry:
      return 0;
  }
  return 0;
}

constexpr uint32_t kTrieHasChildren = 0x80000000;
constexpr uint32_t kTrieResultMask = 0x1FFFFF;

}  // namespace

uint32_t UCD_RangeLookup(const uint32_t* table, int32_t firstWindowEnd, int32_t secondWindowEnd,
                         int32_t count, uint32_t codePoint) {
  int32_t low = 0, high = firstWindowEnd;
  if (codePoint >= 256) {
    low = secondWindowEnd - 1, high = count;
  } else if (codePoint >= 128) {
    low = firstWindowEnd - 1, high = secondWindowEnd;
  }
  if (low < 0) low = 0;
  if (low >= high || (table[low] & kRangeStartMask) > codePoint) return 0;
  // The last entry of the window that starts at or before the code point.
  while (high - low > 1) {
    const int32_t middle = low + (high - low) / 2;
    if ((table[middle] & kRangeStartMask) <= codePoint) {
      low = middle;
    } else {
      high = middle;
    }
  }
  return table[low];
}

uint32_t UCD_FindMasked(const uint32_t* words, int32_t count, uint32_t mask, uint32_t key,
                        uint32_t defaultValue) {
  int32_t low = 0, high = count;
  while (low < high) {
    const int32_t middle = low + (high - low) / 2;
    const uint32_t k = words[middle] & mask;
    if (k == key) return words[middle];
    if (k < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return defaultValue;
}

uint32_t UCD_GeneralCategory(uint32_t codePoint) {
  const uint32_t value = lookup(kGeneralCategoryTable, codePoint) >> 26;
  const bool odd = codePoint & 1;
  if (value == 1) return odd ? kCategoryLl : kCategoryLu;
  if (value == 2) return odd ? kCategoryLu : kCategoryLl;
  return value;
}

int32_t UCD_IsNonspacingMark(uint32_t codePoint) { return UCD_GeneralCategory(codePoint) == kCategoryMn; }

uint32_t UCD_LineBreakClass(uint32_t codePoint) {
  const uint32_t value = field(lookup(kLineBreakTable, codePoint), 25, 0x7F);
  if (value == kLineBreakH2 && !isLVSyllable(codePoint)) return kLineBreakH3;
  return value;
}

uint32_t UCD_WordBreakClass(uint32_t codePoint) { return field(lookup(kLineBreakTable, codePoint), 21, 0xF); }

uint32_t UCD_GraphemeBreakClass(uint32_t codePoint) {
  const uint32_t value = lookup(kGraphemeScriptTable, codePoint) >> 28;
  if (value == kGraphemeLV && !isLVSyllable(codePoint)) return kGraphemeLVT;
  return value;
}

uint32_t UCD_ScriptCode(uint32_t codePoint) {
  return field(lookup(kGraphemeScriptTable, codePoint), 21, 0x7F);
}
uint32_t UCD_BidiClass(uint32_t codePoint) { return field(lookup(kBidiTable, codePoint), 21, 0x7F); }
uint32_t UCD_JoiningType(uint32_t codePoint) { return field(lookup(kJoiningTable, codePoint), 21, 0x7F); }
int32_t UCD_IsWide(uint32_t codePoint) { return int32_t(field(lookup(kWideTable, codePoint), 21, 1)); }
int32_t UCD_IsWhiteSpace(uint32_t codePoint) {
  return int32_t(field(lookup(kWhiteSpaceTable, codePoint), 21, 1));
}
int32_t UCD_IsIgnorable(uint32_t codePoint) {
  return int32_t(field(lookup(kIgnorableTable, codePoint), 21, 1));
}
int32_t UCD_IsVariationSelector(uint32_t codePoint) {
  return int32_t(field(lookup(kIgnorableTable, codePoint), 22, 1));
}

uint32_t UCD_MirroredChar(uint32_t codePoint) {
  if (codePoint > 0xFFFF) return codePoint;
  // Pairs (c, c + 1) are kept by their first code point.
  const auto inAdjacent = [](uint32_t c) {
    int32_t low = 0, high = int32_t(std::size(kAdjacentMirrors));
    while (low < high) {
      const int32_t middle = low + (high - low) / 2;
      if (kAdjacentMirrors[middle] == c) return true;
      if (kAdjacentMirrors[middle] < c) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    return false;
  };
  if (inAdjacent(codePoint)) return codePoint + 1;
  if (codePoint > 0 && inAdjacent(codePoint - 1)) return codePoint - 1;
  const uint32_t other =
      UCD_FindMasked(kOtherMirrors, int32_t(std::size(kOtherMirrors)), 0xFFFF, codePoint, codePoint << 16);
  return other >> 16;
}

int32_t UCD_ToUpper(uint32_t codePoint, uint32_t conditions, uint32_t out[3]) {
  return mapCase(codePoint, conditions, out, CaseDirection::kUpper);
}

int32_t UCD_ToLower(uint32_t codePoint, uint32_t conditions, uint32_t out[3]) {
  return mapCase(codePoint, conditions, out, CaseDirection::kLower);
}

int32_t UCD_ComposeHangul(const uint32_t* codePoints, int32_t count) {
  constexpr uint32_t kLFirst = 0x1100, kLLast = 0x1112, kVFirst = 0x1161, kVLast = 0x1175;
  // U+11A7 is the base of the trailing jamo, not one of them.
  constexpr uint32_t kTBase = 0x11A7, kTLast = 0x11C2;
  const auto isL = [&](uint32_t c) { return c >= kLFirst && c <= kLLast; };
  const auto isV = [&](uint32_t c) { return c >= kVFirst && c <= kVLast; };
  const auto isT = [&](uint32_t c) { return c > kTBase && c <= kTLast; };
  const auto lv = [&](uint32_t l, uint32_t v) {
    return kHangulFirst + (l - kLFirst) * 588 + (v - kVFirst) * kHangulTCount;
  };
  if (count == 3 && isL(codePoints[0]) && isV(codePoints[1]) && isT(codePoints[2]))
    return int32_t(lv(codePoints[0], codePoints[1]) + codePoints[2] - kTBase);
  if (count != 2) return -1;
  if (isL(codePoints[0]) && isV(codePoints[1])) return int32_t(lv(codePoints[0], codePoints[1]));
  const uint32_t s = codePoints[0];
  if (s >= kHangulFirst && s <= kHangulLast && isLVSyllable(s) && isT(codePoints[1]))
    return int32_t(s + codePoints[1] - kTBase);
  return -1;
}

int32_t UCD_Compose(const uint32_t* codePoints, int32_t count) {
  // Nodes of the trie: a header (child count << 21 | result), then per child
  // its code point and a link (kTrieHasChildren | node, or the result).
  uint32_t node = 0, result = 0;
  bool atLeaf = false;
  for (int32_t i = 0; i < count; ++i) {
    if (atLeaf) return UCD_ComposeHangul(codePoints, count);
    const uint32_t children = kCompositionTrie[node] >> 21;
    const uint32_t* first = kCompositionTrie + node + 1;
    int32_t low = 0, high = int32_t(children);
    while (low < high) {
      const int32_t middle = low + (high - low) / 2;
      if (first[2 * middle] < codePoints[i]) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    if (low == int32_t(children) || first[2 * low] != codePoints[i])
      return UCD_ComposeHangul(codePoints, count);
    const uint32_t link = first[2 * low + 1];
    if (link & kTrieHasChildren) {
      node = link & ~kTrieHasChildren;
      result = kCompositionTrie[node] & kTrieResultMask;
    } else {
      result = link;
      atLeaf = true;
    }
  }
  if (result == 0) return UCD_ComposeHangul(codePoints, count);
  return int32_t(result);
}

uint32_t UCD_NextCodePoint(const char16_t* text, int32_t* position, int32_t end) {
  int32_t i = *position;
  if (i >= end) return kEndOfText;
  const uint32_t unit = text[i];
  if (!base::isHighSurrogate(unit) && !base::isLowSurrogate(unit)) {
    *position = i + 1;
    return unit;
  }
  if (base::isHighSurrogate(unit) && i + 1 < end && base::isLowSurrogate(text[i + 1])) {
    *position = i + 2;
    return 0x10000 + ((unit - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
  }
  // A lone surrogate and the low surrogates after it are one malformed sequence.
  for (++i; i < end && base::isLowSurrogate(text[i]); ++i) {
  }
  *position = i;
  return kMalformedText;
}

uint32_t UCD_ResolvedLineBreakClass(const ClassSource* source, int32_t position) {
  const uint32_t value = source->classAt(source, position);
  return value >= kLineBreakAI ? uint32_t(kLineBreakAL) : value;
}

int32_t UCD_NextLineBreak(int32_t start, int32_t end, const ClassSource* source, int32_t* kind) {
  *kind = kMandatoryBreak;
  if (start >= end) return end;
  // A class the source left unresolved reads as AL, as the resolved source gives it.
  const auto classAt = [source](int32_t i) {
    const uint32_t value = source->classAt(source, i);
    return value >= kLineBreakAI ? uint32_t(kLineBreakAL) : value;
  };
  uint32_t before = classAt(start);
  bool spaces = false;
  if (before == kLineBreakSP) before = kLineBreakWJ, spaces = true;
  if (before == kLineBreakBK || before == kLineBreakLF || before == kLineBreakNL) return start + 1;
  for (int32_t i = start + 1; i < end; ++i) {
    const uint32_t c = classAt(i);
    if (before == kLineBreakCR) return c == kLineBreakLF ? i + 1 : i;
    if (c == kLineBreakBK || c == kLineBreakLF || c == kLineBreakNL) return i + 1;
    if (c == kLineBreakCR) {
      before = c;
      continue;
    }
    if (c == kLineBreakSP) {
      spaces = true;
      continue;
    }
    const uint32_t action = pairAction(before, c);
    if (action == kBreak || (action == kBreakAfterSpaces && spaces) ||
        (action == kBreakWithoutSpaces && !spaces)) {
      *kind = kAllowedBreak;
      return i;
    }
    // A combining mark right after its base takes the base's class.
    if (c != kLineBreakCM || spaces) before = c;
    spaces = false;
  }
  return end;
}

int32_t UCD_NextWordBoundary(int32_t start, int32_t end, const ClassSource* source) {
  if (start >= end) return end;
  uint32_t state = kWordStart;
  int32_t remembered = start;
  for (int32_t i = start; i < end; ++i) {
    uint32_t c = source->classAt(source, i);
    if (c > kWordNewline) c = kWordOther;
    const uint8_t cell = kWordAutomaton[state][c];
    if (cell == kWordEndHere) return i;
    if (cell == kWordEndRemembered) return remembered;
    if (cell & kWordRemember) remembered = i;
    state = cell & ~kWordRemember;
  }
  return state > kWordStart ? remembered : end;
}

}  // namespace cts
