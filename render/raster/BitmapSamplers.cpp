// The bitmap samplers: one template per filter over a pixel reader per
// bitmap format, so that the inner loops carry no format switch.
#include "render/raster/BitmapSamplers.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/raster/RasterTables.h"

namespace render {

namespace {

// The palette index is one byte, so it selects among the first 256 entries. This is the one reader
// that dereferences the palette, so 8-bit bitmaps need a non-null one; the others take the
// parameter only to share the signature the templates call.
struct Read8 {
  static uint32_t at(const uint8_t* row, int32_t x, const BitmapColorTable* palette) {
    return palette->entries[row[x]];
  }
};
// Bits 10-14 hold red, 5-9 green and 0-4 blue. Bit 15 is ignored and alpha always comes out 255.
// The memcpy reads the two bytes without asking for alignment of the row.
struct Read555 {
  static uint32_t at(const uint8_t* row, int32_t x, const BitmapColorTable*) {
    uint16_t p;
    std::memcpy(&p, row + 2 * x, 2);
    return 0xff000000u | uint32_t(kExpand5[(p >> 10) & 31]) << 16 | uint32_t(kExpand5[(p >> 5) & 31]) << 8 |
           kExpand5[p & 31];
  }
};
struct Read32 {
  static uint32_t at(const uint8_t* row, int32_t x, const BitmapColorTable*) {
    uint32_t p;
    std::memcpy(&p, row + 4 * x, 4);
    return p;
  }
};

// Splits a word into lanes, blue first, without scaling: 0x80402010 becomes blue 0x10, green 0x20,
// red 0x40, alpha 0x80. The order matches the shifts of the SSE2 and 64-bit filter paths.
RunPixel unpack(uint32_t argb) {
  return RunPixel{uint16_t(argb & 0xff), uint16_t((argb >> 8) & 0xff), uint16_t((argb >> 16) & 0xff),
                  uint16_t(argb >> 24)};
}

const uint8_t* rowOf(const SBitmapCore& bitmap, int32_t y) {
  // The row number is widened before the multiplication, so that the offset of a low row in a
  // large bitmap does not overflow 32 bits. y is not checked here.
  return bitmap.publishedBits + int64_t(y) * bitmap.rowBytes;
}

// The four neighbours of x in the rows top and below, wrapping the right
// one to column 0. The per-pixel helpers of the sampling loops are forced
// inline: called through the loops' filter parameter they would stay calls.
template <class Read>
[[gnu::always_inline]] inline void neighbours(const SBitmapCore& bitmap, const BitmapColorTable* palette,
                                              const uint8_t* top, const uint8_t* below, int32_t x,
                                              uint32_t p[4]) {
  // x must already lie in 0..width-1. In a bitmap one pixel wide the right neighbour is the pixel
  // itself.
  const int32_t x1 = x + 1 < bitmap.width ? x + 1 : 0;
  // The order is upper left, upper right, lower left, lower right. The weight arrays of every
  // filter use the same order, so the two must change together.
  p[0] = Read::at(top, x, palette);
  p[1] = Read::at(top, x1, palette);
  p[2] = Read::at(below, x, palette);
  p[3] = Read::at(below, x1, palette);
}

// Filtering of the four neighbours at fractions of (u, v).
[[gnu::always_inline]] inline RunPixel filterOpaque7(const uint32_t p[4], int32_t u, int32_t v) {
  // The top three bits of each fraction pick the weights, so positions resolve to eighths of a
  // texel: a fraction of 0xA000 gives index 5. The mask keeps the index in 0..7 for negative
  // positions too.
  const uint32_t* w = initRasterTables().bilinearWeights[(u & 0xffff) >> 13][(v & 0xffff) >> 13];
  uint32_t sum = 0;
  for (int i = 0; i < 4; ++i) {
    // Three channels share one 32-bit word: blue from bit 0, green from bit 10, red from bit 21.
    // Three 8-bit channels with three bits of headroom would need 33 bits, so blue gives up its
    // lowest bit.
    const uint32_t packed = ((p[i] >> 16) & 0xff) << 21 | ((p[i] >> 8) & 0xff) << 10 | (p[i] & 0xff) >> 1;
    sum += packed * w[i];
  }
  // Each shift takes a field out divided by 8: red moves from 21 to 24, green from 10 to 13, and
  // blue, already halved, by 2 more. With weights adding up to 8, a blue of 255 is packed as 127,
  // sums to 1016 and comes out as 254. The source alpha is not looked at.
  return RunPixel{uint16_t((sum >> 2) & 0xff), uint16_t((sum >> 13) & 0xff), uint16_t(sum >> 24), 255};
}

#if !defined(__SSE2__)
// The four channels of 0xAARRGGBB spread to 16-bit lanes in run pixel
// order: blue in bits 0-15, green 16-31, red 32-47, alpha 48-63.
[[gnu::always_inline]] inline uint64_t spreadLanes(uint32_t argb) {
  // Two doubling steps move the bytes apart: 0x80402010 becomes 0x0000804000002010 and then
  // 0x0080004000200010.
  uint64_t x = argb;
  x = (x | x << 16) & 0x0000ffff0000ffffu;
  return (x | x << 8) & 0x00ff00ff00ff00ffu;
}
#endif

// The weights of each filter add up to at most 256, so every lane's sum
// of 8-bit channels stays below 65536 and all four lanes take one multiply
// per neighbour without carrying into each other.
[[gnu::always_inline]] inline RunPixel filterWeighted(const uint32_t p[4], const uint32_t w[4], int shift) {
  RunPixel out;
#if defined(__SSE2__)
  // Two neighbours per register, eight 16-bit lanes.
  const __m128i zero = _mm_setzero_si128();
  // _mm_set_epi32 takes its arguments from the highest lane down, so p[0] lands in lanes 0-3 and
  // p[1] in lanes 4-7. The weight registers below are laid out the same way.
  const __m128i upper = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int32_t(p[1]), int32_t(p[0])), zero);
  const __m128i lower = _mm_unpacklo_epi8(_mm_set_epi32(0, 0, int32_t(p[3]), int32_t(p[2])), zero);
  const __m128i wu = _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(w[0])), _mm_set1_epi16(int16_t(w[1])));
  const __m128i wl = _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(w[2])), _mm_set1_epi16(int16_t(w[3])));
  // Only the low 16 bits of each product are kept, which loses nothing: the largest is 255 * 256 =
  // 65280.
  __m128i sum = _mm_add_epi16(_mm_mullo_epi16(upper, wu), _mm_mullo_epi16(lower, wl));
  // The right neighbours' half is folded onto the left one, and only the low four lanes are
  // stored. The shift has to be the logical one, since sums above 32767 would count as negative in
  // an arithmetic shift.
  sum = _mm_srl_epi16(_mm_add_epi16(sum, _mm_srli_si128(sum, 8)), _mm_cvtsi32_si128(shift));
  static_assert(sizeof(RunPixel) == 8);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(&out), sum);
  return out;
#else
  const uint64_t sum = spreadLanes(p[0]) * w[0] + spreadLanes(p[1]) * w[1] + spreadLanes(p[2]) * w[2] +
                       spreadLanes(p[3]) * w[3];
  // Shifting the whole word pulls the low bits of each lane into the top of the lane below. The
  // mask, 0x1fff per lane for a shift of 3 and 0xff for 8, removes them.
  const uint64_t lanes = (sum >> shift) & (0xffffu >> shift) * 0x0001000100010001u;
  static_assert(sizeof(RunPixel) == sizeof(lanes));
  std::memcpy(&out, &lanes, sizeof out);
  return out;
#endif
}

// Uses the same weight table as filterOpaque7 but filters alpha like the colours and keeps all
// eight bits of blue. The shift of 3 is the same division by 8.
[[gnu::always_inline]] inline RunPixel filterTransparent7(const uint32_t p[4], int32_t u, int32_t v) {
  return filterWeighted(p, initRasterTables().bilinearWeights[(u & 0xffff) >> 13][(v & 0xffff) >> 13], 3);
}

// Fractions keep eight bits here, against three in the filters above, and the weights are computed
// instead of looked up.
[[gnu::always_inline]] inline RunPixel filter8(const uint32_t p[4], int32_t u, int32_t v) {
  const uint32_t fu = (uint32_t(u) >> 8) & 0xff;
  const uint32_t fv = (uint32_t(v) >> 8) & 0xff;
  uint32_t w[4];
  w[0] = (256 - fu) * (256 - fv) >> 8;
  w[1] = fu * (256 - fv) >> 8;
  w[2] = fv * (256 - fu) >> 8;
  // The last weight is the remainder, so the four always add up to 256 and an area of one colour
  // keeps its exact value. With both fractions at 1 the first three are 254, 0 and 0, and the last
  // takes 2.
  w[3] = 256 - w[0] - w[1] - w[2];
  return filterWeighted(p, w, 8);
}

// The pixels at (u >> 16, v >> 16) stepping by (du, dv), each handed to
// store(index, pixel as Read gives it); advances the position.
template <class Read, class Store>
void walkPoints(const BitmapFetchContext& fetch, int32_t& u, int32_t& v, int32_t count, Store store) {
  const SBitmapCore& bitmap = *fetch.bitmap;
  if (fetch.dv == 0) {
    // One row; a 1:1 step reads it sequentially.
    const uint8_t* row = rowOf(bitmap, v >> 16);
    // With a step of exactly one pixel the fraction never changes, so the column is simply x + i.
    if (fetch.du == 0x10000) {
      const int32_t x = u >> 16;
      for (int32_t i = 0; i < count; ++i) store(i, Read::at(row, x + i, fetch.palette));
    } else {
      int32_t pu = u;
      for (int32_t i = 0; i < count; ++i, pu += fetch.du) store(i, Read::at(row, pu >> 16, fetch.palette));
    }
    // The loops above leave u alone, so it moves by the whole run here. v needs no change because
    // dv is zero.
    u += fetch.du * count;
    return;
  }
  for (int32_t i = 0; i < count; ++i, u += fetch.du, v += fetch.dv)
    store(i, Read::at(rowOf(bitmap, v >> 16), u >> 16, fetch.palette));
}

template <class Read>
void fetchPoint(const BitmapFetchContext& fetch, int32_t& u, int32_t& v, int32_t count, RunPixel* out) {
  walkPoints<Read>(fetch, u, v, count, [out](int32_t i, uint32_t p) { out[i] = unpack(p); });
}

// RGB 555 pixels as they are stored, for the copy into a 555 canvas.
struct Raw555 {
  // Returns the 16 bits untouched, bit 15 included, and not a 0xAARRGGBB word. It therefore suits
  // only copyTo555, which recognises this type and skips its conversion.
  static uint32_t at(const uint8_t* row, int32_t x, const BitmapColorTable*) {
    uint16_t p;
    std::memcpy(&p, row + 2 * x, 2);
    return p;
  }
};

// The words go out exactly as the reader gives them: nothing is blended with the destination and
// no colour transform is applied.
template <class Read>
void copyTo32(const BitmapFetchContext& fetch, int32_t& u, int32_t& v, int32_t count, uint8_t* destination) {
  walkPoints<Read>(fetch, u, v, count,
                   [destination](int32_t i, uint32_t p) { std::memcpy(destination + 4 * i, &p, 4); });
}

template <class Read>
void copyTo555(const BitmapFetchContext& fetch, int32_t& u, int32_t& v, int32_t count, uint8_t* destination) {
  walkPoints<Read>(fetch, u, v, count, [destination](int32_t i, uint32_t p) {
    // Drops alpha and the low three bits of each colour: 0xFFFF8040 becomes 31, 16 and 8, stored
    // as 0x7E08. Raw555 pixels are already in that form, and these shifts would garble them.
    if constexpr (!std::is_same_v<Read, Raw555>)
      p = ((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31);
    const uint16_t half = uint16_t(p);
    std::memcpy(destination + 2 * i, &half, 2);
  });
}

// The filter is a template argument, so each pairing of reader and filter gets its own loop.
// Filter sees the full u and v and takes the fractions itself; the rows and columns come from the
// integer parts.
template <class Read, RunPixel (*Filter)(const uint32_t*, int32_t, int32_t)>
void fetchFiltered(const BitmapFetchContext& fetch, int32_t& u, int32_t& v, int32_t count, RunPixel* out) {
  const SBitmapCore& bitmap = *fetch.bitmap;
  // The lower neighbour of the last row is row 0.
  auto rowsAt = [&bitmap](int32_t y, const uint8_t** top, const uint8_t** below) {
    *top = rowOf(bitmap, y);
    *below = rowOf(bitmap, y + 1 < bitmap.height ? y + 1 : 0);
  };
  uint32_t p[4];
  const uint8_t *top, *below;
  if (fetch.dv == 0) {
    // One row pair for the whole chunk.
    rowsAt(v >> 16, &top, &below);
    // v stays fixed but is still passed to the filter, because its fraction sets the blend between
    // the two rows.
    for (int32_t i = 0; i < count; ++i, u += fetch.du) {
      neighbours<Read>(bitmap, fetch.palette, top, below, u >> 16, p);
      out[i] = Filter(p, u, v);
    }
    return;
  }
  for (int32_t i = 0; i < count; ++i, u += fetch.du, v += fetch.dv) {
    rowsAt(v >> 16, &top, &below);
    neighbours<Read>(bitmap, fetch.palette, top, below, u >> 16, p);
    out[i] = Filter(p, u, v);
  }
}

// The covered fraction, in 1/256, of each pixel index from start to
// start + extent (16.16) along one axis: the first and last partly, the
// ones between wholly. Calls take(index, weight) for each.
template <class Take>
void coverAxis(int64_t start, int64_t extent, Take take) {
  // For example, start 0x4000 with extent 0x20000 ends at 0x24000 and gives pixel 0 the weight
  // 191, pixel 1 the weight 256 and pixel 2 the weight 64.
  const int64_t end = start + extent;
  const int64_t first = start >> 16, last = end >> 16;
  // A footprint inside one pixel weighs its own extent, at least 1, so that a tiny one still
  // counts.
  if (first == last) return take(first, std::max<int32_t>(1, int32_t(extent >> 8)));
  take(first, 255 - int32_t((start >> 8) & 0xff));
  for (int64_t i = first + 1; i < last; ++i) take(i, 256);
  // A footprint that ends on a pixel border gives the next pixel no weight, and that pixel is then
  // not read at all.
  if (const int32_t w = int32_t((end >> 8) & 0xff); w > 0) take(last, w);
}

// limit must be at least 1. Clipped fills repeat the edge pixel; the others wrap, and since %
// keeps the sign of the index, a negative remainder is moved up: -1 with a limit of 10 gives 9.
int32_t placeInto(int64_t index, int32_t limit, bool clipped) {
  if (clipped) return int32_t(std::clamp<int64_t>(index, 0, limit - 1));
  const int64_t r = index % limit;
  return int32_t(r < 0 ? r + limit : r);
}

template <class Read>
void fetchAreaAverage(const BitmapFetchContext& fetch, int32_t& u, int32_t& v, int32_t count, RunPixel* out) {
  const SBitmapCore& bitmap = *fetch.bitmap;
  // The footprint is an upright box that starts at (u, v). Each side is the larger of the two step
  // components along that axis, so a rotated fill is averaged over a box as well. The values are
  // widened before abs so that the smallest int32 has a magnitude.
  const int64_t extentU = std::max(std::abs(int64_t(fetch.du)), std::abs(int64_t(fetch.c)));
  const int64_t extentV = std::max(std::abs(int64_t(fetch.dv)), std::abs(int64_t(fetch.d)));
  for (int32_t i = 0; i < count; ++i, u += fetch.du, v += fetch.dv) {
    uint64_t sums[4] = {};
    uint64_t total = 0;
    coverAxis(v, extentV, [&](int64_t y, int32_t wy) {
      const uint8_t* row = rowOf(bitmap, placeInto(y, bitmap.height, fetch.clipped));
      coverAxis(u, extentU, [&](int64_t x, int32_t wx) {
        const uint32_t p = Read::at(row, placeInto(x, bitmap.width, fetch.clipped), fetch.palette);
        // In an opaque fill, pixels of alpha 0 add neither colour nor weight, so they do not
        // darken the mean of the others.
        if ((p >> 24) == 0 && !fetch.transparent) return;
        // The product of two weights is at most 65536 and is scaled back to 0..256. Very small
        // overlaps can become 0 here.
        const uint32_t w = uint32_t(wx * wy) >> 8;
        for (int c = 0; c < 4; ++c) sums[c] += uint64_t((p >> (8 * c)) & 0xff) * w;
        total += w;
      });
    });
    // Nothing counted, because every pixel was left out or every weight rounded to 0. The pixel at
    // (u, v) is used instead, clamped to the bitmap even when the fill wraps.
    if (total == 0) {
      out[i] = unpack(Read::at(rowOf(bitmap, placeInto(v >> 16, bitmap.height, true)),
                               placeInto(u >> 16, bitmap.width, true), fetch.palette));
      continue;
    }
    uint16_t lanes[4];
    // Below this total a sum is less than 2^24, so rounding the reciprocal up adds less than one
    // to the mean. With total 3 and sum 765 the reciprocal 5592406 gives 255, where 5592405 would
    // give 254. Larger totals take a true division.
    if (total < 65536) {
      // Rounded up, so that a mean that is a whole value comes out whole.
      const uint64_t reciprocal = ((uint64_t(1) << 24) + total - 1) / total;
      for (int c = 0; c < 4; ++c) lanes[c] = uint16_t(std::min<uint64_t>(255, (sums[c] * reciprocal) >> 24));
    } else {
      for (int c = 0; c < 4; ++c) lanes[c] = uint16_t(sums[c] / total);
    }
    out[i] = RunPixel{lanes[0], lanes[1], lanes[2], lanes[3]};
  }
}

template <class Read>
FetchProcedure procedureFor(BitmapFilter filter) {
  switch (filter) {
    case BitmapFilter::kPoint:
      return fetchPoint<Read>;
    case BitmapFilter::kBilinearOpaque:
      return fetchFiltered<Read, filterOpaque7>;
    case BitmapFilter::kBilinearTransparent:
      return fetchFiltered<Read, filterTransparent7>;
    case BitmapFilter::kBilinear8:
      return fetchFiltered<Read, filter8>;
    case BitmapFilter::kAreaAverage8:
      return fetchAreaAverage<Read>;
  }
  // Reached only by a value outside the enumeration; callers see null, as they do for a format
  // that cannot be sampled.
  return nullptr;
}

int32_t clampTo(int32_t value, int32_t limit) { return value < 0 ? 0 : (value >= limit ? limit - 1 : value); }

// Chooses the reader by format on every call, which suits single pixels rather than runs. Other
// formats read as 0, transparent black. Coordinates are not checked.
uint32_t readAny(const SBitmapCore& bitmap, const BitmapColorTable* palette, int32_t x, int32_t y) {
  const uint8_t* row = rowOf(bitmap, y);
  switch (bitmap.format) {
    case kBitmap8Bit:
      return Read8::at(row, x, palette);
    case kBitmapRGB555:
      return Read555::at(row, x, palette);
    case kBitmap32Bit:
      return Read32::at(row, x, palette);
    default:
      return 0;
  }
}

// The four neighbours with every coordinate clamped to the bitmap.
void clampedNeighbours(const SBitmapCore& bitmap, const BitmapColorTable* palette, int32_t u, int32_t v,
                       uint32_t p[4]) {
  // Past an edge both columns or both rows fall on the same pixel: x = -1 gives x0 = x1 = 0. The
  // fraction then blends a pixel with itself. Unlike neighbours, nothing wraps to the opposite
  // side.
  const int32_t x = u >> 16, y = v >> 16;
  const int32_t x0 = clampTo(x, bitmap.width), x1 = clampTo(x + 1, bitmap.width);
  const int32_t y0 = clampTo(y, bitmap.height), y1 = clampTo(y + 1, bitmap.height);
  p[0] = readAny(bitmap, palette, x0, y0);
  p[1] = readAny(bitmap, palette, x1, y0);
  p[2] = readAny(bitmap, palette, x0, y1);
  p[3] = readAny(bitmap, palette, x1, y1);
}

}  // namespace

FetchProcedure bitmapFetchProcedure(int32_t bitmapFormat, BitmapFilter filter) {
  switch (bitmapFormat) {
    case kBitmap8Bit:
      return procedureFor<Read8>(filter);
    case kBitmapRGB555:
      return procedureFor<Read555>(filter);
    case kBitmap32Bit:
      return procedureFor<Read32>(filter);
    default:
      return nullptr;
  }
}

CopyProcedure bitmapCopyProcedure(int32_t canvasFormat, int32_t bitmapFormat) {
  const bool to555 = canvasFormat == kFormat555;
  // Canvas formats other than 555 and the two 32-bit ones have no direct copy, so the caller must
  // be ready for null.
  if (!to555 && canvasFormat != kFormat32Opaque && canvasFormat != kFormat32Premultiplied) return nullptr;
  switch (bitmapFormat) {
    case kBitmap8Bit:
      return to555 ? copyTo555<Read8> : copyTo32<Read8>;
    case kBitmapRGB555:
      // 555 to 555 copies the stored bits; going through Read555 would expand each channel only to
      // cut it down again.
      return to555 ? copyTo555<Raw555> : copyTo32<Read555>;
    case kBitmap32Bit:
      return to555 ? copyTo555<Read32> : copyTo32<Read32>;
    default:
      return nullptr;
  }
}

uint32_t bitmapPixelAt(const SBitmapCore& bitmap, const BitmapColorTable* palette, int32_t x, int32_t y) {
  return readAny(bitmap, palette, x, y);
}

void bitmapSampleClamped(const SBitmapCore& bitmap, const BitmapColorTable* palette, int32_t x, int32_t y,
                         RunPixel* out) {
  *out = unpack(readAny(bitmap, palette, clampTo(x, bitmap.width), clampTo(y, bitmap.height)));
}

// Filters all four channels, so alpha comes from the bitmap even where the interior of the fill
// uses the opaque filter.
void bitmapSampleBilinearEdge(const SBitmapCore& bitmap, const BitmapColorTable* palette, int32_t u,
                              int32_t v, RunPixel* out) {
  uint32_t p[4];
  clampedNeighbours(bitmap, palette, u, v, p);
  *out = filterTransparent7(p, u, v);
}

void bitmapSampleBilinearEdge8(const SBitmapCore& bitmap, int32_t u, int32_t v, RunPixel* out,
                               const BitmapFetchContext& fetch) {
  uint32_t p[4];
  clampedNeighbours(bitmap, fetch.palette, u, v, p);
  *out = filter8(p, u, v);
}

}  // namespace render
