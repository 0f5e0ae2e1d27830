// The 3D branch of DisplayObject's property protocol. A 3D node keeps a
// 4x4 float matrix in its surface's 3D state (translation in twips) in
// place of its 2D matrix; position, rotation, scale and size are served
// from it. Rotations (degrees) and scales are read from a cached
// decomposition of the matrix, so that setting one keeps the others exactly
// (a scale keeps its sign, setting a rotation twice to one value leaves the
// matrix as it was); the matrix is rebuilt from the cache in one order:
// points are scaled, rotated about x, then y, then z, and translated.
//
// Invariant: a matrix that cannot be decomposed reads rotations 0 and
// scales 1, and the setters that need its decomposition leave it as it is.
#include <cmath>

#include "player/core/DisplayProperties.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/geom/Matrix3DClasses.h"
#include "player/core/PlayerParts.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

namespace velmora {

namespace {

constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kRadiansToDegrees = 57.29577951308232;
// The smallest scale a setter stores: a hundred times the smallest normal
// float, so a scale is never exactly 0.
constexpr double kSmallestScale = 1.175494351e-36;
// The character kind of text fields, whose size stays with the 2D code.
constexpr int32_t kTextFieldKind = 9;

// The cached rotations and scales of the matrix, marked valid; false (the
// cache as it was) for a matrix that cannot be decomposed.
bool decompose(player::SurfaceThreeD* state) {
  player::Vector4 t, euler, scale;
  if (!player::matrix3DDecomposeEuler(state->matrix, &t, &euler, &scale)) return false;
  state->rotationX = double(euler.x) * kRadiansToDegrees;
  state->rotationY = double(euler.y) * kRadiansToDegrees;
  state->rotationZ = double(euler.z) * kRadiansToDegrees;
  state->scaleX = scale.x, state->scaleY = scale.y, state->scaleZ = scale.z;
  state->decompositionValid = 1;
  return true;
}

// The cache made valid, decomposing when it is not.
bool ensureDecomposed(player::SurfaceThreeD* state) { return state->decompositionValid || decompose(state); }

// The matrix rebuilt from the cache, the translation kept.
void recompose(player::SurfaceThreeD* state) {
  const float* t = state->matrix.m[3];
  player::Matrix3D m;
  player::matrix3DSetTranslation(&m, t[0], t[1], t[2], true);
  const double angles[3] = {state->rotationZ, state->rotationY, state->rotationX};
  for (int k = 0; k < 3; ++k)
    player::matrix3DPrependAxisRotation(&m, 2 - k, double(float(angles[k] * kDegreesToRadians)));
  player::matrix3DPrependScale(&m, float(state->scaleX), float(state->scaleY), float(state->scaleZ), false);
  state->matrix = m;
}

double& cachedRotation(player::SurfaceThreeD* state, int32_t index) {
  if (index == DisplayObject::kRotationX) return state->rotationX;
  if (index == DisplayObject::kRotationY) return state->rotationY;
  return state->rotationZ;
}

double& cachedScale(player::SurfaceThreeD* state, int32_t index) {
  if (index == DisplayObject::kScaleX) return state->scaleX;
  if (index == DisplayObject::kScaleY) return state->scaleY;
  return state->scaleZ;
}

int32_t translationColumn(int32_t index) {
  return index == DisplayObject::kX ? 0 : index == DisplayObject::kY ? 1 : 2;
}

// The node's extent on the axis of width or height in its parent's space, in twips.
int32_t parentExtent(player::SObject* node, int32_t index) {
  player::SRECT bounds;
  node->getBounds(&bounds, false, false);
  if (player::rectIsEmpty(bounds)) return 0;
  return index == DisplayObject::kWidth ? bounds.xmax - bounds.xmin : bounds.ymax - bounds.ymin;
}

}  // namespace

player::SurfaceThreeD* DisplayObject::threeDState() const {
  if (!is3D()) return nullptr;
  return m_coreObject->props().surface->m_surface3D.get();
}

player::SurfaceThreeD* DisplayObject::getSurface3D(bool invalidate) {
  player::SObject* node = m_coreObject;
  if (!node) return nullptr;
  const coreplayer::Surface* surface = node->props().surface;
  if (!surface || !surface->m_surface3D) {
    node->enable3D();
    node->setFlags(player::kNotTimelineControlled);
    node->propagate3DChange(node->find3DAncestor());
    surface = node->props().surface;
  }
  if (!surface) return nullptr;
  if (invalidate) {
    node->invalidate(player::kChanged);
    node->setFlags(player::kNotTimelineControlled);
  }
  return surface->m_surface3D.get();
}

Matrix3DObject* DisplayObject::boundMatrix3D() const {
  return m_coreObject ? dynamic_cast<Matrix3DObject*>(m_coreObject->props().matrix3D) : nullptr;
}

double DisplayObject::get3DProperty(int32_t index) {
  player::SurfaceThreeD* state = threeDState();
  switch (index) {
    case kX:
    case kY:
    case kZ:
      return double(state->matrix.m[3][translationColumn(index)] / 20.0f);
    case kWidth:
    case kHeight:
      return parentExtent(m_coreObject, index) / 20.0;
    default:
      if (!ensureDecomposed(state)) return 0;
      return cachedRotation(state, index == kRotation ? kRotationZ : index);
  }
}

double DisplayObject::get3DScale(int32_t index) {
  player::SurfaceThreeD* state = threeDState();
  if (!ensureDecomposed(state)) return 1;
  return cachedScale(state, index);
}

void DisplayObject::set3DProperty(int32_t index, double value) {
  if ((index == kWidth || index == kHeight) && m_coreObject->kind() == kTextFieldKind) {
    playerCore()->parts().displayProperties.setDisplayProperty(m_coreObject, index, value);
    return;
  }
  player::SurfaceThreeD* state = getSurface3D(true);
  if (!state) return;
  if (std::isnan(value)) value = 0;
  switch (index) {
    case kX:
    case kY:
    case kZ:
      state->matrix.m[3][translationColumn(index)] = float(value * 20);
      break;
    case kWidth:
    case kHeight:
      set3DSize(state, index, value);
      break;
    default:
      if (!ensureDecomposed(state)) return;
      cachedRotation(state, index == kRotation ? kRotationZ : index) = value;
      recompose(state);
      break;
  }
  if (Matrix3DObject* bound = boundMatrix3D()) bound->pullFromOwner();
}

// The scale of the axis set so that the extent becomes the value, the
// rotation, translation and other two scales kept.
void DisplayObject::set3DSize(player::SurfaceThreeD* state, int32_t index, double value) {
  player::Vector4 t, scale;
  player::Matrix3D rotation;
  if (!player::matrix3DDecompose(state->matrix, &t, &rotation, &scale)) return;
  state->matrix = rotation;
  player::matrix3DSetTranslation(&state->matrix, t.x, t.y, t.z, false);
  const int32_t extent = parentExtent(m_coreObject, index);
  const float axisScale = extent == 0 ? 0.0f : float(value * 20 / extent);
  if (index == kWidth) scale.x = axisScale;
  else scale.y = axisScale;
  state->matrix = rotation;
  player::matrix3DPrependScale(&state->matrix, scale.x, scale.y, scale.z, false);
  player::matrix3DSetTranslation(&state->matrix, t.x, t.y, t.z, false);
  state->decompositionValid = 0;
  if (player::DisplayList* list = m_coreObject->getDisplayList()) list->refreshFocusRectFor(m_coreObject);
}

void DisplayObject::set3DScale(int32_t index, double value) {
  player::SurfaceThreeD* state = getSurface3D(true);
  if (!state) return;
  if (std::isnan(value) || std::fabs(value) < kSmallestScale) value = kSmallestScale;
  if (!ensureDecomposed(state)) return;
  cachedScale(state, index) = value;
  recompose(state);
  if (Matrix3DObject* bound = boundMatrix3D()) bound->pullFromOwner();
}

}  // namespace velmora
