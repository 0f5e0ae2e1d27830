// The coordinate walks (see StageCoordinates.h). They never write a matrix.
// Objects are walked as drawn straight up to the first one with a 3D
// transform: there the point goes through that object's projection (to the
// stage) or is carried back onto its plane (from the stage), and the walk
// ends. Cached-surface matrices are not applied.
#include "player/core/StageCoordinates.h"

#include <cmath>
#include <cstring>

#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/display/Viewport3D.h"

namespace player {

namespace {

// The object's matrices upward from it, stopping before the list's root or
// at the first node with a 3D transform, which is answered (null: none).
SObject* walkTo3D(SObject* object, DisplayList* list, MATRIX* acc) {
  SObject* root = list ? list->root() : nullptr;
  if (list && object == root) return nullptr;
  for (SObject* node = object; node && node != root; node = node->parent()) {
    if (node->has3DTransform()) return node;
    *acc = matrixConcatenated(*acc, node->matrix());
  }
  return nullptr;
}

MATRIX inverseOrIdentity(const PlayerVersion* version, const MATRIX& m) {
  MATRIX inverse;
  if (!matrixInvert(m, &inverse, version)) matrixSetIdentity(&inverse, version);
  return inverse;
}

}  // namespace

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

SPOINT viewPixelOfStage(const DisplayList* list, SPOINT point) {
  if (!list) return {point.x / 20, point.y / 20};
  MATRIX device;
  list->getDeviceMatrix(&device);
  SPOINT pixel;
  matrixTransformPoint(device, point, &pixel);
  return pixel;
}

SPOINT stageTwipsOfPixel(const DisplayList* list, double x, double y) {
  const double a = list ? matrixGetA(list->m_stageMatrix) : 0;
  const double d = list ? matrixGetD(list->m_stageMatrix) : 0;
  if (!(std::fabs(a) > 0) || !(std::fabs(d) > 0)) return {roundToInt(x * 20), roundToInt(y * 20)};
  const double f = list->m_raster.m_antialiasFactor;
  return {roundToInt((x * f - list->m_stageMatrix.tx) / a), roundToInt((y * f - list->m_stageMatrix.ty) / d)};
}

MATRIX matrixToStage(const PlayerVersion* version, SObject* object) {
  return chainToStage(version, object, object->getDisplayList());
}

void localToGlobal(const PlayerVersion* version, SObject* object, SPOINT* point, bool toDevice) {
  DisplayList* list = object->getDisplayList();
  MATRIX acc;
  matrixSetIdentity(&acc, version);
  if (SObject* node = walkTo3D(object, list, &acc)) {
    // Into the 3D object's space, then through its projection to device
    // sub-pixels; the stage point is that in device pixels, mapped back.
    matrixTransformPoint(acc, *point, point);
    Viewport3D* viewport = node->findViewport3D();
    Matrix3D m;
    node->getMatrix3D(&m, nullptr, viewport);
    matrix3DProjectPoint(m, *point, point, viewport ? &viewport->projection : nullptr);
    if (toDevice) return;
    const double k = viewport ? 1.0 / double(viewport->factor) : 0.25;
    const SPOINT pixels{int32_t(std::lrint(k * point->x)), int32_t(std::lrint(k * point->y))};
    matrixTransformPoint(inverseOrIdentity(version, deviceMatrixOf(version, list)), pixels, point);
    return;
  }
  if (toDevice && list) acc = matrixConcatenated(acc, deviceMatrixOf(version, list));
  matrixTransformPoint(acc, *point, point);
}

void globalToLocal(const PlayerVersion* version, SObject* object, SPOINT* point, bool fromDevice) {
  DisplayList* list = object->getDisplayList();
  MATRIX acc;
  matrixSetIdentity(&acc, version);
  if (SObject* node = walkTo3D(object, list, &acc)) {
    // The stage point onto the 3D object's plane, then down the 2D chain
    // below it; a plane seen edge on leaves the stage point.
    SPOINT stage = *point;
    if (fromDevice)
      matrixTransformPoint(inverseOrIdentity(version, deviceMatrixOf(version, list)), *point, &stage);
    FloatPoint local{float(stage.x) / 20.0f, float(stage.y) / 20.0f};
    if (unprojectToLocalPlane(node, local, &local))
      stage = {int32_t(std::lround(local.x * 20.0f)), int32_t(std::lround(local.y * 20.0f))};
    MATRIX inverse;
    if (matrixInvert(acc, &inverse, version)) matrixTransformPoint(inverse, stage, &stage);
    *point = stage;
    return;
  }
  if (fromDevice) acc = matrixConcatenated(acc, deviceMatrixOf(version, list));
  MATRIX inverse;
  if (matrixInvert(acc, &inverse, version)) matrixTransformPoint(inverse, *point, point);
}

namespace {

// Seven words without padding: equal words are equal matrices, compared
// at once rather than field by field (the cache test runs every event).
static_assert(sizeof(MATRIX) == 7 * sizeof(int32_t));
bool sameMatrix(const MATRIX& x, const MATRIX& y) { return std::memcmp(&x, &y, sizeof(MATRIX)) == 0; }

}  // namespace

template <class Visit>
bool ChainInverseCache::walkChain(SObject* object, DisplayList* list, bool fromDevice,
                                  const PlayerVersion* version, Visit&& visit) {
  SObject* root = list ? list->root() : nullptr;
  for (SObject* node = object; node && node != root; node = node->parent()) {
    if (node->has3DTransform() || !visit(node->matrix())) return false;
  }
  return !fromDevice || visit(deviceMatrixOf(version, list));
}

bool ChainInverseCache::matches(const PlayerVersion* version, SObject* object, DisplayList* list,
                                bool fromDevice) {
  if (!m_filled || version != m_version) return false;
  size_t n = 0;
  const bool walked = walkChain(object, list, fromDevice, version, [&](const MATRIX& m) {
    return n < m_chain.size() && sameMatrix(m, m_chain[n++]);
  });
  return walked && n == m_chain.size();
}

bool ChainInverseCache::refill(const PlayerVersion* version, SObject* object, DisplayList* list,
                               bool fromDevice) {
  m_filled = false;
  m_chain.clear();
  if (!walkChain(object, list, fromDevice, version, [&](const MATRIX& m) {
        m_chain.push_back(m);
        return true;
      }))
    return false;
  MATRIX acc;
  matrixSetIdentity(&acc, version);
  for (const MATRIX& m : m_chain) acc = matrixConcatenated(acc, m);
  m_invertible = matrixInvert(acc, &m_inverse, version);
  m_version = version;
  m_filled = true;
  return true;
}

void ChainInverseCache::globalToLocal(const PlayerVersion* version, SObject* object, SPOINT* point,
                                      bool fromDevice) {
  DisplayList* list = object->getDisplayList();
  if (!matches(version, object, list, fromDevice) && !refill(version, object, list, fromDevice)) {
    player::globalToLocal(version, object, point, fromDevice);
    return;
  }
  if (m_invertible) matrixTransformPoint(m_inverse, *point, point);
}

}  // namespace player
