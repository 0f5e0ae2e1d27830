// Quarter-turn offset placement: the table of the four turns, an empty
// offset, orientations outside the range, and outputs that alias the inputs.
#include <gtest/gtest.h>

#include "host/fonts/TurnedOffset.h"

namespace host {
namespace {

TEST(TurnedOffset, EachTurnMapsTheOffsetAndOthersWriteNothing) {
  struct Case {
    int32_t orientation, x, y;
  };
  const Case cases[] = {{0, 110, 53}, {1, 97, 60}, {2, 90, 47}, {3, 103, 40}, {4, -7, -7}, {-1, -7, -7}};
  for (const Case& c : cases) {
    int32_t x = -7, y = -7;
    placeTurnedOffset(nullptr, 100, 50, c.orientation, 10, 3, &x, &y);
    EXPECT_EQ(x, c.x) << c.orientation;
    EXPECT_EQ(y, c.y) << c.orientation;
    // Four turns of the offset bring it back: turning by k then by 4 - k.
    if (c.orientation >= 0 && c.orientation < 4) {
      int32_t bx = 0, by = 0;
      placeTurnedOffset(nullptr, 0, 0, (4 - c.orientation) % 4, c.x - 100, c.y - 50, &bx, &by);
      EXPECT_EQ(bx, 10) << c.orientation;
      EXPECT_EQ(by, 3) << c.orientation;
    }
  }
}

TEST(TurnedOffset, AnEmptyOffsetGivesTheOriginAndOutputsMayAliasTheInputs) {
  for (int32_t orientation = 0; orientation < 4; ++orientation) {
    int32_t x = 0, y = 0;
    placeTurnedOffset(nullptr, 100, 50, orientation, 0, 0, &x, &y);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
    // The origin's own variables receive the result.
    int32_t ox = 100, oy = 50;
    placeTurnedOffset(nullptr, ox, oy, orientation, 10, 3, &ox, &oy);
    int32_t ex = 0, ey = 0;
    placeTurnedOffset(nullptr, 100, 50, orientation, 10, 3, &ex, &ey);
    EXPECT_EQ(ox, ex);
    EXPECT_EQ(oy, ey);
  }
}

}  // namespace
}  // namespace host
