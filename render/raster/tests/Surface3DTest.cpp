// Drawing a 3D surface: in software the projected polygon is painted with
// a mapped bitmap fill of the source canvas (texels land where the mapping
// puts them, nothing outside the polygon); a GPU canvas with a 3D interface
// and a source texture draws it there unless the surface keeps to
// software; the source canvas is locked once and unlocked at the end. And
// the polygon arithmetic of projection: clipping passes, device bounds and
// clip codes, hand-worked.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "render/raster/Surface3D.h"
#include "render/raster/tests/PaintTestSupport.h"

namespace render::test {
namespace {

uint32_t sourceTexel(int32_t x, int32_t y) {
  return 0xff000000u | uint32_t(x * 60 + 10) << 16 | uint32_t(y * 70) << 8 | 5;
}

// A 4 x 4 opaque source that counts its locks and may offer a texture.
struct SourceCanvas final : Canvas {
  SourceCanvas() {
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) pixels[y * 4 + x] = sourceTexel(x, y);
  }
  int32_t width() const override { return 4; }
  int32_t height() const override { return 4; }
  int32_t formatCode() const override { return kFormat32Opaque; }
  uint8_t* getBits() override { return reinterpret_cast<uint8_t*>(pixels); }
  int32_t getRowBytes() const override { return 16; }
  bool mapBits() override { return !lockFails && ++locks; }
  void unmapBits(uint8_t, bool) override { ++unlocks; }
  void* texture() override { return hasTexture ? this : nullptr; }
  uint32_t pixels[16];
  int locks = 0, unlocks = 0;
  bool hasTexture = false;
  bool lockFails = false;
};

struct RecordingThreeD final : CanvasThreeD {
  int32_t draw(Surface3D& surface, const SurfaceRenderState&) override {
    drawn = &surface;
    return 7;
  }
  Surface3D* drawn = nullptr;
};

// A memory canvas that also offers a 3D interface.
struct ThreeDCanvas final : Canvas {
  int32_t width() const override { return memory.width(); }
  int32_t height() const override { return memory.height(); }
  int32_t formatCode() const override { return memory.formatCode(); }
  uint8_t* getBits() override { return memory.getBits(); }
  int32_t getRowBytes() const override { return memory.getRowBytes(); }
  CanvasThreeD* gpuThreeD() override { return &threeD; }
  MemoryCanvas memory{16, 16, kFormat32Premultiplied, 4};
  RecordingThreeD threeD;
};

// The pixel square (2, 1)-(6, 5) at factor 4, mapped 1:1 onto the source.
void squareOnSource(Surface3D& s) {
  const float corners[4][2] = {{8, 4}, {24, 4}, {24, 20}, {8, 20}};
  for (int i = 0; i < 4; ++i) {
    s.polygon[i][0] = corners[i][0];
    s.polygon[i][1] = corners[i][1];
  }
  s.polygonCount = 4;
  PerspectiveMapping& m = s.mapping;
  m.u[0] = 65536, m.u[1] = 0, m.u[2] = -2 * 65536;
  m.v[0] = 0, m.v[1] = 65536, m.v[2] = -65536;
  m.w[0] = 0, m.w[1] = 0, m.w[2] = 1;
  m.limitU = m.limitV = (3 << 16) - 1;
}

TEST(Surface3D, SoftwareDrawPaintsThePolygonWithTheSource) {
  test::Scene scene(16, 16);
  scene.begin(4);
  scene.context.m_qualityFlags = 0;
  SourceCanvas source;
  {
    Surface3D surface;
    surface.sourceCanvas = &source;
    squareOnSource(surface);
    EXPECT_EQ(surface.drawQuad(&scene.context, {}, nullptr), 1);
    EXPECT_EQ(surface.fill.fillType, kFillPerspective);
    scene.context.paintShapes();
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x) {
        const bool inside = x >= 2 && x < 6 && y >= 1 && y < 5;
        EXPECT_EQ(scene.at(x, y), inside ? sourceTexel(x - 2, y - 1) : 0u) << x << "," << y;
      }
    // Drawn again in a new batch: the source stays locked once.
    scene.context.resetBatch();
    surface.drawQuad(&scene.context, {}, nullptr);
    EXPECT_EQ(source.locks, 1);
    EXPECT_EQ(source.unlocks, 0);
  }
  EXPECT_EQ(source.unlocks, 1);
}

// A source replaced by another, or released before its owner deletes it,
// is unlocked once and never touched again.
TEST(Surface3D, AReplacedOrReleasedSourceIsUnlockedOnce) {
  test::Scene scene(16, 16);
  scene.begin(4);
  SourceCanvas first, second;
  {
    Surface3D surface;
    squareOnSource(surface);
    surface.sourceCanvas = &first;
    surface.drawQuad(&scene.context, {}, nullptr);
    surface.sourceCanvas = &second;
    surface.drawQuad(&scene.context, {}, nullptr);
    EXPECT_EQ(first.unlocks, 1);
    EXPECT_EQ(second.locks, 1);
    surface.releaseSource(&first);  // no longer held: nothing
    surface.releaseSource(&second);
    EXPECT_EQ(second.unlocks, 1);
    EXPECT_EQ(surface.sourceCanvas, nullptr);
    scene.context.resetBatch();
  }
  EXPECT_EQ(first.locks, 1);
  EXPECT_EQ(first.unlocks, 1);
  EXPECT_EQ(second.unlocks, 1);
}

// A source whose lock failed is not held: the next draw locks it, and only
// that lock is given back.
TEST(Surface3D, ASourceThatCouldNotLockIsLockedByTheNextDraw) {
  test::Scene scene(16, 16);
  scene.begin(4);
  SourceCanvas source;
  {
    Surface3D surface;
    squareOnSource(surface);
    surface.sourceCanvas = &source;
    source.lockFails = true;
    surface.drawQuad(&scene.context, {}, nullptr);
    source.lockFails = false;
    scene.context.resetBatch();
    surface.drawQuad(&scene.context, {}, nullptr);
    EXPECT_EQ(source.locks, 1);
    scene.context.resetBatch();
  }
  EXPECT_EQ(source.unlocks, 1);
}

TEST(Surface3D, GpuCanvasDrawsWithTheSourceTexture) {
  const struct {
    bool texture;
    uint8_t flags;
    int32_t result;
    bool onGpu;
  } cases[] = {
      {true, 0, 7, true},
      {false, 0, 1, false},                    // no texture to draw with
      {true, kSurfaceSoftwareOnly, 1, false},  // the surface keeps to software
  };
  for (const auto& c : cases) {
    test::TestPlayer player;
    ThreeDCanvas canvas;
    RasterContext context(&player);
    context.attach(&canvas, nullptr, 4);
    context.resetBatch();
    SourceCanvas source;
    source.hasTexture = c.texture;
    Surface3D surface;
    surface.sourceCanvas = &source;
    surface.flags = c.flags;
    squareOnSource(surface);
    EXPECT_EQ(surface.drawQuad(&context, {}, nullptr), c.result) << c.texture << " " << int(c.flags);
    EXPECT_EQ(canvas.threeD.drawn == &surface, c.onGpu);
    EXPECT_EQ(source.locks, c.onGpu ? 0 : 1);
  }
}

}  // namespace
}  // namespace render::test

namespace render::test {
namespace {

// One clipping pass: the kept vertices in order, the crossings on the
// limit with the other coordinates interpolated and the fourth copied from
// the inside vertex.
TEST(ProjectedPolygon, ClippingPassesKeepTheInsideAndCutAtTheLimit) {
  const ProjectedVertex square[4] = {{0, 0, 1, 7}, {100, 0, 3, 8}, {100, 50, 5, 9}, {0, 50, 7, 6}};
  const struct {
    const char* name;
    bool min;
    float limit;
    int32_t axis;
    std::vector<std::array<float, 4>> expected;
  } cases[] = {
      {"x <= 40", false, 40, 0, {{0, 0, 1, 7}, {40, 0, 1.8f, 7}, {40, 50, 6.2f, 6}, {0, 50, 7, 6}}},
      {"x >= 40", true, 40, 0, {{40, 0, 1.8f, 8}, {100, 0, 3, 8}, {100, 50, 5, 9}, {40, 50, 6.2f, 9}}},
      {"y >= 10", true, 10, 1, {{100, 10, 3.4f, 9}, {100, 50, 5, 9}, {0, 50, 7, 6}, {0, 10, 2.2f, 6}}},
      {"z >= 4: two corners go",
       true,
       4,
       2,
       {{100, 25, 4, 9}, {100, 50, 5, 9}, {0, 50, 7, 6}, {0, 25, 4, 6}}},
      {"all inside", false, 1000, 0, {{0, 0, 1, 7}, {100, 0, 3, 8}, {100, 50, 5, 9}, {0, 50, 7, 6}}},
      {"all outside", true, 1000, 1, {}},
      {"no such axis", true, 0, 3, {}},
  };
  for (const auto& c : cases) {
    ProjectedVertex out[8];
    const int32_t n = c.min ? clipPolygonMin(c.limit, c.axis, square, 4, out, 8)
                            : clipPolygonMax(c.limit, c.axis, square, 4, out, 8);
    ASSERT_EQ(n, int32_t(c.expected.size())) << c.name;
    for (int32_t i = 0; i < n; ++i)
      for (int32_t k = 0; k < 4; ++k)
        EXPECT_NEAR(out[i][k], c.expected[size_t(i)][size_t(k)], 1e-4) << c.name;
  }
  // A polygon crossing x = 16382 is cut there and never exceeds it.
  const ProjectedVertex wide[3] = {{16000, 0, 0, 1}, {17000, 100, 0, 1}, {16000, 200, 0, 1}};
  ProjectedVertex cut[6];
  const int32_t n = clipPolygonMax(kProjectionGuard, 0, wide, 3, cut, 6);
  ASSERT_EQ(n, 4);
  for (int32_t i = 0; i < n; ++i) EXPECT_LE(cut[i][0], kProjectionGuard);
  EXPECT_EQ(cut[1][0], kProjectionGuard);
  EXPECT_NEAR(cut[1][1], 38.2f, 1e-3);
  // The output never grows past its capacity.
  EXPECT_EQ(clipPolygonMin(-1, 0, square, 4, cut, 2), 2);
}

// Bounds round to nearest (ties to even), then outward to the factor; the
// codes name the sides beyond the guard; every z widens the range.
TEST(ProjectedPolygon, BoundsAreMultiplesOfTheFactorAndCodesNameTheSidesPastTheGuard) {
  const struct {
    const char* name;
    std::vector<std::array<float, 4>> vertices;
    int32_t factor;
    player::SRECT bounds;
    uint32_t codes;
  } cases[] = {
      {"factor 4", {{5.5f, 2.4f, 10, 1}, {13.49f, 9.5f, -3, 1}}, 4, {4, 16, 0, 12}, 0},
      {"ties to even", {{4.5f, 6.5f, 0, 1}, {10.5f, 7.5f, 0, 1}}, 2, {4, 10, 6, 8}, 0},
      {"factor 1", {{-3.2f, -7.6f, 0, 1}, {3.2f, 7.6f, 0, 1}}, 1, {-3, 3, -8, 8}, 0},
      {"negative, factor 4", {{-5.f, -1.f, 0, 1}, {-2.f, -0.4f, 0, 1}}, 4, {-8, 0, -4, 0}, 0},
      {"past every side",
       {{-20000, -30000, 0, 1}, {17000, 16383, 0, 1}},
       4,
       {-16384, 16384, -16384, 16384},
       15},
      {"past the right only", {{0, 0, 0, 1}, {16382.5f, 10, 0, 1}}, 4, {0, 16384, 0, 12}, kClipAboveMaxX},
  };
  for (const auto& c : cases) {
    std::vector<ProjectedVertex> v(c.vertices.size());
    for (size_t i = 0; i < v.size(); ++i)
      for (size_t k = 0; k < 4; ++k) v[i][k] = c.vertices[i][k];
    ProjectedZRange range;
    player::SRECT r;
    EXPECT_EQ(projectedBoundsAndCodes(v.data(), int32_t(v.size()), &r, c.factor, &range, kProjectionGuard),
              c.codes)
        << c.name;
    EXPECT_EQ(r.xmin, c.bounds.xmin) << c.name;
    EXPECT_EQ(r.xmax, c.bounds.xmax) << c.name;
    EXPECT_EQ(r.ymin, c.bounds.ymin) << c.name;
    EXPECT_EQ(r.ymax, c.bounds.ymax) << c.name;
    EXPECT_TRUE(range.seen);
  }
  ProjectedZRange range;
  const ProjectedVertex zs[3] = {{0, 0, 4, 1}, {0, 0, -2, 1}, {0, 0, 9, 1}};
  player::SRECT r;
  projectedBoundsAndCodes(zs, 3, &r, 4, &range, kProjectionGuard);
  EXPECT_EQ(range.zMin, -2.0f);
  EXPECT_EQ(range.zMax, 9.0f);
  EXPECT_EQ(projectedBoundsAndCodes(zs, 0, &r, 4, &range, kProjectionGuard), 0u);
  EXPECT_TRUE(player::rectIsEmpty(r));
}

TEST(ProjectedPolygon, AMovedSurfaceMovesItsStoredPolygon) {
  Surface3D s;
  squareOnSource(s);
  s.offsetProjectedPolygon(4, -8);
  EXPECT_EQ(s.polygon[0][0], 12.0f);
  EXPECT_EQ(s.polygon[0][1], -4.0f);
  EXPECT_EQ(s.polygon[2][0], 28.0f);
  EXPECT_EQ(s.polygon[2][1], 12.0f);
}

}  // namespace
}  // namespace render::test
