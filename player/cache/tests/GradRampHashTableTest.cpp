// The ramp table: fills that differ only outside the stops share a ramp,
// fills whose hashes collide stay apart, and the last release removes the
// entry (entries left at destruction are freed: ASan reports leaks).
#include "player/cache/GradRampHashTable.h"

#include <gtest/gtest.h>

#include <cstring>

namespace player {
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

}  // namespace
}  // namespace player
