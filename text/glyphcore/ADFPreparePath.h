// The path preparation of one distance-field rendering: a glyph path record
// (normalised float coordinates, moves, lines and quadratic curves) taken
// through the render attributes' affine map into the 16.16 units of the
// distance grid, optionally grid-fitted, with every curve flattened into a
// number of lines that follows from its flatness.
//
// Invariant: an ADFFixedPath is one block from gc::systemNew, the header
// and then `elementCount` elements, holding only the element types it read
// except that curves became lines; every coordinate is the 32-bit word the
// arithmetic produced (sums wrap, products floor).
#pragma once

#include <cstdint>

#include "text/glyphcore/ADFCore.h"
#include "text/glyphcore/ADFGlyphPath.h"
#include "text/glyphcore/ADFRenderSetup.h"

namespace text {

// An ADFPathElement in 16.16: op, end point, control point of a curve.
struct ADFFixedPathElement {
  int32_t op;
  int32_t x, y, cx, cy;
};
static_assert(sizeof(ADFFixedPathElement) == 20);

struct ADFFixedPath {
  int32_t kind;           // kADFStrokeGlyph, or an outline
  int32_t width;          // stroke width in grid units (16.16), 0 for outlines
  uint32_t elementCount;  // of the elements that follow the header
  ADFFixedPathElement* elements;
};

// The walk of an outline's contours as closed areas: a contour that ends
// away from its start (the outline's last line stops short of its move)
// owes the line back to it. The winding pass draws that line: without it a
// sample row between the two ends crosses the contour once and turns
// inside up to the grid's side.
struct ADFContourClose {
  int32_t startX = 0, startY = 0;  // where the path begins without a move
  bool drawn = false;

  void moveTo(int32_t x, int32_t y) { startX = x, startY = y, drawn = false; }
  // At a move or at the path's end with the walk at (x, y).
  bool owed(int32_t x, int32_t y) const { return drawn && (x != startX || y != startY); }
};

// The number of lines that replace a quadratic curve from (x0, y0) through
// the control point (cx, cy) to (x1, y1): floor(sqrt(5 |deviation|)) + 1,
// the deviation being the control point's distance from the chord's
// midpoint, so that the chord error stays within 1/20 grid unit; 121 when
// the squared deviation overflows.
int32_t ADFCurveSegmentCount(int32_t x0, int32_t y0, int32_t cx, int32_t cy, int32_t x1, int32_t y1);

// The prepared path, or null: a null path or attributes, a failed
// allocation, or a grid fitter that fitted nothing (grid mode 3 only).
// Free it with ADFFixedPathFree.
ADFFixedPath* ADFPreparePath(ADFCore* core, const ADFGlyphPath* path, const ADFRenderAttributes* attributes);
void ADFFixedPathFree(ADFCore* core, ADFFixedPath* path);  // nothing for null

}  // namespace text
