// BlockHalver: the halving steps shared by mip regeneration and reduced
// decoding: one level row from 2^halvings source rows of any bitmap format.
//
// Invariant: the scratch rows hold columns << (2 * halvings - 2) pixels, the
// output of the first step, which every later step fits in.
#pragma once

#include <cstdint>
#include <vector>

#include "render/bitmap/SBitmapCore.h"

namespace render {

class BlockHalver {
 public:
  // `columns` is the count of level pixels each call produces.
  BlockHalver(int32_t halvings, int32_t columns);
  void halve(const uint8_t* from, int32_t fromRowBytes, int32_t fromFormat, const BitmapColorTable* palette,
             uint32_t* out);

 private:
  int32_t m_halvings;
  int32_t m_columns;
  std::vector<uint32_t> m_scratch[2];
};

}  // namespace render
