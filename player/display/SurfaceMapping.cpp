// What crosses a cached surface's boundary: its dirty rectangles carried
// into the target it is composed into (grown by its filters), a rectangle
// of the root's space carried down to the surface an object is drawn into,
// and hit points moved into the space of a cached or 3D object's subtree.
//
// Invariant: rectangles and points are device units of the space named;
// divisions truncate toward zero and products are taken in 64 bits.
#include <algorithm>

#include "player/display/DisplayRoles.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"

namespace player {

namespace {

int32_t factorOfTarget(SObject* object) {
  SubDisp* target = object->targetSurfaceIfAny();
  return target ? target->antialiasFactor() : 1;
}

}  // namespace

bool SurfaceThreeD::mapHitPoint(const coreplayer::Surface& owner, SObject* object, MATRIX* matrix,
                                SPOINT* point, SPOINT untouched) const {
  const int32_t f = factorOfTarget(object);
  MATRIX scale;
  matrixSetFloatScale(float(f) * 0.05f, float(f) * 0.05f, &scale);
  // A flattened object's child matrix places its bitmap on the device; its
  // own space is not moved.
  MATRIX child = owner.m_childMatrix;
  if (kind == 1) child.tx = child.ty = 0;
  matrixConcat(&child, &scale, matrix);
  // The projected bounds where they stood before a flattened ancestor moved
  // them into its bitmap.
  SRECT bounds = projectedBounds;
  if (!rectIsEmpty(bounds)) rectOffset(wrapNeg(bitmapOffset[0]), wrapNeg(bitmapOffset[1]), &bounds);
  if (!rectIsEmpty(bounds) && !rectContainsPoint(bounds, untouched)) return false;
  SPOINT p{untouched.x / f, untouched.y / f};
  if (!object->devicePointToLocal3D(&p)) return false;
  point->x = int32_t(int64_t(f) * ((int64_t(p.x) + child.tx) / 20));
  point->y = int32_t(int64_t(f) * ((int64_t(p.y) + child.ty) / 20));
  return true;
}

void SObject::invalidateRectThroughSurfaces(const SRECT& rect) {
  SRECT r = rect;
  DisplayList* list = getDisplayList();
  SObject* root = list ? list->root() : nullptr;
  for (SObject* a = m_parent; a && a != root; a = a->m_parent) {
    coreplayer::Surface* surface = a->props().surface;
    if (surface && a->hasActiveSurfaceRenderState()) {
      rectOffset(wrapNeg(surface->m_originX), wrapNeg(surface->m_originY), &r);
    }
    if (!a->has3DTransform()) continue;
    // The corners of the rectangle as given, onto the 3D object's plane.
    const int32_t f = std::max(1, surface->m_rasterContext.m_antialiasFactor);
    SRECT box;
    rectSetEmpty(&box);
    for (int32_t i = 0; i < 4; ++i) {
      SPOINT p;
      rectGetPoint(rect, i, &p);
      p = {p.x / f, p.y / f};
      if (a->devicePointToLocal3D(&p)) rectUnion(box, {p.x, p.x, p.y, p.y}, &box);
    }
    r = box;
    if (!rectIsEmpty(r)) {
      // Into the bitmap: the child matrix places its top-left.
      const int64_t dx = surface->m_childMatrix.tx, dy = surface->m_childMatrix.ty;
      auto scaled = [f](int64_t v) { return int32_t(v * f / 20); };
      r = {scaled(r.xmin + dx), scaled(r.xmax + dx), scaled(r.ymin + dy), scaled(r.ymax + dy)};
    }
    break;
  }
  if (!rectIsEmpty(r)) {
    if (SubDisp* target = targetSurface()) target->addDirtyRect(r, true);
  }
  invalidate(kChanged);
}

}  // namespace player

namespace coreplayer {

void Surface::propagateDirtyToTarget(player::SubDisp* target) {
  if (!target || m_dirtyCount == 0) return;
  const render::FilterScale scale = deviceScale();
  player::resolveDirtyOverlaps(&m_dirtyCount, m_dirtyRects, m_dirtyAreas);
  const int32_t unit = target->antialiasFactor();
  for (int32_t i = 0; i < m_dirtyCount; ++i) {
    SRECT reference = m_contentBounds;
    if (!rectIsEmpty(reference))
      rectOffset(player::wrapNeg(reference.xmin), player::wrapNeg(reference.ymin), &reference);
    SRECT d = m_dirtyRects[i];
    // Each filter grows the area, the next one from the image area the
    // ones before it made.
    for (render::SurfaceFilter* f = m_filters.head(); f; f = f->next()) {
      f->growBounds(reference, d, &d, unit, scale);
      f->growBounds(reference, reference, &reference, unit, scale);
    }
    rectOffset(m_originX, m_originY, &d);
    rectIntersect(d, m_compositeBounds, &d);
    if (!rectIsEmpty(d)) target->addDirtyRect(d, !m_cacheValid);
  }
}

bool Surface::mapHitPoint(player::SObject* object, MATRIX* matrix, SPOINT* point) const {
  if (!rectContainsPoint(m_deviceBounds, *point)) return false;
  const bool alternative = object->cacheAsBitmapMatrixActive() != nullptr;
  if (alternative) {
    MATRIX inverse;
    if (matrixInvert(*matrix, &inverse, m_player ? m_player->playerRole().rasterPlayer() : nullptr)) {
      MATRIX content = m_contentMatrix, toContent;
      matrixConcat(&inverse, &content, &toContent);
      matrixTransformPoint(toContent, *point, point);
    }
    *matrix = m_contentMatrix;
  } else {
    MATRIX child = m_childMatrix, given = *matrix;
    matrixConcat(&child, &given, matrix);
  }
  if (m_cacheValid && !alternative) {
    point->x = player::wrapSub(point->x, m_originX);
    point->y = player::wrapSub(point->y, m_originY);
  }
  if (!(m_state.flags & player::SURFACE_SCROLL_RECT)) return true;
  if (m_cacheValid && !matrixIsNonRectilinear(*matrix)) return true;
  if (!m_scrollClipEdges || m_scrollClipEdgeCount == 0) return false;
  // Even-odd over the straight lines of the scroll quadrilateral's sides.
  int32_t crossings = 0;
  const int64_t px = point->x, py = point->y;
  for (int32_t i = 0; i < m_scrollClipEdgeCount; ++i) {
    const render::REdge& e = m_scrollClipEdges[i];
    const int64_t x1 = e.x1, y1 = e.y1, x2 = e.x2, y2 = e.y2;
    if (y1 == y2 || py < y1 || py >= y2) continue;
    if ((x1 >= px && x2 >= px) || px <= x2 - ((y2 - py) * (x1 - x2)) / (y1 - y2)) ++crossings;
  }
  return (crossings & 1) != 0;
}

}  // namespace coreplayer
