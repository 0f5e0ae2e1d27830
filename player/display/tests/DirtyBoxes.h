// Rectangles as (xmin, xmax, ymin, ymax) boxes, so the drawing-target tests
// compare dirty lists with one EXPECT_EQ.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "player/display/SubDisp.h"

namespace player::test {

using Box = std::array<int32_t, 4>;

inline Box box(const SRECT& r) { return {r.xmin, r.xmax, r.ymin, r.ymax}; }

inline std::vector<Box> boxes(const std::vector<SRECT>& rects) {
  std::vector<Box> out;
  for (const SRECT& r : rects) out.push_back(box(r));
  return out;
}

// The target's dirty rectangles in order.
inline std::vector<Box> dirtyList(const SubDisp& target) {
  return boxes({target.m_dirtyRects, target.m_dirtyRects + target.m_dirtyCount});
}

}  // namespace player::test
