// A glyph path rendered through the whole distance-field pipeline: the
// path prepared in grid units, its distances, the inside sign of outlines
// (stroke glyphs instead have their distances taken to the centre line and
// shifted by half the width, at most kADFMaxStrokeShift), and either the
// coverage of a glyph image or the raw distances as floats.
//
// Invariant: nothing is reported; a null path, a record without the glyph
// path magic, a failed allocation or preparation leaves the image cleared
// (the distance image's output untouched). The caller's attributes hold the
// same bits afterwards, also after a stroke glyph lowered the cutoffs.
#pragma once

#include <cstdint>

#include "text/glyphcore/ADFCache.h"
#include "text/glyphcore/ADFCore.h"
#include "text/glyphcore/ADFGlyphPath.h"
#include "text/glyphcore/ADFRenderSetup.h"

namespace text {

inline constexpr int32_t kADFMaxStrokeShift = 108 * 0x10000;

// Clears the image's pixels (w x h bytes for format 0, four times as many
// otherwise) and fills them by the attributes' render type: 0 grey, 1 and 2
// horizontal sub-pixels (red first, blue first), 3 and 4 vertical thirds
// (red on top, blue on top). Sub-pixel types need a four-byte image; other
// types, and a sub-pixel type into a byte image, leave it cleared.
void ADFRenderGlyphImage(ADFCore* core, const ADFGlyphPath* path, ADFRenderAttributes* attributes,
                         ADFGlyphImage* image);

// width x height floats of the signed distance field, the glyph's unit
// square spread over the smaller side from the corner, cutoffs -cutoff and
// +cutoff; zeros for a null path.
void ADFRenderDistanceImage(ADFCore* core, const ADFGlyphPath* path, float cutoff, float* out, uint16_t width,
                            uint16_t height);

}  // namespace text
