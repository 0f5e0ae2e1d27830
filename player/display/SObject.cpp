// The display node: construction, the script-object link, the matrix with
// its cached scale and rotation, change marking, the drawing target and the
// frees of cached render data.
#include "player/display/SObject.h"

#include "player/display/GraphicsCommandList.h"

#include "player/display/DisplayList.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "base/Check.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "render/geometry/FixedTrig.h"
#include "render/raster/RasterContext.h"

namespace player {

// Builds and tears down the display node and keeps its cached scale and angles, its owned
// references and its change flags in step. A node starts on the host's shared default record, so
// makeDefaultProps has to run before the first node is constructed; the code here that edits a
// record first asks allocProps for a writable one. setMatrix and refreshScaleRotation derive the
// cached scale and angles from the matrix, while setScaleRotationSize changes the cache and has
// rebuildMatrix derive the matrix from it. invalidate flags a node and passes the change up
// through its ancestors and across mask links. The raster context a node draws with depends on its
// cached surface first, then on its target.
DisplayRoles::~DisplayRoles() { delete m_defaultPropsRoot; }

InstanceNameText::InstanceNameText(uint32_t number) {
  std::snprintf(text, sizeof text, "instance%u", number);
}

// The record lives on the collected heap while this holder reaches it by a plain member, so the
// root registered over that member keeps it alive. A second call needs dropDefaultProps in
// between.
void DisplayRoles::makeDefaultProps(gc::GC* gc) {
  PLUMO_DCHECK(!m_defaultProps);
  m_defaultProps = new (gc) SObjectProps();
  m_defaultPropsRoot = new gc::GCRoot(gc, &m_defaultProps, sizeof m_defaultProps);
}

// The check catches a write that went to the shared record instead of a node's own. The record is
// not deleted here: with its root gone, the collector may take it. Clearing the root pointer keeps
// the destructor from deleting it twice.
void DisplayRoles::dropDefaultProps() {
  PLUMO_DCHECK(!m_defaultProps || m_defaultProps->holdsDefaults());
  delete m_defaultPropsRoot;
  m_defaultPropsRoot = nullptr;
  m_defaultProps = nullptr;
}

SObjectProps::SObjectProps() {
  colorTransformSetIdentity(&colorTransform);
  rectSetEmpty(&scale9Grid);
}

// The untouched state is not all zero: tabIndex is -1, blendMode 1 and focusRect 255. A field
// added to the record needs a test here too, or dropDefaultProps will miss a stray write to it.
bool SObjectProps::holdsDefaults() const {
  ColorTransform identity;
  colorTransformSetIdentity(&identity);
  const void* references[] = {removalCursor,    maskPartner, videoFrame,    csmSettings, dropTargetPath,
                              dropTargetObject, textEditor,  textSelection, surface,     cacheAsBitmapMatrix,
                              viewport3D,       matrix3D,    graphics,      videoSource, shader};
  for (const void* reference : references) {
    if (reference) return false;
  }
  return tabIndex == -1 && colorTransformEquals(colorTransform, identity) && rectIsEmpty(scale9Grid) &&
         videoFrameNumber == 0 && clipDepth == 0 && blendMode == 1 && focusRect == 255 && ratio == 0 &&
         childShapeFlag == 0;
}

// Each field goes back the way it is held: deleted, returned to the system allocator, or released
// by count. The mask partner, text editor and removal cursor are plain links and are left alone.
SObjectProps::~SObjectProps() {
  delete videoFrame;
  delete csmSettings;
  delete textSelection;
  delete viewport3D;
  delete shader;
  delete graphics;
  gc::systemDelete(dropTargetPath);
  gc::systemDelete(cacheAsBitmapMatrix);
  if (videoSource) videoSource->release();
  if (surface) surface->release();
  gc::releaseRCPointer(&dropTargetObject);
  gc::releaseRCPointer(&matrix3D);
}

SObject::SObject() {
  store(&m_parent, static_cast<SObject*>(nullptr));
  store(&m_nextSibling, static_cast<SObject*>(nullptr));
  store(&m_firstChild, static_cast<SObject*>(nullptr));
  store(&m_timeline, static_cast<ScriptThread*>(nullptr));
  store(&m_childArray, static_cast<ChildArray*>(nullptr));
  rectSetEmpty(&m_deviceBounds);
  PLUMO_DCHECK(host());  // the collector's owner is the player's host
  const SObjectProps* shared = host()->defaultProps();
  PLUMO_DCHECK(shared);
  // From here on m_props is not null, which is why the methods below read through it without a
  // test.
  gc::writeBarrier(&m_props, shared);
}

SObject::~SObject() {
  gc::GC* gc = gc::GC::gcOf(this);
  DisplayRoles* player = host();
  // Finalized by the collector, the node's partners and its own record are
  // unreachable with it and may be gone already: they are not touched.
  const bool explicitDestroy = destroyedExplicitly(this);
  if (explicitDestroy) {
    // The mask link runs both ways, so both ends are cut. The partner is redrawn only if it still
    // has a display list.
    if (SObject* partner = m_props->maskPartner) {
      partner->setMaskPartner(nullptr);
      partner->clearFlags(kIsMask);
      if (partner->getDisplayList()) partner->invalidate(kChanged);
      setMaskPartner(nullptr);
    }
    freeRenderData();
    if (RichEdit* editor = m_props->textEditor) player->fieldRole().editorNodeDeleted(editor);
  } else {
    freeEdges();
  }
  // The display list is found through m_targetSurface, so this block has to come before the target
  // is released below. It is skipped while the whole heap is being torn down.
  if (!gc->destroying()) {
    // The plain holders: nothing may name the node once it is gone.
    DisplayList* list = getDisplayList();
    if (list) list->forgetObject(this);
    player->treeRole().forgetObject(this);
    if (m_timeline) player->treeRole().releaseTimeline(this, m_timeline);
  }
  m_timeline = nullptr;
  // A weak link is a collected reference, gone with the heap; a counted
  // one loses its count.
  if (!hasFlag(kWeakScriptObject)) gc::releaseRCPointer(&m_scriptObject);
  m_scriptObject = nullptr;
  if (m_targetSurface) player->surfaceRole().releaseTarget(m_targetSurface);
  m_targetSurface = nullptr;
  if (hasFlag(kOwnsCharacter)) CharacterDefinition::destroy(m_character, player);
  m_character = nullptr;
  m_kind = kNoCharacter;
  // The cast is valid because hasOwnProps rules out the shared record, which other nodes still
  // read.
  if (explicitDestroy && hasOwnProps()) {
    // The record's destructor frees what it owns and lets go of its counts;
    // the plain links and the frame bitmap go first.
    auto* own = const_cast<SObjectProps*>(m_props);
    delete own->videoFrame;
    // Nulled because the record's destructor deletes this field as well.
    own->videoFrame = nullptr;
    own->textEditor = nullptr;
    own->maskPartner = nullptr;
    own->removalCursor = nullptr;
    delete own;
    gc::writeBarrier(&m_props, player->defaultProps());
  }
  m_childArray = nullptr;
  m_childArrayCount = 0;
  m_parent = m_nextSibling = m_firstChild = nullptr;
}

// The walk starts at the object itself, so an object counts as its own ancestor. A null object
// gives false.
bool objectIsAncestor(const SObject* object, const SObject* candidate) {
  for (const SObject* p = object; p; p = p->parent()) {
    if (p == candidate) return true;
  }
  return false;
}

void SObject::setCharacter(CharacterDefinition* character) {
  store(&m_character, character);
  m_kind = character ? character->kind : kNoCharacter;
}

// The new name is held before the old one is dropped, and an equal name returns early so that the
// counts stay balanced.
void SObject::setName(uintptr_t name) {
  const uintptr_t old = m_name;
  if (name == old) return;
  TreeHost& tree = host()->treeRole();
  tree.holdName(name);
  // The node is collected: the store goes through the barrier.
  gc::writeBarrier(&m_name, reinterpret_cast<const void*>(name));
  tree.dropName(old);
}

// The new timeline is held before the old one is released. The ActionScript 3 flag is worked out
// again even when the timeline is unchanged; a null timeline leaves the flag as it was.
void SObject::setTimeline(ScriptThread* timeline) {
  ScriptThread* old = m_timeline;
  if (timeline != old) {
    TreeHost& tree = host()->treeRole();
    if (timeline) tree.holdTimeline(timeline);
    store(&m_timeline, timeline);
    if (old) tree.releaseTimeline(this, old);
  }
  if (!timeline) return;
  if (host()->timelineRole().timelineRunsActionScript3(timeline)) {
    m_flags |= kActionScript3Timeline;
  } else {
    m_flags &= ~kActionScript3Timeline;
  }
}

void SObject::setTargetSurface(SubDisp* target) {
  if (target == m_targetSurface) return;
  DisplayRoles* player = host();
  if (target) player->surfaceRole().retainTarget(target);
  SubDisp* old = m_targetSurface;
  store(&m_targetSurface, target);
  if (old) player->surfaceRole().releaseTarget(old);
}

DisplayList* SObject::getDisplayList() const {
  return m_targetSurface ? host()->surfaceRole().displayListOf(m_targetSurface) : nullptr;
}

// m_scriptObject holds either a counted object or a weak reference, and kWeakScriptObject tells
// which. The weak case is cleared first, so that the counting barrier does not take a weak
// reference for a counted object.
void SObject::setScriptObject(gc::RCObject* object) {
  if (hasFlag(kWeakScriptObject)) {
    // The weak reference is not counted: a plain clear drops it.
    m_scriptObject = nullptr;
    m_flags &= ~kWeakScriptObject;
  }
  PLUMO_DCHECK(!object || !hasFlag(kWeakScriptObject));
  gc::writeBarrierRC(&m_scriptObject, object);
}

void SObject::setWeakScriptObject(gc::RCObject* object) {
  // This call releases a counted object while the flag still describes it; only then may the flag
  // change.
  setScriptObject(nullptr);
  m_flags |= kWeakScriptObject;
  gc::GCWeakRef* weak = object ? gc::GC::getWeakRef(object) : nullptr;
  gc::GC::writeBarrier(gc::GC::gcOf(this), this, &m_scriptObject, weak);
}

void SObject::convertMatrixForm(bool toFloat) {
  if (matrixIsFloat(m_matrix) == toFloat) return;
  if (toFloat) matrixToFloat(&m_matrix);
  else matrixToFixed(&m_matrix);
}

// A node without a timeline reports 10, so it takes the newer path in setMatrix and the ancestor
// walk in scriptTimeline.
int32_t SObject::movieVersion() const {
  return m_timeline ? host()->timelineRole().timelineMovieVersion(m_timeline) : 10;
}

ScriptThread* SObject::scriptTimeline() const {
  if (movieVersion() <= 5) return m_timeline;
  for (const SObject* p = this; p; p = p->m_parent) {
    if (p->m_timeline && p->m_kind != kButtonCharacter && p->m_kind != kEditTextCharacter)
      return p->m_timeline;
  }
  return nullptr;
}

// For versions up to 8 only the matrix is stored and the cached scale and angles keep their old
// values.
void SObject::setMatrix(const MATRIX& m) {
  m_matrix = m;
  if (movieVersion() <= 8) return;
  if (!matrixIsFloat(m_matrix)) matrixToFloat(&m_matrix);
  m_rotation = 0.0;
  m_xAxisAngle = 0;
  m_yAxisAngle = 0;
  m_xScale = 100.0;
  m_yScale = 100.0;
  const float fa = wordToFloat(m_matrix.a), fb = wordToFloat(m_matrix.b);
  const float fc = wordToFloat(m_matrix.c), fd = wordToFloat(m_matrix.d);
  // A pure x scale keeps its sign in m_xScale: a = -1 with d = 1 gives -100 and rotation 0, where
  // the general path below would give a y scale of -100 and a rotation of 180.
  if (fb == 0.0f && fc == 0.0f && fd == 1.0f) {
    m_xScale = double(fa * 100.0f);
    return;
  }
  if (fa == 1.0f && fb == 0.0f && fc == 0.0f) {
    m_yScale = double(fd * 100.0f);
    return;
  }
  const double a = matrixGetA(m_matrix), b = matrixGetB(m_matrix);
  double c = matrixGetC(m_matrix), d = matrixGetD(m_matrix);
  m_xScale = std::sqrt(a * a + b * b) * 100.0;
  m_yScale = std::sqrt(c * c + d * d) * 100.0;
  // A negative determinant means a mirrored matrix, and the mirror is booked on the y scale. With
  // a = 2 and d = -3 the scales are 200 and -300; d is then flipped to 3, so both axis angles come
  // out 0.
  if (a * d - b * c < 0) {
    m_yScale = -m_yScale;
    c = -c;
    d = -d;
  }
  m_rotation = std::atan2(b, a) * 180.0 / std::numbers::pi;
  m_xAxisAngle = fixedAtan2Degrees(truncateToInt(b * 65536.0), truncateToInt(a * 65536.0), 16, 16);
  m_yAxisAngle = fixedAtan2Degrees(truncateToInt(c * -65536.0), truncateToInt(d * 65536.0), 16, 16);
  // A 2D matrix drops the object's 3D data.
  if (coreplayer::Surface* surface = m_props->surface) surface->dropSurface3D();
}

// The lengths taken here are never negative, so a mirror shows only in the axis angles. With a = 1
// and d = -1 both scales are 100 and the y axis stands at 180 degrees; rebuildMatrix turns that
// back into d = -1.
void SObject::refreshScaleRotation() {
  if (host()->playerRole().isVersion8OrLater()) {
    if (!matrixIsFloat(m_matrix)) matrixToFloat(&m_matrix);
    const double a = wordToFloat(m_matrix.a), b = wordToFloat(m_matrix.b);
    const double c = wordToFloat(m_matrix.c), d = wordToFloat(m_matrix.d);
    m_xScale = std::sqrt(b * b + a * a) * 100;
    m_yScale = std::sqrt(d * d + c * c) * 100;
    m_xAxisAngle = fixedAtan2Degrees(roundToInt(b * 65536), roundToInt(a * 65536), 16, 16);
    m_yAxisAngle = fixedAtan2Degrees(roundToInt(-c * 65536), roundToInt(d * 65536), 16, 16);
  } else {
    if (matrixIsFloat(m_matrix)) matrixToFixed(&m_matrix);
    const MATRIX& m = m_matrix;
    m_xScale = pointLength({m.a, m.b}) * 100 * 0x1p-16;
    m_yScale = pointLength({m.c, m.d}) * 100 * 0x1p-16;
    m_xAxisAngle = fixedAtan2Degrees(m.b, m.a, 16, 16);
    m_yAxisAngle = fixedAtan2Degrees(wrapNeg(m.c), m.d, 16, 16);
  }
  m_rotation = m_xAxisAngle * 0x1p-16;
}

// Works in 16.16 fixed point for every version, so a scale of 150 becomes 98304, and converts to
// floats only at the end. The translation is not touched.
void SObject::rebuildMatrix() {
  // NaN caches give 0; the products and truncations run in 64 bits.
  const int32_t xs = truncateToInt(m_xScale / 100 * 65536);
  const int32_t ys = truncateToInt(m_yScale / 100 * 65536);
  const int32_t r = truncateToInt(m_rotation * 65536);
  // Only the difference of the axis angles matters, which preserves skew when the rotation
  // changes. With axes at 0 and 30 degrees, a new rotation of 45 puts the y axis at 75.
  const int32_t s = wrapSub(wrapAdd(r, m_yAxisAngle), m_xAxisAngle);
  const int32_t a = fixedMul(xs, fixedCosDegrees(r, 16, 16));
  const int32_t b = fixedMul(xs, fixedSinDegrees(r, 16, 16));
  const int32_t c = wrapNeg(fixedMul(ys, fixedSinDegrees(s, 16, 16)));
  const int32_t d = fixedMul(ys, fixedCosDegrees(s, 16, 16));
  if (host()->playerRole().isVersion8OrLater()) {
    m_matrix.a = floatToWord(float(a * 0x1p-16));
    m_matrix.b = floatToWord(float(b * 0x1p-16));
    m_matrix.c = floatToWord(float(c * 0x1p-16));
    m_matrix.d = floatToWord(float(d * 0x1p-16));
    m_matrix.form = kFloatForm;
  } else {
    m_matrix.a = a;
    m_matrix.b = b;
    m_matrix.c = c;
    m_matrix.d = d;
    m_matrix.form = kFixedForm;
  }
}

void SObject::setScaleRotationSize(int32_t property, double value) {
  switch (property) {
    case kXScaleProperty:
      m_xScale = value;
      break;
    case kYScaleProperty:
      m_yScale = value;
      break;
    case kRotationProperty:
      m_rotation = value;
      break;
    case kWidthProperty:
    case kHeightProperty: {
      const bool height = property == kHeightProperty;
      // A text field is resized through its editor in twentieths of a pixel, so 10.5 becomes 210.
      // Its matrix and scale stay as they are.
      if (m_kind == kEditTextCharacter && value >= 0) {
        if (RichEdit* editor = m_props->textEditor) {
          if (host()->fieldRole().editorResize(editor, height, truncateToInt(value * 20)))
            invalidate(kChanged);
        }
        return;
      }
      if (m_kind == kEditTextCharacter) break;  // a negative size only rebuilds
      // Measures the object as it is, then at 100% with its rotation kept, and derives both scales
      // from the two sizes. An object 50 wide and 20 high at 100%, shown 40 high, gets scales of
      // 150 and 200 when its width is set to 75.
      SRECT b0, b1;
      getBounds(&b0, false, false);
      const double keepX = m_xScale, keepY = m_yScale;
      m_xScale = m_yScale = 100;
      rebuildMatrix();
      getBounds(&b1, false, false);
      m_xScale = keepX;
      m_yScale = keepY;
      const auto extent = [](const SRECT& r, bool vertical) {
        if (rectIsEmpty(r)) return 0.0;
        return (vertical ? double(r.ymax) - r.ymin : double(r.xmax) - r.xmin) / 20;
      };
      const double w0 = extent(b0, false), h0 = extent(b0, true);
      const double w1 = extent(b1, false), h1 = extent(b1, true);
      // An object with no extent on an axis gets scale 0 there instead of a division by zero.
      const auto ratio = [](double x, double divisor) { return divisor == 0 ? 0.0 : x / divisor * 100; };
      m_xScale = ratio(height ? w0 : value, w1);
      m_yScale = ratio(height ? value : h0, h1);
      rebuildMatrix();
      SRECT b2;
      getBounds(&b2, false, false);
      if (extent(b2, height) != (height ? h0 : w0)) invalidate(kChanged);
      return;
    }
    default:
      return;
  }
  rebuildMatrix();
}

void SObject::invalidate(uint32_t bits, bool* textChanged) {
  DisplayRoles* player = host();
  if (RichEdit* editor = m_props->textEditor) {
    // Up to version 6, a node already marked changed or scrolled skips the scroll check and
    // reports no text change.
    const bool quiet = (m_flags & (kChanged | kScrollOnlyChange)) && movieVersion() <= 6;
    const bool changed = !quiet && player->fieldRole().editorCheckScroll(editor);
    if (textChanged) *textChanged = changed;
    player->fieldRole().editorRefreshGlyphs(editor);
  } else if (textChanged) {
    *textChanged = false;
  }
  if (m_targetSurface) {
    player->surfaceRole().setRecompute(m_targetSurface);
    if (DisplayList* list = player->surfaceRole().displayListOf(m_targetSurface))
      player->surfaceRole().markTreeChanged(list);
  }
  m_flags |= bits;
  markAncestorsChanged(this);
  m_flags |= bits;
}

// A flagged node implies flagged ancestors, so the walk stops at the first one it meets. Clearing
// the flag on a node but not on its ancestors is harmless, while clearing it on an ancestor alone
// would stop later changes below from reaching the top.
void SObject::markAncestorsChanged(SObject* object) {
  if (!object || object->hasFlag(kDescendantChanged)) return;
  for (SObject* p = object; p; p = p->parent()) {
    if (p != object) {
      if (p->hasFlag(kDescendantChanged)) return;
      p->m_flags |= kDescendantChanged;
    }
    // A change inside a mask alters what its partner shows, so a partner with an active surface is
    // marked too, and its own ancestors after it.
    if (!p->hasFlag(kIsMask)) continue;
    SObject* partner = p->m_props->maskPartner;
    if (partner && partner->activeSurface()) {
      partner->m_flags |= kChanged;
      markAncestorsChanged(partner);
    }
  }
}

coreplayer::Surface* SObject::activeSurface() const {
  return hasActiveSurfaceRenderState() ? m_props->surface : nullptr;
}

SubDisp* SObject::targetSurface() {
  if (m_targetSurface) return m_targetSurface;
  // Outside any display list (a source of a bitmap draw) the object draws
  // into a standalone surface of its own.
  setTargetSurface(new coreplayer::Surface(host(), nullptr));
  return m_targetSurface;
}

int32_t SObject::antialiasFactor() {
  // What a new RasterContext starts with (its m_antialiasFactor).
  constexpr int32_t kFreshContextFactor = 2;
  coreplayer::Surface* surface = activeSurface();
  // Tested before rasterContext is called, because that call would create a standalone surface for
  // a node without a target.
  if (!m_targetSurface && !(surface && surface->m_cacheValid)) return kFreshContextFactor;
  render::RasterContext* context = rasterContext();
  return context ? context->m_antialiasFactor : 0;
}

// A valid cached surface wins over the target. A node on the root target shares the display list's
// context; any other uses its target's own, which targetSurface creates if there is none.
render::RasterContext* SObject::rasterContext() {
  DisplayRoles* player = host();
  if (coreplayer::Surface* surface = activeSurface(); surface && surface->m_cacheValid) {
    return player->surfaceRole().targetRasterContext(surface);
  }
  if (m_targetSurface) {
    DisplayList* list = player->surfaceRole().displayListOf(m_targetSurface);
    if (list && player->surfaceRole().isRootTarget(list, m_targetSurface))
      return player->surfaceRole().listRasterContext(list);
  }
  SubDisp* target = targetSurface();
  return target ? player->surfaceRole().targetRasterContext(target) : nullptr;
}

void SObject::freeEdges() {
  DisplayRoles* player = host();
  if (m_edges) {
    gc::FixedAlloc* allocator = player->playerRole().rasterPlayer()->edgeAllocator();
    for (render::REdge* edge = m_edges; edge;) {
      // The link is read before the edge goes back to the allocator.
      render::REdge* next = edge->next;
      allocator->free(edge);
      edge = next;
    }
    m_edges = nullptr;
  }
  if (m_colors) {
    player->surfaceRole().freeColorChain(getDisplayList(), m_colors);
    m_colors = nullptr;
  }
  m_edgeState = 0;
}

void SObject::freeRenderData() {
  DisplayRoles* player = host();
  for (SObject* object = this;;) {
    object->freeEdges();
    if (!object->m_character) return;
    switch (object->m_kind) {
      case kEditTextCharacter:
        if (RichEdit* editor = object->m_props->textEditor) player->fieldRole().editorFreeRenderData(editor);
        return;
      case kTextLineCharacter:
        player->contentRole().textLineFreeRenderData(object);
        return;
      case kButtonCharacter: {
        SObject* state = player->scriptRole().buttonStateObject(object);
        if (!state || state == object) return;
        // Descending into an ancestor's subtree would lead back to this button without end, so the
        // loop moves up to that ancestor and frees only its own data.
        if (!objectIsAncestor(object, state)) {
          state->freeSubtreeRenderData(false);
          return;
        }
        object = state;  // an ancestor: its own data goes too
        break;
      }
      default:
        return;
    }
  }
}

void SObject::freeSubtreeRenderData(bool releaseCanvases) {
  freeRenderData();
  if (releaseCanvases) {
    if (coreplayer::Surface* surface = m_props->surface) surface->releaseCanvases(false);
  }
  for (SObject* child = m_firstChild; child; child = child->m_nextSibling) {
    child->freeSubtreeRenderData(releaseCanvases);
  }
}

void SObject::freeCSMSettings() {
  // Reading first avoids giving a node its own record when there is nothing to free.
  if (!m_props->csmSettings) return;
  SObjectProps* own = allocProps();
  delete own->csmSettings;
  own->csmSettings = nullptr;
}

void SObject::freeShader() {
  if (!m_props->shader) return;
  SObjectProps* own = allocProps();
  delete own->shader;
  own->shader = nullptr;
}

}  // namespace player
