// Row copies and the in-place scroll against per-pixel references: every
// moved pixel comes from where the move says, everything else keeps its
// value, clipping cuts both rectangles alike, and only an exact copy
// replaces what lies under a transparent source.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "render/bitmap/PixelCopy.h"
#include "render/bitmap/tests/BitmapTestPixels.h"
#include "render/raster/Canvas.h"

namespace render {
namespace {

using player::SRECT;

// Copies, scrolls and fills small canvases whose pixels hold their own index, so a wrong word
// shows which pixel it came from. The tests keep a snapshot of the old words, run the operation,
// and work back from each destination pixel to the place its value should have come from.
// BottomUpCanvas and RowsView supply what MemoryCanvas does not: rows stored in reverse, and two
// canvases over one block of memory. In the tests that move pixels within one store the snapshot
// is essential, since the operation overwrites its own source.
constexpr int32_t kWidth = 12, kHeight = 9;

// Every pixel a word of its own position.
void numberPixels(MemoryCanvas& canvas, uint32_t tag) {
  // The index stays below 108 on a 12 x 9 canvas, so it fits in the low byte and leaves the tag's
  // upper bits intact.
  for (int32_t i = 0; i < canvas.width() * canvas.height(); ++i) words(canvas)[i] = tag | uint32_t(i);
}

TEST(CanvasScroll, MovesEveryRowThatStaysAndKeepsTheRest) {
  // Covers moves along one axis and both, the zero move, and moves by the full width or height.
  const struct {
    int32_t dx, dy;
  } moves[] = {{3, 0}, {-3, 0}, {0, 2}, {0, -2}, {2, -3}, {-4, 5}, {0, 0}, {kWidth, 0}, {1, -kHeight}};
  for (const auto& m : moves) {
    MemoryCanvas canvas(kWidth, kHeight, 8, 4);
    numberPixels(canvas, 0xFF000000u);
    const std::vector<uint32_t> before(words(canvas), words(canvas) + kWidth * kHeight);
    // The height comes before the width in this call, while the shift is given as x and then y.
    canvasScroll(&canvas, m.dx, m.dy, kHeight, kWidth);
    // A move by the whole width or height or more leaves nothing on the canvas, and then the
    // pixels must stay as they were and not be cleared.
    const bool moves = (m.dx || m.dy) && std::abs(m.dx) < kWidth && std::abs(m.dy) < kHeight;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const int32_t fromX = x - m.dx, fromY = y - m.dy;
        const bool moved = moves && fromX >= 0 && fromX < kWidth && fromY >= 0 && fromY < kHeight;
        // The strip that a move uncovers keeps its old words. With dx = 3, column 5 takes column
        // 2, while columns 0 to 2 have no source and do not change.
        const uint32_t want = moved ? before[size_t(fromY * kWidth + fromX)] : before[size_t(y * kWidth + x)];
        ASSERT_EQ(words(canvas)[y * kWidth + x], want) << m.dx << ", " << m.dy << " at " << x << ", " << y;
      }
    }
  }
}

TEST(BitmapCopyPixels, ClipsBothRectanglesAlikeAndReplacesOnlyWhenExact) {
  // Of these, "source cut" starts 3 columns left of the source, so source columns 0 to 3 land on
  // columns 4 to 7 and not on column 1; rows 5 to 8 land on rows 1 to 4.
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
    // Even pixels become opaque, and odd ones keep alpha 0 with their index in the low byte, so an
    // exact copy of a transparent pixel can be told from an untouched one.
    for (int32_t i = 0; i < kWidth * kHeight; i += 2) words(source)[i] = 0xFF000000u | uint32_t(i);
    // The different tag tells old destination words from copied ones.
    numberPixels(destination, 0xFF100000u);
    const std::vector<uint32_t> before(words(destination), words(destination) + kWidth * kHeight);
    BitmapAccess access;
    bitmapAccessInit(&access, &source);
    player::SRECT changed;
    bitmapCopyPixels(&access, &destination, c.from, c.to, c.exact, &changed);
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) {
        const int32_t sx = c.from.xmin + x - c.to.x, sy = c.from.ymin + y - c.to.y;
        // Tests the source side against the rectangle and the canvas; the loops bound the
        // destination side. For "off the left and top" this leaves columns 0 to 3 and rows 0 and
        // 1.
        const bool covered = sx >= std::max(0, c.from.xmin) && sx < std::min(kWidth, c.from.xmax) &&
                             sy >= std::max(0, c.from.ymin) && sy < std::min(kHeight, c.from.ymax);
        const uint32_t under = before[size_t(y * kWidth + x)];
        uint32_t want = under;
        if (covered) {
          const uint32_t s = words(source)[sy * kWidth + sx];
          want = c.exact || (s >> 24) == 0xFF ? s : under;  // transparent black changes nothing merged
        }
        ASSERT_EQ(words(destination)[y * kWidth + x], want) << c.name << " at " << x << ", " << y;
        // Requires the reported rectangle to contain the covered pixels, but not to fit them
        // tightly.
        if (covered) {
          EXPECT_TRUE(x >= changed.xmin && x < changed.xmax && y >= changed.ymin && y < changed.ymax)
              << c.name;
        }
      }
    }
  }
}

// Rows counted from the bottom of the store.
class BottomUpCanvas final : public Canvas {
 public:
  // The vector's size is fixed here, so the pointer from getBits stays good for the canvas's
  // lifetime.
  BottomUpCanvas() : m_pixels(size_t(kWidth) * kHeight) {}
  int32_t width() const override { return kWidth; }
  int32_t height() const override { return kHeight; }
  int32_t formatCode() const override { return 8; }
  // Points at the start of the store, which on this canvas is the last logical row.
  uint8_t* getBits() override { return reinterpret_cast<uint8_t*>(m_pixels.data()); }
  int32_t getRowBytes() const override { return kWidth * 4; }
  bool isBottomUp() const override { return true; }

 private:
  std::vector<uint32_t> m_pixels;
};

TEST(CanvasPixelAddress, RowsRunUpwardOnABottomUpCanvas) {
  MemoryCanvas topDown(kWidth, kHeight, 8, 4);
  BottomUpCanvas bottomUp;
  ptrdiff_t step = 0;
  // Row 2, column 3 lies 2 * 48 + 12 = 108 bytes into a top-down store.
  EXPECT_EQ(canvasPixelAddress(&topDown, {3, 4, 2, 3}, &step), topDown.getBits() + 2 * kWidth * 4 + 12);
  EXPECT_EQ(step, kWidth * 4);
  // Logical row 2 is stored as row 9 - 1 - 2 = 6, so the address is 6 * 48 + 12 = 300 bytes in.
  EXPECT_EQ(canvasPixelAddress(&bottomUp, {3, 4, 2, 3}, &step),
            bottomUp.getBits() + (kHeight - 1 - 2) * kWidth * 4 + 12);
  // The step is negative, so code that adds it goes down one logical row on either kind of canvas.
  EXPECT_EQ(step, -kWidth * 4);
  // A copy onto a bottom-up canvas lands on the same logical rows.
  numberPixels(topDown, 0xFF000000u);
  BitmapAccess access;
  bitmapAccessInit(&access, &topDown);
  bitmapCopyPixels(&access, &bottomUp, {0, kWidth, 0, kHeight}, {0, 0}, true);
  for (int32_t y = 0; y < kHeight; ++y) {
    // Asks for the address of each row afresh, so the check does not depend on how the rows are
    // laid out. The step argument may be left out.
    const auto* row = reinterpret_cast<const uint32_t*>(canvasPixelAddress(&bottomUp, {0, 1, y, y + 1}));
    EXPECT_EQ(row[5], words(topDown)[y * kWidth + 5]) << y;
  }
}

TEST(ClipCopyRects, CutsBothRectanglesAlike) {
  const struct {
    SRECT source, target;
    // When this is false the wanted rectangles equal the inputs: a copy with nothing left must not
    // alter either one.
    bool ok;
    // A cut on one side is carried to the other: a target of 8 to 14 loses 4 columns at the edge
    // of the 10 wide canvas, so the source shrinks from 2 to 8 down to 2 to 4.
    SRECT wantSource, wantTarget;
  } cases[] = {
      // (-5, -5, 10, 10) of a 10 x 10 source to (0, 0): the 5 x 5 block at
      // (0, 0) lands at (5, 5).
      {{-5, 5, -5, 5}, {0, 10, 0, 10}, true, {0, 5, 0, 5}, {5, 10, 5, 10}},
      {{2, 8, 2, 8}, {8, 14, 0, 6}, true, {2, 4, 2, 8}, {8, 10, 0, 6}},  // cut by the target's right edge
      {{10, 20, 0, 5}, {0, 10, 0, 5}, false, {10, 20, 0, 5}, {0, 10, 0, 5}},
      {{0, 5, 0, 5}, {-9, -4, 0, 5}, false, {0, 5, 0, 5}, {-9, -4, 0, 5}},
      // Huge script rectangles: the cut is carried over exactly, never
      // through a wrapped product.
      {{-5, 2000000000, -5, 2000000000}, {0, 2000000005, 0, 2000000005}, true, {0, 5, 0, 5}, {5, 10, 5, 10}},
      {{-13893633, 301987060, -15600630, 804535569},
       {0, 315880693, 0, 820136199},
       false,
       {-13893633, 301987060, -15600630, 804535569},
       {0, 315880693, 0, 820136199}},
  };
  MemoryCanvas destination(10, 10, 8, 4);
  for (const auto& c : cases) {
    // clipCopyRects edits both rectangles in place, so it gets copies and the table stays
    // constant.
    SRECT s = c.source, t = c.target;
    EXPECT_EQ(clipCopyRects(10, 10, destination, &s, &t), c.ok);
    // Compared whether or not the clip succeeded, which also covers the rule that a refusal leaves
    // the inputs alone.
    EXPECT_TRUE(s.xmin == c.wantSource.xmin && s.xmax == c.wantSource.xmax && s.ymin == c.wantSource.ymin &&
                s.ymax == c.wantSource.ymax);
    EXPECT_TRUE(t.xmin == c.wantTarget.xmin && t.xmax == c.wantTarget.xmax && t.ymin == c.wantTarget.ymin &&
                t.ymax == c.wantTarget.ymax);
  }
}

TEST(BitmapFillRect, FillsTheClippedRectangleOf32BitCanvasesOnly) {
  // The second case is cut to column 0 over all nine rows, the third misses the canvas, and the
  // last two fill one and two pixels.
  const struct {
    SRECT rect;
    uint32_t word;
  } cases[] = {{{2, 5, 1, 3}, 0x80402010u},
               {{-3, 1, -2, 20}, 0u},
               {{20, 30, 0, 5}, 0x11111111u},
               {{4, 5, 4, 5}, 7u},
               {{4, 6, 4, 5}, 9u}};
  for (const auto& c : cases) {
    MemoryCanvas canvas(kWidth, kHeight, 8, 4);
    numberPixels(canvas, 0xFF000000u);
    const std::vector<uint32_t> before(words(canvas), words(canvas) + kWidth * kHeight);
    bitmapFillRect(&canvas, c.rect, c.word);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        // Uses the unclipped rectangle, since x and y run over the canvas and do the clipping
        // themselves.
        const bool inside = x >= c.rect.xmin && x < c.rect.xmax && y >= c.rect.ymin && y < c.rect.ymax;
        ASSERT_EQ(words(canvas)[y * kWidth + x], inside ? c.word : before[size_t(y * kWidth + x)])
            << x << "," << y;
      }
  }
  // A canvas with 2 bytes a pixel, which the fill has to leave alone.
  MemoryCanvas rgb565(kWidth, kHeight, 5, 2);
  std::memset(rgb565.getBits(), 0x5A, size_t(kWidth) * kHeight * 2);
  // Covers the whole canvas with 0, so any write would show in the 0x5A bytes.
  bitmapFillRect(&rgb565, {0, kWidth, 0, kHeight}, 0);
  EXPECT_EQ(rgb565.getBits()[7], 0x5A);
}

// A top-down canvas over rows of a store it does not own.
class RowsView final : public Canvas {
 public:
  // Two views may be given overlapping rows, which is what the shared store test does.
  RowsView(uint32_t* rows, int32_t height) : m_rows(rows), m_height(height) {}
  int32_t width() const override { return kWidth; }
  int32_t height() const override { return m_height; }
  int32_t formatCode() const override { return 8; }
  uint8_t* getBits() override { return reinterpret_cast<uint8_t*>(m_rows); }
  int32_t getRowBytes() const override { return kWidth * 4; }

 private:
  // Borrowed: the store must outlive the view and must not be reallocated while the view is in
  // use.
  uint32_t* m_rows;
  int32_t m_height;
};

// Two canvases over one store, the second three rows below the first: the
// whole-row copy of the first onto the second moves as one overlapping
// block, and every row arrives as it was (a copy that took the canvases
// for apart would read rows it had already written).
TEST(BitmapCopyPixels, WholeRowsBetweenCanvasesThatShareTheirStoreMoveOnce) {
  constexpr int32_t kRows = 9, kShift = 3;
  // Both directions are needed. Moving down has to preserve the lower rows before they are
  // overwritten, and moving up the upper ones.
  for (const int32_t shift : {kShift, -kShift}) {
    // Nine rows plus the shift make 12 rows of 12 words; the largest index, 143, still fits under
    // the tag.
    std::vector<uint32_t> store(size_t(kWidth) * (kRows + kShift));
    for (size_t i = 0; i < store.size(); ++i) store[i] = 0xFF000000u | uint32_t(i);
    const std::vector<uint32_t> before = store;
    uint32_t* const upper = store.data();
    uint32_t* const lower = store.data() + size_t(kWidth) * kShift;
    // With a positive shift the copy goes from rows 0 to 8 onto rows 3 to 11, so rows 3 to 8
    // belong to both views.
    RowsView from(shift > 0 ? upper : lower, kRows), to(shift > 0 ? lower : upper, kRows);
    BitmapAccess access;
    bitmapAccessInit(&access, &from);
    bitmapCopyPixels(&access, &to, {0, kWidth, 0, kRows}, {0, 0}, true);
    // The start of each view in words: 0 for the upper and 36 for the lower.
    const size_t fromStart = shift > 0 ? 0 : size_t(kWidth) * kShift;
    const size_t toStart = shift > 0 ? size_t(kWidth) * kShift : 0;
    // Compares with the old store, because the source rows themselves have been partly
    // overwritten.
    for (size_t i = 0; i < size_t(kWidth) * kRows; ++i)
      ASSERT_EQ(store[toStart + i], before[fromStart + i]) << "shift " << shift << ", word " << i;
  }
}

TEST(BitmapCopyPixels, ACopyWithinOneCanvasMovesEveryPixelOnce) {
  // The rectangles overlap their targets. The third keeps its rows and moves 3 columns right, so
  // there each row overlaps itself.
  const struct {
    SRECT from;
    player::SPOINT to;
  } cases[] = {{{0, 8, 0, 6}, {2, 3}},
               {{2, 10, 3, 9}, {0, 0}},
               {{0, 8, 2, 7}, {3, 2}},
               {{1, 9, 0, 5}, {0, 4}},
               // whole rows, which move as one block, down and up
               {{0, kWidth, 0, 6}, {0, 3}},
               {{0, kWidth, 3, 9}, {0, 1}}};
  for (const auto& c : cases) {
    MemoryCanvas canvas(kWidth, kHeight, 8, 4);
    numberPixels(canvas, 0xFF000000u);
    // The wanted words come from here, since the copy overwrites part of its own source.
    const std::vector<uint32_t> before(words(canvas), words(canvas) + kWidth * kHeight);
    BitmapAccess access;
    bitmapAccessInit(&access, &canvas);
    bitmapCopyPixels(&access, &canvas, c.from, c.to, true);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        const int32_t sx = x - c.to.x + c.from.xmin, sy = y - c.to.y + c.from.ymin;
        // The rectangle alone is enough, since every case lies inside the canvas both before and
        // after the move.
        const bool moved = sx >= c.from.xmin && sx < c.from.xmax && sy >= c.from.ymin && sy < c.from.ymax;
        ASSERT_EQ(words(canvas)[y * kWidth + x],
                  moved ? before[size_t(sy * kWidth + sx)] : before[size_t(y * kWidth + x)])
            << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace render
