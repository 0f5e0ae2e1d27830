// The bounds walks of a display object (its subtree in its parent's space
// or in device space), the bounds pass that sets the cached surfaces'
// rectangles before a render pass (with its 3D branch), and the state walks
// that carry a matrix and a colour transform from an object up to its
// display list's device space.
//
// Invariant: a product written "x then y" applies x first (matrixConcat);
// the walks never write the matrices they read. The bounds pass writes only
// bounds, surface rectangles and matrices, the 3D records and change flags.
#include <algorithm>
#include <vector>

#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/display/Viewport3D.h"
#include "render/geometry/QuadCurve.h"
#include "render/raster/REdge.h"

namespace player {
namespace {

int32_t alignDown(int32_t v, int32_t aa) { return int32_t((v >= 0 ? v : int64_t(v) - (aa - 1)) / aa * aa); }

// Snapped outward to whole pixels and grown by two pixels on every side.
SRECT snapAndGrow(const SRECT& r, int32_t aa) {
  if (rectIsEmpty(r)) return r;
  auto down = [aa](int32_t v) { return alignDown(v, aa); };
  auto up = [aa](int32_t v) { return int32_t((v >= 0 ? int64_t(v) + (aa - 1) : v) / aa * aa); };
  SRECT out{down(r.xmin), up(r.xmax), down(r.ymin), up(r.ymax)};
  rectOutset(2 * aa, &out);
  return out;
}

MATRIX deviceScaleMatrix(int32_t aa) {
  MATRIX m;
  const float scale = float(aa) / 20.0f;
  matrixSetFloatScale(scale, scale, &m);
  return m;
}

void unite(SRECT* out, const SRECT& r) {
  if (out) rectUnion(*out, r, out);
}

MATRIX translationMatrix(int32_t tx, int32_t ty, const PlayerVersion* version) {
  MATRIX m{0x10000, 0, 0, 0x10000, tx, ty, kFixedForm};
  if (usesFloatForm(version)) matrixToFloat(&m);
  return m;
}

// Visits the 3D records whose projections a flattened parent's bitmap
// receives from this child: the child's own and, through pass-through
// objects, those of their 3D descendants (a flattened one brings its
// bitmap, and what lies in it stays there).
template <typename F>
void forFlattenedContent(SObject* node, const F& visit) {
  if (!node->has3DTransform()) return;
  coreplayer::Surface* surface = node->props().surface;
  SurfaceThreeD* threeD = surface->m_surface3D.get();
  visit(node, threeD, surface);
  if (threeD->kind == 1) return;
  for (SObject* child = node->firstChild(); child; child = child->nextSibling())
    forFlattenedContent(child, visit);
}

// Whether a flattened 3D ancestor moves this object's projection into its
// bitmap: the nearest one reached through pass-through 3D parents.
bool insideFlattenedBitmap(const SObject* node) {
  for (const SObject* p = node->parent(); p && p->has3DTransform(); p = p->parent()) {
    if (p->props().surface->m_surface3D->kind == 1) return true;
  }
  return false;
}

}  // namespace

void SObject::computeBounds(const MATRIX& parent, SRECT* out, const MATRIX* alternative, SRECT* cachedOut,
                            SPOINT scroll) {
  DisplayList* list = getDisplayList();
  DisplayRoles* player = host();
  const render::RasterPlayer* version = player->playerRole().rasterPlayer();
  MATRIX m = matrixConcatenated(m_matrix, parent);
  MATRIX layout;
  const MATRIX* altMatrix = nullptr;
  if (alternative) {
    layout = matrixConcatenated(m_matrix, *alternative);
    altMatrix = &layout;
  }
  // A cacheAsBitmapMatrix lays the subtree out as if it were the object's
  // transform on the stage.
  if (const CacheAsBitmapMatrix* copy = cacheAsBitmapMatrixActive(); copy && list) {
    layout = matrixConcatenated(copy->matrix, list->m_stageMatrix);
    altMatrix = &layout;
  }
  if (list) placeOwnViewport3D(m, scroll);
  if (has3DTransform() && list) {
    list->m_contains3D = 1;
    compute3DBounds(parent, out, nullptr, nullptr, scroll);
    return;
  }
  coreplayer::Surface* surface = hasActiveSurface() ? m_props->surface : nullptr;
  SPOINT childScroll = scroll;
  if (surface && (surface->m_state.flags & SURFACE_SCROLL_RECT)) {
    const int32_t aa = surface->listAntialiasFactor();
    SPOINT shift;
    matrixDeltaTransformPoint(m, {surface->m_state.scrollX, surface->m_state.scrollY}, &shift);
    childScroll.x += shift.x / aa * aa;
    childScroll.y += shift.y / aa * aa;
  }
  if (!surface && !out) {
    for (SObject* child = m_firstChild; child; child = child->m_nextSibling)
      child->computeBounds(m, nullptr, altMatrix, nullptr, childScroll);
    return;
  }
  if (surface) {
    SubDisp* target = m_targetSurface;
    surface->m_rasterContext.m_antialiasFactor =
        target ? target->antialiasFactor() : surface->listAntialiasFactor();
    const uint32_t flags = surface->m_state.flags;
    surface->m_state.flags = surface->m_filters.count() ? flags | SURFACE_FILTERS : flags & ~SURFACE_FILTERS;
    // An unchanged cached container keeps its pixels: its bounds follow
    // its translation and nothing below it is visited.
    const bool unchanged = surface->m_cacheValid && !surface->m_recompute &&
                           !(surface->m_surfaceFlags & (SF_FORCE_REDRAW | SF_FILTERS_CHANGED)) &&
                           !hasFlag(kDescendantChanged) && !(m_props->maskPartner && !hasFlag(kIsMask)) &&
                           (m_kind == kSpriteCharacter || m_kind == kLoadedMovieRoot) && list &&
                           !list->m_contains3D;
    MATRIX content = surface->m_contentMatrix, here = m;
    if (unchanged && matrixLinearNearlyEqual(&content, &here, 0, version)) {
      SRECT r;
      surface->filterBoundsOnTarget(m, &r);
      unite(out, r);
      unite(cachedOut, r);
      return;
    }
  } else if (hasFlag(kIsMask) || m_props->clipDepth != 0) {
    return;
  }
  // A rotated opaque background is measured in the object's own space; the
  // surface maps it itself.
  const bool ownSpace = surface && (surface->m_state.flags & SURFACE_OPAQUE_BACKGROUND) &&
                        !(surface->m_state.flags & SURFACE_SCROLL_RECT) && matrixIsNonRectilinear(m);
  MATRIX under = m;
  if (ownSpace) matrixSetIdentity(&under, version);
  SRECT bounds, cached;
  getBoundsWithMatrix(under, &bounds);
  rectSetEmpty(&cached);
  if (altMatrix) getBoundsWithMatrix(*altMatrix, &cached);
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
    SRECT childBounds, childCached;
    rectSetEmpty(&childBounds);
    rectSetEmpty(&childCached);
    child->computeBounds(under, &childBounds, altMatrix, altMatrix ? &childCached : nullptr, childScroll);
    rectUnion(bounds, childBounds, &bounds);
    rectUnion(cached, childCached, &cached);
  }
  SObject* mask = m_props->maskPartner;
  if (mask && !hasFlag(kIsMask) && !mask->hasActiveSurface() && !rectIsEmpty(bounds)) {
    DrawState maskState;
    mask->ancestorDrawState(mask, &maskState, false, false);
    SRECT maskBounds;
    mask->subtreeBounds(maskState.matrix, &maskBounds, false, false, false);
    if (rectIsEmpty(maskBounds)) {
      rectSetEmpty(&bounds);
    } else {
      rectIntersect(bounds, maskBounds, &bounds);
    }
  }
  if (surface) {
    surface->setBounds(m, m_props->colorTransform, &bounds);
    if (altMatrix) surface->setBounds(*altMatrix, m_props->colorTransform, &cached);
  }
  unite(out, bounds);
  unite(cachedOut, cached);
}

SRECT SObject::compute3DBounds(const MATRIX& parent, SRECT* out, SRECT* local, const Matrix3D* parent3D,
                               SPOINT scroll) {
  coreplayer::Surface* surface = m_props->surface;
  SurfaceThreeD* threeD = surface->ensureSurface3D();
  surface->m_rasterContext.m_antialiasFactor =
      m_targetSurface ? m_targetSurface->antialiasFactor() : surface->listAntialiasFactor();
  const int32_t aa = surface->listAntialiasFactor();
  Viewport3D* viewport = findViewport3D();
  if (viewport) viewport->factor = float(aa);
  matrix3DCopy(&threeD->concatenatedMatrix, threeD->matrix);
  if (parent3D) {
    matrix3DMultiply(&threeD->concatenatedMatrix, *parent3D);
  } else {
    // The parent's device matrix back to stage sub-pixels, the enclosing
    // scroll taken off, then into the viewport's eye space.
    MATRIX flat = parent;
    flat.tx = wrapSub(flat.tx, scroll.x);
    flat.ty = wrapSub(flat.ty, scroll.y);
    MATRIX pixels, inverse;
    pixelToDeviceMatrix(&pixels);
    if (viewport && matrixInvert(pixels, &inverse, host()->playerRole().rasterPlayer()))
      flat = matrixConcatenated(flat, inverse);
    Matrix3D parentForm;
    matrix3DFrom2D(&parentForm, flat, float(aa) / 20.0f);
    matrix3DMultiply(&threeD->concatenatedMatrix, parentForm);
    if (viewport)
      matrix3DSetTranslation(&threeD->concatenatedMatrix, -viewport->centreXScaled, -viewport->centreYScaled,
                             viewport->focalLength, false);
  }
  threeD->viewport = viewport;
  const uint32_t flags = surface->m_state.flags;
  surface->m_state.flags = surface->m_filters.count() ? flags | SURFACE_FILTERS : flags & ~SURFACE_FILTERS;

  bool child3D = false;
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) child3D |= child->has3DTransform();
  const bool flattened = child3D && (surface->m_filters.count() || m_props->blendMode >= 2);
  threeD->kind = flattened ? 1 : 0;
  // What the last pass left. Inside a flattened ancestor's bitmap that
  // ancestor compares, once it has moved the projection there.
  const SRECT before = threeD->projectedBounds;
  const uint8_t countBefore = threeD->projection.polygonCount;
  const bool movedLater = insideFlattenedBitmap(this);
  threeD->bitmapOffset[0] = threeD->bitmapOffset[1] = 0;

  // Below a pass-through object its own space at device resolution; below
  // a flattened one the same, placed at the device position of its origin
  // (its projection, on the pixel grid), which the child matrix keeps.
  MATRIX below = deviceScaleMatrix(aa);
  if (flattened) {
    SPOINT at{0, 0};
    if (viewport) matrix3DProjectPoint(threeD->concatenatedMatrix, {0, 0}, &at, &viewport->projection);
    at = {alignDown(at.x, aa), alignDown(at.y, aa)};
    below.tx = at.x;
    below.ty = at.y;
    surface->m_childMatrix = translationMatrix(at.x, at.y, host()->playerRole().rasterPlayer());
  }
  SRECT own;
  getBoundsWithMatrix(below, &own);
  threeD->directPass = !flattened && m_firstChild && !rectIsEmpty(own);
  SRECT united = snapAndGrow(own, aa);
  struct Previous {
    const SurfaceThreeD* record;
    SRECT bounds;
    uint8_t count;
  };
  std::vector<Previous> previous;
  for (SObject* child = m_firstChild; flattened && child; child = child->m_nextSibling) {
    forFlattenedContent(child, [&previous](SObject*, SurfaceThreeD* t, coreplayer::Surface*) {
      previous.push_back({t, t->projectedBounds, t->projection.polygonCount});
    });
  }
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
    if (flattened && !child->has3DTransform()) child->enable3D();
    SRECT childBounds;
    rectSetEmpty(&childBounds);
    if (child->has3DTransform()) {
      SRECT childLocal;
      rectSetEmpty(&childLocal);
      child->compute3DBounds(below, nullptr, &childLocal, &threeD->concatenatedMatrix, scroll);
      if (flattened) {
        forFlattenedContent(child, [&childBounds](SObject*, SurfaceThreeD* t, coreplayer::Surface*) {
          rectUnion(childBounds, t->projectedBounds, &childBounds);
        });
      } else {
        childBounds = childLocal;
      }
    } else {
      child->computeBounds(below, &childBounds, nullptr, nullptr, scroll);
      childBounds = snapAndGrow(childBounds, aa);
    }
    rectUnion(united, childBounds, &united);
  }
  const SPOINT origin{below.tx, below.ty};
  if (flattened && !rectIsEmpty(united)) {
    // The bitmap covers the device area of what is projected into it; each
    // projection moves by the bitmap's top-left to land in it.
    const int32_t dx = wrapNeg(united.xmin), dy = wrapNeg(united.ymin);
    for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
      forFlattenedContent(child, [dx, dy](SObject*, SurfaceThreeD* t, coreplayer::Surface* s) {
        t->offsetProjection(dx, dy, s->listAntialiasFactor());
        t->bitmapOffset[0] = dx;
        t->bitmapOffset[1] = dy;
        if (t->kind == 1) {
          s->m_childMatrix.tx = wrapAdd(s->m_childMatrix.tx, dx);
          s->m_childMatrix.ty = wrapAdd(s->m_childMatrix.ty, dy);
        }
      });
    }
    rectOffset(wrapNeg(origin.x), wrapNeg(origin.y), &united);
  }
  // A projection that moved within the bitmap is drawn again there.
  for (SObject* child = m_firstChild; flattened && child; child = child->m_nextSibling) {
    forFlattenedContent(child, [&previous](SObject* node, SurfaceThreeD* t, coreplayer::Surface*) {
      auto it =
          std::find_if(previous.begin(), previous.end(), [t](const Previous& p) { return p.record == t; });
      if (it != previous.end() && rectsNearlyEqual(it->bounds, t->projectedBounds, 0) &&
          it->count == t->projection.polygonCount)
        return;
      node->invalidate(kChanged);
      markAncestorsChanged(node);
    });
  }
  surface->m_contentBounds = rectIsEmpty(united) ? SRECT{0, 0, 0, 0} : united;
  threeD->growFilterBounds(0, nullptr, surface->deviceScale());
  // The bitmap's top-left is the content's: the children's state and the
  // hit point are moved there (twips).
  if (!flattened) {
    const int32_t scale = 20 / std::max(1, aa);
    surface->m_childMatrix = translationMatrix(wrapMul(wrapNeg(surface->m_contentBounds.xmin), scale),
                                               wrapMul(wrapNeg(surface->m_contentBounds.ymin), scale),
                                               host()->playerRole().rasterPlayer());
  }
  const int32_t unit = std::max(1, surface->m_rasterContext.m_antialiasFactor);
  const SRECT& filterBounds = surface->m_filterBounds;
  const int32_t filterWidth = coreplayer::pixelsAcross(filterBounds.xmin, filterBounds.xmax, unit);
  const int32_t filterHeight = coreplayer::pixelsAcross(filterBounds.ymin, filterBounds.ymax, unit);
  // The bitmap the projection maps into.
  const SRECT& contentBounds = surface->m_contentBounds;
  surface->m_contentWidth = coreplayer::pixelsAcross(contentBounds.xmin, contentBounds.xmax, aa);
  surface->m_contentHeight = coreplayer::pixelsAcross(contentBounds.ymin, contentBounds.ymax, aa);
  if ((filterWidth != surface->m_filterWidth || filterHeight != surface->m_filterHeight) &&
      !hasFlag(kChanged | kDescendantChanged))
    invalidate(kChanged);
  surface->m_filterWidth = filterWidth;
  surface->m_filterHeight = filterHeight;
  if (local) *local = surface->m_contentBounds;
  SRECT device;
  rectSetEmpty(&device);
  if (flattened) {
    // Not projected itself: its device area is the filtered bitmap's.
    if (filterWidth > 0 && filterHeight > 0) {
      device = filterBounds;
      rectOffset(origin.x, origin.y, &device);
    }
    threeD->projection.polygonCount = 0;
  } else {
    // The bitmap's rectangle in the object's twips, projected.
    const SRECT content = surface->m_contentBounds;
    const int32_t toTwips = 20 / std::max(1, aa);
    const SRECT source{wrapMul(content.xmin, toTwips), wrapMul(content.xmax, toTwips),
                       wrapMul(content.ymin, toTwips), wrapMul(content.ymax, toTwips)};
    projectSurfaceRect(threeD, viewport, source, &device, true);
  }
  threeD->projectedRect = device;
  if (flattened) rectSetEmpty(&threeD->projectedRect);
  threeD->projectedBounds = device;
  if (!movedLater &&
      (!rectsNearlyEqual(before, device, 0) || countBefore != threeD->projection.polygonCount)) {
    invalidate(kChanged);
    markAncestorsChanged(this);
  }
  if (out && !hasFlag(kIsMask) && m_props->clipDepth == 0) rectUnion(*out, device, out);
  return device;
}

void drawStateSetIdentity(DrawState* state, const PlayerVersion* player) {
  matrixSetIdentity(&state->matrix, player);
  colorTransformSetIdentity(&state->colorTransform);
  state->freeLayerRecords();
  state->layers.count = 0;
}

void SObject::getBounds(SRECT* out, bool toRoot, bool edgeBounds) {
  DisplayList* list = getDisplayList();
  MATRIX m;
  matrixSetIdentity(&m, host()->playerRole().rasterPlayer());
  rectSetEmpty(out);
  if (toRoot && list) {
    for (SObject* p = m_parent;; p = p->m_parent) {
      if (!p || p == list->root()) {
        m = matrixConcatenated(m, list->m_stageMatrix);
        break;
      }
      if (coreplayer::Surface* surface = p->activeSurface())
        m = matrixConcatenated(m, surface->m_scrollMatrix);
      m = matrixConcatenated(m, p->m_matrix);
    }
  }
  subtreeBounds(m, out, false, edgeBounds, toRoot);
}

void SObject::subtreeBounds(const MATRIX& m, SRECT* out, bool identity, bool edgeBounds, bool keep3D) {
  MATRIX here;
  if (identity) {
    matrixSetIdentity(&here, host()->playerRole().rasterPlayer());
  } else {
    here = matrixConcatenated(m_matrix, m);
  }
  // A scroll rectangle shows its own area, whatever the children cover.
  if (coreplayer::Surface* surface = activeSurface();
      surface && (surface->m_state.flags & SURFACE_SCROLL_RECT)) {
    matrixTransformRect(here, surface->m_localBounds, out);
    return;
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

void SObject::ancestorDrawState(SObject* start, DrawState* out, bool noChildMatrix, bool useScrollMatrix) {
  drawStateSetIdentity(out, host()->playerRole().rasterPlayer());
  DisplayList* list = getDisplayList();
  if (!list) return;
  for (SObject* p = start->m_parent;; p = p->m_parent) {
    if (!p || p == list->root()) {
      out->matrix = matrixConcatenated(out->matrix, list->m_stageMatrix);
      return;
    }
    if (coreplayer::Surface* surface = p->activeSurface()) {
      if (!noChildMatrix) {
        out->matrix = matrixConcatenated(out->matrix, surface->m_childMatrix);
      } else if (useScrollMatrix) {
        out->matrix = matrixConcatenated(out->matrix, surface->m_scrollMatrix);
      }
    }
    if (p->has3DTransform()) {
      out->matrix = matrixConcatenated(
          out->matrix, deviceScaleMatrix(p->props().surface->m_rasterContext.m_antialiasFactor));
      return;
    }
    out->matrix = matrixConcatenated(out->matrix, p->m_matrix);
  }
}

bool SObject::parentDrawState(DrawState* out, SPOINT* point) {
  drawStateSetIdentity(out, host()->playerRole().rasterPlayer());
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
    state->matrix = matrixConcatenated(state->matrix, list->m_stageMatrix);
    return true;
  }
  if (!m_parent || !m_parent->concatToRoot(state, point)) return false;
  state->matrix = matrixConcatenated(m_matrix, state->matrix);
  colorTransformConcat(&state->colorTransform, m_props->colorTransform);
  if (coreplayer::Surface* surface = activeSurface()) {
    if (point && !rectContainsPoint(surface->m_deviceBounds, *point)) return false;
    state->matrix = matrixConcatenated(surface->m_childMatrix, state->matrix);
    if (point && surface->m_cacheValid) {
      point->x = wrapSub(point->x, surface->m_originX);
      point->y = wrapSub(point->y, surface->m_originY);
    }
  }
  return true;
}

void SObject::ancestorSurfaceOrigin(int32_t* x, int32_t* y) {
  *x = *y = 0;
  DisplayList* list = getDisplayList();
  for (SObject* p = m_parent; p && p != (list ? list->root() : nullptr); p = p->m_parent) {
    if (p->has3DTransform()) return;
    coreplayer::Surface* surface = p->activeSurface();
    if (!surface || !surface->m_cacheValid) continue;
    *x += surface->m_originX;
    *y += surface->m_originY;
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
