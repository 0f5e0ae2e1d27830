// The 3D queries of a display node (whether it has a 3D transform at all
// is inline in SObject.h): its nearest 3D ancestor, the perspective
// projection it is seen through (its own, an ancestor's or the stage's,
// made on demand), its 4x4 transform into that projection's eye space, the
// pixel-to-device matrix of its list, the projected bounds of a subtree and
// the pass byte that splits a 3D object's draw.
//
// Invariant: eye space is device sub-pixels of the stage with the
// projection centre at x = y = 0 and the stage plane at z = focalLength;
// a 3D object's own matrix maps its twips into its 3D parent's twips.
#include <cmath>

#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/display/Viewport3D.h"

namespace player {
namespace {

Viewport3D* viewportOf(const SObject* object) {
  return dynamic_cast<Viewport3D*>(object->props().viewport3D);
}

// The projected corners of a rectangle (twips) in device sub-pixels.
SRECT projectRect(const Matrix3D& m, const SRECT& r, const Viewport3D& viewport) {
  SRECT out;
  rectSetEmpty(&out);
  for (int32_t i = 0; i < 4; ++i) {
    SPOINT p, q;
    rectGetPoint(r, i, &p);
    matrix3DProjectPoint(m, p, &q, &viewport.projection);
    rectIncludePoint(q, &out);
  }
  return out;
}

}  // namespace

int32_t SObject::pass3D() const {
  if (!has3DTransform()) return -1;
  return m_props->surface->m_surface3D->pass;
}

SObject* SObject::find3DAncestor() const {
  for (SObject* p = m_parent; p; p = p->m_parent) {
    if (p->has3DTransform()) return p;
  }
  return nullptr;
}

Viewport3D* SObject::findViewport3D() {
  const DisplayRoles::BitmapDrawProjection& drawn = host()->bitmapDrawProjection();
  for (SObject* p = this; p; p = p->m_parent) {
    if (Viewport3D* own = viewportOf(p)) return own;
    if (p == drawn.root && drawn.viewport) return drawn.viewport;
    if (p->m_kind == kStageCharacter) return p->createStageViewport3D();
  }
  return nullptr;
}

Viewport3D* SObject::createStageViewport3D() {
  SubDisp* target = m_targetSurface ? m_targetSurface : targetSurface();
  const float factor = float(std::max(1, target->antialiasFactor()));
  SRECT stage;
  if (!host()->timelineRole().timelineFrameRect(m_timeline, &stage) &&
      !(m_parent && host()->timelineRole().timelineFrameRect(m_parent->m_timeline, &stage)))
    stage = {0, 10000, 0, 10000};
  MATRIX pixels;
  pixelToDeviceMatrix(&pixels);
  auto* viewport = new Viewport3D(kDefaultFieldOfViewDegrees, pixels, factor, stage);
  viewport->compute(wrapSub(stage.xmax, stage.xmin), wrapSub(stage.ymax, stage.ymin), factor, pixels);
  setViewport3D(viewport);
  return viewport;
}

void SObject::pixelToDeviceMatrix(MATRIX* out) {
  DisplayList* list = getDisplayList();
  const int32_t factor = list ? list->m_raster.m_antialiasFactor : 2;
  MATRIX scale, device;
  matrixSetFloatScale(20.0f, 20.0f, &scale);
  if (list) {
    list->getDeviceMatrix(&device);
  } else {
    matrixSetIdentity(&device, host()->playerRole().rasterPlayer());
  }
  matrixConcat(&scale, &device, out);
  out->tx = wrapMul(out->tx, factor);
  out->ty = wrapMul(out->ty, factor);
}

bool SObject::getMatrix3D(Matrix3D* out, const SPOINT* point, Viewport3D* viewport) {
  matrix3DSetDiagonal(out, 1.0f);
  if (m_parent) return matrix3DInParent(out, point, viewport);
  if (!has3DTransform()) return false;
  const coreplayer::Surface* surface = m_props->surface;
  *out = surface->m_surface3D->matrix;
  const SubDisp* target = m_targetSurface;
  const float scale = float(target ? target->antialiasFactor() : 4) / 20.0f;
  for (int32_t row = 0; row < 3; ++row)
    for (int32_t k = 0; k < 4; ++k) out->m[row][k] = out->m[row][k] * scale;
  // Into the viewport's eye space, as for a 2D object and as the drawing
  // code places a 3D root: without it every point of a 3D stage's subtree
  // would sit at the eye and project onto the centre.
  if (viewport)
    matrix3DSetTranslation(out, -viewport->centreXScaled, -viewport->centreYScaled, viewport->focalLength,
                           false);
  return true;
}

bool SObject::matrix3DInParent(Matrix3D* out, const SPOINT* point, Viewport3D* viewport) {
  if (has3DTransform()) {
    // A 3D root (the propagation makes every ancestor of a 3D object 3D,
    // the stage included) answers with its own transform, as getMatrix3D does.
    if (!m_parent) return getMatrix3D(out, point, viewport);
    if (!m_parent->matrix3DInParent(out, point, viewport)) return false;
    const coreplayer::Surface* surface = m_props->surface;
    matrix3DMultiplyLeft(out, surface->m_surface3D->matrix);
    if (point && hasActiveSurfaceRenderState()) return rectContainsPoint(surface->m_deviceBounds, *point);
    return true;
  }
  int32_t factor = 4;
  float zScale = 0.2f;
  if (m_targetSurface) {
    factor = m_targetSurface->antialiasFactor();
    zScale = float(factor) / 20.0f;
  }
  DrawState chain;
  ancestorDrawState(this, &chain, false, false);
  MATRIX own = m_matrix, m;
  matrixConcat(&own, &chain.matrix, &m);
  if (const coreplayer::Surface* surface = m_props->surface;
      surface && (surface->m_state.flags & SURFACE_SCROLL_RECT)) {
    SPOINT shift;
    matrixDeltaTransformPoint(m, {surface->m_state.scrollX, surface->m_state.scrollY}, &shift);
    m.tx = wrapSub(m.tx, shift.x / factor * factor);
    m.ty = wrapSub(m.ty, shift.y / factor * factor);
  }
  if (!viewport) {
    matrix3DFrom2D(out, m, zScale);
    return true;
  }
  MATRIX pixels, inverse;
  pixelToDeviceMatrix(&pixels);
  if (matrixInvert(pixels, &inverse, host()->playerRole().rasterPlayer())) {
    MATRIX flat = m;
    matrixConcat(&flat, &inverse, &m);
  }
  matrix3DFrom2D(out, m, zScale);
  matrix3DSetTranslation(out, -viewport->centreXScaled, -viewport->centreYScaled, viewport->focalLength,
                         false);
  return true;
}

void SObject::projectedBounds(const MATRIX& parentMatrix, SRECT* boundsOut) {
  MATRIX own = m_matrix, parent = parentMatrix, m;
  matrixConcat(&own, &parent, &m);
  SRECT b;
  getBoundsWithMatrix(m, &b);
  if (!rectIsEmpty(b) && has3DTransform()) {
    if (Viewport3D* viewport = findViewport3D()) {
      SurfaceThreeD* threeD = m_props->surface->m_surface3D.get();
      getMatrix3D(&threeD->concatenatedMatrix, nullptr, viewport);
      SRECT projected = projectRect(threeD->concatenatedMatrix, b, *viewport);
      MATRIX pixels, inverse;
      pixelToDeviceMatrix(&pixels);
      if (matrixInvert(pixels, &inverse, host()->playerRole().rasterPlayer()))
        matrixTransformRect(inverse, projected, &projected);
      const int32_t f = std::max(1, int32_t(viewport->factor));
      b = {projected.xmin / f, projected.xmax / f, projected.ymin / f, projected.ymax / f};
    }
  }
  rectUnion(*boundsOut, b, boundsOut);
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling)
    child->projectedBounds(m, boundsOut);
}

void SObject::placeOwnViewport3D(const MATRIX& m, SPOINT scroll) {
  Viewport3D* viewport = viewportOf(this);
  DisplayList* list = getDisplayList();
  if (!viewport || m_kind == kStageCharacter || !list) return;
  const int32_t factor = std::max(1, list->m_raster.m_antialiasFactor);
  MATRIX pixels, inverse, placed = m, toStage;
  placed.tx = wrapSub(placed.tx, scroll.x);
  placed.ty = wrapSub(placed.ty, scroll.y);
  pixelToDeviceMatrix(&pixels);
  if (!matrixInvert(pixels, &inverse, host()->playerRole().rasterPlayer())) return;
  matrixConcat(&placed, &inverse, &toStage);
  SPOINT centre;
  matrixTransformPoint(
      toStage, {roundToInt(double(viewport->centreX) * 20), roundToInt(double(viewport->centreY) * 20)},
      &centre);
  // The projected area keeps its size in twips.
  const int32_t oldFactor = std::max(1, int32_t(viewport->factor));
  const int32_t width = 2 * viewport->halfWidth / oldFactor * 20,
                height = 2 * viewport->halfHeight / oldFactor * 20;
  viewport->centreXScaled = float(centre.x);
  viewport->centreYScaled = float(centre.y);
  viewport->computed = 0;
  viewport->compute(width, height, float(factor), pixels);
}

bool SObject::devicePointToLocal3D(SPOINT* point) {
  DisplayList* list = getDisplayList();
  MATRIX device, inverse;
  if (list) {
    list->getDeviceMatrix(&device);
  } else {
    matrixSetIdentity(&device, host()->playerRole().rasterPlayer());
  }
  SPOINT stage = *point;
  if (matrixInvert(device, &inverse, host()->playerRole().rasterPlayer()))
    matrixTransformPoint(inverse, *point, &stage);
  FloatPoint local;
  if (!unprojectToLocalPlane(this, {float(stage.x) / 20.0f, float(stage.y) / 20.0f}, &local)) return false;
  *point = {roundToInt(double(local.x * 20.0f)), roundToInt(double(local.y * 20.0f))};
  return true;
}

}  // namespace player
