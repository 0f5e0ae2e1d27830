// The event flow of the dispatcher (see EventDispatcherClasses.h): the
// gate, the path walk in three phases, the listener calls with their
// error reports, the nesting limit and dispatchEventFunction. The path is
// fixed before the flow and every list is walked over the nodes it held
// when its walk began (ListenerNodeList::Walk), so listeners that add,
// remove or move objects change neither the objects visited nor the nodes
// called, and no list is copied unless a listener changes it.
#include <optional>
#include <string>

#include "player/core/PlayerParts.h"
#include "player/core/ScriptRunState.h"
#include "gc/barriers/WriteBarrier.h"
#include "gc/barriers/ZeroCountTable.h"
#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/Stage.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/KeyboardEvents.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/events/EventClasses.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/events/PriorityEntryWalk.h"
#include "player/core/PlayerState.h"
#include "player/security/SecurityContext.h"
#include "vm/core/debug/Debugger.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The core's object of the class as a dispatcher, or null while the core
// has none of that class.
EventDispatcherObject* playerObjectOfClass(PlayerToplevel* top, ScriptObject* object, uint32_t classId) {
  if (!object || !top->isInstanceOfClassId(object->asAtom(), classId)) return nullptr;
  return static_cast<EventDispatcherObject*>(object);
}

}  // namespace

void EventPropagationPath::append(ScriptObject* object) { appendWeak(gc::GC::getWeakRef(object)); }

void EventPropagationPath::appendToList(gc::GCWeakRef* ref) {
  m_more.add(ref);
  ++m_length;
}

namespace {

std::string utf8(Atom string) { return toUtf8String(static_cast<String*>(atomPtr(string))); }

bool isErrorText(Atom value, AvmCore* core) {
  return atomIsString(value) && value == core->internLatin1("error")->asAtom();
}

}  // namespace

bool EventDispatcherObject::playerTakesEvents() const {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  if (playerCore->tornDown()) return false;
  return !playerCore->parts().scriptRun.quitRequested() && !playerCore->parts().state.shuttingDown;
}

bool EventDispatcherObject::canDispatchEvents() const {
  if (!playerTakesEvents()) return false;
  // Only a sweep that is running its finalizers closes the gate; a lazy
  // sweep that waits for its next step leaves the heap usable.
  return !gc()->sweeping();
}

void EventDispatcherObject::buildPropagationPath(EventPropagationPath*) {}

bool EventDispatcherObject::checkListenersOnPath(Atom type, bool filtered, EventPropagationPath* path) {
  ScriptObject* self = m_targetObject ? m_targetObject : this;
  if (!playerToplevel()->isInstanceOfClassId(self->asAtom(), p::cls::DisplayObject))
    return hasListenersFor(type, filtered);
  EventPropagationPath local(gc());
  EventPropagationPath* walked = path ? path : &local;
  buildPropagationPath(walked);
  EventDispatcherObject* application = playerObjectOfClass(
      playerToplevel(), PlayerAvmCore::of(core())->nativeApplication(), p::cls::NativeApplication);
  if (application && application->hasListenersFor(type, filtered)) return true;
  for (uint32_t i = 0; i < walked->length(); ++i) {
    auto* node = static_cast<EventDispatcherObject*>(walked->at(i));
    if (node && node->hasListenersFor(type, filtered)) return true;
  }
  return false;
}

std::string EventDispatcherObject::unhandledErrorLine(String* name, Atom text) {
  // The formatted message already begins with "Error #" and the id.
  PlayerErrorArguments arguments{};
  arguments[0] = name;
  std::string line = playerErrorText(kUnhandledError, arguments);
  if (atomIsString(text)) line += " text=" + utf8(text);
  return line;
}

std::string EventDispatcherObject::unhandledStatusLine(const char* className, Atom level, Atom code) {
  // Strings compare by content, so the level is interned first.
  if (!atomIsString(level) ||
      !isErrorText(core()->internString(static_cast<String*>(atomPtr(level)))->asAtom(), core()))
    return {};
  std::string line =
      unhandledErrorLine(core()->internLatin1(className), kUndefinedAtom) + " level=error, code=";
  if (atomIsString(code)) line += utf8(code);
  return line;
}

std::string EventDispatcherObject::unhandledEventText(EventObject* event) {
  PlayerToplevel* top = playerToplevel();
  const Atom object = event->asAtom();
  if (top->isInstanceOfClassId(object, p::cls::ErrorEvent)) {
    const Atom text = top->getPublicProperty(object, "text");
    if (!atomIsString(text)) return {};
    return unhandledErrorLine(static_cast<String*>(atomPtr(event->typeAtom())), text);
  }
  if (top->isInstanceOfClassId(object, p::cls::StatusEvent))
    return unhandledStatusLine("StatusEvent", top->getPublicProperty(object, "level"),
                               top->getPublicProperty(object, "code"));
  if (top->isInstanceOfClassId(object, p::cls::NetStatusEvent)) {
    const Atom info = top->getPublicProperty(object, "info");
    if (!atomIsObject(info)) return {};
    return unhandledStatusLine("NetStatusEvent", top->getPublicProperty(info, "level"),
                               top->getPublicProperty(info, "code"));
  }
  return {};
}

void EventDispatcherObject::reportUnhandledEvent(EventObject* event) {
  // Errors of the report's reads and of the offer are swallowed.
  runProtected(
      core(), [&] { reportUnhandledLine(event, unhandledEventText(event)); }, [](Exception*) {});
}

void EventDispatcherObject::recordCreationStackTrace() {
  if (core()->debugger())
    gc::GC::writeBarrier(gc(), this, &m_creationStackTrace, core()->captureStackTrace());
}

void EventDispatcherObject::reportUnhandledLine(EventObject* event, const std::string& line) {
  // The line is built before the offer, so a listener that changes the
  // event does not change it.
  if (line.empty()) return;
  std::string report = line;
  if (m_creationStackTrace) report += "\n" + toUtf8String(stackTraceFormat(m_creationStackTrace, core()));
  if (offerUnhandledErrorEvent(event)) PlayerAvmCore::of(core())->traceLine(report);
}

bool EventDispatcherObject::offerUnhandledErrorEvent(EventObject* event) {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  player::SecurityContext* context = creationSecurityContext();
  if (!event || !context || !playerCore->hasUncaughtErrorListeners()) return true;
  return playerCore->operations().offerUncaughtError(*playerCore, playerToplevel(), context, event->asAtom());
}

void EventDispatcherObject::reportEscapedError(Exception* exception) {
  reportUncaughtScriptError(PlayerAvmCore::of(core()), exception, creationSecurityContext(),
                            playerToplevel());
}

bool EventDispatcherObject::freeIfUnkept(EventObject* event) {
  const uint32_t word = event->countWord();
  // Count word 1: counted, and no counted reference was ever kept.
  if ((word & gc::kRCCountMask) != 1 || (word & (gc::kRCPinned | gc::kRCSticky))) return false;
  // The next event of its class may be built in its memory.
  if (static_cast<PlayerToplevel*>(event->toplevel())->spareInstances().keep(event)) return true;
  const gc::GC::DestroyingConstructed constructed(event->gc(), event);
  delete event;
  return true;
}

void EventDispatcherObject::callListener(ScriptObject* listener, EventObject* event) {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  // The watchdog is disarmed after the call however it ends, the
  // uncatchable timeout passing through included.
  struct Disarm {
    PlayerAvmCore* core;
    ~Disarm() { core->watchdog().disarmTimeout(); }
  } disarm{playerCore};
  runProtected(
      playerCore,
      [&] {
        auto* context = static_cast<PlayerCodeContext*>(listener->functionCodeContext());
        std::optional<CodeContextScope> scope;
        if (context) scope.emplace(playerCore, context);
        Atom argv[2] = {toplevel()->global()->asAtom(), event->asAtom()};
        listener->call(1, argv);
      },
      [&](Exception* exception) { reportEscapedError(exception); });
}

void EventDispatcherObject::invokeListeners(EventObject* event, bool filtered) {
  const Atom startType = event->typeAtom();
  if (!startType || !m_tables) return;
  const bool capture = event->eventPhase() == kCapturingPhase;
  PriorityEntryWalk walk(this, capture);
  while (ListenerPriorityEntry* entry = walk.next()) {
    const Atom type = event->typeAtom();
    if (!type) return;
    ListenerNodeList* list = lookUp(entry, type);
    if (!list) continue;
    const ListenerNodeList::Walk nodes(list);
    for (uint32_t n = 0; n < nodes.count(); ++n) {
      ListenerNode* node = nodes[n];
      ScriptObject* target = event->targetObject();
      if (filtered && target != event->currentTargetObject()) {
        auto* dispatcherTarget = static_cast<EventDispatcherObject*>(target);
        const player::SecurityContext* targetContext =
            dispatcherTarget ? dispatcherTarget->creationSecurityContext() : nullptr;
        const player::SecurityContext* nodeContext = node->securityContext();
        if (nodeContext && targetContext && !nodeContext->canAccess(targetContext, 1)) continue;
      }
      if (ScriptObject* listener = node->liveListener()) callListener(listener, event);
      if (event->immediatePropagationStopped()) return;
    }
  }
}

bool EventDispatcherObject::walkPath(EventObject* event, EventPropagationPath* path, bool outwards) {
  const uint32_t length = path->length();
  // An object without tables calls nobody and sets no stop flag: it only
  // becomes the current target, which matters once a listener runs or the
  // bubbling walk ends, so it is made current then (after the capture
  // walk the target becomes current at once).
  EventDispatcherObject* passed = nullptr;
  PlayerToplevel* top = playerToplevel();
  for (uint32_t k = 1; k < length; ++k) {
    const uint32_t n = outwards ? k : length - k;
    auto* object = static_cast<EventDispatcherObject*>(path->at(n));
    if (!object) continue;
    if (!object->tables()) {
      passed = object;
      continue;
    }
    passed = nullptr;
    event->setCurrentTarget(object);
    object->invokeListeners(event, top->isInstanceOfClassId(object->asAtom(), p::cls::Stage));
    if (event->propagationStopped() || event->immediatePropagationStopped()) return false;
  }
  if (passed && outwards) event->setCurrentTarget(passed);
  return true;
}

void EventDispatcherObject::dispatchThroughPath(EventObject* event, EventPropagationPath* path) {
  ScriptObject* self = m_targetObject ? m_targetObject : this;
  event->setTarget(self);
  PlayerToplevel* top = playerToplevel();
  if (!top->isInstanceOfClassId(self->asAtom(), p::cls::DisplayObject)) {
    event->setEventPhase(kAtTarget);
    event->setCurrentTarget(self);
    invokeListeners(event, false);
    return;
  }
  if (!path || path->length() == 0) return;
  if (m_dispatchDepth >= PlayerAvmCore::of(core())->parts().scriptRun.maxRecursionDepth()) {
    if (m_recursionReported) return;
    m_recursionReported = true;
    top->throwErrorOfClass(ErrorClass::kError, kEventDispatchRecursionOverflowError);
  }
  ++m_dispatchDepth;
  // The depth comes down and the episode ends however the flow ends.
  struct Unwind {
    EventDispatcherObject* self;
    ~Unwind() {
      --self->m_dispatchDepth;
      self->m_recursionReported = false;
    }
  } unwind{this};

  auto stopped = [&] { return event->propagationStopped() || event->immediatePropagationStopped(); };
  event->setEventPhase(kCapturingPhase);
  EventDispatcherObject* application =
      playerObjectOfClass(top, PlayerAvmCore::of(core())->nativeApplication(), p::cls::NativeApplication);
  const bool keyboard = application && top->isInstanceOfClassId(event->asAtom(), p::cls::KeyboardEvent);
  if (keyboard) {
    event->setCurrentTarget(application);
    application->invokeListeners(event, false);
    if (stopped()) return;
  }
  if (path->length() == 1) {
    // Only a stage that is the whole path sees its own capture listeners.
    EventDispatcherObject* stage =
        playerObjectOfClass(top, PlayerAvmCore::of(core())->stage(), p::cls::Stage);
    if (stage && path->at(0) == stage) {
      event->setCurrentTarget(stage);
      stage->invokeListeners(event, true);
      if (stopped()) return;
    }
  } else if (!walkPath(event, path, false)) {
    return;
  }
  event->setEventPhase(kAtTarget);
  event->setCurrentTarget(self);
  invokeListeners(event, top->isInstanceOfClassId(self->asAtom(), p::cls::Stage));
  if (stopped()) return;
  if (event->bubbles()) {
    event->setEventPhase(kBubblingPhase);
    if (!walkPath(event, path, true)) return;
  }
  if (keyboard) {
    event->setCurrentTarget(application);
    application->invokeListeners(event, false);
  }
}

void EventDispatcherObject::dispatchWithPath(EventObject* event, EventPropagationPath* path,
                                             bool* defaultPrevented) {
  if (!event) return;
  dispatchThroughPath(event, path);
  if (defaultPrevented) *defaultPrevented = event->isDefaultPrevented();
}

EventObject* EventDispatcherObject::newSimpleEvent(uint32_t classId, String* type, bool bubbles,
                                                   bool cancelable) {
  ClassClosure* cls = playerToplevel()->getClassById(classId);
  if (!cls) return nullptr;
  auto* event = static_cast<EventObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr()));
  event->ctor(type, bubbles, cancelable);
  return event;
}

bool EventDispatcherObject::dispatchSimpleEvent(uint32_t classId, String* type, bool bubbles,
                                                bool cancelable) {
  return dispatchMadeEvent(type, [&](EventPropagationPath* path, bool* prevented) {
    EventObject* event = newSimpleEvent(classId, type, bubbles, cancelable);
    if (!event) return;
    dispatchWithPath(event, path, prevented);
    freeIfUnkept(event);
  });
}

void EventDispatcherObject::dispatchBroadcastEvent(String* type, ScriptObject* target) {
  if (!canDispatchEvents() || !hasListenersFor(type->asAtom(), false)) return;
  runProtected(
      core(),
      [&] {
        EventObject* event = newSimpleEvent(p::cls::Event, type, false, false);
        if (!event) return;
        event->setTarget(target ? target : this);
        event->setCurrentTarget(this);
        event->setEventPhase(kAtTarget);
        invokeListeners(event, false);
        freeIfUnkept(event);
      },
      [&](Exception* exception) { reportEscapedError(exception); });
}

AotBool EventDispatcherObject::dispatchEventFunction(ScriptObject* object) {
  playerToplevel()->checkNullArgument(object ? object->asAtom() : kNullObjectAtom, "event");
  // The parameter is typed Event, whose every instance carries the record.
  auto* event = static_cast<EventObject*>(object);
  if (event->targetObject()) return 1;
  if (!canDispatchEvents()) return 1;
  if (event->typeAtom()) {
    const Atom type = core()->internString(static_cast<String*>(atomPtr(event->typeAtom())))->asAtom();
    EventPropagationPath path(gc());
    if (checkListenersOnPath(type, true, &path)) {
      dispatchThroughPath(event, &path);
      return event->isDefaultPrevented() ? 0 : 1;
    }
  }
  reportUnhandledEvent(event);
  return 1;
}

}  // namespace velmora
