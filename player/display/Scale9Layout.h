// Scale9Layout: the piecewise-affine mapping that draws an object with a
// scale-9 grid so that scaling stretches only the middle of the grid. A
// point goes through the before matrix (a descendant's space into the grid
// owner's), then through the slice matrix of the grid cell it falls in,
// then through the after matrix (the parent's device matrix when the
// layout was made).
//
// Invariant: slices[row * 3 + column] maps the cell's source rectangle of
// the owner's bounds onto its target rectangle; a point on a grid line
// belongs to the outer cell (column 0 on xmin, column 2 on xmax).
#pragma once

#include <cstdint>

#include "render/geometry/Geometry.h"

namespace player {

struct Scale9Layout {
  // Grid empty, nine identity slices and before matrix in the player's
  // form, after a copy of the given matrix.
  void init(const PlayerVersion* player, const MATRIX& afterMatrix);
  // 0 ... 8: row * 3 + column of the cell the point falls in.
  static int32_t sliceIndex(const SRECT& grid, const SPOINT& point);
  // after(slice(before(p))), the slice chosen from before(p).
  void mapPoint(const SPOINT& in, SPOINT* out) const;
  // The same in float arithmetic; the slice is chosen from before(p)
  // rounded to nearest.
  void mapPointFloat(const FloatPoint& in, FloatPoint* out) const;
  // The length through the before and then the after matrix.
  int32_t transformLength(int32_t length) const;

  SRECT grid;
  MATRIX slices[9];
  MATRIX after;
  MATRIX before;
};

}  // namespace player
