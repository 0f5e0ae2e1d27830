// The bitmap operations driven by the seeded generator of BitmapNumeric.h:
// noise (random channel values), perlinNoise (fractal or turbulent
// gradient noise after the turbulence function of SVG's feTurbulence) and
// pixelDissolve (a rectangle's pixels copied or filled in the order of a
// maximal-length shift register, which visits each pixel once).
//
// Invariant: the generator, the order in which it is drawn and every
// rounding are fixed (doubles in the written order, no contraction,
// rounding to nearest even), so a seed gives the same pixels on every
// host; script values (seeds, octave counts, offsets, pixel counts) never
// make a walk read outside its buffers or run without bound.
#pragma once

#include <cstdint>
#include <span>

#include "render/geometry/Geometry.h"

namespace render {

class Canvas;
class RasterPlayer;

// Channel options of noise and perlinNoise.
inline constexpr int32_t kNoiseRed = 1, kNoiseGreen = 2, kNoiseBlue = 4, kNoiseAlpha = 8;

// Random channel values between low and high (cut to 0 .. 255, high at
// least low) over rect; alpha is drawn only on a premultiplied (format 8)
// canvas. Nothing when the canvas has no backing or cannot be locked.
void bitmapNoise(Canvas* canvas, const player::SRECT& rect, int32_t seed, uint32_t low, uint32_t high,
                 int32_t channelOptions, bool grayscale);

// Perlin noise over rect with base frequencies 1 / baseX and 1 / baseY,
// numOctaves octaves (cut to 0 .. 255) whose pixel offsets come from the
// spans (a missing entry is 0). False when the canvas has no backing or
// cannot be locked.
bool bitmapPerlinNoise(Canvas* canvas, const player::SRECT& rect, double baseX, double baseY,
                       int32_t numOctaves, int32_t seed, bool stitch, bool fractalNoise,
                       int32_t channelOptions, bool grayscale, std::span<const double> offsetsX,
                       std::span<const double> offsetsY);

// Copies numPixels pixels of sourceRect to the rectangle of its size at
// destinationPoint (or, within one canvas, sets them to fillColour), in
// the shift register's order from seed (the register's tap when 0). A
// source of another format is first copied into a canvas that player makes.
// Answers the state to pass as the next seed, which continues the walk; the
// seed itself when nothing could be done.
int32_t bitmapPixelDissolve(Canvas* source, const player::SRECT& sourceRect, Canvas* destination,
                            player::SPOINT destinationPoint, int32_t seed, int32_t numPixels,
                            uint32_t fillColour, RasterPlayer* player);

}  // namespace render
