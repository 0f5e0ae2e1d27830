// Where a nested item of a text-engine line starts when the line is drawn
// with device fonts: the current origin plus the pen offset turned by the
// current orientation, a count of quarter turns. Each quarter turn maps an
// offset (dx, dy) to (-dy, dx) in the layout core's own coordinates.
//
// Invariant: the inputs are taken as values, so the outputs may be the very
// variables that held the origin; an orientation outside 0 to 3 writes
// nothing.
#pragma once

#include <cstdint>

namespace host {

// context is the caller's walk state; it is not used.
inline void placeTurnedOffset(void* context, int32_t x, int32_t y, int32_t orientation, int32_t dx,
                              int32_t dy, int32_t* outX, int32_t* outY) {
  (void)context;
  switch (orientation) {
    case 0:
      *outX = x + dx, *outY = y + dy;
      return;
    case 1:
      *outX = x - dy, *outY = y + dx;
      return;
    case 2:
      *outX = x - dx, *outY = y - dy;
      return;
    case 3:
      *outX = x + dy, *outY = y - dx;
      return;
    default:
      return;
  }
}

}  // namespace host
