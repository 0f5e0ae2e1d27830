// The inside test of an outline glyph by the non-zero winding rule: after
// the distance pass every sample is minus its distance (or the far value);
// the samples inside the outline are negated, so that the grid becomes a
// signed distance field, positive inside.
//
// Invariant: the test never compares a sample with an edge. Each edge adds
// its direction (+1 running toward greater y, -1 toward smaller) once per
// sample row it crosses, at the first column right of the crossing, and a
// running sum along each row turns those counts into winding numbers. The
// counts are 16-bit, so no realistic number of edges at one place wraps.
#pragma once

#include "text/glyphcore/ADFCore.h"
#include "text/glyphcore/ADFDistance.h"
#include "text/glyphcore/ADFPreparePath.h"
#include "text/glyphcore/ADFRenderSetup.h"

namespace text {

// Nothing for a null path, an unusable grid or a failed allocation (the
// samples then all stay outside). The core and the attributes play no part.
void ADFApplyWindingSign(ADFCore* core, const ADFFixedPath* path, const ADFRenderAttributes* attributes,
                         ADFDistanceGrid* grid);

}  // namespace text
