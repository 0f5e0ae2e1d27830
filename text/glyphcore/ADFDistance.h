// The distance field of a prepared path: every sample of a regular grid
// within the cutoff radius r of the polyline gets minus its distance to the
// nearest point of it, found segment by segment (a band of half-width r,
// scan-converted with the perpendicular distance stepped by additions) and
// corner by corner (the Euclidean distance over a square of half-side r).
//
// Invariant: a sample only ever rises toward 0 (it keeps the largest of
// -|d| over its contributions), so the order of segments does not matter;
// samples no contribution reaches keep the far value the owner wrote.
#pragma once

#include <cstdint>

#include "text/glyphcore/ADFCore.h"
#include "text/glyphcore/ADFPreparePath.h"
#include "text/glyphcore/ADFRenderSetup.h"

namespace text {

inline constexpr int32_t kADFFarDistance = -128 * 0x10000;  // no distance known
// Images are below 1024 pixels a side, three samples a pixel for LCD: a
// grid with a side above this (or none) is refused by every pass.
inline constexpr int32_t kADFMaxGridSide = 3 * 1024;

struct ADFDistanceGrid {
  int32_t width, height;   // samples per row, rows
  int32_t stepX, stepY;    // path units between neighbouring samples (16.16)
  int32_t scaleX, scaleY;  // samples per path unit, the steps' reciprocals
  int32_t* samples;        // width x height, row-major, 16.16
};

struct ADFFixedPoint {
  int32_t x, y;
};

// True when the grid has samples and both sides in 1 .. kADFMaxGridSide.
bool ADFDistanceGridUsable(const ADFDistanceGrid* grid);

// The cutoff radius: the larger magnitude of the two cutoffs, in 16.16.
int32_t ADFCutoffRadius(const ADFRenderAttributes* attributes);

// Lowers the samples near the path to minus their distance; nothing when r
// is 0, the path is empty or the grid is unusable.
void ADFPolylineDistances(const ADFFixedPath* path, const ADFRenderAttributes* attributes,
                          ADFDistanceGrid* grid);
// The distance to one point over the square of half-side r around it.
void ADFPointDistance(ADFFixedPoint point, ADFDistanceGrid* grid, int32_t r);
// Frees the grid's block (the record itself); nothing for null.
void ADFDistanceGridFree(ADFCore* core, ADFDistanceGrid* grid);

}  // namespace text
