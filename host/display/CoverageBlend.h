// A straight (not premultiplied) colour drawn at 8-bit coverage over
// premultiplied ARGB pixels: the glyph images the 2D context draws for
// device text.
//
// Invariant: every channel is rounded as v / 255 to the nearest, so a
// coverage of 255 at alpha 255 stores the colour itself and a coverage of
// 0 leaves the pixel; the row form equals the one-pixel form bit for bit.
#pragma once

#include <cstdint>

#include "render/geometry/Color.h"

namespace host {

// The pixel d with colour over it at coverage (0..255): alpha = colour
// alpha x coverage / 255, each channel colour x alpha / 255 + d x (255 -
// alpha) / 255, alpha alpha + d's alpha x (255 - alpha) / 255.
uint32_t coverageOver(uint32_t d, player::SRGB colour, uint32_t coverage);

// coverageOver on count pixels of a row, each with its coverage byte: four
// pixels a step in SSE2 where the host has it, without a branch on the
// pixels; the reference is the one-pixel form in a loop.
void blendCoverageRow(uint32_t* row, const uint8_t* coverage, int32_t count, player::SRGB colour);
void blendCoverageRowReference(uint32_t* row, const uint8_t* coverage, int32_t count, player::SRGB colour);

}  // namespace host
