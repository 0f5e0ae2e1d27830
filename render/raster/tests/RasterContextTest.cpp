// The raster context: attaching, bucketing against the clip, edge classes,
// the active list and its stepping, row addressing and the coordinate helpers.
#include "render/raster/RasterContext.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/raster/tests/RasterTestSupport.h"

namespace render::test {
namespace {

REdge makeEdge(RColor* colour, int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t straight = 1) {
  return {nullptr, nullptr, colour,   nullptr, x1, y1, int16_t((x1 + x2) / 2), int16_t((y1 + y2) / 2),
          x2,      y2,      straight, 1,       1,  0};
}

REdge* link(std::vector<REdge>& edges) {
  for (size_t i = 0; i + 1 < edges.size(); ++i) edges[i].next = &edges[i + 1];
  return edges.empty() ? nullptr : &edges[0];
}

std::vector<int> activeXs(const RasterContext& c) {
  std::vector<int> xs;
  const RActiveEdge* previous = nullptr;
  for (const RActiveEdge* a = c.m_activeEdges; a; a = a->next) {
    EXPECT_EQ(a->previous, previous);
    previous = a;
    xs.push_back(a->x);
  }
  return xs;
}

class RasterContextTest : public ::testing::Test {
 protected:
  TestPlayer player;
  RasterContext context{&player};
  MemoryCanvas canvas{320, 480, 8, 4};
  RColor colour;
};

TEST_F(RasterContextTest, AttachScalesTheClipAndKeepsTheFactorOnZero) {
  context.attach(&canvas, nullptr, 4);
  EXPECT_EQ(context.m_deviceClip.xmin, 0);
  EXPECT_EQ(context.m_deviceClip.xmax, 1280);
  EXPECT_EQ(context.m_deviceClip.ymin, 0);
  EXPECT_EQ(context.m_deviceClip.ymax, 1920);
  EXPECT_EQ(context.m_rowCount, 1921);
  EXPECT_EQ(context.m_wholeRowColorLimit, 24);
  const SRECT clip{10, 20, 30, 40};
  context.attach(&canvas, &clip, 0);
  EXPECT_EQ(context.m_antialiasFactor, 4);
  EXPECT_EQ(context.m_deviceClip.ymin, 120);
  EXPECT_EQ(context.m_rowCount, 41);
  const SRECT outside{1000, 1010, 0, 10};
  context.attach(&canvas, &outside, 0);
  EXPECT_EQ(context.m_rowCount, 0);
  context.resetBatch();
  std::vector<REdge> edges{makeEdge(&colour, 0, 0, 0, 10)};
  context.addEdges(link(edges));
  EXPECT_EQ(context.m_hasEdges, 0);
}

TEST_F(RasterContextTest, EdgesGoToTheBucketOfTheirFirstRowInsideTheClip) {
  const SRECT clip{0, 10, 2, 8};  // device rows 8 to 32 at factor 4
  context.attach(&canvas, &clip, 4);
  context.resetBatch();
  EXPECT_EQ(context.m_empty, 1);
  std::vector<REdge> edges{makeEdge(&colour, 4, 0, 4, 20),      // above the clip: bucket 0
                           makeEdge(&colour, 8, 0, 8, 8),       // ends at the clip top: skipped
                           makeEdge(&colour, 12, 33, 12, 40),   // starts below: skipped
                           makeEdge(&colour, 16, 12, 20, 30)};  // bucket 4
  context.addEdges(link(edges));
  EXPECT_EQ(context.m_buckets[0], &edges[0]);
  EXPECT_EQ(context.m_buckets[4], &edges[3]);
  for (int i = 1; i < context.m_rowCount; ++i) {
    if (i == 4) continue;
    EXPECT_EQ(context.m_buckets[i], nullptr) << i;
  }
  EXPECT_EQ(context.m_paintedYmin, 0);
  EXPECT_EQ(context.m_paintedYmax, 30);
  EXPECT_EQ(context.m_paintedXmin, 4);
  EXPECT_EQ(context.m_paintedXmax, 20);
  EXPECT_EQ(context.m_hasEdges, 1);
  EXPECT_EQ(context.m_empty, 0);
  EXPECT_EQ(context.nextEdgeRow(8), 12);
  EXPECT_EQ(context.nextEdgeRow(12), 8 + context.m_rowCount);
}

TEST_F(RasterContextTest, AnEdgeWithoutFillStopsBucketingAndRequestsQuitOnce) {
  context.attach(&canvas, nullptr, 1);
  context.resetBatch();
  std::vector<REdge> edges{makeEdge(&colour, 0, 5, 0, 9), makeEdge(nullptr, 0, 6, 0, 9),
                           makeEdge(&colour, 0, 7, 0, 9), makeEdge(nullptr, 0, 8, 0, 9)};
  context.addEdges(link(edges));
  EXPECT_EQ(player.quitRequests, 1);
  EXPECT_EQ(context.m_buckets[5], &edges[0]);
  EXPECT_EQ(context.m_buckets[7], nullptr);
}

TEST_F(RasterContextTest, EdgeClassesAtFactorsOneAndFour) {
  RColor clipColour;
  clipColour.fillType = kFillClip;
  struct Row {
    int32_t factor;
    REdge edge;
    int32_t edgeClass;
  } rows[] = {
      {1, makeEdge(&colour, 3, 1, 3, 7), 1},
      {1, makeEdge(&clipColour, 3, 1, 3, 7), 0},
      {1, makeEdge(&colour, 3, 1, 4, 7), 2},
      {1, makeEdge(&colour, 3, 1, 3, 7, 0), 2},
      {4, makeEdge(&colour, 8, 4, 8, 12), 1},
      {4, makeEdge(&clipColour, 8, 4, 8, 12), 0},
      {4, makeEdge(&colour, 9, 4, 9, 12), 2},
      {4, makeEdge(&colour, 8, 5, 8, 12), 2},
      {4, makeEdge(&colour, 8, 4, 8, 13), 2},
      {4, makeEdge(&colour, 8, -3, 8, 1921), 1},  // ends outside the clip vertically
  };
  for (const Row& r : rows) {
    context.attach(&canvas, nullptr, r.factor);
    EXPECT_EQ(context.edgeClass(r.edge, r.factor - 1), r.edgeClass)
        << r.factor << ": " << r.edge.x1 << "," << r.edge.y1 << " " << r.edge.x2 << "," << r.edge.y2;
  }
}

TEST_F(RasterContextTest, ActiveEdgesEnterInXOrderAndResortAfterStepping) {
  context.attach(&canvas, nullptr, 1);
  context.resetBatch();
  std::vector<REdge> edges{makeEdge(&colour, 50, 10, 50, 20), makeEdge(&colour, 10, 10, 10, 20),
                           makeEdge(&colour, 30, 10, 30, 20), makeEdge(&colour, 30, 10, 90, 20),
                           makeEdge(&colour, 70, 10, 70, 20), makeEdge(&colour, 20, 10, 20, 11)};
  context.addEdges(link(edges));  // the bucket holds them in reverse order
  context.m_currentRow = 10;
  context.addActiveEdges(10);
  EXPECT_EQ(activeXs(context), (std::vector<int>{10, 20, 30, 30, 50, 70}));
  EXPECT_EQ(context.m_edgeClassCounts[1], 5);
  EXPECT_EQ(context.m_edgeClassCounts[2], 1);
  // Equal x keeps the order of arrival: the sloped edge came first.
  EXPECT_EQ(context.m_activeEdges->next->next->kind, RActiveEdge::kSloped);
  for (RActiveEdge* a = context.m_activeEdges; a; a = a->next) {
    if (a->kind == RActiveEdge::kSloped) a->x = 60;
  }
  context.m_activeEdges->x = 55;
  context.sortActiveEdges();
  EXPECT_EQ(activeXs(context), (std::vector<int>{20, 30, 50, 55, 60, 70}));
  // Edges that end at or above the row argument are not activated.
  context.resetBatch();
  context.addEdges(link(edges));
  context.m_currentRow = 10;
  context.addActiveEdges(11);
  EXPECT_EQ(activeXs(context).size(), 5u);
}

TEST_F(RasterContextTest, SetupStepsLinesAndCurvesToTheRow) {
  context.attach(&canvas, nullptr, 4);
  RActiveEdge a;
  REdge line = makeEdge(&colour, 0, 0, 40, 20);
  a.setup(context, line, 10, false);
  EXPECT_EQ(a.kind, RActiveEdge::kSloped);
  EXPECT_EQ(a.dx, 2 << 16);
  EXPECT_EQ(a.x, 20);
  EXPECT_EQ(a.lastRow, 20);
  REdge vertical = makeEdge(&colour, 7, 0, 7, 20);
  a.setup(context, vertical, 5, false);
  EXPECT_EQ(a.kind, RActiveEdge::kVertical);
  EXPECT_EQ(a.x, 7);
  // A curve stepped to a row lies on the curve there within a sub-pixel.
  REdge curve = {nullptr, nullptr, &colour, nullptr, 0, 0, 100, 50, 0, 100, 0, 1, 1, 0};
  for (bool noAntialias : {false, true}) {
    for (int row : {0, 10, 25, 50, 80}) {
      a.setup(context, curve, row, noAntialias);
      EXPECT_EQ(a.kind, noAntialias ? RActiveEdge::kCurveAliased : RActiveEdge::kCurve);
      const double t = row / 100.0;  // y = 100 t for this control point
      const double x = 2 * t * (1 - t) * 100;
      EXPECT_NEAR(a.x, x, 1.5) << row << " " << noAntialias;
    }
  }
}

// Where an edge passes within a sub-row of a row: the x range of its exact
// curve (or line) between y = row - 1 and y = row + 1, a sub-pixel wider.
struct XRange {
  double lo, hi;
};

XRange exactXNear(const REdge& e, int32_t row) {
  const double ax = e.x1, ay = e.y1, cx = e.straight ? (e.x1 + e.x2) / 2.0 : e.cx;
  const double cy = e.straight ? (e.y1 + e.y2) / 2.0 : e.cy, bx = e.x2, by = e.y2;
  auto at = [](double a, double c, double b, double t) {
    return (1 - t) * (1 - t) * a + 2 * t * (1 - t) * c + t * t * b;
  };
  // y rises with t (the control y lies between the anchors'): bisect for it.
  auto tOf = [&](double y) {
    double lo = 0, hi = 1;
    for (int i = 0; i < 60; ++i) (at(ay, cy, by, (lo + hi) / 2) < y ? lo : hi) = (lo + hi) / 2;
    return lo;
  };
  const double t0 = tOf(std::max<double>(row - 1, ay)), t1 = tOf(std::min<double>(row + 1, by));
  double lo = std::min(at(ax, cx, bx, t0), at(ax, cx, bx, t1)),
         hi = std::max(at(ax, cx, bx, t0), at(ax, cx, bx, t1));
  const double bend = ax - 2 * cx + bx;
  if (bend != 0) {
    const double t = (ax - cx) / bend;  // where x turns back
    if (t > t0 && t < t1) lo = std::min(lo, at(ax, cx, bx, t)), hi = std::max(hi, at(ax, cx, bx, t));
  }
  return {lo - 1, hi + 1};
}

// Curves that span few rows while their control point lies far aside move
// hundreds of sub-pixels a step, and lines may cross the int16 range in a
// row: at every row, whether reached by set-up or by stepping, an edge
// stands where it passes near that row, never wrapped to a far-off x. Set
// up at a row, an edge stands exactly where stepping from its top puts it:
// a pass whose clip begins below an edge's top paints it as a whole pass.
TEST_F(RasterContextTest, EdgesWithFarControlPointsOrSteepSlopesStayOnTheirPath) {
  context.attach(&canvas, nullptr, 4);
  struct Case {
    int16_t x1, y1, cx, cy, x2, y2;
    uint8_t straight;
  };
  const Case cases[] = {
      {200, 120, -200, 121, 240, 122, 0},       // a flat curve bending far left
      {100, 0, 2500, 1, 140, 3, 0},             // far right, three rows
      {0, 0, -375, 1, 750, 2, 0},               // only the second difference beyond 32 bits
      {-32768, 0, 32767, 8, -32700, 16, 0},     // the control point at the far end of the range
      {-32000, 0, 0, 20, 32000, 100, 0},        // anchors across the range (movies before version 8)
      {0, 0, 30000, 128, 100, 256, 0},          // the tallest curve edge, control far aside
      {-32768, 0, 0, 0, 32767, 1, 1},           // a line across the range in one row
      {-32768, 0, 0, 0, 32767, 3, 1},           // ... in three rows
      {32767, -32768, 0, 0, -32768, 32767, 1},  // the longest line
  };
  for (const Case& c : cases) {
    const REdge e{nullptr, nullptr, &colour, nullptr,    c.x1, c.y1, c.cx,
                  c.cy,    c.x2,    c.y2,    c.straight, 1,    1,    0};
    for (bool noAntialias : {false, true}) {
      // The first row at which the edge stands off its path, stepped there
      // from its top or set up there directly; -1 when there is none.
      int32_t steppedOffAt = -1, setUpOffAt = -1, apartAt = -1;
      RActiveEdge stepped;
      stepped.setup(context, e, e.y1, noAntialias);
      for (int32_t row = e.y1; row < e.y2; ++row) {
        if (row > e.y1) stepped.step(row - 1);
        const XRange near = exactXNear(e, row);
        if (steppedOffAt < 0 && (stepped.x < near.lo || stepped.x > near.hi)) steppedOffAt = row;
        RActiveEdge direct;
        direct.setup(context, e, row, noAntialias);
        if (setUpOffAt < 0 && (direct.x < near.lo || direct.x > near.hi)) setUpOffAt = row;
        if (apartAt < 0 && direct.x != stepped.x) apartAt = row;
      }
      EXPECT_EQ(steppedOffAt, -1) << "stepped: " << c.x1 << "," << c.y1 << " aliased " << noAntialias;
      EXPECT_EQ(setUpOffAt, -1) << "set up: " << c.x1 << "," << c.y1 << " aliased " << noAntialias;
      EXPECT_EQ(apartAt, -1) << "set up apart from stepped: " << c.x1 << "," << c.y1 << " aliased "
                             << noAntialias;
    }
  }
}

// A tall curve from one end of the int16 range whose control point lies at
// the other: its steps err by hundreds of sub-pixels (the 8.24 second
// difference of 255 rows is coarse), and near the end of the range the pixel
// x stays at that end instead of wrapping to the other side of the row.
TEST_F(RasterContextTest, CurvesTouchingTheEndsOfTheRangeNeverWrapToTheOtherSide) {
  context.attach(&canvas, nullptr, 4);
  for (int16_t end : {int16_t(32767), int16_t(-32768)}) {
    const int16_t far = end > 0 ? int16_t(-32768) : int16_t(32767);
    const REdge e{nullptr, nullptr, &colour, nullptr, end, 0, far, 128, end, 255, 0, 1, 1, 0};
    // The curve's x runs from the end to the middle of the range and back.
    const int32_t lo = std::min<int32_t>(end, 0) - 1, hi = std::max<int32_t>(end, 0) + 1;
    for (bool noAntialias : {false, true}) {
      RActiveEdge stepped, direct;
      stepped.setup(context, e, 0, noAntialias);
      int32_t wrappedAt = -1;
      for (int32_t row = 0; row < 255 && wrappedAt < 0; ++row) {
        if (row > 0) stepped.step(row - 1);
        direct.setup(context, e, row, noAntialias);
        if (stepped.x < lo || stepped.x > hi || direct.x < lo || direct.x > hi) wrappedAt = row;
      }
      EXPECT_EQ(wrappedAt, -1) << "end " << end << " aliased " << noAntialias;
    }
  }
}

TEST_F(RasterContextTest, ActiveEdgePoolGrowsItsBlockArray) {
  RActiveEdgeAllocator pool(2);
  std::vector<RActiveEdge*> got;
  for (int i = 0; i < 40; ++i) got.push_back(pool.alloc());
  for (RActiveEdge* a : got) ASSERT_NE(a, nullptr);
  pool.reset();
  EXPECT_EQ(pool.alloc(), got[0]);  // blocks are kept for the next paint
}

class FakeGpu final : public CanvasGpu {
 public:
  void setRenderTarget(int32_t factor, const SRECT& clip) override {
    targetFactor = factor;
    targetClip = clip;
  }
  void retain() override { ++uses; }
  void release() override { --uses; }
  void blit(const SRECT&, void*) override {}
  int32_t lockedXStart() const override { return 2; }
  int32_t lockedXEnd() const override { return 5; }
  int32_t targetFactor = 0, uses = 0;
  SRECT targetClip{};
};

class GpuCanvas final : public Canvas {
 public:
  int32_t width() const override { return 8; }
  int32_t height() const override { return 4; }
  int32_t formatCode() const override { return 8; }
  uint8_t* getBits() override { return locked ? pixels : nullptr; }
  int32_t getRowBytes() const override { return locked ? 32 : 0; }
  bool isBottomUp() const override { return true; }
  CanvasGpu* gpuInterface() override { return &gpu; }
  bool mapBits() override { return locked = true; }
  FakeGpu gpu;
  bool locked = false;
  uint8_t pixels[4 * 32];
};

TEST_F(RasterContextTest, GpuCanvasesAreLockedBeforeTheirRowsAreAddressed) {
  GpuCanvas gpuCanvas;
  std::fill(std::begin(gpuCanvas.pixels), std::end(gpuCanvas.pixels), 0xff);
  context.attach(&gpuCanvas, nullptr, 2);
  EXPECT_EQ(context.m_bits, nullptr);
  EXPECT_EQ(gpuCanvas.gpu.targetFactor, 2);
  EXPECT_EQ(gpuCanvas.gpu.targetClip.xmax, 8);
  context.m_flushCount = 3;
  context.lockCanvasBits();
  EXPECT_EQ(gpuCanvas.gpu.uses, 1);
  EXPECT_EQ(context.m_flushCount, 0);
  EXPECT_EQ(context.m_rowBytes, 32);
  context.beginRow(0);  // bottom-up: the last row of the store
  EXPECT_EQ(context.m_rowPointer, gpuCanvas.pixels + 3 * 32);
  for (int x = 0; x < 8; ++x) EXPECT_EQ(context.m_rowPointer[x * 4], (x >= 2 && x < 5) ? 0 : 0xff) << x;
  context.attach(&canvas, nullptr, 0);
  context.lockCanvasBits();
  context.beginRow(3);
  EXPECT_EQ(context.m_rowPointer, canvas.getBits() + 3 * 320 * 4);
}

TEST_F(RasterContextTest, ABandOfClipEdgesOnlyClearsTheLockedRangeOfEveryGpuRow) {
  GpuCanvas gpuCanvas;
  std::fill(std::begin(gpuCanvas.pixels), std::end(gpuCanvas.pixels), 0xff);
  context.attach(&gpuCanvas, nullptr, 4);
  context.lockCanvasBits();
  context.resetBatch();
  RColor clip(&context);
  clip.setType(kFillClip);
  // Pixel-aligned sides over pixel rows 1 and 2: one band, nothing painted.
  std::vector<REdge> edges{makeEdge(&clip, 4, 4, 4, 12), makeEdge(&clip, 24, 4, 24, 12)};
  context.addShape(link(edges), &clip, nullptr, nullptr);
  context.paintShapes();
  for (int row = 0; row < 4; ++row) {
    const uint8_t* pixels = gpuCanvas.pixels + (3 - row) * 32;  // bottom-up
    for (int x = 0; x < 8; ++x) {
      const bool cleared = (row == 1 || row == 2) && x >= 2 && x < 5;
      EXPECT_EQ(pixels[x * 4], cleared ? 0 : 0xff) << "row " << row << " x " << x;
    }
  }
}

TEST(RasterCoordinates, ScalingHelpers) {
  struct Row {
    int32_t factor;
    SRECT in, scaledDown, aligned;
  } rows[] = {{1, {5, 9, -3, 7}, {5, 9, -3, 7}, {5, 9, -3, 7}},
              {2, {5, 9, -3, 7}, {2, 4, -2, 3}, {4, 10, -4, 8}},
              {4, {5, 9, -3, 7}, {1, 2, -1, 1}, {4, 12, -4, 8}},
              {8, {5, 9, -3, 7}, {5, 9, -3, 7}, {0, 16, -8, 8}}};
  for (const Row& r : rows) {
    SRECT s = r.in;
    rectScaleDownForAntialias(&s, r.factor);
    EXPECT_EQ(std::tie(s.xmin, s.xmax, s.ymin, s.ymax),
              std::tie(r.scaledDown.xmin, r.scaledDown.xmax, r.scaledDown.ymin, r.scaledDown.ymax))
        << r.factor;
    s = r.in;
    rectAlignOutward(&s, r.factor);
    EXPECT_EQ(std::tie(s.xmin, s.xmax, s.ymin, s.ymax),
              std::tie(r.aligned.xmin, r.aligned.xmax, r.aligned.ymin, r.aligned.ymax))
        << r.factor;
  }
  SRECT empty;
  player::rectSetEmpty(&empty);
  rectAlignOutward(&empty, 4);
  EXPECT_TRUE(player::rectIsEmpty(empty));

  TestPlayer player;
  RasterContext context(&player);
  context.m_antialiasFactor = 4;
  SPOINT p{3, -5};
  context.scaleToSubpixels(&p);
  EXPECT_EQ(p.x, 12);
  EXPECT_EQ(p.y, -20);
  context.scaleDownPoint(&p);
  EXPECT_EQ(p.x, 3);
  EXPECT_EQ(p.y, -5);
  MATRIX m, out;
  player::matrixSetFloatScale(2.0f, 2.0f, &m);
  m.tx = 400;
  context.toDeviceMatrix(m, &out);
  EXPECT_FLOAT_EQ(player::matrixGetA(out), 0.5);
  EXPECT_EQ(out.tx, 100);
}

}  // namespace
}  // namespace render::test
