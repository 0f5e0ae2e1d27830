// Merge, copyChannel, paletteMap, threshold and colorTransform. See
// PixelCombine.h.
#include "render/bitmap/PixelCombine.h"

#include <algorithm>
#include <cstring>
#include <vector>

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
  if (format != kFormat32Premultiplied) return colour | 0xFF000000u;
  return player::premultiplyColor(SRGB::fromWord(colour | 0xFF000000u), uint8_t(colour >> 24)).word();
}

// Clips the source rectangle and its destination alike, locks both canvases
// and calls combine(sourceWord, destinationWord&) for every pair of 32-bit
// pixels. Within one canvas the rows run in the order that reads each
// source row before it is written, and each source row is read through a
// buffer first, so the result is that of a snapshot of the source.
template <typename Combine>
void combinePixels(Canvas* source, Canvas* destination, const SRECT& sourceRect, SPOINT point,
                   Combine&& combine) {
  if (!source || !destination || player::rectIsEmpty(sourceRect)) return;
  if (pixelFormatBytes(source->formatCode()) != 4 || pixelFormatBytes(destination->formatCode()) != 4) return;
  if (!source->getBits() || !destination->getBits()) return;
  SRECT s = sourceRect;
  SRECT d = copyTargetRect(point, sourceRect);
  if (!clipCopyRects(source->width(), source->height(), *destination, &s, &d)) return;
  if (!source->lockRect(s)) return;
  if (!destination->lockRect(d)) {
    source->unlockBits();
    return;
  }
  const int32_t width = s.xmax - s.xmin, rows = s.ymax - s.ymin;
  const bool upward = source == destination && d.ymin > s.ymin;
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t i = 0; i < rows; ++i) {
    const int32_t k = upward ? rows - 1 - i : i;
    const auto* from = reinterpret_cast<const uint32_t*>(
        canvasPixelAddress(source, {s.xmin + source->xOrigin(), s.xmax, s.ymin + k, s.ymin + k + 1}));
    auto* to = reinterpret_cast<uint32_t*>(canvasPixelAddress(
        destination, {d.xmin + destination->xOrigin(), d.xmax, d.ymin + k, d.ymin + k + 1}));
    std::memcpy(row.data(), from, size_t(width) * 4);
    for (int32_t x = 0; x < width; ++x) combine(row[size_t(x)], to[x]);
  }
  destination->unlockBits();
  source->unlockBits();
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
      return value >= threshold;
  }
}

}  // namespace

void bitmapMerge(Canvas* destination, Canvas* source, const SRECT& sourceRect, SPOINT destinationPoint,
                 uint32_t redMultiplier, uint32_t greenMultiplier, uint32_t blueMultiplier,
                 uint32_t alphaMultiplier) {
  if (!source || !destination) return;
  const bool sourcePremultiplied = source->formatCode() == kFormat32Premultiplied;
  const int32_t format = destination->formatCode();
  const bool destinationPremultiplied = format == kFormat32Premultiplied;
  const uint32_t multipliers[4] = {blueMultiplier, greenMultiplier, redMultiplier, alphaMultiplier};
  combinePixels(source, destination, sourceRect, destinationPoint, [&](uint32_t sw, uint32_t& dw) {
    const uint32_t s = unpremultiplied(sw, sourcePremultiplied),
                   d = unpremultiplied(dw, destinationPremultiplied);
    uint32_t out = 0;
    for (int32_t channel = 0; channel < (destinationPremultiplied ? 4 : 3); ++channel) {
      const int32_t shift = channel * 8;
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
    const uint32_t value = from < 0 ? 0 : (unpremultiplied(sw, sourcePremultiplied) >> from) & 0xFF;
    uint32_t d = unpremultiplied(dw, format == kFormat32Premultiplied);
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
  auto look = [](const int32_t* table, uint32_t s, int32_t shift) {
    return table ? uint32_t(table[(s >> shift) & 0xFF]) : s & (0xFFu << shift);
  };
  combinePixels(source, destination, sourceRect, destinationPoint, [&](uint32_t sw, uint32_t& dw) {
    const uint32_t s = unpremultiplied(sw, sourcePremultiplied);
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
  const uint32_t t = threshold & mask;
  int32_t matches = 0;
  combinePixels(source, destination, sourceRect, destinationPoint, [&](uint32_t p, uint32_t& dw) {
    if (thresholdMatches(operation, p & mask, t)) {
      dw = colour;
      ++matches;
    } else if (copySource) {
      dw = p;
    }
  });
  return matches;
}

void bitmapColorTransform(Canvas* canvas, const SRECT& rect, const player::ColorTransform& transform) {
  if (transform.flags == 0 || !canvas || !canvas->getBits()) return;
  SRECT r;
  player::rectIntersect(rect, {0, canvas->width(), 0, canvas->height()}, &r);
  if (player::rectIsEmpty(r) || r.xmin >= r.xmax || r.ymin >= r.ymax) return;
  if (!canvas->lockRect(r)) return;
  colorTransformPixels(canvas, r, transform);
  canvas->unlockBits();
}

void colorTransformPixels(Canvas* canvas, const SRECT& rect, const player::ColorTransform& transform) {
  const int32_t format = canvas->formatCode();
  if (pixelFormatBytes(format) != 4) return;
  const int32_t width = rect.xmax - rect.xmin;
  ptrdiff_t step = 0;
  uint8_t* row =
      canvasPixelAddress(canvas, {rect.xmin + canvas->xOrigin(), rect.xmax, rect.ymin, rect.ymin + 1}, &step);
  using player::kAlphaChannel, player::kBlueChannel, player::kGreenChannel, player::kRedChannel;
  const player::ColorPair* pairs = transform.pairs;
  auto unchanged = [&](int32_t c) { return pairs[c].multiplier == 256 && pairs[c].addition == 0; };
  if (unchanged(kRedChannel) && unchanged(kGreenChannel) && unchanged(kBlueChannel) &&
      pairs[kAlphaChannel].addition == 0) {
    // Only the alpha is scaled: premultiplied colour scales with it.
    const uint32_t k = uint32_t(std::clamp<int32_t>(pairs[kAlphaChannel].multiplier, 0, 256));
    for (int32_t y = rect.ymin; y < rect.ymax; ++y, row += step) {
      auto* pixels = reinterpret_cast<uint32_t*>(row);
      for (int32_t x = 0; x < width; ++x) {
        const uint32_t p = pixels[x];
        pixels[x] = ((p & 0xFF) * k >> 8) | (((p >> 8) & 0xFF) * k >> 8) << 8 |
                    (((p >> 16) & 0xFF) * k >> 8) << 16 | ((p >> 24) * k >> 8) << 24;
      }
    }
    return;
  }
  ColorTransformTable table;
  buildChannelTable(pairs[kRedChannel].multiplier, pairs[kRedChannel].addition, table.red);
  buildChannelTable(pairs[kGreenChannel].multiplier, pairs[kGreenChannel].addition, table.green);
  buildChannelTable(pairs[kBlueChannel].multiplier, pairs[kBlueChannel].addition, table.blue);
  buildChannelTable(pairs[kAlphaChannel].multiplier, pairs[kAlphaChannel].addition, table.alpha);
  table.alpha[0] = 0;  // a fully transparent pixel stays so whatever the addition
  const bool premultipliedMode = pairs[kAlphaChannel].multiplier < 256 || pairs[kAlphaChannel].addition < 0 ||
                                 format == kFormat32Premultiplied;
  table.mode = premultipliedMode ? uint8_t(kTableUnpremultiply) : uint8_t(kTableLookup);
  std::vector<RunPixel> lanes(static_cast<size_t>(width));
  for (int32_t y = rect.ymin; y < rect.ymax; ++y, row += step) {
    auto* pixels = reinterpret_cast<uint32_t*>(row);
    for (int32_t x = 0; x < width; ++x) lanes[size_t(x)] = unpackRunPixel(pixels[x]);
    applyColorTransformToRun(table, lanes.data(), width);
    for (int32_t x = 0; x < width; ++x) pixels[x] = packRunPixel(lanes[size_t(x)]);
  }
}

}  // namespace render
