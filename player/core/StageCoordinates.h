// The coordinate walks between a display object's space and the stage
// (twips), or the device: what the player's coordinate conversions and the
// pointer input's drags share. The walks stop before the root of the
// object's display list (its own matrix is not applied); an object on no
// list walks its whole parent chain and has no device matrix. The first
// object with a 3D transform on the way ends the walk through its
// projection. The version answers the matrix form (null: the fixed form).
#pragma once

#include <vector>

#include "render/geometry/Geometry.h"

namespace player {

class DisplayList;
class SObject;

// The object's matrices from itself up to, not including, the list's root.
MATRIX chainToStage(const PlayerVersion* version, SObject* object, DisplayList* list);
// The list's device matrix (identity without a list).
MATRIX deviceMatrixOf(const PlayerVersion* version, DisplayList* list);
// The two ways between the stage and the view's pixels, both through the
// list's fit of the stage into the view (scaled, letterboxed or panned).
// A stage point in twips as the whole view pixel it falls in, through the
// device matrix; without a list a pixel is 20 twips.
SPOINT viewPixelOfStage(const DisplayList* list, SPOINT point);
// A content pixel (of the canvas the stage is drawn into) as stage twips,
// through the inverse of the stage matrix, rounded to whole twips. The
// matrix maps twips to the rasterizer's sub-pixels, the antialias factor a
// pixel; it only scales and moves. Without a list, or with a matrix that
// cannot be undone, a pixel is 20 twips.
SPOINT stageTwipsOfPixel(const DisplayList* list, double x, double y);
// The matrices from the object up to, not including, its list's root.
MATRIX matrixToStage(const PlayerVersion* version, SObject* object);
void localToGlobal(const PlayerVersion* version, SObject* object, SPOINT* point, bool toDevice);
// A singular chain leaves the point as it is.
void globalToLocal(const PlayerVersion* version, SObject* object, SPOINT* point, bool fromDevice);

// globalToLocal that keeps the inverse of the last 2D chain it walked with
// the matrices it came from (the object's first, the device matrix last
// when asked) and the version. The inverse depends on nothing else, so a
// walk that meets the same matrices again reuses it whatever objects carry
// them, and a changed, added or removed matrix anywhere on the way makes
// it again: the answers are those of globalToLocal. A chain with a 3D
// object goes through globalToLocal uncached. One per player, on its thread.
class ChainInverseCache {
 public:
  void globalToLocal(const PlayerVersion* version, SObject* object, SPOINT* point, bool fromDevice);

 private:
  // Walks the chain as globalToLocal does and calls visit with each matrix
  // in order; false at a 3D object or when visit answers false.
  template <class Visit>
  static bool walkChain(SObject* object, DisplayList* list, bool fromDevice, const PlayerVersion* version,
                        Visit&& visit);
  bool matches(const PlayerVersion* version, SObject* object, DisplayList* list, bool fromDevice);
  bool refill(const PlayerVersion* version, SObject* object, DisplayList* list, bool fromDevice);

  std::vector<MATRIX> m_chain;
  const PlayerVersion* m_version = nullptr;
  MATRIX m_inverse{};
  bool m_filled = false;
  bool m_invertible = false;
};

}  // namespace player
