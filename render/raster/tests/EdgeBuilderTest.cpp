// Cutting curves and lines into edges: splits, halving by extent, clamping
// beyond the int16 range, orientation, the straight test and bounds.
#include <gtest/gtest.h>

#include "render/raster/tests/RasterTestSupport.h"

namespace render::test {
namespace {

// Feeds one curve or line at a time to the edge builder and checks the edges that come out. The
// TestPlayer carries the version and is passed to both buildEdges and freeEdgeList, so a list is
// given back to the player it was built with while that player still exists. The bounds test alone
// sets up an EdgeBuilder itself, because it needs two colours and its own flags. Edges hold a
// pointer to the fixture's colour, which outlives them.
class EdgeBuilderTest : public ::testing::Test {
 protected:
  RColor colour;
};

// Rows sit on both sides of each limit, so an off-by-one shows up as a wrong edge count. The
// horizontal curve meets the control rule too: its control is one row off, is pulled back to 5,
// and no height is left. In the last row y is 2e9 * t * (1 - t), so after 16 halvings the first
// piece, t = 1/65536, still spans about 30517 rows, far more than the 256 a curve edge may have.
TEST_F(EdgeBuilderTest, SplitsClampsAndHalvesByExtent) {
  struct Row {
    const char* name;
    QuadCurve curve;
    int32_t version;
    size_t edges;
  } rows[] = {
      {"control 1 above the top is clamped", curveOf({0, 0}, {10, -1}, {20, 100}), 10, 1},
      {"control 2 above the top is clamped", curveOf({0, 0}, {10, -2}, {20, 100}), 10, 1},
      {"control 3 above the top splits", curveOf({0, 0}, {10, -3}, {20, 0}), 10, 2},
      {"control 2 below the bottom is clamped", curveOf({0, 0}, {10, 102}, {20, 100}), 10, 1},
      {"control 3 below the bottom splits", curveOf({0, 100}, {10, 103}, {20, 100}), 10, 2},
      {"a curve of 256 rows is one edge", curveOf({0, 0}, {40, 128}, {0, 256}), 10, 1},
      {"a curve of 257 rows is halved", curveOf({0, 0}, {40, 128}, {0, 257}), 10, 2},
      {"version 7 never splits on x", curveOf({0, 0}, {150, 60}, {300, 100}), 7, 1},
      {"version 8 splits beyond 256 on x", curveOf({0, 0}, {150, 60}, {300, 100}), 8, 2},
      {"version 8 keeps 256 on x", curveOf({0, 0}, {128, 60}, {256, 100}), 8, 1},
      {"a line of 32768 rows is one edge", lineOf({0, -16384}, {10, 16384}), 10, 1},
      {"a line of 32769 rows is halved", lineOf({0, -16384}, {10, 16385}), 10, 2},
      {"a line 32769 wide is halved", lineOf({-16384, 0}, {16385, 10}), 10, 2},
      {"a horizontal line makes nothing", lineOf({0, 5}, {100, 5}), 10, 0},
      {"a horizontal curve makes nothing", curveOf({0, 5}, {50, 6}, {100, 5}), 10, 0},
      {"wholly below 32639 makes nothing", lineOf({0, 32640}, {10, 33000}), 10, 0},
      {"wholly above -32640 makes nothing", lineOf({0, -33000}, {10, -32641}), 10, 0},
      {"a curve past 16 levels is dropped", curveOf({0, 0}, {0, 1000000000}, {0, 0}), 10, 0},
  };
  for (const Row& r : rows) {
    TestPlayer player(r.version);
    REdge* list = buildEdges(&player, r.curve, &colour);
    const std::vector<REdge*> edges = edgesOf(list);
    EXPECT_EQ(edges.size(), r.edges) << r.name;
    for (REdge* e : edges) {
      // Clamping or splitting must leave the control between the two ends, so that an edge never
      // turns back in y.
      EXPECT_LE(e->y1, e->y2) << r.name;
      EXPECT_TRUE(e->cy >= e->y1 && e->cy <= e->y2) << r.name;
      EXPECT_EQ(e->color1, &colour);
    }
    // A lone edge must keep the full height of its input: pulling the control in may not move the
    // anchors.
    if (r.edges == 1) {
      const REdge* e = edges[0];
      EXPECT_EQ(std::min(r.curve.anchor1.y, r.curve.anchor2.y), e->y1) << r.name;
      EXPECT_EQ(std::max(r.curve.anchor1.y, r.curve.anchor2.y), e->y2) << r.name;
    }
    freeEdgeList(&player, list);
  }
}

// The line runs from y 50 up to y 10, so its ends are exchanged and direction -1 records the lost
// orientation. The curve already runs downward and keeps 1; its control is 10 off the chord
// midpoint (0, 40), so it is not straight.
TEST_F(EdgeBuilderTest, BottomUpSegmentsSwapTheirEndsAndRunBackwards) {
  TestPlayer player;
  REdge* list = buildEdges(&player, lineOf({30, 50}, {10, 10}), &colour);
  ASSERT_EQ(edgesOf(list).size(), 1u);
  EXPECT_EQ(list->direction, -1);
  EXPECT_EQ(list->x1, 10);
  EXPECT_EQ(list->y1, 10);
  EXPECT_EQ(list->x2, 30);
  EXPECT_EQ(list->y2, 50);
  EXPECT_EQ(list->straight, 1);
  freeEdgeList(&player, list);
  list = buildEdges(&player, curveOf({0, 0}, {10, 40}, {0, 80}), &colour);
  EXPECT_EQ(list->direction, 1);
  EXPECT_EQ(list->straight, 0);
  freeEdgeList(&player, list);
}

// The y ends are clamped before the control is taken halfway between them: -33000 becomes -32640,
// and (-32640 - 1000) / 2 = -16820.
TEST_F(EdgeBuilderTest, OutOfRangeSegmentsClampToVerticalEdgesOrSplit) {
  struct Row {
    const char* name;
    QuadCurve curve;
    int16_t x;  // expected vertical x of the clamped edge
    int16_t y1, y2, cy;
  } rows[] = {
      {"left of -32640", lineOf({-40000, -33000}, {-39000, -1000}), -32640, -32640, -1000, -16820},
      {"right of 32639", lineOf({33000, 100}, {34000, 30000}), 32639, 100, 30000, 15050},
      {"a curve left of -32640", curveOf({-40000, 0}, {-50000, 50}, {-40000, 100}), -32640, 0, 100, 50},
  };
  for (const Row& r : rows) {
    TestPlayer player;
    REdge* list = buildEdges(&player, r.curve, &colour);
    ASSERT_EQ(edgesOf(list).size(), 1u) << r.name;
    EXPECT_EQ(list->x1, r.x) << r.name;
    EXPECT_EQ(list->cx, r.x) << r.name;
    EXPECT_EQ(list->x2, r.x) << r.name;
    EXPECT_EQ(list->y1, r.y1) << r.name;
    EXPECT_EQ(list->y2, r.y2) << r.name;
    EXPECT_EQ(list->cy, r.cy) << r.name;
    freeEdgeList(&player, list);
  }
}

// The line moves 10 in x per row, so it crosses -32640 at row 36 and needs both kinds of piece.
TEST_F(EdgeBuilderTest, StraddlingTheRangeSplitsIntoTrueAndClampedPieces) {
  TestPlayer player;
  REdge* list = buildEdges(&player, lineOf({-33000, 0}, {-32000, 100}), &colour);
  int32_t covered = 0;
  for (REdge* e : edgesOf(list)) {
    covered += e->y2 - e->y1;
    // Pieces inside the range keep their true slope; the rest are vertical at -32640.
    if (e->x1 != e->x2) EXPECT_GE(std::min(e->x1, e->x2), -32768);
    else EXPECT_EQ(e->x1, -32640);
  }
  // The heights must add up to the line's 100 rows; clamping x may not lose any of them.
  EXPECT_EQ(covered, 100);
  EXPECT_GE(edgesOf(list).size(), 2u);
  freeEdgeList(&player, list);
}

// The chord midpoint is (50, 50). One unit on a single axis passes, but (51, 51) fails, so the
// allowance is shared by both axes, not granted to each.
TEST_F(EdgeBuilderTest, StraightTestAllowsOneSubpixelOffTheChordMidpoint) {
  struct Row {
    SPOINT control;
    uint8_t straight;
  } rows[] = {{{50, 50}, 1}, {{51, 50}, 1}, {{50, 49}, 1}, {{51, 51}, 0}, {{52, 50}, 0}};
  TestPlayer player;
  for (const Row& r : rows) {
    REdge* list = buildEdges(&player, curveOf({0, 0}, r.control, {100, 100}), &colour);
    EXPECT_EQ(list->straight, r.straight) << r.control.x << "," << r.control.y;
    freeEdgeList(&player, list);
  }
}

// The gradient is the second colour, and two of the flag sets record bounds for it but not for the
// solid one.
TEST_F(EdgeBuilderTest, BoundsFlagsChooseTheRectanglesAndBoundsOnlyBuildsNothing) {
  TestPlayer player;
  RColor solid, gradient;
  gradient.fillType = kFillGradient;
  struct Row {
    int32_t flags;
    bool solidFirst, gradientFirst, gradientSecond, edges;
  } rows[] = {{kBoundsOnly | kBoundsFirstRect, true, true, false, false},
              {kBoundsFirstRectFills, false, true, false, true},
              {kBoundsSecondRect, false, false, true, true}};
  for (const Row& r : rows) {
    // Fresh colours keep a rectangle recorded by the previous row from counting in this one. The
    // assignment also resets the fill type, which is why it is set again.
    solid = RColor{};
    gradient = RColor{};
    gradient.fillType = kFillGradient;
    REdge* list = nullptr;
    EdgeBuilder b;
    b.reset(&player, nullptr, &list);
    b.color1 = &solid;
    b.color2 = &gradient;
    b.boundsFlags = r.flags;
    buildCurveEdges(&b, curveOf({0, 0}, {40, 50}, {0, 100}));
    // The control's x of 40 is not reached: at the middle the curve is at (0 + 2 * 40 + 0) / 4 =
    // 20.
    const SRECT expected{0, 20, 0, 100};  // the curve's own extent
    auto is = [&](const SRECT& s) {
      return s.xmin == expected.xmin && s.xmax == expected.xmax && s.ymax == 100;
    };
    EXPECT_EQ(is(solid.boundsRecord[0]), r.solidFirst) << r.flags;
    EXPECT_EQ(is(gradient.boundsRecord[0]), r.gradientFirst) << r.flags;
    EXPECT_EQ(is(gradient.boundsRecord[1]), r.gradientSecond) << r.flags;
    EXPECT_EQ(list != nullptr, r.edges) << r.flags;
    freeEdgeList(&player, list);
  }
}

}  // namespace
}  // namespace render::test
