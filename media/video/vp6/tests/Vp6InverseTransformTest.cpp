// Dequantisation factors, the inverse transform against a double-precision
// inverse DCT, the reduced transform against the full one and the DC-only
// fill.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "media/video/vp6/Vp6InverseTransform.h"

namespace media::vp6 {
namespace {

TEST(Vp6InverseTransformTest, DequantisationFactorsByQuantiser) {
  struct Case {
    int quantiser, dc, ac;
  } cases[] = {{0, 188, 376}, {4, 180, 344}, {31, 104, 132}, {62, 8, 8}, {63, 8, 4}};
  for (const Case& c : cases) {
    const Vp6Dequantisation factors = vp6Dequantisation(c.quantiser);
    EXPECT_EQ(factors.dcFactor, c.dc) << c.quantiser;
    EXPECT_EQ(factors.acFactor, c.ac) << c.quantiser;
  }
}

// The orthonormal 8 x 8 inverse DCT, a quarter of it: the scale of the
// integer transform on coefficients dequantised by four times the steps.
std::array<double, 64> referenceTransform(const std::array<int16_t, 64>& raster) {
  std::array<double, 64> out{};
  const double pi = std::acos(-1.0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      double sum = 0;
      for (int v = 0; v < 8; ++v) {
        for (int u = 0; u < 8; ++u) {
          const double cu = u == 0 ? std::sqrt(0.125) : 0.5;
          const double cv = v == 0 ? std::sqrt(0.125) : 0.5;
          sum += cu * cv * raster[size_t(v * 8 + u)] * std::cos((2 * x + 1) * u * pi / 16) *
                 std::cos((2 * y + 1) * v * pi / 16);
        }
      }
      out[size_t(y * 8 + x)] = sum / 4;
    }
  }
  return out;
}

TEST(Vp6InverseTransformTest, FullTransformMatchesADoublePrecisionReference) {
  std::mt19937 random(262);
  double worst = 0;
  double bias = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    std::array<int16_t, 64> raster{};
    // Inputs whose absolute sum stays below 12,000 keep every 16-bit
    // intermediate in range (the integer transform wraps beyond it).
    const int spread = trial % 3 == 0 ? 3000 : trial % 3 == 1 ? 600 : 60;
    const int count = 1 + int(random() % 64);
    int total = 0;
    for (int i = 0; i < count; ++i) {
      const int value = int(random() % (2 * spread + 1)) - spread;
      if (total + std::abs(value) > 12000) break;
      total += std::abs(value);
      raster[random() % 64] = int16_t(value);
    }
    std::array<int16_t, 64> out{};
    vp6InverseTransform(raster, out);
    const auto reference = referenceTransform(raster);
    for (size_t i = 0; i < 64; ++i) {
      worst = std::max(worst, std::abs(out[i] - reference[i]));
      bias += (out[i] - reference[i]) / (2000.0 * 64);
    }
  }
  // Truncated products (about 1.6 at worst on this seed) and the final
  // rounding, with no drift to one side.
  EXPECT_LT(worst, 2.0);
  EXPECT_LT(std::abs(bias), 0.05);
  RecordProperty("worst", std::to_string(worst));
}

// The transform keeps every intermediate and every dequantised product to
// 16 bits, as the format's reference arithmetic does, where a decoder
// computing in wider integers gives other samples for the same block.
TEST(Vp6InverseTransformTest, IntermediatesAndProductsWrapToSixteenBits) {
  // Row 0's first sum, 32767 + 32767, wraps to -2: every sample is 0
  // (computed wide, four columns would be 2048).
  std::array<int16_t, 64> raster{};
  raster[0] = raster[4] = 32767;
  std::array<int16_t, 64> out{};
  vp6InverseTransform(raster, out);
  EXPECT_EQ(out, (std::array<int16_t, 64>{}));

  // A DC of 200 at quantiser 0 (factor 188) is 37600, kept as -27936: the
  // DC-only fill is (-27936 + 15) >> 5 = -873, not 1175.
  const Vp6Dequantisation factors = vp6Dequantisation(0);
  std::array<int16_t, 64> coefficients{};
  coefficients[0] = 200;
  std::array<int16_t, 64> residual{};
  vp6DequantiseAndTransform(coefficients, 1, factors, residual);
  std::array<int16_t, 64> expected;
  expected.fill(-873);
  EXPECT_EQ(residual, expected);
}

TEST(Vp6InverseTransformTest, SelectorsChooseDcOnlyReducedAndFull) {
  const Vp6Dequantisation factors = vp6Dequantisation(20);  // DC 140, AC 184
  std::mt19937 random(5);
  for (int trial = 0; trial < 500; ++trial) {
    std::array<int16_t, 64> zigzag{};
    for (size_t i = 0; i < 10; ++i) zigzag[i] = int16_t(int(random() % 41) - 20);
    // The reduced transform (selector 0 and 2..10) equals the full one.
    std::array<int16_t, 64> raster{};
    raster[0] = int16_t(zigzag[0] * factors.dcFactor);
    for (size_t i = 1; i < 10; ++i) raster[kVp6ZigzagToRaster[i]] = int16_t(zigzag[i] * factors.acFactor);
    std::array<int16_t, 64> full{};
    vp6InverseTransform(raster, full);
    for (int selector : {0, 2, 7, 10}) {
      std::array<int16_t, 64> coefficients = zigzag;
      std::array<int16_t, 64> residual{};
      vp6DequantiseAndTransform(coefficients, selector, factors, residual);
      ASSERT_EQ(residual, full) << "selector " << selector;
      EXPECT_EQ(coefficients, (std::array<int16_t, 64>{})) << "the buffer is cleared";
    }
  }
  // The DC-only fill is (DC x factor + 15) >> 5, whatever else is there.
  for (int dc : {1, -1, 7, -20, 100}) {
    std::array<int16_t, 64> coefficients{};
    coefficients[0] = int16_t(dc);
    coefficients[1] = 50;
    std::array<int16_t, 64> residual{};
    vp6DequantiseAndTransform(coefficients, 1, factors, residual);
    std::array<int16_t, 64> expected;
    expected.fill(int16_t((dc * 140 + 15) >> 5));
    EXPECT_EQ(residual, expected) << dc;
  }
}

}  // namespace
}  // namespace media::vp6
