// The filters built from script arguments: the defaults of each of the six
// kinds with no arguments, and the clamps of blur, quality, strength,
// alpha, colour, type and the gradient arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

#include "render/filters/FilterArguments.h"
#include "render/filters/Filters.h"
#include "render/raster/Canvas.h"

namespace render {
namespace {

using Value = std::variant<double, std::string, std::vector<double>>;

// Arguments as plain values; angles pass through as radians ×1000 so a
// test can tell they were read through angleRadians.
struct ListArguments final : FilterArguments {
  explicit ListArguments(std::vector<Value> v) : values(std::move(v)) {}
  int32_t count() const override { return int32_t(values.size()); }
  // Indexes values with no range check, so a constructor under test has to compare a position with
  // count() before it reads. Text or an array read as a number gives NaN, which is how a wrong
  // type shows up here.
  double number(int32_t i) override {
    const double* d = std::get_if<double>(&values[i]);
    return d ? *d : NAN;
  }
  // The step through int64_t keeps values above the int32_t range, such as a colour with its top
  // bit set, from being an undefined cast: 4294967295.0 becomes -1. NaN and the infinities give 0.
  int32_t integer(int32_t i) override {
    const double d = number(i);
    return std::isfinite(d) ? int32_t(int64_t(d)) : 0;
  }
  // NaN differs from 0.0, so a text or array argument reads as true.
  bool boolean(int32_t i) override { return number(i) != 0.0; }
  double angleRadians(int32_t i) override { return number(i) / 1000.0; }
  std::string text(int32_t i) override {
    const std::string* s = std::get_if<std::string>(&values[i]);
    return s ? *s : "";
  }
  int32_t arrayLength(int32_t i) override {
    const auto* a = std::get_if<std::vector<double>>(&values[i]);
    return a ? int32_t(a->size()) : 0;
  }
  // A non-array has length 0, so the length test also keeps std::get from throwing on the wrong
  // type.
  double arrayNumber(int32_t i, int32_t e) override {
    return e < arrayLength(i) ? std::get<std::vector<double>>(values[i])[e] : 0.0;
  }
  int32_t arrayInteger(int32_t i, int32_t e) override { return int32_t(arrayNumber(i, e)); }
  // Hands out the pointer without calling addUser; counting a user is left to the filter that
  // keeps it.
  FilterMapBitmap* mapBitmap(int32_t i) override { return number(i) == 1.0 ? map : nullptr; }
  // The casts cut towards zero, so (3.7, -2.2) becomes (3, -2). Anything but an array of two
  // numbers returns false and leaves *out untouched.
  bool point(int32_t i, player::SPOINT* out) override {
    const auto* a = std::get_if<std::vector<double>>(&values[i]);
    if (!a || a->size() != 2) return false;
    *out = {int32_t((*a)[0]), int32_t((*a)[1])};
    return true;
  }
  std::vector<Value> values;
  FilterMapBitmap* map = nullptr;  // the map argument 1.0 names
};

// Counts users and nothing more: release never deletes, so the map can live on the test's stack.
// The initial 1 stands for the test itself.
struct CountedMap final : FilterMapBitmap {
  void addUser() override { ++users; }
  void release() override { --users; }
  Canvas* mapCanvas() override { return nullptr; }
  void reloadFromSource() override {}
  Canvas* resampledCopy(int32_t, int32_t) override { return nullptr; }
  int32_t users = 1;
};

TEST(FilterArguments, DefaultsWithoutArguments) {
  ListArguments none({});
  // The scripts' default angle, a little under 45 degrees.
  const double quarter = 0.785398163;
  DropShadowFilter shadow(none);
  EXPECT_DOUBLE_EQ(shadow.distance, 4.0);
  EXPECT_DOUBLE_EQ(shadow.angle, quarter);
  EXPECT_EQ(shadow.color, 0xFF000000u);
  EXPECT_EQ(shadow.strength, 256);
  EXPECT_EQ(shadow.compositeSource, 1);
  GlowFilter glow(none);
  EXPECT_EQ(glow.color, 0xFFFF0000u);
  EXPECT_EQ(glow.blurX, 6.0);
  EXPECT_EQ(glow.strength, 512);
  EXPECT_EQ(glow.distance, 0.0);
  BevelFilter bevel(none);
  EXPECT_EQ(bevel.color, 0xFFFFFFFFu);
  EXPECT_EQ(bevel.shadowColor, 0xFF000000u);
  EXPECT_EQ(bevel.inner, 1);
  EXPECT_EQ(bevel.full, 0);
  EXPECT_EQ(bevel.isBevel, 1);
  GradientGlowAndBevelFilter gradient(false, none);
  EXPECT_EQ(gradient.numColors, 0);
  EXPECT_EQ(gradient.inner, 1);
  EXPECT_FALSE(gradient.rampStale);
  EXPECT_EQ(gradient.typeId(), kGradientGlowKind);
  EXPECT_EQ(GradientGlowAndBevelFilter(true, none).typeId(), kGradientBevelKind);
  BlurFilter blur(none);
  EXPECT_EQ(blur.blurX, 4.0);
  EXPECT_EQ(blur.quality, 1);
}

TEST(FilterArguments, ClampsOfTheDropShadowArguments) {
  // In the first row alpha 0.5 × 255 = 127.5 is truncated to 0x7F and replaces the colour's own
  // top byte 0x12. Strength is held to 255 and then scaled by 256, giving 65280, while 0.5 gives
  // 128. NaN ends as 0 for blur, alpha and strength alike.
  const struct {
    std::vector<Value> args;
    uint32_t color;
    double blurX, blurY;
    int32_t strength, quality;
  } cases[] = {
      // distance, angle, color, alpha, blurX, blurY, strength, quality
      {{1.0, 90.0, double(0x12345678), 0.5, 300.0, -3.0, 300.0, 20.0}, 0x7F345678u, 255.0, 0.0, 65280, 15},
      {{1.0, 0.0, -1.0, 2.0, NAN, 7.5, 0.5, -1.0}, 0xFFFFFFFFu, 0.0, 7.5, 128, 0},
      {{1.0, 0.0, 255.0, NAN, 1.0, 1.0, NAN, 3.0}, 0x000000FFu, 1.0, 1.0, 0, 3},
  };
  for (const auto& c : cases) {
    ListArguments args(c.args);
    DropShadowFilter f(args);
    EXPECT_EQ(f.color, c.color);
    EXPECT_EQ(f.blurX, c.blurX);
    EXPECT_EQ(f.blurY, c.blurY);
    EXPECT_EQ(f.strength, c.strength);
    EXPECT_EQ(f.quality, c.quality);
    EXPECT_DOUBLE_EQ(f.angle, std::get<double>(c.args[1]) / 1000.0);
  }
  // The last three arguments are inner, knockout and hide. The last is stored inverted, so a true
  // value clears compositeSource.
  ListArguments hidden({4.0, 45.0, 0.0, 1.0, 4.0, 4.0, 1.0, 1.0, 1.0, 1.0, 1.0});
  DropShadowFilter f(hidden);
  EXPECT_EQ(f.inner, 1);
  EXPECT_EQ(f.knockout, 1);
  EXPECT_EQ(f.compositeSource, 0);
}

TEST(FilterArguments, BevelTypesAreComparedExactly) {
  const struct {
    const char* type;
    uint8_t inner, full;
  } cases[] = {{"inner", 1, 0}, {"outer", 0, 0}, {"full", 0, 1}, {"Inner", 0, 1}, {"", 0, 1}};
  // A capital letter is enough to miss: "Inner" falls through to full. The displacement map's mode
  // names, by contrast, match in any case.
  for (const auto& c : cases) {
    ListArguments args({4.0, 45.0, 0.0, 1.0, 0.0, 1.0, 4.0, 4.0, 1.0, 1.0, std::string(c.type)});
    BevelFilter f(args);
    EXPECT_EQ(f.inner, c.inner) << c.type;
    EXPECT_EQ(f.full, c.full) << c.type;
  }
}

TEST(FilterArguments, GradientArraysAreCutAndShortArraysReadAsDefaults) {
  std::vector<double> twenty;
  // The values serve as both colours and ratios: as colours their top byte gives way to the alpha,
  // as ratios they lie far above 255.
  for (int32_t i = 0; i < 20; ++i) twenty.push_back(double(0x01000000 + i));
  ListArguments args({4.0, 0.0, twenty, std::vector<double>{0.0, 0.5, 2.0}, twenty});
  GradientGlowAndBevelFilter f(true, args);
  EXPECT_EQ(f.numColors, 16);
  EXPECT_EQ(f.colors[0], 0x00000000u);  // alpha 0 (0 × 255 + 0.5)
  // Alpha is rounded here, whereas the drop shadow and the convolution truncate, so 0.5 gives 0x80
  // in a gradient and 0x7F there.
  EXPECT_EQ(f.colors[1], 0x80000001u);  // 0.5 × 255 + 0.5 = 128
  EXPECT_EQ(f.colors[2], 0xFF000002u);  // clamped
  EXPECT_EQ(f.colors[3], 0xFF000003u);  // no alpha element: 255
  EXPECT_EQ(f.ratios[15], 255);         // 0x0100000F clamped
  ListArguments shortRatios(
      {4.0, 0.0, twenty, std::vector<double>{}, std::vector<double>{10.0, 300.0, -5.0}});
  GradientGlowAndBevelFilter g(false, shortRatios);
  // Twenty colours but three ratios leave three entries; the empty alphas array does not shorten
  // the gradient.
  EXPECT_EQ(g.numColors, 3);
  EXPECT_EQ(g.ratios[0], 10);
  EXPECT_EQ(g.ratios[1], 255);
  EXPECT_EQ(g.ratios[2], 0);
  EXPECT_EQ(g.colors[0], 0xFF000000u);  // an empty alphas array: 255 each
  // The ramp is read with no apply before it, so the constructor must have built it. Entry 0 lies
  // below the first ratio, 10, and takes the first colour.
  EXPECT_EQ(g.ramp[0], g.colors[0]);
}

TEST(FilterArguments, ConvolutionShapeMatrixDivisorAndColour) {
  ListArguments none({});
  ConvolutionFilter plain(none);
  EXPECT_EQ(plain.matrixX, 0);
  EXPECT_EQ(plain.matrix, nullptr);
  EXPECT_EQ(plain.divisor, 0.0f);  // the sum of no entries
  EXPECT_EQ(plain.preserveAlpha, 1);
  EXPECT_EQ(plain.clamp, 1);
  EXPECT_EQ(plain.color, 0u);

  // Shapes clamped to 0..15; missing entries 0; the divisor is the sum
  // unless given.
  ListArguments shaped({2.0, 40.0, std::vector<double>{1, 2, 3}});
  ConvolutionFilter summed(shaped);
  EXPECT_EQ(summed.matrixY, 15);
  // Stops the test on a wrong size, since matrix[29] below would otherwise read past the end.
  ASSERT_EQ(summed.matrixSize, 30);
  EXPECT_EQ(summed.matrix[2], 3.0f);
  EXPECT_EQ(summed.matrix[29], 0.0f);
  EXPECT_EQ(summed.divisor, 6.0f);
  ListArguments given({1.0, 1.0, std::vector<double>{4}, 2.0, 10.0, 0.0, 0.0, double(0x12345678), 0.5});
  ConvolutionFilter full(given);
  EXPECT_EQ(full.divisor, 2.0f);
  EXPECT_EQ(full.bias, 10.0f);
  EXPECT_EQ(full.preserveAlpha, 0);
  EXPECT_EQ(full.clamp, 0);
  EXPECT_EQ(full.color, 0x7F345678u);  // low 24 bits, alpha 0.5 × 255 truncated
  // A plain number in the matrix position reads as an array of length 0. With no alpha argument
  // the colour is opaque.
  ListArguments colourOnly({0.0, 0.0, 0.0, 1.0, 0.0, 1.0, 1.0, double(0xABCDEF)});
  EXPECT_EQ(ConvolutionFilter(colourOnly).color, 0xFFABCDEFu);
}

TEST(FilterArguments, ColorMatrixFromAnArray) {
  ListArguments none({});
  ColorMatrixFilter identity(none);
  // Rows hold five entries, so 0, 6, 12 and 18 are the diagonal; 18 is alpha's own factor (3 × 5 +
  // 3).
  EXPECT_EQ(identity.matrix[18], 1.0f);
  EXPECT_TRUE(identity.alphaOnly);
  std::vector<double> short_{2, 0, 0, 0, 0, 0, 1};
  ListArguments given({short_});
  ColorMatrixFilter f(given);
  EXPECT_EQ(f.matrix[0], 2.0f);
  EXPECT_EQ(f.matrix[6], 1.0f);
  EXPECT_EQ(f.matrix[12], 0.0f);  // beyond the array: 0
  EXPECT_EQ(f.matrix[18], 0.0f);
  EXPECT_TRUE(f.fixedReady);
}

TEST(FilterArguments, DisplacementMapArguments) {
  CountedMap map;
  {
    ListArguments args({1.0, std::vector<double>{3.7, -2.2}, 1.0, 4.0, 1e9, -NAN, std::string("CLAMP"),
                        double(0x102030), 2.0});
    // Has to precede the filter, whose constructor asks for the map.
    args.map = &map;
    DisplacementMapFilter f(args);
    EXPECT_EQ(f.mapBitmap(), &map);
    EXPECT_EQ(map.users, 2);
    EXPECT_EQ(f.mapPoint.x, 3);
    EXPECT_EQ(f.mapPoint.y, -2);
    EXPECT_EQ(f.componentX, 1);
    EXPECT_EQ(f.componentY, 4);
    EXPECT_EQ(f.scaleX, 65535.0f);
    EXPECT_EQ(f.scaleY, 0.0f);
    EXPECT_EQ(f.mode, kClampMode);
    EXPECT_EQ(f.color, 0xFF102030u);
    DisplacementMapFilter other;
    other.copyFrom(f);
    // One for the test, one for f and one for the copy. Both filters end with this block, which is
    // why the count is back at 1 after it.
    EXPECT_EQ(map.users, 3);
    EXPECT_TRUE(other.equals(f));
  }
  EXPECT_EQ(map.users, 1);
  const struct {
    const char* text;
    int32_t mode;
  } modes[] = {{"ignore", kIgnoreMode}, {"Color", kColorMode}, {"wrap", kWrapMode}, {"clampy", kWrapMode}};
  for (const auto& m : modes) {
    // The point argument is a plain number, so point() returns false, and the map argument 0.0
    // gives null; the mode is still read.
    ListArguments args({0.0, 0.0, 0.0, 0.0, 0.0, 0.0, std::string(m.text)});
    EXPECT_EQ(DisplacementMapFilter(args).mode, m.mode) << m.text;
  }
}

}  // namespace
}  // namespace render
