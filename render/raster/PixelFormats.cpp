// Row conversions between pixel formats and the span procedures of each
// canvas format. See PixelFormats.h.
//
// The conversions are written pixel by pixel, except the dithered 32-bit to
// 555 row, which takes eight pixels a step under SSE2; the dithered forms
// give the same result whatever grouping of pixels a faster form uses.
#include "render/raster/PixelFormats.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "render/raster/RasterContext.h"

namespace render {

const uint8_t kDitherMatrix[4][4] = {{7, 0, 5, 1}, {2, 6, 4, 3}, {4, 3, 7, 2}, {0, 6, 1, 5}};

const uint8_t kExpand5[32] = {0,   15,  23,  31,  39,  47,  55,  63,  71,  79,  87,  95,  95,  111, 119, 127,
                              135, 143, 151, 159, 167, 175, 183, 191, 199, 207, 215, 223, 223, 239, 247, 255};

void fillWords(uint32_t* p, int32_t count, uint32_t word) {
#if defined(__SSE2__)
  if (count >= 8) {
    // An unaligned store at each end, aligned ones between (they may overlap the ends).
    const __m128i w = _mm_set1_epi32(int32_t(word));
    uint32_t* const end = p + count;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), w);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 4), w);
    auto* q = reinterpret_cast<__m128i*>((reinterpret_cast<uintptr_t>(p) + 16) & ~uintptr_t(15));
    auto* const last = reinterpret_cast<__m128i*>(reinterpret_cast<uintptr_t>(end) & ~uintptr_t(15));
    for (; q + 2 <= last; q += 2) {
      _mm_store_si128(q, w);
      _mm_store_si128(q + 1, w);
    }
    if (q < last) _mm_store_si128(q, w);
    return;
  }
#endif
  for (int32_t i = 0; i < count; ++i) p[i] = word;
}

void copyWords(uint32_t* dst, const uint32_t* src, size_t count) {
#if defined(__SSE2__)
  // Past a megabyte the library's copy streams past the caches, faster than
  // this loop; below it the library may take the string instruction, which
  // is slower than this loop on some hosts.
  if (count >= 16 && count <= (size_t(1) << 18)) {
    // An unaligned vector at each end, aligned stores between (they may
    // overlap the ends), four vectors a step.
    const auto in = [&](const uint32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    uint32_t* const end = dst + count;
    const __m128i head = in(src), tail = in(src + count - 4);
    auto* q = reinterpret_cast<__m128i*>((reinterpret_cast<uintptr_t>(dst) + 16) & ~uintptr_t(15));
    auto* const last = reinterpret_cast<__m128i*>(reinterpret_cast<uintptr_t>(end) & ~uintptr_t(15));
    const uint32_t* from = src + (reinterpret_cast<uint32_t*>(q) - dst);
    for (; q + 4 <= last; q += 4, from += 16) {
      const __m128i a = in(from), b = in(from + 4), c = in(from + 8), d = in(from + 12);
      _mm_store_si128(q, a);
      _mm_store_si128(q + 1, b);
      _mm_store_si128(q + 2, c);
      _mm_store_si128(q + 3, d);
    }
    for (; q < last; ++q, from += 4) _mm_store_si128(q, in(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), head);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(end - 4), tail);
    return;
  }
#endif
  if (count) std::memcpy(dst, src, count * 4);
}

int32_t pixelFormatBytes(int32_t format) {
  static constexpr int32_t kBytes[9] = {0, 0, 0, 1, 2, 2, 3, 4, 4};
  return format >= 0 && format < kPixelFormatCount ? kBytes[format] : 0;
}

namespace {

// The packing tables of dithered 555 output, indexed by (channel + dither)
// >> 3 = 0..32: entry 32 repeats 31, which saturates the channel.
template <int Shift>
constexpr std::array<uint16_t, 33> packTable() {
  std::array<uint16_t, 33> t{};
  for (int i = 0; i < 33; ++i) t[size_t(i)] = uint16_t(std::min(i, 31) << Shift);
  return t;
}
constexpr std::array<uint16_t, 33> kPackRed = packTable<10>(), kPackGreen = packTable<5>(),
                                   kPackBlue = packTable<0>();

}  // namespace

uint16_t dither555(uint32_t blue, uint32_t green, uint32_t red, uint32_t d) {
  return kPackRed[((red & 0xFF) + d) >> 3] | kPackGreen[((green & 0xFF) + d) >> 3] |
         kPackBlue[((blue & 0xFF) + d) >> 3];
}

namespace {

uint16_t dither565(uint32_t blue, uint32_t green, uint32_t red, uint32_t d) {
  auto sat = [](uint32_t c, uint32_t add) { return std::min<uint32_t>(255, (c & 0xFF) + add); };
  return uint16_t((sat(red, d) >> 3) << 11 | (sat(green, d >> 1) >> 2) << 5 | sat(blue, d) >> 3);
}

uint32_t ditherAt(const RowBlit& b, int32_t i) { return kDitherMatrix[b.row & 3][(b.column + i) & 3]; }

// One channel of the over rule: source plus the destination scaled by
// what the source alpha leaves, kept to one byte.
uint32_t overChannel(uint32_t s, uint32_t d, uint32_t a) { return (s + ((d * (256 - a)) >> 8)) & 0xFF; }

uint32_t byteAt(uint32_t w, int shift) { return (w >> shift) & 0xFF; }

// overChannel on all four channels at once, two to a word: each product
// of a byte by at most 256 fits its 16-bit lane, and each sum is kept to
// its byte, so the result is overChannel's to the bit.
uint32_t over32(uint32_t s, uint32_t d) {
  const uint32_t a = s >> 24;
  if (a == 255) return s;
  if (a == 0) return d;
  const uint32_t k = 256 - a;
  const uint32_t blueRed = (((d & 0x00FF00FFu) * k) >> 8) & 0x00FF00FFu;
  const uint32_t greenAlpha = ((((d >> 8) & 0x00FF00FFu) * k) >> 8) & 0x00FF00FFu;
  const uint32_t low = ((s & 0x00FF00FFu) + blueRed) & 0x00FF00FFu;
  const uint32_t high = (((s >> 8) & 0x00FF00FFu) + greenAlpha) & 0x00FF00FFu;
  return low | high << 8;
}

template <typename Dst, typename Src>
void eachPixel(const RowBlit& b, auto&& op) {
  auto* dst = static_cast<Dst*>(b.dst);
  const auto* src = static_cast<const Src*>(b.src);
  for (int32_t i = 0; i < b.count; ++i) op(dst[i], src[i], i);
}

void copyRow(const RowBlit& b, int32_t bytesPerPixel) {
  std::memmove(b.dst, b.src, size_t(b.count) * size_t(bytesPerPixel));
}

void copy16(const RowBlit& b) { copyRow(b, 2); }
void copy32(const RowBlit& b) { copyRow(b, 4); }

void blit555From565(const RowBlit& b) {
  eachPixel<uint16_t, uint16_t>(
      b, [](uint16_t& d, uint16_t p, int32_t) { d = ((p >> 1) & 0x7FE0) | (p & 0x1F); });
}

void blit565From555(const RowBlit& b) {
  eachPixel<uint16_t, uint16_t>(b, [](uint16_t& d, uint16_t p, int32_t) {
    const uint32_t g5 = (p >> 5) & 31;
    d = uint16_t(((p >> 10) & 31) << 11 | ((g5 << 1) | (g5 >> 4)) << 5 | (p & 31));
  });
}

void blit555From32(const RowBlit& b) {
  auto* dst = static_cast<uint16_t*>(b.dst);
  const auto* src = static_cast<const uint32_t*>(b.src);
  const int32_t count = b.count;
  int32_t i = 0;
#if defined(__SSE2__)
  // Eight pixels a step. The dither repeats every four columns, so one
  // vector holds it for every step: d in blue, green and red, 0 in alpha;
  // a saturated sum packs to 31, as the table's entry 32 does. Of each sum
  // the top five bits of a channel are kept in place; one multiply-add puts
  // blue at bits 3..7 and red at 13..17 (red * 1024 + blue), green goes to
  // 8..12, and a shift by three packs the word.
  uint32_t lanes[4];
  for (int32_t k = 0; k < 4; ++k) lanes[k] = ditherAt(b, k) * 0x00010101u;
  const __m128i dither = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
  const __m128i redBlue = _mm_set1_epi32(0x00F800F8), green = _mm_set1_epi32(0x0000F800);
  const __m128i weights = _mm_set1_epi32(0x04000001);  // 1024 for red, 1 for blue
  const auto pack = [&](const uint32_t* at) {
    const __m128i w = _mm_adds_epu8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), dither);
    const __m128i rb = _mm_madd_epi16(_mm_and_si128(w, redBlue), weights);
    return _mm_srli_epi32(_mm_or_si128(rb, _mm_srli_epi32(_mm_and_si128(w, green), 3)), 3);
  };
  for (; i + 8 <= count; i += 8)
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packs_epi32(pack(src + i), pack(src + i + 4)));
#endif
  for (; i < count; ++i)
    dst[i] = dither555(byteAt(src[i], 0), byteAt(src[i], 8), byteAt(src[i], 16), ditherAt(b, i));
}

void blit565From32(const RowBlit& b) {
  eachPixel<uint16_t, uint32_t>(b, [&b](uint16_t& d, uint32_t s, int32_t i) {
    d = dither565(byteAt(s, 0), byteAt(s, 8), byteAt(s, 16), ditherAt(b, i));
  });
}

// The premultiplied source over a widened 16-bit destination, dithered.
template <typename Widen, typename Pack>
void overSixteen(const RowBlit& b, Widen widen, Pack pack) {
  eachPixel<uint16_t, uint32_t>(b, [&](uint16_t& d, uint32_t s, int32_t i) {
    const uint32_t a = s >> 24;
    if (a == 0) return;
    uint32_t blue = byteAt(s, 0), green = byteAt(s, 8), red = byteAt(s, 16);
    if (a != 255) {
      uint32_t wb, wg, wr;
      widen(d, &wb, &wg, &wr);
      blue = overChannel(blue, wb, a);
      green = overChannel(green, wg, a);
      red = overChannel(red, wr, a);
    }
    d = pack(blue, green, red, ditherAt(b, i));
  });
}

void blit555Over(const RowBlit& b) {
  overSixteen(
      b,
      [](uint16_t p, uint32_t* wb, uint32_t* wg, uint32_t* wr) {
        *wb = (p & 31) << 3;
        *wg = ((p >> 5) & 31) << 3;
        *wr = ((p >> 10) & 31) << 3;
      },
      dither555);
}

void blit565Over(const RowBlit& b) {
  overSixteen(
      b,
      [](uint16_t p, uint32_t* wb, uint32_t* wg, uint32_t* wr) {
        *wb = kExpand5[p & 31];
        *wg = expand6((p >> 5) & 63);
        *wr = kExpand5[(p >> 11) & 31];
      },
      dither565);
}

void blit24From32(const RowBlit& b) {
  auto* dst = static_cast<uint8_t*>(b.dst);
  const auto* src = static_cast<const uint32_t*>(b.src);
  for (int32_t i = 0; i < b.count; ++i, dst += 3)
    for (int k = 0; k < 3; ++k) dst[k] = uint8_t(byteAt(src[i], 8 * k));
}

void blit24Over(const RowBlit& b) {
  auto* dst = static_cast<uint8_t*>(b.dst);
  const auto* src = static_cast<const uint32_t*>(b.src);
  for (int32_t i = 0; i < b.count; ++i, dst += 3) {
    const uint32_t s = src[i], a = s >> 24;
    if (a == 0) continue;
    for (int k = 0; k < 3; ++k)
      dst[k] = uint8_t(a == 255 ? byteAt(s, 8 * k) : overChannel(byteAt(s, 8 * k), dst[k], a));
  }
}

void blit32From555(const RowBlit& b) {
  eachPixel<uint32_t, uint16_t>(b, [](uint32_t& d, uint16_t p, int32_t) {
    d = 0xFF000000u | uint32_t(kExpand5[(p >> 10) & 31]) << 16 | uint32_t(kExpand5[(p >> 5) & 31]) << 8 |
        kExpand5[p & 31];
  });
}

void blit32From565(const RowBlit& b) {
  eachPixel<uint32_t, uint16_t>(b, [](uint32_t& d, uint16_t p, int32_t) {
    d = 0xFF000000u | uint32_t(kExpand5[(p >> 11) & 31]) << 16 | uint32_t(expand6((p >> 5) & 63)) << 8 |
        kExpand5[p & 31];
  });
}

void blit32Over(const RowBlit& b) {
  overWords(static_cast<const uint32_t*>(b.src), static_cast<uint32_t*>(b.dst), b.count);
}

void blitOpaqueTo32(const RowBlit& b) {
  eachPixel<uint32_t, uint32_t>(b, [](uint32_t& d, uint32_t s, int32_t) { d = s | 0xFF000000u; });
}

}  // namespace

void overWords(const uint32_t* src, uint32_t* dst, int32_t count) {
  int32_t i = 0;
#if defined(__SSE2__)
  // Blocks of four pixels in over32's pairing of 16-bit lanes: blue and
  // red in one half of each pixel's lanes, green and alpha in the other,
  // each product of a byte by 256 - a at most 255 * 256, each sum kept to
  // its byte. Alpha 255 needs no case of its own (D * 1 >> 8 is 0); alpha
  // 0 keeps the destination whatever the source's colour bytes hold.
  const __m128i zero = _mm_setzero_si128(), lowBytes = _mm_set1_epi16(0xFF);
  const __m128i k256 = _mm_set1_epi32(256), opaque = _mm_set1_epi32(255);
  auto overFour = [&](__m128i s, __m128i a, __m128i d) {
    const __m128i k = _mm_sub_epi32(k256, a);
    const __m128i kk = _mm_or_si128(k, _mm_slli_epi32(k, 16));
    const __m128i blueRed = _mm_add_epi16(_mm_and_si128(s, lowBytes),
                                          _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(d, lowBytes), kk), 8));
    const __m128i greenAlpha =
        _mm_add_epi16(_mm_srli_epi16(s, 8), _mm_srli_epi16(_mm_mullo_epi16(_mm_srli_epi16(d, 8), kk), 8));
    const __m128i out = _mm_or_si128(_mm_and_si128(blueRed, lowBytes), _mm_slli_epi16(greenAlpha, 8));
    const __m128i clear = _mm_cmpeq_epi32(a, zero);
    return _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, out));
  };
  // Two independent blocks a step; eight pixels all opaque or all clear
  // take the short way.
  for (; i + 8 <= count; i += 8) {
    const __m128i s0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i s1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 4));
    const __m128i a0 = _mm_srli_epi32(s0, 24), a1 = _mm_srli_epi32(s1, 24);
    const int clear =
        _mm_movemask_epi8(_mm_packs_epi32(_mm_cmpeq_epi32(a0, zero), _mm_cmpeq_epi32(a1, zero)));
    if (clear == 0xFFFF) continue;
    auto* to = reinterpret_cast<__m128i*>(dst + i);
    const int full =
        _mm_movemask_epi8(_mm_packs_epi32(_mm_cmpeq_epi32(a0, opaque), _mm_cmpeq_epi32(a1, opaque)));
    if (full == 0xFFFF) {
      _mm_storeu_si128(to, s0);
      _mm_storeu_si128(to + 1, s1);
      continue;
    }
    _mm_storeu_si128(to, overFour(s0, a0, _mm_loadu_si128(to)));
    _mm_storeu_si128(to + 1, overFour(s1, a1, _mm_loadu_si128(to + 1)));
  }
  for (; i + 4 <= count; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i a = _mm_srli_epi32(s, 24);
    auto* to = reinterpret_cast<__m128i*>(dst + i);
    _mm_storeu_si128(to, overFour(s, a, _mm_loadu_si128(to)));
  }
#endif
  for (; i < count; ++i) dst[i] = over32(src[i], dst[i]);
}

void overWordsReference(const uint32_t* src, uint32_t* dst, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t s = src[i], a = s >> 24;
    if (a == 0) continue;
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8)
      out |= overChannel(byteAt(s, shift), byteAt(dst[i], shift), a) << shift;
    dst[i] = out;
  }
}

namespace {

PixelBlit g_blits[kPixelFormatCount * kPixelFormatCount];
std::once_flag g_blitsOnce;

void fillBlits() {
  struct Entry {
    int32_t dst, src;
    PixelBlit blit;
  };
  static constexpr Entry kEntries[] = {
      {4, 4, copy16},         {4, 5, blit555From565}, {4, 7, blit555From32}, {4, 8, blit555Over},
      {5, 4, blit565From555}, {5, 5, copy16},         {5, 7, blit565From32}, {5, 8, blit565Over},
      {6, 7, blit24From32},   {6, 8, blit24Over},     {7, 4, blit32From555}, {7, 5, blit32From565},
      {7, 7, copy32},         {7, 8, blit32Over},     {8, 4, blit32From555}, {8, 5, blit32From565},
      {8, 7, blitOpaqueTo32}, {8, 8, blit32Over},
  };
  for (const Entry& e : kEntries) g_blits[e.dst * kPixelFormatCount + e.src] = e.blit;
}

// --- span procedures ---

template <typename T>
T* rowAt(RasterContext* c, int32_t x) {
  return reinterpret_cast<T*>(c->m_rowPointer) + (x + c->m_xOrigin);
}

void readNothing(RasterContext*, int32_t x1, int32_t x2, RunPixel* run) {
  std::fill(run, run + (x2 - x1), RunPixel{0, 0, 0, 0});
}
void writeNothing(RasterContext*, int32_t, int32_t, const RunPixel*, int32_t) {}
void solidNothing(RasterContext*, int32_t, int32_t, uint32_t, int32_t) {}

void read555(RasterContext* c, int32_t x1, int32_t x2, RunPixel* run) {
  const uint16_t* p = rowAt<uint16_t>(c, x1);
  for (int32_t i = 0; i < x2 - x1; ++i)
    run[i] = {kExpand5[p[i] & 31], kExpand5[(p[i] >> 5) & 31], kExpand5[(p[i] >> 10) & 31], 255};
}

void read24(RasterContext* c, int32_t x1, int32_t x2, RunPixel* run) {
  const uint8_t* p = c->m_rowPointer + ptrdiff_t(x1 + c->m_xOrigin) * 3;
  for (int32_t i = 0; i < x2 - x1; ++i, p += 3) run[i] = {p[0], p[1], p[2], 255};
}

void read32(RasterContext* c, int32_t x1, int32_t x2, RunPixel* run) {
  const uint32_t* p = rowAt<uint32_t>(c, x1);
  const bool opaque = c->m_pixelFormat == kFormat32Opaque && c->m_hasLayers;
  for (int32_t i = 0; i < x2 - x1; ++i) {
    run[i] = unpackRunPixel(p[i]);
    if (opaque) run[i].alpha = 255;
  }
}

// The dither column of a 555 run depends on the pixels left to its end:
// an odd run's first pixel takes column n & 3, then pixels go in pairs and
// a pair with m pixels left (its first included) takes m & 3 and (m + 1) & 3.
void write555(RasterContext* c, int32_t x1, int32_t x2, const RunPixel* run, int32_t) {
  uint16_t* p = rowAt<uint16_t>(c, x1);
  const uint8_t* dither = kDitherMatrix[c->m_pixelRow & 3];
  const int32_t n = x2 - x1;
  auto put = [&](int32_t i, int32_t column) {
    p[i] = dither555(run[i].blue, run[i].green, run[i].red, dither[column & 3]);
  };
  int32_t i = 0;
  if (n & 1) put(i++, n);
  for (; i < n; i += 2) {
    const int32_t left = n - i;
    put(i, left);
    put(i + 1, left + 1);
  }
}

void write24(RasterContext* c, int32_t x1, int32_t x2, const RunPixel* run, int32_t) {
  uint8_t* p = c->m_rowPointer + ptrdiff_t(x1 + c->m_xOrigin) * 3;
  for (int32_t i = 0; i < x2 - x1; ++i, p += 3) {
    p[0] = uint8_t(run[i].blue);
    p[1] = uint8_t(run[i].green);
    p[2] = uint8_t(run[i].red);
  }
}

void write32(RasterContext* c, int32_t x1, int32_t x2, const RunPixel* run, int32_t flag) {
  uint32_t* p = rowAt<uint32_t>(c, x1);
  const uint32_t force = flag ? 0xFF000000u : 0;
  for (int32_t i = 0; i < x2 - x1; ++i) p[i] = packRunPixel(run[i]) | force;
}

void solid555(RasterContext* c, int32_t x1, int32_t x2, uint32_t packed, int32_t) {
  std::fill_n(rowAt<uint16_t>(c, x1), x2 - x1, uint16_t(packed));
}

void solid24(RasterContext* c, int32_t x1, int32_t x2, uint32_t packed, int32_t) {
  uint8_t* p = c->m_rowPointer + ptrdiff_t(x1 + c->m_xOrigin) * 3;
  for (int32_t i = 0; i < x2 - x1; ++i, p += 3)
    for (int k = 0; k < 3; ++k) p[k] = uint8_t(packed >> (8 * k));
}

void solid32(RasterContext* c, int32_t x1, int32_t x2, uint32_t packed, int32_t flag) {
  fillWords(rowAt<uint32_t>(c, x1), x2 - x1, flag ? packed | 0xFF000000u : packed);
}

}  // namespace

void registerPixelBlits() { std::call_once(g_blitsOnce, fillBlits); }

PixelBlit pixelBlit(int32_t dstFormat, int32_t srcFormat) {
  if (dstFormat < 0 || dstFormat >= kPixelFormatCount || srcFormat < 0 || srcFormat >= kPixelFormatCount)
    return nullptr;
  registerPixelBlits();
  return g_blits[dstFormat * kPixelFormatCount + srcFormat];
}

void multiplyByMaskAlpha(uint32_t* dst, const uint32_t* mask, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t m = mask[i] >> 24;
    if (m == 255) continue;
    uint32_t out = 0;
    if (m != 0)
      for (int shift = 0; shift < 32; shift += 8) out |= ((byteAt(dst[i], shift) * m) >> 8) << shift;
    dst[i] = out;
  }
}

SpanProcedures spanProceduresFor(int32_t format) {
  switch (format) {
    case kFormat555:
      return {read555, write555, solid555};
    case kFormat24Bit:
      return {read24, write24, solid24};
    case kFormat32Opaque:
    case kFormat32Premultiplied:
      return {read32, write32, solid32};
    default:
      return {readNothing, writeNothing, solidNothing};
  }
}

uint32_t* canvasWords(RasterContext* context, int32_t x) {
  if (context->m_spans.write != write32 || !context->m_rowPointer) return nullptr;
  return rowAt<uint32_t>(context, x);
}

}  // namespace render
