// The coordinate walks (see StageCoordinates.h). They never write a matrix,
// and objects are walked as drawn straight: cached-surface matrices and 3D
// projections are not applied until those land.
#include "player/core/StageCoordinates.h"

#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

namespace player {

MATRIX chainToStage(const PlayerVersion* version, SObject* object, DisplayList* list) {
  MATRIX acc;
  matrixSetIdentity(&acc, version);
  SObject* root = list ? list->root() : nullptr;
  for (SObject* node = object; node && node != root; node = node->parent())
    acc = matrixConcatenated(acc, node->matrix());
  return acc;
}

MATRIX deviceMatrixOf(const PlayerVersion* version, DisplayList* list) {
  MATRIX m;
  if (list) list->getDeviceMatrix(&m);
  else matrixSetIdentity(&m, version);
  return m;
}

MATRIX matrixToStage(const PlayerVersion* version, SObject* object) {
  return chainToStage(version, object, object->getDisplayList());
}

void localToGlobal(const PlayerVersion* version, SObject* object, SPOINT* point, bool toDevice) {
  DisplayList* list = object->getDisplayList();
  MATRIX acc;
  matrixSetIdentity(&acc, version);
  if (!list || object != list->root()) acc = chainToStage(version, object, list);
  if (toDevice && list) acc = matrixConcatenated(acc, deviceMatrixOf(version, list));
  matrixTransformPoint(acc, *point, point);
}

void globalToLocal(const PlayerVersion* version, SObject* object, SPOINT* point, bool fromDevice) {
  DisplayList* list = object->getDisplayList();
  MATRIX acc;
  matrixSetIdentity(&acc, version);
  if (!list || object != list->root()) acc = chainToStage(version, object, list);
  if (fromDevice) acc = matrixConcatenated(acc, deviceMatrixOf(version, list));
  MATRIX inverse;
  if (matrixInvert(acc, &inverse, version)) matrixTransformPoint(inverse, *point, point);
}

}  // namespace player
