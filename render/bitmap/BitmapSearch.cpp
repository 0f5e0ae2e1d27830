// getColorBoundsRect, compare, hitTest and floodFill. See BitmapSearch.h.
#include "render/bitmap/BitmapSearch.h"

#include <algorithm>
#include <vector>

#include "render/bitmap/BitmapDataCore.h"
#include "render/bitmap/BitmapNumeric.h"
#include "render/bitmap/PixelCopy.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"

namespace render {

using player::SPOINT;
using player::SRECT;
using player::SRGB;

namespace {

// A core without a canvas reports 0, which is neither 32-bit format, so the hit tests below answer
// false for it.
int32_t formatOf(const BitmapDataCore& core) { return core.canvas ? core.canvas->formatCode() : 0; }

// The rectangle a core covers placed at point, saturated rather than wrapped.
SRECT placedRect(const BitmapDataCore& core, SPOINT point) {
  return copyTargetRect(point, {0, core.width(), 0, core.height()});
}

}  // namespace

bool bitmapGetColorBoundsRect(Canvas* canvas, const SRECT& rect, uint32_t mask, uint32_t colour,
                              SRECT* resultOut, bool findColour) {
  if (!canvas) return false;
  if (canvas->formatCode() == kFormat32Opaque) {
    // With the top byte forced into both mask and colour, a stored pixel equals the colour only if
    // its own top byte is FF, whatever alpha the caller passed.
    mask |= 0xFF000000u;
    colour |= 0xFF000000u;
  }
  const SRECT r = rectInsideCanvas(*canvas, rect);
  *resultOut = {0, 0, 0, 0};
  // Nothing is left to scan, so the zero rectangle stands and the answer only tells whether the
  // canvas has pixels.
  if (player::rectIsEmpty(r)) return canvas->getBits() != nullptr;
  const PixelRows rows = lockPixelRows(canvas, r);
  if (!rows.first) return false;
  const int32_t width = r.xmax - r.xmin, height = r.ymax - r.ymin;
  // Takes coordinates relative to the cut rectangle r. Comparing with findColour flips the test,
  // so the same scans serve both searches.
  auto matches = [&](int32_t x, int32_t y) {
    return ((*rows.at(r.xmin + x, r.ymin + y) & mask) == colour) == findColour;
  };
  // Each side is scanned inwards and stops at its first match.
  int32_t top = -1, c1 = 0;
  for (int32_t y = 0; y < height && top < 0; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (matches(x, y)) {
        top = y, c1 = x;
        break;
      }
  // top is still -1 when no pixel matched, and the zero result is kept.
  if (top >= 0) {
    int32_t bottom = top, c2 = c1;
    // The loop may go down to top itself, which is known to hold a match, so a single matching row
    // ends with bottom equal to top and c2 as its rightmost match.
    for (int32_t y = height - 1, found = 0; y >= top && !found; --y)
      for (int32_t x = width - 1; x >= 0; --x)
        if (matches(x, y)) {
          bottom = y, c2 = x, found = 1;
          break;
        }
    // c1 is the leftmost match of the top row and c2 the rightmost of the bottom row, so the true
    // sides lie at or outside these two. With c1 = 5 and c2 = 3, only columns 0 to 3 and those
    // from 5 rightwards need a look.
    int32_t left = std::min(c1, c2), right = std::max(c1, c2);
    auto columnMatches = [&](int32_t x) {
      for (int32_t y = top; y <= bottom; ++y)
        if (matches(x, y)) return true;
      return false;
    };
    // For a single row c1 and c2 are already the exact sides, so the column scans are skipped.
    if (top != bottom) {
      for (int32_t x = 0; x <= left; ++x)
        if (columnMatches(x)) {
          left = x;
          break;
        }
      for (int32_t x = width - 1; x >= right; --x)
        if (columnMatches(x)) {
          right = x;
          break;
        }
    }
    *resultOut = {left, right + 1, top, bottom + 1};
  }
  canvas->unlockBits();
  return true;
}

BitmapDataCore* bitmapCompare(BitmapDataCore& coreA, BitmapDataCore& coreB) {
  const int32_t width = coreA.width(), height = coreA.height();
  if (width != coreB.width() || height != coreB.height()) return nullptr;
  const SRECT whole{0, width, 0, height};
  if (!rectHasArea(whole)) return nullptr;
  const PixelRows rowsA = lockPixelRows(coreA.canvas, whole);
  if (!rowsA.first) return nullptr;
  const PixelRows rowsB = lockPixelRows(coreB.canvas, whole);
  if (!rowsB.first) {
    // The first lock is already held here and has to be given back before leaving.
    coreA.canvas->unlockBits();
    return nullptr;
  }
  const int32_t formatA = formatOf(coreA), formatB = formatOf(coreB);
  auto read = [](const PixelRows& rows, int32_t format, int32_t x, int32_t y) {
    const uint32_t w = *rows.at(x, y);
    // The top byte of an opaque bitmap carries no alpha, so it is read as FF and cannot count as a
    // difference.
    return format == kFormat32Opaque ? w | 0xFF000000u : w;
  };
  auto straight = [](uint32_t w, int32_t format) {
    return format == kFormat32Premultiplied ? player::unpremultiplyColor(SRGB::fromWord(w)).word() : w;
  };
  BitmapDataCore* result = nullptr;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      uint32_t a = read(rowsA, formatA, x, y), b = read(rowsB, formatB, x, y);
      // Stored words are compared before any conversion. The result is created at the first
      // difference, so equal bitmaps allocate nothing and null is returned.
      if (a == b) continue;
      if (!result) result = BitmapDataCore::createForBitmapData(coreA.player, width, height, true, 0);
      a = straight(a, formatA);
      b = straight(b, formatB);
      uint32_t difference;
      if ((a & 0xFFFFFF) != (b & 0xFFFFFF)) {
        // Each channel difference wraps modulo 256 without borrowing from its neighbour: 0x10 less
        // 0x20 gives 0xF0.
        auto channel = [&](int32_t shift) { return (((a >> shift) & 0xFF) - ((b >> shift) & 0xFF)) & 0xFF; };
        difference = 0xFF000000u | channel(16) << 16 | channel(8) << 8 | channel(0);
      } else {
        // The colours agree here, so the alpha difference goes into the top byte over white, also
        // wrapping: alpha 0x80 against 0xFF gives 0x81FFFFFF.
        difference = ((a & 0xFF000000u) - ((b >> 24) << 24)) + 0xFFFFFFu;
      }
      bitmapSetPixel32(*result, x, y, difference);
    }
  coreB.canvas->unlockBits();
  coreA.canvas->unlockBits();
  return result;
}

bool bitmapHitTestPoint(const BitmapDataCore& core, uint32_t alphaThreshold, SPOINT placePoint,
                        SPOINT point) {
  if (!player::rectContainsPoint(placedRect(core, placePoint), point)) return false;
  const int32_t format = formatOf(core);
  if (format == kFormat32Opaque) return true;
  if (format != kFormat32Premultiplied) return false;
  const uint32_t word = bitmapGetPixel32(core, point.x - placePoint.x, point.y - placePoint.y);
  // The whole word is compared, so colour bits decide when the alpha equals the threshold: for
  // 128, 0x80000001 hits and 0x80000000 does not.
  return word > alphaThreshold << 24;
}

namespace {

// Whether some stored word of the rectangle of the canvas (bitmap
// coordinates) reaches threshold << 24.
bool anyAtThreshold(Canvas* canvas, const SRECT& rect, uint32_t threshold) {
  // The low 24 bits of the limit are zero, so comparing whole words with >= tests the alpha alone,
  // and premultiplied words need no conversion. Threshold 0 is reached by every pixel.
  const PixelRows rows = lockPixelRows(canvas, rect);
  if (!rows.first) return false;
  bool hit = false;
  for (int32_t y = rect.ymin; y < rect.ymax && !hit; ++y)
    for (int32_t x = rect.xmin; x < rect.xmax && !hit; ++x) hit = *rows.at(x, y) >= threshold << 24;
  canvas->unlockBits();
  return hit;
}

// The overlap of two rectangles when it has area.
bool overlapOf(const SRECT& a, const SRECT& b, SRECT* out) {
  player::rectIntersect(a, b, out);
  return rectHasArea(*out);
}

}  // namespace

bool bitmapHitTestRect(const BitmapDataCore& core, uint32_t alphaThreshold, SPOINT placePoint,
                       const SRECT& rect) {
  SRECT overlap;
  if (!overlapOf(placedRect(core, placePoint), rect, &overlap)) return false;
  const int32_t format = formatOf(core);
  if (format == kFormat32Opaque) return true;
  if (format != kFormat32Premultiplied) return false;
  // The overlap was cut to the placed bitmap, so moving it back by the placement gives a rectangle
  // inside the bitmap, as the row reads need.
  player::rectOffset(-placePoint.x, -placePoint.y, &overlap);
  return anyAtThreshold(core.canvas, overlap, alphaThreshold);
}

bool bitmapHitTestBitmap(const BitmapDataCore& coreA, uint32_t thresholdA, SPOINT placePointA,
                         const BitmapDataCore& coreB, uint32_t thresholdB, SPOINT placePointB) {
  const int32_t formatA = formatOf(coreA), formatB = formatOf(coreB);
  const SRECT placedA = placedRect(coreA, placePointA), placedB = placedRect(coreB, placePointB);
  const bool transparentA = formatA == kFormat32Premultiplied,
             transparentB = formatB == kFormat32Premultiplied;
  const bool opaqueA = formatA == kFormat32Opaque, opaqueB = formatB == kFormat32Opaque;
  // An opaque bitmap hits over its whole area, so it is reduced to its placed rectangle and only
  // the transparent one is scanned.
  if (transparentA && opaqueB) return bitmapHitTestRect(coreA, thresholdA, placePointA, placedB);
  if (opaqueA && transparentB) return bitmapHitTestRect(coreB, thresholdB, placePointB, placedA);
  if (opaqueA && opaqueB) return player::rectsOverlap(placedA, placedB);
  // Whatever is left unless both are transparent involves a core without a canvas or in some other
  // format, which hits nothing.
  if (!transparentA || !transparentB) return false;
  SRECT overlap;
  if (!overlapOf(placedA, placedB, &overlap)) return false;
  // Both parts keep the overlap's size, so one x and y step through them together. With A at (0,
  // 0) and B at (10, 5), pixel (10, 5) of A is tested against (0, 0) of B.
  SRECT partA = overlap, partB = overlap;
  player::rectOffset(-placePointA.x, -placePointA.y, &partA);
  player::rectOffset(-placePointB.x, -placePointB.y, &partB);
  const PixelRows rowsB = lockPixelRows(coreB.canvas, partB);
  if (!rowsB.first) return false;
  // A canvas shared by both cores is locked once and its rows serve both sides; the unlock below
  // is conditional to match.
  const PixelRows rowsA = coreA.canvas == coreB.canvas ? rowsB : lockPixelRows(coreA.canvas, partA);
  bool hit = false;
  if (rowsA.first) {
    const uint32_t limitA = thresholdA << 24, limitB = thresholdB << 24;
    for (int32_t y = 0; y < partA.ymax - partA.ymin && !hit; ++y)
      for (int32_t x = 0; x < partA.xmax - partA.xmin && !hit; ++x)
        hit = *rowsA.at(partA.xmin + x, partA.ymin + y) >= limitA &&
              *rowsB.at(partB.xmin + x, partB.ymin + y) >= limitB;
    if (coreA.canvas != coreB.canvas) coreA.canvas->unlockBits();
  }
  coreB.canvas->unlockBits();
  return hit;
}

namespace {

// One pending scan of the fill: the row it came from, the columns filled
// there and the direction of the row to scan.
struct FillSegment {
  // left and right are inclusive and direction is 1 or -1: {4, 2, 7, -1} asks for row 3 to be
  // scanned along columns 2 to 7.
  int32_t row, left, right, direction;
};

}  // namespace

bool bitmapFloodFill(Canvas* canvas, const SRECT& rect, int32_t x, int32_t y, uint32_t colour,
                     SRECT* changedRectOut) {
  if (!canvas) return false;
  if (canvas->formatCode() == kFormat32Opaque) colour |= 0xFF000000u;
  const SRECT r = rectInsideCanvas(*canvas, rect);
  if (player::rectIsEmpty(r) || x < r.xmin || x >= r.xmax || y < r.ymin || y >= r.ymax) return false;
  const PixelRows rows = lockPixelRows(canvas, r);
  if (!rows.first) return false;
  // The seed's word has to be read before anything is filled, since every later test compares with
  // it.
  const uint32_t old = *rows.at(x, y);
  auto fillable = [&](int32_t px, int32_t py) {
    return floodFillPixelTest(r, rows.first, px, py, rows.stride, colour, old);
  };
  // This also fails when the seed already has the fill colour. Past this point a filled pixel no
  // longer equals old, so no pixel is filled twice and the loop below must end.
  if (!fillable(x, y)) {
    canvas->unlockBits();
    return false;
  }
  SRECT changed;
  player::rectSetEmpty(&changed);
  auto fill = [&](int32_t px, int32_t py) {
    *rows.at(px, py) = colour;
    // The pixel's own rectangle, so the far edges stay exclusive.
    SRECT united;
    player::rectUnion(changed, {px, px + 1, py, py + 1}, &united);
    changed = united;
  };
  const int32_t canvasHeight = canvas->height();
  std::vector<FillSegment> stack;
  auto push = [&](int32_t row, int32_t left, int32_t right, int32_t direction) {
    // Only the canvas height is checked here; rows and columns outside r are turned down by
    // fillable.
    const int64_t next = int64_t(row) + direction;
    if (next >= 0 && next < canvasHeight) stack.push_back({row, left, right, direction});
  };
  // The seed is entered as if reached from the row above. That row may be -1, because only the row
  // to be scanned is checked. Filling the seed pushes a segment back the other way, so both
  // directions get covered.
  push(y - 1, x, x, 1);
  while (!stack.empty()) {
    const FillSegment segment = stack.back();
    stack.pop_back();
    const int32_t row = segment.row + segment.direction, direction = segment.direction;
    // Leftwards from the segment's left end; a filled run leaks back
    // into the row it came from.
    int32_t column = segment.left, start = column;
    while (fillable(column, row)) fill(column--, row);
    // Suppose the segment spans columns 3 to 5 and the run turns out to be 2 to 8. Then 2 to 3 is
    // pushed back towards the origin row, 2 to 8 onwards, and 6 to 8 back again, since the run
    // extends past the segment on both sides.
    bool filling = column < segment.left;
    if (filling) {
      start = column + 1;
      push(row, start, segment.left, -direction);
      // The left end was filled by the leftward pass, so the rightward pass resumes just after it.
      column = segment.left + 1;
    }
    for (;;) {
      if (filling) {
        while (fillable(column, row)) fill(column++, row);
        push(row, start, column - 1, direction);
        if (column - 1 > segment.right) push(row, segment.right + 1, column - 1, -direction);
      }
      // column is not fillable: skip to the next fillable one under the segment.
      for (++column; column <= segment.right && !fillable(column, row); ++column) {
      }
      // Runs that start beyond the segment's right end are not connected to it through this row,
      // so the scan stops there.
      if (column > segment.right) break;
      start = column;
      filling = true;
    }
  }
  canvas->unlockBits();
  SRECT united;
  // The changed area is added to what the caller's rectangle already holds, so it must be
  // initialised before the call.
  player::rectUnion(*changedRectOut, changed, &united);
  *changedRectOut = united;
  return true;
}

}  // namespace render
