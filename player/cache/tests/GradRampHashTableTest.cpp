// The ramp table: fills that differ only outside the stops share a ramp,
// fills whose hashes collide stay apart, and the last release removes the
// entry (entries left at destruction are freed: ASan reports leaks).
// Gradient fills prepared on a context take their ramps from the table
// through the player and give them back when their cache is freed.
#include "player/cache/GradRampHashTable.h"

#include <gtest/gtest.h>

#include <cstring>

#include "render/raster/Composite.h"
#include "render/raster/RasterContext.h"

namespace player::test {
namespace {

using render::GradientFillCache;

GradientFillCache threeStops(uint8_t middleRatio, uint8_t flags) {
  GradientFillCache record;
  record.stops.numColors = 3;
  const uint8_t ratios[3] = {0, middleRatio, 255};
  const uint32_t colors[3] = {0xffff0000, 0x80008000, 0xff0000ff};
  for (int i = 0; i < 3; ++i) {
    record.stops.ratios[i] = ratios[i];
    record.stops.colors[i] = SRGB::fromWord(colors[i]);
  }
  record.spreadAndInterpolation = flags;
  return record;
}

TEST(GradRampHashTableTest, OnlyStopsAndInterpolationTellRampsApart) {
  const GradientFillCache base = threeStops(128, render::kSpreadPad);
  GradientFillCache moved = base;  // other matrix and spread: the same ramp
  moved.matrix.a = 0x20000;
  moved.spreadAndInterpolation = render::kSpreadRepeat;
  struct Case {
    GradientFillCache other;
    bool shared;
  };
  const Case cases[] = {
      {moved, true},
      {threeStops(100, render::kSpreadPad), false},  // same hash, other middle ratio
      {threeStops(128, render::kInterpolationLinearRgb), false},
  };
  for (const Case& c : cases) {
    GradRampHashTable table;
    GradRampEntry* first = table.getGradientRamp(base);
    GradRampEntry* second = table.getGradientRamp(c.other);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first == second, c.shared);
    EXPECT_EQ(first->useCount, c.shared ? 2 : 1);
    EXPECT_EQ(table.count(), c.shared ? 1 : 2);
    if (!c.shared && (c.other.spreadAndInterpolation & 3) == 0) {
      EXPECT_EQ(GradRampHashTable::hash(base), GradRampHashTable::hash(c.other));  // a real collision
    }
  }
}

TEST(GradRampHashTableTest, TheRampIsTheBuilderOutputAndGoesWithTheLastUse) {
  GradRampHashTable table;
  const GradientFillCache record = threeStops(64, render::kInterpolationLinearRgb);
  GradRampEntry* entry = table.getGradientRamp(record);
  ASSERT_NE(entry, nullptr);
  render::GradientRamp expected;
  render::buildGradientRamp(&expected, record.stops, render::kInterpolationLinearRgb);
  EXPECT_EQ(std::memcmp(&expected, &entry->ramp, sizeof expected), 0);
  EXPECT_EQ(table.getGradientRamp(record), entry);
  table.releaseGradientRamp(entry);
  EXPECT_EQ(table.count(), 1);
  table.releaseGradientRamp(entry);
  EXPECT_EQ(table.count(), 0);
  GradRampEntry* fresh = table.getGradientRamp(record);
  ASSERT_NE(fresh, nullptr);
  EXPECT_EQ(fresh->useCount, 1);
  // Stopless records agree with each other only.
  GradientFillCache empty;
  EXPECT_TRUE(GradRampHashTable::equals(empty, empty));
  EXPECT_FALSE(GradRampHashTable::equals(empty, record));
  EXPECT_NE(table.getGradientRamp(empty), fresh);  // left in the table for its destructor
}

// A player that lends its ramp table to the rasterizer.
struct RampPlayer final : render::RasterPlayer {
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return 10; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return nullptr; }
  const render::GradientRamp* getGradientRamp(const GradientFillCache& record) override {
    last = failing ? nullptr : ramps.getGradientRamp(record);
    return last ? &last->ramp : nullptr;
  }
  void releaseGradientRamp(const GradientFillCache& record) override { ramps.releaseGradientRamp(record); }
  GradRampHashTable ramps;
  GradRampEntry* last = nullptr;
  bool failing = false;
};

struct PreparedGradients : ::testing::Test {
  // A linear gradient whose square spans device x 0..64 (centre 32), black to white.
  void setUp(render::RColor& colour, int32_t scale, uint8_t spread) {
    ColorTransform none;
    colorTransformSetIdentity(&none);
    GradientStops stops{};
    stops.numColors = 2;
    stops.ratios[1] = 255;
    stops.colors[0] = SRGB::fromWord(0xff000000);
    stops.colors[1] = SRGB::fromWord(0xffffffff);
    colour.setGradientFill(none, true, spread, 0, MATRIX{scale, 0, 0, scale, 32 << 16, 0, kFixedForm}, stops);
  }
  RampPlayer player;
  render::MemoryCanvas canvas{64, 4, render::kFormat32Premultiplied, 4};
  render::RasterContext context{&player};
  render::RColor first{&context}, second{&context};
};

TEST_F(PreparedGradients, OtherMatrixOrSpreadSharesTheRampUntilBothAreFreed) {
  context.attach(&canvas, nullptr, 1);
  setUp(first, 128, render::kSpreadPad);
  setUp(second, 256, render::kSpreadRepeat);
  first.buildCache();
  second.buildCache();
  first.buildCache();  // prepared already: no second use
  ASSERT_EQ(player.ramps.count(), 1);
  ASSERT_NE(first.gradientCache()->ramp, nullptr);
  EXPECT_EQ(first.gradientCache()->ramp, second.gradientCache()->ramp);
  const GradRampEntry* entry = player.last;
  ASSERT_EQ(&entry->ramp, first.gradientCache()->ramp);
  EXPECT_EQ(entry->useCount, 2);
  EXPECT_EQ(first.spanProcedure, render::gradientSpan);

  // Pixel x is (x - 32) * 512 square units: ramp index 128 + (x - 32) * 4,
  // and twice that slope for the second fill, which repeats.
  context.beginRow(0);
  for (int32_t x : {0, 8, 16, 31, 40, 63}) {
    render::gradientPixel(&first, x);
    EXPECT_EQ(first.pixel.red, entry->ramp.colors[128 + (x - 32) * 4].red) << x;
    render::gradientPixel(&second, x);
    EXPECT_EQ(second.pixel.red, entry->ramp.colors[render::applySpread(128 + (x - 32) * 2, 8)].red) << x;
  }

  first.freeCache();
  first.freeCache();  // freed already: no second release
  EXPECT_EQ(entry->useCount, 1);
  EXPECT_EQ(first.gradientCache()->ramp, nullptr);
  second.freeCache();
  EXPECT_EQ(player.ramps.count(), 0);
}

TEST_F(PreparedGradients, WithoutARampTheFillPaintsSolidAndStaysUnprepared) {
  context.attach(&canvas, nullptr, 1);
  player.failing = true;
  setUp(first, 128, render::kSpreadPad);
  first.buildCache();
  EXPECT_FALSE(first.state & render::kColorCacheValid);
  EXPECT_EQ(first.spanProcedure, render::solidSpanProcedure);
  first.freeCache();  // nothing taken, nothing given back
  player.failing = false;
  first.buildCache();
  EXPECT_TRUE(first.state & render::kColorCacheValid);
  EXPECT_EQ(player.ramps.count(), 1);
}

}  // namespace
}  // namespace player::test
