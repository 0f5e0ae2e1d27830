// Row copies and the in-place scroll against per-pixel references: every
// moved pixel comes from where the move says, everything else keeps its
// value, clipping cuts both rectangles alike, and only an exact copy
// replaces what lies under a transparent source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "render/bitmap/PixelCopy.h"
#include "render/raster/Canvas.h"

namespace render {
namespace {

constexpr int32_t kWidth = 12, kHeight = 9;

uint32_t* words(Canvas& canvas) { return reinterpret_cast<uint32_t*>(canvas.getBits()); }

// Every pixel a word of its own position.
void numberPixels(MemoryCanvas& canvas, uint32_t tag) {
  for (int32_t i = 0; i < canvas.width() * canvas.height(); ++i) words(canvas)[i] = tag | uint32_t(i);
}

TEST(CanvasScroll, MovesEveryRowThatStaysAndKeepsTheRest) {
  const struct {
    int32_t dx, dy;
  } moves[] = {{3, 0}, {-3, 0}, {0, 2}, {0, -2}, {2, -3}, {-4, 5}, {0, 0}, {kWidth, 0}, {1, -kHeight}};
  for (const auto& m : moves) {
    MemoryCanvas canvas(kWidth, kHeight, 8, 4);
    numberPixels(canvas, 0xFF000000u);
    const std::vector<uint32_t> before(words(canvas), words(canvas) + kWidth * kHeight);
    canvasScroll(&canvas, m.dx, m.dy, kHeight, kWidth);
    const bool moves = (m.dx || m.dy) && std::abs(m.dx) < kWidth && std::abs(m.dy) < kHeight;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const int32_t fromX = x - m.dx, fromY = y - m.dy;
        const bool moved = moves && fromX >= 0 && fromX < kWidth && fromY >= 0 && fromY < kHeight;
        const uint32_t want = moved ? before[size_t(fromY * kWidth + fromX)] : before[size_t(y * kWidth + x)];
        ASSERT_EQ(words(canvas)[y * kWidth + x], want) << m.dx << ", " << m.dy << " at " << x << ", " << y;
      }
    }
  }
}

TEST(BitmapCopyPixels, ClipsBothRectanglesAlikeAndReplacesOnlyWhenExact) {
  const struct {
    const char* name;
    player::SRECT from;
    player::SPOINT to;
    bool exact;
  } cases[] = {
      {"inside", {2, 6, 1, 4}, {5, 3}, true},
      {"off the left and top", {0, 6, 0, 5}, {-2, -3}, true},
      {"past the right and bottom", {3, 9, 2, 9}, {8, 6}, true},
      {"source cut", {-3, 4, 5, 20}, {1, 1}, true},
      {"merging", {2, 6, 1, 4}, {5, 3}, false},
  };
  for (const auto& c : cases) {
    MemoryCanvas source(kWidth, kHeight, 8, 4), destination(kWidth, kHeight, 8, 4);
    numberPixels(source, 0);  // alpha 0: transparent black when merged
    for (int32_t i = 0; i < kWidth * kHeight; i += 2) words(source)[i] = 0xFF000000u | uint32_t(i);
    numberPixels(destination, 0xFF100000u);
    const std::vector<uint32_t> before(words(destination), words(destination) + kWidth * kHeight);
    BitmapAccess access;
    bitmapAccessInit(&access, &source);
    player::SRECT changed;
    bitmapCopyPixels(&access, &destination, c.from, c.to, c.exact, &changed);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const int32_t sx = c.from.xmin + x - c.to.x, sy = c.from.ymin + y - c.to.y;
        const bool covered = sx >= std::max(0, c.from.xmin) && sx < std::min(kWidth, c.from.xmax) &&
                             sy >= std::max(0, c.from.ymin) && sy < std::min(kHeight, c.from.ymax);
        const uint32_t under = before[size_t(y * kWidth + x)];
        uint32_t want = under;
        if (covered) {
          const uint32_t s = words(source)[sy * kWidth + sx];
          want = c.exact || (s >> 24) == 0xFF ? s : under;  // transparent black changes nothing merged
        }
        ASSERT_EQ(words(destination)[y * kWidth + x], want) << c.name << " at " << x << ", " << y;
        if (covered) {
          EXPECT_TRUE(x >= changed.xmin && x < changed.xmax && y >= changed.ymin && y < changed.ymax)
              << c.name;
        }
      }
    }
  }
}

}  // namespace
}  // namespace render
