// The glyph outline context: the entry through which the rest of the system
// gets one CFF glyph's outline in device space. It owns the compact font
// program of one font object, runs the glyph's charstring through the path
// builder and collects the segments in the caller's outline buffer, in the
// curve form the caller asked for.
//
// Mode: 2 is the device-space outline (the glyph transform applied to the
// FontMatrix image of the charstring's points, y upward as in the font; a
// caller that wants y downward passes a negative d). Modes 0 and 1 are
// accepted and select the same outline: nothing in this system asks for
// another space.
//
// Options: 0x1 hints the outline vertically (HintMap.h: blue zones and the
// horizontal stems on the pixel grid) when the combined matrix does not
// rotate (its b is 0) or turns by a quarter (its a and d are 0: the font's
// y is the device's x); other rotations are drawn unhinted. 0x2 darkens
// thin stems at small sizes (StemDarkening.h): by amounts from StdVW and the
// pixel size, each segment is offset outward, the tops raised with the top
// zones and stems; a glyph wound against the expected orientation is built
// a second time with its directions reversed.
//
// Invariant: the record the caller gets is consistent: on success its words
// are every segment in order (the buffer reallocated through the memory
// services when they did not fit); on failure the box, counts and words are 0
// and the pen is the translation.
#pragma once

#include <cstdint>

#include "text/engine/cff/CffProgram.h"
#include "text/engine/font/Font.h"

namespace cts {

enum FCM_OutlineSegment : uint32_t {
  kOutlineMove = 1,
  kOutlineLine = 2,
  kOutlineQuadratic = 3,
  kOutlineCubic = 4
};
enum FCM_OutlinerOption : uint32_t { kOutlineHinting = 0x1, kOutlineDarkening = 0x2 };

struct FCM_GlyphTransform {
  int32_t a, b, c, d;  // 16.16
  int32_t tx, ty;      // 16.16 pixels
};

struct FCM_OutlineRecord {
  int32_t xMin, yMin, xMax, yMax;
  // Translation + advance: the advance's fraction is kept along an upright
  // or quarter-turned baseline, whole pixels in the other direction and
  // under any other rotation.
  int32_t penX, penY;
  uint32_t moves, lines, quadratics, cubics;
  uint32_t wordCount;
  uint32_t capacity;  // bytes
  uint32_t* words;    // the caller's block, from the same memory services
};

struct FCM_GlyphOutliner;

FCM_GlyphOutliner* FCM_NewGlyphOutliner(MemoryServices* memory, Status& status, ZVS_FCM_Font_* font,
                                        MemoryServices* bufferMemory, uint32_t mode, uint32_t options);
void FCM_FreeGlyphOutliner(FCM_GlyphOutliner* outliner);
void FCM_SetCurveMode(FCM_GlyphOutliner* outliner, Status& status, uint32_t curveMode);
void FCM_SetOutlinerOptions(FCM_GlyphOutliner* outliner, Status& status, uint32_t options);
void FCM_SetOutlinerMode(FCM_GlyphOutliner* outliner, Status& status, uint32_t mode);
uint32_t FCM_GetOutlinerGlyphCount(FCM_GlyphOutliner* outliner);
void FCM_GetGlyphOutline(FCM_GlyphOutliner* outliner, Status& status, uint32_t glyph,
                         const FCM_GlyphTransform& transform, FCM_OutlineRecord& record);

}  // namespace cts
