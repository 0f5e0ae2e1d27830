// The cached surface's bounds, update step and bitmap management. See
// Surface.h.
//
// Sizes are products of two 32-bit values and are compared in 64 bits; a
// size is checked by the bitmap-size rule before any canvas is made.
#include "player/display/Surface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "player/cache/BitmapCache.h"
#include "player/display/DisplayContext.h"
#include "player/display/DisplayRoles.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/SurfaceBitmapCacheItem.h"
#include "player/util/PlayerChecks.h"
#include "render/raster/Canvas.h"
#include "render/raster/PixelFormats.h"

namespace coreplayer {

using player::DisplayList;
using player::SObject;
using player::SPOINT;
using player::SubDisp;

// Rounds up to whole pixels: 0 to 9 at factor 4 gives 3. An empty rectangle gives 0, and the
// length is taken in 64 bits so that the subtraction cannot overflow.
int32_t pixelsAcross(int32_t from, int32_t to, int32_t aa) {
  if (from == player::kEmptyCoord) return 0;
  const int64_t length = int64_t(to) - from;
  return int32_t((length + aa - 1) / aa);
}

namespace {

constexpr int32_t kFormat555 = 4, kFormatOpaque32 = 7, kFormatPremultiplied32 = 8;

void addArea(SubDisp* target, const SRECT& r) {
  if (target && !rectIsEmpty(r)) target->addDirtyRect(r, true);
}

MATRIX translation(const player::PlayerVersion* version, int32_t x, int32_t y) {
  MATRIX m;
  matrixSetIdentity(&m, version);
  m.tx = x;
  m.ty = y;
  return m;
}

// A point through the linear part of the matrix.
SPOINT deltaTransform(const MATRIX& m, int32_t x, int32_t y) {
  SPOINT out;
  matrixDeltaTransformPoint(m, {x, y}, &out);
  return out;
}

// Scales alpha by at most 1 and changes nothing else.
bool scalesAlphaOnly(const ColorTransform& c) {
  // A multiplier of 256 stands for 1. The unsigned cast turns a negative one into a large number,
  // so -1 becomes 65535 and is refused.
  if (uint16_t(c.pairs[player::kAlphaChannel].multiplier) > 256) return false;
  for (int32_t channel = 0; channel < player::kColorChannels; ++channel) {
    if (c.pairs[channel].addition != 0) return false;
    if (channel != player::kAlphaChannel && c.pairs[channel].multiplier != 256) return false;
  }
  return true;
}

bool linearEqual(MATRIX a, MATRIX b, const player::PlayerVersion* version) {
  return matrixLinearNearlyEqual(&a, &b, 0, version);
}

}  // namespace

Surface::Surface(player::DisplayRoles* player, DisplayList* list, const SurfaceState* initial)
    : SubDisp(player ? player->playerRole().rasterPlayer() : nullptr, list), m_player(player) {
  const player::PlayerVersion* version = player ? player->playerRole().rasterPlayer() : nullptr;
  for (SRECT* r : {&m_deviceBounds, &m_contentBounds, &m_localBounds, &m_filterBounds, &m_compositeBounds})
    rectSetEmpty(r);
  for (MATRIX* m : {&m_contentMatrix, &m_compositeMatrix, &m_renderedContentMatrix,
                    &m_renderedCompositeMatrix, &m_childMatrix, &m_scrollMatrix})
    matrixSetIdentity(m, version);
  for (ColorTransform* c : {&m_contentColorTransform, &m_compositeColorTransform,
                            &m_renderedContentColorTransform, &m_renderedCompositeColorTransform})
    colorTransformSetIdentity(c);
  // Both states start equal, so the first update sees no state change; its redraw comes from the
  // cache not being valid yet.
  if (initial) m_state = m_renderedState = *initial;
  // With this flag pixelFormatFor answers the premultiplied format whatever the background is.
  if (player && player->surfaceRole().colorProfileMode() == 4) m_surfaceFlags |= player::SF_FORCE_ALPHA;
}

Surface::~Surface() {
  // The fills hold the views of the canvases; they go first.
  m_bitmapFill.reset();
  m_backgroundFill.reset();
  m_scrollClipFill.reset();
  // Must run before the 3D part is reset, because deleteCanvas asks that part's projection to let
  // go of the canvas.
  deleteCanvas(&m_filterCanvas, player::SF_FILTER_LOCKED);
  // The content canvas is only unlocked here; the base destructor deletes it, unless rootFlag
  // marks it as not owned.
  if (m_canvas && (m_surfaceFlags & player::SF_CONTENT_LOCKED)) m_canvas->unlockBits();
  m_surfaceFlags &= ~player::SF_CONTENT_LOCKED;
  m_surface3D.reset();
  m_filters.clear();
  setTargetSurface(nullptr);
}

int32_t Surface::listAntialiasFactor() const {
  return m_displayList ? m_displayList->m_raster.m_antialiasFactor : 2;
}

player::SurfaceThreeD* Surface::ensureSurface3D() {
  // Once this object exists, update takes its 3D branches, so the call changes how the surface is
  // placed and redrawn.
  if (!m_surface3D) m_surface3D = std::make_unique<player::SurfaceThreeD>(this);
  return m_surface3D.get();
}

void Surface::setTargetSurface(SubDisp* target) {
  if (target == m_targetSurface) return;
  // The new target is referenced before the old one is released. A release that reaches zero
  // deletes the old target at once, and that may drop a reference it held on the new one.
  if (target) target->addRef();
  SubDisp* old = m_targetSurface;
  m_targetSurface = target;
  if (old) old->release();
}

render::FilterScale Surface::deviceScale() const {
  render::FilterScale scale;
  // A raster context with its own device scale leaves the result at the default FilterScale.
  if (m_displayList && !m_rasterContext.m_deviceScale) m_displayList->getPixelScale(&scale.x, &scale.y);
  return scale;
}

void Surface::filterBoundsOnTarget(const MATRIX& matrix, SRECT* out) const {
  *out = m_filterBounds;
  // The filter bounds are kept relative to the object's origin, so the matrix translation alone
  // puts them on the target.
  if (!rectIsEmpty(*out)) rectOffset(matrix.tx, matrix.ty, out);
}

// Stores the content bounds relative to the object's origin, rounded out to whole pixels, and
// derives the content matrix and filter bounds from them. The rectangle in bounds is both input
// and output: it may be replaced by a transformed local rectangle and is then grown by the
// filters. Update builds its sizes and positions on these results, so this has to run first.
bool Surface::setBounds(const MATRIX& matrix, const ColorTransform& colorTransform, SRECT* bounds) {
  m_contentMatrix = matrix;
  m_contentColorTransform = colorTransform;
  const int32_t aa = listAntialiasFactor();
  if (m_state.flags & player::SURFACE_SCROLL_RECT) {
    // The scroll window replaces the content's own extent. The scroll position is left out here;
    // update brings it in through the child matrix.
    m_localBounds = {0, m_state.scrollWidth, 0, m_state.scrollHeight};
    matrixTransformRect(matrix, m_localBounds, &m_contentBounds);
    *bounds = m_contentBounds;
  } else if ((m_state.flags & player::SURFACE_OPAQUE_BACKGROUND) && matrixIsNonRectilinear(matrix) &&
             !rectIsEmpty(*bounds)) {
    // In this case the incoming rectangle is taken as local and goes through the matrix; in the
    // last case it is used as it comes.
    m_localBounds = *bounds;
    matrixTransformRect(matrix, m_localBounds, &m_contentBounds);
    *bounds = m_contentBounds;
  } else {
    rectSetEmpty(&m_localBounds);
    m_contentBounds = *bounds;
  }
  if (rectIsEmpty(m_contentBounds)) {
    // Zeros instead of the empty marker keep the arithmetic below and in update meaningful: the
    // translation and the widths then start from 0.
    m_contentBounds = {0, 0, 0, 0};
  } else {
    // Taking the translation out before rounding makes the bounds independent of where the object
    // stands, so a plain move keeps the bitmap size.
    rectOffset(player::wrapNeg(matrix.tx), player::wrapNeg(matrix.ty), &m_contentBounds);
    // Integer division truncates toward zero, so each direction needs its own correction for one
    // sign. At factor 4, down turns -5 into -8 and 5 into 4; up turns 5 into 8 and -5 into -4.
    auto down = [aa](int32_t v) { return int32_t((v >= 0 ? v : int64_t(v) - (aa - 1)) / aa * aa); };
    auto up = [aa](int32_t v) { return int32_t((v >= 0 ? int64_t(v) + (aa - 1) : v) / aa * aa); };
    m_contentBounds = {down(m_contentBounds.xmin), up(m_contentBounds.xmax), down(m_contentBounds.ymin),
                       up(m_contentBounds.ymax)};
    // For these movie versions the far edges gain nearly a pixel, which pixelsAcross rounds up to
    // a full one: 0 to 8 at factor 4 becomes 0 to 11, so 3 pixels instead of 2.
    if (m_player && m_player->playerRole().effectiveMovieVersion() <= 8) {
      m_contentBounds.xmax += aa - 1;
      m_contentBounds.ymax += aa - 1;
    }
  }
  // Moves the top left corner of the content to the bitmap's origin: an xmin of -8 gives a tx of
  // 8.
  m_contentMatrix.tx = player::wrapNeg(m_contentBounds.xmin);
  m_contentMatrix.ty = player::wrapNeg(m_contentBounds.ymin);
  m_filterBounds = m_contentBounds;
  const bool sized =
      m_contentBounds.xmax != m_contentBounds.xmin && m_contentBounds.ymax != m_contentBounds.ymin;
  if (m_filters.count() && sized) {
    const render::FilterScale scale = deviceScale();
    const int32_t unit = m_rasterContext.m_antialiasFactor;
    // The filters work as a chain, so each one grows the rectangle the one before it left. For the
    // filter bounds the first argument stays the unfiltered content.
    for (render::SurfaceFilter* f = m_filters.head(); f; f = f->next()) {
      if (!rectIsEmpty(*bounds)) f->growBounds(*bounds, *bounds, bounds, unit, scale);
      f->growBounds(m_contentBounds, m_filterBounds, &m_filterBounds, unit, scale);
    }
  }
  return true;
}

bool Surface::sizeRejected() const {
  // A surface with no caching bits counts as rejected as well, so update keeps no bitmap for it.
  // Telling this apart from a real size problem is left to the caller.
  if (!(m_state.flags & player::kSurfaceCachingBits)) return true;
  const int32_t version = m_player ? m_player->playerRole().effectiveMovieVersion() : 10;
  return !player::isBitmapSizeAllowed(version, m_contentWidth, m_contentHeight) ||
         !player::isBitmapSizeAllowed(version, m_filterWidth, m_filterHeight);
}

void Surface::warnTooBig() {
  // One warning per episode: the flag stays set until update finds the surface visible and its
  // size allowed. It is set even when there is nothing to report to.
  if (m_surfaceFlags & player::SF_SIZE_WARNED) return;
  m_surfaceFlags |= player::SF_SIZE_WARNED;
  if (!m_player) return;
  char width[16], height[16];
  if (m_surface3D) {
    std::snprintf(width, sizeof width, "%d", m_contentWidth);
    std::snprintf(height, sizeof height, "%d", m_contentHeight);
    m_player->surfaceRole().consoleWarning(player::kWarn3DSurfaceTooBig, width, height);
  } else if (m_filters.count()) {
    std::snprintf(width, sizeof width, "%d", m_filterWidth);
    std::snprintf(height, sizeof height, "%d", m_filterHeight);
    m_player->surfaceRole().consoleWarning(player::kWarnFilterTooBig, width, height);
  }
}

// Tells whether the bitmap can show up on the view at all. A surface inside another cached surface
// is measured in that bitmap's space, so the loop lets the outermost ancestor with a valid, active
// cache decide.
bool Surface::visibleOnView(SObject* object, DisplayList* list, int32_t aa) const {
  SRECT shown = m_compositeBounds;
  for (SObject* p = object->parent(); p; p = p->parent()) {
    Surface* s = p->props().surface;
    if (s && s->m_cacheValid && p->hasActiveSurface()) shown = s->m_compositeBounds;
  }
  render::Canvas* view = list && list->displayContext() ? list->displayContext()->canvas() : nullptr;
  // With no view or no bounds to test, the answer is true, which keeps the bitmap.
  if (!view || rectIsEmpty(shown)) return true;
  // Both tests let a rectangle that just touches the view's edge count as visible.
  if (shown.xmax < 0 || shown.ymax < 0) return false;
  return shown.xmin / aa <= view->width() && shown.ymin / aa <= view->height();
}

// Places the bitmap on its target, decides whether its pixels are still usable, records dirty
// areas on the surface and its targets, and leaves in state->matrix the matrix the content is
// drawn with. Most decisions compare the new values with those of the last update, so the rendered
// copies and the target may be replaced only after the last comparison. The result is true when
// content must be redrawn or no valid cache exists.
bool Surface::update(SObject* object, player::DrawState* state, bool visible) {
  const player::PlayerVersion* version = m_player ? m_player->playerRole().rasterPlayer() : nullptr;
  SubDisp* target = object->targetSurface();
  DisplayList* list = target && target->m_displayList ? target->m_displayList : m_displayList;
  if (!m_targetSurface) setTargetSurface(target);
  // Kept because both rectangles are overwritten below, while the area the bitmap covered before
  // still has to be repainted.
  const SRECT previousComposite = m_compositeBounds;
  const SRECT previousDevice = m_deviceBounds;
  const int32_t aa = listAntialiasFactor();
  const MATRIX& objectMatrix = state->matrix;

  matrixSetIdentity(&m_compositeMatrix, version);
  colorTransformSetIdentity(&m_compositeColorTransform);
  const player::CacheAsBitmapMatrix* alternative = object->cacheAsBitmapMatrixActive();
  if (alternative) {
    // The pixels are drawn under the content matrix, so composition must undo that one and apply
    // the object's. If it has no inverse, the composite matrix stays the identity.
    MATRIX inverse;
    if (matrixInvert(m_contentMatrix, &inverse, version))
      m_compositeMatrix = matrixConcatenated(inverse, objectMatrix);
  }
  // Fades are applied at composition and keep the cached pixels.
  if (scalesAlphaOnly(state->colorTransform) && !m_surface3D) {
    // With the identity baked into the pixels, a fade from 256 to 128 changes only the composite
    // transform: the target area is repainted but the bitmap is not redrawn.
    colorTransformSetIdentity(&m_contentColorTransform);
    m_compositeColorTransform = state->colorTransform;
  } else {
    m_contentColorTransform = state->colorTransform;
  }

  m_contentWidth = pixelsAcross(m_contentBounds.xmin, m_contentBounds.xmax, aa);
  m_contentHeight = pixelsAcross(m_contentBounds.ymin, m_contentBounds.ymax, aa);
  m_filterWidth = pixelsAcross(m_filterBounds.xmin, m_filterBounds.xmax, aa);
  m_filterHeight = pixelsAcross(m_filterBounds.ymin, m_filterBounds.ymax, aa);
  // The surface's own dirty rectangles are clipped to this, so it must be set before any are added
  // below.
  m_fullRect = {0, m_filterWidth * aa, 0, m_filterHeight * aa};

  const bool scrolled = (m_state.flags & player::SURFACE_SCROLL_RECT) != 0;
  if (!alternative && !m_surface3D) {
    m_compositeMatrix.tx = previousDevice.xmin;
    m_compositeMatrix.ty = previousDevice.ymin;
  }
  // A flattened 3D object's bitmap is placed like a 2D one, from the device
  // position of its origin that the bounds pass kept in the child matrix.
  const bool flattened = m_surface3D && m_surface3D->kind == 1;
  if (!m_surface3D || flattened) {
    // The bitmap sits on the target's pixel grid: a fraction of the object's
    // position is dropped.
    const int32_t atX = flattened ? m_childMatrix.tx : objectMatrix.tx;
    const int32_t atY = flattened ? m_childMatrix.ty : objectMatrix.ty;
    // The division truncates toward zero. With a content xmin of -8 and an object at 21, the sum
    // 13 becomes 12 at factor 4.
    m_originX = int32_t((int64_t(m_contentBounds.xmin) + atX) / aa * aa);
    m_originY = int32_t((int64_t(m_contentBounds.ymin) + atY) / aa * aa);
    m_filterOffsetX = m_originX;
    m_filterOffsetY = m_originY;
    if (m_filters.count()) {
      // Growing a reference square with a unit of 1 yields the filters' reach in whole pixels,
      // independent of the content. If they reach 5 pixels to the left, xmin becomes -5 and the
      // offset moves by -20 at factor 4.
      SRECT reference{0, 100, 0, 100};
      const render::FilterScale scale = deviceScale();
      for (render::SurfaceFilter* f = m_filters.head(); f; f = f->next())
        f->growBounds(reference, reference, &reference, 1, scale);
      m_filterOffsetX += reference.xmin * aa;
      m_filterOffsetY += reference.ymin * aa;
    }
  }
  if (!m_surface3D) {
    int32_t childX = m_originX, childY = m_originY;
    if (scrolled) {
      // The scroll position is turned into a target offset without the object's translation, then
      // cut to whole pixels so that scrolling can shift existing pixels.
      const SPOINT scroll = deltaTransform(objectMatrix, m_state.scrollX, m_state.scrollY);
      childX += scroll.x / aa * aa;
      childY += scroll.y / aa * aa;
      m_scrollMatrix =
          translation(version, player::wrapNeg(m_state.scrollX), player::wrapNeg(m_state.scrollY));
    } else {
      matrixSetIdentity(&m_scrollMatrix, version);
    }
    // Only the translation of the inverse is kept. Combined with the object matrix at the end, it
    // subtracts the child origin: an object at 21 with its origin at 12 draws at 9, so content
    // starting at -8 lands at 1 and the lost pixel fraction survives inside the bitmap. Without an
    // inverse the child matrix stays the identity.
    MATRIX placed = objectMatrix, inverse;
    placed.tx = childX;
    placed.ty = childY;
    matrixSetIdentity(&m_childMatrix, version);
    if (matrixInvert(placed, &inverse, version)) {
      m_childMatrix.tx = inverse.tx;
      m_childMatrix.ty = inverse.ty;
    }
  }
  // The device bounds cover the content without filters; the composite bounds include the filters'
  // reach and are what the target has to repaint.
  m_deviceBounds = {m_originX, m_originX + m_contentWidth * aa, m_originY, m_originY + m_contentHeight * aa};
  m_compositeBounds = {m_filterOffsetX, m_filterOffsetX + m_filterWidth * aa, m_filterOffsetY,
                       m_filterOffsetY + m_filterHeight * aa};
  // A projected surface covers its projected rectangle on the target.
  if (m_surface3D && m_surface3D->kind != 1) m_deviceBounds = m_compositeBounds = m_surface3D->projectedRect;

  const bool composed = (m_surfaceFlags & player::SF_COMPOSED) != 0;
  const bool nonRectilinear = matrixIsNonRectilinear(objectMatrix);
  // Checked apart from sizeRejected because that also answers true when caching is simply off,
  // which deserves no warning.
  const bool tooBig = (m_state.flags & player::kSurfaceCachingBits) && sizeRejected();
  bool redraw = false;
  if (!visibleOnView(object, list, aa) || sizeRejected()) {
    if (tooBig) warnTooBig();
    deleteCanvas(&m_canvas, player::SF_CONTENT_LOCKED);
    deleteCanvas(&m_filterCanvas, player::SF_FILTER_LOCKED);
    // Only a bitmap that was valid can have left pixels on the target that need repainting.
    if (m_cacheValid) {
      addArea(target, previousComposite);
      m_cacheValid = 0;
    }
    // Without a bitmap the children draw straight to the target, so only the scroll offset is left
    // in front of the object matrix.
    m_childMatrix = m_scrollMatrix;
  } else {
    redraw = releaseStaleCanvases(target, nonRectilinear);
    m_surfaceFlags &= ~player::SF_SIZE_WARNED;
    // Tested before the next line sets the flag, which in turn must be set before addDirtyRect,
    // since that drops everything while the cache is invalid.
    if (!m_cacheValid) redraw = true;
    m_cacheValid = 1;

    const bool projected = m_surface3D && m_surface3D->projection.polygonCount != 0;
    // After a move the old area is repainted only if the bitmap was composed there last time, the
    // new one only if it is visible now. A move without a change of size does not by itself redraw
    // the pixels.
    if (!rectsNearlyEqual(m_compositeBounds, previousComposite, 0)) {
      if (composed) addArea(m_targetSurface, previousComposite);
      if (visible) addArea(target, m_compositeBounds);
      const bool resized = (int64_t(m_deviceBounds.xmax) - m_deviceBounds.xmin) !=
                               (int64_t(previousDevice.xmax) - previousDevice.xmin) ||
                           (int64_t(m_deviceBounds.ymax) - m_deviceBounds.ymin) !=
                               (int64_t(previousDevice.ymax) - previousDevice.ymin);
      if (!alternative && !projected && resized) redraw = true;
    } else {
      const bool compositionChanged =
          !linearEqual(m_compositeMatrix, m_renderedCompositeMatrix, version) ||
          !colorTransformEquals(m_compositeColorTransform, m_renderedCompositeColorTransform) ||
          ((m_state.flags & player::SURFACE_OPAQUE_BACKGROUND) &&
           !linearEqual(m_contentMatrix, m_renderedContentMatrix, version));
      // The rectangle did not move, so one area covers both the old and the new look.
      if (compositionChanged && (composed || visible)) addArea(m_targetSurface, previousComposite);
    }
    if (object->hasFlag(player::kDescendantChanged)) {
      if (m_surface3D) {
        redraw = true;
      } else {
        // Detects bounds that shifted because a descendant changed. If the content grows 20 to the
        // left, the content tx rises by 20 while the device edge falls by 20; the difference of 40
        // exceeds two pixels (8 at factor 4), so the pixels no longer fit.
        const int64_t contentDx = int64_t(m_contentMatrix.tx) - m_renderedContentMatrix.tx;
        const int64_t contentDy = int64_t(m_contentMatrix.ty) - m_renderedContentMatrix.ty;
        const int64_t deviceDx =
            rectIsEmpty(previousDevice) ? 0 : int64_t(m_deviceBounds.xmin) - previousDevice.xmin;
        const int64_t deviceDy =
            rectIsEmpty(previousDevice) ? 0 : int64_t(m_deviceBounds.ymin) - previousDevice.ymin;
        auto moved = [aa](int64_t content, int64_t device) {
          // A device edge that moved while the content offset stood still also counts, however
          // small the move.
          return (content == 0 && device != 0) || std::llabs(content - device) > 2 * aa;
        };
        if (moved(contentDx, deviceDx) || moved(contentDy, deviceDy)) redraw = true;
      }
    }
    // This transform is baked into the pixels, so any change to it makes them stale.
    if (!colorTransformEquals(m_contentColorTransform, m_renderedContentColorTransform)) redraw = true;
    const bool hadFilters = (m_surfaceFlags & player::SF_FILTERS_APPLIED) != 0;
    if ((m_filters.count() != 0) != hadFilters && !colorTransformIsIdentity(m_renderedContentColorTransform))
      redraw = true;
    // A new scale or rotation needs new pixels; the translation is left out of the comparison.
    if (!m_surface3D && !linearEqual(m_contentMatrix, m_renderedContentMatrix, version)) redraw = true;
    if (m_surfaceFlags & player::SF_FORCE_REDRAW) {
      // The request holds for one update, and only one that reaches this branch clears it.
      m_surfaceFlags &= ~player::SF_FORCE_REDRAW;
      redraw = true;
    }
    const int32_t kind = object->kind();
    const bool ownContentChanged = object->hasFlag(player::kChanged | player::kBitmapPixelsChanged);
    if (ownContentChanged &&
        (!object->character() || (kind != player::kShapeCharacter && kind != player::kSpriteCharacter &&
                                  kind != player::kLoadedMovieRoot)))
      redraw = true;
    // The member still names the previous target here, because it is replaced only near the end of
    // the update.
    if (m_surface3D && m_targetSurface != target) redraw = true;
    const bool scrollMoved =
        m_state.scrollX != m_renderedState.scrollX || m_state.scrollY != m_renderedState.scrollY;
    // Scrolling under a matrix that is not rectilinear is handled by a full redraw instead of
    // shifting pixels.
    if (m_state.flags != m_renderedState.flags || m_state.opaqueColor != m_renderedState.opaqueColor ||
        (scrolled && matrixIsNonRectilinear(m_renderedContentMatrix) && scrollMoved))
      redraw = true;

    if (redraw) {
      // One rectangle over the whole bitmap replaces the list, as older entries would only repeat
      // parts of it.
      emptyDirtyList();
      addDirtyRect(m_fullRect, false);
    } else if (scrolled && scrollMoved) {
      const SPOINT before = deltaTransform(objectMatrix, m_renderedState.scrollX, m_renderedState.scrollY);
      const SPOINT after = deltaTransform(objectMatrix, m_state.scrollX, m_state.scrollY);
      // Each end is cut to pixels before subtracting, so small steps add up under an unchanged
      // matrix: going 0, 3, 6 at factor 4 gives shifts of 0 and -1, the same total as going from 0
      // to 6 at once. A growing scroll position gives a negative shift, moving the pixels left or
      // up.
      m_scrollShiftX = before.x / aa - after.x / aa;
      m_scrollShiftY = before.y / aa - after.y / aa;
      if (m_scrollShiftX || m_scrollShiftY) {
        addScrollBands(object);
        if (composed) addArea(m_targetSurface, previousComposite);
        if (visible) addArea(target, m_compositeBounds);
      }
    }
  }
  if (m_surface3D) m_surface3D->drawPending = 1;

  // Covers bitmaps that appear or vanish without moving, which the comparison of bounds does not
  // notice.
  if (visible != composed) {
    if (composed) addArea(m_targetSurface, previousComposite);
    if (visible) addArea(target, m_compositeBounds);
  }
  if ((m_surfaceFlags & player::SF_FILTERS_CHANGED) && visible) addArea(target, m_compositeBounds);
  // Read at the next update as composed, to tell whether the target still shows this bitmap.
  m_surfaceFlags = visible ? m_surfaceFlags | player::SF_COMPOSED : m_surfaceFlags & ~player::SF_COMPOSED;
  m_pixelFormat = pixelFormatFor(target, nonRectilinear);

  // From here on the new values become the reference for the next update. Copying them any earlier
  // would make the comparisons above find no difference.
  m_renderedContentMatrix = m_contentMatrix;
  m_renderedContentColorTransform = m_contentColorTransform;
  m_renderedCompositeMatrix = m_compositeMatrix;
  m_renderedCompositeColorTransform = m_compositeColorTransform;
  m_surfaceFlags = m_filters.count() ? m_surfaceFlags | player::SF_FILTERS_APPLIED
                                     : m_surfaceFlags & ~player::SF_FILTERS_APPLIED;
  // Deferred until now because the areas above are recorded on the previous target, the one that
  // still shows the old pixels.
  setTargetSurface(target);
  m_renderedState = m_state;

  if (alternative) {
    // The content is drawn under its own matrix, and the composite matrix later brings the bitmap
    // to the object's place.
    state->matrix = m_contentMatrix;
  } else if (!m_surface3D) {
    state->matrix = matrixConcatenated(m_childMatrix, objectMatrix);
  } else if (m_surface3D->projection.polygonCount != 0) {
    // What lies in a projected bitmap is placed where it is drawn there,
    // so that its device bounds meet the bitmap's dirty rectangles.
    state->matrix = projectedContentMatrix();
  }
  return redraw || !m_cacheValid;
}

// The pixels move by the shift in the draw step; here every recorded
// rectangle of the surface moves with them and the uncovered bands (or,
// when the object draws something of its own, the whole bitmap) are dirty.
void Surface::addScrollBands(SObject* object) {
  const int32_t aa = listAntialiasFactor();
  const int32_t dx = m_scrollShiftX * aa, dy = m_scrollShiftY * aa;
  for (int32_t i = 0; i < m_dirtyCount; ++i) rectOffset(dx, dy, &m_dirtyRects[i]);
  // An empty union holds marker coordinates, which an offset would turn into a bogus rectangle.
  if (m_dirtyCount) rectOffset(dx, dy, &m_dirtyUnion);
  auto shiftDrawn = [&](auto&& self, SObject* parent) -> void {
    for (SObject* child = parent->firstChild(); child; child = child->nextSibling()) {
      // A child that draws into another target is not part of these pixels, so it is skipped with
      // its subtree.
      if (child->targetSurfaceIfAny() != this) continue;
      SRECT bounds = child->deviceBounds();
      if (!rectIsEmpty(bounds)) {
        rectOffset(dx, dy, &bounds);
        child->setDeviceBounds(bounds);
      }
      Surface* nested = child->props().surface;
      // A nested cached bitmap moves as a whole. What it contains is placed relative to that
      // bitmap, so the walk stops here.
      if (nested && nested->m_cacheValid) {
        nested->m_originX += dx;
        nested->m_originY += dy;
        if (!rectIsEmpty(nested->m_deviceBounds)) rectOffset(dx, dy, &nested->m_deviceBounds);
        continue;
      }
      self(self, child);
    }
  };
  shiftDrawn(shiftDrawn, object);
  const int32_t width = m_contentWidth * aa, height = m_contentHeight * aa;
  // The band lies on the side the pixels moved away from. A shift of 10 pixels to the right at
  // factor 4 uncovers x from 0 to 40; a shift to the left uncovers the last 40.
  if (m_scrollShiftX > 0) addDirtyRect({0, dx, 0, height}, false);
  if (m_scrollShiftX < 0) addDirtyRect({width + dx, width, 0, height}, false);
  if (m_scrollShiftY > 0) addDirtyRect({0, width, 0, dy}, false);
  if (m_scrollShiftY < 0) addDirtyRect({0, width, height + dy, height}, false);
  // A sprite or loaded movie without graphics consists only of children, for which the bands are
  // enough.
  const bool spriteKind =
      object->kind() == player::kSpriteCharacter || object->kind() == player::kLoadedMovieRoot;
  if (!spriteKind || object->props().graphics) addDirtyRect({0, width, 0, height}, false);
}

int32_t Surface::pixelFormatFor(const SubDisp* target, bool nonRectilinear) const {
  // Opaque pixels need a background that fills the whole bitmap. Filters may reach beyond it, and
  // a rotated background leaves the corners uncovered, so both call for alpha.
  const bool opaque = m_filters.count() == 0 && (m_state.flags & player::SURFACE_OPAQUE_BACKGROUND) &&
                      !nonRectilinear && !(m_surfaceFlags & player::SF_FORCE_ALPHA);
  if (!opaque) return kFormatPremultiplied32;
  return target && target->m_pixelFormat == kFormat555 ? kFormat555 : kFormatOpaque32;
}

// The shared test of both canvases. exact: a larger canvas is replaced too
// and the wanted format is fixed.
bool Surface::canvasNeedsRealloc(render::Canvas* canvas, int32_t width, int32_t height,
                                 int32_t* capacityWidth, int32_t* capacityHeight, bool exact,
                                 int32_t format) {
  if (width <= 0 || height <= 0) return false;
  // The factors 4 and 3 replace a canvas once the need drops below three quarters of its area. For
  // one of 100 x 100, 80 x 90 gives 28800 < 30000 and a new canvas, while 80 x 95 gives 30400 and
  // keeps it.
  const int64_t needed = 4 * int64_t(width) * int64_t(height);
  if (!hasStorage(canvas)) {
    // The remembered capacity of a canvas now gone is dropped if it is too generous. The clamp
    // matters because a reset leaves both at -1, whose product would be positive.
    if (needed < 3 * int64_t(std::max(0, *capacityWidth)) * std::max(0, *capacityHeight))
      *capacityWidth = *capacityHeight = 0;
    return true;
  }
  // The capacities stay as they are here, so the callers' maximum with the new size lets a growing
  // surface keep the larger of each dimension.
  if (canvas->width() < width || canvas->height() < height) return true;
  if (needed < 3 * int64_t(canvas->width()) * canvas->height() ||
      (exact && (canvas->width() > width || canvas->height() > height))) {
    *capacityWidth = *capacityHeight = 0;
    return true;
  }
  // Where a larger canvas is acceptable, a GPU canvas that fits is kept whatever its format code.
  if (!exact && canvas->gpuInterface()) return false;
  return canvas->formatCode() != format;
}

// Not a pure query: the test may zero the capacities, which the callers then raise to the current
// size.
bool Surface::contentNeedsRealloc(const SubDisp* target, bool nonRectilinear) {
  return canvasNeedsRealloc(m_canvas, m_contentWidth, m_contentHeight, &m_contentCapacityWidth,
                            &m_contentCapacityHeight, false, pixelFormatFor(target, nonRectilinear));
}

// The filter canvas has to match its size exactly, unlike the content canvas, which may be larger
// than needed.
bool Surface::filterNeedsRealloc() {
  return canvasNeedsRealloc(m_filterCanvas, m_filterWidth, m_filterHeight, &m_filterCapacityWidth,
                            &m_filterCapacityHeight, true, kFormatPremultiplied32);
}

bool Surface::releaseStaleCanvases(const SubDisp* target, bool nonRectilinear) {
  if (m_contentWidth < 1 || m_contentHeight < 1) return false;
  bool released = false;
  // Having no canvas counts as released, so the caller redraws the content.
  if (!m_canvas) {
    released = true;
  } else if (contentNeedsRealloc(target, nonRectilinear)) {
    deleteCanvas(&m_canvas, player::SF_CONTENT_LOCKED);
    // Remembered here, since the replacement is not made until ensureCanvases runs.
    m_contentCapacityWidth = std::max(m_contentCapacityWidth, m_contentWidth);
    m_contentCapacityHeight = std::max(m_contentCapacityHeight, m_contentHeight);
    m_pixelFormat = pixelFormatFor(target, nonRectilinear);
    released = true;
  }
  if (m_filters.count() && m_filterCanvas && filterNeedsRealloc()) {
    deleteCanvas(&m_filterCanvas, player::SF_FILTER_LOCKED);
    m_filterCapacityWidth = std::max(m_filterCapacityWidth, m_filterWidth);
    m_filterCapacityHeight = std::max(m_filterCapacityHeight, m_filterHeight);
    released = true;
  }
  return released;
}

void Surface::deleteCanvas(render::Canvas** canvas, uint32_t lockFlag) {
  if (!*canvas) return;
  // The projection has to drop its hold on the canvas while the canvas still exists.
  if (m_surface3D) m_surface3D->projection.releaseSource(*canvas);
  // Each canvas has its own lock flag, so the flag passed in must belong to the canvas being
  // deleted.
  if (m_surfaceFlags & lockFlag) (*canvas)->unlockBits();
  m_surfaceFlags &= ~lockFlag;
  delete *canvas;  // its cache item goes with it
  *canvas = nullptr;
}

bool Surface::hasStorage(render::Canvas* canvas) {
  // Pixels may live in memory or on the GPU; either one counts as storage.
  return canvas && (canvas->getBits() || canvas->gpuInterface());
}

render::Canvas* Surface::makeCanvas(SubDisp* target, int32_t width, int32_t height, int32_t format,
                                    uint32_t flags, int32_t cacheKind, int32_t characterKind) {
  // The target must have a display list; ensureCanvases checks that before it calls.
  player::DisplayContext* view = target->m_displayList->displayContext();
  render::Canvas* canvas = view ? view->createCanvas(width, height, format, flags)
                                : player::DisplayContext::createMemoryCanvas(width, height, format);
  if (!canvas) return nullptr;
  // A canvas without storage is treated like a failed allocation, so the caller gets either a
  // usable canvas or null.
  if (!hasStorage(canvas)) {
    delete canvas;
    return nullptr;
  }
  player::BitmapCache* cache = m_player ? m_player->surfaceRole().bitmapCache() : nullptr;
  auto* item = new player::SurfaceBitmapCacheItem(this, canvas, characterKind);
  // Kind and cache are filled in before the item is inserted.
  item->kind = cacheKind;
  item->cache = cache;
  canvas->cacheItem = item;
  item->insertIntoCache();
  return canvas;
}

// Makes the canvases the draw step asks for and keeps those that still fit. It answers false when
// there is no display list, when a capacity is too large, or when a canvas cannot be made; the
// content canvas may already be in place when the filter canvas fails.
bool Surface::ensureCanvases(SubDisp* target, int32_t characterKind, bool nonRectilinear, bool needContent,
                             bool needFilter, uint32_t contentFlags, uint32_t filterFlags) {
  if (!target || !target->m_displayList) return false;
  const bool otherContentFlags = m_canvas && contentFlags != m_contentFlags;
  // Different creation flags force a new canvas even when size and format fit, since flags take
  // effect only on creation.
  if (needContent && (otherContentFlags || contentNeedsRealloc(target, nonRectilinear))) {
    m_contentCapacityWidth = std::max(m_contentCapacityWidth, m_contentWidth);
    m_contentCapacityHeight = std::max(m_contentCapacityHeight, m_contentHeight);
    // Checked before the allocation: the capacity may exceed the need.
    const int32_t version = m_player ? m_player->playerRole().effectiveMovieVersion() : 10;
    // Returning here leaves the existing canvas in place, because it is deleted only after the
    // check.
    if (!player::isBitmapSizeAllowed(version, m_contentCapacityWidth, m_contentCapacityHeight)) return false;
    deleteCanvas(&m_canvas, player::SF_CONTENT_LOCKED);
    m_pixelFormat = pixelFormatFor(target, nonRectilinear);
    m_canvas = makeCanvas(target, m_contentCapacityWidth, m_contentCapacityHeight, m_pixelFormat,
                          contentFlags, player::kSurfaceContentCanvasKind, characterKind);
    if (!m_canvas) return false;
    m_contentFlags = contentFlags;
    // A new canvas holds none of the content yet, so all of it is marked for drawing.
    emptyDirtyList();
    addDirtyRect(m_fullRect, false);
  }
  const bool otherFilterFlags = m_filterCanvas && filterFlags != m_filterFlags;
  // Without filters no filter canvas is made, even if one is asked for.
  if (needFilter && m_filters.count() && (otherFilterFlags || filterNeedsRealloc())) {
    m_filterCapacityWidth = std::max(m_filterCapacityWidth, m_filterWidth);
    m_filterCapacityHeight = std::max(m_filterCapacityHeight, m_filterHeight);
    const int32_t version = m_player ? m_player->playerRole().effectiveMovieVersion() : 10;
    if (!player::isBitmapSizeAllowed(version, m_filterCapacityWidth, m_filterCapacityHeight)) return false;
    deleteCanvas(&m_filterCanvas, player::SF_FILTER_LOCKED);
    m_filterCanvas = makeCanvas(target, m_filterCapacityWidth, m_filterCapacityHeight, kFormatPremultiplied32,
                                filterFlags, player::kSurfaceFilterCanvasKind, characterKind);
    if (!m_filterCanvas) return false;
    m_filterFlags = filterFlags;
  }
  return true;
}

void Surface::releaseCanvases(bool reset) {
  // A canvas bound through setCanvas belongs to someone else and must not be deleted here.
  if (m_rootFlag) return;
  deleteCanvas(&m_canvas, player::SF_CONTENT_LOCKED);
  deleteCanvas(&m_filterCanvas, player::SF_FILTER_LOCKED);
  if (!reset) return;
  // A size of -1 makes the reallocation test answer false until update has computed new sizes.
  m_contentWidth = m_contentHeight = m_contentCapacityWidth = m_contentCapacityHeight = -1;
  m_pixelFormat = player::kNoCanvasFormat;
  // With the cache marked invalid, the next update that can keep a bitmap redraws it in full.
  m_cacheValid = 0;
  m_renderedState = m_state;
}

}  // namespace coreplayer
