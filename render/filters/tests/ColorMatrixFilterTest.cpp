// The colour matrix filter's pixel work: the float and fixed forms against
// a double-precision numpy product and ImageMagick's -color-matrix over
// random pixels (fixed and float within one of each other), the alpha-only
// form, transparent pixels and their offsets, opaque destinations, formats
// and locks.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "render/filters/Filters.h"
#include "render/filters/tests/FilterTestSupport.h"

namespace render {
namespace {

using player::SRECT;
using test::channel;
using test::CountingCanvas;
using test::FakeFilterHost;

void setIdentity(ColorMatrixFilter& f) { f.matrix[0] = f.matrix[6] = f.matrix[12] = f.matrix[18] = 1.0f; }

void runDirect(ColorMatrixFilter& f, CountingCanvas& src, CountingCanvas& dst) {
  FakeFilterHost host;
  const SRECT whole{0, src.width(), 0, src.height()};
  EXPECT_TRUE(f.applyDirect(&src, whole, &dst, whole, whole, {}, {}, host));
}

TEST(ColorMatrixFilterPixels, FloatAndFixedFormsMatchNumpy) {
  const auto lines = base::test::runToolLines("/usr/bin/python3 " PLUMO_TEST_SCRIPTS
                                              "/pixel_filters.py 104 | grep '^matrix'");
  ASSERT_EQ(lines.size(), 40u);
  int32_t fixedCases = 0;
  for (const std::string& line : lines) {
    const auto fields = base::test::splitFields(line);
    const int32_t n = std::stoi(fields[1]);
    ColorMatrixFilter f;
    for (int32_t k = 0; k < kColorMatrixSize; ++k) f.matrix[k] = std::stof(fields[size_t(3 + k)]);
    f.prepare();
    CountingCanvas src(n, 1, 7), fixedOut(n, 1, 7), floatOut(n, 1, 7);
    for (int32_t x = 0; x < n; ++x) src.at(x, 0) = uint32_t(std::stoul(fields[size_t(24 + x)], nullptr, 16));
    runDirect(f, src, fixedOut);
    fixedCases += f.fixedReady;
    f.fixedReady = 0;  // the float form on the same matrix
    runDirect(f, src, floatOut);
    for (int32_t x = 0; x < n; ++x) {
      const uint32_t want = uint32_t(std::stoul(fields[size_t(25 + n + x)], nullptr, 16));
      for (int32_t shift : {0, 8, 16}) {
        ASSERT_EQ(channel(floatOut.at(x, 0), shift), channel(want, shift)) << line << " pixel " << x;
        ASSERT_NEAR(channel(fixedOut.at(x, 0), shift), channel(want, shift), 1) << line << " pixel " << x;
      }
      EXPECT_EQ(floatOut.at(x, 0) >> 24, 0xFFu);  // an opaque destination stays opaque
    }
  }
  EXPECT_GT(fixedCases, 30);
}

// ImageMagick's -color-matrix on the same opaque pixels: its 6x6 form
// keeps the offsets in the last column, as fractions of 255.
TEST(ColorMatrixFilterPixels, MatchesImageMagickColorMatrix) {
  for (uint32_t seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> weight(-0.5f, 1.2f), offset(-60.0f, 60.0f);
    ColorMatrixFilter f;
    std::string matrix = "6x6:";
    for (int32_t row = 0; row < 3; ++row) {
      for (int32_t column = 0; column < 3; ++column) f.matrix[row * 5 + column] = weight(rng);
      f.matrix[row * 5 + 4] = offset(rng);
      for (int32_t column = 0; column < 3; ++column)
        matrix += " " + std::to_string(f.matrix[row * 5 + column]) + ",";
      matrix += "0,0," + std::to_string(f.matrix[row * 5 + 4] / 255.0f);
    }
    f.matrix[18] = 1.0f;
    matrix += " 0,0,0,1,0,0 0,0,0,0,1,0 0,0,0,0,0,1";
    f.prepare();
    CountingCanvas src(16, 4, 7), out(16, 4, 7);
    for (int32_t y = 0; y < src.height(); ++y)
      for (int32_t x = 0; x < src.width(); ++x) src.at(x, y) = 0xFF000000u | (rng() & 0xFFFFFFu);
    const std::vector<uint32_t> want =
        test::imageMagickRgb(src, "-color-matrix '" + matrix + "'", "colormatrix");
    ASSERT_EQ(want.size(), size_t(src.width() * src.height()));
    runDirect(f, src, out);
    for (int32_t y = 0; y < src.height(); ++y)
      for (int32_t x = 0; x < src.width(); ++x)
        for (int32_t shift : {0, 8, 16})
          ASSERT_NEAR(channel(out.at(x, y), shift), channel(want[size_t(y * src.width() + x)], shift), 1)
              << matrix << " at " << x << "," << y;
  }
}

TEST(ColorMatrixFilterPixels, AlphaOnlyFixedFormAndTransparentPixels) {
  // Identity with m[18] = 0.5: every byte of the premultiplied pixel halved.
  ColorMatrixFilter half;
  setIdentity(half);
  half.matrix[18] = 0.5f;
  half.prepare();
  ASSERT_TRUE(half.alphaOnly);
  CountingCanvas src(2, 1, 8), dst(2, 1, 8);
  src.at(0, 0) = 0xC8643219u;
  src.at(1, 0) = 0xFFFFFFFFu;
  runDirect(half, src, dst);
  EXPECT_EQ(dst.at(0, 0), 0x6432190Cu);
  EXPECT_EQ(dst.at(1, 0), 0x7F7F7F7Fu);

  // m[18] = 1.5 is not alpha-only: the fixed form scales the alpha.
  ColorMatrixFilter more;
  setIdentity(more);
  more.matrix[18] = 1.5f;
  more.prepare();
  ASSERT_TRUE(more.fixedReady);
  ASSERT_FALSE(more.alphaOnly);
  CountingCanvas straight(1, 1, 8), boosted(1, 1, 8);
  straight.at(0, 0) = 0x50505050u;  // alpha 80, straight white
  runDirect(more, straight, boosted);
  EXPECT_EQ(boosted.at(0, 0), 0x78787878u);  // alpha 120, still white

  // A transparent pixel takes the offsets (10, 20, 30, alpha 40).
  ColorMatrixFilter offsets;
  setIdentity(offsets);
  offsets.matrix[4] = 10, offsets.matrix[9] = 20, offsets.matrix[14] = 30, offsets.matrix[19] = 40;
  offsets.prepare();
  CountingCanvas clear(1, 1, 8), lit(1, 1, 8), opaque(1, 1, 7);
  runDirect(offsets, clear, lit);
  EXPECT_EQ(lit.at(0, 0), player::premultiplyColor(player::SRGB::fromWord(0xFF0A141Eu), 40).word());
  runDirect(offsets, clear, opaque);  // format 7 keeps alpha 255 and the colour unscaled
  EXPECT_EQ(opaque.at(0, 0), 0xFF0A141Eu);
}

TEST(ColorMatrixFilterPixels, FixedAndFloatDifferByAtMostOne) {
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> factor(-1.0f, 1.0f), offset(-60.0f, 60.0f);
  for (int32_t round = 0; round < 20; ++round) {
    ColorMatrixFilter f;
    for (int32_t k = 0; k < kColorMatrixSize; ++k) f.matrix[k] = k % 5 == 4 ? offset(rng) : factor(rng);
    f.prepare();
    ASSERT_TRUE(f.fixedReady);
    CountingCanvas src(32, 1, 8);
    for (int32_t x = 0; x < 32; ++x) {
      const uint32_t a = rng() % 256;
      src.at(x, 0) = a << 24 | (rng() % (a + 1)) << 16 | (rng() % (a + 1)) << 8 | (rng() % (a + 1));
    }
    // The colours through opaque destinations (before premultiplication
    // would scale a difference), the alpha through premultiplied ones.
    for (int32_t format : {7, 8}) {
      CountingCanvas fixedOut(32, 1, format), floatOut(32, 1, format);
      f.fixedReady = 1;
      runDirect(f, src, fixedOut);
      f.fixedReady = 0;
      runDirect(f, src, floatOut);
      for (int32_t x = 0; x < 32; ++x) {
        const uint32_t a = fixedOut.at(x, 0), b = floatOut.at(x, 0);
        if (format == 8) {
          EXPECT_NEAR(channel(a, 24), channel(b, 24), 1) << x;
          continue;
        }
        for (int32_t shift : {0, 8, 16}) EXPECT_NEAR(channel(a, shift), channel(b, shift), 1) << x;
      }
    }
  }
}

TEST(ColorMatrixFilterPixels, FormatsAndLocks) {
  ColorMatrixFilter f;
  setIdentity(f);
  f.matrix[0] = 0.5f;
  f.prepare();
  FakeFilterHost host;
  const SRECT whole{0, 4, 0, 4};
  CountingCanvas src(4, 4, 8), rgb555(4, 4, 4, 2);
  src.fill(0xFF808080u);
  const auto before = rgb555.bytes();
  EXPECT_FALSE(f.applyDirect(&src, whole, &rgb555, whole, whole, {}, {}, host));
  EXPECT_EQ(rgb555.bytes(), before);
  // Clipped to both canvases: only the overlap is written.
  CountingCanvas small(2, 2, 8);
  EXPECT_TRUE(f.apply(&src, whole, &small, {1, 5, 1, 5}, whole, {}, host));
  EXPECT_EQ(small.at(1, 1), 0xFF408080u);
  EXPECT_EQ(small.at(0, 0), 0u);
  EXPECT_EQ(small.locks, 0);
  small.refuseLocks = true;
  EXPECT_FALSE(f.apply(&src, whole, &small, whole, whole, {}, host));
  EXPECT_EQ(src.locks, 0);
}

}  // namespace
}  // namespace render
