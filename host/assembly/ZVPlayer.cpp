// The platform player: construction, the input queue, the host commands,
// the capabilities, the frame timer and the shutdown (see the header).
#include "host/assembly/ZVPlayer.h"

#include <sys/utsname.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "binding/desktop/ApplicationClasses.h"
#include "binding/display/InteractiveObjectClasses.h"
#include "host/display/EditFieldWriteBack.h"
#include "host/fonts/TextFieldDevice.h"
#include "host/shell/CoreEntry.h"
#include "host/shell/GLESContext.h"
#include "host/shell/ZVPlayerTimerGlue.h"
#include "player/core/PlayerState.h"
#include "player/util/SystemClipboard.h"
#include "textfields/EParaFormat.h"
#include "textfields/RichEdit.h"

namespace host {

// One queued event: its kind, its position in stage pixels (mouse kinds),
// its key record (kind 3) and its owned payload (a copy of the touch or
// gesture record).
struct ZVPlayer::InputEvent {
  InputKind kind = kMouseMove;
  float x = 0, y = 0;
  KeyRecord key;
  std::optional<player::TouchEventInfo> touch;
  std::optional<player::GestureInfo> gesture;
};

namespace {

// A queued key as the view's key record: the key code is its scan value,
// the character its key value.
PlumoKey plumoKeyOf(const KeyRecord& key) {
  PlumoKey record;
  record.keyValue = int32_t(key.charCode);
  record.scanValue = int32_t(key.keyCode);
  record.keyLocation = key.keyLocation;
  record.isDown = key.down;
  return record;
}

}  // namespace

struct ZVPlayer::InputQueue {
  mutable std::mutex lock;
  std::deque<InputEvent> events;
  std::unique_ptr<shell::GLESContext> glContext;
};

ZVPlayer::ZVPlayer(player::ZVGlobals* globals, gc::GC* collector, const Seams& seams,
                   velmora::PlayerCoreOperations& operations, const Platform& platform)
    : CorePlayer(globals, collector, seams),
      PlayerViewInput(static_cast<CorePlayer&>(*this)),
      m_scripts(*this, operations),
      m_platform(platform),
      m_fileHost(*this, *platform.files),
      m_input(std::make_unique<InputQueue>()) {
  // The hardware engine when asked and its context can be made, else the
  // software one.
  if (m_platform.renderingEngineType == kGLEngine) {
    std::string reason;
    m_input->glContext = shell::GLESContext::create(&reason);
    if (m_input->glContext) m_renderingEngine = kGLEngine;
    else
      std::fprintf(stderr, "plumo: OpenGL ES is not available (%s): drawing with the software engine\n",
                   reason.c_str());
  }
  if (m_platform.loop)
    m_glue = std::make_unique<shell::ZVPlayerTimerGlue>(*m_platform.loop, *this,
                                                        [this] { return clock().milliseconds(); });
  if (player::ASyncManager* queue = globals->messageQueue())
    m_sockets = std::make_unique<HostSockets>(*this, *queue);
}

shell::GLESContext* ZVPlayer::glContext() const { return m_input->glContext.get(); }

ZVPlayer::~ZVPlayer() {
  stopClock();
  shutdown();
}

void ZVPlayer::shutdown() {
  if (m_glue) m_glue->killTimers();
  policyFileManager().m_pNetworkDetector = nullptr;
  m_networkDetector.reset();
  if (!m_shutDown) {
    m_shutDown = true;
    stopPlatformTimer();
    std::lock_guard<std::mutex> hold(m_input->lock);
    m_input->events.clear();
  }
  CorePlayer::shutdown();
}

bool ZVPlayer::startPlatformTimer(int32_t, int32_t) {
  if (!m_platform.frameTimer) return false;
  m_platform.frameTimer->startPlayerTimer(shell::frameTimerMilliseconds(clock().frameInterval()));
  return true;
}

void ZVPlayer::stopPlatformTimer() {
  if (m_platform.frameTimer) m_platform.frameTimer->stopPlayerTimer();
}

bool ZVPlayer::startNetworkTimer() {
  if (!m_glue) return false;
  if (!m_networkDetector) {
    // A detector that cannot listen (no netlink here) reports nothing.
    m_networkDetector = std::make_unique<net::PlatformNetworkDetector>(*this);
    if (m_networkDetector->start() != 0) m_networkDetector.reset();
    // The socket policy files count the device's addresses as local.
    policyFileManager().m_pNetworkDetector = m_networkDetector.get();
  }
  return m_glue->startNetworkTimer();
}

void ZVPlayer::pollNetworkChanges() {
  if (m_networkDetector) m_networkDetector->service();
}

// The detector's notice, inside the player's core entry: the native
// application object first, then every connection with a transport.
void ZVPlayer::onNetworkAddressChange() {
  velmora::PlayerAvmCore* core = m_scripts.existingCore();
  if (core && !core->tornDown()) {
    if (auto* application = dynamic_cast<velmora::ApplicationObject*>(core->nativeApplication()))
      application->networkChanged();
  }
  if (m_networkDetector) mediaConnections().networkChanged(*m_networkDetector);
}

void ZVPlayer::stopNetworkTimer() {
  if (m_glue) m_glue->stopNetworkTimer();
}

void ZVPlayer::setActiveFromPlatform(bool active) {
  m_active = active;
  setApplicationActive(active);
}

void ZVPlayer::postMouseEvent(InputKind kind, float x, float y) {
  if (kind != kMouseDown && kind != kMouseUp && kind != kMouseMove) return;
  InputEvent event;
  event.kind = kind;
  event.x = x;
  event.y = y;
  std::lock_guard<std::mutex> hold(m_input->lock);
  m_input->events.push_back(std::move(event));
}

void ZVPlayer::postKeyEvent(const KeyRecord& key) {
  InputEvent event;
  event.kind = kKey;
  event.key = key;
  std::lock_guard<std::mutex> hold(m_input->lock);
  m_input->events.push_back(std::move(event));
}

void ZVPlayer::postTouchEvent(const player::TouchEventInfo& touch) {
  if (stage().inputMode() != 1) return;
  InputEvent event;
  event.kind = kTouchPoint;
  event.touch = touch;
  std::lock_guard<std::mutex> hold(m_input->lock);
  m_input->events.push_back(std::move(event));
}

void ZVPlayer::postGestureEvent(const player::GestureInfo& gesture) {
  if (stage().inputMode() != 2) return;
  InputEvent event;
  event.kind = kGesture;
  event.gesture = gesture;
  event.gesture->continuation = gesture.phase != 2 && gesture.phase != 8 ? 1 : 0;
  std::lock_guard<std::mutex> hold(m_input->lock);
  m_input->events.push_back(std::move(event));
}

size_t ZVPlayer::queuedInputEvents() const {
  std::lock_guard<std::mutex> hold(m_input->lock);
  return m_input->events.size();
}

int32_t ZVPlayer::drainInputEvents() {
  int32_t taken = 0;
  for (;;) {
    InputEvent event;
    {
      std::lock_guard<std::mutex> hold(m_input->lock);
      if (m_input->events.empty()) break;
      event = std::move(m_input->events.front());
      m_input->events.pop_front();
    }
    ++taken;
    if (!m_inputView) continue;
    // Whole pixels, as stage twips.
    const int32_t x = int32_t(event.x) * 20, y = int32_t(event.y) * 20;
    switch (event.kind) {
      case kMouseDown:
        m_inputView->onMouseDown(x, y, -1);
        break;
      case kMouseUp:
        m_inputView->onMouseUp(x, y, -1);
        break;
      case kMouseMove:
        m_inputView->onMouseMove(x, y, false);
        break;
      case kKey: {
        const PlumoKey key = plumoKeyOf(event.key);
        m_inputView->keyDown(key, nullptr);
        m_inputView->onTextInput(key, false, nullptr);
        m_inputView->keyUp(key);
        break;
      }
      case kTouchPoint:
        m_inputView->onTouch(*event.touch);
        break;
      case kGesture:
        m_inputView->onGesture(*event.gesture);
        break;
    }
  }
  return taken;
}

bool ZVPlayer::enterCore(const std::function<void()>& work) {
  return shell::enterCore(this, work) == shell::CoreEntryResult::kCompleted;
}

bool ZVPlayer::deliverKey(const KeyRecord& key) {
  if (!m_inputView) return false;
  const PlumoKey record = plumoKeyOf(key);
  if (!key.down) return m_inputView->keyUp(record);
  const bool changed = m_inputView->keyDown(record, nullptr);
  bool pressed = false;
  m_inputView->onTextInput(record, true, &pressed);
  return changed || pressed;
}

bool ZVPlayer::dispatchKeyboardEvent(bool down, int32_t keyCode, int32_t charCode, uint32_t keyLocation,
                                     bool* prevented) {
  velmora::PlayerAvmCore* core = m_scripts.existingCore();
  if (!core || !inputList()) return false;
  player::SObject* focus = inputList()->focusObject();
  gc::RCObject* target = focus && focus->getScriptObject() ? focus->getScriptObject() : core->stage();
  auto* dispatcher = dynamic_cast<velmora::EventDispatcherObject*>(target);
  if (!dispatcher) return false;
  bool dispatched = false;
  // A key is the user's action while it is dispatched.
  const player::SavedFlag userEvent = requests().userEventScope(true);
  const bool cancelled =
      dispatcher->dispatchKeyboardEvent(core->internLatin1(down ? "keyDown" : "keyUp"), true, down,
                                        uint32_t(charCode), uint32_t(keyCode), keyLocation, &dispatched);
  if (prevented) *prevented = cancelled;
  renderAfterEventIfRequested(inputList());
  return dispatched;
}

void ZVPlayer::takeKeyRecord(const PlumoKey& key) {
  PlumoKey record = key;
  record.m_securityContext = m_inputContext;
  recordKey(record);
}

void ZVPlayer::afterButtonTracking() {
  debuggerCheckpoint(0);
  requests().processPendingUrlRequests(false);
}

namespace {

// The classic buttons and the sprites acting as buttons of a subtree, in
// tree order.
void collectButtons(player::SObject* object, std::vector<gc::GCWeakRef*>& out) {
  for (; object; object = object->nextSibling()) {
    if (object->kind() == player::kButtonCharacter || object->actsAsButton())
      out.push_back(gc::GC::getWeakRef(object));
    collectButtons(object->firstChild(), out);
  }
}

}  // namespace

bool ZVPlayer::runButtonKeyPress(int32_t keyValue) {
  if (!inputList() || !inputList()->root()) return false;
  // Queueing runs no script, but the buttons are held weakly all the same.
  std::vector<gc::GCWeakRef*> buttons;
  collectButtons(inputList()->root(), buttons);
  bool queued = false;
  for (gc::GCWeakRef* button : buttons)
    if (auto* object = static_cast<player::SObject*>(button->get()))
      queued |= inputList()->queueButtonKeyPress(object, keyValue);
  return queued;
}

namespace {

// A stage point in the field's own twips, and the field's engine.
text::RichEdit* fieldAt(CorePlayer& player, player::SObject* field, player::SPOINT* point) {
  text::RichEdit* editor = field ? field->props().textEditor : nullptr;
  if (editor) player.globalToLocal(field, point, false);
  return editor;
}

}  // namespace

bool ZVPlayer::textFieldMouse(player::SObject* field, player::SPOINT point, int32_t kind,
                              int32_t clickCount) {
  text::RichEdit* editor = fieldAt(*this, field, &point);
  if (!editor) return false;
  // A move drags the selection only while the mouse is down.
  if (kind == kFieldMove && !m_mouseIsDown) return false;
  return editor->mouseEvent(point.x, point.y, kind, clickCount);
}

uint32_t ZVPlayer::textFieldAt(player::SObject* field, player::SPOINT point) {
  text::RichEdit* editor = fieldAt(*this, field, &point);
  if (!editor) return 0;
  uint32_t under = 0;
  if (!editor->findLinkAtPoint(point.x, point.y, nullptr).empty()) under |= kFieldLink;
  if (editor->images().first() && editor->imageAtPoint(point)) under |= kFieldImage;
  if (!editor->isSelectable()) under |= kFieldUnselectable;
  return under;
}

// A special key carries the player's key number, which is the engine's
// command key; any other key is a typed character.
bool ZVPlayer::textFieldKey(player::SObject* field, const PlumoKey& key, bool* textChanged) {
  *textChanged = false;
  text::RichEdit* editor = field ? field->props().textEditor : nullptr;
  if (!editor) return false;
  text::KeyEventRecord record;
  record.code = key.keyValue;
  record.isKeyCode = key.isSpecial ? 1 : 0;
  record.shift = key.isShifted;
  record.control = key.isCtrled;
  record.option = key.isAlt;
  record.command = key.isCmd;
  const std::string before = editor->getTextBytes(0, INT32_MAX);
  const bool handled = editor->keyDown(record);
  // The key's own script (a text input listener) may have taken the field.
  if ((editor = field->props().textEditor)) *textChanged = editor->getTextBytes(0, INT32_MAX) != before;
  return handled;
}

void ZVPlayer::textFieldChanged(player::SObject* field, bool textChanged) {
  text::RichEdit* editor = field ? field->props().textEditor : nullptr;
  if (!editor) return;
  if (textChanged) editor->writeEditedVariable();
  editor->host()->dispatchTextChange(field);
  // The native editor over the field takes what the key made of it.
  if (textChanged && m_textEditor) m_textEditor->fieldTextChanged();
}

bool ZVPlayer::dispatchTextEvent(player::SObject* target, int32_t character) {
  auto* object = dynamic_cast<velmora::InteractiveObject*>(target ? target->getScriptObject() : nullptr);
  if (!object || character <= 0 || character > 0xFFFF) return false;
  const char16_t unit = char16_t(character);
  object->insertText(std::u16string_view(&unit, 1));
  return true;
}

bool ZVPlayer::dispatchStageOrientation(bool changing, const char* before, const char* after) {
  velmora::PlayerAvmCore* core = m_scripts.existingCore();
  if (!core) return false;
  auto* stage = dynamic_cast<velmora::EventDispatcherObject*>(core->stage());
  if (!stage) return false;
  const bool prevented = stage->dispatchStageOrientationEvent(
      core->internLatin1(changing ? "orientationChanging" : "orientationChange"), false, changing,
      core->internLatin1(before), core->internLatin1(after));
  return changing && prevented;
}

// A memory-aborted player is destroyed by the entry and nothing is
// dispatched: the answer is a local, so nothing of the player is read after.
bool ZVPlayer::dispatchOrientationChanging(const char* before, const char* after) {
  bool prevented = false;
  coreplayer::View* view = m_inputView;
  shell::enterCore(this, [&] { prevented = view && view->dispatchOrientationChanging(before, after); });
  return prevented;
}

void ZVPlayer::dispatchOrientationChange(const char* before, const char* after) {
  coreplayer::View* view = m_inputView;
  shell::enterCore(this, [&] {
    if (view) view->dispatchOrientationChange(before, after);
  });
}

namespace {

// The engine of the field that holds the list's text focus.
text::RichEdit* textFocusEditor(player::DisplayList* list) {
  player::SObject* field = list ? list->textFocus() : nullptr;
  return field ? field->props().textEditor : nullptr;
}

std::string editorText(const text::RichEdit& field) {
  return field.getTextBytes(0, field.textLength(), "\n");
}

// How the editor's view draws over the field: the field's rectangle on
// the canvas (its bounds to the root in device sub-pixels, by the
// anti-alias factor), its indent there, and the font of its first
// character (the default format's when it has none) at its device text
// size.
EditorLook editorLookOf(text::RichEdit& field) {
  EditorLook look;
  look.movieVersion = field.movieVersion();
  if (player::SObject* object = field.displayObject()) {
    const render::RasterContext* context = object->rasterContext();
    const float f = context && context->m_antialiasFactor > 0 ? float(context->m_antialiasFactor) : 1.0f;
    player::SRECT device{};
    object->getBounds(&device, true, false);
    if (!player::rectIsEmpty(device))
      look.field = {float(device.xmin) / f, float(device.ymin) / f, float(device.xmax - device.xmin) / f,
                    float(device.ymax - device.ymin) / f};
  }
  if (const text::EParaFormat* paragraph = field.paraFormatAt(0))
    look.indent = float(field.scaleToDevice(paragraph->indent, false));
  look.wordWrap = field.flags() & text::kEditWordWrap;
  text::EChar first{};
  const text::ECharFormat* format = field.charAt(0, &first) ? field.charFormatAt(first.charFormat) : nullptr;
  if (!format) format = field.defaultCharFormat();
  if (!format) return look;
  const player::PlumoString& name = format->fontNameUtf8.c_str() && format->fontNameUtf8.length()
                                        ? format->fontNameUtf8
                                        : format->fontNameAnsi;
  look.family = name.c_str() ? name.c_str() : "";
  look.bold = format->flags & text::kFormatBold;
  look.italic = format->flags & text::kFormatItalic;
  look.color = format->color.word();
  const render::RasterPlayer* raster = field.rasterPlayer();
  look.pixelSize = deviceTextSize(format->height, field.deviceMatrix(), look.movieVersion,
                                  raster && raster->isVersion8OrLater());
  return look;
}

}  // namespace

EditFieldAccess::Field ZVPlayer::focusedField() {
  Field out;
  text::RichEdit* field = textFocusEditor(inputList());
  if (!field) return out;
  out.found = true;
  out.styledOrReadOnly = field->isStyledOrReadOnly();
  out.multiline = (field->flags() & text::kEditMultiline) != 0;
  out.password = (field->flags() & text::kEditPassword) != 0;
  out.maxChars = field->restriction().maxChars();
  out.text = editorText(*field);
  const int32_t start = field->selection().start(), end = field->selection().end();
  out.selection = {uint32_t(std::max(0, std::min(start, end))), uint32_t(std::abs(end - start))};
  player::SRECT global{};
  if (player::SObject* object = field->displayObject()) localRectToGlobal(object, &global, false);
  out.rect = globalRect(global);
  const text::EParaFormat* paragraph = field->paraFormatAt(0);
  const float scaleX = m_editorSurface ? m_editorSurface->transform().scaleX() : 1.0f;
  out.indent = paragraph ? float(field->scaleToDevice(paragraph->indent, false)) * scaleX : 0;
  out.look = editorLookOf(*field);
  return out;
}

ViewRect ZVPlayer::globalRect(const player::SRECT& bounds) {
  const ViewPoint scale = m_editorSurface ? ViewPoint{m_editorSurface->transform().scaleX(),
                                                      m_editorSurface->transform().scaleY()}
                                          : ViewPoint{1, 1};
  return editFieldRect(bounds, apiVersionSetting(), scale);
}

// A "textInput" text event (bubbling, cancelable) with the text to the
// node's script object; whether a listener prevented it.
bool ZVPlayer::dispatchTextInput(player::SObject* target, std::string_view utf8) {
  velmora::PlayerAvmCore* core = m_scripts.existingCore();
  auto* object = dynamic_cast<velmora::EventDispatcherObject*>(target ? target->getScriptObject() : nullptr);
  if (!core || !object) return false;
  return object->dispatchTextEvent(core->internLatin1("textInput"), true, true,
                                   core->newStringFromUtf8WithLength(utf8));
}

bool ZVPlayer::setTextAndDispatchEvents(std::string_view utf8, TextRange restore, bool textInput) {
  const shell::CoreEntryResult result = shell::enterCore(this, [&] {
    player::DisplayList* list = inputList();
    text::RichEdit* field = textFocusEditor(list);
    if (!field) {
      if (textInput && list && effectiveMovieVersion() >= 10) dispatchTextInput(list->focusObject(), utf8);
      return;
    }
    // The event goes before the field is touched, so a prevented one
    // leaves the field's text (and its formats) as they were.
    if (textInput && dispatchTextInput(field->displayObject(), utf8)) {
      if (restore.location != kNotFound) selectFieldRange(*field, restore);
      if (player::SObject* object = field->displayObject()) object->invalidate(player::kChanged);
      return;
    }
    // The same text is not written again: rewriting it would only lose
    // the field's own formats.
    if (editorText(*field) != utf8) {
      writeEditorTextToField(*field, utf8, restore);
      return;
    }
    if (restore.location != kNotFound) selectFieldRange(*field, restore);
  });
  return result == shell::CoreEntryResult::kCompleted;
}

void ZVPlayer::setFieldSelection(TextRange selection) {
  shell::enterCore(this, [&] {
    if (text::RichEdit* field = textFocusEditor(inputList())) selectFieldRange(*field, selection);
  });
}

namespace {

void redrawField(text::RichEdit* field) {
  if (player::SObject* object = field ? field->displayObject() : nullptr)
    object->invalidate(player::kChanged);
}

}  // namespace

// The editor's view draws the text over the field while it is shown, so
// the field draws none of its own then. The flag is taken off the field it
// was set on, which the focus may have left by then.
void ZVPlayer::setEditorShown(bool shown) {
  shell::enterCore(this, [&] {
    auto* shownOver = static_cast<text::RichEdit*>(m_editorShownOver ? m_editorShownOver->get() : nullptr);
    text::RichEdit* field = shown ? textFocusEditor(inputList()) : nullptr;
    if (shownOver && shownOver != field) {
      shownOver->clearFlags(text::kEditDrawingSuppressed);
      redrawField(shownOver);
    }
    if (field) field->addFlags(text::kEditDrawingSuppressed);
    redrawField(field);
    m_editorShownOver = field ? gc::GC::getWeakRef(field) : nullptr;
  });
}

void ZVPlayer::returnKey() {
  coreplayer::View* view = m_inputView;
  player::DisplayList* list = inputList();
  shell::enterCore(this, [&] {
    if (!view || !list || !list->textFocus()) return;
    PlumoKey key{};
    key.keyValue = 13;
    view->keyDown(key, nullptr);
    view->keyUp(key);
    list->setFocus(nullptr, player::DisplayList::kFocusByScript, true);
    // The platform's soft-keyboard hook, told the keyboard goes: it does
    // nothing here, the editor's synthetic keyboard going with the editing.
    platform::setSoftKeyboardVisible(0, false);
  });
}

bool ZVPlayer::navigateFocus(const PlumoKey& key) {
  if (!inputList()) return false;
  // Enter or Space presses the focused button; on anything else they go on.
  const bool enter = key.keyValue == 13 || key.scanValue == 13;
  const bool space = key.keyValue == 32 || key.scanValue == 32;
  if ((enter || space) && inputList()->activateFocus()) return true;
  // Tab by its key code or as the special key 18; the arrows by their key
  // codes or as the special keys.
  const int32_t code = key.scanValue;
  if (code == 9 || (key.isSpecial && key.keyValue == 18)) {
    inputList()->tabFocus(key.isShifted, nullptr);
    return true;
  }
  struct Arrow {
    int32_t keyCode, special, direction;
  };
  static constexpr Arrow kArrows[] = {{38, 14, player::DisplayList::kUp},
                                      {40, 15, player::DisplayList::kDown},
                                      {39, 2, player::DisplayList::kRight},
                                      {37, 1, player::DisplayList::kLeft}};
  for (const Arrow& arrow : kArrows) {
    if (code == arrow.keyCode || (key.isSpecial && key.keyValue == arrow.special)) {
      inputList()->moveFocusInDirection(arrow.direction);
      return true;
    }
  }
  return false;
}

void ZVPlayer::handleFSCommand(const char* command, const char* argument) {
  const shell::HostCommandAction action = shell::parseHostCommand(command, argument);
  m_lastCommandHandled = action.command != shell::HostCommand::kNotACommand &&
                         action.command != shell::HostCommand::kQuit &&
                         action.command != shell::HostCommand::kExec;
  if (action.command == shell::HostCommand::kQuit) quitCommand = true;
  if (action.command == shell::HostCommand::kShowMenu && displayList())
    displayList()->m_showDefaultContextMenu = action.flag ? 1 : 0;
}

player::DeviceCapabilities ZVPlayer::deviceCapabilities() {
  player::DeviceCapabilities device;
  device.screenWidth = m_platform.screen->width;
  device.screenHeight = m_platform.screen->height;
  device.manufacturer = movies().movieVersion(rootPlayer()) > 8 ? "Vantric iPhone OS" : "Orlenwave iPhone OS";
  utsname system{};
  if (uname(&system) == 0) device.os = std::string(system.sysname) + " " + system.release;
  return device;
}

}  // namespace host
