// The setters of the copy-on-write properties record, the setters that
// take classic values, the companion objects and the mask relation.
//
// Every setter compares first and writes nothing when the value is
// unchanged, so a node keeps the shared default record until a write
// really changes something. None of the plain setters invalidates.
#include <algorithm>
#include <cstring>

#include "base/Check.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/display/GraphicsCommandList.h"
#include "player/display/SObject.h"
#include "player/display/Viewport3D.h"

namespace player {

// Gives a node its own properties record on the first real write and routes later writes into that
// record. Most setters compare against m_props, call allocProps and store through a write barrier
// where the field is a pointer. What happens to the replaced object depends on the field: counted
// objects are released, owned ones deleted, plain references just dropped. The script-facing
// setters add invalidation and flags on top, and setMask keeps two nodes pointing at each other.
SObjectProps* SObject::allocProps() {
  DisplayRoles* player = host();
  if (m_props != player->defaultProps()) return const_cast<SObjectProps*>(m_props);
  PLUMO_DCHECK(m_props->holdsDefaults());
  // Allocated on the node's own collector with the defaults written
  // afresh; the shared record is never copied.
  auto* own = new (gc::GC::gcOf(this)) SObjectProps();
  gc::writeBarrier(&m_props, own);
  PLUMO_DCHECK(m_props != player->defaultProps());
  return own;
}

// The comparison may read the shared record, but the write must go through the pointer allocProps
// returns; a field address taken before that call could still point into the defaults.
template <class T>
void SObject::setPlainField(T SObjectProps::*field, T value) {
  if (m_props->*field == value) return;
  allocProps()->*field = value;
}

// Does nothing to the object it replaces, so a setter whose field owns its object has to dispose
// of the old one itself, as setGraphics does.
template <class T>
void SObject::setReferenceField(T* SObjectProps::*field, T* value) {
  if (m_props->*field == value) return;
  gc::writeBarrier(&(allocProps()->*field), value);
}

void SObject::setTabIndex(int32_t value) { setPlainField(&SObjectProps::tabIndex, value); }
void SObject::setVideoFrame(int16_t value) { setPlainField(&SObjectProps::videoFrameNumber, value); }
void SObject::setClipDepth(int16_t value) {
  if (m_props->clipDepth == value) return;
  // The siblings clipped before and after both change what shows of them.
  invalidateClippedSiblings();
  setPlainField(&SObjectProps::clipDepth, value);
  invalidateClippedSiblings();
}

// Relies on siblings being linked in rising depth order, as it stops at the first deeper one. It
// reads the stored clip depth, hence the two calls in setClipDepth: going from 5 to 8 marks
// siblings up to 5, then up to 8; going to 0 makes the second call a no-op.
void SObject::invalidateClippedSiblings() {
  const int16_t depth = m_props->clipDepth;
  if (!depth) return;
  for (SObject* s = m_nextSibling; s && s->m_depth <= depth; s = s->m_nextSibling) s->invalidate(kChanged);
}
void SObject::setBlendMode(uint8_t value) { setPlainField(&SObjectProps::blendMode, value); }
void SObject::setFocusRect(uint8_t value) { setPlainField(&SObjectProps::focusRect, value); }
void SObject::setRatio(uint16_t value) { setPlainField(&SObjectProps::ratio, value); }
void SObject::setRemovalCursor(void* value) { setReferenceField(&SObjectProps::removalCursor, value); }
void SObject::setMaskPartner(SObject* value) { setReferenceField(&SObjectProps::maskPartner, value); }
void SObject::setVideoFrameBitmap(DisplayPart* value) { setReferenceField(&SObjectProps::videoFrame, value); }
void SObject::setCSMSettings(DisplayPart* value) { setReferenceField(&SObjectProps::csmSettings, value); }
void SObject::setDropTargetPath(char* value) { setReferenceField(&SObjectProps::dropTargetPath, value); }
void SObject::setTextEditor(RichEdit* value) { setReferenceField(&SObjectProps::textEditor, value); }
void SObject::setTextSelection(DisplayPart* value) { setReferenceField(&SObjectProps::textSelection, value); }
void SObject::setGraphics(GraphicsCommandList* value) {
  // The node owns its list: one it replaces is destroyed.
  GraphicsCommandList* old = m_props->graphics;
  if (old == value) return;
  setReferenceField(&SObjectProps::graphics, value);
  delete old;
}
void SObject::setShader(DisplayPart* value) { setReferenceField(&SObjectProps::shader, value); }

void SObject::setDropTargetObject(gc::RCObject* object) {
  if (m_props->dropTargetObject == object) return;
  gc::writeBarrierRC(&allocProps()->dropTargetObject, object);
}

// The node holds one count on its surface. The old surface is released only after the field has
// changed, so the record never points at an object that this release may destroy.
void SObject::setSurface(coreplayer::Surface* surface) {
  if (m_props->surface == surface) return;
  SObjectProps* own = allocProps();
  coreplayer::Surface* old = own->surface;
  if (surface) surface->addRef();
  gc::writeBarrier(&own->surface, surface);
  if (old) old->release();
}

// The node owns its viewport, so a pointer obtained from findViewport3D must not be used after the
// viewport it names is replaced here.
void SObject::setViewport3D(DisplayPart* viewport) {
  if (m_props->viewport3D == viewport) return;
  SObjectProps* own = allocProps();
  DisplayPart* old = own->viewport3D;
  gc::writeBarrier(&own->viewport3D, viewport);
  delete old;
}

// The old matrix is detached from this node while the field still holds it; a null argument
// therefore detaches and clears.
void SObject::setMatrix3D(gc::RCObject* matrix3D) {
  if (m_props->matrix3D == matrix3D) return;
  SObjectProps* own = allocProps();
  if (own->matrix3D) host()->contentRole().detachMatrix3D(own->matrix3D, this);
  gc::writeBarrierRC(&own->matrix3D, matrix3D);
}

void SObject::setVideoSource(CountedDisplayPart* source) {
  if (m_props->videoSource == source) return;
  SObjectProps* own = allocProps();
  CountedDisplayPart* old = own->videoSource;
  if (source) source->addRef();
  gc::writeBarrier(&own->videoSource, source);
  if (old) old->release();
}

void SObject::setColorTransform(const ColorTransform& xform) {
  if (colorTransformEquals(m_props->colorTransform, xform)) return;
  allocProps()->colorTransform = xform;
}

void SObject::setScale9Grid(const SRECT& grid) {
  if (rectsNearlyEqual(m_props->scale9Grid, grid, 0)) return;
  allocProps()->scale9Grid = grid;
}

void SObject::setChildShapeFlag(uint8_t flag) { allocProps()->childShapeFlag = flag; }

// Keeps a private float copy in system memory, which must be freed by hand. Null drops the copy,
// first withdrawing a pending pre-render registration. A changed linear part makes an existing
// surface recompute.
void SObject::setCacheAsBitmapMatrix(const MATRIX* matrix) {
  CacheAsBitmapMatrix* copy = m_props->cacheAsBitmapMatrix;
  DisplayRoles* player = host();
  if (!matrix) {
    if (!copy) return;
    if (getScriptObject() && copy->registered) player->contentRole().registerPreRender(this, false);
    gc::systemDelete(copy);
    gc::writeBarrier(&allocProps()->cacheAsBitmapMatrix, static_cast<CacheAsBitmapMatrix*>(nullptr));
    return;
  }
  MATRIX m = *matrix;
  if (!matrixIsFloat(m)) matrixToFloat(&m);
  // Moving tx from 0 to 40 with equal a to d only updates the copy, while changing a from 1 to 2
  // goes on to the recompute and registration below.
  if (copy && copy->matrix.a == m.a && copy->matrix.b == m.b && copy->matrix.c == m.c &&
      copy->matrix.d == m.d) {
    copy->matrix = m;  // only the translation can differ
    return;
  }
  if (!copy) {
    copy = static_cast<CacheAsBitmapMatrix*>(gc::systemNew(sizeof(CacheAsBitmapMatrix), 1));
    gc::writeBarrier(&allocProps()->cacheAsBitmapMatrix, copy);
  }
  copy->matrix = m;
  if (coreplayer::Surface* surface = m_props->surface) {
    invalidate(kChanged);
    surface->m_recompute = 1;
  }
  // The flag prevents a second registration before the next pre-render; runPreRenderUpdate clears
  // it, so a later change can register again.
  if (!copy->registered && getScriptObject()) {
    player->contentRole().registerPreRender(this, true);
    copy->registered = 1;
  }
}

bool SObject::setBlendModeFromValue(uintptr_t value) {
  uint8_t mode = 0;
  if (!host()->playerRole().readClassicBlendMode(value, &mode)) return false;
  setBlendModeByScript(mode);
  return true;
}

// From version 9 on, the node leaves timeline control even if the script sets the mode it already
// had.
void SObject::setBlendModeByScript(uint8_t mode) {
  if (mode != m_props->blendMode) {
    setBlendMode(mode);
    invalidate(kChanged);
    if (activeSurface()) m_flags |= kRedrawWhole;
  }
  if (host()->playerRole().effectiveMovieVersion() >= 9) m_flags |= kNotTimelineControlled;
}

void SObject::setCacheAsBitmapFromValue(bool hasValue, uintptr_t value) {
  if (hasValue) setCacheAsBitmap(host()->playerRole().atomToBoolean(value));
}

// The surface role stores the filters and returns their number, from which the state bit follows.
// The contents are not compared, so each call with a value counts as a change.
void SObject::setFiltersFromValue(bool hasValue, uintptr_t array) {
  if (!hasValue) return;
  coreplayer::Surface* surface = ensureOwnSurface();
  const int32_t count = host()->surfaceRole().setSurfaceFilters(surface, array);
  const uint32_t flags = surface->m_state.flags;
  surface->m_state.flags = count > 0 ? flags | SURFACE_FILTERS : flags & ~SURFACE_FILTERS;
  surface->m_surfaceFlags |= SF_FILTERS_CHANGED;
  surfaceStateChanged(surface, true);
}

// Without a frame rectangle the area is 10000 twips square, which is 500 pixels. Unlike
// createStageViewport3D, this does not call compute; placeOwnViewport3D does so with the node's
// placement.
void SObject::createViewport3D() {
  if (!m_timeline) return;
  SRECT frame;
  if (!host()->timelineRole().timelineFrameRect(m_timeline, &frame)) frame = {0, 10000, 0, 10000};
  MATRIX pixels;
  pixelToDeviceMatrix(&pixels);
  const float factor = m_targetSurface ? float(std::max(1, m_targetSurface->antialiasFactor())) : 4.0f;
  setViewport3D(new Viewport3D(kDefaultFieldOfViewDegrees, pixels, factor, frame));
}

void SObject::createTextEditor() {
  if (RichEdit* editor = host()->fieldRole().makeTextEditor(this)) setTextEditor(editor);
}

// Made on first request; if none can be made the result is null and the next call tries again.
DisplayPart* SObject::getCSMSettings() {
  if (!m_props->csmSettings) {
    if (DisplayPart* settings = host()->contentRole().makeCSMSettings(this)) setCSMSettings(settings);
  }
  return m_props->csmSettings;
}

void SObject::markSurfaceForRedraw() {
  coreplayer::Surface* surface = activeSurface();
  if (!surface) return;
  surface->m_recompute = 1;
  surface->m_surfaceFlags |= SF_FORCE_REDRAW;
}

// Both sides store each other as maskPartner, and kIsMask marks which one is the mask. If M masks
// A, setMask(B, M) first cuts A loose, then pairs B with M. A null mask only dissolves the
// relation; masked itself must not be null.
bool SObject::setMask(SObject* masked, SObject* mask) {
  if (masked == mask) return false;
  masked->markSurfaceForRedraw();
  // Each side leaves its old relation first.
  if (SObject* oldMask = masked->m_props->maskPartner) {
    oldMask->setMaskPartner(nullptr);
    oldMask->clearFlags(kIsMask);
    oldMask->invalidate(kChanged);
    oldMask->markSurfaceForRedraw();
  }
  masked->setMaskPartner(nullptr);
  masked->clearFlags(kIsMask);
  masked->setClipDepth(0);
  if (mask) {
    // Read after the first block, so when the same pair is set again this partner is already null
    // and the pair is simply rebuilt.
    if (SObject* oldPartner = mask->m_props->maskPartner) {
      oldPartner->setMaskPartner(nullptr);
      oldPartner->clearFlags(kIsMask);
      oldPartner->invalidate(kChanged);
    }
    mask->setMaskPartner(masked);
    mask->setFlags(kIsMask);
    mask->setClipDepth(0);
    mask->invalidate(kChanged);
  }
  masked->setMaskPartner(mask);
  masked->clearFlags(kIsMask);
  masked->setClipDepth(0);
  masked->invalidate(kChanged);
  return true;
}

}  // namespace player
