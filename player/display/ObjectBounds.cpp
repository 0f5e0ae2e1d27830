// The bounds walks of a display object (its subtree in its parent's space
// or in device space) and the state walks that carry a matrix and a colour
// transform from an object up to its display list's device space.
//
// Invariant: a product written "x then y" applies x first (matrixConcat);
// the walks never write the matrices they read.
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "render/geometry/QuadCurve.h"
#include "render/raster/REdge.h"

namespace player {
namespace {

// x then y.
MATRIX concat(MATRIX x, MATRIX y) {
  MATRIX out;
  matrixConcat(&x, &y, &out);
  return out;
}

}  // namespace

void drawStateSetIdentity(DrawState* state, const PlayerVersion* player) {
  matrixSetIdentity(&state->matrix, player);
  colorTransformSetIdentity(&state->colorTransform);
  state->freeLayerRecords();
  state->layers.count = 0;
}

void SObject::getBounds(SRECT* out, bool toRoot, bool edgeBounds) {
  DisplayList* list = getDisplayList();
  MATRIX m;
  matrixSetIdentity(&m, host()->rasterPlayer());
  rectSetEmpty(out);
  if (toRoot && list) {
    for (SObject* p = m_parent;; p = p->m_parent) {
      if (!p || p == list->root()) {
        m = concat(m, list->m_stageMatrix);
        break;
      }
      m = concat(m, p->m_matrix);
    }
  }
  subtreeBounds(m, out, false, edgeBounds, toRoot);
}

void SObject::subtreeBounds(const MATRIX& m, SRECT* out, bool identity, bool edgeBounds, bool keep3D) {
  MATRIX here;
  if (identity) {
    matrixSetIdentity(&here, host()->rasterPlayer());
  } else {
    here = concat(m_matrix, m);
  }
  SRECT local;
  rectSetEmpty(&local);
  getLocalBounds(!edgeBounds, &local);
  if (rectIsEmpty(local)) {
    rectSetEmpty(out);
  } else {
    matrixTransformRect(here, local, out);
  }
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
    SRECT childBounds;
    child->subtreeBounds(here, &childBounds, false, edgeBounds, keep3D);
    rectUnion(*out, childBounds, out);
  }
}

void SObject::ancestorDrawState(SObject* start, DrawState* out, bool /*noChildMatrix*/,
                                bool /*useScrollMatrix*/) {
  drawStateSetIdentity(out, host()->rasterPlayer());
  DisplayList* list = getDisplayList();
  if (!list) return;
  for (SObject* p = start->m_parent;; p = p->m_parent) {
    if (!p || p == list->root()) {
      out->matrix = concat(out->matrix, list->m_stageMatrix);
      return;
    }
    out->matrix = concat(out->matrix, p->m_matrix);
  }
}

bool SObject::parentDrawState(DrawState* out, SPOINT* point) {
  drawStateSetIdentity(out, host()->rasterPlayer());
  return m_parent ? m_parent->concatToRoot(out, point) : false;
}

void SObject::concatenatedColorTransform(ColorTransform* out) {
  *out = m_props->colorTransform;
  for (SObject* p = m_parent; p; p = p->m_parent)
    colorTransformConcatInto(out, p->m_props->colorTransform, *out);
}

bool SObject::concatToRoot(DrawState* state, SPOINT* point) {
  DisplayList* list = getDisplayList();
  if (list && this == list->root()) {
    state->matrix = concat(state->matrix, list->m_stageMatrix);
    return true;
  }
  if (!m_parent || !m_parent->concatToRoot(state, point)) return false;
  state->matrix = concat(m_matrix, state->matrix);
  colorTransformConcat(&state->colorTransform, m_props->colorTransform);
  return true;
}

void SObject::ancestorSurfaceOrigin(int32_t* x, int32_t* y) {
  *x = *y = 0;
  DisplayList* list = getDisplayList();
  DisplayHost* player = host();
  for (SObject* p = m_parent; p && p != (list ? list->root() : nullptr); p = p->m_parent) {
    coreplayer::Surface* surface = p->activeSurface();
    if (!surface || !player->surfaceCacheValid(surface)) continue;
    int32_t ox, oy;
    player->surfaceOrigin(surface, &ox, &oy);
    *x += ox;
    *y += oy;
  }
}

void SObject::edgeBounds(SRECT* out) {
  for (const render::REdge* e = m_edges; e; e = e->next) {
    QuadCurve curve;
    curveSet(&curve, {e->x1, e->y1}, {e->cx, e->cy}, {e->x2, e->y2});
    SRECT r;
    curveControlBounds(&r, curve);
    rectUnion(*out, r, out);
  }
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) child->edgeBounds(out);
}

}  // namespace player
