// Shaping of a paragraph: runs, pre-passes, cluster mapping with fallback,
// feature lists with their predicates, metrics and the conversion to layout
// units. The script shapers (Indic, Khmer, Thai and Lao, Tibetan) live in
// ScriptShapers.cpp and plug in through the shaper table.
#include "text/engine/layout/Shaping.h"

#include <algorithm>
#include <array>

#include "base/Check.h"

#include "text/engine/core/FixedPoint.h"
#include "text/engine/font/LayoutTables.h"
#include "text/engine/layout/ScriptShapers.h"

namespace cts {

namespace {

enum ShapingSite : uint32_t {
  kSiteFallbackIterator = 1,
  kSiteFeatures = 2,
};

constexpr Status shapingFailure(uint32_t site, uint32_t kind) {
  return failureCode(site, kAnalysisComponent, kind);
}

// Table failures keep their kind and report as the shaping component.
void reportFailure(RunBuffer& buffer, uint32_t site, Status status) {
  if (status != 0) setStatus(buffer.status, shapingFailure(site, statusKind(status)));
}

bool isText(const RunBuffer& buffer, int64_t i) { return kind(buffer, i) <= kFixedAdvanceEntry; }

ZVS_FCM_Font_* fontOf(const RunBuffer& buffer, int64_t i) {
  return static_cast<ZVS_FCM_Font_*>(buffer.entries[i].font);
}
const LocaleRow* localeOf(const RunBuffer& buffer, int64_t i) {
  return static_cast<const LocaleRow*>(buffer.entries[i].reference);
}

// ---- predicates ------------------------------------------------------------

template <typename Test>
bool everyEntry(int64_t first, int64_t last, Test test) {
  for (int64_t i = first; i <= last; ++i)
    if (!test(i)) return false;
  return true;
}
template <uint32_t Level>
bool ligatureAtLeast(const RunBuffer& buffer, int64_t first, int64_t last) {
  for (int64_t g = first + 1; g <= last; ++g)
    if (gapField(buffer, g, kLigatureLevelField) < Level) return false;
  return true;
}

template <BitField const& Field, uint32_t Value>
bool shapingIs(const RunBuffer& buffer, int64_t first, int64_t last) {
  return everyEntry(first, last, [&](int64_t i) { return shapingField(buffer, i, Field) == Value; });
}

}  // namespace

namespace predicates {
bool vertical(const RunBuffer& buffer, int64_t first, int64_t last) {
  return everyEntry(first, last, [&](int64_t i) { return entryField(buffer, i, kRotationField) == 1; });
}
bool lining(const RunBuffer& b, int64_t f, int64_t l) { return shapingIs<kDigitCaseField, 1>(b, f, l); }
bool oldStyle(const RunBuffer& b, int64_t f, int64_t l) { return shapingIs<kDigitCaseField, 2>(b, f, l); }
bool proportional(const RunBuffer& b, int64_t f, int64_t l) {
  return shapingIs<kDigitWidthField, 1>(b, f, l);
}
bool tabular(const RunBuffer& b, int64_t f, int64_t l) { return shapingIs<kDigitWidthField, 2>(b, f, l); }
bool slashedZero(const RunBuffer& b, int64_t f, int64_t l) {
  return shapingIs<kSlashedZeroField, 1>(b, f, l);
}
bool titling(const RunBuffer& b, int64_t f, int64_t l) { return shapingIs<kCaseFeatureField, 1>(b, f, l); }
bool caps(const RunBuffer& buffer, int64_t first, int64_t last) {
  return everyEntry(first, last, [&](int64_t i) {
    const uint32_t code = shapingField(buffer, i, kCaseFeatureField);
    return code == 1 || code == 2;
  });
}
bool smallCaps(const RunBuffer& b, int64_t f, int64_t l) { return shapingIs<kCaseFeatureField, 3>(b, f, l); }
bool kerning(const RunBuffer& buffer, int64_t first, int64_t last) {
  for (int64_t g = first + 1; g <= last; ++g)
    if (gapField(buffer, g, kKerningField) != 1) return false;
  return true;
}
bool ligatureLevel1(const RunBuffer& b, int64_t f, int64_t l) { return ligatureAtLeast<1>(b, f, l); }
bool ligatureLevel2(const RunBuffer& b, int64_t f, int64_t l) { return ligatureAtLeast<2>(b, f, l); }
bool ligatureLevel3(const RunBuffer& b, int64_t f, int64_t l) { return ligatureAtLeast<3>(b, f, l); }
bool ligatureLevel4(const RunBuffer& b, int64_t f, int64_t l) { return ligatureAtLeast<4>(b, f, l); }
}  // namespace predicates

namespace {

using namespace predicates;

constexpr FeatureRequest kDefaultSubstitutions[] = {
    {fontTag('c', 'c', 'm', 'p'), nullptr, kAlwaysApplied},
    {fontTag('l', 'o', 'c', 'l'), nullptr, kAlwaysApplied},
    {fontTag('v', 'e', 'r', 't'), &vertical, kAlwaysApplied},
    {fontTag('l', 'n', 'u', 'm'), &lining, kDigitCaseGroup},
    {fontTag('o', 'n', 'u', 'm'), &oldStyle, kDigitCaseGroup},
    {fontTag('p', 'n', 'u', 'm'), &proportional, kDigitWidthGroup},
    {fontTag('t', 'n', 'u', 'm'), &tabular, kDigitWidthGroup},
    {fontTag('z', 'e', 'r', 'o'), &slashedZero, kSlashedZeroGroup},
    {fontTag('t', 'i', 't', 'l'), &titling, kCaseGroup},
    {fontTag('c', 'a', 's', 'e'), &caps, kCaseGroup},
    {fontTag('c', '2', 's', 'c'), &smallCaps, kCaseGroup},
    {fontTag('r', 'l', 'i', 'g'), &ligatureLevel1, kAlwaysApplied},
    {fontTag('l', 'i', 'g', 'a'), &ligatureLevel2, kAlwaysApplied},
    {fontTag('c', 'l', 'i', 'g'), &ligatureLevel2, kAlwaysApplied},
    {fontTag('d', 'l', 'i', 'g'), &ligatureLevel3, kAlwaysApplied},
    {fontTag('h', 'l', 'i', 'g'), &ligatureLevel4, kAlwaysApplied},
};
constexpr FeatureRequest kDefaultPositionings[] = {
    {fontTag('c', 'p', 's', 'p'), &caps, kCaseGroup},
    {fontTag('m', 'a', 'r', 'k'), nullptr, kAlwaysApplied},
    {fontTag('m', 'k', 'm', 'k'), nullptr, kAlwaysApplied},
    {fontTag('k', 'e', 'r', 'n'), &kerning, kKerningGroup},
};
constexpr size_t kMaxComposedCluster = 32;
constexpr uint32_t kKernTag = fontTag('k', 'e', 'r', 'n');

// The filter of one table's pass: the requests that stayed in the list, by
// the request position the lookup list reports.
struct ListFilter {
  FCM_FeatureFilter base;
  const FeatureRequest* const* requests;
  bool substitution;
};

int filterApplication(void* record, RunBuffer& run, const int64_t* positions, int64_t count,
                      const uint32_t* requestPositions, int64_t requestCount) {
  const auto& self = *static_cast<const ListFilter*>(record);
  if (count <= 0) return 1;
  int64_t first = positions[0];
  int64_t last = positions[0];
  for (int64_t k = 0; k < count; ++k) {
    const int64_t p = positions[k];
    first = std::min(first, p);
    last = std::max(last, p);
    const uint32_t entryKind = kind(run, p);
    if (entryKind == kFixedAdvanceEntry) return 0;
    if (self.substitution && entryKind == kSkippedGlyphEntry) return 0;
  }
  for (int64_t k = 0; k < requestCount; ++k) {
    const FeatureRequest& request = *self.requests[requestPositions[k]];
    if (request.predicate == nullptr || request.predicate(run, first, last)) return 1;
  }
  return 0;
}

}  // namespace

int64_t applyFeatures(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t tableTag, uint32_t scriptTag,
                      uint32_t languageTag, std::span<const FeatureRequest> requests, uint32_t groups) {
  std::array<uint32_t, 32> tags{};
  std::array<const FeatureRequest*, 32> kept{};
  int64_t n = 0;
  for (const FeatureRequest& request : requests) {
    if (request.group != kAlwaysApplied && (request.group & groups) == 0) continue;
    if (n == int64_t(tags.size())) break;
    tags[size_t(n)] = request.tag;
    kept[size_t(n)] = &request;
    ++n;
  }
  if (n == 0) return end;
  ListFilter filter{{&filterApplication}, kept.data(), tableTag == kGsubTag};
  return FCM_ApplyFeatures(fontOf(buffer, begin), tableTag, scriptTag, languageTag, tags.data(), n, buffer,
                           begin, end, begin, end, &filter.base);
}

namespace {

uint32_t languageTagOf(const RunBuffer& buffer, int64_t i) {
  const LocaleRow* row = localeOf(buffer, i);
  return row == nullptr ? kDefaultLanguageTag : UCD_LocaleLanguageTag(row);
}

void applyOldKerning(RunBuffer& buffer, int64_t begin, int64_t end, ZVS_FCM_Font_* font) {
  Status status = 0;
  for (int64_t i = begin; i + 1 < end; ++i) {
    if (gapField(buffer, i + 1, kKerningField) != 1) continue;
    if (!isText(buffer, i) || !isText(buffer, i + 1)) continue;
    int32_t x = 0, y = 0;
    FCM_GetKerning(status, font, int32_t(buffer.entries[i].code), int32_t(buffer.entries[i + 1].code), &x,
                   &y);
    buffer.entries[i].advance += x;
    if (y != 0) setAttribute(buffer, i, &GlyphAttributes::yAdvance, attributes(buffer, i).yAdvance + y);
  }
  reportFailure(buffer, kSiteFeatures, status);
}

// ---- mapping -----------------------------------------------------------------

struct SpaceRow {
  uint32_t character;
  uint32_t reference;  // 0: none
  uint32_t divisor;
};
constexpr SpaceRow kSpaceRows[] = {
    {0x00A0, 0x0020, 1}, {0x2000, 0, 2},    {0x2001, 0, 1}, {0x2002, 0, 2},
    {0x2003, 0, 1},      {0x2004, 0, 3},    {0x2005, 0, 4}, {0x2006, 0, 6},
    {0x2007, 0x30, 1},   {0x2008, 0x2E, 1}, {0x2009, 0, 8}, {0x200A, 0, 24},
    {0x200B, 0, 0},      {0x202F, 0, 8},    {0x205F, 0, 5}, {0x3000, 0, 1},
};

const SpaceRow* spaceRow(uint32_t c) {
  for (const SpaceRow& row : kSpaceRows)
    if (row.character == c) return &row;
  return nullptr;
}

// A space character the font lacks: its space glyph with a fixed advance in
// layout units.
bool mapSpace(RunBuffer& buffer, int64_t i, ZVS_FCM_Font_* font, Status& status) {
  const SpaceRow* row = spaceRow(buffer.entries[i].code);
  if (row == nullptr) return false;
  const uint32_t space = FCM_GetGlyphForChar(status, font, 0x20);
  if (space == 0) return false;
  const int32_t size = buffer.entries[i].fontSize;
  int32_t width = 0;
  const uint32_t reference = row->reference != 0 ? FCM_GetGlyphForChar(status, font, row->reference) : 0;
  if (reference != 0) {
    width = mulDiv(FCM_GetAdvance(status, font, reference), size, FCM_GetUnitsPerEm(status, font));
  } else if (row->divisor != 0) {
    width = div11(size, int32_t(row->divisor) << 11);
  }
  setKind(buffer, i, kFixedAdvanceEntry);
  buffer.entries[i].code = space;
  buffer.entries[i].advance = width;
  buffer.entries[i].trailingEdge = width;
  return true;
}

// Every character of a cluster shown with the font's missing glyph.
void mapMissing(RunBuffer& buffer, int64_t first, int64_t end) {
  Status status = 0;
  for (int64_t i = first; i < end; ++i) {
    if (kind(buffer, i) != kCharacterEntry) continue;
    ZVS_FCM_Font_* font = fontOf(buffer, i);
    buffer.entries[i].code = font == nullptr ? 0 : FCM_GetGlyphForChar(status, font, buffer.entries[i].code);
    setKind(buffer, i, kGlyphEntry);
  }
}

void mapWithFallback(RunBuffer& buffer, int64_t first, int64_t end, FallbackTable* table) {
  if (mapCluster(buffer, first, end, fontOf(buffer, first)) > 0) return;
  if (table != nullptr) {
    // Fallback fonts come from the font cache, which only the holder of the
    // core lock may use.
    const FontCache* cache = table->resolver == nullptr ? nullptr : table->resolver->resolverCache;
    PLUMO_DCHECK(cache == nullptr || cache->lockProbe == nullptr || cache->lockProbe->heldByCurrentThread());
    Status status = 0;
    const LocaleRow* locale = localeOf(buffer, first);
    FallbackIterator* fonts = newFallbackIterator(table, script(buffer, first), buffer.entries[first].code,
                                                  locale != nullptr ? locale : fallbackLocale(""), status);
    reportFailure(buffer, kSiteFallbackIterator, status);
    while (fonts != nullptr && hasFallbackFont(fonts)) {
      // A name without a device font is no failure of the paragraph.
      status = 0;
      ZVS_FCM_Font_* font = nextFallbackFont(fonts);
      if (font == nullptr) continue;
      const int64_t mapped = mapCluster(buffer, first, end, font);
      if (mapped == 0) continue;
      for (int64_t i = first; i < first + mapped; ++i) buffer.entries[i].font = font;
      freeFallbackIterator(fonts);
      return;
    }
    freeFallbackIterator(fonts);
  }
  mapMissing(buffer, first, end);
}

// ---- sub-runs ---------------------------------------------------------------

constexpr uint32_t kFormattingMask =
    kCaseFeatureField.mask() | kDigitCaseField.mask() | kDigitWidthField.mask() | kSlashedZeroField.mask();

bool sameFormatting(const RunEntry& a, const RunEntry& b) {
  return a.fontSize == b.fontSize && a.font == b.font && a.reference == b.reference &&
         kRotationField.get(a.flags) == kRotationField.get(b.flags) &&
         (a.shaping & kFormattingMask) == (b.shaping & kFormattingMask) && a.clientWord == b.clientWord;
}

void fixVerticalPositions(RunBuffer& buffer, int64_t begin, int64_t end) {
  for (int64_t k = begin; k < end; ++k) {
    if (!isText(buffer, k) || shapingField(buffer, k, kVerticalUnadjustedField) == 0) continue;
    const int32_t placement = attributes(buffer, k).yPlacement;
    const int32_t advance = attributes(buffer, k).yAdvance;
    setAttribute(buffer, k, &GlyphAttributes::yPlacement, 0);
    setAttribute(buffer, k, &GlyphAttributes::yAdvance, 0);
    const bool odd = (level(buffer, k) & 1) != 0;
    const auto adjust = [&](int64_t i, int32_t& sum, bool addFirst) {
      const int32_t own = attributes(buffer, i).yAdvance;
      if (addFirst) sum += own;
      setAttribute(buffer, i, &GlyphAttributes::yPlacement, attributes(buffer, i).yPlacement + sum);
      if (!addFirst) sum += own;
      setAttribute(buffer, i, &GlyphAttributes::yAdvance, 0);
    };
    int32_t sum = odd ? advance - placement : 0;
    for (int64_t i = k - 1; i >= begin && gapField(buffer, i + 1, kAttachedField) != 0; --i)
      adjust(i, sum, !odd);
    sum = odd ? 0 : advance - placement;
    for (int64_t i = k + 1; i < end && gapField(buffer, i, kAttachedField) != 0; ++i) adjust(i, sum, odd);
  }
}

void scaleToLayoutUnits(RunBuffer& buffer, int64_t begin, int64_t end) {
  Status status = 0;
  for (int64_t i = begin; i < end; ++i) {
    if (kind(buffer, i) == kFixedAdvanceEntry || !isText(buffer, i) || fontOf(buffer, i) == nullptr) continue;
    const int32_t size = buffer.entries[i].fontSize;
    const int32_t units = FCM_GetUnitsPerEm(status, fontOf(buffer, i));
    if (units <= 0) continue;
    // The units are positive, so a zero (most placements) stays zero.
    const auto scale = [&](int32_t value) { return value == 0 ? 0 : mulDiv(value, size, units); };
    RunEntry& entry = buffer.entries[i];
    entry.advance = scale(entry.advance);
    entry.trailingEdge = scale(entry.trailingEdge);
    const GlyphAttributes a = attributes(buffer, i);
    setAttribute(buffer, i, &GlyphAttributes::xPlacement, scale(a.xPlacement));
    setAttribute(buffer, i, &GlyphAttributes::yPlacement, scale(a.yPlacement));
    setAttribute(buffer, i, &GlyphAttributes::yAdvance, scale(a.yAdvance));
    setAttribute(buffer, i, &GlyphAttributes::leadingEdge, scale(a.leadingEdge));
  }
}

void measureGroup(RunBuffer& buffer, int64_t i) {
  const RunBuffer* nested = nestedBuffer(buffer, i);
  int64_t total = 0;
  for (int64_t k = 0; nested != nullptr && k < nested->count; ++k)
    total += int64_t(attributes(*nested, k).justificationBefore) + nested->entries[k].advance +
             nested->entries[k].justificationAfter;
  const int32_t extent = int32_t(std::clamp<int64_t>(total, INT32_MIN, INT32_MAX));
  const auto* box = static_cast<const GroupBox*>(buffer.entries[i].font);
  const int32_t g6 = box == nullptr ? 0 : box->words[6];
  const int32_t g7 = box == nullptr ? 0 : box->words[7];
  int32_t placement = 0, leading = 0, trailing = extent, advance = extent;
  switch (entryField(buffer, i, kRotationField)) {
    case 1:
      placement = leading = g6, trailing = -g7, advance = g6 - g7;
      break;
    case 3:
      placement = leading = -g7, trailing = g6, advance = g6 - g7;
      break;
    case 2:
      placement = leading = advance = extent, trailing = 0;
      break;
    default:
      break;
  }
  buffer.entries[i].advance = advance;
  buffer.entries[i].trailingEdge = trailing;
  setAttribute(buffer, i, &GlyphAttributes::xPlacement, placement);
  setAttribute(buffer, i, &GlyphAttributes::leadingEdge, leading);
}

void measureInlineObject(RunBuffer& buffer, int64_t i) {
  const auto* box = static_cast<const InlineObjectBox*>(buffer.entries[i].reference);
  int32_t left = 0, right = 0, top = 0, bottom = 0;
  if (box != nullptr) left = box->left, right = box->right, top = box->top, bottom = box->bottom;
  rotateBox(entryField(buffer, i, kRotationField) & 3, left, right, top, bottom);
  buffer.entries[i].advance = right - left;
  buffer.entries[i].trailingEdge = right;
  setAttribute(buffer, i, &GlyphAttributes::xPlacement, -left);
  setAttribute(buffer, i, &GlyphAttributes::leadingEdge, -left);
}

bool isLineEnd(uint32_t c) {
  return c == 0x0D || c == 0x0A || c == 0x85 || c == 0x09 || c == 0x2028 || c == 0x2029;
}
bool isControl(uint32_t c) {
  const uint32_t category = UCD_GeneralCategory(c);
  return c < 0x20 || category == kCategoryCc || category == kCategoryCf;
}

}  // namespace

uint32_t scriptTagOf(uint32_t scriptCode) {
  struct Row {
    uint32_t code;
    uint32_t tag;
  };
  static constexpr Row kRows[] = {
      {1, fontTag('a', 'r', 'a', 'b')},  {2, fontTag('a', 'r', 'm', 'n')},  {4, fontTag('b', 'n', 'g', '2')},
      {5, fontTag('b', 'o', 'p', 'o')},  {6, fontTag('b', 'r', 'a', 'i')},  {9, fontTag('c', 'a', 'n', 's')},
      {10, fontTag('c', 'h', 'e', 'r')}, {13, fontTag('c', 'y', 'r', 'l')}, {14, fontTag('d', 'e', 'v', '2')},
      {16, fontTag('e', 't', 'h', 'i')}, {17, fontTag('g', 'e', 'o', 'r')}, {20, fontTag('g', 'r', 'e', 'k')},
      {21, fontTag('g', 'j', 'r', '2')}, {22, fontTag('g', 'u', 'r', '2')}, {23, fontTag('h', 'a', 'n', 'g')},
      {24, fontTag('h', 'a', 'n', 'i')}, {26, fontTag('h', 'e', 'b', 'r')}, {27, fontTag('k', 'a', 'n', 'a')},
      {28, fontTag('k', 'a', 'n', 'a')}, {30, fontTag('k', 'a', 'n', 'a')}, {32, fontTag('k', 'h', 'm', 'r')},
      {33, fontTag('k', 'n', 'd', '2')}, {34, fontTag('l', 'a', 'o', ' ')}, {35, fontTag('l', 'a', 't', 'n')},
      {38, fontTag('m', 'l', 'm', '2')}, {39, fontTag('m', 'o', 'n', 'g')}, {40, fontTag('m', 'y', 'm', 'r')},
      {42, fontTag('o', 'g', 'a', 'm')}, {43, fontTag('o', 'r', 'y', '2')}, {47, fontTag('r', 'u', 'n', 'r')},
      {49, fontTag('s', 'i', 'n', 'h')}, {51, fontTag('s', 'y', 'r', 'c')}, {55, fontTag('t', 'm', 'l', '2')},
      {56, fontTag('t', 'e', 'l', '2')}, {59, fontTag('t', 'h', 'a', 'a')}, {60, fontTag('t', 'h', 'a', 'i')},
      {61, fontTag('t', 'i', 'b', 't')},
  };
  for (const Row& row : kRows)
    if (row.code == scriptCode) return row.tag;
  return fontTag('D', 'F', 'L', 'T');
}

uint32_t usedOptionalGroups(const RunBuffer& buffer, int64_t begin, int64_t end) {
  uint32_t groups = 0;
  for (int64_t i = begin; i < end; ++i) {
    if (shapingField(buffer, i, kDigitCaseField) != 0) groups |= kDigitCaseGroup;
    if (shapingField(buffer, i, kDigitWidthField) != 0) groups |= kDigitWidthGroup;
    if (shapingField(buffer, i, kSlashedZeroField) != 0) groups |= kSlashedZeroGroup;
    if (shapingField(buffer, i, kCaseFeatureField) != 0) groups |= kCaseGroup;
    if (gapField(buffer, i + 1, kKerningField) == 1) groups |= kKerningGroup;
  }
  return groups;
}

int64_t mapCluster(RunBuffer& buffer, int64_t first, int64_t end, ZVS_FCM_Font_* font) {
  if (font == nullptr || first >= end) return 0;
  Status status = 0;
  const int64_t n = end - first;
  if (n == 1) {
    if (kind(buffer, first) != kCharacterEntry) return 1;
    const uint32_t glyph = FCM_GetGlyphForChar(status, font, buffer.entries[first].code);
    if (glyph != 0) {
      buffer.entries[first].code = glyph;
      setKind(buffer, first, kGlyphEntry);
      return 1;
    }
    return mapSpace(buffer, first, font, status) ? 1 : 0;
  }
  for (int64_t i = first; i < end; ++i)
    if (kind(buffer, i) != kCharacterEntry) return 0;
  const uint32_t second = buffer.entries[first + 1].code;
  if (UCD_IsVariationSelector(second) != 0) {
    const uint32_t glyph = FCM_GetGlyphForVariation(status, font, buffer.entries[first].code, second);
    if (glyph != 0) {
      ligate(buffer, first, end, glyph);
      if (buffer.status != 0) return 0;
      setKind(buffer, first, kGlyphEntry);
      return 1;
    }
  }
  bool complete = true;
  for (int64_t i = first; i < end && complete; ++i)
    complete = FCM_GetGlyphForChar(status, font, buffer.entries[i].code) != 0;
  if (complete) {
    for (int64_t i = first; i < end; ++i) {
      buffer.entries[i].code = FCM_GetGlyphForChar(status, font, buffer.entries[i].code);
      setKind(buffer, i, kGlyphEntry);
    }
    return n;
  }
  // Longer clusters than any canonical composition takes are not composed.
  std::array<uint32_t, kMaxComposedCluster> codes{};
  if (n > int64_t(codes.size())) return 0;
  for (int64_t i = 0; i < n; ++i) codes[size_t(i)] = buffer.entries[first + i].code;
  const int32_t composed = UCD_Compose(codes.data(), int32_t(n));
  if (composed < 0) return 0;
  const uint32_t glyph = FCM_GetGlyphForChar(status, font, uint32_t(composed));
  if (glyph == 0) return 0;
  ligate(buffer, first, end, glyph);
  if (buffer.status != 0) return 0;
  setKind(buffer, first, kGlyphEntry);
  return 1;
}

void setMetrics(RunBuffer& buffer, int64_t begin, int64_t end, ZVS_FCM_Font_* font,
                int32_t deviceResolution) {
  if (font == nullptr) return;
  Status status = 0;
  const int32_t units = FCM_GetUnitsPerEm(status, font);
  for (int64_t i = begin; i < end; ++i) {
    const uint32_t entryKind = kind(buffer, i);
    if (entryKind == kFixedAdvanceEntry || entryKind > kFixedAdvanceEntry) continue;
    setShapingField(buffer, i, kVerticalUnadjustedField, 1);
    setGapField(buffer, i, kAttachedField, 0);
    RunEntry& entry = buffer.entries[i];
    const bool zero = entryField(buffer, i, kZeroAdvanceField) != 0;
    const uint32_t rotation = entryField(buffer, i, kRotationField) & 3;
    int32_t advance = 0, leading = 0, trailing = 0, placement = 0;
    if (isSideways(rotation)) {
      advance = zero ? 0 : FCM_GetVerticalAdvance(status, font, entry.code);
      const int32_t origin = FCM_GetVerticalOrigin(status, font, entry.code);
      if (rotation == 1) {
        leading = origin, trailing = advance - origin, placement = origin;
      } else {
        leading = advance - origin, trailing = origin, placement = advance - origin;
      }
    } else {
      advance = zero ? 0 : FCM_GetAdvance(status, font, entry.code);
      if (!zero && deviceResolution > 0 && units > 0) {
        const int64_t pixels = (int64_t(deviceResolution) * entry.fontSize + 72 * 1024) / (72 * 2048);
        if (pixels > 0) {
          const int32_t device = FCM_GetDeviceAdvance(status, font, entry.code, uint32_t(pixels));
          advance = int32_t((int64_t(device) * units + pixels / 2) / pixels);
        }
      }
      if (rotation == 2) {
        leading = advance, trailing = 0, placement = advance;
      } else {
        trailing = advance;
      }
      if (advance == units && units > 0) {
        const int32_t half = advance / 2;
        const int32_t quarter = advance / 4;
        int32_t fromLeading = 0, fromTrailing = 0;
        switch (shapingField(buffer, i, kPunctuationField)) {
          case 0:
            fromLeading = half;
            break;
          case 1:
            fromLeading = quarter, fromTrailing = quarter;
            break;
          case 2:
            fromTrailing = half;
            break;
          default:
            break;
        }
        // The em box keeps its ends relative to the ink; the pen loses what
        // was removed.
        advance -= fromLeading + fromTrailing;
        leading -= fromLeading;
        placement -= fromLeading;
        trailing -= fromLeading;
      }
    }
    entry.advance = advance;
    entry.trailingEdge = trailing;
    setAttribute(buffer, i, &GlyphAttributes::leadingEdge, leading);
    setAttribute(buffer, i, &GlyphAttributes::xPlacement, placement);
    setAttribute(buffer, i, &GlyphAttributes::yPlacement, 0);
    setAttribute(buffer, i, &GlyphAttributes::yAdvance, 0);
  }
  reportFailure(buffer, kSiteFeatures, status);
}

int64_t applyFeatureList(RunBuffer& buffer, int64_t begin, int64_t end, int32_t deviceResolution,
                         std::span<const FeatureRequest> substitutions,
                         std::span<const FeatureRequest> positionings, uint32_t optionalGroups,
                         uint32_t scriptTag) {
  if (begin >= end) return end;
  ZVS_FCM_Font_* font = fontOf(buffer, begin);
  if (font == nullptr) return end;
  if (scriptTag == 0) scriptTag = scriptTagOf(script(buffer, begin));
  const uint32_t language = languageTagOf(buffer, begin);
  if (FCM_HasSubstitutions(font) != 0)
    end = applyFeatures(buffer, begin, end, kGsubTag, scriptTag, language, substitutions, optionalGroups);
  setMetrics(buffer, begin, end, font, deviceResolution);
  if ((optionalGroups & kKerningGroup) != 0 && FCM_HasKernTable(font) != 0) {
    Status status = 0;
    const bool tableKerns =
        FCM_HasPositioning(font) != 0 &&
        FCM_HasFeatureLookups(font, status, kGposTag, scriptTag, language, &kKernTag, 1) != 0;
    if (!tableKerns) applyOldKerning(buffer, begin, end, font);
  }
  if (FCM_HasPositioning(font) != 0)
    applyFeatures(buffer, begin, end, kGposTag, scriptTag, language, positionings, optionalGroups);
  return end;
}

int64_t applyDefaultFeatures(RunBuffer& buffer, int64_t begin, int64_t end, int32_t deviceResolution) {
  return applyFeatureList(buffer, begin, end, deviceResolution, kDefaultSubstitutions, kDefaultPositionings,
                          usedOptionalGroups(buffer, begin, end));
}

int64_t cleanUpCharacters(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t zwjLevel,
                          uint32_t zwnjLevel) {
  for (int64_t i = begin; i < end;) {
    const int64_t clusterEnd = nextClusterEnd(buffer, i, end);
    if (kind(buffer, i) != kCharacterEntry) {
      i = clusterEnd;
      continue;
    }
    if (isLineEnd(buffer.entries[i].code)) {
      for (int64_t k = i; k < clusterEnd; ++k) {
        buffer.entries[k].code = 0x20;
        if (k > i) setEntryField(buffer, k, kZeroAdvanceField, 1);
      }
      i = clusterEnd;
      continue;
    }
    int64_t next = clusterEnd;
    for (int64_t k = i; k < next && k < end; ++k) {
      if (kind(buffer, k) != kCharacterEntry) continue;
      const uint32_t c = buffer.entries[k].code;
      if (c == 0x200D || c == 0x200C)
        setGapField(buffer, k + 1, kLigatureLevelField, c == 0x200D ? zwjLevel : zwnjLevel);
      if (isControl(c)) {
        setEntryField(buffer, k, kNoCaretStopField, 1);
        setEntryField(buffer, k, kZeroAdvanceField, 1);
        const bool merge = k > begin && level(buffer, k - 1) == level(buffer, k) &&
                           gapField(buffer, k, kBreakClassField) == 1 && buffer.status == 0;
        if (merge) {
          ligate(buffer, k - 1, k + 1, buffer.entries[k - 1].code);
          --next, --end, --k;
          continue;
        }
        buffer.entries[k].code = 0x20;
        continue;
      }
      if ((level(buffer, k) & 1) != 0) buffer.entries[k].code = UCD_MirroredChar(c);
    }
    i = next;
  }
  return end;
}

int64_t applyCaseMapping(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t mode) {
  if (mode < 1 || mode > 3) return end;
  for (int64_t i = begin; i < end; ++i) {
    if (kind(buffer, i) != kCharacterEntry) continue;
    const LocaleRow* locale = localeOf(buffer, i);
    const uint32_t conditions =
        kCaseFullMappings |
        (locale != nullptr && UCD_LocaleIsTurkic(locale) != 0 ? uint32_t(kCaseTurkic) : 0u);
    uint32_t out[3];
    const uint32_t c = buffer.entries[i].code;
    const int32_t n = mode == 2 ? UCD_ToLower(c, conditions, out) : UCD_ToUpper(c, conditions, out);
    if (n <= 0) continue;
    const bool changed = n != 1 || out[0] != c;
    if (n > 1) {
      substituteMultiple(buffer, i, out, n);
      if (buffer.status != 0) return end;
    } else {
      buffer.entries[i].code = out[0];
    }
    for (int32_t k = 0; k < n; ++k) {
      if (mode == 1) setShapingField(buffer, i + k, kCaseFeatureField, 2);
      if (mode == 3 && changed) setShapingField(buffer, i + k, kCaseFeatureField, 3);
    }
    i += n - 1;
    end += n - 1;
  }
  return end;
}

void resolveAutoRotation(RunBuffer& buffer, int64_t begin, int64_t end, uint32_t uprightRotation,
                         uint32_t sidewaysRotation) {
  for (int64_t i = begin; i < end;) {
    const int64_t clusterEnd = nextClusterEnd(buffer, i, end);
    if (RunBuffer* nested = nestedBuffer(buffer, i))
      resolveAutoRotation(*nested, 0, nested->count, uprightRotation, sidewaysRotation);
    if (entryField(buffer, i, kRotationField) == 4) {
      const uint32_t rotation = UCD_IsWide(buffer.entries[i].code) != 0 ? uprightRotation : sidewaysRotation;
      for (int64_t k = i; k < clusterEnd; ++k) setEntryField(buffer, k, kRotationField, rotation);
    }
    i = clusterEnd;
  }
}

int64_t shapeParagraph(RunBuffer& buffer, int64_t begin, int64_t end, FallbackTable* fallbackTable,
                       int32_t deviceResolution) {
  end = std::min(end, buffer.count);
  for (int64_t i = std::max<int64_t>(begin, 0); i < end;) {
    const uint32_t entryKind = kind(buffer, i);
    if (entryKind == kGroupEntry) {
      if (RunBuffer* nested = nestedBuffer(buffer, i)) {
        shapeParagraph(*nested, 0, nested->count, fallbackTable, deviceResolution);
        setStatus(buffer.status, nested->status);
      }
      measureGroup(buffer, i++);
      continue;
    }
    if (entryKind == kInlineObjectEntry) {
      measureInlineObject(buffer, i++);
      continue;
    }
    int64_t j = i + 1;
    while (j < end && isText(buffer, j) && script(buffer, j) == script(buffer, i) &&
           level(buffer, j) == level(buffer, i))
      ++j;
    const ScriptShaper& shaper = shaperOf(script(buffer, i));
    const int64_t runEnd = shaper.prePass(buffer, i, j);
    end += runEnd - j;
    j = runEnd;
    for (int64_t k = i; k < j;) {
      const int64_t clusterEnd = nextClusterEnd(buffer, k, j);
      const int64_t before = buffer.count;
      mapWithFallback(buffer, k, clusterEnd, fallbackTable);
      const int64_t removed = before - buffer.count;
      j -= removed;
      end -= removed;
      k = clusterEnd - removed;
    }
    for (int64_t k = i; k < j;) {
      int64_t subEnd = k + 1;
      while (subEnd < j && sameFormatting(buffer.entries[subEnd], buffer.entries[k])) ++subEnd;
      const int64_t shaped = shaper.shapingPass(buffer, k, subEnd, deviceResolution);
      fixVerticalPositions(buffer, k, shaped);
      scaleToLayoutUnits(buffer, k, shaped);
      j += shaped - subEnd;
      end += shaped - subEnd;
      k = shaped;
    }
    i = j;
  }
  return end;
}

}  // namespace cts
