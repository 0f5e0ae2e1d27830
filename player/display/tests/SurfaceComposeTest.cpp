// The cached surface's pixel and mapping steps on hand-made surfaces: the
// bitmap mask against cairo_mask_surface on the same bitmaps, dirty
// rectangles carried into the target through filters, and hit points moved
// into a surface (its device bounds, the scroll quadrilateral).
#include <gtest/gtest.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "player/display/Surface.h"
#include "player/testsupport/RectScene.h"
#include "render/filters/Filters.h"
#include "render/filters/SurfaceFilter.h"
#include "render/raster/Canvas.h"
#include "render/raster/RasterContext.h"

namespace player {
namespace {

using coreplayer::Surface;

// Without a display list a surface works at the factor 2.
constexpr int32_t kAa = 2;

struct SurfaceRelease {
  void operator()(Surface* s) const { s->release(); }
};
using SurfaceRef = std::unique_ptr<Surface, SurfaceRelease>;

SurfaceRef newSurface() {
  auto* surface = new Surface(nullptr, nullptr);
  surface->addRef();
  return SurfaceRef(surface);
}

// A premultiplied canvas of seeded pixels, with every alpha in use.
render::MemoryCanvas* patternCanvas(int32_t width, int32_t height, uint32_t seed) {
  auto* canvas = new render::MemoryCanvas(width, height, 8, 4);
  std::mt19937 random(seed);
  auto* words = reinterpret_cast<uint32_t*>(canvas->getBits());
  for (int32_t i = 0; i < width * height; ++i) {
    const uint32_t a = random() % 256;
    auto lane = [&] { return a ? random() % (a + 1) : 0; };
    words[i] = a << 24 | lane() << 16 | lane() << 8 | lane();
  }
  return canvas;
}

cairo_surface_t* cairoView(render::Canvas& canvas) {
  return cairo_image_surface_create_for_data(canvas.getBits(), CAIRO_FORMAT_ARGB32, canvas.width(),
                                             canvas.height(), canvas.getRowBytes());
}

TEST(SurfaceBitmapMask, MultipliesByTheMaskAlphaAndClearsOutsideLikeCairo) {
  const struct {
    const char* name;
    int32_t maskeeX, maskeeY;  // the maskee's origin, pixels
    int32_t maskX, maskY;      // the mask's bitmap, pixels
    bool ancestor;
  } cases[] = {
      {"overlapping", 10, 10, 18, 4, false},
      {"mask inside", 10, 10, 14, 15, false},
      {"disjoint", 10, 10, 200, 10, false},
      {"mask is an ancestor", 50, 50, 5, -3, true},
  };
  constexpr int32_t kWidth = 32, kHeight = 24, kMaskWidth = 20, kMaskHeight = 16;
  for (const auto& c : cases) {
    SurfaceRef maskee = newSurface(), mask = newSurface();
    maskee->m_canvas = patternCanvas(kWidth, kHeight, 11);
    maskee->m_contentWidth = kWidth;
    maskee->m_contentHeight = kHeight;
    maskee->m_originX = c.maskeeX * kAa;
    maskee->m_originY = c.maskeeY * kAa;
    mask->m_canvas = patternCanvas(kMaskWidth, kMaskHeight, 12);
    mask->m_filterWidth = kMaskWidth;
    mask->m_filterHeight = kMaskHeight;
    mask->m_filterOffsetX = c.maskX * kAa;
    mask->m_filterOffsetY = c.maskY * kAa;

    // cairo: the maskee's pixels through the mask placed where it lies
    // over the maskee's bitmap, onto transparent black.
    render::MemoryCanvas expected(kWidth, kHeight, 8, 4);
    cairo_surface_t* source = cairoView(*maskee->m_canvas);
    cairo_surface_t* alpha = cairoView(*mask->m_canvas);
    cairo_surface_t* out = cairoView(expected);
    cairo_t* cr = cairo_create(out);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, source, 0, 0);
    const int32_t ox = c.ancestor ? 0 : c.maskeeX, oy = c.ancestor ? 0 : c.maskeeY;
    cairo_mask_surface(cr, alpha, c.maskX - ox, c.maskY - oy);
    cairo_destroy(cr);
    cairo_surface_flush(out);
    for (cairo_surface_t* s : {source, alpha, out}) cairo_surface_destroy(s);

    maskee->applyBitmapMask(mask.get(), c.ancestor);
    const std::vector<uint32_t> got = test::canvasPixels(*maskee->m_canvas);
    const std::vector<uint32_t> want = test::canvasPixels(expected);
    int32_t largest = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      for (int32_t shift = 0; shift < 32; shift += 8) {
        largest = std::max(largest,
                           std::abs(int32_t((got[i] >> shift) & 0xFF) - int32_t((want[i] >> shift) & 0xFF)));
      }
      // Outside the mask nothing is left at all.
      if (want[i] == 0) {
        EXPECT_EQ(got[i], 0u) << c.name << " pixel " << i;
      }
    }
    // x * a >> 8 against cairo's rounded x * a / 255.
    EXPECT_LE(largest, 2) << c.name;
  }
}

// Grows the rectangle it is given: only to the right, by `right` units.
class RightGrowth final : public render::SurfaceFilter {
 public:
  explicit RightGrowth(int32_t right) : m_right(right) {}
  int32_t typeId() const override { return render::kBlurKind; }
  void growBounds(const SRECT&, const SRECT& in, SRECT* out, int32_t unit, render::FilterScale) override {
    *out = {in.xmin, in.xmax + m_right * unit, in.ymin, in.ymax};
  }
  const char* className() const override { return "plumo.filters.BlurFilter"; }
  int32_t playerClassId() const override { return 0; }
  std::unique_ptr<render::SurfaceFilter> clone() const override {
    return std::make_unique<RightGrowth>(m_right);
  }
  bool equals(const render::SurfaceFilter&) const override { return false; }

 private:
  int32_t m_right;
};

// Grows from the object's bounds, whatever it is given (as a shader does).
class FromObjectBounds final : public render::SurfaceFilter {
 public:
  int32_t typeId() const override { return render::kShaderKind; }
  void growBounds(const SRECT& object, const SRECT&, SRECT* out, int32_t unit, render::FilterScale) override {
    *out = {object.xmin - 3 * unit, object.xmax + 3 * unit, object.ymin - 3 * unit, object.ymax + 3 * unit};
  }
  const char* className() const override { return "plumo.filters.ShaderFilter"; }
  int32_t playerClassId() const override { return 0; }
  std::unique_ptr<render::SurfaceFilter> clone() const override {
    return std::make_unique<FromObjectBounds>();
  }
  bool equals(const render::SurfaceFilter&) const override { return false; }
};

TEST(SurfaceDirtyMapping, DirtyRectanglesReachTheTargetGrownByTheFiltersInOrder) {
  const struct {
    const char* name;
    bool valid;
    int32_t filters;  // 0 none, 1 RightGrowth(2), 2 RightGrowth(2) then FromObjectBounds
    SRECT expected;
  } cases[] = {
      // (4, 8) moved by the origin (100, 60).
      {"valid, no filters", true, 0, {104, 108, 64, 68}},
      {"not valid: grown by two pixels", false, 0, {100, 112, 60, 72}},
      {"one filter", true, 1, {104, 112, 64, 68}},
      // The image area (0, 40) was widened to 44 by the first filter; the
      // second grows that by 3 pixels and is cut to compositeBounds.
      {"two filters", true, 2, {96, 150, 56, 106}},
  };
  for (const auto& c : cases) {
    SurfaceRef surface = newSurface();
    SubDisp target(nullptr, nullptr);
    target.m_cacheValid = 1;
    target.m_fullRect = {0, 4000, 0, 4000};
    surface->m_cacheValid = 1;
    surface->m_fullRect = {0, 400, 0, 400};
    surface->m_contentBounds = {-8, 32, 0, 40};
    surface->m_originX = 100;
    surface->m_originY = 60;
    surface->m_compositeBounds = {96, 160, 56, 110};
    if (c.filters >= 1) surface->m_filters.append(std::make_unique<RightGrowth>(2));
    if (c.filters >= 2) surface->m_filters.append(std::make_unique<FromObjectBounds>());
    surface->addDirtyRect({4, 8, 4, 8}, false);
    surface->m_cacheValid = c.valid;
    surface->propagateDirtyToTarget(&target);
    ASSERT_EQ(target.m_dirtyCount, 1) << c.name;
    const SRECT& got = target.m_dirtyRects[0];
    EXPECT_TRUE(rectsNearlyEqual(got, c.expected, 0))
        << c.name << ": " << got.xmin << " " << got.xmax << " " << got.ymin << " " << got.ymax;
    EXPECT_EQ(surface->m_dirtyCount, 1) << c.name << ": the surface keeps its own list";
  }
}

// The filters of the blur and drop-shadow kinds draw into the filter
// bitmap (instead of passing the content on unchanged), one after another
// through a temporary canvas.
TEST(SurfaceFilters, TheBlurAndShadowKindsDrawIntoTheFilterBitmap) {
  constexpr int32_t kSize = 20;
  for (int32_t count : {1, 2}) {
    SurfaceRef surface = newSurface();
    auto* content = new render::MemoryCanvas(kSize, kSize, 8, 4);
    auto* words = reinterpret_cast<uint32_t*>(content->getBits());
    for (int32_t y = 6; y < 14; ++y)
      for (int32_t x = 6; x < 14; ++x) words[y * kSize + x] = 0xFF204060u;
    surface->m_canvas = content;
    surface->m_contentWidth = surface->m_contentHeight = kSize;
    auto blur = std::make_unique<render::BlurFilter>();
    blur->blurX = blur->blurY = 4.0;
    surface->m_filters.append(std::move(blur));
    if (count == 2) {
      auto glow = std::make_unique<render::GlowFilter>();
      glow->color = 0xFF00FF00u;
      glow->blurX = glow->blurY = 2.0;
      surface->m_filters.append(std::move(glow));
    }
    SRECT area{0, kSize, 0, kSize};
    for (render::SurfaceFilter* f = surface->m_filters.head(); f; f = f->next()) {
      SRECT grown;
      f->growBounds(area, area, &grown, 1, {});
      area = {0, grown.xmax - grown.xmin, 0, grown.ymax - grown.ymin};
    }
    auto* filtered = new render::MemoryCanvas(area.xmax, area.ymax, 8, 4);
    surface->m_filterCanvas = filtered;
    DrawState state;
    surface->runFilters(nullptr, state, {});
    const auto* out = reinterpret_cast<const uint32_t*>(filtered->getBits());
    const int32_t margin = (area.xmax - kSize) / 2, w = area.xmax;
    // Two pixels outside the square's left edge the blur (and the glow)
    // reach; in the middle the square stays opaque.
    EXPECT_NE(out[(margin + 10) * w + margin + 4] >> 24, 0u) << count;
    EXPECT_EQ(out[(margin + 10) * w + margin + 10] >> 24, 0xFFu) << count;
    if (count == 2) {
      EXPECT_NE((out[(margin + 10) * w + margin + 3] >> 8) & 0xFF, 0u) << "the glow's green";
      continue;
    }
    // One filter again over a dirty rectangle only (device units): the area
    // it reaches comes out as the whole run made it.
    const std::vector<uint32_t> whole(out, out + size_t(w) * area.ymax);
    auto* scribbled = reinterpret_cast<uint32_t*>(filtered->getBits());
    // Pixels 12-16 grown by the reach of 2 and moved by the margin of 2.
    for (int32_t y = 12; y < 20; ++y)
      for (int32_t x = 12; x < 20; ++x) scribbled[y * w + x] = 0x12345678u;
    surface->m_cacheValid = 1;
    surface->m_fullRect = {0, 400, 0, 400};
    surface->addDirtyRect({12 * kAa, 16 * kAa, 12 * kAa, 16 * kAa}, false);
    ASSERT_EQ(surface->m_dirtyCount, 1);
    surface->runSingleFilterIncrementally(nullptr, state, {});
    for (int32_t y = 0; y < area.ymax; ++y)
      for (int32_t x = 0; x < w; ++x) EXPECT_EQ(out[y * w + x], whole[size_t(y) * w + x]) << x << "," << y;
  }
}

TEST(SurfaceHitMapping, PointsMissOutsideTheDeviceBoundsAndTheScrollQuadrilateral) {
  test::RectScene scene(100, 100, 1);
  SObject* object = scene.add(kShapeCharacter, {0, 200, 0, 200}, 0, 0);
  MATRIX turned, straight;
  matrixSetRotation(45.0f, &turned);
  matrixSetIdentity(&straight, nullptr);
  const struct {
    const char* name;
    bool scroll, turned, edges;
    SPOINT point;
    bool hit;
  } cases[] = {
      {"outside the device bounds", false, false, false, {90, 120}, false},
      {"inside, no scroll rectangle", false, false, false, {110, 110}, true},
      {"turned, outside the quadrilateral", true, true, true, {110, 110}, false},
      {"turned, inside the quadrilateral", true, true, true, {140, 140}, true},
      {"turned, beside its top corner", true, true, true, {179, 110}, false},
      {"turned, no quadrilateral", true, true, false, {140, 140}, false},
      {"axis-aligned: the rectangle test is all", true, false, true, {110, 110}, true},
  };
  for (const auto& c : cases) {
    SurfaceRef surface = newSurface();
    surface->m_cacheValid = 1;
    surface->m_deviceBounds = {100, 180, 100, 180};
    surface->m_originX = surface->m_originY = 100;
    if (c.scroll) surface->m_state.flags |= SURFACE_SCROLL_RECT;
    if (c.edges) {
      // A diamond in the bitmap's space, its corners at the middles of the sides.
      const SPOINT diamond[4] = {{40, 0}, {80, 40}, {40, 80}, {0, 40}};
      surface->m_scrollClipEdges = std::make_unique<render::REdge[]>(4);
      surface->m_scrollClipEdgeCount =
          render::buildQuadEdges(diamond, nullptr, surface->m_scrollClipEdges.get());
    }
    MATRIX matrix = c.turned ? turned : straight;
    SPOINT point = c.point;
    EXPECT_EQ(surface->mapHitPoint(object, &matrix, &point), c.hit) << c.name;
    if (c.hit) {
      EXPECT_EQ(point.x, c.point.x - 100) << c.name;
      EXPECT_EQ(point.y, c.point.y - 100) << c.name;
    }
  }
}

// Without projected bounds nothing rules a point out; the point is carried
// onto the object's plane (here the stage's own: the pixel itself, in
// twips), by the owner's child translation in twips and back to device units.
TEST(SurfaceHitMapping, AThreeDObjectWithoutProjectedBoundsAlwaysMaps) {
  test::RectScene scene(100, 100, 1);
  SObject* object = scene.add(kShapeCharacter, {0, 200, 0, 200}, 0, 0);
  const int32_t f = object->targetSurfaceIfAny()->antialiasFactor();
  SurfaceRef owner = newSurface();
  owner->m_childMatrix.tx = 40;
  SurfaceThreeD threeD;
  MATRIX matrix;
  SPOINT point{0, 0};
  const SPOINT untouched{100 * f, 60 * f};
  EXPECT_TRUE(threeD.mapHitPoint(*owner, object, &matrix, &point, untouched));
  EXPECT_EQ(point.x, f * ((100 * 20 + 40) / 20));
  EXPECT_EQ(point.y, f * (60 * 20 / 20));
  EXPECT_NEAR(matrixGetA(matrix), f * 0.05, 1e-6);
}

// A canvas composited on the GPU: what the surfaces ask of its interface
// is recorded, its own pixels are never touched.
struct GpuCall {
  std::string op;
  SRECT first, second;
  int32_t mode = 0;
  const render::Canvas* source = nullptr;
};

class RecordingCanvasGpu final : public render::CanvasGpu {
 public:
  void setRenderTarget(int32_t, const SRECT&) override {}
  void retain() override {}
  int32_t lockedXStart() const override { return 0; }
  int32_t lockedXEnd() const override { return 0; }
  void release() override {}
  void blit(const SRECT&, void*) override {}
  void compositeCanvas(render::Canvas* source, const MATRIX&, const ColorTransform&,
                       const SRECT& clip) override {
    calls.push_back({"composite", clip, {}, 0, source});
  }
  void copyCanvas(render::Canvas* source, const SRECT& from, const SRECT& to) override {
    calls.push_back({"copy", from, to, 0, source});
  }
  void blendCanvas(render::Canvas* source, const SRECT& from, const SRECT& to, int32_t mode) override {
    calls.push_back({"blend", from, to, mode, source});
  }
  void fillCanvasRect(const SRECT& rect, uint32_t) override {
    calls.push_back({"fill", rect, {}, 0, nullptr});
  }
  std::vector<GpuCall> calls;
};

class GpuCanvas final : public render::Canvas {
 public:
  GpuCanvas(int32_t width, int32_t height)
      : m_width(width), m_height(height), m_pixels(size_t(width * height)) {}
  int32_t width() const override { return m_width; }
  int32_t height() const override { return m_height; }
  int32_t formatCode() const override { return 8; }
  uint8_t* getBits() override { return reinterpret_cast<uint8_t*>(m_pixels.data()); }
  int32_t getRowBytes() const override { return m_width * 4; }
  render::CanvasGpu* gpuInterface() override { return &gpu; }
  bool untouched() const {
    return std::all_of(m_pixels.begin(), m_pixels.end(), [](uint32_t w) { return w == 0; });
  }
  RecordingCanvasGpu gpu;

 private:
  int32_t m_width, m_height;
  std::vector<uint32_t> m_pixels;
};

bool sameOrBothEmpty(const SRECT& a, const SRECT& b) { return rectsNearlyEqual(a, b, 0); }

TEST(SurfaceGpuComposition, ACanvasWithAGpuInterfaceTakesTheCopiesAndTheMask) {
  SurfaceRef surface = newSurface();
  surface->m_canvas = new render::MemoryCanvas(10, 10, 8, 4);
  surface->m_contentWidth = surface->m_contentHeight = 10;
  surface->m_filterWidth = surface->m_filterHeight = 10;
  surface->m_filterOffsetX = 20 * kAa;
  surface->m_filterOffsetY = 30 * kAa;
  surface->m_compositeBounds = {20 * kAa, 30 * kAa, 30 * kAa, 40 * kAa};
  GpuCanvas parent(100, 100);
  render::MemoryCanvas software(100, 100, 8, 4);
  render::RasterContext gpuContext, softwareContext;
  gpuContext.attach(&parent, nullptr, kAa);
  softwareContext.attach(&software, nullptr, kAa);
  DrawState turned;
  matrixSetRotation(30.0f, &turned.matrix);
  render::RColor clip;
  // The GPU composites any matrix and colour; software copies only 1:1.
  EXPECT_TRUE(surface->canCopyDirect(gpuContext, turned, nullptr));
  EXPECT_FALSE(surface->canCopyDirect(gpuContext, turned, &clip));
  EXPECT_FALSE(surface->canCopyDirect(softwareContext, turned, nullptr));

  surface->copyDirect(&gpuContext, {25, 100, 0, 100}, false, turned);
  surface->copyDirect(&gpuContext, {0, 100, 0, 100}, true, turned);
  ASSERT_EQ(parent.gpu.calls.size(), 2u);
  EXPECT_EQ(parent.gpu.calls[0].op, "copy");
  EXPECT_TRUE(sameOrBothEmpty(parent.gpu.calls[0].first, {5, 10, 0, 10}));
  EXPECT_TRUE(sameOrBothEmpty(parent.gpu.calls[0].second, {25, 30, 30, 40}));
  EXPECT_EQ(parent.gpu.calls[0].source, surface->m_canvas);
  EXPECT_EQ(parent.gpu.calls[1].op, "composite");
  EXPECT_TRUE(sameOrBothEmpty(parent.gpu.calls[1].first, {0, 100, 0, 100}));
  EXPECT_TRUE(parent.untouched());

  // The maskee's bitmap on the GPU: one blend of mode 11 over the overlap,
  // and the bands around it cleared.
  SurfaceRef maskee = newSurface(), mask = newSurface();
  auto* content = new GpuCanvas(32, 24);
  maskee->m_canvas = content;
  maskee->m_contentWidth = 32;
  maskee->m_contentHeight = 24;
  maskee->m_originX = maskee->m_originY = 10 * kAa;
  mask->m_canvas = patternCanvas(20, 16, 5);
  mask->m_filterWidth = 20;
  mask->m_filterHeight = 16;
  mask->m_filterOffsetX = 18 * kAa;
  mask->m_filterOffsetY = 4 * kAa;
  maskee->applyBitmapMask(mask.get(), false);
  const std::vector<GpuCall>& calls = content->gpu.calls;
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls[0].op, "blend");
  EXPECT_EQ(calls[0].mode, 11);
  EXPECT_EQ(calls[0].source, mask->m_canvas);
  EXPECT_TRUE(sameOrBothEmpty(calls[0].first, {0, 20, 6, 16}));
  EXPECT_TRUE(sameOrBothEmpty(calls[0].second, {8, 28, 0, 10}));
  std::vector<SRECT> bands;
  for (size_t i = 1; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].op, "fill");
    bands.push_back(calls[i].first);
  }
  const SRECT expected[] = {{0, 32, 10, 24}, {0, 8, 0, 10}, {28, 32, 0, 10}};
  ASSERT_EQ(bands.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_TRUE(sameOrBothEmpty(bands[i], expected[i])) << "band " << i;
  EXPECT_TRUE(content->untouched());
}

}  // namespace
}  // namespace player
