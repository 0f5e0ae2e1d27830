// Drawing a 3D surface: in software the projected polygon is painted with
// a mapped bitmap fill of the source canvas (texels land where the mapping
// puts them, nothing outside the polygon); a GPU canvas with a 3D interface
// and a source texture draws it there unless the surface keeps to
// software; the source canvas is locked once and unlocked at the end.
#include <gtest/gtest.h>

#include <cstring>

#include "render/raster/Surface3D.h"
#include "render/raster/tests/PaintTestSupport.h"

namespace render::test {
namespace {

uint32_t texel(int32_t x, int32_t y) {
  return 0xff000000u | uint32_t(x * 60 + 10) << 16 | uint32_t(y * 70) << 8 | 5;
}

// A 4 x 4 opaque source that counts its locks and may offer a texture.
struct SourceCanvas final : Canvas {
  SourceCanvas() {
    for (int32_t y = 0; y < 4; ++y)
      for (int32_t x = 0; x < 4; ++x) pixels[y * 4 + x] = texel(x, y);
  }
  int32_t width() const override { return 4; }
  int32_t height() const override { return 4; }
  int32_t formatCode() const override { return kFormat32Opaque; }
  uint8_t* getBits() override { return reinterpret_cast<uint8_t*>(pixels); }
  int32_t getRowBytes() const override { return 16; }
  void lockBits(const player::SRECT&) override { ++locks; }
  void unlockBits() override { ++unlocks; }
  void* texture() override { return hasTexture ? this : nullptr; }
  uint32_t pixels[16];
  int locks = 0, unlocks = 0;
  bool hasTexture = false;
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
        EXPECT_EQ(scene.at(x, y), inside ? texel(x - 2, y - 1) : 0u) << x << "," << y;
      }
    // Drawn again in a new batch: the source stays locked once.
    scene.context.resetBatch();
    surface.drawQuad(&scene.context, {}, nullptr);
    EXPECT_EQ(source.locks, 1);
    EXPECT_EQ(source.unlocks, 0);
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
