// The five filter sums of a row in one pass: 16 bytes a step with SSE2, the
// rest through the same byte rule as the reference. The byte loop is plain
// arithmetic without branches, so where SSE2 is missing GCC (at this file's
// cost model, see CMakeLists.txt) and Clang vectorise it.
#include "media/image/PNGRowFilter.h"

#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace media {

namespace {

constexpr size_t kBytesPerPixel = 4;

// A residue's magnitude taken as a signed byte: v below 128, else 256 - v.
inline uint32_t magnitude(uint8_t residue) {
  const uint8_t negated = uint8_t(-residue);
  return residue < negated ? residue : negated;
}

inline uint8_t paethPredictor(int32_t a, int32_t b, int32_t c) {
  const int32_t pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
  return uint8_t(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One byte x with its left neighbour a, the byte above b and above-left c.
inline void addResidues(PngFilterSums& sums, uint8_t x, uint8_t a, uint8_t b, uint8_t c) {
  sums[0] += magnitude(x);
  sums[1] += magnitude(uint8_t(x - a));
  sums[2] += magnitude(uint8_t(x - b));
  sums[3] += magnitude(uint8_t(x - ((a + b) >> 1)));
  sums[4] += magnitude(uint8_t(x - paethPredictor(a, b, c)));
}

#if defined(__SSE2__)
// mask ? set : clear, lane by lane.
inline __m128i select(__m128i mask, __m128i set, __m128i clear) {
  return _mm_or_si128(_mm_and_si128(mask, set), _mm_andnot_si128(mask, clear));
}

inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// The Paeth predictor of eight bytes widened to 16-bit lanes.
inline __m128i paethLanes(__m128i a, __m128i b, __m128i c) {
  const __m128i p = _mm_sub_epi16(b, c), q = _mm_sub_epi16(a, c);
  const __m128i pa = abs16(p), pb = abs16(q), pc = abs16(_mm_add_epi16(p, q));
  const __m128i notA = _mm_or_si128(_mm_cmpgt_epi16(pa, pb), _mm_cmpgt_epi16(pa, pc));
  return select(notA, select(_mm_cmpgt_epi16(pb, pc), c, b), a);
}

inline __m128i paeth16(__m128i a, __m128i b, __m128i c) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i low =
      paethLanes(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero), _mm_unpacklo_epi8(c, zero));
  const __m128i high =
      paethLanes(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero), _mm_unpackhi_epi8(c, zero));
  return _mm_packus_epi16(low, high);
}

inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// Adds the sums of 16 bytes a step from i (at least one pixel in) while 16
// remain; answers where it stopped. A residue moved to offset binary (xor
// 0x80) lies its magnitude away from 0x80, and _mm_sad_epu8 adds eight such
// distances at once into a 64-bit lane.
size_t addSums16(const uint8_t* x, const uint8_t* b, size_t i, size_t length, PngFilterSums& sums) {
  const __m128i bias = _mm_set1_epi8(char(0x80)), one = _mm_set1_epi8(1);
  __m128i totals[kPngFilterTypes];
  for (__m128i& total : totals) total = _mm_setzero_si128();
  const auto add = [&](int32_t type, __m128i residue) {
    totals[type] = _mm_add_epi64(totals[type], _mm_sad_epu8(_mm_xor_si128(residue, bias), bias));
  };
  for (; i + 16 <= length; i += 16) {
    const __m128i xi = load(x + i), ai = load(x + i - kBytesPerPixel);
    const __m128i bi = load(b + i), ci = load(b + i - kBytesPerPixel);
    add(0, xi);
    add(1, _mm_sub_epi8(xi, ai));
    add(2, _mm_sub_epi8(xi, bi));
    // (a + b) >> 1: the rounded-up mean less the bit it rounded.
    add(3, _mm_sub_epi8(xi, _mm_sub_epi8(_mm_avg_epu8(ai, bi), _mm_and_si128(_mm_xor_si128(ai, bi), one))));
    add(4, _mm_sub_epi8(xi, paeth16(ai, bi, ci)));
  }
  for (int32_t type = 0; type < kPngFilterTypes; ++type) {
    alignas(16) uint64_t lanes[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), totals[type]);
    sums[type] += uint32_t(lanes[0] + lanes[1]);
  }
  return i;
}
#endif

}  // namespace

PngFilterSums pngFilterSumsReference(std::span<const uint8_t> row, std::span<const uint8_t> previous) {
  PngFilterSums sums{};
  for (size_t i = 0; i < row.size(); ++i) {
    const bool left = i >= kBytesPerPixel;
    addResidues(sums, row[i], left ? row[i - kBytesPerPixel] : 0, previous[i],
                left ? previous[i - kBytesPerPixel] : 0);
  }
  return sums;
}

PngFilterSums pngFilterSums(std::span<const uint8_t> row, std::span<const uint8_t> previous) {
  const uint8_t* x = row.data();
  const uint8_t* b = previous.data();
  const size_t length = row.size();
  PngFilterSums sums{};
  size_t i = 0;
  for (; i < kBytesPerPixel && i < length; ++i) addResidues(sums, x[i], 0, b[i], 0);
#if defined(__SSE2__)
  i = addSums16(x, b, i, length, sums);
#endif
  for (; i < length; ++i) addResidues(sums, x[i], x[i - kBytesPerPixel], b[i], b[i - kBytesPerPixel]);
  return sums;
}

int32_t choosePngRowFilter(std::span<const uint8_t> row, std::span<const uint8_t> previous) {
  if (row.size() <= kBytesPerPixel || row.size() > kPngMaxSummedRowBytes || previous.size() != row.size())
    return -1;
  const PngFilterSums sums = pngFilterSums(row, previous);
  int32_t best = 0;
  for (int32_t type = 1; type < kPngFilterTypes; ++type)
    if (sums[type] < sums[best]) best = type;
  return best;
}

}  // namespace media
