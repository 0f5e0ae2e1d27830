// The change walk that turns the change bits of the display tree into dirty
// rectangles before a pass, and the conversions between an object's space
// and the stage: bounds in stage coordinates, pixel bounds, the matrix in
// pixels and a stage point carried into a cached surface.
//
// Invariant: the walk adds an object's old device bounds only while it is
// marked drawn, and its new ones only while it is shown (no hidden
// ancestor), except that masks and clip layers are always tracked.
#include "player/display/DisplayList.h"
#include "player/display/GraphicsCommandList.h"
#include "player/display/SObject.h"
#include "player/display/ScriptBitmapPart.h"
#include "player/display/SubDisp.h"
#include "player/display/Surface.h"

namespace player {
namespace {

// Bits of the walk's inherited word besides the node's own.
constexpr uint32_t kSubtreeHidden = 0x20000;
constexpr uint32_t kInMaskOrClip = 0x4000000;
constexpr uint32_t kRebuildBits = kChanged | kScrollOnlyChange | kBitmapPixelsChanged;

void transformBounds(const MATRIX& m, const SRECT& r, SRECT* out) {
  if (rectIsEmpty(r)) {
    rectSetEmpty(out);
  } else {
    matrixTransformRect(m, r, out);
  }
}

int32_t factorOf(render::RasterContext* context) { return context ? context->m_antialiasFactor : 1; }

}  // namespace

// Mask relations that force a valid surface to draw again.
bool SObject::maskForcesRedraw(coreplayer::Surface* surface) {
  constexpr uint32_t kContentBits = kChanged | kScrollOnlyChange | kBitmapPixelsChanged;
  SObject* partner = m_props->maskPartner;
  if (!partner) return false;
  if (hasFlag(kIsMask)) return hasFlag(kContentBits);
  if (hasFlag(kContentBits) || partner->hasFlag(kContentBits)) surface->m_surfaceFlags |= SF_FORCE_REDRAW;
  coreplayer::Surface* maskSurface = partner->m_props->surface;
  if (maskSurface && maskSurface->m_cacheValid)
    return maskSurface->m_recompute || (maskSurface->m_surfaceFlags & SF_FILTERS_CHANGED);
  SubDisp* maskTarget = partner->m_targetSurface;
  if (!maskTarget || !maskTarget->m_recompute) return false;
  DrawState maskParent;
  partner->parentDrawState(&maskParent, nullptr);
  partner->updateChanged(maskParent, 0);
  mergeDirtyRects(false, &maskTarget->m_dirtyCount, maskTarget->m_dirtyRects, maskTarget->m_dirtyAreas);
  SRECT area = maskTarget->m_dirtyUnion;
  if (rectIsEmpty(area)) return false;
  if (auto* cached = dynamic_cast<coreplayer::Surface*>(maskTarget))
    rectOffset(cached->m_originX, cached->m_originY, &area);
  return rectsOverlap(area, surface->m_deviceBounds);
}

bool SObject::pixelsChangedOnly() const {
  return m_kind == kBitmapObjectCharacter && hasFlag(kBitmapPixelsChanged) &&
         !hasFlag(kChanged | kDescendantChanged | kScrollOnlyChange);
}

// Only the changed pixels of the bitmap are dirty: their rectangle (pixels)
// under the device matrix. True when that answers for the change; false
// (the object is rebuilt) without a changed rectangle or pixels of its own.
bool SObject::addChangedPixels(const MATRIX& device) {
  ScriptBitmapPart* part = scriptBitmapPart(character());
  render::BitmapReference* reference = part ? part->bitmapReference() : nullptr;
  if (!reference || rectIsEmpty(reference->pending)) return false;
  const SRECT& r = reference->pending;
  SRECT dirty;
  transformBounds(device, {r.xmin * 20, r.xmax * 20, r.ymin * 20, r.ymax * 20}, &dirty);
  if (m_targetSurface) m_targetSurface->addDirtyRect(dirty, true);
  rectSetEmpty(&reference->pending);
  if (!reference->core || !reference->core->canvas) return false;
  clearFlags(kBitmapPixelsChanged);
  return true;
}

// A shape changed only through its ancestors keeps edges that can follow a
// translation: the next build moves them when the state it is given differs
// from theirs by whole sub-pixels, and rebuilds them otherwise.
bool SObject::keepEdgesForMove(uint32_t inherited) {
  if (!m_edges || !(m_edgeState & kEdgesFollowTranslation) || m_kind != kShapeCharacter) return false;
  if ((inherited & (kRebuildBits | kInMaskOrClip)) != kChanged || (m_flags & kRebuildBits)) return false;
  if (hasFlag(kIsMask) || m_props->clipDepth != 0 || hasFlag(kHitTestEdgesOnly)) return false;
  m_edgeState |= kEdgesStale;
  return true;
}

void SObject::updateDeviceBounds(const MATRIX& m, bool edgesKept) {
  const bool movable =
      rectIsEmpty(m_props->scale9Grid) && (!m_parent || rectIsEmpty(m_parent->m_props->scale9Grid));
  const MATRIX& was = m_boundsMatrix;
  const int64_t dx = int64_t(m.tx) - was.tx, dy = int64_t(m.ty) - was.ty;
  const SRECT& from = m_boundsFrom;
  const auto fits = [](int64_t v) { return v >= INT32_MIN / 2 && v <= INT32_MAX / 2; };
  if (edgesKept && movable && m_boundsMovable && matrixSameButTranslation(m, was) &&
      rectsNearlyEqual(m_deviceBounds, from, 0) && !rectIsEmpty(from) && fits(from.xmin + dx) &&
      fits(from.xmax + dx) && fits(from.ymin + dy) && fits(from.ymax + dy)) {
    rectOffset(int32_t(dx), int32_t(dy), &m_deviceBounds);
  } else {
    getBoundsWithMatrix(m, &m_deviceBounds);
  }
  m_boundsMovable = movable;
  m_boundsMatrix = m;
  m_boundsFrom = m_deviceBounds;
}

void SObject::updateChanged(const DrawState& parent, uint32_t inherited) {
  if (!inherited && !(m_flags & (kRebuildBits | kDescendantChanged))) return;
  DisplayRoles* player = host();
  DrawState state;
  state.matrix = matrixConcatenated(m_matrix, parent.matrix);
  state.colorTransform = parent.colorTransform;
  // A valid own surface answers for the object's area: its pixels are
  // composed into the target, and the object's own bounds lie in the
  // surface's space.
  coreplayer::Surface* own = nullptr;
  if (player->renderRole().surfacesInUse()) {
    colorTransformConcatInto(&state.colorTransform, parent.colorTransform, m_props->colorTransform);
    coreplayer::Surface* surface = m_props->surface;
    if (surface && hasActiveSurface()) {
      own = surface;
      if (m_parent) setTargetSurface(m_parent->childTargetSurface());
      bool redraw = false;
      if (surface->m_cacheValid && maskForcesRedraw(surface)) {
        surface->emptyDirtyList();
        surface->addDirtyRect(surface->m_fullRect, false);
        surface->m_surfaceFlags |= SF_FORCE_REDRAW;
        redraw = true;
      }
      const bool wasValid = surface->m_cacheValid != 0;
      const bool shown = !(inherited & kSubtreeHidden) && hasFlag(kVisible);
      if (getDisplayList() && surface->update(this, &state, shown)) redraw = true;
      if (redraw && (wasValid || surface->m_cacheValid)) inherited |= kChanged;
      if (!redraw) {
        clearFlags(kChanged | kScrollOnlyChange | kBitmapPixelsChanged);
        if (((inherited | m_flags) & kRedrawWhole) && shown && m_targetSurface)
          m_targetSurface->addDirtyRect(surface->m_compositeBounds, true);
        if (!surface->m_recompute && !hasFlag(kDescendantChanged)) {
          clearFlags(kRedrawWhole);
          // The subtree is not walked (nor drawn): a field in it that
          // holds the text input is placed again over its new position.
          refreshTextInputs();
          return;
        }
      }
    } else if (surface && hasActiveSurfaceRenderState()) {
      if (m_targetSurface && !rectIsEmpty(surface->m_compositeBounds))
        m_targetSurface->addDirtyRect(surface->m_compositeBounds, true);
      rectSetEmpty(&surface->m_compositeBounds);
      surface->releaseCanvases(true);
      inherited |= kChanged;
    } else if (!inherited && pixelsChangedOnly() && addChangedPixels(state.matrix)) {
      getBoundsWithMatrix(state.matrix, &m_deviceBounds);
      return;
    }
  }
  const bool answered = own && own->m_cacheValid;

  inherited |= m_flags & (kChanged | kRedrawWhole | kScrollOnlyChange | kBitmapPixelsChanged);
  if (inherited & kRebuildBits) {
    const bool edgesKept = keepEdgesForMove(inherited);
    if (!edgesKept) freeRenderData();
    if (hasFlag(kDrawn)) {
      if (m_targetSurface && !answered) m_targetSurface->addDirtyRect(m_deviceBounds, true);
      clearFlags(kDrawn);
    }
    if (m_parent) setTargetSurface(m_parent->childTargetSurface());
    // Cached surfaces in use may give the object another anti-alias factor.
    updateDeviceBounds(state.matrix, edgesKept && !player->renderRole().surfacesInUse());
    if (hasFlag(kIsMask) || m_props->clipDepth != 0) inherited |= kInMaskOrClip;
    if (!hasFlag(kVisible) && !(inherited & kInMaskOrClip)) inherited |= kSubtreeHidden;
    if (!(inherited & kSubtreeHidden) && !answered && m_targetSurface && !rectIsEmpty(m_deviceBounds))
      m_targetSurface->addDirtyRect(m_deviceBounds, true);
    clearFlags(kChanged | kDescendantChanged | kRedrawWhole | kScrollOnlyChange | kBitmapPixelsChanged);
    if (RichEdit* editor = m_props->textEditor) player->fieldRole().editorClearLayoutPending(editor);
  } else {
    clearFlags(kDescendantChanged | kRedrawWhole);
  }
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling)
    child->updateChanged(state, inherited);
  if (own) {
    if (!(inherited & kSubtreeHidden) && hasFlag(kVisible)) own->propagateDirtyToTarget(m_targetSurface);
    own->m_recompute = 0;
  }
}

void SObject::getGlobalBounds(SRECT* out, bool localMode) {
  rectSetEmpty(out);
  DisplayList* list = getDisplayList();
  if (!list) return;
  DisplayRoles* player = host();
  MATRIX m;
  matrixSetIdentity(&m, player->playerRole().rasterPlayer());
  for (SObject* p = this;; p = p->m_parent) {
    if (!p || p == list->root()) {
      m = matrixConcatenated(m, list->m_stageMatrix);
      break;
    }
    m = matrixConcatenated(m, p->m_matrix);
  }
  switch (m_kind) {
    case kButtonCharacter: {
      if (!m_character || !player->treeRole().movieRunsActionScript3(m_character->movie)) {
        player->renderRole().classicButtonBounds(this, m, localMode, out);
        return;
      }
      SObject* states[3] = {};
      const int32_t count = player->scriptRole().buttonStateObjects(this, localMode, states);
      for (int32_t i = 0; i < count; ++i) {
        SObject* s = states[i];
        if (!s) continue;
        const MATRIX under = matrixConcatenated(s->m_matrix, m);
        SRECT r;
        rectSetEmpty(&r);
        if (localMode) {
          s->getLocalBounds(false, &r);
        } else if (s->m_kind == kSpriteCharacter) {
          s->subtreeBounds(m, &r, false, false, false);
        } else {
          s->getBoundsWithMatrix(under, &r);
        }
        rectUnion(*out, r, out);
      }
      return;
    }
    case kSpriteCharacter:
    case kLoadedMovieRoot:
      if (localMode) {
        subtreeBounds(m_matrix, out, true, false, false);
      } else {
        getBounds(out, true, false);
      }
      return;
    case kEditTextCharacter: {
      SRECT field;
      rectSetEmpty(&field);
      if (RichEdit* editor = m_props->textEditor) player->fieldRole().editorAutoSizeBounds(editor, &field);
      transformBounds(m, field, out);
      return;
    }
    default:
      return;
  }
}

void SObject::computePixelBounds(SRECT* out) {
  DrawState state;
  parentDrawState(&state, nullptr);
  const MATRIX m = matrixConcatenated(m_matrix, state.matrix);
  SRECT local;
  rectSetEmpty(&local);
  if (m_props->graphics) m_props->graphics->getBounds(true, &local);
  MATRIX identity;
  matrixSetIdentity(&identity, host()->playerRole().rasterPlayer());
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
    SRECT childBounds;
    child->subtreeBounds(identity, &childBounds, false, false, false);
    rectUnion(local, childBounds, &local);
  }
  if (rectIsEmpty(local)) local = {0, 0, 0, 0};
  SRECT device;
  matrixTransformRect(m, local, &device);
  const int64_t n = factorOf(rasterContext());
  const int64_t x0 = device.xmin / n, y0 = device.ymin / n;
  const int64_t width = (int64_t(device.xmax) - device.xmin + n - 1) / n;
  const int64_t height = (int64_t(device.ymax) - device.ymin + n - 1) / n;
  *out = {int32_t(x0), int32_t(x0 + width), int32_t(y0), int32_t(y0 + height)};
}

void SObject::concatenatedPixelMatrix(MATRIX* out, bool /*with3D*/) {
  DrawState state;
  parentDrawState(&state, nullptr);
  MATRIX m = matrixConcatenated(m_matrix, state.matrix);
  const int32_t n = factorOf(rasterContext());
  const int32_t tx = int32_t(int64_t(m.tx) * 20 / n), ty = int32_t(int64_t(m.ty) * 20 / n);
  if (usesFloatForm(host()->playerRole().rasterPlayer())) {
    if (!matrixIsFloat(m)) matrixToFloat(&m);
    const float k = 20.0f / float(n);
    *out = {floatToWord(wordToFloat(m.a) * k),
            floatToWord(wordToFloat(m.b) * k),
            floatToWord(wordToFloat(m.c) * k),
            floatToWord(wordToFloat(m.d) * k),
            tx,
            ty,
            kFloatForm};
  } else {
    if (matrixIsFloat(m)) matrixToFixed(&m);
    const int32_t k = 20 / n;
    *out = {m.a * k, m.b * k, m.c * k, m.d * k, tx, ty, kFixedForm};
  }
}

void SObject::globalToCachedLocal(SPOINT* point) {
  DisplayList* list = getDisplayList();
  if (!list) return;
  for (SObject* p = this; p && p != list->root(); p = p->m_parent) {
    coreplayer::Surface* surface = p->activeSurface();
    if (!surface || !surface->m_cacheValid) continue;
    const int32_t n = factorOf(p->rasterContext());
    point->x -= surface->m_originX / n;
    point->y -= surface->m_originY / n;
  }
}

}  // namespace player
