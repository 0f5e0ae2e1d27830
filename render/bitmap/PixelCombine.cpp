// Merge, copyChannel, paletteMap, threshold and colorTransform. See
// PixelCombine.h.
#include "render/bitmap/PixelCombine.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/bitmap/PixelCopy.h"
#include "render/raster/Canvas.h"
#include "render/raster/Composite.h"
#include "render/raster/PixelFormats.h"

namespace render {

using player::SPOINT;
using player::SRECT;
using player::SRGB;

namespace {

uint32_t unpremultiplied(uint32_t word, bool premultiplied) {
  return premultiplied ? player::unpremultiplyColor(SRGB::fromWord(word)).word() : word;
}

// Stores colour (its alpha byte taken as the alpha) in a destination format:
// opaque for format 7, premultiplied for format 8.
uint32_t storedColour(uint32_t colour, int32_t format) {
  // An opaque destination drops the colour's alpha and keeps the channels unscaled.
  if (format != kFormat32Premultiplied) return colour | 0xFF000000u;
  // The alpha is passed separately while the word's own alpha byte is set to FF, so the colour is
  // scaled by it just once.
  return player::premultiplyColor(SRGB::fromWord(colour | 0xFF000000u), uint8_t(colour >> 24)).word();
}

// Clips the source rectangle and its destination alike, locks both canvases
// and calls combineRow(sourceRow, destinationRow, width) for each pair of
// rows of 32-bit pixels. Within one canvas the rows run in the order that
// reads each source row before it is written, and each source row is read
// through a buffer first, so the result is that of a snapshot of the
// source; between two canvases the rows are read where they lie.
template <typename CombineRow>
void combineRows(Canvas* source, Canvas* destination, const SRECT& sourceRect, SPOINT point,
                 CombineRow&& combineRow) {
  if (!source || !destination || player::rectIsEmpty(sourceRect)) return;
  // The rows are handled as 32-bit words, so any canvas with another pixel size is left untouched.
  if (pixelFormatBytes(source->formatCode()) != 4 || pixelFormatBytes(destination->formatCode()) != 4) return;
  if (!source->getBits() || !destination->getBits()) return;
  SRECT s = sourceRect;
  SRECT d = copyTargetRect(point, sourceRect);
  // Both rectangles are trimmed together, so they keep equal sizes and one width and row count
  // serve both.
  if (!clipCopyRects(source->width(), source->height(), *destination, &s, &d)) return;
  if (!source->lockRect(s)) return;
  if (!destination->lockRect(d)) {
    source->unlockBits();
    return;
  }
  const int32_t width = s.xmax - s.xmin, rows = s.ymax - s.ymin;
  const bool sameCanvas = source == destination;
  // When a canvas is copied downwards onto itself the rows run from the last. Moving rows 0 to 9
  // to 2 to 11 from the top would overwrite row 2 before it had been read.
  const bool upward = sameCanvas && d.ymin > s.ymin;
  // Row order cannot protect pixels that overlap within one row, so a shared canvas also needs
  // this copy. Between two canvases it stays empty.
  std::vector<uint32_t> row(sameCanvas ? static_cast<size_t>(width) : 0);
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t k = upward ? rows - 1 - i : i;
    const auto* from = reinterpret_cast<const uint32_t*>(
        canvasPixelAddress(source, {s.xmin + source->xOrigin(), s.xmax, s.ymin + k, s.ymin + k + 1}));
    auto* to = reinterpret_cast<uint32_t*>(canvasPixelAddress(
        destination, {d.xmin + destination->xOrigin(), d.xmax, d.ymin + k, d.ymin + k + 1}));
    if (sameCanvas) {
      std::memcpy(row.data(), from, size_t(width) * 4);
      from = row.data();
    }
    combineRow(from, to, width);
  }
  destination->unlockBits();
  source->unlockBits();
}

// combineRows with combine(sourceWord, destinationWord&) for every pair of pixels.
template <typename Combine>
void combinePixels(Canvas* source, Canvas* destination, const SRECT& sourceRect, SPOINT point,
                   Combine&& combine) {
  // The destination word is passed by reference, so a combine step can blend with the old value
  // before replacing it.
  combineRows(source, destination, sourceRect, point, [&](const uint32_t* from, uint32_t* to, int32_t width) {
    for (int32_t x = 0; x < width; ++x) combine(from[x], to[x]);
  });
}

int32_t channelShift(int32_t channel) {
  switch (channel) {
    case kChannelRed:
      return 16;
    case kChannelGreen:
      return 8;
    case kChannelBlue:
      return 0;
    case kChannelAlpha:
      return 24;
    default:
      // -1 marks a value that names no single channel; bitmapCopyChannel tests for it before
      // shifting.
      return -1;
  }
}

bool thresholdMatches(int32_t operation, uint32_t value, uint32_t threshold) {
  switch (operation) {
    case kThresholdLess:
      return value < threshold;
    case kThresholdGreater:
      return value > threshold;
    case kThresholdEqual:
      return value == threshold;
    case kThresholdNotEqual:
      return value != threshold;
    case kThresholdLessOrEqual:
      return value <= threshold;
    default:
      // Greater-or-equal is the fallback, so any unknown operation would act as that one.
      // bitmapThreshold and thresholdRow turn such values away first.
      return value >= threshold;
  }
}

#if defined(__SSE2__)
// The lanes (all ones) whose value matches the threshold; both are biased
// by 2^31, so the signed compares order them as unsigned words.
template <int32_t Operation>
__m128i thresholdLanes(__m128i value, __m128i threshold) {
  if constexpr (Operation == kThresholdLess) return _mm_cmplt_epi32(value, threshold);
  if constexpr (Operation == kThresholdGreater) return _mm_cmpgt_epi32(value, threshold);
  if constexpr (Operation == kThresholdEqual) return _mm_cmpeq_epi32(value, threshold);
  // SSE2 has no not-equal, less-or-equal or greater-or-equal compare for these lanes, so each is
  // the complement of the opposite test.
  const __m128i ones = _mm_set1_epi32(-1);
  if constexpr (Operation == kThresholdNotEqual)
    return _mm_xor_si128(_mm_cmpeq_epi32(value, threshold), ones);
  if constexpr (Operation == kThresholdLessOrEqual)
    return _mm_xor_si128(_mm_cmpgt_epi32(value, threshold), ones);
  return _mm_xor_si128(_mm_cmplt_epi32(value, threshold), ones);
}
#endif

// One row of threshold for one operation and copy mode, without a branch
// on the pixels: four words a step in SSE2, the rest (and hosts without
// it) one at a time.
template <int32_t Operation, bool CopySource>
int32_t thresholdRowOf(const uint32_t* from, uint32_t* to, int32_t count, const ThresholdTest& test) {
  int32_t i = 0, matches = 0;
#if defined(__SSE2__)
  // SSE2 compares lanes as signed. Flipping the top bit of both sides keeps the unsigned order:
  // 0xFF000000 becomes 0x7F000000 and 0x7F000000 becomes 0xFF000000, which is negative, so the
  // first still ranks higher.
  const __m128i bias = _mm_set1_epi32(int32_t(0x80000000u)), mask = _mm_set1_epi32(int32_t(test.mask));
  const __m128i threshold = _mm_set1_epi32(int32_t(test.threshold ^ 0x80000000u));
  const __m128i colour = _mm_set1_epi32(int32_t(test.colour));
  __m128i counts = _mm_setzero_si128();
  // Stepping only while four words remain keeps loads and stores inside the row; up to three are
  // left for the scalar loop.
  for (; i + 4 <= count; i += 4) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i));
    const __m128i hit = thresholdLanes<Operation>(_mm_xor_si128(_mm_and_si128(p, mask), bias), threshold);
    // Without copying, a miss writes back the destination's own word, which leaves it unchanged.
    const __m128i miss = CopySource ? p : _mm_loadu_si128(reinterpret_cast<const __m128i*>(to + i));
    // hit is all ones or all zeros in each lane, so the masks pick either the colour or the miss
    // value whole.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                     _mm_or_si128(_mm_and_si128(hit, colour), _mm_andnot_si128(hit, miss)));
    // A matching lane is -1, so subtracting it adds one to that lane's count.
    counts = _mm_sub_epi32(counts, hit);
  }
  alignas(16) int32_t lanes[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), counts);
  matches = lanes[0] + lanes[1] + lanes[2] + lanes[3];
#endif
  // Carries on from where the vector loop stopped, adding to the same count; without SSE2 it
  // handles the full row.
  for (; i < count; ++i) {
    const uint32_t p = from[i];
    const bool hit = thresholdMatches(Operation, p & test.mask, test.threshold);
    to[i] = hit ? test.colour : CopySource ? p : to[i];
    matches += hit;
  }
  return matches;
}

using ThresholdRow = int32_t (*)(const uint32_t*, uint32_t*, int32_t, const ThresholdTest&);

template <int32_t... Operations>
constexpr std::array<ThresholdRow, 12> thresholdRows(std::integer_sequence<int32_t, Operations...>) {
  // The order fixes the index: an operation's plain version sits at its own number and its copying
  // version six places later. The 12 here and the 6 in thresholdRow depend on there being six
  // operations.
  return {thresholdRowOf<Operations, false>..., thresholdRowOf<Operations, true>...};
}
// By operation, the six without copying first.
constexpr std::array<ThresholdRow, 12> kThresholdRows =
    thresholdRows(std::make_integer_sequence<int32_t, kThresholdGreaterOrEqual + 1>());

}  // namespace

void bitmapMerge(Canvas* destination, Canvas* source, const SRECT& sourceRect, SPOINT destinationPoint,
                 uint32_t redMultiplier, uint32_t greenMultiplier, uint32_t blueMultiplier,
                 uint32_t alphaMultiplier) {
  if (!source || !destination) return;
  const bool sourcePremultiplied = source->formatCode() == kFormat32Premultiplied;
  const int32_t format = destination->formatCode();
  const bool destinationPremultiplied = format == kFormat32Premultiplied;
  // Ordered by byte position, blue lowest, so that channel * 8 is the shift for the matching
  // multiplier.
  const uint32_t multipliers[4] = {blueMultiplier, greenMultiplier, redMultiplier, alphaMultiplier};
  combinePixels(source, destination, sourceRect, destinationPoint, [&](uint32_t sw, uint32_t& dw) {
    // The blend works on straight colours, so each colour channel is mixed independently of either
    // pixel's alpha.
    const uint32_t s = unpremultiplied(sw, sourcePremultiplied),
                   d = unpremultiplied(dw, destinationPremultiplied);
    uint32_t out = 0;
    // An opaque destination has no alpha to blend, so only three channels are computed and the top
    // byte is set to FF on storing.
    for (int32_t channel = 0; channel < (destinationPremultiplied ? 4 : 3); ++channel) {
      const int32_t shift = channel * 8;
      // 256 takes the source whole and 0 keeps the destination. With m = 64, a source value of 200
      // over 100 gives (200 * 64 + 100 * 192) >> 8 = 125.
      const uint32_t m = multipliers[channel];
      // Unsigned: multipliers outside 0..256 wrap rather than overflow.
      out |= ((((s >> shift) & 0xFF) * m + ((d >> shift) & 0xFF) * (256u - m)) >> 8 & 0xFF) << shift;
    }
    dw = destinationPremultiplied ? storedColour(out, format) : out | 0xFF000000u;
  });
}

void bitmapCopyChannel(Canvas* destination, Canvas* source, const SRECT& sourceRect, SPOINT destinationPoint,
                       int32_t sourceChannel, int32_t destinationChannel) {
  if (!source || !destination) return;
  const bool sourcePremultiplied = source->formatCode() == kFormat32Premultiplied;
  const int32_t format = destination->formatCode();
  const int32_t from = channelShift(sourceChannel), to = channelShift(destinationChannel);
  combinePixels(source, destination, sourceRect, destinationPoint, [&](uint32_t sw, uint32_t& dw) {
    // A source channel that is not recognised contributes 0 instead of stopping the copy.
    const uint32_t value = from < 0 ? 0 : (unpremultiplied(sw, sourcePremultiplied) >> from) & 0xFF;
    uint32_t d = unpremultiplied(dw, format == kFormat32Premultiplied);
    // Only the target byte is replaced: green 0x40 copied into the red of 0xFF112233 gives
    // 0xFF402233. With an unrecognised destination channel the pixel is stored back with no
    // channel replaced.
    if (to >= 0) d = (d & ~(0xFFu << to)) | value << to;
    dw = storedColour(d, format);
  });
}

void bitmapPaletteMap(Canvas* source, Canvas* destination, const SRECT& sourceRect, SPOINT destinationPoint,
                      const int32_t* redTable, const int32_t* greenTable, const int32_t* blueTable,
                      const int32_t* alphaTable) {
  if (!source || !destination) return;
  const bool sourcePremultiplied = source->formatCode() == kFormat32Premultiplied;
  const int32_t format = destination->formatCode();
  // A table entry is a whole colour word, not one channel's value, so a red level can feed any
  // channel: redTable[0x12] = 0x0000FF00 turns that red into full green. A null table passes its
  // channel through in place.
  auto look = [](const int32_t* table, uint32_t s, int32_t shift) {
    return table ? uint32_t(table[(s >> shift) & 0xFF]) : s & (0xFFu << shift);
  };
  combinePixels(source, destination, sourceRect, destinationPoint, [&](uint32_t sw, uint32_t& dw) {
    const uint32_t s = unpremultiplied(sw, sourcePremultiplied);
    // The four words are added as unsigned numbers, so a sum above 255 in one byte carries into
    // the next and overflow at the top is lost.
    const uint32_t sum =
        look(redTable, s, 16) + look(greenTable, s, 8) + look(blueTable, s, 0) + look(alphaTable, s, 24);
    dw = storedColour(sum, format);
  });
}

int32_t bitmapThreshold(Canvas* source, Canvas* destination, const SRECT& sourceRect, SPOINT destinationPoint,
                        uint32_t threshold, uint32_t colour, uint32_t mask, int32_t operation,
                        bool copySource) {
  if (!source || !destination || operation < 0 || operation > kThresholdGreaterOrEqual) return 0;
  auto supported = [](int32_t f) { return f == kFormat32Opaque || f == kFormat32Premultiplied; };
  if (!supported(source->formatCode()) || !supported(destination->formatCode())) return 0;
  // The threshold is masked once here, because the row functions mask only the pixel and expect a
  // threshold already cut to the same bits. Pixels are tested as stored, without
  // un-premultiplying.
  const ThresholdTest test{threshold & mask, colour, mask, operation, copySource};
  int32_t matches = 0;
  combineRows(source, destination, sourceRect, destinationPoint,
              [&](const uint32_t* from, uint32_t* to, int32_t width) {
                matches += thresholdRow(from, to, width, test);
              });
  return matches;
}

int32_t thresholdRow(const uint32_t* from, uint32_t* to, int32_t count, const ThresholdTest& test) {
  // Callers may come here directly, and an operation outside the range would index past the table.
  if (test.operation < 0 || test.operation > kThresholdGreaterOrEqual) return 0;
  // Operation 2 with copying, for example, uses entry 8.
  return kThresholdRows[size_t(test.operation + (test.copySource ? 6 : 0))](from, to, count, test);
}

// The plain, branching form of the same row test, one pixel at a time. For a valid operation it
// gives the same pixels and count as thresholdRow. It does not check the operation, so an unknown
// one is treated as greater-or-equal.
int32_t thresholdRowReference(const uint32_t* from, uint32_t* to, int32_t count, const ThresholdTest& test) {
  int32_t matches = 0;
  for (int32_t x = 0; x < count; ++x) {
    if (thresholdMatches(test.operation, from[x] & test.mask, test.threshold)) {
      to[x] = test.colour;
      ++matches;
    } else if (test.copySource) {
      to[x] = from[x];
    }
  }
  return matches;
}

void bitmapColorTransform(Canvas* canvas, const SRECT& rect, const player::ColorTransform& transform) {
  if (transform.flags == 0 || !canvas || !canvas->getBits()) return;
  SRECT r;
  // colorTransformPixels does no clipping of its own, so the rectangle is cut to the canvas before
  // it is locked and passed on.
  player::rectIntersect(rect, {0, canvas->width(), 0, canvas->height()}, &r);
  if (player::rectIsEmpty(r) || r.xmin >= r.xmax || r.ymin >= r.ymax) return;
  if (!canvas->lockRect(r)) return;
  colorTransformPixels(canvas, r, transform);
  canvas->unlockBits();
}

// Works in place on a canvas the caller has already locked, over a rectangle already inside it.
void colorTransformPixels(Canvas* canvas, const SRECT& rect, const player::ColorTransform& transform) {
  const int32_t format = canvas->formatCode();
  if (pixelFormatBytes(format) != 4) return;
  const int32_t width = rect.xmax - rect.xmin;
  // Filled in by canvasPixelAddress and signed, so rows are reached by adding it and never by
  // assuming a direction in memory.
  ptrdiff_t step = 0;
  uint8_t* row =
      canvasPixelAddress(canvas, {rect.xmin + canvas->xOrigin(), rect.xmax, rect.ymin, rect.ymin + 1}, &step);
  using player::kAlphaChannel, player::kBlueChannel, player::kGreenChannel, player::kRedChannel;
  const player::ColorPair* pairs = transform.pairs;
  // Multipliers are fixed point with 256 as one, so 256 and an addition of 0 leave a channel
  // alone.
  auto unchanged = [&](int32_t c) { return pairs[c].multiplier == 256 && pairs[c].addition == 0; };
  if (unchanged(kRedChannel) && unchanged(kGreenChannel) && unchanged(kBlueChannel) &&
      pairs[kAlphaChannel].addition == 0) {
    // Only the alpha is scaled: premultiplied colour scales with it.
    const uint32_t k = uint32_t(std::clamp<int32_t>(pairs[kAlphaChannel].multiplier, 0, 256));
    for (int32_t y = rect.ymin; y < rect.ymax; ++y, row += step) {
      auto* pixels = reinterpret_cast<uint32_t*>(row);
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = pixels[x];
        // Each byte is scaled on its own and rounded down: with k = 128, 200 becomes 100 and 5
        // becomes 2. A multiplier above 256 was clamped to 256, which leaves the word as it was.
        pixels[x] = ((p & 0xFF) * k >> 8) | (((p >> 8) & 0xFF) * k >> 8) << 8 |
                    (((p >> 16) & 0xFF) * k >> 8) << 16 | ((p >> 24) * k >> 8) << 24;
      }
    }
    return;
  }
  ColorTransformTable table;
  // Each channel gets its result worked out per level beforehand, so the multiplier and addition
  // are not evaluated again for every pixel.
  buildChannelTable(pairs[kRedChannel].multiplier, pairs[kRedChannel].addition, table.red);
  buildChannelTable(pairs[kGreenChannel].multiplier, pairs[kGreenChannel].addition, table.green);
  buildChannelTable(pairs[kBlueChannel].multiplier, pairs[kBlueChannel].addition, table.blue);
  buildChannelTable(pairs[kAlphaChannel].multiplier, pairs[kAlphaChannel].addition, table.alpha);
  table.alpha[0] = 0;  // a fully transparent pixel stays so whatever the addition
  // Additions and colour multipliers apply to straight colours, so premultiplied pixels have to be
  // converted first. The same mode is chosen for an opaque canvas when the transform can lower
  // alpha.
  const bool premultipliedMode = pairs[kAlphaChannel].multiplier < 256 || pairs[kAlphaChannel].addition < 0 ||
                                 format == kFormat32Premultiplied;
  table.mode = premultipliedMode ? uint8_t(kTableUnpremultiply) : uint8_t(kTableLookup);
  // One row's worth of unpacked pixels, reused for every row; each row is unpacked, transformed
  // and packed back over itself.
  std::vector<RunPixel> lanes(static_cast<size_t>(width));
  for (int32_t y = rect.ymin; y < rect.ymax; ++y, row += step) {
    auto* pixels = reinterpret_cast<uint32_t*>(row);
    for (int32_t x = 0; x < width; ++x) lanes[size_t(x)] = unpackRunPixel(pixels[x]);
    applyColorTransformToRun(table, lanes.data(), width);
    for (int32_t x = 0; x < width; ++x) pixels[x] = packRunPixel(lanes[size_t(x)]);
  }
}

}  // namespace render
