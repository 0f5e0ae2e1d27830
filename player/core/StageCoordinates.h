// The coordinate walks between a display object's space and the stage
// (twips), or the device: what the player's coordinate conversions and the
// pointer input's drags share. The walks stop before the root of the
// object's display list (its own matrix is not applied); an object on no
// list walks its whole parent chain and has no device matrix. The first
// object with a 3D transform on the way ends the walk through its
// projection. The version answers the matrix form (null: the fixed form).
#pragma once

#include "render/geometry/Geometry.h"

namespace player {

class DisplayList;
class SObject;

// The object's matrices from itself up to, not including, the list's root.
MATRIX chainToStage(const PlayerVersion* version, SObject* object, DisplayList* list);
// The list's device matrix (identity without a list).
MATRIX deviceMatrixOf(const PlayerVersion* version, DisplayList* list);
// The matrices from the object up to, not including, its list's root.
MATRIX matrixToStage(const PlayerVersion* version, SObject* object);
void localToGlobal(const PlayerVersion* version, SObject* object, SPOINT* point, bool toDevice);
// A singular chain leaves the point as it is.
void globalToLocal(const PlayerVersion* version, SObject* object, SPOINT* point, bool fromDevice);

}  // namespace player
