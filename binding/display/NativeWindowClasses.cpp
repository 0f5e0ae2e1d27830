// The window-options and screen natives (see NativeWindowClasses.h).
#include "binding/display/NativeWindowClasses.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/geom/GeometryConversions.h"
#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/display/NativeWindows.h"
#include "library/player/playerAbc/display/Stage.h"
#include "player/core/CurrentWindow.h"
#include "player/core/PlayerDisplayLists.h"
#include "player/core/PlayerParts.h"
#include "player/display/DisplayList.h"
#include "player/security/PlayerSecurity.h"
#include "binding/display/DisplaySeams.h"
#include "binding/core/PlayerCoreOperations.h"
#include "library/player/playerAbc/events/Event.h"
#include "player/window/WindowPlatform.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace {

// The code whose name the text is exactly, or none (null included).
std::optional<int32_t> codeOfName(String* name, const char* (*nameOf)(int32_t)) {
  // Both setters rely on this for null: the loop below calls a method on the name, so null has to
  // leave here and count as not found.
  if (!name) return std::nullopt;
  // Codes run from 0 to kNameCount - 1 and both name lists are searched over that same range, so
  // the result is an index that is valid for either list.
  for (int32_t code = 0; code < coreplayer::WindowInitOptions::kNameCount; ++code) {
    if (name->equalsLatin1(nameOf(code))) return code;
  }
  return std::nullopt;
}

}  // namespace

// ---- NativeWindowInitOptions ----

String* NativeWindowInitOptionsObject::systemChrome() {
  return core()->internLatin1(coreplayer::WindowInitOptions::systemChromeName(m_options.systemChrome));
}

void NativeWindowInitOptionsObject::setSystemChrome(String* name) {
  const auto code = codeOfName(name, coreplayer::WindowInitOptions::systemChromeName);
  // throwInvalid does not return, which is what makes it valid to dereference the optional on the
  // next line.
  if (!code) throwInvalid();
  m_options.systemChrome = *code;
}

String* NativeWindowInitOptionsObject::type() {
  // The name can be null here, so it is tested before it is interned and script then reads null.
  const char* name = coreplayer::WindowInitOptions::typeName(m_options.type);
  return name ? core()->internLatin1(name) : nullptr;
}

void NativeWindowInitOptionsObject::setType(String* name) {
  const auto code = codeOfName(name, coreplayer::WindowInitOptions::typeName);
  if (!code) throwInvalid();
  m_options.type = *code;
}

void NativeWindowInitOptionsObject::throwInvalid() {
  toplevel()->throwErrorOfClass(ErrorClass::kArgumentError, kParametersInvalidError);
}

ScriptObject* NativeWindowInitOptionsClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<NativeWindowInitOptionsObject>(ivtable, ivtable, prototype);
}

// ---- Screen ----

ScreenObject::ScreenObject(VTable* ivtable, ScriptObject* prototype)
    : EventDispatcherObject(ivtable, prototype) {
  // The check sits in the constructor so that it runs however the object is made; newScreen gets
  // past it by going through constructNative.
  PlayerAvmCore::of(core())->checkNativeConstruction(toplevel(), traits());
}

ScreenObject::~ScreenObject() { m_screen.reset(); }

namespace {

// Turns edges into the position and size a Rectangle is made of: edges xmin 100, xmax 1700, ymin
// 0, ymax 900 give x 100, y 0, width 1600, height 900.
ScriptObject* rectangleOf(Toplevel* toplevel, const coreplayer::WindowRect& r) {
  return static_cast<PlayerToplevel*>(toplevel)->newRectangle(r.xmin, r.ymin, r.xmax - r.xmin,
                                                              r.ymax - r.ymin);
}

}  // namespace

ScriptObject* ScreenObject::bounds() {
  // The record arrives through setScreen after construction, so until then this answers null, as
  // visibleBounds does, and colorDepth answers 0.
  return m_screen ? rectangleOf(toplevel(), m_screen->bounds()) : nullptr;
}

ScriptObject* ScreenObject::visibleBounds() {
  return m_screen ? rectangleOf(toplevel(), m_screen->visibleBounds()) : nullptr;
}

int32_t ScreenObject::colorDepth() { return m_screen ? m_screen->colorDepth() : 0; }

ScreenClass::~ScreenClass() { m_manager.reset(); }

ScriptObject* ScreenClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<ScreenObject>(ivtable, ivtable, prototype);
}

coreplayer::ScreenManager* ScreenClass::manager() {
  if (!m_managerMade) {
    // Set before the platform is asked, so that a platform without a manager is asked just once; a
    // null m_manager alone could not tell "not tried" from "none".
    m_managerMade = true;
    m_manager = PlayerAvmCore::of(core())->parts().windows.createScreenManager();
  }
  return m_manager.get();
}

void ScreenClass::checkScreenPermission() {
  PlayerAvmCore::of(core())->checkPermission(static_cast<PlayerToplevel*>(toplevel()), "screen");
}

ScriptObject* ScreenClass::newScreen(std::unique_ptr<coreplayer::Screen> screen) {
  // No record, no object: mainScreen passes this null on to script and screenArray skips it.
  if (!screen) return nullptr;
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* object = static_cast<ScreenObject*>(PlayerAvmCore::of(core())->constructNative(top, this));
  // Ownership of the record moves to the object; if none was constructed, the record is freed when
  // this method returns.
  if (object) object->setScreen(std::move(screen));
  return object;
}

ArrayObject* ScreenClass::screenArray(coreplayer::ScreenList list) {
  ArrayObject* array = toplevel()->arrayClass()->newArray(uint32_t(list.size()));
  for (auto& screen : list) {
    ScriptObject* object = newScreen(std::move(screen));
    // Skipped before asAtom, which needs an object.
    if (!object) continue;
    const Atom value = object->asAtom();
    array->push(&value, 1);
  }
  return array;
}

ScriptObject* ScreenClass::mainScreen() {
  // Asked before manager(), so a call that is refused by an exception does not create the
  // platform's manager either.
  checkScreenPermission();
  coreplayer::ScreenManager* screens = manager();
  return screens ? newScreen(screens->mainScreen()) : nullptr;
}

ArrayObject* ScreenClass::screens() {
  checkScreenPermission();
  coreplayer::ScreenManager* screens = manager();
  return screens ? screenArray(screens->screens()) : nullptr;
}

ArrayObject* ScreenClass::getScreensForRectangle(ScriptObject* rect) {
  checkScreenPermission();
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  // Has to come before the edges are read, since edge calls asAtom on rect.
  top->checkNullArgument(rect ? rect->asAtom() : kNullObjectAtom, "rect");
  coreplayer::ScreenManager* screens = manager();
  if (!screens) return nullptr;
  auto edge = [&](const char* name) {
    // Ties go to the even neighbour, so 2.5 becomes 2 and 3.5 becomes 4.
    return roundHalfToEven(atomToNumber(top->getPublicProperty(rect->asAtom(), name)));
  };
  // Width and height are rounded on their own, not as a right and bottom edge: x 0.5 and width
  // 10.5 become 0 and 10, so the right edge asked for is 10, not 11.
  const int32_t x = edge("x"), y = edge("y"), width = edge("width"), height = edge("height");
  return screenArray(screens->screensForRectangle({x, x + width, y, y + height}));
}

// ---- NativeWindow ----

WindowObject::~WindowObject() {
  // The window stops naming this object. A collection that finalizes this
  // object may have finalized an unmarked window before it, and the
  // collector's teardown finalizes everything: only a live window is told
  // and let go of.
  const bool windowLive =
      m_window && !gc()->destroying() && (!gc()->sweeping() || gc::GC::isMarked(m_window));
  if (windowLive) {
    // The window is told first, because giving up the count on the next line may be what ends its
    // life.
    m_window->setScriptWindow(nullptr, nullptr);
    gc::releaseRCPointer(&m_window);
  }
  gc::releaseRCPointer(&m_stage);
}

namespace {

// The Stage of a further window's list: made natively, bound to the list's
// root node and owned by the root movie's context, as the main stage is;
// it is not the core's stage, which stays the main list's.
ScriptObject* windowStage(PlayerAvmCore* core, PlayerToplevel* top, player::DisplayList* list) {
  // Null when the Stage class or the list's root is missing; init then keeps a null stage for that
  // window.
  ClassClosure* stageClass = top->getClassById(abc::player::cls::Stage);
  player::SObject* root = list->root();
  if (!stageClass || !root) return nullptr;
  ScriptObject* stage = core->operations().constructPlayerObject(*core, top, stageClass);
  // The stage is bound to its node before the node gets its security context, and both are done
  // before init sees the stage.
  core->displaySeams().attachStageNode(stage, root);
  core->operations().giveNodeSecurityContext(root, core->parts().security.rootSecurityContext());
  return stage;
}

}  // namespace

// Chooses the display list and stage, makes the platform window, stores and links both, and only
// then looks at the options. The first-window slot of the class object decides which path is
// taken, so it is read once at the start, before this object may fill it.
void WindowObject::init(ScriptObject* initOptions, AotBool initialWindow) {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  auto* windowClass = static_cast<NativeWindowClass*>(top->getClassById(abc::player::cls::NativeWindow));
  const bool hasFirst = windowClass && windowClass->firstWindow();
  // Leaves the object without a window: isClosed is then true, and activate and listenersChanged
  // do nothing to a window.
  if (hasFirst && initialWindow) return;
  const player::PlayerParts& parts = playerCore->parts();
  // The first window shows the main list and the core's stage; a further
  // one gets a list of its own with its own stage, or, where the platform
  // makes none, shows the main one too.
  player::DisplayList* list = parts.currentWindow.displayList();
  ScriptObject* stage = playerCore->stage();
  player::DisplayList* ownList = nullptr;
  if (hasFirst) {
    // Asked before the list is opened, so a refusal by exception leaves no list behind.
    playerCore->checkPermission(top, "WINDOW");
    ownList = parts.currentWindow.openWindowList(parts.player);
  }
  if (ownList) {
    list = ownList;
    stage = windowStage(playerCore, top, ownList);
  }
  coreplayer::Window* window = parts.windows.newWindow(parts.player, parts.displays.stageView(list),
                                                       player::CurrentWindow::forgetClosed);
  // A list opened for a window that could not be made is given back, and the stage bound to its
  // root is dropped with it. On the main list ownList is null and the stage is kept.
  if (!window && ownList) {
    parts.currentWindow.dropWindowList(ownList);
    stage = nullptr;
  }
  // Stored through the barrier because the member is counted; the destructor gives the count back.
  gc::writeBarrierRC(&m_window, window);
  // The object goes in twice because it is both a script object and the WindowScript that hears
  // dispatchClosing and dispatchClose.
  if (window) window->setScriptWindow(this, this);
  gc::writeBarrierRC(&m_stage, stage);
  // Does not depend on the platform having made a window: this object takes the slot either way,
  // and the next one follows the path of a further window.
  if (windowClass && !hasFirst) windowClass->setFirstWindow(this);
  // When this throws, the window is already linked and the slot taken; only the attach below has
  // not happened.
  top->checkNullArgument(initOptions ? initOptions->asAtom() : kNullObjectAtom, "initOptions");
  auto* options = dynamic_cast<NativeWindowInitOptionsObject*>(initOptions);
  // An object of another class becomes null in the cast and leaves the window unattached.
  if (window && options) window->attach(options->options());
}

bool WindowObject::dispatchClosing(bool cancelable) {
  // The event does not bubble, and the dispatch result goes straight back to the window that
  // asked.
  return dispatchSimpleEvent(abc::player::cls::Event, core()->internLatin1("closing"), false, cancelable);
}

void WindowObject::dispatchClose() {
  dispatchSimpleEvent(abc::player::cls::Event, core()->internLatin1("close"), false, false);
}

void WindowObject::activate() {
  if (m_window) m_window->activate();
}

void WindowObject::listenersChanged(String* type) {
  // The base class handles the change first, for every type; what follows concerns just the two
  // move types.
  EventDispatcherObject::listenersChanged(type);
  if (!m_window || !type || !(type->equalsLatin1("move") || type->equalsLatin1("moving"))) return;
  // Both types are looked up again whichever one changed. If the last "move" listener goes while a
  // "moving" listener stays, the window must still be told true.
  const bool present = hasListenersFor(core()->internLatin1("move")->asAtom(), false) ||
                       hasListenersFor(core()->internLatin1("moving")->asAtom(), false);
  m_window->setMoveListeners(present);
}

NativeWindowClass::~NativeWindowClass() { gc::releaseRCPointer(&m_firstWindow); }

ScriptObject* NativeWindowClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<WindowObject>(ivtable, ivtable, prototype);
}

// The slot is counted, so the class object keeps the first window's script object alive until its
// own destructor releases it.
void NativeWindowClass::setFirstWindow(WindowObject* window) { gc::writeBarrierRC(&m_firstWindow, window); }

}  // namespace velmora
