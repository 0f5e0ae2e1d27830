// The run of a mirrored element's atom boxes: an atom touching the open
// run (within a tenth of a pixel) on its left, right, top or bottom moves
// that side alone; one that touches on no side closes the run.
#include "binding/text/TextLineMirrorRegionClasses.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct RunRow {
  const char* what;
  RegionBox second;
  bool extends;
  RegionBox after;  // the open run's box once closed
};

TEST(RegionRunTest, AnAtomMovesTheSideItTouches) {
  const RegionBox first{10, 0, 20, 10};
  const RunRow rows[] = {
      {"on the left", {0, 2, 10.08, 12}, true, {0, 0, 20, 10}},
      {"on the right", {19.95, -3, 30, 5}, true, {10, 0, 30, 10}},
      {"above", {12, -8, 18, 0.05}, true, {10, -8, 20, 10}},
      {"below", {12, 10, 18, 16}, true, {10, 0, 20, 16}},
      {"apart", {20.2, 0, 30, 10}, false, {20.2, 0, 30, 10}},
  };
  for (const RunRow& row : rows) {
    RegionRun run;
    RegionBox closed{};
    ASSERT_TRUE(run.add(first, &closed));
    EXPECT_EQ(run.add(row.second, &closed), row.extends) << row.what;
    if (!row.extends) {
      EXPECT_EQ(closed.right, first.right) << row.what << ": the first run closed";
    }
    ASSERT_TRUE(run.close(&closed)) << row.what;
    EXPECT_EQ(closed.left, row.after.left) << row.what;
    EXPECT_EQ(closed.top, row.after.top) << row.what;
    EXPECT_EQ(closed.right, row.after.right) << row.what;
    EXPECT_EQ(closed.bottom, row.after.bottom) << row.what;
    EXPECT_FALSE(run.close(&closed)) << row.what << ": nothing open";
  }
}

}  // namespace
}  // namespace velmora
