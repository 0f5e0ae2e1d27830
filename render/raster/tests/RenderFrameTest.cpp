// Paints of a player whose virtual-machine core samples are recorded under
// the "[render]" pseudo-frame: a sample taken while a batch is painted (here
// by a shader fill, as the shader interpreter takes them) names that frame,
// and a player without a sampler paints the same.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "render/raster/Composite.h"
#include "render/raster/RasterContext.h"
#include "render/raster/tests/RasterTestSupport.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/tests/CoreFixture.h"

namespace render::test {
namespace {

// A player over the fixture's heap and core.
struct SampledPlayer final : RasterPlayer {
  bool isVersion8OrLater() const override { return true; }
  int32_t effectiveMovieVersion() const override { return 10; }
  void requestQuit() override {}
  gc::FixedAlloc* edgeAllocator() override { return alloc; }
  velmora::AvmCore* avmCore() const override { return core; }
  gc::FixedAlloc* alloc = nullptr;
  velmora::AvmCore* core = nullptr;
};

// Paints one colour and reaches a sample point for every run.
struct SamplingShader final : FillShader {
  void bindFill(int32_t) override {}
  void setLanes(double, double, double, double) override {}
  void runFill(RunPixel* out, int32_t count, int32_t) override {
    std::fill_n(out, count, RunPixel{30, 60, 90, 255});
    core->samplePoint();
  }
  void runBlend(RunPixel*, const RunPixel*, bool, int32_t, int32_t) override {}
  velmora::AvmCore* core = nullptr;
};

class RenderFrameTest : public velmora::test::CoreTest {
 protected:
  // Paints one 8x8 opaque square into a 16x16 canvas at factor 4.
  uint32_t paintSquare() {
    SampledPlayer player;
    player.alloc = &heap->fixedAllocs.allocs[gc::fixedSizeClass(sizeof(REdge))];
    player.core = core;
    MemoryCanvas canvas(16, 16, kFormat32Premultiplied, 4);
    RasterContext context(&player);
    context.attach(&canvas, nullptr, 4);
    context.resetBatch();
    SamplingShader shader;
    shader.core = core;
    RColor colour(&context);
    ColorTransform none;
    player::colorTransformSetIdentity(&none);
    colour.setShaderFill(none, MATRIX{0x10000, 0, 0, 0x10000, 0, 0, player::kFixedForm}, &shader);
    colour.buildCache();
    REdge edges[2];
    for (int i = 0; i < 2; ++i) {
      const int16_t x = int16_t(i ? 48 : 16);
      edges[i] = {i ? nullptr : &edges[1], nullptr, &colour, nullptr, x, 16, x, 16, x, 48, 1, 1, 1, 0};
    }
    context.addShape(edges, &colour, nullptr, nullptr);
    context.paintShapes();
    uint32_t p;
    std::memcpy(&p, canvas.getBits() + 5 * canvas.getRowBytes() + 4 * 5, 4);
    return p;
  }
};

TEST_F(RenderFrameTest, SamplesDueWhilePaintingNameTheRenderFrame) {
  const uint32_t unsampled = paintSquare();
  EXPECT_EQ(unsampled, 0xff5a3c1eu);
  // A root over its own memory, so it comes from the fixed allocator.
  std::unique_ptr<velmora::Sampler> owned(core->createSampler());
  velmora::Sampler& sampler = *owned;
  sampler.setTimerInterval(3600u * 1000 * 1000);  // the test raises the pending word itself
  sampler.initSampling();
  sampler.addFakeFrameName("[render]");  // as the player does when it starts sampling
  sampler.startSampling();
  ASSERT_TRUE(sampler.sampling());
  sampler.raisePending();
  EXPECT_EQ(paintSquare(), unsampled);
  uint64_t count = 0;
  const uint8_t* cursor = sampler.getSamples(&count);
  std::vector<velmora::SampleRecord> records(count);
  for (velmora::SampleRecord& record : records) velmora::Sampler::readSample(cursor, &record);
  velmora::String* render = sampler.lookupFakeFrameName("[render]");
  ASSERT_NE(render, nullptr);
  int named = 0;
  for (const velmora::SampleRecord& record : records)
    if (record.kind == velmora::kStackSample && record.depth >= 1 &&
        record.stack[0].name == reinterpret_cast<uintptr_t>(render))
      ++named;
  EXPECT_GE(named, 1);
  EXPECT_EQ(named, int(records.size()));
}

}  // namespace
}  // namespace render::test
