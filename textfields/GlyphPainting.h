// Glyph placing and painting rules of the anti-aliased glyph renderer:
// the render parameters of one glyph (grid fit dropped for rotated glyphs,
// the ideographic and kana classes fitted by the path in newer movies),
// the hint size that keys a glyph's distance field, the colour class that
// picks dark or light CSM rows, the snapping of a glyph's device origin,
// a text object's device transform, and the skip counts of a four-byte
// coverage image.
//
// Invariant: nearest(v) is v rounded half away from zero wherever these
// rules round, and angles are compared in whole degrees computed with
// 3.141, so a glyph placed twice at one origin lands on the same phase.
#pragma once

#include <cstdint>

#include "render/geometry/Geometry.h"
#include "text/glyphcore/ADFCache.h"
#include "text/glyphcore/ADFRenderSetup.h"

namespace text {

inline constexpr int32_t kGridFitByPath = 3;  // pixel fitting done by the path preparation
inline constexpr uint32_t kLightTextThreshold = 20000;

// The sixteen words of one glyph render: the position twice, the size
// (pixels), 72 dpi, the object's scales, rotation and mode, the grid fit,
// the cutoffs, 1.0, and the two version words (newer than 8; 1.0 for a
// version 9 movie, else 0.5). glyph is the code whose script class may
// change the grid fit.
void setGlyphRenderParams(ADFGlyphRenderParams* params, float x, float y, float size, float scaleX,
                          float scaleY, float rotation, int32_t mode, int32_t gridFit, float insideCutoff,
                          float outsideCutoff, int32_t effectiveVersion, int32_t movieVersion,
                          uint16_t glyph);

// The pixel size a DefineFont4 glyph's outline is hinted at (1024.0:
// unhinted): the size on the axis the upright or quarter-turned glyph's
// height lies on when it is grid-fitted.
float hintedAdfSize(int32_t sizeQuarterPixels, int32_t gridFit, float rotation, float scaleX, float scaleY);

// Light text (1) when the colour's luminance (green 59, red 30, blue 11
// per cent of the bytes of an 0xAARRGGBB word) is above 20000, else dark.
int32_t colorClass(uint32_t argb);

// A grid-fitted glyph turned by less than 0.001 radians counts as upright
// (its image is cached and its origin snapped).
inline float gridFitRotation(int32_t gridFit, float rotation) {
  return gridFit != 0 && rotation < 0.001f && rotation > -0.001f ? 0.0f : rotation;
}

// The rotation in whole degrees (by 3.141); the origin is snapped only
// when it is a multiple of 90.
int32_t rotationDegrees(float rotation);
// Snaps a glyph's device origin (pixels) to the grid its font and grid fit
// ask for; movie fonts' origins move half a pixel right.
void snapGlyphOrigin(bool fontEngineFont, int32_t gridFit, float rotation, float* x, float* y);

// A text object's drawing matrix in float form and its scales and rotation.
struct MarigelTransform {
  float a, b, c, d, tx, ty;  // the matrix scaled by 1 / the anti-aliasing factor
  float scaleX, scaleY;      // axis lengths x 20 / the factor (1.0 draws twips at 1:1)
  float rotation;            // radians, -atan2(b, a)
};
MarigelTransform marigelTransform(const player::MATRIX& matrix, int32_t antialiasFactor);

// Prepares an image of four bytes a pixel for compositing: in each row,
// from the last pixel back, a covered pixel's top byte is cleared and any
// other pixel's top byte tells how many uncovered pixels follow it before
// the next covered one, less one (at most 255).
void markSkipCounts(ADFGlyphImage* image);

}  // namespace text
