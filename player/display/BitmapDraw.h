// Drawing a whole bitmap into a canvas through an affine matrix: the step
// behind BitmapData.draw of a BitmapData and the texture and resampled
// copies of bitmaps. Nothing is copied pixel by pixel: the bitmap's outline
// is transformed into one quad of at most four straight edges with one
// bitmap fill, so scaling, rotation, smoothing, colour transforms and blend
// modes behave exactly as for bitmaps on the stage.
//
// Invariant: one raster pass per draw, painted only inside the clip; the
// destination core announces exactly the transformed outline cut to the
// clip, in destination pixels.
#pragma once

#include <cstdint>

#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"

namespace render {
class BitmapDataCore;
class Canvas;
class RasterPlayer;
class SBitmapCore;
struct LayerRecord;
}  // namespace render

namespace player {

// What BitmapData.draw hands down. matrix maps source twips to destination
// device sub-pixels (pixels x the anti-alias factor); blend is the blend
// layer of a mode other than normal, or null.
struct BitmapDrawParams {
  MATRIX matrix;
  ColorTransform colourTransform;
  render::LayerRecord* blend = nullptr;
};

// Draws source into the canvas under params, painting only inside clipRect
// (pixels); smoothing samples bilinearly. Nothing is drawn when the quad
// has no side that is not horizontal.
void drawCoreIntoCanvas(render::RasterPlayer* player, render::Canvas* canvas, render::SBitmapCore* source,
                        const BitmapDrawParams& params, const SRECT& clipRect, bool smoothing,
                        int32_t antialiasFactor);

// BitmapData.draw of a BitmapData: draws source's pixels (or the library
// bitmap it still shows, marked used in the cache, without giving it its
// own copy) into destination and announces the changed rectangle.
int32_t drawBitmapIntoBitmap(render::BitmapDataCore* destination, render::BitmapDataCore* source,
                             const BitmapDrawParams& params, const SRECT& clipRect, bool smoothing,
                             int32_t antialiasFactor);

}  // namespace player
