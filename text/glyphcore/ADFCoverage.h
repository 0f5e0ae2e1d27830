// The last step of a distance-field rendering: signed distances become
// coverage through the attributes' two cutoffs (nothing at or below the
// outside cutoff, full at or above the inside one, a linear or power ramp
// between them), one byte a sample in grey mode, or three samples making
// the channels of one 32-bit pixel (A R G B from the top byte down) in the
// sub-pixel modes, with an optional filter that pulls the channels toward
// their luminance.
//
// Invariant: integer arithmetic only; the image must be cleared before the
// call, since pixels that map to nothing are not always written. A pixel's
// first channel is the sample just before its own triple (0 at the start of
// a row or column), the second and third the triple's first two samples;
// the triple's third sample carries into the next pixel.
#pragma once

#include <cstdint>

#include "text/glyphcore/ADFCache.h"
#include "text/glyphcore/ADFDistance.h"
#include "text/glyphcore/ADFRenderSetup.h"

namespace text {

enum ADFCoverageMode : int32_t {
  kADFCoverageGrey = 0,
  kADFCoverageLcd = 1,             // triples along rows, red first
  kADFCoverageLcdReversed = 2,     // triples along rows, blue first
  kADFCoverageLcdVertical = 3,     // triples down columns, red on top
  kADFCoverageLcdVerticalBgr = 4,  // triples down columns, blue on top
};

// The luminance weights of a channel value: floor(0.299 i), floor(0.587 i)
// and floor(0.114 i) for i in 0..255.
int32_t ADFLumaRed(uint32_t i);
int32_t ADFLumaGreen(uint32_t i);
int32_t ADFLumaBlue(uint32_t i);

// Writes the image from the grid's samples (consumed in memory order, the
// image's own layout: w x h for grey, 3w x h for rows of triples, w x 3h for
// columns). Modes other than ADFCoverageMode write nothing.
void ADFDistanceToCoverage(const ADFDistanceGrid* grid, const ADFRenderAttributes* attributes, int32_t mode,
                           ADFGlyphImage* image);

}  // namespace text
