// The bitmap operations that look at pixels to answer a question
// (getColorBoundsRect, compare, the three hitTest forms) and the scan-line
// seed fill of floodFill. They compare stored words: premultiplied on
// transparent (format 8) bitmaps, so callers premultiply the colours they
// pass; only hitTest with a point reads un-premultiplied values.
//
// Invariant: every rectangle is cut to its bitmap before a row is
// addressed, placed rectangles are worked out without wrapping, and a
// missing canvas, one without backing or a failed lock answers false (or
// none) with nothing changed. floodFill's segment stack grows as needed, so
// a fill always covers the whole 4-connected area of its seed.
#pragma once

#include <cstdint>

#include "render/geometry/Geometry.h"

namespace render {

class Canvas;
class BitmapDataCore;

// The smallest rectangle (relative to rect) holding every pixel p of rect
// with (p & mask) == colour (findColour) or != colour (not findColour);
// {0, 0, 0, 0} when none matches. False when the canvas cannot be read.
bool bitmapGetColorBoundsRect(Canvas* canvas, const player::SRECT& rect, uint32_t mask, uint32_t colour,
                              player::SRECT* resultOut, bool findColour);

// A new transparent core (one reference) holding the per-pixel
// differences of two bitmaps of one size, or null when they differ in size,
// cannot be read, or are equal.
BitmapDataCore* bitmapCompare(BitmapDataCore& coreA, BitmapDataCore& coreB);

// Whether the bitmap placed with its top-left at placePoint hits a point,
// a rectangle or another placed bitmap: an opaque bitmap hits wherever it
// lies (a point on its right or bottom edge too), a transparent one where
// alpha exceeds (point) or reaches (rectangle, bitmap) the threshold.
bool bitmapHitTestPoint(const BitmapDataCore& core, uint32_t alphaThreshold, player::SPOINT placePoint,
                        player::SPOINT point);
bool bitmapHitTestRect(const BitmapDataCore& core, uint32_t alphaThreshold, player::SPOINT placePoint,
                       const player::SRECT& rect);
bool bitmapHitTestBitmap(const BitmapDataCore& coreA, uint32_t thresholdA, player::SPOINT placePointA,
                         const BitmapDataCore& coreB, uint32_t thresholdB, player::SPOINT placePointB);

// Fills the 4-connected area of pixels inside rect whose stored word equals
// the seed's with colour (OR 0xFF000000 on an opaque canvas). changedRectOut
// grows by every filled pixel. True when some pixel changed.
bool bitmapFloodFill(Canvas* canvas, const player::SRECT& rect, int32_t x, int32_t y, uint32_t colour,
                     player::SRECT* changedRectOut);

}  // namespace render
