// The deblocking post-filter of the JPEG decoder: one plane of one component,
// image pixel (x, y) at plane column x + 8 and row y + 8, the size rounded up
// to a multiple of 8 plus a 24-pixel margin of repeated edge pixels.
//
// Invariant: each pass reads only its source buffer, so every block edge sees
// the unfiltered input of that pass; the image pixels are all rewritten by
// the second pass, the margins may hold anything afterwards.
#pragma once

#include <cstdint>

namespace media {

// The plane side for an image side: rounded up to a multiple of 8, plus 24.
inline int32_t deblockPlaneSide(int32_t side) { return (side + 31) & ~7; }

// Filters across the vertical block edges (plane into scratch, transposed),
// then across the horizontal ones (scratch back into the plane). `stride` is
// the plane width; the plane is 8 * blocksAcross by 8 * blocksDown.
void deblockPlane(int32_t stride, int32_t blocksAcross, int32_t blocksDown, uint8_t* plane, uint8_t* scratch,
                  int32_t strength);

}  // namespace media
