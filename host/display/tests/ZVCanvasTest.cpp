// The 2D canvases and display contexts: padded, aligned rows of white
// memory made by createBitmap, 16-bit requests as RGB 555, software
// canvases only on request, a resize that always replaces the main canvas,
// a release that keeps the memory and a restore that makes it new, and a
// presentation that hands the sink the main canvas locked.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "host/display/ZVDisplayContext.h"

// The aligned allocations of this binary are counted: the canvases' pixel
// memory is the only aligned block the tests below make.
namespace {
std::atomic<int32_t> alignedBlocks{0};
}  // namespace

void* operator new(std::size_t size, std::align_val_t alignment) {
  ++alignedBlocks;
  const size_t align = size_t(alignment);
  void* block = std::aligned_alloc(align, (size + align - 1) / align * align);
  if (!block) throw std::bad_alloc();
  return block;
}
void operator delete(void* block, std::align_val_t) noexcept { std::free(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { std::free(block); }

namespace host::test {
namespace {

bool allBytesAre(const uint8_t* bytes, size_t count, uint8_t value) {
  return std::all_of(bytes, bytes + count, [&](uint8_t b) { return b == value; });
}

TEST(ZVCanvas, CreateBitmapMakesPaddedAlignedWhiteRows) {
  const struct {
    int32_t width, height, format;
    int32_t rowBytes, formatAfter;
    bool context;
  } cases[] = {
      {320, 480, 8, 1280, 8, true}, {100, 3, 8, 448, 8, true}, {100, 3, 5, 224, 4, true},
      {100, 3, 4, 224, 4, true},    {17, 2, 6, 128, 6, true},  {16, 2, 7, 64, 7, true},
      {16, 2, 2, 0, 2, false},  // below 8 bits a pixel: memory but no context
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " format " << c.format);
    ZVCoreGraphicsCanvas canvas(nullptr, c.width, c.height, c.format, render::kCanvasSoftware);
    EXPECT_FALSE(canvas.isReady());
    EXPECT_FALSE(canvas.lockBits()) << "no memory: nothing to lock";
    EXPECT_EQ(canvas.createBitmap(), c.context);
    EXPECT_TRUE(canvas.isReady());
    EXPECT_EQ(canvas.getRowBytes(), c.rowBytes);
    EXPECT_EQ(canvas.formatCode(), c.formatAfter);
    EXPECT_EQ(canvas.context2D() != nullptr, c.context);
    EXPECT_EQ(canvas.flags(), render::kCanvasSoftware);
    const size_t bytes = size_t(c.rowBytes) * size_t(c.height) + 4096;
    EXPECT_EQ(canvas.pixelDataBytes(), bytes);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(canvas.getBits()) % 16, 0u);
    EXPECT_TRUE(allBytesAre(canvas.getBits(), bytes, 0xFF)) << "white before the first drawing";
  }
}

// clear(null) on a 100-pixel canvas zeroes 400 bytes of each 448-byte row.
TEST(ZVCanvas, ClearTouchesTheWidthOfEachRowOnly) {
  ZVCoreGraphicsCanvas canvas(nullptr, 100, 4, 8, render::kCanvasSoftware);
  ASSERT_TRUE(canvas.createBitmap());
  canvas.clear();
  for (int32_t y = 0; y < 4; ++y) {
    const uint8_t* row = canvas.getBits() + y * canvas.getRowBytes();
    EXPECT_TRUE(allBytesAre(row, 400, 0)) << y;
    EXPECT_TRUE(allBytesAre(row + 400, 48, 0xFF)) << y;
  }
  EXPECT_EQ(canvas.lockCount(), 0);
}

class LockNotingSink final : public FrameSink {
 public:
  void presentFrame(render::Canvas& canvas, const player::SRECT*, int32_t count) override {
    locksSeen.push_back(canvas.lockCount());
    counts.push_back(count);
  }
  std::vector<int32_t> locksSeen, counts;
};

TEST(ZVDisplayContext, SoftwareCanvasesOnlyOnRequestAndNoneAfterAFailedBitmap) {
  ZVDisplayContext context(nullptr);
  EXPECT_EQ(context.canvas(), nullptr);
  const int32_t before = alignedBlocks;
  EXPECT_EQ(context.createCanvas(64, 64, 8, 0x4000), nullptr);
  EXPECT_EQ(alignedBlocks - before, 0) << "without 0x100 nothing is allocated";
  std::unique_ptr<render::Canvas> made(context.createCanvas(64, 32, 8, 0x2100));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(alignedBlocks - before, 1);
  EXPECT_EQ(made->flags(), 0x2100);
  EXPECT_EQ(made->getRowBytes(), 256);
  EXPECT_EQ(context.createCanvas(64, 32, 2, 0x100), nullptr) << "a low-depth bitmap has no context";
  EXPECT_FALSE(context.resize({10, 10}));
  EXPECT_TRUE(context.restoreResources());
}

// A render pass with device text clips the main canvas's context to the
// pass's rectangle (y down) while it draws; its end gives the context its
// state back.
TEST(ZVCoreGraphicsDisplayContext, APassWithDeviceTextClipsTheMainCanvasUntilItEnds) {
  ZVCoreGraphicsDisplayContext context(nullptr, 64, 32, 8, nullptr);
  ASSERT_TRUE(context.restoreResources());
  CanvasContext2D* drawing = context.mainCanvas()->context2D();
  const CanvasContext2D::State before = drawing->state();
  player::DisplayContext& pass = context;
  pass.beginDeviceText({10, 50, 4, 12});
  const player::SRECT clip = drawing->deviceClip();
  EXPECT_EQ(clip.xmin, 10);
  EXPECT_EQ(clip.xmax, 50);
  EXPECT_EQ(clip.ymax - clip.ymin, 8);
  pass.endDeviceText();
  EXPECT_TRUE(player::rectsEqual(drawing->state().clip, before.clip));
}

TEST(ZVCoreGraphicsDisplayContext, TheMainCanvasLivesFromRestoreAndEveryResizeReplacesIt) {
  LockNotingSink sink;
  ZVCoreGraphicsDisplayContext context(nullptr, 320, 480, 8, &sink);
  ZVCoreGraphicsCanvas* first = context.mainCanvas();
  EXPECT_EQ(first->flags(), 0x4900);
  EXPECT_FALSE(first->isReady()) << "no memory before restoreResources";
  ASSERT_TRUE(context.restoreResources());
  EXPECT_EQ(context.canvas()->getRowBytes(), 1280);
  EXPECT_FALSE(context.sizeDiffers({320, 480}));

  // Drawn on, then resized to the same size: a new canvas, white again.
  context.mainCanvas()->getBits()[0] = 0;
  const int32_t serial = context.canvas()->serial();
  ASSERT_TRUE(context.resize({320, 480}));
  EXPECT_NE(context.canvas()->serial(), serial);
  EXPECT_EQ(context.canvas()->formatCode(), 8);
  EXPECT_EQ(context.canvas()->getBits()[0], 0xFF);

  // Released: the context goes, the memory stays; restored: fresh memory.
  context.releaseResources();
  EXPECT_EQ(context.mainCanvas()->context2D(), nullptr);
  EXPECT_TRUE(context.canvas()->isReady());
  context.mainCanvas()->getBits()[5] = 0;
  ASSERT_TRUE(context.restoreResources());
  EXPECT_NE(context.mainCanvas()->context2D(), nullptr);
  EXPECT_TRUE(allBytesAre(context.canvas()->getBits(), 1280 * 480, 0xFF));

  const player::SRECT rects[2] = {{0, 10, 0, 10}, {20, 30, 0, 10}};
  context.requestPresent(&rects[0], 0);
  context.requestPresent(&rects[1], 0);
  context.present();
  context.present();
  EXPECT_EQ(sink.locksSeen, (std::vector<int32_t>{1, 1})) << "the sink reads the canvas locked";
  EXPECT_EQ(sink.counts, (std::vector<int32_t>{2, 0})) << "the rectangles go with one presentation";
  EXPECT_EQ(context.canvas()->lockCount(), 0);
  ASSERT_TRUE(context.resize({100, 50}));
  EXPECT_EQ(context.canvas()->getRowBytes(), 448);
}

}  // namespace
}  // namespace host::test
