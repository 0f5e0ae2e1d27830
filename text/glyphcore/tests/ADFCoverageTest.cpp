// The cutoff mapping on worked distances, the sub-pixel triples with and
// without the luminance filter, and the arrangement of the reversed and
// vertical sub-pixel modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "text/glyphcore/ADFCoverage.h"
#include "text/glyphcore/ADFFixed.h"

namespace text {
namespace {

ADFRenderAttributes ramp(float outside, float inside, float exponent = 1.0f, bool filter = false,
                         float strength = 0.5f) {
  ADFRenderAttributes a{};
  a.outsideCutoff = outside, a.insideCutoff = inside, a.exponent = exponent;
  a.colorFilterOn = filter, a.colorFilterStrength = strength;
  return a;
}

std::vector<int32_t> fixedSamples(std::initializer_list<float> values) {
  std::vector<int32_t> s;
  for (float v : values) s.push_back(ADFFloatToFixed(v));
  return s;
}

// Grey coverage of a row of distances.
std::vector<int> grey(const ADFRenderAttributes& a, std::vector<int32_t> samples) {
  std::vector<uint8_t> pixels(samples.size(), 0);
  ADFDistanceGrid grid{int32_t(samples.size()), 1, 0, 0, 0, 0, samples.data()};
  ADFGlyphImage image{0, uint16_t(samples.size()), 1, 0, nullptr, pixels.data(), 0};
  ADFDistanceToCoverage(&grid, &a, kADFCoverageGrey, &image);
  return {pixels.begin(), pixels.end()};
}

// Sub-pixel pixels of w x h from the samples in the mode's layout.
std::vector<uint32_t> lcd(const ADFRenderAttributes& a, std::vector<int32_t> samples, int32_t mode,
                          uint16_t w, uint16_t h) {
  std::vector<uint32_t> pixels(size_t(w) * h, 0);
  ADFDistanceGrid grid{0, 0, 0, 0, 0, 0, samples.data()};
  ADFGlyphImage image{1, w, h, 0, nullptr, reinterpret_cast<uint8_t*>(pixels.data()), 0};
  ADFDistanceToCoverage(&grid, &a, mode, &image);
  return pixels;
}

uint32_t argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; }

const std::initializer_list<float> kDistances = {-1.0f, -0.5f, -0.4f, -0.25f, 0.0f, 0.25f,
                                                 0.4f,  0.5f,  1.0f,  -0.49f, 0.49f};

TEST(ADFDistanceToCoverage, LinearAndPowerRampsBetweenTheCutoffs) {
  EXPECT_EQ(grey(ramp(-0.5f, 0.5f), fixedSamples(kDistances)),
            (std::vector<int>{0, 0, 25, 63, 127, 191, 229, 255, 255, 2, 252}));
  std::vector<int> squared = grey(ramp(-0.5f, 0.5f, 2.0f), fixedSamples(kDistances));
  EXPECT_NEAR(squared[6], 209, 2);  // 0.9 squared, through the power's approximation
  squared[6] = 209;
  EXPECT_EQ(squared, (std::vector<int>{0, 0, 2, 15, 63, 143, 209, 255, 255, 0, 250}));
}

TEST(ADFDistanceToCoverage, EqualCutoffsThresholdAtTheirMidpoint) {
  EXPECT_EQ(grey(ramp(0.3f, 0.3f), fixedSamples({-1.0f, 0.0f, 0.25f, 0.3f, 0.4f, 1.0f})),
            (std::vector<int>{0, 0, 0, 0, 255, 255}));
  // Cutoffs closer than three units collapse as well.
  const int32_t third = ADFFloatToFixed(0.3f);
  EXPECT_EQ(grey(ramp(0.3f, ADFFixedToFloat(third + 2)), {third, third + 1, third + 2}),
            (std::vector<int>{0, 0, 255}));
}

TEST(ADFDistanceToCoverage, SubPixelTriplesCarryTheirThirdSample) {
  const ADFRenderAttributes a = ramp(-0.5f, 0.5f);
  // Each triple in a row of its own, so every pixel starts with a zero carry.
  const std::vector<int32_t> rows = fixedSamples({-1, -1, -1, -1, -1, 0, 0, -1, -1, 1, 1, 1, 0, 0, 0});
  EXPECT_EQ(
      lcd(a, rows, kADFCoverageLcd, 1, 5),
      (std::vector<uint32_t>{0, 0, argb(127, 0, 127, 0), argb(255, 0, 255, 255), argb(127, 0, 127, 127)}));
  // In one row the carries move the third samples right.
  EXPECT_EQ(lcd(a, rows, kADFCoverageLcd, 5, 1),
            (std::vector<uint32_t>{0, 0, argb(127, 127, 127, 0), argb(255, 0, 255, 255),
                                   argb(255, 255, 127, 127)}));
  // A full carry and full samples take the fast path to white.
  EXPECT_EQ(lcd(a, fixedSamples({1, 1, 1, 1, 1, 1}), kADFCoverageLcd, 2, 1)[1], 0xFFFFFFFFu);
}

TEST(ADFDistanceToCoverage, FilterPullsChannelsTowardLuminance) {
  EXPECT_EQ(ADFLumaRed(127) + ADFLumaGreen(127) + ADFLumaBlue(0), 111);
  EXPECT_EQ(ADFLumaRed(255), 76);
  EXPECT_EQ(ADFLumaGreen(255), 149);
  EXPECT_EQ(ADFLumaBlue(255), 29);
  // The second pixel is (R, G, B) = (127, 127, 0): its red carried in.
  const std::vector<int32_t> s = fixedSamples({-1, -1, 0, 0, -1, -1});
  EXPECT_EQ(lcd(ramp(-0.5f, 0.5f, 1.0f, true, 0.5f), s, kADFCoverageLcd, 2, 1)[1], argb(114, 114, 114, 86));
  // Grey triples are left alone; strength 1 flattens the channels to grey.
  EXPECT_EQ(lcd(ramp(-0.5f, 0.5f, 1.0f, true), fixedSamples({-1, -1, 0, 0, 0, 0}), kADFCoverageLcd, 2, 1)[1],
            argb(127, 127, 127, 127));
  const uint32_t flat = lcd(ramp(-0.5f, 0.5f, 1.0f, true, 1.0f), s, kADFCoverageLcd, 2, 1)[1];
  EXPECT_EQ(flat, argb(111, 111, 111, 111));
}

// Sub-pixel modes beyond the first: the samples of a pixel are the same
// triple, its channels ordered or arranged in columns.
TEST(ADFDistanceToCoverage, ReversedAndVerticalArrangements) {
  const ADFRenderAttributes a = ramp(-0.5f, 0.5f);
  const std::vector<int32_t> row = fixedSamples({0, 0.25f, -1, 1, 1, 1});
  EXPECT_EQ(lcd(a, row, kADFCoverageLcdReversed, 2, 1),
            (std::vector<uint32_t>{argb(191, 191, 127, 0), argb(255, 255, 255, 0)}));
  // A column of two pixels: w x 3h samples, here w = 2 (the second column far).
  const std::vector<int32_t> column = fixedSamples({0, -1, 0.25f, -1, -1, -1, 1, -1, 1, -1, 1, -1});
  EXPECT_EQ(lcd(a, column, kADFCoverageLcdVertical, 2, 2),
            (std::vector<uint32_t>{argb(191, 0, 127, 191), 0, argb(255, 0, 255, 255), 0}));
  EXPECT_EQ(lcd(a, column, kADFCoverageLcdVerticalBgr, 2, 2),
            (std::vector<uint32_t>{argb(191, 191, 127, 0), 0, argb(255, 255, 255, 0), 0}));
  // Other modes write nothing.
  EXPECT_EQ(lcd(a, row, 5, 2, 1), (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(lcd(a, row, -1, 2, 1), (std::vector<uint32_t>{0, 0}));
}

}  // namespace
}  // namespace text
