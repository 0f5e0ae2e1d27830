// Grid fitting of a transformed glyph path (16.16 pixel space), in place.
// Outline glyphs: pairs of nearly straight edges of opposite direction (the
// stems) get their first edge on a half-pixel position and a width kept or
// thickened by pixels per em, and every other point is interpolated between
// the moved ones. Stroke glyphs: exactly horizontal and vertical lines of
// the centre line snap to whole pixels, the rest is interpolated between
// them, and the width becomes whole pixels (half a pixel shift when even).
// Both resolve collisions of their stem zones with the same machinery.
//
// Invariant: each fitter makes one allocation, sized by the element count,
// and returns 0 without touching the path when it fits nothing (no
// elements, or no memory); otherwise every coordinate it writes is a moved
// or interpolated one, 1.
#pragma once

#include <cstdint>

#include "text/glyphcore/ADFCore.h"
#include "text/glyphcore/ADFPreparePath.h"

namespace text {

// A stem zone: of an outline stem (thickness, group) or of a stroke line
// (merged); the collision fields are common.
struct ADFStemZone {
  int32_t thickness;              // outlines: from the first edge to the opposite one
  int32_t position;               // the first edge (outlines), the line (strokes)
  int32_t extentLow, extentHigh;  // along the edge
  int32_t pixel;                  // current choice, whole pixels
  int32_t alternative;            // the pixel it may drop to
  int32_t canDrop;
  int32_t locked;
  int32_t merged;  // moved onto the pixel of the zone below it
  int32_t linkCount;
  int32_t group;     // outlines: the first edge's segment group
  int32_t chain;     // work link of the release walk
  int32_t links[4];  // earlier zones, by index
};

// Orders zones by position (selection sort of whole records).
void ADFSortZones(ADFStemZone* zones, int32_t count);
// Links each zone of a sorted array to up to four earlier zones that lie
// within 3 pixels and overlap it along the edge by 0.2 pixel.
void ADFLinkZones(ADFStemZone* zones, int32_t count);
// Settles the pixels of linked zones so that no two land one pixel apart.
void ADFResolveZones(ADFStemZone* zones, int32_t count);

// The fitted outline; 0 for null elements, a count that is not positive
// or a failed allocation. pixelsPerEm is 16.16.
int ADFGridFitOutline(ADFCore* core, ADFFixedPathElement* elements, int32_t count, int32_t pixelsPerEm);

// The fitted centre line, `width` (16.16 pixels in) made whole pixels;
// xLow .. yHigh are the box edges that anchor the interpolation below the
// lowest and above the highest zone. 0 as for outlines.
int ADFGridFitStroke(ADFCore* core, ADFFixedPathElement* elements, int32_t count, int32_t* width,
                     int32_t xLow, int32_t yLow, int32_t xHigh, int32_t yHigh);

// The nearest zone at or below v (at or above v) of a sorted array that was
// not merged: its position and its pixel in 16.16; the default for both
// when there is none.
void ADFZoneBelow(int32_t v, const ADFStemZone* zones, int32_t count, int32_t fallback, int32_t* keyOut,
                  int32_t* pixelOut);
void ADFZoneAbove(int32_t v, const ADFStemZone* zones, int32_t count, int32_t fallback, int32_t* keyOut,
                  int32_t* pixelOut);

}  // namespace text
