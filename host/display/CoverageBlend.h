// The pixel loops of the 2D context: a straight (not premultiplied) colour
// drawn at 8-bit coverage over premultiplied ARGB pixels (the glyph images
// of device text), and a premultiplied colour source-over on a span of a
// row in each canvas format (filled rectangles, lines, and glyphs on the
// formats other than premultiplied ARGB).
//
// Invariant: every channel is rounded as v / 255 to the nearest, so a
// coverage of 255 at alpha 255 stores the colour itself and a coverage of
// 0 leaves the pixel; each span or row form equals its one-pixel reference
// loop bit for bit.
#pragma once

#include <cstdint>

#include "render/geometry/Color.h"

namespace host {

// The bytes of a pixel in a canvas format the 2D context draws into (4: 2;
// 6, 7 and 8: 4), 0 in any other.
int32_t contextBytesPerPixel(int32_t format);

// The pixel d with colour over it at coverage (0..255): alpha = colour
// alpha x coverage / 255, each channel colour x alpha / 255 + d x (255 -
// alpha) / 255, alpha alpha + d's alpha x (255 - alpha) / 255.
uint32_t coverageOver(uint32_t d, player::SRGB colour, uint32_t coverage);

// coverageOver on count pixels of a row, each with its coverage byte: four
// pixels a step in SSE2 where the host has it, without a branch on the
// pixels; the reference is the one-pixel form in a loop.
void blendCoverageRow(uint32_t* row, const uint8_t* coverage, int32_t count, player::SRGB colour);
void blendCoverageRowReference(uint32_t* row, const uint8_t* coverage, int32_t count, player::SRGB colour);

// The premultiplied colour argb (0xAARRGGBB) source-over on count pixels
// from pixels in a canvas format: 4 (RGB 555, each field widened to 8 bits
// before and narrowed after), 6 and 7 (32-bit, the top byte set to 255) or
// 8 (premultiplied ARGB); a channel is s + d x (255 - a) / 255. An opaque
// colour stores its pixel value along the span; the reference is the
// one-pixel form in a loop.
void blendColourSpan(uint8_t* pixels, int32_t count, int32_t format, uint32_t argb);
void blendColourSpanReference(uint8_t* pixels, int32_t count, int32_t format, uint32_t argb);

// The straight colour at each coverage byte over count pixels in a canvas
// format: blendCoverageRow in format 8; in the others the colour
// premultiplied at its alpha x coverage / 255 goes over as in
// blendColourSpan, and a pixel whose alpha rounds to 0 is left.
void blendCoverageSpan(uint8_t* pixels, const uint8_t* coverage, int32_t count, int32_t format,
                       player::SRGB colour);

// A whole mask (width x rows coverage bytes, rows stride apart) on pixels
// rows rowBytes apart: each row as blendCoverageSpan leaves it, the
// colour's blend set up once for the mask.
void blendCoverageMask(uint8_t* pixels, int32_t rowBytes, const uint8_t* coverage, int32_t stride,
                       int32_t width, int32_t rows, int32_t format, player::SRGB colour);

}  // namespace host
