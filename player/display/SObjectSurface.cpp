// The display node's side of its cached surface: the activation setters
// (cacheAsBitmap, opaque background, scroll rectangle, filters, 3D), the
// surface queries, the pre-render entry and the 3D propagation that keeps
// no 2D container between two 3D objects.
//
// Invariant: clearing a state bit never deletes the surface; its bitmaps go
// at the next update that finds no caching bit.
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"

namespace player {

// Creates a node's surface when a setter first needs one and reuses it while the record holds it.
// The setters for caching, background, scrolling and filters edit m_state, then call
// surfaceStateChanged to request a recompute and, on a change, invalidate the node. Queries tell
// the requested state from the rendered one. For 3D, propagate3DChange finds the nearest 3D
// ancestor, fills the gaps below the node and then those above, with enable3D converting each
// node.
coreplayer::Surface* SObject::ensureOwnSurface() {
  if (coreplayer::Surface* surface = m_props->surface) return surface;
  auto* surface = new coreplayer::Surface(host(), getDisplayList());
  setSurface(surface);
  return surface;
}

// The changed argument governs only the invalidation; the recompute and, from version 9 on, the
// loss of timeline control happen regardless.
void SObject::surfaceStateChanged(coreplayer::Surface* surface, bool changed) {
  DisplayRoles* player = host();
  player->playerRole().markSurfacesInUse();
  if (changed) invalidate(kChanged);
  surface->m_recompute = 1;
  if (player->playerRole().effectiveMovieVersion() >= 9) m_flags |= kNotTimelineControlled;
}

void SObject::setCacheAsBitmap(bool on) {
  coreplayer::Surface* surface = ensureOwnSurface();
  const uint32_t before = surface->m_state.flags;
  surface->m_state.flags = on ? before | SURFACE_CACHE_AS_BITMAP : before & ~SURFACE_CACHE_AS_BITMAP;
  surfaceStateChanged(surface, surface->m_state.flags != before);
}

// Null clears the bit but leaves the colour stored, and creates no surface if there is none. A
// stored 0xFF000000 with *rgb = 0x12345678 becomes 0xFF345678.
void SObject::setOpaqueBackground(const uint32_t* rgb) {
  if (!rgb && !m_props->surface) return;
  coreplayer::Surface* surface = ensureOwnSurface();
  const SurfaceState before = surface->m_state;
  if (rgb) {
    // Blue, green and red bytes; the fourth byte stays.
    surface->m_state.opaqueColor = (before.opaqueColor & 0xFF000000u) | (*rgb & 0xFFFFFFu);
    surface->m_state.flags |= SURFACE_OPAQUE_BACKGROUND;
  } else {
    surface->m_state.flags &= ~SURFACE_OPAQUE_BACKGROUND;
  }
  surfaceStateChanged(surface, !(surface->m_state == before));
}

// Takes x, y, width and height in pixels and stores twips: 10.5 becomes 210. After null the old
// numbers remain, so readers must test the flag first.
void SObject::setScrollRect(const double* rect) {
  if (!rect && !m_props->surface) return;
  coreplayer::Surface* surface = ensureOwnSurface();
  const SurfaceState before = surface->m_state;
  SurfaceState& state = surface->m_state;
  if (rect) {
    state.scrollX = roundToInt(rect[0] * 20);
    state.scrollY = roundToInt(rect[1] * 20);
    state.scrollWidth = roundToInt(rect[2] * 20);
    state.scrollHeight = roundToInt(rect[3] * 20);
    state.flags |= SURFACE_SCROLL_RECT;
  } else {
    state.flags &= ~SURFACE_SCROLL_RECT;
  }
  surfaceStateChanged(surface, !(state == before));
}

// The surface's list is cleared before the copy, so filters must not point to that same list.
void SObject::setFilters(const SurfaceFilterList* filters) {
  coreplayer::Surface* surface = ensureOwnSurface();
  surface->m_filters.clear();
  if (filters) surface->m_filters.copyFrom(*filters);
  const uint32_t before = surface->m_state.flags;
  surface->m_state.flags = surface->m_filters.count() ? before | SURFACE_FILTERS : before & ~SURFACE_FILTERS;
  surface->m_surfaceFlags |= SF_FILTERS_CHANGED;
  surfaceStateChanged(surface, true);
}

bool SObject::hasActiveSurface() const {
  const coreplayer::Surface* surface = m_props->surface;
  return surface && (surface->m_state.flags & kSurfaceActiveBits) && m_props->clipDepth == 0;
}

// Looks at the rendered flags, so a bit just set in m_state does not count here until
// m_renderedState has it too.
bool SObject::hasActiveSurfaceRenderState() const {
  const coreplayer::Surface* surface = m_props->surface;
  return surface && (surface->m_renderedState.flags & kSurfaceActiveBits) && m_props->clipDepth == 0;
}

const CacheAsBitmapMatrix* SObject::cacheAsBitmapMatrixActive() const {
  const coreplayer::Surface* surface = m_props->surface;
  if (!surface || !(surface->m_state.flags & SURFACE_CACHE_AS_BITMAP) || surface->m_surface3D) return nullptr;
  return m_props->cacheAsBitmapMatrix;
}

void SObject::runPreRenderUpdate(const MATRIX& device, render::RasterContext* context,
                                 const DrawState& state) {
  // Cleared first, so a matrix change from here on can register the node for another pre-render.
  if (CacheAsBitmapMatrix* copy = m_props->cacheAsBitmapMatrix) copy->registered = 0;
  SRECT bounds;
  rectSetEmpty(&bounds);
  computeBounds(device, &bounds, nullptr, nullptr, {0, 0});
  updateChanged(state, 0);
  // The cache is made current before the pass composes it.
  if (context) coreplayer::Surface::render(this, context, state, nullptr);
}

void SObject::enable3D() {
  if (has3DTransform()) return;
  coreplayer::Surface* surface = ensureOwnSurface();
  SurfaceThreeD* threeD = surface->ensureSurface3D();
  DisplayRoles* player = host();
  if (DisplayList* list = getDisplayList()) list->m_contains3D = 1;
  player->playerRole().markSurfacesInUse();
  surface->m_state.flags |= SURFACE_FILTERS | SURFACE_3D;
  invalidate(kChanged);
  surface->m_recompute = 1;
  // The 2D matrix has to be copied before it is reset to identity below, or the node would lose
  // its placement; left in both, it would be held twice.
  matrix3DFrom2D(&threeD->matrix, m_matrix, 1.0f);
  MATRIX identity;
  matrixSetIdentity(&identity, player->playerRole().rasterPlayer());
  setMatrixPlain(identity);
}

// Works from the leaves up and returns whether this subtree holds a 3D object. With 3D A above 2D
// B, 2D C and 3D D, calling it on B converts C, then B; a 2D branch with nothing 3D in it stays
// 2D. Without a 3D ancestor, 2D nodes above D stay as they are.
bool SObject::enable3DBetween(SObject* ancestor3D) {
  const bool own = has3DTransform();
  SObject* nearest = own ? this : ancestor3D;
  bool below = false;
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
    // No early exit: the remaining children may have gaps of their own to fill.
    if (child->enable3DBetween(nearest)) below = true;
  }
  if (!own && below && ancestor3D) enable3D();
  return own || below;
}

void SObject::enable3DUpward(SObject* stop) {
  if (!has3DTransform()) return;
  for (SObject* p = m_parent; p && p != stop; p = p->m_parent) {
    if (!p->has3DTransform()) p->enable3D();
  }
}

void SObject::propagate3DChange(SObject* stop) {
  SObject* ancestor3D = nullptr;
  for (SObject* p = m_parent; p; p = p->m_parent) {
    if (p->has3DTransform()) {
      ancestor3D = p;
      break;
    }
  }
  // Must come first, as it can turn this node 3D, and enable3DUpward does nothing for a 2D node.
  enable3DBetween(ancestor3D);
  enable3DUpward(stop);
}

}  // namespace player
