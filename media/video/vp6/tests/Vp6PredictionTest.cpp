// Block prediction on a bordered plane of seeded samples: whole and
// fractional vectors against the filters written out sample by sample, the
// filter choice, the edge filter's steps and its scratch copy, vectors far
// outside the picture, and the final clamped additions.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "media/video/vp6/Vp6FormatTables.h"
#include "media/video/vp6/Vp6Prediction.h"

namespace media::vp6 {
namespace {

// A 32 x 32 picture with a 48-sample border, every sample seeded.
struct Plane {
  static constexpr int kSize = 32, kBorder = 48, kStride = kSize + 2 * kBorder;
  std::vector<uint8_t> samples = std::vector<uint8_t>(size_t(kStride * kStride));
  explicit Plane(unsigned seed = 7) {
    std::mt19937 random(seed);
    for (uint8_t& s : samples) s = uint8_t(random());
  }
  uint8_t* origin() { return samples.data() + kBorder * kStride + kBorder; }
  int at(int x, int y) { return origin()[y * kStride + x]; }
  Vp6PlaneView view() { return {origin(), kStride, kSize, kSize, kBorder}; }
};

Vp6Block predict(Plane& plane, int x, int y, Vp6MotionVector v, bool chroma,
                 const Vp6PredictionSettings& s = {}) {
  Vp6Block out{};
  predictVp6Block(plane.view(), x, y, v, chroma, s, out);
  return out;
}

int bilinear(int s0, int s1, int f) { return (s0 * (128 - 16 * f) + s1 * 16 * f + 64) >> 7; }

TEST(Vp6PredictionTest, LumaQuarterLeftIsBilinearFromOneSampleLeft) {
  Plane plane;
  const Vp6Block out = predict(plane, 8, 8, {-1, 0}, false);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const int expected = (plane.at(8 + c - 1, 8 + r) * 32 + plane.at(8 + c, 8 + r) * 96 + 64) >> 7;
      ASSERT_EQ(out[size_t(r * 8 + c)], expected) << r << "," << c;
    }
  }
}

TEST(Vp6PredictionTest, WholeSampleVectorsCopy) {
  Plane plane;
  Vp6PredictionSettings edges;
  edges.filterHeader = 1;
  edges.deblocking = 1;
  edges.edgeThreshold = 14;
  struct Case {
    Vp6MotionVector vector;
    int dx, dy;
    Vp6PredictionSettings settings;
  } cases[] = {{{8, 0}, 2, 0, {}}, {{32, 32}, 8, 8, edges}, {{-12, 4}, -3, 1, {}}};
  for (const Case& c : cases) {
    const Vp6Block out = predict(plane, 8, 8, c.vector, false, c.settings);
    for (int r = 0; r < 8; ++r) {
      for (int col = 0; col < 8; ++col) {
        ASSERT_EQ(out[size_t(r * 8 + col)], plane.at(8 + col + c.dx, 8 + r + c.dy)) << c.vector.x;
      }
    }
  }
}

TEST(Vp6PredictionTest, ChromaFractionsInEighthsWithTheBaseMovedUp) {
  Plane plane;
  // (6, -3): no whole displacement, fractions 6 and 5, base one row up.
  const Vp6Block out = predict(plane, 8, 8, {6, -3}, true);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      auto h = [&](int row) { return bilinear(plane.at(8 + c, row), plane.at(9 + c, row), 6); };
      ASSERT_EQ(out[size_t(r * 8 + c)], bilinear(h(7 + r), h(8 + r), 5)) << r << "," << c;
    }
  }
}

TEST(Vp6PredictionTest, FourTapFiltersOneAndTwoDirections) {
  Plane plane;
  Vp6PredictionSettings s;
  s.filterHeader = 1;
  s.filterMode = 1;
  s.fourTap = &shippedVp6FormatTables().fourTap[16];
  const auto& taps = *s.fourTap;
  auto tap = [&](int a, int b, int c, int d, int f) {
    const auto& t = taps[size_t(f)];
    return std::clamp((a * t[0] + b * t[1] + c * t[2] + d * t[3] + 64) >> 7, 0, 255);
  };
  // (2, 0): fraction 4 eighths horizontally.
  Vp6Block out = predict(plane, 8, 8, {2, 0}, false, s);
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(out[size_t(c)],
              tap(plane.at(7 + c, 8), plane.at(8 + c, 8), plane.at(9 + c, 8), plane.at(10 + c, 8), 4));
  }
  // (1, 3): fractions 2 and 6, horizontal rows from one above the base.
  out = predict(plane, 8, 8, {1, 3}, false, s);
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      auto h = [&](int row) {
        return tap(plane.at(7 + c, row), plane.at(8 + c, row), plane.at(9 + c, row), plane.at(10 + c, row),
                   2);
      };
      ASSERT_EQ(out[size_t(r * 8 + c)], tap(h(7 + r), h(8 + r), h(9 + r), h(10 + r), 6)) << r << "," << c;
    }
  }
  // Chroma blocks stay bilinear whatever the mode.
  out = predict(plane, 8, 8, {4, 0}, true, s);
  EXPECT_EQ(out[0], bilinear(plane.at(8, 8), plane.at(9, 8), 4));
}

TEST(Vp6PredictionTest, FilterChoiceByModeLengthCodeAndVariance) {
  Plane plane;
  const Vp6FourTapTable* table = &shippedVp6FormatTables().fourTap[16];
  auto settings = [&](int header, int mode, int lengthCode, int variance) {
    Vp6PredictionSettings s;
    s.filterHeader = header;
    s.filterMode = mode;
    s.maxVectorLengthCode = lengthCode;
    s.varianceThreshold = variance;
    s.fourTap = table;
    return s;
  };
  std::vector<uint8_t> flat(64, 90);
  struct Case {
    Vp6PredictionSettings settings;
    Vp6MotionVector vector;
    const uint8_t* source;
    bool fourTap;
  } cases[] = {
      {settings(0, 1, 0, 0), {1, 0}, plane.origin(), false},    // no filter header: bilinear
      {settings(1, 0, 0, 0), {1, 0}, plane.origin(), false},    // mode 0
      {settings(1, 1, 0, 0), {1, 0}, plane.origin(), true},     // mode 1
      {settings(1, 2, 3, 0), {40, 0}, plane.origin(), false},   // beyond 4 << 2
      {settings(1, 2, 3, 0), {16, -16}, plane.origin(), true},  // at the limit
      {settings(1, 2, 0, 0), {200, 0}, plane.origin(), true},   // no length code
      {settings(1, 2, 0, 1), {1, 0}, flat.data(), false},       // a flat block's variance is 0
      {settings(1, 2, 0, 1), {1, 0}, plane.origin(), true},
  };
  for (const Case& c : cases) {
    const int stride = c.source == flat.data() ? 8 : Plane::kStride;
    EXPECT_EQ(vp6UsesFourTap(c.settings, c.vector, c.source, stride), c.fourTap)
        << c.settings.filterMode << " " << c.vector.x;
  }
  // A vector beyond the length limit with a fraction predicts bilinearly.
  Vp6PredictionSettings four = settings(1, 2, 3, 0);
  const Vp6Block out = predict(plane, 8, 8, {41, 0}, false, four);
  EXPECT_EQ(out, predict(plane, 8, 8, {41, 0}, false));
}

TEST(Vp6PredictionTest, BlockVarianceOverEvenSamples) {
  std::vector<uint8_t> block(64, 0);
  for (int r = 0; r < 8; r += 2) block[size_t(r * 8)] = 160;  // 4 of the 16 sampled
  // (16 * 4 * 160^2 - (4 * 160)^2) >> 8
  EXPECT_EQ(vp6BlockVariance(block.data(), 8), (16 * 4 * 25600 - 640 * 640) >> 8);
}

TEST(Vp6PredictionTest, EdgeFilterSteps) {
  EXPECT_EQ(vp6EdgeThreshold(0), 14);
  EXPECT_EQ(vp6EdgeThreshold(8), 10);
  EXPECT_EQ(vp6EdgeThreshold(10), 8);
  EXPECT_EQ(vp6EdgeThreshold(35), 8);
  EXPECT_EQ(vp6EdgeThreshold(36), 7);
  EXPECT_EQ(vp6EdgeThreshold(63), 2);
  struct Case {
    int step, before, after;
  } cases[] = {{64, 100, 164}, {40, 106, 134}, {8, 102, 106}, {-40, 94, 66}};
  for (const Case& c : cases) {
    uint8_t line[4] = {100, 100, uint8_t(100 + c.step), uint8_t(100 + c.step)};
    vp6FilterEdge(line + 2, 1, 8);
    EXPECT_EQ(line[0], 100) << c.step;
    EXPECT_EQ(line[1], c.before) << c.step;
    EXPECT_EQ(line[2], c.after) << c.step;
    EXPECT_EQ(line[3], 100 + c.step) << c.step;
  }
}

TEST(Vp6PredictionTest, EdgeFilterSmoothsTheSourceCopyOnly) {
  Plane plane;
  // Flat halves with a step of 40 at column 8 and at row 8.
  for (int y = -8; y < 24; ++y) {
    for (int x = -8; x < 24; ++x)
      plane.origin()[y * Plane::kStride + x] = uint8_t(60 + (x >= 8) * 40 + (y >= 8) * 40);
  }
  const std::vector<uint8_t> before = plane.samples;
  Vp6PredictionSettings s;
  s.filterHeader = 1;
  s.deblocking = 1;
  s.edgeThreshold = 8;
  // Vector (4, 4): one sample right and down, so the edges lie before
  // block column 7 and row 7.
  const Vp6Block out = predict(plane, 0, 0, {4, 4}, false, s);
  EXPECT_EQ(plane.samples, before);
  // Rows above the horizontal edge: the vertical edge moves by 6 each side.
  EXPECT_EQ(out[0 * 8 + 5], 60);
  EXPECT_EQ(out[0 * 8 + 6], 66);
  EXPECT_EQ(out[0 * 8 + 7], 94);
  // Columns left of the vertical edge: the horizontal edge likewise.
  EXPECT_EQ(out[6 * 8 + 0], 66);
  EXPECT_EQ(out[7 * 8 + 0], 94);
  // Without the deblocking byte the copy is plain.
  s.deblocking = 0;
  const Vp6Block plain = predict(plane, 0, 0, {4, 4}, false, s);
  EXPECT_EQ(plain[6], 60);
  EXPECT_EQ(plain[7], 100);
}

TEST(Vp6PredictionTest, FarVectorsAreHeldInsideTheBorder) {
  Plane plane;
  // -94 samples reads as the border's edge, 46 samples out (with reach 2).
  const Vp6Block left = predict(plane, 0, 0, {-376, 0}, false);
  EXPECT_EQ(left[0], plane.at(-46, 0));
  const Vp6Block right = predict(plane, 24, 24, {376, 184}, false);
  EXPECT_EQ(right[0], plane.at(32 + 48 - 10, 32 + 48 - 10));
  // With fractions and four-tap filtering the reads stay in the buffer too.
  Vp6PredictionSettings s;
  s.filterHeader = 1;
  s.filterMode = 1;
  s.deblocking = 1;
  s.edgeThreshold = 2;
  s.fourTap = &shippedVp6FormatTables().fourTap[0];
  for (Vp6MotionVector v : {Vp6MotionVector{-377, -185}, Vp6MotionVector{377, 185}}) {
    Vp6Block out{};
    predictVp6Block(plane.view(), 0, 0, v, false, s, out);
    predictVp6Block(plane.view(), 24, 24, v, false, s, out);
  }
}

TEST(Vp6PredictionTest, ReconstructionClampsTheSum) {
  Vp6Block prediction;
  prediction.fill(128);
  std::array<int16_t, 64> residual{};
  residual[0] = 200;
  residual[1] = -200;
  residual[2] = 5;
  uint8_t out[8 * 10] = {};
  reconstructVp6Block(prediction, residual, out, 10);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[2], 133);
  EXPECT_EQ(out[10], 128);
  EXPECT_EQ(out[8], 0);  // outside the block
}

}  // namespace
}  // namespace media::vp6
