// Morph interpolation: colours, rasterizer colours, rectangles and matrices
// between a morph shape's start and end records at a 16.16 ratio (0 the
// start, 0x10000 the end).
//
// Invariant: every integer channel uses one rule, a + (ratio·(b − a)) >> 16
// rounded half up, stored in the channel's own width.
#pragma once

#include <cstdint>

#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"

namespace player {

// A ratio at or below 0 copies start, at or above 0x10000 copies end.
void morphColor(const SRGB& start, const SRGB& end, int32_t ratio, SRGB* out);
void morphRasterColor(const RasterColor& start, const RasterColor& end, int32_t ratio, RasterColor* out);
void morphRect(const SRECT& start, const SRECT& end, int32_t ratio, SRECT* out);
// Both operands are converted in place to the result's form.
void morphMatrix(MATRIX* start, MATRIX* end, int32_t ratio, MATRIX* out, const PlayerVersion* player);

}  // namespace player
