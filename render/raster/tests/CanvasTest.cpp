// The canvas base: the nested bits lock (only the outermost lock clamps and
// maps, only the outermost unlock unmaps, with its flag), clear within the
// locked rectangle, serials and the owned attachment.
#include "render/raster/Canvas.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <tuple>
#include <vector>

namespace render::test {
namespace {

// A canvas of 32-bit pixels that records its mappings and may refuse them;
// rows are 8 bytes wider than the pixels, filled with 0xEE.
class MappingCanvas final : public Canvas {
 public:
  // m_store is sized through rowBytes(), which reads m_width, so the width must be declared and
  // initialised before the store. A 10 x 6 canvas takes 48 bytes a row, 40 of pixels and 8 of
  // padding, 288 in all.
  MappingCanvas(int32_t width, int32_t height, int32_t format = 8)
      : m_width(width),
        m_height(height),
        m_format(format),
        m_store(size_t(rowBytes()) * size_t(height), 0xEE) {}
  int32_t width() const override { return m_width; }
  int32_t height() const override { return m_height; }
  int32_t formatCode() const override { return m_format; }
  uint8_t* getBits() override { return m_store.data(); }
  int32_t getRowBytes() const override { return rowBytes(); }
  int32_t rowBytes() const { return m_width * 4 + 8; }

  std::vector<player::SRECT> maps;
  std::vector<uint8_t> unmapFlags;
  bool refuse = false;
  const std::vector<uint8_t>& store() const { return m_store; }

 protected:
  // The attempt is recorded before the answer is given, so maps counts refused mappings as well as
  // granted ones.
  bool mapBits() override {
    maps.push_back(lockedRect());
    return !refuse;
  }
  // Every test that uses this canvas also checks here that the base class passes last as true,
  // including the unlock at the end of a clear.
  void unmapBits(uint8_t flag, bool last) override {
    EXPECT_TRUE(last);
    unmapFlags.push_back(flag);
  }

 private:
  int32_t m_width, m_height, m_format;
  std::vector<uint8_t> m_store;
};

// The tuple holds references to the rectangle's fields, not copies, so it must be used while the
// rectangle is still alive, as within one EXPECT_EQ.
auto edges(const player::SRECT& r) { return std::tie(r.xmin, r.xmax, r.ymin, r.ymax); }

TEST(CanvasLock, OnlyTheOutermostLockMapsAndOnlyTheOutermostUnlockUnmaps) {
  MappingCanvas canvas(10, 6);
  const player::SRECT first{2, 5, 1, 4}, second{0, 10, 0, 6};
  ASSERT_TRUE(canvas.lockBits(&first));
  ASSERT_TRUE(canvas.lockBits(&second));
  EXPECT_EQ(canvas.lockCount(), 2);
  EXPECT_EQ(edges(canvas.lockedRect()), edges(first)) << "the second rectangle is not looked at";
  // Flag 7 belongs to an inner unlock and must be dropped; only the 3 of the unlock that brings
  // the count to 0 may reach unmapBits.
  canvas.unlockBits(7);
  EXPECT_EQ(canvas.lockCount(), 1) << "two locks and one unlock leave it locked";
  EXPECT_TRUE(canvas.unmapFlags.empty());
  canvas.unlockBits(3);
  EXPECT_EQ(canvas.unmapFlags, std::vector<uint8_t>{3}) << "unmapped once, with the last unlock's flag";
  EXPECT_EQ(canvas.maps.size(), 1u);
  canvas.unlockBits(9);
  EXPECT_EQ(canvas.lockCount(), 0) << "an unlock of an unlocked canvas does nothing";
  EXPECT_EQ(canvas.unmapFlags.size(), 1u);
}

TEST(CanvasLock, TheOutermostLockClampsAndRefusesEmptyRectangles) {
  // Clamping only raises the minimums to 0 and lowers the maximums to the size, so a rectangle
  // outside ends up inverted: x 12 to 20 on a width of 10 becomes 12 to 10. That counts as empty,
  // and lockedRect keeps it even though the lock is refused.
  const struct {
    const char* what;
    int32_t width, height;
    bool whole;
    player::SRECT rect;
    bool locks;
    player::SRECT locked;
    size_t maps;
  } cases[] = {
      {"none: the whole canvas", 10, 6, true, {}, true, {0, 10, 0, 6}, 1},
      {"clamped to the canvas", 10, 6, false, {-4, 30, -1, 3}, true, {0, 10, 0, 3}, 1},
      {"wholly outside", 10, 6, false, {12, 20, 0, 6}, false, {12, 10, 0, 6}, 0},
      {"left of it", 10, 6, false, {-8, -2, 0, 6}, false, {0, -2, 0, 6}, 0},
      {"a 0 x 0 canvas", 0, 0, true, {}, false, {0, 0, 0, 0}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MappingCanvas canvas(c.width, c.height);
    EXPECT_EQ(canvas.lockBits(c.whole ? nullptr : &c.rect), c.locks);
    EXPECT_EQ(canvas.lockCount(), c.locks ? 1 : 0);
    EXPECT_EQ(edges(canvas.lockedRect()), edges(c.locked));
    EXPECT_EQ(canvas.maps.size(), c.maps) << "an empty rectangle is refused before mapBits";
  }
  MappingCanvas refusing(10, 6);
  refusing.refuse = true;
  EXPECT_FALSE(refusing.lockBits());
  EXPECT_EQ(refusing.lockCount(), 0) << "a failed mapping leaves it unlocked";
  refusing.refuse = false;
  EXPECT_TRUE(refusing.lockBits()) << "and the next lock maps again";
  // Two attempts: the refused one and the one that succeeded.
  EXPECT_EQ(refusing.maps.size(), 2u);
}

// clear zeroes width x 4 bytes of each row of the rectangle within the
// locked one and nothing beyond the width; a low-depth canvas is left.
TEST(CanvasClear, ZeroesThePixelsOfTheRectangleOnly) {
  MappingCanvas canvas(5, 3);
  // With no lock held, clear covers the whole canvas and must leave the lock count at 0
  // afterwards.
  canvas.clear();
  const std::vector<uint8_t>& cleared = canvas.store();
  // Five pixels take 20 of the 28 bytes in a row; the last 8 must keep their 0xEE.
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < canvas.rowBytes(); ++x)
      EXPECT_EQ(cleared[size_t(y * canvas.rowBytes() + x)], x < 20 ? 0 : 0xEE) << x << "," << y;
  EXPECT_EQ(canvas.lockCount(), 0);

  MappingCanvas part(5, 3);
  // Maximums are exclusive, so x 0 to 2 within x 1 to 4 leaves column 1, and y 1 to 2 leaves row
  // 1: a single pixel.
  const player::SRECT outer{1, 4, 0, 3}, rect{0, 2, 1, 2};
  ASSERT_TRUE(part.lockBits(&outer));
  part.clear(&rect);  // nested: the outer lock's rectangle bounds it
  part.unlockBits();
  const std::vector<uint8_t>& after = part.store();
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(after[size_t(y * part.rowBytes() + x * 4)], y == 1 && x == 1 ? 0 : 0xEE) << x << "," << y;

  MappingCanvas lowDepth(5, 3, 2);
  lowDepth.clear();
  EXPECT_EQ(lowDepth.store(), std::vector<uint8_t>(size_t(lowDepth.rowBytes()) * 3, 0xEE));
}

TEST(CanvasIdentity, SerialsFollowCreationAndTheAttachmentGoesWithTheCanvas) {
  struct Noting final : CanvasAttachment {
    explicit Noting(bool* gone) : m_gone(gone) {}
    ~Noting() override { *m_gone = true; }
    bool* m_gone;
  };
  // Declared before the canvas, so that it outlives the attachment, whose destructor writes to it.
  bool gone = false;
  auto first = std::make_unique<MappingCanvas>(1, 1);
  // Nothing may create a canvas between these two, or the serials would not be consecutive.
  MappingCanvas second(1, 1);
  EXPECT_EQ(second.serial(), first->serial() + 1);
  EXPECT_EQ(first->attachment(), nullptr);
  first->setAttachment(std::make_unique<Noting>(&gone));
  first.reset();
  EXPECT_TRUE(gone);
}

}  // namespace
}  // namespace render::test
