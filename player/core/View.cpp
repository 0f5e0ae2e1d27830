// The view's display context and screen update, and its input routing:
// each event reaches the player's audiences in a fixed order (clip events,
// the classic listeners, the text fields, focus and button tracking, then
// the display list's dispatch). See View.h.
#include "player/core/View.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "player/core/PlayerScriptEvents.h"
#include "player/core/PlumoKey.h"
#include "player/core/StageCoordinates.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"

namespace coreplayer {

namespace {

int32_t widthOf(const player::SRECT& r) { return r.xmax - r.xmin; }
int32_t heightOf(const player::SRECT& r) { return r.ymax - r.ymin; }

// The part of r inside the canvas; xmin kEmptyCoord when nothing is.
player::SRECT clipToCanvas(const player::SRECT& r, render::Canvas& canvas) {
  const player::SRECT clipped{std::max(r.xmin, 0), std::min(r.xmax, canvas.width()), std::max(r.ymin, 0),
                              std::min(r.ymax, canvas.height())};
  if (clipped.xmin >= clipped.xmax || clipped.ymin >= clipped.ymax)
    return {player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord, player::kEmptyCoord};
  return clipped;
}

// One name a value, in the order of player::StageOrientation.
constexpr const char* kOrientationNames[] = {"default", "upsideDown", "rotatedLeft", "rotatedRight",
                                             "unknown"};

// The clip-event bits of the input events. The key-press clip event is not
// broadcast: only the window's buttons hear it, with their key conditions
// (ViewInput::runButtonKeyPress).
constexpr uint32_t kClipMouseMove = 0x8, kClipMouseDown = 0x10, kClipMouseUp = 0x20, kClipKeyDown = 0x40,
                   kClipKeyUp = 0x80;

// The player's user-action flag for the length of a handler.
class UserActionScope {
 public:
  UserActionScope(ViewInput& input, bool on) : m_input(input) { m_input.setUserAction(on); }
  ~UserActionScope() { m_input.setUserAction(false); }
  UserActionScope(const UserActionScope&) = delete;
  UserActionScope& operator=(const UserActionScope&) = delete;

 private:
  ViewInput& m_input;
};

int32_t keyCodeOf(ViewInput& input, const PlumoKey& key) {
  return key.scanValue != -1 ? key.scanValue : input.translateKeyCode(key);
}

}  // namespace

// The character code of a keyboard event: the key value, except for the
// special keys, which carry the player's own key numbers.
int32_t keyCharacterCode(const PlumoKey& key) {
  if (!key.isSpecial) return key.keyValue;
  switch (key.keyValue) {
    case 6:
      return 127;  // delete
    case 8:
      return 8;  // backspace
    case 13:
      return 13;  // Enter
    case 18:
      return 9;  // tab
    case 19:
      return 27;  // escape
    case 32:
      return 32;  // space
    default:
      return 0;
  }
}

int32_t ViewInput::translateKeyCode(const PlumoKey& key) { return key.keyValue; }
bool ViewInput::listensForTouch(const player::DisplayList& list) { return list.touchListenerCount() > 0; }
bool ViewInput::listensForGestures(const player::DisplayList& list) {
  return list.gestureListenerCount() > 0;
}

const char* orientationName(player::StageOrientation orientation) {
  return kOrientationNames[std::min<size_t>(size_t(orientation), std::size(kOrientationNames) - 1)];
}

player::StageOrientation orientationOfName(const char* name) {
  // A view that knows no orientation stands in the default one.
  if (!name) return player::StageOrientation::kDefault;
  for (size_t i = 0; i < std::size(kOrientationNames); ++i)
    if (std::strcmp(name, kOrientationNames[i]) == 0) return player::StageOrientation(i);
  return player::StageOrientation::kUnknown;
}

View::View(ViewPlayer* player, player::DisplayList* list)
    : m_player(player), m_list(list), m_client(std::make_unique<ViewClientEmpty>(this)) {}

View::~View() {
  // The client made the context: the context goes first.
  if (m_displayContext) {
    m_list->setDisplayContext(nullptr);
    m_displayContext.reset();
  }
  m_client.reset();
}

void View::setViewClient(std::unique_ptr<ViewClient> client) {
  m_client.reset();
  m_client = std::move(client);
}

render::Canvas* View::createCanvas(int32_t width, int32_t height, int32_t pixelFormat, uint32_t flags) {
  if (m_displayContext) return m_displayContext->createCanvas(width, height, pixelFormat, flags);
  if (flags & render::kCanvasSoftware) return m_client->createCanvas(width, height, pixelFormat, flags);
  return nullptr;
}

player::CanvasSize View::canvasSizeFor(const player::SRECT& rect) {
  if (m_client->isFullScreen()) return m_player->screenSize();
  return {widthOf(rect), heightOf(rect)};
}

std::unique_ptr<player::DisplayContext> View::createDisplayContext(const player::SRECT& rect) {
  const player::CanvasSize rectSize{widthOf(rect), heightOf(rect)};
  if (rectSize.width == 0 || rectSize.height == 0) return nullptr;
  int32_t mode = m_player->windowMode();
  if (mode == 4) mode = 3;
  const bool fullScreen = m_client->isFullScreen();
  m_allowAcceleratedModes = !m_player->safeFullScreen();
  const player::CanvasSize size = canvasSizeFor(rect);
  // Kind 0 is plain software presentation; an accelerated kind is tried
  // first only where the mode or full screen may use one.
  static constexpr int32_t kSoftwareOnly[] = {0};
  static constexpr int32_t kAcceleratedFirst[] = {1, 0};
  const bool accelerated = m_allowAcceleratedModes && (mode == 3 || fullScreen);
  const int32_t* kinds = accelerated ? kAcceleratedFirst : kSoftwareOnly;
  const size_t count = accelerated ? std::size(kAcceleratedFirst) : std::size(kSoftwareOnly);
  for (size_t i = 0; i < count; ++i) {
    if (player::DisplayContext* made = m_client->createDisplayContext(kinds[i], mode, rectSize, size))
      return std::unique_ptr<player::DisplayContext>(made);
  }
  return nullptr;
}

// The list draws into the new canvas and redraws all of it there.
void View::attachDisplayContext() {
  m_list->setDisplayContext(m_displayContext.get());
  m_player->updateStageLayout(*m_list);
  m_list->invalidateAll();
}

void View::destroyDisplayContext() {
  if (!m_displayContext) return;
  m_list->setDisplayContext(nullptr);
  m_displayContext.reset();
  m_list->invalidateStage();
}

bool View::ensureDisplayContext(bool draw) {
  player::SRECT visible{0, 0, 0, 0};
  m_client->getVisibleBounds(&visible);
  if (m_displayContext) {
    render::Canvas* canvas = m_displayContext->canvas();
    if (!canvas || !canvas->isReady()) {
      destroyDisplayContext();
    } else {
      if (widthOf(visible) == 0 || heightOf(visible) == 0) return true;
      const player::CanvasSize size = canvasSizeFor(visible);
      if (m_displayContext->sizeDiffers(size)) {
        if (m_displayContext->resize(size)) {
          m_list->invalidateStage();
          attachDisplayContext();
        } else {
          destroyDisplayContext();
        }
      }
    }
  }
  if (!m_displayContext) {
    std::unique_ptr<player::DisplayContext> made = createDisplayContext(visible);
    if (!made || !made->canvas() || !made->canvas()->isReady()) return false;
    m_displayContext = std::move(made);
    attachDisplayContext();
  }
  if (!m_client->isDrawingEnabled()) return false;
  // The update presents once after all of its regions: the list does not.
  if (draw) m_list->renderDirtyRegions(false);
  return m_client->isDisplayReady();
}

bool View::renderRegion(const player::SRECT* rect, bool present) {
  if (present && m_displayContext && !m_displayContext->retainsContents()) m_list->invalidateStage();
  bool answer = false;
  const bool ready = ensureDisplayContext(true);
  if (ready && m_displayContext) {
    render::Canvas& canvas = *m_displayContext->canvas();
    const player::SRECT whole{0, canvas.width(), 0, canvas.height()};
    const player::SRECT area = clipToCanvas(rect ? *rect : whole, canvas);
    if (!player::rectIsEmpty(area)) {
      m_displayContext->requestPresent(&area, 0);
      answer = true;
    }
  } else if (!m_displayContext) {
    // Nothing to draw into: the platform learns what waits, so drawing
    // resumes once a context can be made.
    player::SRECT undrawn = rect ? *rect : player::SRECT{0, 0, 0, 0};
    if (!rect) m_client->getContentBounds(&undrawn);
    m_client->reportUndrawnRect(undrawn);
    answer = true;
  }
  if (present && m_displayContext) m_displayContext->present(nullptr);
  m_player->checkQuitRequest();
  return answer;
}

void View::updateScreen() {
  if (m_player->renderSuppressionCount() != 0) return;
  if (!m_client->skipNextUpdate()) {
    m_list->clearViewRects();
    // The render listeners' changes are drawn by this same update.
    if (m_list->renderRequestCount() != 0) m_input->dispatchRenderEvents(*m_list);
    player::SRECT rects[4];
    const int32_t count = m_list->collectDirtyRects(rects);
    if (count > 0) {
      if (m_displayContext && !m_displayContext->retainsContents()) m_list->invalidateStage();
      bool drawn = false;
      for (int32_t i = 0; i < count; ++i) {
        m_player->clearRedrawRequest();
        // The first call draws every pending region; each asks for its own
        // rectangle to be presented.
        drawn |= renderRegion(&rects[i], false);
      }
      if (m_displayContext && drawn) m_displayContext->present(nullptr);
      m_list->clearViewRects();
    }
  }
  // The context is whole (made, resized or dropped, what is dirty drawn)
  // before the client shows it.
  ensureDisplayContext(true);
  m_client->afterScreenUpdate();
}

void View::invalidateDirtyRegions() {
  player::SRECT rects[4];
  const int32_t count = m_list->collectDirtyRects(rects);
  for (int32_t i = 0; i < count; ++i) {
    if (m_player->paused() && !m_player->redrawRequested()) continue;
    m_player->clearRedrawRequest();
    m_client->invalidateRect(rects[i]);
  }
  m_list->clearViewRects();
}

int32_t View::contentWidth() {
  player::SRECT bounds{0, 0, 0, 0};
  m_client->getContentBounds(&bounds);
  return widthOf(bounds);
}

int32_t View::contentHeight() {
  player::SRECT bounds{0, 0, 0, 0};
  m_client->getContentBounds(&bounds);
  return heightOf(bounds);
}

player::StageOrientation View::orientation() { return orientationOfName(m_client->getOrientation()); }

void View::setOrientation(player::StageOrientation orientation) {
  m_client->setOrientation(orientationName(orientation));
}

player::StageOrientation View::deviceOrientation() {
  return orientationOfName(m_client->getDeviceOrientation());
}

}  // namespace coreplayer

namespace coreplayer {

bool View::onMouseDown(int32_t x, int32_t y, int32_t flags) {
  bool changed = false;
  // When the entry skipped the work the player, and this view, may be gone.
  if (!m_input->enterCore([&] {
        const uint32_t turn = ++m_buttonTurns;
        if (!m_input->quitPending() && !m_input->inputPaused() && !m_input->inputBlocked())
          changed = pressAt({x, y}, flags);
        // A release that the press's own handlers delivered has ended the
        // press: the mouse stays up.
        if (m_buttonTurns == turn) m_input->setMouseIsDown(true);
      }))
    return false;
  return changed;
}

bool View::pressAt(player::SPOINT point, int32_t flags) {
  m_pendingMouseDown = true;
  m_input->setMouseButtonDown(true);
  if (!m_input->mouseInputOpen()) return false;
  bool changed = m_input->runClipEvents(kClipMouseDown, 0);
  changed |= m_input->broadcastToListeners("Mouse", "onMouseDown");
  m_input->notifyTextFieldsOfMouse(point);
  changed |= enterButtonAt(point);
  changed |= focusFromMouse(point, true, flags, true);
  changed |= m_input->dispatchMouse(player::MouseEventKind::kPress, point, flags);
  startPanDrag(point);
  return changed;
}

// No text field here locks the pan, so only a pressed button keeps a press
// from dragging the pan rectangle.
void View::startPanDrag(player::SPOINT point) {
  const player::ButtonTracker& tracking = m_list->tracker(m_input->movieVersion() >= 9);
  const bool buttonPressed = tracking.tracked() && (tracking.state == 3 || tracking.state == 4);
  if (buttonPressed || player::rectIsEmpty(m_list->panRect())) return;
  m_panStart = point;
  m_panDrag = true;
  m_client->captureMouse(true);
}

// The shown part of the stage follows the pointer and never leaves the
// stage: the offset (device pixels) is held between the stage's bounds and
// the content bounds on each axis, the content bounds moved by it become
// the pan rectangle in stage twips, and the window lays the stage out over
// it. The new layout shows with the next frame, as a button's new state
// does (a redraw here would present a frame between the player's ticks).
bool View::panTo(player::SPOINT point) {
  player::SObject* root = m_list->root();
  if (!root) return false;
  player::MATRIX device, inverse;
  m_list->getDeviceMatrix(&device);
  if (!player::matrixInvert(device, &inverse, root->host()->playerRole().rasterPlayer())) return false;
  player::SRECT content{}, local{}, stage{};
  getContentBounds(&content);
  root->getLocalBounds(false, &local);
  player::matrixTransformRect(device, local, &stage);
  auto limited = [](int32_t offset, int32_t low, int32_t high) {
    return offset < low ? low : std::min(offset, high);
  };
  const player::SPOINT from = player::viewPixelOfStage(m_list, m_panStart),
                       to = player::viewPixelOfStage(m_list, point);
  const int32_t dx =
      limited(from.x - to.x, std::min(stage.xmin - content.xmin, 0), std::max(stage.xmax - content.xmax, 0));
  const int32_t dy =
      limited(from.y - to.y, std::min(stage.ymin - content.ymin, 0), std::max(stage.ymax - content.ymax, 0));
  player::rectOffset(dx, dy, &content);
  player::SRECT panned{};
  player::matrixTransformRect(inverse, content, &panned);
  m_list->setPanRect(panned);
  m_player->relayoutPannedStage(*m_list);
  m_panStart = point;
  return true;
}

bool View::onMouseUp(int32_t x, int32_t y, int32_t flags) {
  bool changed = false;
  if (!m_input->enterCore([&] { changed = releaseEntry({x, y}, flags); })) return false;
  return changed;
}

bool View::releaseEntry(player::SPOINT point, int32_t flags) {
  m_client->releaseMouse();
  // Every release ends a pan drag, also one dropped here or kept by a
  // text field: else the next move without a button would drag on.
  const bool panned = std::exchange(m_panDrag, false);
  if (m_input->inputPaused()) return false;
  const UserActionScope userAction(*m_input, true);
  const bool pressed = std::exchange(m_pendingMouseDown, false);
  if (pressed) m_input->setMouseButtonDown(false);
  if (!pressed || !m_input->mouseInputOpen()) return false;
  const uint32_t turn = ++m_buttonTurns;
  const bool changed = releaseAt(point, flags, panned);
  // A press that the release's own handlers delivered holds the mouse down.
  if (m_buttonTurns == turn) m_input->setMouseIsDown(false);
  return changed;
}

bool View::releaseAt(player::SPOINT point, int32_t flags, bool panned) {
  bool changed = m_input->runClipEvents(kClipMouseUp, 0);
  changed |= m_input->broadcastToListeners("Mouse", "onMouseUp");
  m_input->notifyTextFieldsOfMouse(point);
  if (m_input->hasDragTarget()) m_input->updateDrag(point);
  // A focused field that takes the release (a link it followed) leaves the
  // button tracking and the focus as they are.
  if (player::SObject* field = m_list->textFocus();
      field && m_input->textFieldMouse(field, point, ViewInput::kFieldRelease, flags)) {
    m_input->dispatchMouse(player::MouseEventKind::kRelease, point, flags);
    return true;
  }
  // The release of a pan drag tracks no button.
  if (!panned) changed |= focusFromMouse(point, false, flags, true);
  changed |= m_input->dispatchMouse(player::MouseEventKind::kRelease, point, flags);
  return changed;
}

bool View::onMouseMove(int32_t x, int32_t y, bool force) {
  if (m_input->coreAborted()) return false;
  const player::SPOINT point{x, y};
  m_input->mousePositionHook(point);
  if (inputDropped()) return false;
  // The last move is the view's: a press or release at the point since
  // does not make the next move a repeat.
  if (!force && m_lastMove.x == point.x && m_lastMove.y == point.y) return false;
  if (!m_input->mouseInputOpen()) return false;
  m_lastMove = point;
  return moveTo(point);
}

bool View::moveTo(player::SPOINT point) {
  m_input->setLastMousePosition(point);
  player::SRECT bounds{};
  getContentBounds(&bounds);
  const bool inside = player::rectContainsPoint(bounds, player::viewPixelOfStage(m_list, point));
  bool changed = false;
  if ((m_input->movieVersion() > 5 && m_input->buttonState() > 0) || inside)
    changed |= m_input->runClipEvents(kClipMouseMove, 0);
  changed |= m_input->broadcastToListeners("Mouse", "onMouseMove");
  m_input->notifyTextFieldsOfMouse(point);
  if (inside && m_input->hasDragTarget()) {
    m_input->updateDrag(point);
    changed = true;
  }
  // A focused field dragging its selection keeps the move to itself.
  if (player::SObject* field = m_list->textFocus();
      field && m_input->textFieldMouse(field, point, ViewInput::kFieldMove, 0)) {
    m_input->dispatchMouse(player::MouseEventKind::kMove, point, 0);
    return true;
  }
  changed |= m_panDrag ? panTo(point) : focusFromMouse(point, m_input->mouseButtonDown(), 0, true);
  changed |= m_input->dispatchMouse(player::MouseEventKind::kMove, point, 0);
  return changed;
}

bool View::focusFromMouse(player::SPOINT point, bool down, int32_t extra, bool refresh) {
  if (m_input->inputPaused()) return false;
  const player::SPOINT pixel = player::viewPixelOfStage(m_list, point);
  player::SObject* target = m_list->hitTest(pixel.x, pixel.y, 0);
  player::SObject* tracked = target;
  const int32_t version = m_input->movieVersion();
  if (target && target->kind() == player::kEditTextCharacter) {
    if (down && version >= 9 && m_input->refusesFieldPress(target)) return false;
    // A press on an inline image only focuses the field; elsewhere the
    // field takes the focus on a first press and then the press itself.
    // The field never enters the button tracking, whose pressed button the
    // press releases.
    const uint32_t under = m_input->textFieldAt(target, point);
    if (!down) {
      m_client->releaseMouse();
    } else if (under & ViewInput::kFieldImage) {
      m_list->setFocus(target, 1, true);
    } else {
      m_client->captureMouse(true);
      if (m_list->focusObject() != target && !m_input->mouseIsDown()) m_list->setFocus(target, 1, true);
      // A move with the button down comes here too: the press was the
      // field's already (the mouse-is-down byte is set after it).
      if (m_list->textFocus() == target && !m_input->mouseIsDown())
        m_input->textFieldMouse(target, point, ViewInput::kFieldPress, extra > 0 ? extra : 1);
    }
    m_linkState = (under & ViewInput::kFieldLink)                                      ? 1
                  : (under & (ViewInput::kFieldImage | ViewInput::kFieldUnselectable)) ? 0
                                                                                       : 2;
    tracked = nullptr;
  } else {
    m_linkState = 0;
    // Before version 9 a press elsewhere takes the focus from a text field.
    if (version < 9 && down && m_list->textFocus()) m_list->setFocus(nullptr, 1, true);
  }
  const bool changed = trackButtons(tracked, down, refresh);
  player::SRECT visible{};
  m_client->getVisibleBounds(&visible);
  if (version <= 5 && !player::rectContainsPoint(visible, pixel)) {
    m_input->setButtonState(-1);
    return changed;
  }
  // State 1 is a mouse known over the stage, down or not: the frame loop's
  // re-check of a still mouse runs on it.
  m_input->setButtonState(1);
  m_input->setLastMousePosition(point);
  return changed;
}

// A pointer first seen where it presses (a touch, an input record, a
// mouse whose motion was not delivered) came to the button there before
// it pressed: the button is rolled over first, so the press shows its
// down state. The tracker alone hears of it (no script event: the pointer
// did not move as far as the movie knows); a press from idle must stay
// idle otherwise, since a button held elsewhere and dragged in presses
// nothing.
bool View::enterButtonAt(player::SPOINT point) {
  if (m_input->inputPaused()) return false;
  const player::SPOINT pixel = player::viewPixelOfStage(m_list, point);
  player::SObject* target = m_list->hitTest(pixel.x, pixel.y, 0);
  if (!target || target->kind() == player::kEditTextCharacter) return false;
  if (m_list->tracker(m_input->movieVersion() >= 9).tracked() == target) return false;
  return trackButtons(target, false, true);
}

bool View::trackButtons(player::SObject* target, bool down, bool refresh) {
  if (!m_list->trackButton(target, down, 1)) return false;
  if (!(m_input->movieVersion() >= 9 && (!down || m_input->mouseIsDown())))
    m_list->invalidatePendingRect(nullptr);
  m_input->afterButtonTracking();
  // The new state shows with the next frame: a redraw here would present
  // a frame of its own between the player's ticks.
  static_cast<void>(refresh);
  if (m_client->hasCursor()) updateCursor();
  if (down && m_list->tracker(m_input->movieVersion() >= 9).tracked()) m_client->captureMouse(true);
  else m_client->releaseMouse();
  return true;
}

bool View::onTouch(const player::TouchEventInfo& touch) {
  if (m_input->coreAborted() || !m_input->listensForTouch(*m_list)) return false;
  const bool began = touch.phase & player::kTouchBegin, ended = touch.phase & player::kTouchEnd;
  if (!began && !ended) {
    const player::SPOINT stage = player::touchStagePoint(touch);
    const player::SPOINT pixel = player::viewPixelOfStage(m_list, stage);
    m_input->mousePositionHook(stage);
    if (inputDropped() || !m_input->mouseInputOpen()) return false;
    player::SRECT bounds{};
    getContentBounds(&bounds);
    if (player::rectContainsPoint(bounds, pixel)) m_input->updateTouchDrag(touch.touchPointId, stage);
    return m_input->dispatchTouch(touch);
  }
  if (m_input->quitPending() || m_input->inputPaused() || !m_input->mouseInputOpen()) return false;
  if (ended && m_input->hasDragTarget())
    m_input->updateTouchDrag(touch.touchPointId, player::touchStagePoint(touch));
  const bool changed = m_input->dispatchTouch(touch);
  m_client->releaseMouse();
  return changed;
}

bool View::onGesture(const player::GestureInfo& gesture) {
  if (m_input->coreAborted() || !m_input->listensForGestures(*m_list) || m_input->quitPending() ||
      m_input->inputPaused() || !m_input->mouseInputOpen())
    return false;
  const bool changed = m_input->dispatchGesture(gesture);
  m_client->releaseMouse();
  return changed;
}

bool View::keyDown(const PlumoKey& key, bool* prevented) {
  if (prevented) *prevented = true;
  if (m_input->coreAborted()) return false;
  m_keyPrevented = false;
  const UserActionScope userAction(*m_input, key.keyValue == 13);
  ++m_keyDownCount;
  if (inputDropped()) return false;
  PlumoKey record = key;
  record.isDown = true;
  m_input->takeKeyRecord(record);
  m_lastKeyLocation = key.keyLocation;
  bool changed = m_input->dispatchKeyboardEvent(true, keyCodeOf(*m_input, key), keyCharacterCode(key),
                                                key.keyLocation, &m_keyPrevented);
  changed |= m_input->runClipEvents(kClipKeyDown, key.keyValue);
  changed |= m_input->broadcastToListeners("Key", "onKeyDown");
  if (prevented) *prevented = m_keyPrevented;
  return changed;
}

bool View::keyUp(const PlumoKey& key) {
  if (m_input->coreAborted()) return false;
  // From version 8 a key up without a recorded key down is ignored.
  if (m_input->movieVersion() > 7 && m_keyDownCount <= 0) return false;
  if (m_keyDownCount > 0) --m_keyDownCount;
  if (inputDropped()) return false;
  PlumoKey record = key;
  record.isDown = false;
  record.keyLocation = m_lastKeyLocation;
  m_input->takeKeyRecord(record);
  bool changed = m_input->dispatchKeyboardEvent(false, keyCodeOf(*m_input, key), keyCharacterCode(key),
                                                m_lastKeyLocation, nullptr);
  changed |= m_input->runClipEvents(kClipKeyUp, key.keyValue);
  changed |= m_input->broadcastToListeners("Key", "onKeyUp");
  return changed;
}

void View::onTextInput(const PlumoKey& key, bool fromKeyDown, bool* result) {
  if (result) *result = false;
  if (m_input->coreAborted()) return;
  if (std::exchange(m_keyPrevented, false) && !fromKeyDown) return;
  const auto answer = [&] {
    if (result) *result = true;
  };
  // Escape leaves full screen.
  if (key.isSpecial && key.keyValue == 19 && m_client->isFullScreen()) {
    m_client->setFullScreen(false, false);
    return answer();
  }
  if (m_input->inputPaused() || m_input->inputBlocked()) return;
  if (m_input->runButtonKeyPress(key.keyValue)) {
    m_input->afterButtonTracking();
    return answer();
  }
  if (m_input->navigateFocus(key) || m_client->keyHandledByClient()) return answer();
  const int32_t version = m_input->movieVersion();
  player::SObject* field = m_list->textFocus();
  if (!field) {
    // From version 10 the focus object hears the character of a plain key,
    // of Enter and of Space (Tab, special key 18, as 9).
    const bool plain = !key.isSpecial && !key.isCtrled && !key.isAlt && !key.isCmd;
    const bool tab = key.isSpecial && key.keyValue == 18;
    if (version < 10 || key.keyValue <= 0 || !(plain || tab || key.keyValue == 13 || key.keyValue == 32))
      return;
    if (player::SObject* focus = m_list->focusObject();
        focus && m_input->dispatchTextEvent(focus, tab ? 9 : key.keyValue))
      answer();
    return;
  }
  bool textChanged = false;
  const bool handled = m_input->textFieldKey(field, key, &textChanged);
  // From version 9 Enter tells of a change even when the text stayed.
  if (textChanged || (version >= 9 && key.keyValue == 13)) m_input->textFieldChanged(field, textChanged);
  if (handled) answer();
}

int32_t View::updateCursor() {
  if (const int32_t chosen = m_input->cursorOverride()) return m_cursor = chosen;
  int32_t kind = 1;
  player::SObject* object =
      m_input->mouseHidden() ? nullptr : m_list->tracker(m_input->movieVersion() >= 9).tracked();
  // A hidden mouse shows no cursor, but for a link or text under it.
  if (m_input->mouseHidden()) kind = 0;
  if (object && (object->kind() == player::kButtonCharacter || object->actsAsButton())) {
    if (object != m_handCursorObject) {
      m_handCursorObject = object;
      m_handCursor = object->readScriptProperty("useHandCursor", true);
    }
    kind = m_handCursor ? 2 : 1;
  } else if (!object && !m_input->mouseHidden() && !player::rectIsEmpty(m_list->panRect())) {
    kind = 3;  // the stage may be dragged about
  }
  if (m_linkState == 1) kind = 2;
  if (m_linkState == 2) kind = m_client->isFullScreen() && !m_client->isDisplayStateInteractive() ? 1 : 4;
  m_cursor = kind;
  return kind;
}

}  // namespace coreplayer
