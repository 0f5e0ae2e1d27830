// BitmapData.draw of a display object: the object and its subtree drawn as
// the root of a display list whose canvas is the bitmap's, under a script
// matrix and inside a clip, and the snapshot that keeps the stage's own
// render untouched by it.
//
// Invariant: whatever path the draw leaves by (a refusal, empty bounds, a
// quit request, an out-of-memory unwind), the object's matrix, colour
// transform, blend mode and visibility, its target surface, the list's
// stage matrix and raster context, the root surface's pixel format and
// offscreen flag, the draw-nesting counter and every snapshot record are put
// back; only the cached surfaces of the subtree are left to redraw at the
// next pass, and the bitmap announces the drawn rectangle.
#pragma once

#include <cstdint>
#include <vector>

#include "player/display/BitmapDraw.h"
#include "render/geometry/Geometry.h"

namespace render {
class BitmapDataCore;
}

namespace player {

class DrawAccessPolicy;
class SecurityContext;
class SObject;
struct DrawAccessError;

// What a bitmap draw saves of one object of the subtree
// (SObject::saveDrawSnapshot); restoring writes back the device bounds and
// flags, sets each target back to its parent's child target and a valid
// surface's rectangles (held only when surfaceSaved), and marks every
// active surface for recompute with its object invalidated.
struct DrawSnapshotRecord {
  SRECT deviceBounds;
  uint32_t flags;
  bool surfaceSaved;
  SRECT compositeBounds;
  SRECT surfaceDeviceBounds;
  MATRIX childMatrix;
  int32_t originX, originY;
};

// Draws object into the core's canvas: the params' matrix maps the
// object's twips to the bitmap's device sub-pixels (pixels times the
// anti-alias factor of the list that shows it); their colour transform and
// blend mode stand in for the object's own, so the object is coloured by
// the one and composited onto the bitmap's pixels by the other. clipRect is
// in the bitmap's pixels. 0 after drawing (also when there was nothing to
// draw), -5 when the caller may not read some object of the subtree (error
// filled, nothing drawn or changed).
int32_t drawDisplayObject(render::BitmapDataCore* core, DrawAccessPolicy& policy, SecurityContext* caller,
                          SObject* object, const BitmapDrawParams& params, const SRECT& clipRect,
                          DrawAccessError* error);

}  // namespace player
