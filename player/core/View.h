// The view of one player window: the bridge between the window's display
// list and the screen. It owns the display context that shows the pixels
// (made lazily, resized and remade as the content bounds change) and the
// view client through which it asks the platform for everything
// platform-specific: the content bounds, full screen and orientation, the
// display contexts and canvases, invalidation, cursor, keyboard and the
// focused text's notices. A screen update draws at most four dirty
// rectangles (the list merges beyond that), each clipped to the canvas,
// and presents once. The view also answers the stage's questions
// (StageView.h) through its client. It routes the platform's input to the
// player's audiences in a fixed order (ViewInput): clip events, the classic
// Mouse and Key listeners, the text fields, focus and button tracking, then
// the display list's event dispatch.
//
// Invariant: main thread only, inside the caller's core entry (mouse down
// and up enter the core on their own, nested in an entry there is); the view
// holds exactly one client, deletes the one it replaces, and deletes its
// display context before its client (the client made it).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "player/core/MouseEventKind.h"
#include "player/core/StageView.h"
#include "player/display/DisplayContext.h"
#include "render/geometry/Geometry.h"
#include "render/raster/Canvas.h"

struct PlumoKey;

namespace player {
class DisplayList;
class SObject;
struct GestureInfo;
struct TouchEventInfo;
}  // namespace player

namespace coreplayer {

class View;

// What the view asks of its player: the counters and flags of the render
// step, the window mode and the full-screen setting, the screen, the
// stage's render event and the window's stage layout. The base is a player
// that never suppresses, pauses or quits.
class ViewPlayer {
 public:
  virtual ~ViewPlayer() = default;
  // Updates are skipped while the count is not zero.
  virtual uint32_t renderSuppressionCount() { return 0; }
  // The one-shot request to redraw even while paused.
  virtual bool redrawRequested() { return false; }
  virtual void clearRedrawRequest() {}
  virtual bool paused() { return false; }
  // Ends the run when the player was asked to quit.
  virtual void checkQuitRequest() {}
  // The requested window mode, 0 to 4 (4 counts as 3).
  virtual int32_t windowMode() { return 0; }
  // The "safefullscreen" setting is present: no accelerated kind is tried.
  virtual bool safeFullScreen() { return false; }
  // The main screen in whole pixels (the full-screen canvas size).
  virtual player::CanvasSize screenSize() { return {}; }
  // The window's stage layout after a new or resized display context.
  virtual void updateStageLayout(player::DisplayList&) {}
  // The window's stage layout after a pan drag moved the list's pan
  // rectangle: the stage shows that rectangle.
  virtual void relayoutPannedStage(player::DisplayList&) {}
};

// The platform side of one view. The base answers as a platform without
// a keyboard, cursor or orientation; the operations without a base answer
// are the platform's to give.
class ViewClient {
 public:
  // Constructed for a view, it belongs to the view.
  explicit ViewClient(View* view) : m_ownedByView(true), m_view(view) {}
  ViewClient() = default;
  virtual ~ViewClient() { m_ownedByView = false; }
  ViewClient(const ViewClient&) = delete;
  ViewClient& operator=(const ViewClient&) = delete;

  View* view() const { return m_view; }
  // Made for its view and not yet destroyed.
  bool ownedByView() const { return m_ownedByView; }

  // ---- the old movie mode ----
  // What a platform does with the mode is its own: every client here
  // answers false and changes nothing.
  virtual bool setOldMovieMode(bool /*on*/) { return false; }
  // Leaves the mode through setOldMovieMode(false), its answer ignored.
  virtual void clearOldMovieMode() { setOldMovieMode(false); }

  // ---- mouse, cursor, input method ----
  virtual void captureMouse(bool) {}
  virtual void releaseMouse() {}
  virtual bool hasCursor() = 0;
  virtual bool imeFollowsFocus() { return m_ownedByView; }
  virtual bool setImeActive(bool) = 0;
  virtual const char* platformName() = 0;
  virtual bool endComposition(bool commit) = 0;
  virtual bool keyHandledByClient() { return false; }

  // ---- the focused editable text ----
  virtual void onFocusEditText(bool /*focused*/) {}
  virtual void onEditTextGlobalBoundsChanged(const player::SRECT& /*bounds*/, bool /*scroll*/) {}
  virtual void onEditTextSelectionChanged(bool) {}

  // ---- soft keyboard ----
  virtual bool needsSoftKeyboard() { return false; }
  virtual int32_t inputCapabilityCode() { return 1; }
  virtual bool isKeyboardActive() { return true; }
  virtual bool activateKeyboard(bool) { return false; }
  virtual bool deactivateKeyboard() { return false; }

  // ---- display state and orientation ----
  virtual bool isFullScreen() = 0;
  virtual void setFullScreen(bool on, bool interactive) = 0;
  virtual bool isDisplayStateInteractive() {
    return m_fullScreenInteractiveAllowed && m_fullScreenInteractive;
  }
  // Orientation names as the stage gives them ("default", "upsideDown",
  // "rotatedRight", "rotatedLeft", "unknown"); none: no orientation.
  virtual const char* getOrientation() { return nullptr; }
  virtual void setOrientation(const char* /*name*/) {}
  virtual void setAspectRatio(const char* /*name*/) {}
  virtual const char* getDeviceOrientation() { return nullptr; }
  virtual bool autoOrients() { return false; }
  // The stage's resize of the content area, in pixels.
  virtual void resizeContent(int32_t /*width*/, int32_t /*height*/) {}

  // ---- drawing ----
  virtual bool isDrawingEnabled() { return true; }
  virtual bool isDisplayReady() { return true; }
  virtual void afterScreenUpdate() {}
  virtual bool skipNextUpdate() { return false; }
  virtual void reportUndrawnRect(const player::SRECT& rect) = 0;
  // Rectangles in pixels (xmin, xmax, ymin, ymax).
  virtual void getContentBounds(player::SRECT* out) = 0;
  virtual void getVisibleBounds(player::SRECT* out) = 0;
  virtual void invalidateRect(const player::SRECT& rect) = 0;
  // A new display context, owned by the caller; kind 0 is plain software
  // presentation. None when it cannot be made.
  virtual player::DisplayContext* createDisplayContext(int32_t kind, int32_t mode,
                                                       player::CanvasSize rectSize,
                                                       player::CanvasSize size) = 0;
  // A software canvas owned by the caller, or none.
  virtual render::Canvas* createCanvas(int32_t width, int32_t height, int32_t pixelFormat,
                                       uint32_t flags) = 0;

 protected:
  bool m_ownedByView = false;
  View* m_view = nullptr;
  bool m_fullScreenInteractiveAllowed = false;
  bool m_fullScreenInteractive = false;
};

// The client every view starts with: it answers every question with
// nothing, and never lets the view draw.
class ViewClientEmpty final : public ViewClient {
 public:
  using ViewClient::ViewClient;
  bool hasCursor() override { return false; }
  bool setImeActive(bool) override { return false; }
  const char* platformName() override { return "UNKNOWN"; }
  bool endComposition(bool) override { return false; }
  bool isFullScreen() override { return false; }
  void setFullScreen(bool, bool) override {}
  bool isDisplayStateInteractive() override { return false; }
  void clearOldMovieMode() override {}
  bool isDrawingEnabled() override { return false; }
  bool isDisplayReady() override { return false; }
  void reportUndrawnRect(const player::SRECT&) override {}
  void getContentBounds(player::SRECT*) override {}
  void getVisibleBounds(player::SRECT*) override {}
  void invalidateRect(const player::SRECT&) override {}
  player::DisplayContext* createDisplayContext(int32_t, int32_t, player::CanvasSize,
                                               player::CanvasSize) override {
    return nullptr;
  }
  render::Canvas* createCanvas(int32_t, int32_t, int32_t, uint32_t) override { return nullptr; }
};

// What the view's input routing asks of its player: the gates, the
// audiences of an event and the mouse state a press or release leaves.
// Points are stage twips (the platform's whole pixels times 20, or a
// driver's own twips). The base is a player with the mouse gate
// open and no audience at all.
class ViewInput {
 public:
  virtual ~ViewInput() = default;

  // ---- core entries ----
  // Mouse down and up are core entries of their own: their work runs inside
  // one, nested in the caller's when there is one. False when the entry
  // skipped the work (an aborted player, destroyed; a heap that refuses)
  // or an out-of-memory abort ended it: the view may be gone then. The base
  // runs the work as it is.
  virtual bool enterCore(const std::function<void()>& work) {
    work();
    return true;
  }
  // The reduced guard of the input that runs inside the caller's entry
  // (move, touch, gesture and keys): true when the player was aborted by
  // the memory limit, which destroys it; the input is dropped then.
  virtual bool coreAborted() { return false; }

  // ---- gates ----
  virtual bool quitPending() { return false; }
  virtual bool inputPaused() { return false; }
  // While set, mouse and key input is ignored.
  virtual bool inputBlocked() { return false; }
  // The mouse-input flag is set and no modal state suspends it.
  virtual bool mouseInputOpen() { return true; }
  virtual int32_t movieVersion() { return 10; }

  // ---- the audiences, in the order the view calls them ----
  // The clip-event actions of every timeline (keyValue for key press).
  virtual bool runClipEvents(uint32_t /*events*/, int32_t /*keyValue*/) { return false; }
  // A handler called on the listeners of a classic object ("Mouse", "Key").
  virtual bool broadcastToListeners(const char* /*object*/, const char* /*handler*/) { return false; }
  // The text fields that follow the mouse see the point.
  virtual void notifyTextFieldsOfMouse(player::SPOINT /*point*/) {}
  // A text field's own handling of the pointer at a stage point: kind
  // kFieldPress (the caret and the selection's start), kFieldMove (the
  // selection's drag while the mouse-is-down byte is set), kFieldRelease.
  // Whether the field took it (a release that followed a link).
  static constexpr int32_t kFieldPress = 0, kFieldMove = 1, kFieldRelease = 2;
  virtual bool textFieldMouse(player::SObject* /*field*/, player::SPOINT /*point*/, int32_t /*kind*/,
                              int32_t /*clickCount*/) {
    return false;
  }
  // What a text field has under a stage point: the bits of a link, an
  // inline image, and the field's not being selectable.
  static constexpr uint32_t kFieldLink = 1, kFieldImage = 2, kFieldUnselectable = 4;
  virtual uint32_t textFieldAt(player::SObject* /*field*/, player::SPOINT /*point*/) { return 0; }
  // The security check of a press on a text field, asked from version 9:
  // true when the press must be refused.
  virtual bool refusesFieldPress(player::SObject* /*field*/) { return false; }
  // The display list's dispatch of a move, a press or a release.
  virtual bool dispatchMouse(player::MouseEventKind /*kind*/, player::SPOINT /*point*/,
                             int32_t /*clickCount*/) {
    return false;
  }
  // Touch and gesture records reach the list only while it has listeners
  // for them.
  virtual bool listensForTouch(const player::DisplayList& list);
  virtual bool listensForGestures(const player::DisplayList& list);
  virtual bool dispatchTouch(const player::TouchEventInfo&) { return false; }
  virtual bool dispatchGesture(const player::GestureInfo&) { return false; }
  // A KeyboardEvent "keyDown" (cancelable) or "keyUp" to the focus object,
  // else the stage's root; *prevented tells whether a listener prevented
  // its default. Whether it went out.
  virtual bool dispatchKeyboardEvent(bool /*down*/, int32_t /*keyCode*/, int32_t /*charCode*/,
                                     uint32_t /*keyLocation*/, bool* /*prevented*/) {
    return false;
  }
  // The key-press step over the window's buttons: a sprite acting as a
  // button runs its key-press clip event, a classic button queues the
  // condition actions of the key value. Whether anything ran.
  virtual bool runButtonKeyPress(int32_t /*keyValue*/) { return false; }
  // The keyboard focus navigation of a key (Tab, the arrows, Enter and
  // Space on a button); whether it consumed the key.
  virtual bool navigateFocus(const PlumoKey&) { return false; }
  // The focused text field's engine takes the key (an edit command or a
  // typed character); *textChanged tells whether its text changed.
  // Whether the field handled it.
  virtual bool textFieldKey(player::SObject* /*field*/, const PlumoKey&, bool* /*textChanged*/) {
    return false;
  }
  // After a key: a changed text goes to the field's bound variable, then
  // the field's "change" event.
  virtual void textFieldChanged(player::SObject* /*field*/, bool /*textChanged*/) {}
  // A text event with one character to an object; whether it went out.
  virtual bool dispatchTextEvent(player::SObject* /*target*/, int32_t /*character*/) { return false; }
  // The stage's orientation event, "orientationChanging" (cancelable) or
  // "orientationChange", with the orientation names before and after;
  // whether a listener prevented a cancelable one.
  virtual bool dispatchStageOrientation(bool /*changing*/, const char* /*before*/, const char* /*after*/) {
    return false;
  }
  // The stage's "render" event for the list's pending requests, before an
  // update collects what changed (the list has at least one); the requests
  // are taken.
  virtual void dispatchRenderEvents(player::DisplayList&) {}

  // ---- player state ----
  // The player's mouse-position hook, told of every move first.
  virtual void mousePositionHook(player::SPOINT /*point*/) {}
  virtual void setMouseButtonDown(bool /*down*/) {}
  virtual bool mouseButtonDown() { return false; }
  // The platform's mouse-is-down byte, shared by the player's windows.
  virtual void setMouseIsDown(bool /*down*/) {}
  virtual bool mouseIsDown() { return false; }
  // The last mouse position, with this list as the mouse's.
  virtual void setLastMousePosition(player::SPOINT /*point*/) {}
  // The button state: -1 outside the stage, 1 at a point on it.
  virtual int32_t buttonState() { return -1; }
  virtual void setButtonState(int32_t /*state*/) {}
  // The key code of a key record without a scan value.
  virtual int32_t translateKeyCode(const PlumoKey& key);
  // The cursor scripts chose (0: none, the view decides; else the view's
  // kinds) and whether scripts hid the mouse.
  virtual int32_t cursorOverride() { return 0; }
  virtual bool mouseHidden() { return false; }
  // Set only while a release or a key down of Enter is handled.
  virtual void setUserAction(bool /*on*/) {}
  virtual bool hasDragTarget() { return false; }
  virtual void updateDrag(player::SPOINT /*point*/) {}
  virtual void updateTouchDrag(int32_t /*touchId*/, player::SPOINT /*stagePoint*/) {}
  // The key becomes the player's key record (under the focused field's
  // context when it has one).
  virtual void takeKeyRecord(const PlumoKey&) {}
  // The follow-up of a button-tracking change: the debugger checkpoint and
  // the pending URL requests.
  virtual void afterButtonTracking() {}
};

class View final : public player::StageView {
 public:
  // Starts with an empty client and no display context; the player and
  // the list (not owned) outlive the view.
  View(ViewPlayer* player, player::DisplayList* list);
  ~View() override;
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  // Deletes the current client, then keeps this one.
  void setViewClient(std::unique_ptr<ViewClient> client);
  ViewClient* client() const { return m_client.get(); }
  player::DisplayContext* displayContext() const { return m_displayContext.get(); }
  player::DisplayList* displayList() const { return m_list; }

  void getContentBounds(player::SRECT* out) { m_client->getContentBounds(out); }
  // A canvas from the display context, or, with none and flag 0x100, a
  // software one from the client; otherwise none.
  render::Canvas* createCanvas(int32_t width, int32_t height, int32_t pixelFormat, uint32_t flags);

  // A display context for the content rectangle, none for an empty one.
  std::unique_ptr<player::DisplayContext> createDisplayContext(const player::SRECT& rect);
  // Makes, resizes or remakes the display context for the visible bounds
  // and, with draw, draws the list's pending regions into it; whether the
  // display is ready.
  bool ensureDisplayContext(bool draw);
  void destroyDisplayContext();
  // Draws the pending regions and asks the context to present the part of
  // rect (none: the whole canvas) inside the canvas; whether something was
  // drawn or handed to the client.
  bool renderRegion(const player::SRECT* rect, bool present);
  // Draws the frame's dirty rectangles (at most four) and presents once.
  void updateScreen();
  // Hands the dirty rectangles to the client's invalidation (none while
  // the player is paused, unless it asked for one redraw); they stay dirty
  // for the next update. The window's layout while the stage turns or pans
  // calls it.
  void invalidateDirtyRegions();

  // ---- the stage's questions, answered through the client ----
  bool isFullScreen() override { return m_client->isFullScreen(); }
  bool isFullScreenInteractive() override {
    return m_client->isFullScreen() && m_client->isDisplayStateInteractive();
  }
  void setFullScreen(bool fullScreen, bool interactive) override {
    m_client->setFullScreen(fullScreen, interactive);
  }
  uint32_t screenWidth() override { return uint32_t(m_player->screenSize().width); }
  uint32_t screenHeight() override { return uint32_t(m_player->screenSize().height); }
  int32_t contentWidth() override;
  int32_t contentHeight() override;
  float scaleFactor() override { return 1.0f; }
  void resizeContent(int32_t width, int32_t height) override { m_client->resizeContent(width, height); }
  player::StageOrientation orientation() override;
  void setOrientation(player::StageOrientation orientation) override;
  player::StageOrientation deviceOrientation() override;
  bool autoOrients() override { return m_client->autoOrients(); }
  // The stage's orientation events of a turn (the caller's core entry):
  // whether a listener prevented the turn, which then must not happen.
  bool dispatchOrientationChanging(const char* before, const char* after) {
    return m_input->dispatchStageOrientation(true, before, after);
  }
  void dispatchOrientationChange(const char* before, const char* after) {
    m_input->dispatchStageOrientation(false, before, after);
  }

  // ---- input (the platform player's drain calls these) ----
  // The input side of the player (not owned; none: the base ViewInput).
  void setInput(ViewInput* input) { m_input = input ? input : &m_noInput; }
  // Points in stage twips: the drain hands whole pixels on times 20. Flags
  // go with the press dispatch. Whether anything changed.
  bool onMouseDown(int32_t x, int32_t y, int32_t flags);
  bool onMouseUp(int32_t x, int32_t y, int32_t flags);
  bool onMouseMove(int32_t x, int32_t y, bool force);
  bool onTouch(const player::TouchEventInfo& touch);
  bool onGesture(const player::GestureInfo& gesture);
  // prevented (may be none) tells whether a listener prevented the key.
  bool keyDown(const PlumoKey& key, bool* prevented);
  bool keyUp(const PlumoKey& key);
  // The key-press step between key down and key up.
  void onTextInput(const PlumoKey& key, bool fromKeyDown, bool* result);
  // Button tracking and focus for a press or release.
  bool focusFromMouse(player::SPOINT point, bool down, int32_t extra, bool refresh);
  // The cursor kind: 0 none, 1 arrow, 2 hand, 3 pan, 4 text I-beam.
  int32_t updateCursor();
  int32_t cursor() const { return m_cursor; }
  int32_t keyDownCount() const { return m_keyDownCount; }
  // The link state of the last press or release: 0 none, 1 a link, 2 text.
  int32_t linkState() const { return m_linkState; }

 private:
  bool pressAt(player::SPOINT point, int32_t flags);
  bool releaseEntry(player::SPOINT point, int32_t flags);
  // panned: the release ends a pan drag.
  bool releaseAt(player::SPOINT point, int32_t flags, bool panned);
  bool moveTo(player::SPOINT point);
  bool trackButtons(player::SObject* target, bool down, bool refresh);
  // A press outside any pressed button over a list with a pan rectangle
  // starts a pan drag; a move during one drags the rectangle.
  void startPanDrag(player::SPOINT point);
  bool panTo(player::SPOINT point);
  bool enterButtonAt(player::SPOINT point);
  bool inputDropped() { return m_input->inputPaused() || m_input->inputBlocked() || m_input->quitPending(); }
  player::CanvasSize canvasSizeFor(const player::SRECT& rect);
  void attachDisplayContext();

  ViewPlayer* m_player;
  player::DisplayList* m_list;
  std::unique_ptr<ViewClient> m_client;
  std::unique_ptr<player::DisplayContext> m_displayContext;
  bool m_allowAcceleratedModes = true;

  ViewInput m_noInput;
  ViewInput* m_input = &m_noInput;
  // Set by a press, cleared by the release that matches it.
  bool m_pendingMouseDown = false;
  // Counts the presses and the releases that set the mouse-is-down byte: a
  // press or release whose own handlers delivered another leaves the byte
  // as the later one set it.
  uint32_t m_buttonTurns = 0;
  // A pan drag from its press to its release, and the point it last
  // dragged from.
  bool m_panDrag = false;
  player::SPOINT m_panStart{0, 0};
  // The point of the last move handled: a move to it again is dropped.
  player::SPOINT m_lastMove{player::kEmptyCoord, player::kEmptyCoord};
  bool m_keyPrevented = false;
  int32_t m_keyDownCount = 0;
  uint32_t m_lastKeyLocation = 0;
  int32_t m_cursor = 1;
  int32_t m_linkState = 0;
  // The object under the mouse last asked for "useHandCursor", and its answer.
  const void* m_handCursorObject = nullptr;
  bool m_handCursor = true;
};

// The character code of a keyboard event: the key value, except for the
// special keys, whose player key numbers map to their characters (0 for
// keys without one).
int32_t keyCharacterCode(const PlumoKey& key);

// The stage's orientation names and their values.
const char* orientationName(player::StageOrientation orientation);
player::StageOrientation orientationOfName(const char* name);

}  // namespace coreplayer
