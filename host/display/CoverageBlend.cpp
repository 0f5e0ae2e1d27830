// Coverage blending of the text-field device. See CoverageBlend.h.
#include "host/display/CoverageBlend.h"

#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace host {

namespace {

uint32_t div255(uint32_t v) { return (v + 128 + ((v + 128) >> 8)) >> 8; }

// One premultiplied channel of source over destination.
uint32_t over(uint32_t source, uint32_t destination, uint32_t alpha) {
  return source + (destination * (255 - alpha) + 127) / 255;
}

// The premultiplied colour argb over the one pixel at `at`.
inline void overPixel(uint8_t* at, int32_t format, uint32_t argb) {
  const uint32_t a = argb >> 24, r = argb >> 16 & 255, g = argb >> 8 & 255, b = argb & 255;
  if (format == 4) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    auto widen = [](uint32_t five) { return five << 3 | five >> 2; };
    const uint32_t dr = widen(v >> 10 & 31), dg = widen(v >> 5 & 31), db = widen(v & 31);
    v = uint16_t((over(r, dr, a) >> 3) << 10 | (over(g, dg, a) >> 3) << 5 | over(b, db, a) >> 3);
    std::memcpy(at, &v, 2);
    return;
  }
  // Bytes blue, green, red, alpha (ignored in formats 6 and 7).
  at[0] = uint8_t(over(b, at[0], a));
  at[1] = uint8_t(over(g, at[1], a));
  at[2] = uint8_t(over(r, at[2], a));
  at[3] = format == 8 ? uint8_t(over(a, at[3], a)) : uint8_t(255);
}

// count copies of value from pixels on (a caller's rows need not be
// aligned to the pixel's size).
template <typename Pixel>
void storeAlong(uint8_t* pixels, int32_t count, Pixel value) {
  for (int32_t i = 0; i < count; ++i)
    std::memcpy(pixels + ptrdiff_t(i) * ptrdiff_t(sizeof value), &value, sizeof value);
}

#if defined(__SSE2__)
// div255 in 16-bit lanes: v is at most 255 x 255, so t = v + 128 fits,
// and (t x 257) >> 16 is (t + (t >> 8)) >> 8 for every such t (the low
// byte of t adds less than 1/256 to a quotient that is short of the next
// whole number by at least 1/256).
__m128i div255Lanes(__m128i v) {
  return _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// coverageOver four pixels a step, its constants made once for a colour.
// Two pixels to a register, a channel to a 16-bit lane. The alpha lane of
// the colour is 255, so its source term is the alpha itself; at alpha 255
// the kept part is 0 and the colour stands alone, and at coverage 0 the
// kept part is the pixel (255 d / 255 = d). No sum passes alpha + (255 -
// alpha), so the pack never saturates. An opaque colour's alpha is the
// coverage itself (255 c / 255 = c).
class CoverageLanes {
 public:
  explicit CoverageLanes(player::SRGB colour)
      : m_source(_mm_set_epi16(255, colour.red, colour.green, colour.blue, 255, colour.red, colour.green,
                               colour.blue)),
        m_colourAlpha(_mm_set1_epi16(colour.alpha)),
        m_opaque(colour.alpha == 255) {}

  void blendRow(uint32_t* row, const uint8_t* coverage, int32_t count) const {
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
      uint32_t four;
      std::memcpy(&four, coverage + i, 4);
      if (!four) continue;
      auto* pixels = reinterpret_cast<__m128i*>(row + i);
      _mm_storeu_si128(pixels, blendFour(_mm_loadu_si128(pixels), four));
    }
    // Glyph rows are narrow: the last one to three pixels go through a
    // block of four whose missing coverage is 0, and only they are read
    // and written.
    const int32_t left = count - i;
    if (left == 0) return;
    uint32_t four = coverage[i];
    if (left > 1) four |= uint32_t(coverage[i + 1]) << 8;
    if (left > 2) four |= uint32_t(coverage[i + 2]) << 16;
    if (!four) return;
    uint32_t* p = row + i;
    const __m128i first =
        left == 1 ? _mm_cvtsi32_si128(int32_t(p[0])) : _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    const __m128i d = left == 3 ? _mm_unpacklo_epi64(first, _mm_cvtsi32_si128(int32_t(p[2]))) : first;
    const __m128i out = blendFour(d, four);
    if (left == 1) {
      p[0] = uint32_t(_mm_cvtsi128_si32(out));
      return;
    }
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), out);
    if (left == 3) p[2] = uint32_t(_mm_cvtsi128_si32(_mm_srli_si128(out, 8)));
  }

 private:
  __m128i half(__m128i cover, __m128i d) const {
    const __m128i alpha = m_opaque ? cover : div255Lanes(_mm_mullo_epi16(m_colourAlpha, cover));
    const __m128i kept = div255Lanes(_mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(255), alpha)));
    return _mm_add_epi16(div255Lanes(_mm_mullo_epi16(m_source, alpha)), kept);
  }
  __m128i blendFour(__m128i d, uint32_t four) const {
    const __m128i zero = _mm_setzero_si128();
    __m128i cover = _mm_cvtsi32_si128(int32_t(four));
    cover = _mm_unpacklo_epi8(cover, cover);
    cover = _mm_unpacklo_epi16(cover, cover);  // each coverage byte four times
    return _mm_packus_epi16(half(_mm_unpacklo_epi8(cover, zero), _mm_unpacklo_epi8(d, zero)),
                            half(_mm_unpackhi_epi8(cover, zero), _mm_unpackhi_epi8(d, zero)));
  }

  __m128i m_source, m_colourAlpha;
  bool m_opaque;
};
#endif

}  // namespace

int32_t contextBytesPerPixel(int32_t format) {
  switch (format) {
    case 4:
      return 2;
    case 6:
    case 7:
    case 8:
      return 4;
    default:
      return 0;
  }
}

uint32_t coverageOver(uint32_t d, player::SRGB colour, uint32_t coverage) {
  const uint32_t alpha = div255(colour.alpha * coverage);
  if (alpha == 255)
    return 0xFF000000u | uint32_t(colour.red) << 16 | uint32_t(colour.green) << 8 | colour.blue;
  const uint32_t keep = 255 - alpha;
  const auto channel = [&](uint32_t source, int shift) {
    return div255(source * alpha) + div255(((d >> shift) & 0xFF) * keep);
  };
  return (alpha + div255((d >> 24) * keep)) << 24 | channel(colour.red, 16) << 16 |
         channel(colour.green, 8) << 8 | channel(colour.blue, 0);
}

void blendCoverageRow(uint32_t* row, const uint8_t* coverage, int32_t count, player::SRGB colour) {
#if defined(__SSE2__)
  CoverageLanes(colour).blendRow(row, coverage, count);
#else
  blendCoverageRowReference(row, coverage, count, colour);
#endif
}

void blendCoverageMask(uint8_t* pixels, int32_t rowBytes, const uint8_t* coverage, int32_t stride,
                       int32_t width, int32_t rows, int32_t format, player::SRGB colour) {
  if (width <= 0) return;
#if defined(__SSE2__)
  if (format == 8) {
    const CoverageLanes lanes(colour);
    for (int32_t y = 0; y < rows; ++y)
      lanes.blendRow(reinterpret_cast<uint32_t*>(pixels + ptrdiff_t(y) * rowBytes),
                     coverage + ptrdiff_t(y) * stride, width);
    return;
  }
#endif
  for (int32_t y = 0; y < rows; ++y)
    blendCoverageSpan(pixels + ptrdiff_t(y) * rowBytes, coverage + ptrdiff_t(y) * stride, width, format,
                      colour);
}

void blendCoverageRowReference(uint32_t* row, const uint8_t* coverage, int32_t count, player::SRGB colour) {
  for (int32_t i = 0; i < count; ++i)
    if (coverage[i]) row[i] = coverageOver(row[i], colour, coverage[i]);
}

void blendColourSpan(uint8_t* pixels, int32_t count, int32_t format, uint32_t argb) {
  if (count <= 0) return;
  if (argb >> 24 != 255) return blendColourSpanReference(pixels, count, format, argb);
  // Opaque: the kept part is 0 and every pixel becomes the colour's own
  // value (an opaque alpha byte in every 32-bit format).
  if (format == 4) {
    const uint16_t v = uint16_t((argb >> 19 & 31) << 10 | (argb >> 11 & 31) << 5 | (argb >> 3 & 31));
    return storeAlong(pixels, count, v);
  }
  const uint8_t bytes[4] = {uint8_t(argb), uint8_t(argb >> 8), uint8_t(argb >> 16), 255};
  uint32_t word;
  std::memcpy(&word, bytes, sizeof word);
  int32_t i = 0;
#if defined(__SSE2__)
  // Four pixels a store: a background is a whole field of them.
  const __m128i four = _mm_set1_epi32(int32_t(word));
  for (; i + 4 <= count; i += 4)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + ptrdiff_t(i) * 4), four);
#endif
  storeAlong(pixels + ptrdiff_t(i) * 4, count - i, word);
}

void blendColourSpanReference(uint8_t* pixels, int32_t count, int32_t format, uint32_t argb) {
  const int32_t step = contextBytesPerPixel(format);
  for (int32_t i = 0; i < count; ++i) overPixel(pixels + ptrdiff_t(i) * step, format, argb);
}

void blendCoverageSpan(uint8_t* pixels, const uint8_t* coverage, int32_t count, int32_t format,
                       player::SRGB colour) {
  if (format == 8) return blendCoverageRow(reinterpret_cast<uint32_t*>(pixels), coverage, count, colour);
  const int32_t step = contextBytesPerPixel(format);
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t alpha = (uint32_t(colour.alpha) * coverage[i] + 127) / 255;
    if (alpha == 0) continue;
    const auto scaled = [&](uint32_t channel) { return (channel * alpha + 127) / 255; };
    overPixel(pixels + ptrdiff_t(i) * step, format,
              alpha << 24 | scaled(colour.red) << 16 | scaled(colour.green) << 8 | scaled(colour.blue));
  }
}

}  // namespace host
