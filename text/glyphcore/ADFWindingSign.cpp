// The winding pass. Vertices whose y is a whole number are lowered by one
// unit, so none lies on a sample row and every row an edge covers is
// crossed strictly inside it: row k is covered when min(Y0, Y1) < k <=
// max(Y0, Y1). A crossing exactly on a sample counts as left of it for an
// edge running down and to the right (the column is the ceiling of the
// crossing) and not for vertical edges or edges running down and to the
// left (floor + 1). A contour that ends away from its start is closed by
// the line back to it.
#include "text/glyphcore/ADFWindingSign.h"

#include <algorithm>
#include <cstring>

#include "gc/alloc/SystemMemory.h"
#include "text/glyphcore/ADFFixed.h"

namespace text {
namespace {

// The per-sample crossing counts, one 16-bit word a sample, row-major.
struct Crossings {
  uint16_t* counts;
  int32_t width, height;

  // Adds the direction at a column of a row: a column left of the grid
  // counts at column 0, one at or beyond its width right of every sample.
  void add(int32_t row, int32_t column, int32_t direction) {
    if (column >= width) return;
    uint16_t& c = counts[size_t(row) * size_t(width) + size_t(std::max(column, 0))];
    c = uint16_t(c + uint16_t(direction));
  }
};

void recordEdge(Crossings& crossings, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  if (y0 < 0 && y1 < 0) return;
  if ((y0 >> 16) == (y1 >> 16)) return;
  const bool down = y0 < y1;
  const int32_t direction = down ? 1 : -1;
  const int32_t xu = down ? x0 : x1, yu = down ? y0 : y1;  // the end with the smaller y
  const int32_t xl = down ? x1 : x0, yl = down ? y1 : y0;
  const int32_t firstRow = yu < 0 ? 0 : (yu >> 16) + 1;
  const int32_t lastRow = std::min(yl >> 16, crossings.height - 1);
  if ((x0 >> 16) == (x1 >> 16)) {
    for (int32_t k = firstRow; k <= lastRow; ++k) crossings.add(k, (x0 >> 16) + 1, direction);
    return;
  }
  // The crossing followed row by row: e over ady is how far the crossing
  // lies past the current column's left neighbour, in columns.
  const bool right = xl > xu;
  const int64_t adx = right ? int64_t(xl) - xu : int64_t(xu) - xl;
  const int64_t ady = int64_t(yl) - yu;
  const int64_t fraction = xu & kFixedFraction;
  const int64_t f = right ? fraction : kFixedOne - fraction;
  const int64_t rows = (int64_t(firstRow) << 16) - yu;
  int64_t e = ((f * ady) >> 16) + ((rows * adx) >> 16);
  int32_t column = (xu >> 16) + 1;
  for (int32_t k = firstRow; k <= lastRow; ++k) {
    while (e > ady) {
      e -= ady;
      column += right ? 1 : -1;
      // Past the grid's side every later row crosses there too.
      if (right && column >= crossings.width) return;
      if (!right && column < 0) {
        for (; k <= lastRow; ++k) crossings.add(k, 0, direction);
        return;
      }
    }
    crossings.add(k, column, direction);
    e += adx;
  }
}

}  // namespace

void ADFApplyWindingSign(ADFCore*, const ADFFixedPath* path, const ADFRenderAttributes*,
                         ADFDistanceGrid* grid) {
  if (!path || !ADFDistanceGridUsable(grid)) return;
  const size_t samples = size_t(grid->width) * size_t(grid->height);
  auto* counts = static_cast<uint16_t*>(gc::systemNew(samples * sizeof(uint16_t), gc::kSystemZero));
  if (!counts) return;
  Crossings crossings{counts, grid->width, grid->height};

  int32_t x0 = 0, y0 = 0;
  ADFContourClose contour;
  for (uint32_t k = 0; k < path->elementCount; ++k) {
    const ADFFixedPathElement& e = path->elements[k];
    const int32_t x = ADFFixedMul(e.x, grid->scaleX);
    int32_t y = ADFFixedMul(e.y, grid->scaleY);
    if ((y & kFixedFraction) == 0) y = wrapSub(y, 1);
    if (e.op == kADFMoveTo) {
      if (contour.owed(x0, y0)) recordEdge(crossings, x0, y0, contour.startX, contour.startY);
      contour.moveTo(x, y);
    } else {
      recordEdge(crossings, x0, y0, x, y);
      contour.drawn = true;
    }
    x0 = x, y0 = y;
  }
  if (contour.owed(x0, y0)) recordEdge(crossings, x0, y0, contour.startX, contour.startY);

  for (int32_t j = 0; j < grid->height; ++j) {
    const uint16_t* c = counts + size_t(j) * size_t(grid->width);
    int32_t* row = grid->samples + size_t(j) * size_t(grid->width);
    uint16_t winding = 0;
    for (int32_t i = 0; i < grid->width; ++i) {
      winding = uint16_t(winding + c[i]);
      if (winding != 0) row[i] = wrapNeg(row[i]);
    }
  }
  gc::systemDelete(counts);
}

}  // namespace text
