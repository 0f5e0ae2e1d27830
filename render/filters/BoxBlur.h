// The one-dimensional box blur the blur filter and the drop-shadow family's
// masks are made with, and the strip subtraction their area arithmetic
// shares.
//
// A pass is a running-sum box filter of fractional width b over a line,
// with the line's end pixels repeated outward: for each channel the output
// is floor(sum / m) where sum = e·(p[k-h] + … + p[k+h]) + l·(p[k-h-1] +
// p[k+h+1]) and m = e·(2h + 1) + 2l (e the sub-pixel scale, h and l the
// whole and fractional half-width). The k-th output pixel of line j goes to
// destination row k, column j (transposed), so two calls blur both
// directions and leave the image upright.
//
// Invariant: the cost per pixel does not depend on the width; every sum
// fits its 16-bit lane, so the channels never carry into each other.
#pragma once

#include <cstddef>
#include <cstdint>

#include "render/geometry/Geometry.h"

namespace render {

// 32-bit premultiplied pixels, four channels; an output whose alpha sum is
// 0 is written as 0. b is cut to 254 and to half the count; b ≤ 1 copies
// the lines (transposed); 0 passes write nothing. False (nothing written)
// when its two line buffers cannot be had.
bool boxBlurPass(const uint8_t* src, ptrdiff_t srcRowStep, uint8_t* dst, ptrdiff_t dstRowStep, int32_t count,
                 int32_t lines, double width, int32_t passes);
// The same on one byte per pixel, with twice the sub-pixel scale.
bool boxBlurPassBytes(const uint8_t* src, ptrdiff_t srcRowStep, uint8_t* dst, ptrdiff_t dstRowStep,
                      int32_t count, int32_t lines, double width, int32_t passes);

// The parts of q outside k, when they overlap (touching edges count): the
// strip left of k and the one right of it (q's full height), then the ones
// above and below it (the overlap of the x ranges); only non-empty strips.
// q alone when they do not overlap. Answers the count (0 to 4).
int32_t rectSubtract(const player::SRECT& k, const player::SRECT& q, player::SRECT out[4]);

}  // namespace render
