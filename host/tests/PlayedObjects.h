// What the play tests read back from a played movie: a pixel of a frame's
// canvas and a display object's child at a depth.
#pragma once

#include <cstdint>

#include "player/display/SObject.h"
#include "render/raster/Canvas.h"

namespace player::test {

// The 32-bit pixel at (x, y) of a canvas, rows top down.
inline uint32_t pixelAt(render::Canvas& canvas, int32_t x, int32_t y) {
  const auto* row = static_cast<const uint8_t*>(canvas.getBits()) + y * canvas.getRowBytes();
  return reinterpret_cast<const uint32_t*>(row)[x];
}

// The first child of parent at depth, or null.
inline SObject* childAt(SObject* parent, int32_t depth) {
  for (SObject* child = parent->firstChild(); child; child = child->nextSibling()) {
    if (child->depth() == depth) return child;
  }
  return nullptr;
}

}  // namespace player::test
