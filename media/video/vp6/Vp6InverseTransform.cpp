// The VP3 integer inverse DCT: each product (x * C) >> 16, rows then
// columns, the columns' results rounded by (x + 8) >> 4. Every
// intermediate is kept to 16 bits, as the format's reference arithmetic
// does, so overflowing coefficients wrap the same way.
#include "media/video/vp6/Vp6InverseTransform.h"

#include <cstddef>

namespace media::vp6 {

const std::array<uint8_t, 64> kVp6ZigzagToRaster = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

namespace {

constexpr uint8_t kDcQuant[64] = {47, 47, 47, 47, 45, 43, 43, 43, 43, 43, 42, 41, 41, 40, 40, 40,
                                  40, 35, 35, 35, 35, 33, 33, 33, 33, 32, 32, 32, 27, 27, 26, 26,
                                  25, 25, 24, 24, 23, 23, 19, 19, 19, 19, 18, 18, 17, 16, 16, 16,
                                  16, 16, 15, 11, 11, 11, 10, 10, 9,  8,  7,  5,  3,  3,  2,  2};
constexpr uint8_t kAcQuant[64] = {94, 92, 90, 88, 86, 82, 78, 74, 70, 66, 62, 58, 54, 53, 52, 51,
                                  50, 49, 48, 47, 46, 45, 44, 43, 42, 40, 39, 37, 36, 35, 34, 33,
                                  32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                  16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};

constexpr int32_t C1 = 64277, C2 = 60547, C3 = 54491, C4 = 46341, C5 = 36410, C6 = 25080, C7 = 12785;

inline int16_t wrap(int32_t value) { return int16_t(value); }
inline int16_t mul(int32_t x, int32_t c) { return wrap((x * c) >> 16); }

// One 8-point pass over in[0], in[step], ... into out likewise.
template <bool Final>
void idct8(const int16_t* in, int step, int16_t* out, int outStep) {
  const int16_t x0 = in[0], x1 = in[step], x2 = in[2 * step], x3 = in[3 * step];
  const int16_t x4 = in[4 * step], x5 = in[5 * step], x6 = in[6 * step], x7 = in[7 * step];
  int16_t t0 = mul(wrap(x0 + x4), C4);
  int16_t t1 = mul(wrap(x0 - x4), C4);
  int16_t t2 = wrap(mul(x2, C6) - mul(x6, C2));
  int16_t t3 = wrap(mul(x2, C2) + mul(x6, C6));
  int16_t t4 = wrap(mul(x1, C7) - mul(x7, C1));
  int16_t t5 = wrap(mul(x5, C3) - mul(x3, C5));
  int16_t t6 = wrap(mul(x5, C5) + mul(x3, C3));
  int16_t t7 = wrap(mul(x1, C1) + mul(x7, C7));
  int16_t r = wrap(t4 + t5);
  t5 = mul(wrap(t4 - t5), C4);
  t4 = r;
  r = wrap(t7 + t6);
  t6 = mul(wrap(t7 - t6), C4);
  t7 = r;
  r = wrap(t0 + t3);
  t3 = wrap(t0 - t3);
  t0 = r;
  r = wrap(t1 + t2);
  t2 = wrap(t1 - t2);
  t1 = r;
  r = wrap(t6 + t5);
  t5 = wrap(t6 - t5);
  t6 = r;
  const int16_t y[8] = {wrap(t0 + t7), wrap(t1 + t6), wrap(t2 + t5), wrap(t3 + t4),
                        wrap(t3 - t4), wrap(t2 - t5), wrap(t1 - t6), wrap(t0 - t7)};
  for (int i = 0; i < 8; ++i) out[i * outStep] = Final ? wrap((y[i] + 8) >> 4) : y[i];
}

// Rows 0..rows-1 carry the only non-zero input.
void transformRows(const std::array<int16_t, 64>& input, int rows, std::array<int16_t, 64>& output) {
  std::array<int16_t, 64> middle{};
  for (int row = 0; row < rows; ++row) idct8<false>(&input[size_t(row * 8)], 1, &middle[size_t(row * 8)], 1);
  for (int column = 0; column < 8; ++column)
    idct8<true>(&middle[size_t(column)], 8, &output[size_t(column)], 8);
}

}  // namespace

Vp6Dequantisation vp6Dequantisation(int quantiser) {
  const int q = quantiser < 0 ? 0 : quantiser > 63 ? 63 : quantiser;
  return {int16_t(4 * kDcQuant[q]), int16_t(4 * kAcQuant[q])};
}

void vp6InverseTransform(const std::array<int16_t, 64>& input, std::array<int16_t, 64>& output) {
  transformRows(input, 8, output);
}

void vp6DequantiseAndTransform(std::array<int16_t, 64>& coefficients, int selector,
                               const Vp6Dequantisation& factors, std::array<int16_t, 64>& residual) {
  if (selector == 1) {
    const int16_t dc = wrap(coefficients[0] * factors.dcFactor);
    residual.fill(wrap((dc + 15) >> 5));
    coefficients.fill(0);
    return;
  }
  // The reduced transform reads the first ten zigzag positions only, all
  // in the first four rows (with sub-versions up to 6 a selector of 10 can
  // come with a coefficient at position 10: like the DC-only form it is
  // dropped).
  const bool full = selector > 10;
  const size_t count = full ? 64 : 10;
  std::array<int16_t, 64> raster{};
  raster[0] = wrap(coefficients[0] * factors.dcFactor);
  for (size_t i = 1; i < count; ++i) {
    if (coefficients[i] != 0) raster[kVp6ZigzagToRaster[i]] = wrap(coefficients[i] * factors.acFactor);
  }
  transformRows(raster, full ? 8 : 4, residual);
  coefficients.fill(0);
}

}  // namespace media::vp6
