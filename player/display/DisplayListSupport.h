// Rectangle measures of the update and dirty rectangle lists: the area
// stored beside each rectangle and the strict overlap test of the final
// re-cutting pass. The display list's own support operations (change flag,
// hit-test cache, update list, colour chains) are members of DisplayList.
#pragma once

#include <cstdint>

#include "render/geometry/Geometry.h"

namespace player {

// (xmax - xmin) * (ymax - ymin) in 32 bits; callers pass normalised
// rectangles, so the empty rectangle (all four coordinates equal) gives 0.
int32_t rectArea(const SRECT& rect);

// True when a and b share interior area; touching edges or corners and
// rectangles of zero width or height do not overlap.
bool rectsOverlapStrict(const SRECT& a, const SRECT& b);

}  // namespace player
