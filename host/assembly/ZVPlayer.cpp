// The platform player: construction, the input queue, the host commands,
// the capabilities, the frame timer, the native editor's field side and the
// shutdown (see the header).
#include "host/assembly/ZVPlayer.h"

#include <sys/utsname.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "binding/desktop/ApplicationClasses.h"
#include "host/display/EditFieldWriteBack.h"
#include "host/fonts/TextFieldDevice.h"
#include "player/core/CoreEntry.h"
#include "player/core/StageCoordinates.h"
#include "host/shell/GLESContext.h"
#include "host/shell/ZVPlayerTimerGlue.h"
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

ZVPlayer::ZVPlayer(player::ZVGlobals* globals, gc::GC* collector, const CorePlayer::Seams& seams,
                   velmora::PlayerCoreOperations& operations, const Platform& platform)
    : gc::GCRoot(collector),
      m_platform(platform),
      m_input(std::make_unique<InputQueue>()),
      m_player(*this, globals, collector, seams),
      m_scripts(m_player, operations),
      m_fileHost(m_player.parts(), *platform.files, platform.clockIsVirtual),
      m_viewInput(m_player) {
  m_player.setAwaitsWorkers(platform.clockIsVirtual);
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
                                                        [this] { return m_player.clock().milliseconds(); });
  if (player::ASyncManager* queue = globals->messageQueue())
    m_sockets = std::make_unique<HostSockets>(m_player, *queue);
}

shell::GLESContext* ZVPlayer::glContext() const { return m_input->glContext.get(); }

bool ZVPlayer::answerTickRequest() {
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_changed.wait_for(lock, std::chrono::seconds(1), [&] { return m_asked > m_done; })) return false;
  }
  if (m_glue) m_glue->doPlay();
  else tick();
  std::lock_guard<std::mutex> lock(m_mutex);
  m_done = m_asked;
  m_changed.notify_all();
  return true;
}

ZVPlayer::~ZVPlayer() {
  stopClock();
  shutdown();
}

void ZVPlayer::shutdown() {
  if (m_glue) m_glue->killTimers();
  m_player.policyFileManager().m_pNetworkDetector = nullptr;
  m_networkDetector.reset();
  if (!m_shutDown) {
    m_shutDown = true;
    stopPlatformTimer();
    std::lock_guard<std::mutex> hold(m_input->lock);
    m_input->events.clear();
  }
  m_player.shutdown();
}

bool ZVPlayer::startPlatformTimer(int32_t, int32_t) {
  if (!m_platform.frameTimer) return false;
  m_platform.frameTimer->startPlayerTimer(shell::frameTimerMilliseconds(m_player.clock().frameInterval()));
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
    m_player.policyFileManager().m_pNetworkDetector = m_networkDetector.get();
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
  if (m_networkDetector) m_player.mediaConnections().networkChanged(*m_networkDetector);
}

void ZVPlayer::stopNetworkTimer() {
  if (m_glue) m_glue->stopNetworkTimer();
}

void ZVPlayer::setActiveFromPlatform(bool active) {
  m_active = active;
  m_player.setApplicationActive(active);
}

void ZVPlayer::postMouseEvent(MouseInputKind kind, float x, float y) {
  if (kind != MouseInputKind::kMouseDown && kind != MouseInputKind::kMouseUp &&
      kind != MouseInputKind::kMouseMove)
    return;
  InputEvent event;
  event.kind = InputKind(kind);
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
  if (m_player.stage().inputMode() != 1) return;
  InputEvent event;
  event.kind = kTouchPoint;
  event.touch = touch;
  std::lock_guard<std::mutex> hold(m_input->lock);
  m_input->events.push_back(std::move(event));
}

void ZVPlayer::postGestureEvent(const player::GestureInfo& gesture) {
  if (m_player.stage().inputMode() != 2) return;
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
    // Whole content pixels, as stage twips.
    const player::DisplayList* list = m_inputView->displayList();
    const player::SPOINT at = player::stageTwipsOfPixel(list, int32_t(event.x), int32_t(event.y));
    switch (event.kind) {
      case kMouseDown:
        m_inputView->onMouseDown(at.x, at.y, -1);
        break;
      case kMouseUp:
        m_inputView->onMouseUp(at.x, at.y, -1);
        break;
      case kMouseMove:
        m_inputView->onMouseMove(at.x, at.y, false);
        break;
      case kKey: {
        const PlumoKey key = plumoKeyOf(event.key);
        m_inputView->keyDown(key, nullptr);
        m_inputView->onTextInput(key, false, nullptr);
        m_inputView->keyUp(key);
        break;
      }
      case kTouchPoint: {
        player::TouchEventInfo touch = *event.touch;
        const player::SPOINT stage = player::stageTwipsOfPixel(list, touch.x, touch.y);
        touch.x = float(stage.x);
        touch.y = float(stage.y);
        m_inputView->onTouch(touch);
        break;
      }
      case kGesture: {
        player::GestureInfo gesture = *event.gesture;
        gesture.location = player::stageTwipsOfPixel(list, gesture.location.x, gesture.location.y);
        m_inputView->onGesture(gesture);
        break;
      }
    }
  }
  return taken;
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

// A memory-aborted player is destroyed by the entry and nothing is
// dispatched: the answer is a local, so nothing of the player is read after.
bool ZVPlayer::dispatchOrientationChanging(const char* before, const char* after) {
  bool prevented = false;
  coreplayer::View* view = m_inputView;
  player::enterCore(&m_player, [&] { prevented = view && view->dispatchOrientationChanging(before, after); });
  return prevented;
}

void ZVPlayer::dispatchOrientationChange(const char* before, const char* after) {
  coreplayer::View* view = m_inputView;
  player::enterCore(&m_player, [&] {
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
  if (player::SObject* object = field->displayObject())
    m_player.displayProperties().localRectToGlobal(object, &global, false);
  out.rect = globalRect(global);
  const text::EParaFormat* paragraph = field->paraFormatAt(0);
  const float scaleX = m_editorSurface ? m_editorSurface->transform().scaleX() : 1.0f;
  out.indent = paragraph ? float(field->scaleToDevice(paragraph->indent, false)) * scaleX : 0;
  out.look = editorLookOf(*field);
  return out;
}

ViewRect ZVPlayer::globalRect(const player::SRECT& bounds) {
  // The stage rectangle where the canvas shows it, in twips of content
  // pixels: through the stage's fit (scaled, letterboxed or panned), as the
  // pointer's points come the other way.
  player::SRECT shown = bounds;
  const player::DisplayList* list = inputList();
  if (list && !player::rectIsEmpty(bounds)) {
    player::MATRIX device;
    list->getDeviceMatrix(&device);
    player::SRECT pixels;
    player::matrixTransformRect(device, bounds, &pixels);
    shown = {pixels.xmin * 20, pixels.xmax * 20, pixels.ymin * 20, pixels.ymax * 20};
  }
  const ViewPoint scale = m_editorSurface ? ViewPoint{m_editorSurface->transform().scaleX(),
                                                      m_editorSurface->transform().scaleY()}
                                          : ViewPoint{1, 1};
  return convertTwipsToPixels(shown, scale);
}

bool ZVPlayer::setTextAndDispatchEvents(std::string_view utf8, TextRange restore, bool textInput) {
  const player::CoreEntryResult result = player::enterCore(&m_player, [&] {
    player::DisplayList* list = inputList();
    text::RichEdit* field = textFocusEditor(list);
    if (!field) {
      if (textInput && list && m_player.displayProperties().effectiveMovieVersion() >= 10)
        m_player.scriptCore().dispatchTextInput(list->focusObject(), utf8);
      return;
    }
    // The event goes before the field is touched, so a prevented one
    // leaves the field's text (and its formats) as they were.
    if (textInput && m_player.scriptCore().dispatchTextInput(field->displayObject(), utf8)) {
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
  return result == player::CoreEntryResult::kCompleted;
}

void ZVPlayer::setFieldSelection(TextRange selection) {
  player::enterCore(&m_player, [&] {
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
  player::enterCore(&m_player, [&] {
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
  player::enterCore(&m_player, [&] {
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

void ZVPlayer::handleFSCommand(const char* command, const char* argument) {
  const shell::HostCommandAction action = shell::parseHostCommand(command, argument);
  m_lastCommandHandled = action.command != shell::HostCommand::kNotACommand &&
                         action.command != shell::HostCommand::kQuit &&
                         action.command != shell::HostCommand::kExec;
  if (action.command == shell::HostCommand::kQuit) m_viewInput.setQuitCommand();
  player::DisplayList* list = m_player.displayList();
  if (!list) return;
  if (action.command == shell::HostCommand::kShowMenu) list->m_showDefaultContextMenu = action.flag ? 1 : 0;
  if (action.command == shell::HostCommand::kAllowScale) {
    // Scaling allowed shows the whole movie; refused, it plays at its size.
    const uint32_t mode = action.flag ? player::kShowAll : player::kNoScale;
    list->m_scaleModeAndAlign = (list->m_scaleModeAndAlign & ~uint32_t(player::kScaleModeMask)) | mode;
    m_player.parts().displays.updateStageLayout(list, player::PlayerDisplayLists::kLayoutSettingChanged);
  }
}

player::DeviceCapabilities ZVPlayer::deviceCapabilities() {
  player::DeviceCapabilities device;
  device.screenWidth = m_platform.screen->width;
  device.screenHeight = m_platform.screen->height;
  device.manufacturer =
      m_player.movies().movieVersion(m_player.rootPlayer()) > 8 ? "Vantric iPhone OS" : "Orlenwave iPhone OS";
  utsname system{};
  if (uname(&system) == 0) device.os = std::string(system.sysname) + " " + system.release;
  return device;
}

}  // namespace host
