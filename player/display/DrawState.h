// The state a walk hands from a parent to its children: the matrix to the
// device, the colour transform and the open blend layers.
//
// Invariant: the matrix maps the object's space to device sub-pixels of the
// target the walk draws into.
#pragma once

#include "render/geometry/Color.h"
#include "render/geometry/Geometry.h"

namespace render {
struct LayerRecord;
}

namespace player {

struct DrawState {
  MATRIX matrix{0x10000, 0, 0, 0x10000, 0, 0, kFixedForm};
  ColorTransform colorTransform{};
  render::LayerRecord* blendLayers = nullptr;
};

// Identity matrix of the player's form, identity colour transform, no layers.
void drawStateSetIdentity(DrawState* state, const PlayerVersion* player);

}  // namespace player
