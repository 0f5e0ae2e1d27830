// The once-per-font alignment analysis: the baselines of the scripts, the
// cap, x and top-line heights and the stems of "L" and "l", measured from
// distance images of the glyphs where the distance changes sign; and the
// snap hints of each glyph (an x anchor and stem width, a y anchor and
// feature height, in outline units over the em size) derived from its own
// edges, falling back to the font's values.
//
// Invariant: one record holds the results and the work area of every
// distance image (220 x 100 samples and a 220-float profile); nothing is
// reported, a missing outline or edge makes its value 0 or a fallback.
#pragma once

#include <cstdint>

#include "text/glyphcore/ADFCore.h"
#include "text/glyphcore/ADFGlyphPath.h"

namespace text {

inline constexpr int32_t kADFEdgeSamples = 220;  // along the measured axis
inline constexpr int32_t kADFEdgeAcross = 100;   // across it
inline constexpr int32_t kADFHintWorkFloats = kADFEdgeSamples * kADFEdgeAcross + kADFEdgeSamples;
inline constexpr float kADFEdgeThreshold = 0.04f;

// The outline of a character code, or null; `userData` is the core's
// context word.
using ADFGetOutline = ADFOutline* (*)(void* userData, void* context, uint32_t code);
// Called after each use of an outline; may be null.
using ADFReleaseOutline = void (*)(void* userData, void* context, uint32_t code, ADFOutline* outline);

struct ADFFontHints {
  float latinBase, arabicBase, devanagariBase, hebrewBase, thaiBase;
  float lowerStemX, upperStemX;
  float xHeight, capHeight;
  float devanagariTop, hebrewTop, thaiTop;
  float* work;  // kADFHintWorkFloats, in the same block
};

// Null only when the allocation fails.
ADFFontHints* ADFCreateFontHints(ADFCore* core, void* context, ADFGetOutline getOutline,
                                 ADFReleaseOutline releaseOutline);
void ADFDestroyFontHints(ADFCore* core, ADFFontHints* hints);  // nothing for null

// Measures the glyph and packs its hints into the outline (flags 3), or
// sets its hint flags to 0 without a hints record or when its path fails.
void ADFComputeSnapHints(ADFCore* core, const ADFFontHints* hints, ADFOutline* outline);

// The strongest edges along axis 0 (vertical edges where the distance
// rises with x) or 1 (horizontal edges where it falls as y rises) of a
// width x height distance image of the path: `count` wanted in, found out;
// `positions` ascending, normalised coordinates. `work` holds width x
// height + max(width, height) floats.
void ADFFindEdges(ADFCore* core, const ADFGlyphPath* path, int32_t axis, int32_t width, int32_t height,
                  float threshold, float* work, int32_t* count, float* positions);

// The baseline reference of a character: a stroke glyph's ymin less half its
// width, 0 for a filled outline or a missing one.
float ADFOutlineBaseline(void* userData, void* context, uint32_t code, ADFGetOutline getOutline,
                         ADFReleaseOutline releaseOutline);

// The four hint values (x anchor, y anchor, x size, y size) as 16-bit
// floats (0 when one does not fit) and the flags word into the outline.
void ADFPackSnapHints(const float values[4], uint32_t flags, ADFOutline* outline);

}  // namespace text
