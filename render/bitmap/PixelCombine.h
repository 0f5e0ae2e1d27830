// The bitmap operations that combine a source rectangle with the pixels of a
// destination canvas (merge, copyChannel, paletteMap, threshold) or rewrite
// pixels in place (colorTransform). Colour is computed un-premultiplied:
// format-8 pixels are un-premultiplied when read and premultiplied when
// stored; format-7 destinations store alpha 0xFF except after threshold and
// colorTransform, which store the words they compute.
//
// Invariant: both rectangles are clipped alike with clipCopyRects before
// any row is addressed, and an operation within one canvas gives what it
// would from a snapshot of the source; the engines announce nothing (the
// caller marks the changed rectangle).
#pragma once

#include <cstdint>

#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"

namespace render {

class Canvas;

// Channel codes of copyChannel.
enum BitmapChannel : int32_t { kChannelRed = 1, kChannelGreen = 2, kChannelBlue = 4, kChannelAlpha = 8 };

// Threshold comparisons, in the order of their codes.
enum ThresholdOperation : int32_t {
  kThresholdLess = 0,
  kThresholdGreater,
  kThresholdEqual,
  kThresholdNotEqual,
  kThresholdLessOrEqual,
  kThresholdGreaterOrEqual,
};

// Each channel becomes (source * M + destination * (256 - M)) >> 8 for its
// multiplier M, in unsigned 32-bit arithmetic.
void bitmapMerge(Canvas* destination, Canvas* source, const player::SRECT& sourceRect,
                 player::SPOINT destinationPoint, uint32_t redMultiplier, uint32_t greenMultiplier,
                 uint32_t blueMultiplier, uint32_t alphaMultiplier);

// The source channel's byte (0 for an unknown code) replaces the destination
// channel's (an unknown code changes nothing).
void bitmapCopyChannel(Canvas* destination, Canvas* source, const player::SRECT& sourceRect,
                       player::SPOINT destinationPoint, int32_t sourceChannel, int32_t destinationChannel);

// Each pixel becomes the unsigned 32-bit sum of its channels looked up in
// the tables (256 entries each); a null table passes its channel through.
void bitmapPaletteMap(Canvas* source, Canvas* destination, const player::SRECT& sourceRect,
                      player::SPOINT destinationPoint, const int32_t* redTable, const int32_t* greenTable,
                      const int32_t* blueTable, const int32_t* alphaTable);

// Compares (stored source word & mask) with (threshold & mask), unsigned;
// a match stores colour (already premultiplied by the caller), a miss the
// source word when copySource. Answers the number of matches; 0 and nothing
// changed for an operation code above 5 or formats other than 7 and 8.
int32_t bitmapThreshold(Canvas* source, Canvas* destination, const player::SRECT& sourceRect,
                        player::SPOINT destinationPoint, uint32_t threshold, uint32_t colour, uint32_t mask,
                        int32_t operation, bool copySource);

// One row of threshold: threshold is already masked. Answers the matches.
// Four words a step in SSE2 where the host has it, without a branch on the
// pixels; bit-equal to the reference, which tests each pixel in turn.
struct ThresholdTest {
  uint32_t threshold, colour, mask;
  int32_t operation;
  bool copySource;
};
int32_t thresholdRow(const uint32_t* from, uint32_t* to, int32_t count, const ThresholdTest& test);
int32_t thresholdRowReference(const uint32_t* from, uint32_t* to, int32_t count, const ThresholdTest& test);

// Applies the colour transform to rect of the canvas (nothing for the
// identity); colorTransformPixels is the body, on a locked canvas and a
// rectangle inside it.
void bitmapColorTransform(Canvas* canvas, const player::SRECT& rect, const player::ColorTransform& transform);
void colorTransformPixels(Canvas* canvas, const player::SRECT& rect, const player::ColorTransform& transform);

}  // namespace render
