// The edges of a rectangle and of one straight segment in device
// sub-pixels, as the edge builders of bitmaps, video frames and drawing
// code add them to an object's edge list (or to a stroke).
//
// Invariant: every edge made here runs downwards (y1 <= y2), carries its
// direction and has int16 coordinates clamped to the int16 range.
#pragma once

#include <cstdint>
#include <span>

#include "gc/alloc/FixedAlloc.h"
#include "render/raster/StrokeBuilder.h"

namespace player {

// How the sides of a rectangle are laid down: keepHorizontal keeps
// horizontal sides (the display list's flag); with it, movies of version 9
// and later add the sides in the other order with the even-odd rule.
struct RectEdgeOptions {
  bool keepHorizontal = false;
  bool version9OrLater = false;
};

// A fill matrix to device sub-pixels (bitmap pixels or the gradient
// square) made into the fill form: to device pixels, the translation in
// 1/65536 pixel times translationScale / 256 (255: the translation of
// reflected and repeated gradients, which lands 1/256 short).
MATRIX deviceFillMatrix(const MATRIX& toSubpixels, int32_t factor, int32_t translationScale = 256);

// A gradient or bitmap fill made while building under a scale-9 layout,
// with its fill matrix to device sub-pixels before the re-fit.
struct Scale9Fill {
  render::RColor* colour;
  MATRIX toSubpixels;
  int32_t translationScale;  // as for deviceFillMatrix
};
// Re-fits the fills of a scale-9 build: a fill whose first bounds
// rectangle (the box it covers unmapped) and second (the box it covers
// through the layout) are both non-empty gets the matrix that maps the one
// onto the other after its own, so the fill stretches with its edges.
void refitScale9Fills(std::span<const Scale9Fill> fills, int32_t factor, const PlayerVersion* player);

// A bitmap under m lands on the device pixel for pixel: positive scale
// without rotation, a and d within 10/65536 of factor / 20.
bool matrixIsPixelExact(const MATRIX& m, int32_t factor);
// Pixel snapping of a bitmap object (0 never, 1 always, 2 auto: only when
// pixel exact): at factors above 1 the translation is rounded to whole
// pixels, (t + factor / 2) down to a multiple of factor.
void snapBitmapTranslation(MATRIX* m, int32_t factor, uint8_t pixelSnapping);

// Adds the four sides of rect mapped by m as edges of colour, or as a
// stroke when one is given.
void addRectEdges(const SRECT& rect, const MATRIX& m, render::RColor* colour, RectEdgeOptions options,
                  render::REdge** head, render::StrokeBuilder* stroke, gc::FixedAlloc* pool);
// Adds one straight edge from p0 to p1 with the winding rule kind.
void addLineEdge(const SPOINT& p0, const SPOINT& p1, render::RColor* colour, uint8_t kind,
                 bool keepHorizontal, render::REdge** head, render::StrokeBuilder* stroke,
                 gc::FixedAlloc* pool);

}  // namespace player
