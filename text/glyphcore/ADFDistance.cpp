// The distance passes. Coordinates are path units (16.16) until they are
// multiplied by the grid's scales into grid units, where sample (i, j) sits
// at the whole point (i, j). A band's lower bound that falls exactly on a
// sample excludes it (the first index is floor + 1, or ceil for the span
// along a segment, whose exact upper end is excluded instead), so that two
// segments meeting at a vertex do not both claim the samples there.
#include "text/glyphcore/ADFDistance.h"

#include <algorithm>

#include "gc/alloc/SystemMemory.h"
#include "text/glyphcore/ADFFixed.h"

namespace text {
namespace {

constexpr int32_t kFraction = 0xFFFF;

int32_t floorOf(int32_t v) { return v >> 16; }
int32_t ceilOf(int32_t v) { return static_cast<int32_t>((int64_t(v) + kFraction) >> 16); }
bool exact(int32_t v) { return (v & kFraction) == 0; }
int32_t whole(int32_t i) { return wrapMul(i, kFixedOne); }

// The first index of a band's lower bound: 0 below the grid, else the first
// whole index strictly above it.
int32_t firstAbove(int32_t lower) { return lower < 0 ? 0 : floorOf(lower) + 1; }
// The first index of a span's lower end: 0 below the grid, else ceil.
int32_t firstFrom(int32_t lower) { return lower < 0 ? 0 : ceilOf(lower); }
// The last index of a span's upper end, an exact end excluded.
int32_t lastBefore(int32_t upper, int32_t size) {
  return std::min(floorOf(upper) - (exact(upper) ? 1 : 0), size - 1);
}

int32_t magnitude(int32_t v) { return v < 0 ? wrapNeg(v) : v; }

void update(int32_t* sample, int32_t d) {
  const int32_t v = wrapNeg(magnitude(d));
  if (v > *sample) *sample = v;
}

struct Grid {
  ADFDistanceGrid& g;
  int32_t gridX(int32_t x) const { return ADFFixedMul(x, g.scaleX); }
  int32_t gridY(int32_t y) const { return ADFFixedMul(y, g.scaleY); }
  int32_t* row(int32_t j) const { return g.samples + size_t(j) * size_t(g.width); }
};

// Samples within r of the vertical line at x = `at` over the rows from a0
// to a1, or of the horizontal line at y = `at` over the columns from a0 to
// a1: the distance changes across the line only.
void axisBand(Grid grid, bool vertical, int32_t at, int32_t a0, int32_t a1, int32_t r) {
  const ADFDistanceGrid& g = grid.g;
  const auto across = [&](int32_t v) { return vertical ? grid.gridX(v) : grid.gridY(v); };
  const auto along = [&](int32_t v) { return vertical ? grid.gridY(v) : grid.gridX(v); };
  const int32_t acrossSize = vertical ? g.width : g.height, alongSize = vertical ? g.height : g.width;
  const int32_t step = vertical ? g.stepX : g.stepY;
  const int32_t firstAcross = firstAbove(across(wrapSub(at, r)));
  const int32_t lastAcross = std::min(floorOf(across(wrapAdd(at, r))), acrossSize - 1);
  const int32_t lo = along(std::min(a0, a1)), hi = along(std::max(a0, a1));
  if (hi < 0) return;
  const int32_t firstAlong = firstFrom(lo), lastAlong = lastBefore(hi, alongSize);
  int32_t d = wrapSub(at, wrapMul(firstAcross, step));
  for (int32_t k = firstAcross; k <= lastAcross; ++k, d = wrapSub(d, step)) {
    for (int32_t m = firstAlong; m <= lastAlong; ++m) {
      update(vertical ? grid.row(m) + k : grid.row(k) + m, d);
    }
  }
}
void verticalBand(Grid grid, int32_t x, int32_t y0, int32_t y1, int32_t r) {
  axisBand(grid, true, x, y0, y1, r);
}
void horizontalBand(Grid grid, int32_t y, int32_t x0, int32_t x1, int32_t r) {
  axisBand(grid, false, y, x0, x1, r);
}

struct Corner {
  int32_t x, y;  // grid units
  int32_t d;     // signed distance, +r or -r
};

// One edge of a chain: x and distance at the current row, their steps per
// row, and the y where the edge ends.
struct ChainEdge {
  int32_t endY, x, xStep, d, dStep;
};

ChainEdge edgeAt(const Corner& from, const Corner& to, int32_t row, int32_t slope, int32_t dStep) {
  const int32_t rows = wrapSub(whole(row), from.y);
  return {to.y, wrapAdd(from.x, ADFFixedMul(rows, slope)), slope, wrapAdd(from.d, ADFFixedMul(rows, dStep)),
          dStep};
}

// The band of a slanted segment, the rectangle A B C D of half-width r
// around it, scan-converted row by row between a left and a right chain of
// two edges each. Returns false when a slope cannot be had; the caller then
// draws the segment as vertical or horizontal.
enum class Fallback { kNone, kVertical, kHorizontal };

Fallback slantedBand(Grid grid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t nx, int32_t ny,
                     int32_t r) {
  const ADFDistanceGrid& g = grid.g;
  const int32_t rx = ADFFixedMul(r, nx), ry = ADFFixedMul(r, ny);
  const auto corner = [&](int32_t x, int32_t y, int32_t d) {
    return Corner{grid.gridX(x), grid.gridY(y), d};
  };
  const Corner A = corner(wrapAdd(x0, rx), wrapAdd(y0, ry), r);
  const Corner B = corner(wrapSub(x0, rx), wrapSub(y0, ry), wrapNeg(r));
  const Corner C = corner(wrapSub(x1, rx), wrapSub(y1, ry), wrapNeg(r));
  const Corner D = corner(wrapAdd(x1, rx), wrapAdd(y1, ry), r);

  uint32_t status1, status2, status3;
  const int32_t slopeAlong = ADFFixedDiv(wrapSub(D.x, A.x), wrapSub(D.y, A.y), &status1);
  const int32_t slopeAcross = ADFFixedDiv(wrapSub(B.x, A.x), wrapSub(B.y, A.y), &status2);
  if (status1 != kADFDivDone || status2 != kADFDivDone)
    return magnitude(ny) < magnitude(nx) ? Fallback::kVertical : Fallback::kHorizontal;
  const int32_t dAcross = ADFFixedDiv(g.stepY, ny, &status3);
  if (status3 != kADFDivDone) return Fallback::kVertical;
  const int32_t dx = ADFFixedMul(nx, g.stepX);

  // top, left, bottom, right by the segment's direction.
  const Corner *top, *left, *bottom, *right;
  if (y1 < y0) {
    if (x1 < x0) top = &C, bottom = &A, left = &D, right = &B;
    else top = &D, bottom = &B, left = &A, right = &C;
  } else {
    if (x1 < x0) top = &B, bottom = &D, left = &C, right = &A;
    else top = &A, bottom = &C, left = &B, right = &D;
  }
  // A–B and C–D run across the segment (the distance changes along them);
  // A–D and B–C run along it.
  const auto across = [&](const Corner* p, const Corner* q) {
    return (p == &A && q == &B) || (p == &B && q == &A) || (p == &C && q == &D) || (p == &D && q == &C);
  };
  const auto slopeOf = [&](const Corner* p, const Corner* q) {
    return across(p, q) ? slopeAcross : slopeAlong;
  };
  const auto stepOf = [&](const Corner* p, const Corner* q) { return across(p, q) ? dAcross : 0; };

  if (bottom->y < 0) return Fallback::kNone;
  const int32_t firstRow = top->y < 0 ? 0 : ceilOf(top->y);
  const int32_t lastRow = lastBefore(bottom->y, g.height);
  if (firstRow > lastRow) return Fallback::kNone;

  struct Chain {
    ChainEdge edges[2];
    int current;
  };
  const auto makeChain = [&](const Corner* middle) {
    const int32_t middleRow = middle->y > 0 ? ceilOf(middle->y) : 0;
    Chain c{{edgeAt(*top, *middle, firstRow, slopeOf(top, middle), stepOf(top, middle)),
             edgeAt(*middle, *bottom, middleRow, slopeOf(middle, bottom), stepOf(middle, bottom))},
            whole(firstRow) >= middle->y ? 1 : 0};
    return c;
  };
  Chain l = makeChain(left), rc = makeChain(right);
  for (int32_t j = firstRow; j <= lastRow; ++j) {
    const ChainEdge& le = l.edges[l.current];
    const ChainEdge& re = rc.edges[rc.current];
    const int32_t firstColumn = firstFrom(le.x);
    const int32_t lastColumn = re.x < 0 ? -1 : lastBefore(re.x, g.width);
    int32_t d = wrapAdd(le.d, ADFFixedMul(wrapSub(whole(firstColumn), le.x), dx));
    int32_t* row = grid.row(j);
    for (int32_t i = firstColumn; i <= lastColumn; ++i, d = wrapAdd(d, dx)) update(row + i, d);
    for (Chain* c : {&l, &rc}) {
      ChainEdge& e = c->edges[c->current];
      if (whole(j + 1) < e.endY || c->current == 1) {
        e.x = wrapAdd(e.x, e.xStep);
        e.d = wrapAdd(e.d, e.dStep);
      } else {
        c->current = 1;
      }
    }
  }
  return Fallback::kNone;
}

void segmentBand(Grid grid, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t r) {
  int32_t nx, ny;
  if (!ADFNormalizeVector(wrapSub(y1, y0), wrapSub(x0, x1), &nx, &ny)) return;
  if (x0 == x1) return verticalBand(grid, x0, y0, y1, r);
  if (y0 == y1) return horizontalBand(grid, y0, x0, x1, r);
  switch (slantedBand(grid, x0, y0, x1, y1, nx, ny, r)) {
    case Fallback::kVertical:
      return verticalBand(grid, x0, y0, y1, r);
    case Fallback::kHorizontal:
      return horizontalBand(grid, y0, x0, x1, r);
    case Fallback::kNone:
      return;
  }
}

}  // namespace

bool ADFDistanceGridUsable(const ADFDistanceGrid* grid) {
  return grid && grid->samples && grid->width > 0 && grid->height > 0 && grid->width <= kADFMaxGridSide &&
         grid->height <= kADFMaxGridSide;
}

int32_t ADFCutoffRadius(const ADFRenderAttributes* attributes) {
  return std::max(magnitude(ADFFloatToFixed(attributes->insideCutoff)),
                  magnitude(ADFFloatToFixed(attributes->outsideCutoff)));
}

void ADFPolylineDistances(const ADFFixedPath* path, const ADFRenderAttributes* attributes,
                          ADFDistanceGrid* grid) {
  if (!path || !attributes || !ADFDistanceGridUsable(grid)) return;
  const int32_t r = ADFCutoffRadius(attributes);
  if (r == 0 || path->elementCount == 0) return;
  const Grid g{*grid};
  const ADFFixedPathElement* e = path->elements;
  const uint32_t count = path->elementCount;

  int32_t x0 = 0, y0 = 0;
  for (uint32_t k = 0; k < count; ++k) {
    if (e[k].op == kADFMoveTo) {
      x0 = e[k].x, y0 = e[k].y;
    } else if (e[k].op == kADFLineTo) {
      segmentBand(g, x0, y0, e[k].x, e[k].y, r);
      x0 = e[k].x, y0 = e[k].y;
    }
  }

  // Corners: every vertex a line reaches, and the start of each open centre
  // line of a stroke glyph.
  ADFFixedPoint current{0, 0};
  bool drawn = false;
  for (uint32_t k = 0; k < count; ++k) {
    const ADFFixedPoint p{e[k].x, e[k].y};
    if (e[k].op == kADFMoveTo) {
      current = p;
      drawn = false;
    } else if (e[k].op == kADFLineTo && (p.x != current.x || p.y != current.y)) {
      if (path->kind == kADFStrokeGlyph && !drawn) ADFPointDistance(current, grid, r);
      current = p;
      ADFPointDistance(current, grid, r);
      drawn = true;
    }
  }
}

void ADFPointDistance(ADFFixedPoint point, ADFDistanceGrid* grid, int32_t r) {
  if (!ADFDistanceGridUsable(grid)) return;
  const Grid g{*grid};
  int32_t lastRow = floorOf(g.gridY(wrapAdd(point.y, r)));
  if (lastRow < 0) return;
  lastRow = std::min(lastRow, grid->height - 1);
  const int32_t firstRow = firstAbove(g.gridY(wrapSub(point.y, r)));
  const int32_t firstColumn = firstAbove(g.gridX(wrapSub(point.x, r)));
  const int32_t lastColumn = std::min(floorOf(g.gridX(wrapAdd(point.x, r))), grid->width - 1);
  if (lastRow < firstRow) return;
  for (int32_t j = firstRow; j <= lastRow; ++j) {
    const int32_t dy = wrapSub(wrapMul(j, grid->stepY), point.y);
    const int32_t dy2 = ADFFixedMul(dy, dy);
    int32_t* row = g.row(j);
    for (int32_t i = firstColumn; i <= lastColumn; ++i) {
      const int32_t dx = wrapSub(wrapMul(i, grid->stepX), point.x);
      const int32_t d2 = wrapAdd(ADFFixedMul(dx, dx), dy2);
      if (d2 < ADFFixedMul(row[i], row[i])) row[i] = wrapNeg(ADFFixedSqrt(d2));
    }
  }
}

void ADFDistanceGridFree(ADFCore*, ADFDistanceGrid* grid) {
  if (grid) gc::systemDelete(grid);
}

}  // namespace text
