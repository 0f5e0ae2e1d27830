// One destination row of the drop-shadow family's last step: the blurred
// mask sampled bilinearly at the shadow offset (the bevel kinds: the
// sample at plus the offset less the one at minus it), the value's colour,
// and that colour composited by the inner, knockout, compositeSource and
// full flags over the row. DropShadowPass.cpp builds the inputs.
//
// Invariant: a sample whose 2 x 2 block is not wholly inside the mask
// reads 0, and nothing outside the mask, the row or the source row is
// read; shadowRow equals shadowRowReference bit for bit.
#pragma once

#include <cstdint>

namespace render {

// The mask over its area in source coordinates.
struct ShadowMask {
  const uint8_t* bytes;
  int64_t left, top, width, height;
  int32_t at(int64_t x, int64_t y) const { return bytes[(y - top) * width + (x - left)]; }
  bool holdsBlock(int64_t x, int64_t y) const {
    return x >= left && y >= top && x + 1 < left + width && y + 1 < top + height;
  }
};

// The bilinear weights of the sample's 2 x 2 block (they sum to 256).
struct ShadowWeights {
  int32_t a, b, c, d;
};

struct ShadowRowInputs {
  ShadowMask mask;
  ShadowWeights weights;
  int64_t dx, dy;               // the offset's whole pixels
  const uint32_t* valueColors;  // the colour of each value -255..255, at value + 255
  int64_t ownWidth;             // the source's own pixels on a row: 0..ownWidth
  bool bevel, ring, inner, knockout, compositeSource, full;
  bool sourceAlpha;  // the source has alpha (else it counts as opaque)
};

// Writes out[0..count): pixel i samples at source position (px + i, py)
// and composites with the source's own pixel qx + i of the row own (null
// when the row lies outside the source).
void shadowRow(const ShadowRowInputs& in, uint32_t* out, int32_t count, int64_t px, int64_t py, int64_t qx,
               const uint8_t* own);
// The same a pixel at a time, every test made for each pixel.
void shadowRowReference(const ShadowRowInputs& in, uint32_t* out, int32_t count, int64_t px, int64_t py,
                        int64_t qx, const uint8_t* own);

}  // namespace render
