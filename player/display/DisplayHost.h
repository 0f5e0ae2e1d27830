// What the display nodes ask of the rest of the player: the player's version
// queries and flags, and the operations on the types that other folders own
// (timelines and movies, text-field editors, drawing command lists, colour
// lists, the sound mix and the symbol-class tables), and what cached
// surfaces ask of the player (its bitmap cache and console), and what a
// window's keyboard focus asks (its events, the classic handlers, the view's
// text input, the editors' caret) beside the player's focus state.
// The nodes hold those types as opaque pointers and reach them only through
// this interface, which the player implements; every operation has an inert
// default (nothing happens, none, false), so a test overrides only what it
// exercises.
//
// Invariant: the player sets its collector's owner to its DisplayHost, so
// that playerOfGCObject finds the host of any node or record.
#pragma once

#include <cstdint>
#include <span>

#include "gc/collector/GC.h"
#include "gc/collector/GCObject.h"
#include "gc/roots/GCRoot.h"
#include "render/geometry/Geometry.h"
#include "render/raster/REdge.h"
#include "player/security/SecurityScopes.h"

namespace render {
class RasterContext;
class RColor;
class SurfaceFilterList;
}  // namespace render

namespace coreplayer {
class Surface;
}

class CorePlayer;

// The text-field engine record (textfields), opaque to the player.
namespace text {
class RichEdit;
}

namespace player {

class DisplayList;
class SObject;
class Viewport3D;
struct SObjectProps;
struct CharacterDefinition;
class ScriptThread;
class ScriptPlayer;
class SecurityContext;
struct ActionNode;
class ActionList;
struct PlaceObjectRecord;
using render::SurfaceFilterList;
class SubDisp;
using text::RichEdit;
class GraphicsCommandList;
class DrawHost;
class CoreSoundMix;
class BitmapCache;

// An object that a node, a properties record or a character owns and
// deletes through its virtual destructor (anti-aliasing settings, glyph
// selections, projections, shader chains, kind data of characters).
class DisplayPart {
 public:
  virtual ~DisplayPart() = default;
};

// One that several holders share by count (video sources): each holder
// adds one and releases one; the last release deletes it.
class CountedDisplayPart : public DisplayPart {
 public:
  void addRef() { ++m_refs; }
  void release() {
    if (--m_refs == 0) delete this;
  }
  int32_t refs() const { return m_refs; }

 private:
  int32_t m_refs = 0;
};

inline constexpr uintptr_t kNoName = 2;  // the classic undefined value

// The player's names for display objects: its interned name atoms and its
// count of generated instance names ("instance1", "instance2", ...), which
// the player implements and a display host hands its naming to.
class InstanceNaming {
 public:
  virtual ~InstanceNaming() = default;
  virtual uintptr_t makeNameAtom(const char* text) = 0;
  virtual uint32_t nextInstanceNumber() = 0;
};

// The generated name of the instance number: "instance" and its decimal digits.
struct InstanceNameText {
  explicit InstanceNameText(uint32_t number);
  char text[24];
};

// The interactive flags of a display class's script object.
inline constexpr uint32_t kScriptMouseEnabled = 0x1;
inline constexpr uint32_t kScriptMouseChildren = 0x2;

class DisplayHost {
 public:
  DisplayHost() = default;
  virtual ~DisplayHost();
  DisplayHost(const DisplayHost&) = delete;
  DisplayHost& operator=(const DisplayHost&) = delete;

  // Makes the shared default properties record on the collector and keeps
  // it alive as a root; the player's constructor calls it once.
  void makeDefaultProps(gc::GC* gc);
  // Drops the root of the shared record: the player's last step before it
  // deletes its collector (the host itself outlives the collector, whose
  // finalizers still ask it).
  void dropDefaultProps();
  // Never written: nodes compare against it and allocate their own record
  // before their first write.
  const SObjectProps* defaultProps() const { return m_defaultProps; }

  // --- the player ---
  virtual int32_t effectiveMovieVersion() const { return 10; }
  virtual bool isVersion8OrLater() const { return true; }
  virtual render::RasterPlayer* rasterPlayer() { return nullptr; }
  // The player now uses cached surfaces (switches on the surface-aware
  // parts of the change walk and the bounds pass).
  virtual void markSurfacesInUse() {}
  // Classic values: a blend mode by name or number (false when
  // unreadable), and the truth of a value.
  virtual bool readClassicBlendMode(uintptr_t /*value*/, uint8_t* /*mode*/) { return false; }
  virtual bool atomToBoolean(uintptr_t /*value*/) { return false; }
  virtual bool hasSoundOutput() const { return false; }
  virtual void stopSoundsOfCharacter(CharacterDefinition* /*character*/) {}
  // Unlinks and frees a character's bitmap that the bitmap cache holds.
  virtual void releaseCachedBitmap(DisplayPart* /*bitmap*/) {}
  virtual void removeFromSymbolClasses(ScriptPlayer* /*movie*/, CharacterDefinition* /*character*/) {}

  // --- timelines and movies ---
  // The movie version of the timeline's movie: its stored header version
  // when known, else the movie's own answer.
  virtual int32_t timelineMovieVersion(ScriptThread* /*timeline*/) { return 10; }
  virtual bool timelineRunsActionScript3(ScriptThread* /*timeline*/) { return false; }
  // The display list of the window the timeline belongs to, or none.
  virtual DisplayList* timelineDisplayList(ScriptThread* /*timeline*/) { return nullptr; }
  // The frame rectangle (twips) of the timeline's movie; false when unknown.
  virtual bool timelineFrameRect(ScriptThread* /*timeline*/, SRECT* /*out*/) { return false; }
  // The frame of a label of the timeline (-1: none), and the jump to a
  // frame that stops the timeline there.
  virtual int32_t findLabelFrame(ScriptThread* /*timeline*/, const char* /*label*/) { return -1; }
  virtual void gotoFrameAndStop(ScriptThread* /*timeline*/, int32_t /*frame*/) {}
  // Sends a clip event to the timeline's handlers; menu: a button
  // transition of an object that tracks as a menu raised it.
  virtual void dispatchClipEvent(ScriptThread* /*timeline*/, uint32_t /*event*/, bool /*menu*/) {}

  // --- classic work queues ---
  // The security context of the timeline's classic script object, or none
  // when it has no usable one.
  virtual SecurityContext* timelineSecurityContext(ScriptThread* /*timeline*/) { return nullptr; }
  // The context's same-domain flag byte, copied into queued nodes.
  virtual uint8_t securityContextFlag(SecurityContext* /*context*/) { return 0; }
  // The context a flagged request runs under: the player's current one when
  // both resolve to the same domain (and the player allows it), else the
  // given one.
  virtual SecurityContext* queueingContext(SecurityContext* context) { return context; }
  // The node runs the timeline's load or unload handler (as a handler
  // index or as the action block of those clip events).
  virtual bool isLoadOrUnloadHandler(ScriptThread* /*timeline*/, const ActionNode& /*node*/) { return false; }
  // A fresh classic script object for a context, its error byte set.
  virtual gc::RCObject* newContextScriptObject() { return nullptr; }

  // The player's construct, main and front lists.
  virtual ActionList* constructActionList() { return nullptr; }
  virtual ActionList* mainActionList() { return nullptr; }
  virtual ActionList* frontActionList() { return nullptr; }

  // --- the display list's seams ---
  // Corrupt movie data: the player sends its quit command once.
  virtual void requestQuit() {}
  // The player's name atom for a text (automatic instance names), and a
  // record's name as a string atom; no name without the player's naming.
  virtual uintptr_t nameAtom(const char* text) { return m_naming ? m_naming->makeNameAtom(text) : kNoName; }
  virtual uintptr_t nameToStringAtom(uintptr_t name) { return name; }
  // The player's instance counter (the host's own without the player's
  // naming), incremented before use.
  uint32_t nextInstanceNumber() { return m_naming ? m_naming->nextInstanceNumber() : ++m_instanceCounter; }
  // Names and instance numbers come from the player from here on (null: the host's own).
  void setNaming(InstanceNaming* naming) { m_naming = naming; }
  // A display event ("added", "removed", "addedToStage", "removedFromStage")
  // sent to the node's script object; listeners may change the tree.
  virtual void dispatchDisplayEvent(SObject* /*object*/, const char* /*type*/, bool /*bubbles*/) {}
  // Throws the script error with this id (2094: "Event dispatch recursion
  // overflow.") through the script engine of the node's movie.
  virtual void throwErrorById(SObject* /*object*/, int32_t /*id*/) {}
  // The object with the keyboard focus, or none.
  virtual SObject* focusedObject() { return nullptr; }
  // A text editor's bound variable name (none: unbound; valid until the
  // editor changes) and the five values a rebuild keeps of the focused field.
  virtual void editorFocusState(RichEdit* /*editor*/, const char** variableName, int32_t values[5]) {
    *variableName = nullptr;
    for (int32_t i = 0; i < 5; ++i) values[i] = 0;
  }
  // The script engine creates or binds a new node's script object when its
  // parent's object constructs its children.
  virtual bool constructsChildren(SObject* /*parent*/) { return false; }
  virtual void createScriptObjectFor(SObject* /*object*/) {}
  // The movie's version and language.
  virtual int32_t movieVersionOf(ScriptPlayer* /*movie*/) { return 10; }
  virtual bool movieRunsActionScript3(ScriptPlayer* /*movie*/) { return false; }
  // A construction started by script is running (script-placed clips are
  // then constructed at once).
  virtual bool scriptConstructionRunning() { return false; }
  // Runs the timeline's construct actions at once (classic clips).
  virtual void runConstructActions(ScriptThread* /*timeline*/) {}
  // Makes the timeline of a placed sprite, button, field or video: its
  // movie, window, root object, reader, clip actions with the initialize
  // and load events, init object (none for the record's absent parts).
  virtual ScriptThread* makeTimeline(SObject* /*object*/, const PlaceObjectRecord& /*record*/) {
    return nullptr;
  }
  // Seeks a new sprite's timeline to its first frame (dispatching its tags)
  // unless it has been entered already; its entered flag is then cleared.
  virtual void enterFirstFrame(ScriptThread* /*timeline*/) {}
  // The timeline's unloading flag (0x200).
  virtual bool timelineUnloading(ScriptThread* /*timeline*/) { return false; }
  virtual void setTimelineUnloading(ScriptThread* /*timeline*/) {}
  // Dispatches the unload clip event; true when a handler was queued.
  virtual bool dispatchUnload(ScriptThread* /*timeline*/) { return false; }
  // Frame scripts of the script engine are queued and not yet run.
  virtual bool frameScriptsPending() { return false; }
  // The node must outlive its unlinking (its script object is alive).
  virtual bool outlivesUnlink(SObject* /*object*/) { return false; }
  virtual bool tearingDown() { return false; }
  // Forgets a node before it is destroyed: the player's focus, press and
  // drag targets, its text-field tables and the timeline's root link.
  virtual void forgetObject(SObject* /*object*/) {}
  // A subtree leaves the tree: the player keeps the roll chain of its
  // mouse-over target when the subtree holds it.
  virtual void saveRollChain(SObject* /*removed*/) {}
  // A destroyed node's timeline: when the node owns it (its root object),
  // the timeline is forgotten or deleted.
  virtual void releaseTimeline(SObject* /*object*/, ScriptThread* /*timeline*/) {}
  // The root target of a new list and its full rectangle.
  virtual SubDisp* createRootTarget(DisplayList* /*list*/) { return nullptr; }
  virtual void targetFullRect(SubDisp* /*target*/, SRECT* out) { rectSetEmpty(out); }
  // Adds a device rectangle to the target's dirty region.
  virtual void addDirtyRect(SubDisp* /*target*/, const SRECT& /*rect*/) {}

  // --- keyboard focus and tab order (Focus.cpp, TabOrder.cpp) ---
  // The player's focus state that every window's focus operations share:
  // the object last given the focus (a hidden pointer: only compared, never
  // followed), the focused flag of the last button-focus change (-1 after a
  // completed change) and the restriction of the tab order to the reserved
  // level.
  SObject* focusTarget() const { return m_focusTarget; }
  void setFocusTarget(SObject* object) { m_focusTarget = object; }
  int32_t focusChangeState() const { return m_focusChangeState; }
  void setFocusChangeState(int32_t state) { m_focusChangeState = state; }
  bool tabRestricted() const { return m_tabRestricted; }
  void setTabRestricted(bool restricted) { m_tabRestricted = restricted; }
  // The player's last key (its code and the shift state) and its mouse
  // position (stage twips).
  virtual int32_t lastKeyCode() { return 0; }
  virtual bool shiftKeyDown() { return false; }
  virtual SPOINT mousePosition() { return {0, 0}; }
  // The player is paused (the focus rectangle then stays as it is).
  virtual bool paused() const { return false; }
  // The level of the movie an object belongs to (the tab order may be
  // restricted to kReservedTabLevel).
  virtual int32_t movieLevelOf(SObject* /*object*/) { return 0; }
  // The script object is an instance of the player class with this id.
  virtual bool scriptIsPlayerClass(gc::RCObject* /*object*/, int32_t /*classId*/) { return false; }
  // A focus event ("focusIn", "focusOut", "keyFocusChange",
  // "mouseFocusChange") to a script object; answers defaultPrevented.
  virtual bool dispatchFocusEvent(gc::RCObject* /*target*/, const char* /*type*/, bool /*bubbles*/,
                                  bool /*cancelable*/, gc::RCObject* /*related*/, int32_t /*keyCode*/,
                                  bool /*shiftKey*/, uintptr_t /*extra*/) {
    return false;
  }
  // "click" (bubbles, not cancelable) at a stage point (twips).
  virtual void dispatchClick(gc::RCObject* /*target*/, SPOINT /*stageTwips*/) {}
  // The classic side of a focus change: the object has a classic script
  // object (of a movie that is absent or no ActionScript 3 movie); its
  // handler ("onKillFocus", "onSetFocus") is called with the other object's
  // classic value, inside its own security context and through the access
  // check; the "Selection" listeners of every security context get
  // "onSetFocus" (old, new), limited to one window's (none: all).
  virtual bool hasClassicFocusObject(SObject* /*object*/) { return false; }
  virtual void callClassicFocusHandler(SObject* /*object*/, const char* /*handler*/, SObject* /*argument*/) {}
  virtual void broadcastSelectionFocus(DisplayList* /*window*/, SObject* /*oldFocus*/,
                                       SObject* /*newFocus*/) {}
  // The player whose security words the display's scopes change
  // (player/security/SecurityScopes.h); null: the scopes change nothing.
  virtual CorePlayer* securityPlayer() { return nullptr; }
  // The window's view: present, told that text input may change, ending a
  // field's native text input, showing it (with the field's and the caret's
  // stage rectangles when given) or hiding it, refreshing the screen and the
  // cursor.
  virtual bool hasView(DisplayList* /*list*/) { return false; }
  virtual void textInputMayChange(DisplayList* /*list*/) {}
  virtual void endTextInput(DisplayList* /*list*/, SObject* /*field*/) {}
  virtual void showTextInput(DisplayList* /*list*/, const SRECT* /*field*/, const SRECT* /*caret*/) {}
  virtual void hideTextInput(DisplayList* /*list*/) {}
  virtual void refreshView(DisplayList* /*list*/) {}
  virtual void updateCursor(DisplayList* /*list*/) {}
  // A window is activated or deactivated: the player's active window becomes
  // it, its script object gets "activate" or "deactivate" and its platform
  // hook runs; after a deactivation the player has no active window when
  // this one still is.
  virtual void activateWindow(DisplayList* /*list*/, bool /*active*/) {}
  virtual void leaveActiveWindow(DisplayList* /*list*/) {}
  // A text field's editor: read-only, styled by a style sheet, selectable;
  // its caret and selection shown or hidden, its whole text selected (the
  // script field's own select-all when asked), and its caret's stage
  // rectangle.
  virtual bool editorReadOnly(RichEdit* /*editor*/) { return false; }
  virtual bool editorHasStyleSheet(RichEdit* /*editor*/) { return false; }
  virtual bool editorSelectable(RichEdit* /*editor*/) { return true; }
  virtual void editorShowFocus(RichEdit* /*editor*/, bool /*focused*/) {}
  virtual void editorSelectAll(RichEdit* /*editor*/, bool /*scriptSelectAll*/) {}
  virtual void editorCaretBounds(SObject* /*field*/, SRECT* out) { rectSetEmpty(out); }
  // A sprite in button mode enters or leaves its keyboard-focus state
  // (buttons show their over state themselves).
  virtual void showSpriteFocusState(SObject* /*sprite*/, bool /*focused*/) {}

  // --- hit testing and button behaviour ---
  // The interactive flags of a display class's script object
  // (kScriptMouseEnabled, kScriptMouseChildren); both are set until a
  // script clears them.
  virtual uint32_t scriptMouseFlags(gc::RCObject* /*object*/) {
    return kScriptMouseEnabled | kScriptMouseChildren;
  }
  // The script object is a Sprite whose buttonMode is set.
  virtual bool scriptButtonMode(gc::RCObject* /*object*/) { return false; }
  virtual bool scriptIsSimpleButton(gc::RCObject* /*object*/) { return false; }
  // The display objects of a Sprite's hitArea and of a SimpleButton's
  // hitTestState, or none.
  virtual SObject* scriptHitArea(gc::RCObject* /*object*/) { return nullptr; }
  virtual SObject* scriptHitTestState(gc::RCObject* /*object*/) { return nullptr; }
  // The clip events the timeline's classic script object handles, with
  // those of the class the timeline reports for the clip.
  virtual uint32_t timelineClipEvents(ScriptThread* /*timeline*/) { return 0; }
  // A variable of the timeline's classic script object (undefined, 2, when
  // missing), and the display object a classic "hitArea" variable holds.
  virtual uintptr_t lookupTimelineVariable(ScriptThread* /*timeline*/, const char* /*name*/) {
    return kNoName;
  }
  virtual SObject* classicHitArea(ScriptThread* /*timeline*/) { return nullptr; }
  // A text field's engine flags, whether a point (pixels, local to the
  // field's view) lies over a link, and whether it shows inline images.
  virtual uint32_t editorFlags(RichEdit* /*editor*/) { return 0; }
  virtual bool editorLinkAtPoint(RichEdit* /*editor*/, SPOINT /*pixels*/) { return false; }
  virtual bool editorHasInlineImages(RichEdit* /*editor*/) { return false; }
  // A character of the movie's dictionary by id, or none; a field made
  // outside the tree gets its editor set up.
  virtual CharacterDefinition* movieCharacter(ScriptPlayer* /*movie*/, uint16_t /*id*/) { return nullptr; }
  virtual void setUpTextField(SObject* /*field*/) {}
  // Collecting hits: stores the script object in the script array under
  // the decimal text of the index.
  virtual void storeCollectedHit(uintptr_t /*array*/, int32_t /*index*/, gc::RCObject* /*object*/) {}
  // Classic values for script: a string made for the effective movie
  // version, a boolean, and a new array of a surface's filters (empty
  // without a surface).
  virtual uintptr_t classicString(const char* /*text*/) { return kNoName; }
  virtual uintptr_t classicBoolean(bool /*value*/) { return kNoName; }
  virtual uintptr_t newFilterArray(coreplayer::Surface* /*surface*/) { return kNoName; }

  // --- drawing targets and cached surfaces ---
  virtual DisplayList* displayListOf(SubDisp* /*target*/) { return nullptr; }
  virtual bool isRootTarget(DisplayList* /*list*/, SubDisp* /*target*/) { return false; }
  virtual render::RasterContext* targetRasterContext(SubDisp* /*target*/) { return nullptr; }
  virtual render::RasterContext* listRasterContext(DisplayList* /*list*/) { return nullptr; }
  // The player's main display list, or none.
  virtual DisplayList* mainDisplayList() { return nullptr; }
  // The list's render state is dirty and its hit cache invalid.
  virtual void markTreeChanged(DisplayList* /*list*/) {}
  virtual void setRecompute(SubDisp* /*target*/) {}
  virtual void retainTarget(SubDisp* /*target*/) {}
  // One count less; the target is deleted at zero.
  virtual void releaseTarget(SubDisp* /*target*/) {}
  // Replaces the surface's filters by clones of a classic array's filter
  // objects; the number of filters now in the list.
  virtual int32_t setSurfaceFilters(coreplayer::Surface* /*surface*/, uintptr_t /*array*/) { return 0; }
  // What cached surfaces ask of the player: its bitmap cache (none: the
  // canvases are not counted), a console warning by message id with its
  // two decimal values, and its colour-profile mode (4 forces bitmaps with
  // alpha).
  virtual BitmapCache* bitmapCache() { return nullptr; }
  virtual void consoleWarning(int32_t /*id*/, const char* /*first*/, const char* /*second*/) {}
  virtual int32_t colorProfileMode() const { return 0; }
  // Releases every colour of a node's colour list.
  virtual void freeColorChain(DisplayList* /*list*/, render::RColor* /*colors*/) {}

  // --- text fields, text lines, drawing commands, buttons ---
  // Lets the editor check its scroll position: true when it changed.
  virtual bool editorCheckScroll(RichEdit* /*editor*/) { return false; }
  virtual void editorRefreshGlyphs(RichEdit* /*editor*/) {}
  virtual void editorFreeRenderData(RichEdit* /*editor*/) {}
  // The editor's node is being deleted: the editor, which the collector
  // frees later, must not name it any more.
  virtual void editorNodeDeleted(RichEdit* /*editor*/) {}
  // The field's bounds after its automatic sizing.
  // Sets the right (or, for height, the bottom) edge of the field's own
  // bounds at this distance from the left (top) edge; true when that
  // changed them, and the field is then marked for layout.
  virtual bool editorResize(RichEdit* /*editor*/, bool /*height*/, int32_t /*twips*/) { return false; }
  virtual void editorAutoSizeBounds(RichEdit* /*editor*/, SRECT* /*out*/) {}
  // Tells the platform text input the field's new rectangle when it has
  // the keyboard focus.
  virtual void editorReportBounds(RichEdit* /*editor*/, const SRECT& /*bounds*/) {}
  // The two listener counts of a script object (the added and removed
  // event listeners its subtree's dispatch depends on).
  virtual void scriptListenerCounts(gc::RCObject* /*object*/, int32_t* first, int32_t* second) {
    *first = *second = 0;
  }
  // Attaches a timeline to the window of a display list (no new script object).
  virtual void attachTimelineToWindow(ScriptThread* /*timeline*/, DisplayList* /*list*/) {}
  // The font engine's lock, held while a glyph outline is loaded.
  virtual void lockFontEngine() {}
  virtual void unlockFontEngine() {}
  virtual void textLineFreeRenderData(SObject* /*line*/) {}
  // The old 3D matrix object of a node keeps a copy of the node's matrix.
  virtual void detachMatrix3D(gc::RCObject* /*matrix3D*/, SObject* /*object*/) {}
  // Adds the node to (or removes it from) the pre-render registry of its
  // display list, or of the player's main list when it is on none.
  virtual void registerPreRender(SObject* /*object*/, bool /*add*/) {}
  // Companion objects made for a node: its text-field editor (collected)
  // and its text's anti-aliasing settings.
  virtual RichEdit* makeTextEditor(SObject* /*object*/) { return nullptr; }
  virtual DisplayPart* makeCSMSettings(SObject* /*object*/) { return nullptr; }
  // The display object of a button's current state, or none.
  virtual SObject* buttonStateObject(SObject* /*button*/) { return nullptr; }
  // A classic button's DefineButtonSound and DefineButtonCxform data after
  // the button id (empty: the movie gave none).
  virtual std::span<const uint8_t> buttonSoundData(const CharacterDefinition* /*button*/) { return {}; }
  virtual std::span<const uint8_t> buttonCxformData(const CharacterDefinition* /*button*/) { return {}; }
  // Restarts a display-object container that a script button now shows as
  // its state.
  virtual void restartContainer(SObject* /*container*/) {}
  // An object of an ActionScript 3 timeline is about to leave its parent
  // (its parent link still set): the script side clears the timeline
  // variable its name set.
  virtual void timelineChildUnlinking(SObject* /*object*/) {}
  // The platform sound mix that button sounds play through; none: they
  // play nowhere.
  virtual CoreSoundMix* soundMix() { return nullptr; }
  // What drawing asks of the player (DrawState.h); none: inert.
  virtual DrawHost* drawHost() { return nullptr; }

  // --- the render pass and the change walk ---
  // The player is quitting: passes build edges but paint nothing.
  virtual bool quitting() const { return false; }
  // Some object uses a cached surface (set once, never cleared).
  virtual bool surfacesInUse() const { return false; }
  // Enters the sampler's call-stack entry of a fake frame; false when the
  // player's core has no sampler (nothing to leave then).
  virtual bool enterSamplerFrame(const char* /*name*/) { return false; }
  virtual void leaveSamplerFrame() {}
  // A diagnostic line of the player's log.
  virtual void logLine(const char* /*line*/) {}
  // Every pass outlines the rectangle it redrew.
  virtual bool showsRedrawRegions() const { return false; }
  // The editor's layout-pending byte is cleared.
  virtual void editorClearLayoutPending(RichEdit* /*editor*/) {}
  // The state objects of a script button: in local mode its up, over and
  // down states, else its hit-test state; the count stored in out (none
  // without a script object or a hit-test state).
  virtual int32_t buttonStateObjects(SObject* /*button*/, bool /*localMode*/, SObject** /*out*/) { return 0; }
  // Adds the bounds of a classic button's hit-test records under the
  // matrix (local mode: their local bounds) to out.
  virtual void classicButtonBounds(SObject* /*button*/, const MATRIX& /*m*/, bool /*localMode*/,
                                   SRECT* /*out*/) {}
  // The render passes now running (other code notices a pass by it).
  int32_t renderNesting() const { return m_renderNesting; }
  void addRenderNesting(int32_t delta) { m_renderNesting += delta; }
  // The bitmap draws of display objects now running.
  int32_t drawNesting() const { return m_drawNesting; }
  void addDrawNesting(int32_t delta) { m_drawNesting += delta; }
  // While a display object is drawn into a bitmap, the projection its
  // subtree is seen through where no node of it has its own (the nodes'
  // and the stage's are made for the stage's device space); none outside
  // a draw. Each draw sets it and puts the previous one back.
  struct BitmapDrawProjection {
    SObject* root = nullptr;
    Viewport3D* viewport = nullptr;
  };
  const BitmapDrawProjection& bitmapDrawProjection() const { return m_bitmapDrawProjection; }
  void setBitmapDrawProjection(const BitmapDrawProjection& projection) {
    m_bitmapDrawProjection = projection;
  }

 private:
  InstanceNaming* m_naming = nullptr;
  uint32_t m_instanceCounter = 0;
  SObject* m_focusTarget = nullptr;
  int32_t m_focusChangeState = -1;
  bool m_tabRestricted = false;
  int32_t m_renderNesting = 0;
  int32_t m_drawNesting = 0;
  BitmapDrawProjection m_bitmapDrawProjection;
  const SObjectProps* m_defaultProps = nullptr;
  gc::GCRoot* m_defaultPropsRoot = nullptr;
};

// True when a collected object is being destroyed by the program (delete),
// false when the collector finalizes it in a sweep or at its teardown: the
// objects it points to are then unreachable with it and may be gone.
inline bool destroyedExplicitly(const void* object) {
  const gc::GC* gc = gc::GC::gcOf(object);
  return !gc->destroying() && !gc->sweeping();
}

// The host of the player that owns the collector of an object's page.
inline DisplayHost* playerOfGCObject(const void* object) {
  return static_cast<DisplayHost*>(gc::GC::gcOf(object)->owner());
}

}  // namespace player
