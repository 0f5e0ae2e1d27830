// The pixel work of the drop-shadow family (drop shadow, glow, bevel and
// the two gradient forms): the source's alpha (inverted for an inner
// shadow or glow) goes into a one-byte mask with room for the blur, the
// mask is blurred, each destination pixel samples it bilinearly at the
// shadow offset (the bevel kinds: the difference of the samples at plus and
// minus the offset), the sample picks a colour (the premultiplied colour
// scaled by the strength, or an entry of the gradient ramp) and the colour
// is composited by the inner, knockout, compositeSource and full flags.
//
// Invariant: every read of the mask, the source and the destination is
// inside its bitmap (a sample whose 2 x 2 block leaves the mask reads 0);
// the mask's size goes through the player's bitmap-size rule in 64 bits
// before anything is allocated.
#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/filters/BoxBlur.h"
#include "render/filters/FilterCanvas.h"
#include "render/filters/FilterMath.h"
#include "render/filters/Filters.h"
#include "render/filters/ShadowRow.h"
#include "render/filters/WorkBuffer.h"
#include "render/geometry/Color.h"
#include "render/raster/PixelFormats.h"
#include "render/raster/RColor.h"

namespace render {

using filtermath::effectiveBlur;
using filtermath::kNoBlur;
using filtermath::pixelBlur;
using filtermath::roundClamped;
using player::SRGB;

namespace {

// The colours of the values -255..255 of a run, by value + 255.
constexpr int32_t kValueColors = 511;

uint32_t scaled(uint32_t colour, int32_t alpha) {
  return player::premultiplyColor(SRGB::fromWord(colour), uint8_t(std::clamp(alpha, 0, 255))).word();
}

// colour + (under × (256 - alpha of colour)) >> 8, per channel.
uint32_t over(uint32_t colour, uint32_t under) {
  const uint32_t keep = 256 - (colour >> 24);
  uint32_t out = 0;
  for (int32_t shift = 0; shift < 32; shift += 8) {
    const uint32_t c = ((colour >> shift) & 0xFF) + ((((under >> shift) & 0xFF) * keep) >> 8);
    out |= std::min<uint32_t>(c, 255) << shift;
  }
  return out;
}

bool isRingKind(int32_t kind) {
  return kind == kBevelKind || kind == kGradientGlowKind || kind == kGradientBevelKind;
}

// The colour e of a sample composited over the pixel under by the flags; a
// is the source's own alpha there (0 outside it).
uint32_t compositeShadow(const ShadowRowInputs& in, uint32_t e, int32_t a, bool inside, uint32_t under) {
  if (in.knockout && !in.inner)
    return in.ring ? (in.full || !inside ? e : scaled(e, 255 - a)) : (inside ? scaled(e, 255 - a) : e);
  if (!in.inner) return in.ring && in.full && inside ? over(e, under) : e;
  if (!in.compositeSource || in.knockout) return scaled(e, a);
  const int32_t underAlpha = int32_t(under >> 24);
  if (underAlpha == 255) return over(e, under);
  const uint32_t opaque = player::unpremultiplyColor(SRGB::fromWord(under)).word() | 0xFF000000u;
  return scaled(over(e, opaque), underAlpha);
}

// The samples of count pixels whose blocks start at (x + i, y), the block's
// pixels weighted top-left, top-right, bottom-left, bottom-right; 0 where
// the block leaves the mask.
void sampleRow(const ShadowMask& m, int64_t x, int64_t y, int32_t count, const int32_t (&k)[4],
               int32_t* out) {
  if (y < m.top || y + 1 >= m.top + m.height) {
    std::fill(out, out + count, 0);
    return;
  }
  const int64_t first = std::clamp<int64_t>(m.left - x, 0, count);
  const int64_t last = std::clamp<int64_t>(m.left + m.width - 1 - x, first, count);
  std::fill(out, out + first, 0);
  // Pixel first + j's block starts at top[j] and bottom[j]; the last one
  // reads top[n] and bottom[n].
  const uint8_t* top = m.bytes + (y - m.top) * m.width + (x + first - m.left);
  const uint8_t* bottom = top + m.width;
  int32_t* to = out + first;
  const int64_t n = last - first;
  int64_t j = 0;
#if defined(__SSE2__)
  // Eight pixels a step in 16-bit lanes: the weights sum to 256, so the
  // weighted sum of four bytes stays below 2^16.
  const __m128i zero = _mm_setzero_si128();
  const __m128i k0 = _mm_set1_epi16(int16_t(k[0])), k1 = _mm_set1_epi16(int16_t(k[1]));
  const __m128i k2 = _mm_set1_epi16(int16_t(k[2])), k3 = _mm_set1_epi16(int16_t(k[3]));
  auto bytes = [&](const uint8_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
  };
  for (; j + 8 <= n; j += 8) {
    const __m128i sum = _mm_add_epi16(
        _mm_add_epi16(_mm_mullo_epi16(bytes(top + j), k0), _mm_mullo_epi16(bytes(top + j + 1), k1)),
        _mm_add_epi16(_mm_mullo_epi16(bytes(bottom + j), k2), _mm_mullo_epi16(bytes(bottom + j + 1), k3)));
    const __m128i v = _mm_srli_epi16(sum, 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j), _mm_unpacklo_epi16(v, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + j + 4), _mm_unpackhi_epi16(v, zero));
  }
#endif
  for (; j < n; ++j)
    to[j] = (top[j] * k[0] + top[j + 1] * k[1] + bottom[j] * k[2] + bottom[j + 1] * k[3]) >> 8;
  std::fill(out + last, out + count, 0);
}

// Pixels a chunk of the row at a time: the samples fill a buffer with the
// mask's bounds settled once a row, then the colours are stored (the outer
// shadow and glow) or composited pixel by pixel (the other flags).
constexpr int32_t kShadowChunk = 256;

}  // namespace

void shadowRowReference(const ShadowRowInputs& in, uint32_t* out, int32_t count, int64_t px, int64_t py,
                        int64_t qx, const uint8_t* own) {
  const ShadowMask& m = in.mask;
  const ShadowWeights& w = in.weights;
  auto minusSample = [&](int64_t x, int64_t y) {
    x -= in.dx + 1, y -= in.dy + 1;
    if (!m.holdsBlock(x, y)) return 0;
    return (m.at(x, y) * w.d + m.at(x + 1, y) * w.a + m.at(x, y + 1) * w.b + m.at(x + 1, y + 1) * w.c) >> 8;
  };
  auto plusSample = [&](int64_t x, int64_t y) {
    x += in.dx, y += in.dy;
    if (!m.holdsBlock(x, y)) return 0;
    return (m.at(x, y) * w.c + m.at(x + 1, y) * w.b + m.at(x, y + 1) * w.a + m.at(x + 1, y + 1) * w.d) >> 8;
  };
  for (int32_t i = 0; i < count; ++i) {
    const int64_t x = px + i, q = qx + i;
    const bool inside = own && q >= 0 && q < in.ownWidth;
    if (in.inner && !inside) {
      out[i] = 0;
      continue;
    }
    const int32_t v = in.bevel ? plusSample(x, py) - minusSample(x, py) : minusSample(x, py);
    const int32_t a = !inside ? 0 : in.sourceAlpha ? own[q * 4 + 3] : 255;
    out[i] = compositeShadow(in, in.valueColors[v + 255], a, inside, out[i]);
  }
}

void shadowRow(const ShadowRowInputs& in, uint32_t* out, int32_t count, int64_t px, int64_t py, int64_t qx,
               const uint8_t* own) {
  if (in.inner && !own) {
    std::fill(out, out + count, 0u);
    return;
  }
  const ShadowWeights& w = in.weights;
  const int32_t minusWeights[4] = {w.d, w.a, w.b, w.c}, plusWeights[4] = {w.c, w.b, w.a, w.d};
  const bool plain = !in.inner && !in.knockout && !(in.ring && in.full);
  int32_t values[kShadowChunk], plus[kShadowChunk];
  for (int32_t start = 0; start < count; start += kShadowChunk) {
    const int32_t n = std::min(kShadowChunk, count - start);
    const int64_t x = px + start, q = qx + start;
    sampleRow(in.mask, x - in.dx - 1, py - in.dy - 1, n, minusWeights, values);
    if (in.bevel) {
      sampleRow(in.mask, x + in.dx, py + in.dy, n, plusWeights, plus);
      for (int32_t i = 0; i < n; ++i) values[i] = plus[i] - values[i];
    }
    uint32_t* to = out + start;
    if (plain) {
      for (int32_t i = 0; i < n; ++i) to[i] = in.valueColors[values[i] + 255];
      continue;
    }
    // The source's own pixels of the chunk: q + i inside 0..ownWidth.
    const int64_t ownFirst = own ? std::clamp<int64_t>(-q, 0, n) : 0;
    const int64_t ownLast = own ? std::clamp<int64_t>(in.ownWidth - q, ownFirst, n) : 0;
    for (int32_t i = 0; i < n; ++i) {
      const bool inside = i >= ownFirst && i < ownLast;
      if (in.inner && !inside) {
        to[i] = 0;
        continue;
      }
      const int32_t a = !inside ? 0 : in.sourceAlpha ? own[(q + i) * 4 + 3] : 255;
      to[i] = compositeShadow(in, in.valueColors[values[i] + 255], a, inside, to[i]);
    }
  }
}

void DropShadowFilter::buildValueColors(uint32_t* colors) {
  const uint32_t c1 = scaled(color | 0xFF000000u, int32_t(color >> 24));
  const uint32_t c2 = scaled(shadowColor | 0xFF000000u, int32_t(shadowColor >> 24));
  for (int32_t v = -255; v <= 255; ++v) {
    const int64_t product = int64_t(v) * strength;
    int64_t alpha;
    if (v >= 0) {
      alpha = product < 65536 ? product >> 8 : 255;
    } else {
      alpha = std::min<int64_t>(-product >> 8, 255);
    }
    colors[v + 255] = scaled(v >= 0 ? c1 : c2, int32_t(std::clamp<int64_t>(alpha, 0, 255)));
  }
}

void GradientGlowAndBevelFilter::buildValueColors(uint32_t* colors) {
  if (rampStale) updateRamp();
  for (int32_t v = -255; v <= 255; ++v) {
    const int64_t level = (int64_t(strength) * v) >> 8;
    const int64_t index = isBevel ? (level + 256) / 2 : level;
    colors[v + 255] = ramp[size_t(std::clamp<int64_t>(index, 0, 255))];
  }
}

void GradientGlowAndBevelFilter::updateRamp() {
  player::GradientStops stops{};
  stops.numColors = std::min<uint8_t>(numColors, kMaxGradientColors);
  for (int32_t i = 0; i < kMaxGradientColors; ++i) {
    stops.ratios[i] = ratios[i];
    stops.colors[i] = SRGB::fromWord(colors[i]);
  }
  GradientRamp built;
  buildGradientRamp(&built, stops, 0);
  for (int32_t i = 0; i < kGradientRampSize; ++i) ramp[i] = built.colors[i].word();
  rampStale = false;
}

bool DropShadowFilter::applyDirect(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                                   const SRECT& srcBounds, FilterScale scale, const DirectInputs& inputs,
                                   FilterHost& host) {
  const SRECT& origin = inputs.sourceOrigin ? *inputs.sourceOrigin : srcRect;
  const int32_t kind = typeId();
  const bool ring = isRingKind(kind);
  const bool invert = inner && !ring;
  const bool sourceOnTop = !knockout && !inner && compositeSource && !full;
  if ((inner || full) && compositeSource && !knockout)
    copyCanvasRect(src, srcRect, dst, topLeft(dstRect), true);
  if (dst->getBits() && src->getBits()) {
    const filtermath::ShadowOffset off = filtermath::shadowOffset(distance, angle, scale.x, scale.y);
    const int64_t dx = off.dx, dy = off.dy;
    const ShadowWeights w = [&] {
      const int32_t fx = off.fx, fy = off.fy;
      ShadowWeights k{fy * (256 - fx) / 256, fx * (256 - fy) / 256, (256 - fx) * (256 - fy) / 256, 0};
      k.d = 256 - k.a - k.b - k.c;
      return k;
    }();
    // The work area: the source moved against the offset, or for the
    // bevel kinds grown by it both ways.
    int64_t wx0 = srcRect.xmin, wx1 = srcRect.xmax, wy0 = srcRect.ymin, wy1 = srcRect.ymax;
    if (isBevel) {
      wx0 -= std::abs(dx), wx1 += std::abs(dx), wy0 -= std::abs(dy), wy1 += std::abs(dy);
    } else {
      wx0 -= dx, wx1 -= dx, wy0 -= dy, wy1 -= dy;
    }
    const double bx = effectiveBlur(blurX, scale.x), by = effectiveBlur(blurY, scale.y);
    const double q = blurQualityFactor(quality);
    int64_t hx = std::max<int64_t>(roundClamped((1.0 + q * pixelBlur(blurX, scale.x)) * 0.5) + 1, 0);
    int64_t hy = std::max<int64_t>(roundClamped((1.0 + q * pixelBlur(blurY, scale.y)) * 0.5) + 1, 0);
    int64_t mw = (wx1 - wx0) + 2 * hx + 1, mh = (wy1 - wy0) + 2 * hy + 1;
    if (by > double(mh / 2)) {
      const int64_t extra = roundClamped(by - double(mh / 2));
      hy += extra;
      mh += 2 * extra;
    }
    if (mw <= 0 || mh <= 0 || !host.isBitmapSizeAllowed(mw, mh)) return false;
    WorkBuffer maskBytes(size_t(mw) * size_t(mh));
    if (!maskBytes) return false;
    uint8_t* mask = maskBytes.as<uint8_t>();
    const ShadowMask m{mask, wx0 - hx - 1, wy0 - hy - 1, mw, mh};
    std::fill(mask, mask + mw * mh, invert ? 255 : 0);

    // The source's alpha over the mask's area, inside the image and the
    // canvas; a canvas without alpha counts as opaque.
    const int64_t ax0 = std::max<int64_t>({m.left, srcBounds.xmin, 0});
    const int64_t ax1 = std::min<int64_t>({m.left + mw, srcBounds.xmax, src->width()});
    const int64_t ay0 = std::max<int64_t>({m.top, srcBounds.ymin, 0});
    const int64_t ay1 = std::min<int64_t>({m.top + mh, srcBounds.ymax, src->height()});
    const bool sourceAlpha = src->formatCode() == kFormat32Premultiplied;
    for (int64_t y = ay0; y < ay1; ++y) {
      uint8_t* row = mask + (y - m.top) * mw + (ax0 - m.left);
      if (!sourceAlpha) {
        std::fill(row, row + (ax1 - ax0), invert ? 0 : 255);
        continue;
      }
      const uint8_t* pixels =
          canvasPixelAddress(src, {int32_t(ax0), int32_t(ax1), int32_t(y), int32_t(y + 1)});
      for (int64_t i = 0; i < ax1 - ax0; ++i) {
        const uint8_t alpha = pixels[i * 4 + 3];
        row[i] = invert ? uint8_t(255 - alpha) : alpha;
      }
    }

    // Quality 0 leaves the mask unblurred (no pass would write it).
    if ((bx > kNoBlur || by > kNoBlur) && quality > 0) {
      WorkBuffer across(size_t(mw) * size_t(mh));
      if (!across) return false;
      if (!boxBlurPassBytes(mask, mw, across.as<uint8_t>(), mh, int32_t(mw), int32_t(mh), std::max(bx, 1.0),
                            quality) ||
          !boxBlurPassBytes(across.as<uint8_t>(), mh, mask, mw, int32_t(mh), int32_t(mw), std::max(by, 1.0),
                            quality)) {
        return false;
      }
    }

    uint32_t valueColors[kValueColors];
    buildValueColors(valueColors);
    // The destination pixels inside the canvas, each with its source
    // position p and its own-alpha position q.
    const int64_t x0 = std::max<int64_t>(dstRect.xmin, 0), x1 = std::min<int64_t>(dstRect.xmax, dst->width());
    const int64_t y0 = std::max<int64_t>(dstRect.ymin, 0),
                  y1 = std::min<int64_t>(dstRect.ymax, dst->height());
    const ShadowRowInputs row{m,
                              w,
                              dx,
                              dy,
                              valueColors,
                              std::min<int64_t>(rectWidth(srcBounds), src->width()),
                              isBevel != 0,
                              ring,
                              inner != 0,
                              knockout != 0,
                              compositeSource != 0,
                              full != 0,
                              sourceAlpha};
    const int64_t ownHeight = std::min<int64_t>(rectHeight(srcBounds), src->height());
    for (int64_t y = y0; y < y1 && x1 > x0; ++y) {
      const int64_t py = srcRect.ymin + (y - dstRect.ymin), qy = origin.ymin + (y - dstRect.ymin);
      const uint8_t* own =
          qy >= 0 && qy < ownHeight ? canvasPixelAddress(src, {0, 1, int32_t(qy), int32_t(qy + 1)}) : nullptr;
      shadowRow(row,
                reinterpret_cast<uint32_t*>(
                    canvasPixelAddress(dst, {int32_t(x0), int32_t(x1), int32_t(y), int32_t(y + 1)})),
                int32_t(x1 - x0), srcRect.xmin + (x0 - dstRect.xmin), py, origin.xmin + (x0 - dstRect.xmin),
                own);
    }
  }
  if (sourceOnTop) copyCanvasRect(src, srcRect, dst, topLeft(dstRect), false);
  return true;
}

bool DropShadowFilter::apply(Canvas* src, const SRECT& srcRect, Canvas* dst, const SRECT& dstRect,
                             const SRECT& srcBounds, FilterScale scale, FilterHost& host) {
  if (dst->formatCode() != kFormat32Premultiplied) return false;
  // The source drawn over the effect must survive the effect's writes.
  std::unique_ptr<Canvas> copy;
  if (!knockout && !inner && compositeSource && !full && src == dst) {
    copy = host.createCanvas(src->width(), src->height(), src->formatCode());
    if (!copy) return false;
    copyCanvasRect(src, {0, src->width(), 0, src->height()}, copy.get(), {0, 0}, true);
    src = copy.get();
  }
  int64_t shiftX = 0, shiftY = 0;
  if (!inner) {
    const SRECT reference{0, 100, 0, 100};
    SRECT grown;
    growBounds(reference, reference, &grown, 1, scale);
    shiftX = -int64_t(grown.xmin), shiftY = -int64_t(grown.ymin);
  }
  SRECT g;
  growBounds(srcBounds, srcRect, &g, 1, scale);
  const SRECT area = movedRect(dstRect, shiftX, shiftY);
  SRECT cut;
  player::rectIntersect(area, {0, dst->width(), 0, dst->height()}, &cut);
  if (player::rectIsEmpty(cut) || cut.xmin >= cut.xmax || cut.ymin >= cut.ymax) return true;
  const SRECT source = rectAt(g.xmin, g.ymin, area);
  SRECT corrected = source;
  player::rectMapGrowth(area, cut, &corrected);
  const SRECT origin = host.effectiveMovieVersion() >= 10 ? corrected : source;
  CanvasLock srcLock, dstLock;
  if (!srcLock.lock(src, corrected) || !dstLock.lock(dst, cut)) return false;
  DirectInputs inputs;
  inputs.sourceOrigin = &origin;
  return applyDirect(src, corrected, dst, cut, srcBounds, scale, inputs, host);
}

}  // namespace render
