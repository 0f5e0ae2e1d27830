// Dequantisation and the 8 x 8 inverse transform of a VP6 block, chosen by
// the block's transform selector: 1 fills the block with its dequantised
// DC, 0 and 2..10 run the reduced transform (only the first ten zigzag
// positions can be non-zero, all inside the top-left 4 x 4), above 10 the
// full one. Both transforms are the VP3 integer inverse DCT with 16-bit
// intermediates; the reduced one skips rows that are zero by construction,
// so it gives exactly the full transform's result.
#pragma once

#include <array>
#include <cstdint>

namespace media::vp6 {

// Zigzag index to raster index of an 8 x 8 block.
extern const std::array<uint8_t, 64> kVp6ZigzagToRaster;

// Dequantisation factors of a quantiser 0..63 (the same for both plane
// types): 4 x DCQ[q] and 4 x ACQ[q].
struct Vp6Dequantisation {
  int16_t dcFactor = 0;
  int16_t acFactor = 0;
};
Vp6Dequantisation vp6Dequantisation(int quantiser);

// Dequantises coefficients (zigzag order), transforms them by selector and
// writes the residual block (raster order); the coefficients are cleared.
void vp6DequantiseAndTransform(std::array<int16_t, 64>& coefficients, int selector,
                               const Vp6Dequantisation& factors, std::array<int16_t, 64>& residual);

// The full inverse transform of dequantised coefficients in raster order.
void vp6InverseTransform(const std::array<int16_t, 64>& input, std::array<int16_t, 64>& output);

}  // namespace media::vp6
