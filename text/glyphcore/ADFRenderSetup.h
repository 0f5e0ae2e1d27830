// The glyph render set-up: where a glyph's image lies on the pixel grid and
// how its normalised outline maps into that image, with the scale and
// position snapping of upright glyphs to their hints; and the placement of
// a cached image at a new origin from the metrics the set-up left with it.
//
// Invariant: all arithmetic is 16.16 (ADFFixed.h) and the records exchange
// IEEE single floats converted by ADFFloatToFixed / ADFFixedToFloat, so a
// cached image placed again at the same origin lands where the set-up put
// it while its scales and anchors stay below 256.0 (they round-trip exactly).
#pragma once

#include <cstdint>

#include "text/glyphcore/ADFCore.h"
#include "text/glyphcore/ADFGlyphPath.h"

namespace text {

enum ADFGridMode : int32_t {
  kADFGridSnap = 1,        // snap the scale and the anchors to pixels
  kADFGridSnapThirds = 2,  // the same with thirds of a pixel
  kADFGridFitPath = 3,     // the path preparation fits the outline itself
};

// What the glyph renderer asks for, in pixels unless said otherwise.
struct ADFGlyphRenderParams {
  float originX, originY;
  float pointSize;
  int32_t resolution;  // dots per inch; 72 gives one pixel a point
  float scaleX, scaleY;
  float pivotX, pivotY;
  float angle;         // radians; one that converts to 16.16 zero is upright
  int32_t renderType;  // 0 grey, 1 and 2 horizontal LCD sub-pixels, 3 and 4 vertical
  int32_t gridMode;    // ADFGridMode; other values fit nothing
  float outsideCutoff, insideCutoff;
  float exponent;
  uint32_t colorFilterOn;
  float colorFilterStrength;
};
static_assert(sizeof(ADFGlyphRenderParams) == 16 * 4);

// What steers the rasterisation of one glyph.
struct ADFRenderAttributes {
  // Row-major 3x3: image x = m[0] X + m[1] Y + m[2], image y = m[3] X +
  // m[4] Y + m[5] for normalised glyph coordinates (X, Y); 0, 0, 1.
  float matrix[9];
  int32_t renderType;
  int32_t gridMode;     // 0 for a rotated glyph
  float outsideCutoff;  // the lower cutoff, within [-20, 20]
  float insideCutoff;   // the higher
  float exponent;
  float coverageOne;  // 1.0, for the coverage stage
  uint32_t colorFilterOn;
  float colorFilterStrength;
  float pixelsPerEm;
};
static_assert(sizeof(ADFRenderAttributes) == 18 * 4);

// The image's top-left pixel and size; the sub-pixel phase is written only
// when snapping: 1, or 0 / 2 when an x or y shift was moved down / up by a
// third of a pixel.
struct ADFPlacement {
  int32_t column, row;
  uint16_t width, height;
  int32_t phase;
};

// Font-unit to pixel scales before and after snapping, and the snap shifts.
struct ADFScaleInfo {
  float scaleX, scaleY;
  float snappedScaleX, snappedScaleY;
  float shiftX, shiftY;
};

// Flags of ADFGlyphMetrics word 0.
inline constexpr uint32_t kADFMetricsSnapped = 1;
inline constexpr uint32_t kADFMetricsThirdsX = 2;  // horizontal LCD, or grey snapped to thirds
inline constexpr uint32_t kADFMetricsVerticalLcd = 4;
inline constexpr uint32_t kADFMetricsPrecise = 8;  // grid mode 2
inline constexpr uint32_t kADFMetricsHintX = 16;
inline constexpr uint32_t kADFMetricsHintY = 32;

// The twelve words kept with a cached image so that it can be placed again
// without its path; the glyph renderer copies them as words.
struct ADFGlyphMetrics {
  uint32_t flags;
  float anchorX, anchorY;                // normalised units
  float offsetX, offsetY;                // the path's normalising offsets
  float pixelsPerUnitX, pixelsPerUnitY;  // after snapping
  float unsnappedPixelsPerUnitY;
  float scaleInfo[4];  // words 0 to 3 of the ADFScaleInfo
};
static_assert(sizeof(ADFGlyphMetrics) == 12 * 4);

// Fills the attributes, the placement (width and height only, both 0, for
// a null path), the scale info and, when given, the metrics. `centreFlag`
// (the text's movie version is above 8) moves rotated glyphs and cached
// images half a pixel up and left, as upright glyphs always are.
void ADFSetupGlyphRender(ADFCore* core, const ADFGlyphPath* path, const ADFGlyphRenderParams* params,
                         ADFRenderAttributes* attributes, ADFPlacement* placement, ADFScaleInfo* scaleInfo,
                         ADFGlyphMetrics* metrics, bool centreFlag);

// The column, row, phase and snap shifts of a cached image at the origin of
// `params` (only words 0 and 1 are read), and the scales it was made with.
void ADFPlaceCachedGlyph(ADFCore* core, const ADFGlyphRenderParams* params, const ADFGlyphMetrics* metrics,
                         ADFPlacement* placement, ADFScaleInfo* scaleInfo, bool centreFlag);

}  // namespace text
