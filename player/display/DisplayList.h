// The display list: one tree of display nodes with its stage (the matrix
// from the movie's twips to device sub-pixels and the raster context of the
// root surface), background colour, hit-test cache, button trackers,
// rebuild stack, the window's keyboard focus and "render" listeners, and the
// operations that place, move, remove, insert and swap nodes. Listeners of the display events run
// synchronously inside these operations and may change the tree; every operation finds its nodes again after
// a dispatch.
//
// Invariants: the stage matrix and the context's anti-alias factor change
// together, only in computeStageMatrix, and every change invalidates the
// whole stage. Children stand in ascending depth order, script-placed ones
// (depth -61440) where script put them. The cached hit answer is used only
// while nothing marked the list changed since it was stored.
#pragma once

#include <algorithm>
#include <cstdint>

#include "gc/roots/GCRoot.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/containers/List.h"
#include "player/display/DisplayContext.h"
#include "player/display/SObject.h"
#include "player/display/SubtreeInsertion.h"
#include "render/geometry/Geometry.h"
#include "render/raster/RasterContext.h"

namespace player {
class SObject;
class SecurityContext;
}  // namespace player

namespace player {

// Low four bits of the layout flags: the scale mode.
inline constexpr int32_t kShowAll = 0, kNoBorder = 1, kExactFit = 2, kNoScale = 3;
inline constexpr int32_t kScaleModeMask = 0xf;
inline constexpr int32_t kAlignLeft = 0x10, kAlignRight = 0x20, kAlignTop = 0x40, kAlignBottom = 0x80;
inline constexpr int32_t kAlignToViewOrigin =
    0x100;  // the frame's top-left corner relative to the view origin

// The depth of a node placed by script: its place in the chain is its
// position.
inline constexpr int32_t kScriptDepth = -61440;
inline constexpr int32_t kErrorEventRecursion = 2094;

// Record flags: the PlaceObject2 byte, the PlaceObject3 byte and two
// builder bits.
enum PlaceFlag : uint32_t {
  kPlaceMove = 0x01,
  kPlaceHasCharacter = 0x02,
  kPlaceHasMatrix = 0x04,
  kPlaceHasColorTransform = 0x08,
  kPlaceHasRatio = 0x10,
  kPlaceHasName = 0x20,
  kPlaceHasClipDepth = 0x40,
  kPlaceHasClipActions = 0x80,
  kPlaceHasFilterList = 0x100,
  kPlaceHasBlendMode = 0x200,
  kPlaceHasCacheAsBitmap = 0x400,
  kPlaceLoadedClip = 0x10000,
  kPlaceByScript = 0x20000,
};

// What a placement or a move asks for; the builder fills it on its stack.
struct PlaceObjectRecord {
  PlaceObjectRecord() { colorTransformSetIdentity(&colorTransform); }
  MATRIX matrix{0x10000, 0, 0, 0x10000, 0, 0, kFixedForm};
  ColorTransform colorTransform;
  uint32_t flags = 0;
  CharacterDefinition* character = nullptr;
  ScriptThread* placer = nullptr;
  int32_t depth = 0;
  uint16_t ratio = 0;
  uint16_t clipDepth = 0;
  uint8_t detached = 0;
  uintptr_t name = kNoName;
  const uint8_t* clipActions = nullptr;
  int32_t clipActionsLength = 0;
  gc::RCObject* initObject = nullptr;
  int32_t clipActionsVersion = 0;
  int32_t clipActionsPosition = 0;
  uint8_t startFlag80 = 0;
  uint8_t blendMode = 1;
  const SurfaceFilterList* filters = nullptr;
  uint8_t cacheAsBitmap = 0;
  gc::RCObject* scriptObject = nullptr;
  void* clipActionsContext = nullptr;
};

// The text field that had the keyboard focus before a rebuild: its
// variable name (owned), its depth and the five values of its editor.
struct SavedTextFocus {
  char* variableName = nullptr;
  int32_t depth = 0;
  int32_t values[5] = {};
};

// A change of a button tracker's state, numbered as the DefineButton2
// condition word's bits (a condition record runs on the transition whose
// bit it has set).
enum class ButtonTransition : int32_t {
  kIdleToOverUp = 0,       // rollOver
  kOverUpToIdle = 1,       // rollOut
  kOverUpToOverDown = 2,   // press
  kOverDownToOverUp = 3,   // release
  kOverDownToOutDown = 4,  // dragOut
  kOutDownToOverDown = 5,  // dragOver
  kOutDownToIdle = 6,      // releaseOutside
  kIdleToOverDown = 7,     // dragOver of a button tracked as a menu
  kOverDownToIdle = 8,     // dragOut of a button tracked as a menu
};
inline constexpr int32_t kButtonTransitionCount = 9;

// A button under the mouse or with the keyboard focus, remembered across
// the replacement of its node.
struct ButtonTracker {
  gc::GCWeakRef* object = nullptr;
  int32_t state = 1;  // 1 idle, 2 over and up, 3 over and down, 4 out and down
  uintptr_t parentKey = kNoParentKey;
  CharacterDefinition* character = nullptr;
  int16_t depth = 0;
  int16_t ratio = 0;

  // The parent is held without a traced reference.
  static constexpr uintptr_t kNoParentKey = 0x80000000u;
  SObject* tracked() const { return object ? static_cast<SObject*>(object->get()) : nullptr; }
  void empty() { *this = ButtonTracker(); }
};

// A "render" listener of a window: the display object (weak), the security
// context of the code that registered it (the second key) and the count of
// its registrations.
struct StageListenerRecord : gc::GCTracedObject {
  gc::GCWeakRef* object = nullptr;
  SecurityContext* context = nullptr;
  int32_t count = 1;
  SObject* displayObject() const { return object ? static_cast<SObject*>(object->get()) : nullptr; }
};

class DisplayList {
 public:
  explicit DisplayList(render::RasterPlayer* player) : m_raster(player) {}
  ~DisplayList();
  DisplayList(const DisplayList&) = delete;
  DisplayList& operator=(const DisplayList&) = delete;

  // Binds the list to its player and its collector; makes the root target.
  void setPlayer(DisplayRoles* player, gc::GC* gc);
  // The stage node (kind 98 unless the character says otherwise).
  SObject* createRootObject(CharacterDefinition* character);
  // An empty interaction state; the tree stays.
  void reset();

  // A new node from the record under the parent (none: a free node), or
  // none when the depth is taken (version 6 and later) or the record has
  // no character.
  SObject* placeObject(SObject* parent, const PlaceObjectRecord& record);
  // Applies a Move record to the timeline-controlled node at its depth.
  SObject* moveObject(SObject* parent, const PlaceObjectRecord& record);
  // Removes the child at the depth (with an owner: the first child it
  // owns); the removed node, or none when nothing was removed now.
  SObject* removeObjectAtDepth(SObject* parent, int32_t depth, ScriptThread* owner = nullptr);
  // Takes the child out of its parent's chain. True when it was destroyed;
  // false when it stays (unload handlers pending) or lives on unlinked.
  bool unlinkObject(SObject* object, DisplayList* list);
  // Script removal; false when the node is not a child of its parent. A
  // nested removal of the same node raises error 2094.
  bool removeObject(SObject* object, bool dispatchEvents);
  // Script insertion at an index (beyond the count: appended). The
  // insertion observer is told before the display events go out.
  void insertChildAt(SObject* parent, SObject* object, int32_t index, bool dispatchEvents);
  // The layer above that hears of insertions (null: nobody).
  void setInsertionObserver(SubtreeInsertionObserver* observer) { m_insertionObserver = observer; }
  SubtreeInsertionObserver* insertionObserver() const { return m_insertionObserver; }
  void swapDepths(SObject* containerA, int32_t depthA, SObject* containerB, int32_t depthB);
  void announceObject(SObject* object);
  // Priority -1 always applies and is not stored; others apply only above
  // the stored one.
  void setBackgroundColor(uint32_t color, int32_t priority);
  // The content is gone (the player's reset, after the content's nodes
  // left): the stored background priority is back at its creation value,
  // so the next content's first colour applies (the colour shown stays
  // until then), and the hit cache and the keyboard focus are empty. The
  // focus may name the root itself, which no removal of a node forgets.
  void resetContentState();
  // The topmost node under a view point (pixels), or none.
  SObject* hitTest(int32_t x, int32_t y, int32_t flag);

  // The tree changed: the render state is dirty and the hit cache invalid
  // (the answer stays, ignored while the cache is invalid).
  void markTreeChanged() {
    m_renderStateDirty = 1;
    m_hitCacheValid = 0;
  }
  // Forgets the cached hit test: validity, flag, point and answer; the
  // render state stays dirty or clean.
  void resetHitCache();
  // Every slot of the list that names the node is cleared.
  void forgetObject(SObject* object);
  // Empties the timeline's nodes of the player's main and front lists
  // (keeping its load and unload handlers when asked).
  static void dropQueuedWork(DisplayRoles* player, ScriptThread* timeline, bool keepLoadAndUnload);
  // The trackers that follow the node drop it.
  void dropTrackers(SObject* object);
  // The open rebuild's root, or none.
  SObject* openRebuild() const {
    if (!m_refs || !m_refs->buildStack.length()) return nullptr;
    return m_refs->buildStack[m_refs->buildStack.length() - 1];
  }
  // Opens a rebuild of the timeline rooted at the object (none: an entry
  // that merges nothing): its children are detached into the scratch chain
  // and the replay places fresh ones under it without announcing them.
  void pushBuildTarget(SObject* root);
  // Merges the detached children with the replayed ones and closes the
  // rebuild: an old object standing at the depth of a fresh twin it may
  // stand for replaces that twin (keeping its identity), an old one without
  // a twin goes, fresh ones without a twin are announced, and script-placed
  // ones are carried over where they stood. Announcing and removal run
  // script; both chains are read again after every step.
  void finishRebuild();
  SObject* rebuildScratch() const { return m_refs ? m_refs->rebuildScratch : nullptr; }
  // Copies the focused object's text-editor state into the record (an
  // older name freed); without a focused text editor the record is cleared.
  static void saveTextFocus(SavedTextFocus* record, DisplayRoles* player);
  // Frees the name and clears the record.
  static void clearTextFocus(SavedTextFocus* record);
  SavedTextFocus m_savedTextFocus;

  SObject* root() const { return m_refs ? m_refs->root : nullptr; }
  SubDisp* rootTarget() const { return m_rootTarget; }
  SObject* focusObject() const { return m_refs->focusObject; }
  void setFocusObject(SObject* object) { m_refs->focusObject = object; }
  // The owner of the pending focus rectangle (m_focusRect).
  SObject* focusRectOwner() const { return m_refs->focusRectOwner; }
  void setFocusRectOwner(SObject* object, const SRECT& rect) {
    m_refs->focusRectOwner = object;
    m_focusRect = rect;
  }
  ButtonTracker& tracker(bool secondary) {
    return secondary ? m_refs->secondaryTracker : m_refs->primaryTracker;
  }
  // The trackers' weak references of a node.
  void track(bool secondary, SObject* object, int32_t state);

  // --- buttons (Buttons.cpp): the transitions, display states 0 to 7 ---
  // Runs the state machine of a tracker (0 primary, 1 secondary) for the
  // object under the mouse (none: over nothing) with the mouse button down
  // or up; true when a transition ran.
  bool trackButton(SObject* object, bool mouseDown, int32_t trackerIndex);
  // Applies one transition to the object through the tracker.
  void doButtonTransition(SObject* object, ButtonTransition transition, int32_t trackerIndex);
  // The key-press step: queues each condition action of a classic button
  // whose key-press code is the key value, or a sprite's key-press clip
  // actions of the key when it acts as a button; whether any was queued.
  bool queueButtonKeyPress(SObject* button, int32_t keyValue);
  // Shows a display state: a classic button's records of the state become
  // its children, a script button shows its state object. Unless forced,
  // nothing happens when the state is the stored one.
  void setButtonState(SObject* button, int32_t state, bool force);
  // Queues the transition's actions and clip events on the player's main
  // list (they are never run here) and starts the transition's sound.
  void runButtonTransition(SObject* object, ButtonTransition transition);

  // --- keyboard focus and tab order (Focus.cpp, TabOrder.cpp) ---
  // The reasons of a focus change; any other value is the mouse.
  static constexpr int32_t kFocusByTab = 2, kFocusByScript = 3, kFocusByKey = 4, kFocusByActivation = 5;
  // The arrow directions.
  static constexpr int32_t kUp = 0, kDown = 1, kRight = 2, kLeft = 3;
  // Moves the keyboard focus to the object (none: no focus); extra goes
  // with "focusIn".
  void setFocus(SObject* object, int32_t reason, bool redraw, uintptr_t extra = 0);
  // Gives a text field (none: no field) the text-input focus; true when the
  // field that lost it had been editable.
  bool setTextFocus(SObject* field, bool notify);
  // Shows or removes the keyboard-focus state and rectangle of a button or
  // button-like sprite (focused: pressed); a text field gets the text focus.
  void setButtonFocus(SObject* object, bool focused, int32_t reason, bool updateView);
  // The notifications of a focus change; m_focusObject becomes the object.
  void focusChanged(SObject* newFocus, uintptr_t extra = 0);
  // One Tab (or Shift-Tab) step. With an end report the step stops at the
  // end of the order instead of wrapping (-1 backwards, 1 forwards; 0 when
  // it moved or a listener cancelled it).
  void tabFocus(bool backward, int32_t* endReport);
  // Enter or Space on the focused object; true when it acted.
  bool activateFocus();
  // The window becomes active or inactive; deactivation saves the tab focus.
  void setActive(bool active);
  // An arrow key (kUp, kDown, kRight, kLeft).
  void moveFocusInDirection(int32_t direction);
  // Fills m_directionCandidates with the nearest candidate of each direction
  // from the reference (no object: the zero rectangle at the stage origin).
  void findDirectionalCandidates(SObject* reference, const SRECT& referenceRect);
  // The first tab-order object whose stage bounds equal the rectangle.
  bool findTabObjectByBounds(const SRECT& rect, SObject** object, SRECT* bounds);
  // The focus leaves a subtree that is hidden or taken out of the tree.
  void releaseFocus(SObject* subtree);
  // The focus rectangle follows the focused object when it shows one and
  // the player is neither paused nor quitting.
  void updateFocusRect();
  // The same for a change of the object, when it is the focused object or
  // one of its ancestors.
  void refreshFocusRectFor(SObject* object);
  // Adds the pending focus rectangle's area to the dirty region (the object,
  // or the primary tracker's, is invalidated).
  void invalidatePendingRect(SObject* object);
  // The tab focus and its rectangle are kept for the view's restore.
  void saveTabFocus();

  SObject* tabFocus() const { return m_refs->tabFocus; }
  const SRECT& tabFocusRect() const { return m_tabFocusRect; }
  SObject* savedTabFocus() const { return m_refs->savedTabFocus; }
  const SRECT& savedTabFocusRect() const { return m_savedTabFocusRect; }
  SObject* textFocus() const;
  SObject* focusButton() const;
  SObject* directionCandidate(int32_t direction) const { return m_refs->directionObjects[direction]; }
  const SRECT& directionCandidateRect(int32_t direction) const { return m_directionRects[direction]; }
  void setTabFocus(SObject* object, const SRECT& rect) {
    m_refs->tabFocus = object;
    m_tabFocusRect = rect;
  }
  // The window's default for showing focus rectangles.
  uint8_t m_showFocusRect = 1;

  // --- "render" listeners (RenderListeners.cpp) ---
  // One registration per object and security context; from version 10 a
  // registration counts its additions.
  void addRenderListener(SObject* object, SecurityContext* context);
  // -1 when no registration matches.
  int32_t removeRenderListener(SObject* object, SecurityContext* context);
  // Drops the registrations of collected objects, then appends the others.
  void snapshotRenderListeners(gc::PointerList<StageListenerRecord*>& out);
  uint32_t renderListenerCount() const { return m_refs->renderListeners.length(); }
  // The security contexts of the code that asked for a render event
  // (the stage's invalidate), one entry a request, in request order.
  void requestRender(SecurityContext* context) { m_refs->renderRequests.add(context); }
  uint32_t renderRequestCount() const { return m_refs->renderRequests.length(); }
  SecurityContext* renderRequest(uint32_t index) const { return m_refs->renderRequests[index]; }
  // The render event that the requests asked for is on its way: the next
  // request starts a new list.
  void clearRenderRequests() { m_refs->renderRequests.truncate(0); }

  // Listeners of the touch and of the gesture types on the list's objects,
  // as their dispatchers count them; a count never goes below zero.
  uint32_t touchListenerCount() const { return m_touchListenerCount; }
  uint32_t gestureListenerCount() const { return m_gestureListenerCount; }
  void countTouchListener(bool added) { step(m_touchListenerCount, added); }
  void countGestureListener(bool added) { step(m_gestureListenerCount, added); }
  // A subtree leaving one list for another (either may be none) takes its
  // script objects' touch and gesture registrations along.
  static void moveListenerCounts(SObject* subtree, DisplayList* from, DisplayList* to);

  // Fits the frame (twips) into the view (pixels; empty: the frame's own
  // size) at quality 0 LOW, 1 MEDIUM or 2 HIGH/BEST.
  void computeStageMatrix(const SRECT& frame, const SRECT& view, int32_t quality, int32_t layoutFlags);
  // Marks the whole stage for redrawing: the root target's full rectangle
  // from its canvas, all of it dirty, the root object invalidated.
  void invalidateAll();
  // The part of the stage (twips) the window shows while the pointer may
  // drag it about; empty: the whole stage, and no press starts a pan drag.
  const SRECT& panRect() const { return m_panRect; }
  void setPanRect(const SRECT& rect) { m_panRect = rect; }

  MATRIX m_stageMatrix{0x10000, 0, 0, 0x10000, 0, 0, kFixedForm};
  uint8_t m_smoothing = 0;        // set by the window's layout update
  uint8_t m_best = 0;             // the player's best-quality flag
  uint8_t m_holdStageMatrix = 0;  // keep the matrix while the factor stays
  uint8_t m_allDirty = 0;         // the whole stage awaits redrawing
  float m_contentScale = 1.0f;
  SRECT m_panRect{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
  render::RasterContext m_raster;
  // The context of a bitmap draw of a display object while one runs: the
  // list's context for that draw (listRasterContext answers it).
  render::RasterContext* m_bitmapDrawRaster = nullptr;

  ColorTransform m_stageColorTransform{};
  CharacterDefinition* m_rootCharacter = nullptr;
  uint32_t m_backgroundColor = 0xFFFFFFFF;  // bytes blue, green, red, alpha
  int32_t m_backgroundPriority = 0;
  uint32_t m_lastBackgroundColor = 0xFFFFFFFF;
  // The device-text bytes the render pass opens the device-text canvas by:
  // [0] the device-font mark, set when a movie defines a text field without
  // outlines; [1] set when an edit text or text line is linked into the list.
  uint8_t m_deviceTextFlags[2] = {0, 0};
  uint8_t m_mergeRunning = 0;
  uint8_t m_textPlacedInRebuild = 0;
  uint8_t m_showDefaultContextMenu = 1;
  uint8_t m_renderStateDirty = 0;
  uint8_t m_hitCacheValid = 0;
  uint8_t m_hitCacheFlag = 0;
  int32_t m_hitCacheX = 0, m_hitCacheY = 0;
  SRECT m_focusRect{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
  uint32_t m_redrawRegionColor = 0xFFFF0000;
  uint8_t m_clearCanvasFlag = 0;
  uint32_t m_scaleModeAndAlign = 0;
  int32_t m_stageWidthOverride = 0, m_stageHeightOverride = 0;
  // Some object of the list was made 3D (the bounds pass then walks every
  // cached container).
  uint8_t m_contains3D = 0;

  // The view drew every update rectangle: their slots count as free.
  void clearViewRects() { m_viewRectCount = 0; }
  // Deletes the colours chained from *slot through nextInShape, head first,
  // after setting *slot to null.
  static void freeObjectChain(render::RColor** slot);

  int32_t m_viewRectCount = 0;  // 0 to 4 rectangles in use
  SRECT m_viewRects[4]{};
  int64_t m_viewRectAreas[4]{};

  // --- the dirty region and the render pass (RenderPass.cpp) ---
  // The view's context; the root target takes its canvas (or none).
  void setDisplayContext(DisplayContext* context);
  DisplayContext* displayContext() const { return m_displayContext; }
  // The tree's drawing for the passes.
  // The root target's dirty list becomes its whole rectangle.
  void invalidateStage();
  // The device rectangles (pixels) the view must redraw; their number.
  int32_t collectDirtyRects(SRECT out[4]);
  // Renders every dirty rectangle of the root target and, unless the
  // caller presents on its own (a view's update presents once after all
  // of its regions), presents.
  void renderDirtyRegions(bool present = true);
  // One pass over a device rectangle (pixels); false when the canvas could
  // not be locked (nothing was drawn).
  bool render(const SRECT& pixelRect);
  void addViewRect(const SRECT& pixelRect);
  // Runs the change walk when the tree was marked changed.
  void refreshRenderState();
  void getStageMatrix(MATRIX* out) const { *out = m_stageMatrix; }
  void getDeviceMatrix(MATRIX* out) const;
  // The device matrix's scales in pixels per twip times 20 (1.0, 1.0 while
  // drawn offscreen unless both already lie within 1e-4 of 1).
  void getPixelScale(double* x, double* y) const;
  // The cached surfaces redrawn before every pass.
  void addPreRenderUpdate(SObject* object);
  void removePreRenderUpdate(SObject* object);
  void runPreRenderUpdates(render::RasterContext* context, const DrawState& state);
  int32_t preRenderUpdateCount() const { return m_refs ? m_refs->preRenderUpdates.length() : 0; }

 private:
  static void step(uint32_t& count, bool added) {
    if (added) ++count;
    else if (count > 0) --count;
  }
  static void shift(uint32_t& count, int64_t by) {
    count = uint32_t(std::clamp<int64_t>(int64_t(count) + by, 0, UINT32_MAX));
  }
  uint32_t m_touchListenerCount = 0;
  uint32_t m_gestureListenerCount = 0;
  void switchGpuBlending(IGPUCompositing* gpu, bool on);
  // A place in a parent's chain: the child there and the one before it.
  struct ChainPlace {
    SObject* previous;
    SObject* child;
  };
  // The first child whose depth is not below depth.
  static ChainPlace findDepth(SObject* parent, int32_t depth);
  // The child's place; child none when it is not in the chain.
  static ChainPlace findChild(SObject* parent, SObject* child);
  static void linkAt(SObject* parent, const ChainPlace& place, SObject* object);
  static void unlinkAt(SObject* parent, const ChainPlace& place);
  // A Move record's matrix: the 3D transform of a 3D object, else the
  // matrix with its caches recomputed.
  void moveMatrix(SObject* object, const MATRIX& m);
  // cacheAsBitmap and filters onto the own surface.
  void applyCacheAsBitmap(SObject* object, const PlaceObjectRecord& record);
  bool applyFilters(SObject* object, const PlaceObjectRecord& record, bool moving);
  coreplayer::Surface* ownSurface(SObject* object);
  void giveAutomaticName(SObject* object, const PlaceObjectRecord& record, bool actionScript3);
  void placeKindStep(SObject* object, const PlaceObjectRecord& record, bool actionScript3);
  void announceUnlessRebuilding(SObject* object);
  void addSubtreeDirtyAreas(SObject* object);
  void dispatchRemoved(SObject* object);
  bool isOnStage(const SObject* object) const;
  void relinkTargets(SObject* object);
  void popRebuild() { m_refs->buildStack.truncate(m_refs->buildStack.length() - 1); }
  // The buttons' steps (Buttons.cpp).
  bool trackerIsSecondary(int32_t trackerIndex) const;
  void showButtonRecords(SObject* button, int32_t oldState, int32_t newState);
  bool showScriptButtonState(SObject* button, int32_t state);
  void queueButtonActions(SObject* button, ButtonTransition transition);
  void startButtonSound(SObject* button, ButtonTransition transition);
  // The merge's steps (Rebuild.cpp).
  struct MergeCursor;
  bool keepsOldObject(SObject* old, SObject* fresh);
  void synchroniseKept(SObject* old, SObject* fresh);
  // Every text field under the root reads its variable again.
  void updateFieldsFromVariables(SObject* root);
  void releaseActiveSurface(SObject* object);
  // True when the old object could not go now and still heads the holder.
  bool removeOldObject(SObject* holder, SObject* old);
  // Set while the merge drops a fresh twin: its removal skips unload handling.
  uint8_t m_droppingTwin = 0;
  // The focus steps (Focus.cpp, TabOrder.cpp).
  // The "keyFocusChange" (byKey) or "mouseFocusChange" event for a move of
  // the focus to the object; true when a listener cancelled it.
  bool focusChangeCancelled(SObject* object, bool byKey);
  void enterFocusState(SObject* object, bool pressed);
  void leaveFocusState(SObject* object);
  bool showsFocusRect(SObject* object) const;
  void removeKeyboardFocus() { setButtonFocus(nullptr, false, kFocusByTab, false); }
  void forgetFocusOf(SObject* object);
  int32_t findRenderListener(SObject* object, SecurityContext* context) const;
  SRECT m_tabFocusRect{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
  SRECT m_savedTabFocusRect{kEmptyCoord, kEmptyCoord, kEmptyCoord, kEmptyCoord};
  SRECT m_directionRects[4]{};

  // The collected references, scanned as one root block.
  struct References {
    explicit References(gc::GC* gc)
        : buildStack(gc), preRenderUpdates(gc), renderListeners(gc), renderRequests(gc) {}
    SObject* root = nullptr;
    SObject* rebuildScratch = nullptr;
    SObject* mergeHolder = nullptr;  // the old chain while a merge runs
    SObject* hitCacheResult = nullptr;
    SObject* focusObject = nullptr;
    SObject* focusRectOwner = nullptr;
    SObject* mouseTarget = nullptr;  // while trackButton runs; cleared when the node goes
    gc::PointerList<SObject*> buildStack;
    gc::PointerList<gc::GCWeakRef*> preRenderUpdates;
    ButtonTracker primaryTracker, secondaryTracker;  // their weak references live with the block
    // The keyboard focus: the tab focus and its saved copy, the nearest
    // candidates of the last directional search, and the text-input field
    // and the focus button held weakly.
    SObject* tabFocus = nullptr;
    SObject* savedTabFocus = nullptr;
    SObject* directionObjects[4] = {};
    gc::GCWeakRef* textFocus = nullptr;
    gc::GCWeakRef* focusButton = nullptr;
    gc::PointerList<StageListenerRecord*> renderListeners;
    gc::PointerList<SecurityContext*> renderRequests;
  };
  DisplayRoles* m_player = nullptr;
  SubtreeInsertionObserver* m_insertionObserver = nullptr;
  gc::GC* m_gc = nullptr;
  References* m_refs = nullptr;  // made by setPlayer
  gc::GCRoot* m_refsRoot = nullptr;
  SubDisp* m_rootTarget = nullptr;
  DisplayContext* m_displayContext = nullptr;
};

}  // namespace player
