// The event dispatcher's listener registry (see the header). Lists are
// looked up by the interned type; every lookup purges the list it finds
// (at most once a collection stamp), so collected weak listeners leave
// lazily and a dead one is never called.
#include "binding/events/EventDispatcherClasses.h"

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/Loaders.h"
#include "library/player/playerAbc/display/NativeWindows.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/events/PendingRenderInsertions.h"
#include "binding/events/WeakListeners.h"
#include "player/core/ListenerLists.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/security/SecurityDomain.h"
#include "player/util/ListRemoval.h"
#include "player/security/SecurityContext.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/BuiltinType.h"

namespace velmora {

namespace {

Atom stringAtom(String* s) { return s ? s->asAtom() : kNullStringAtom; }

// Shared by the registration counts, the count of listened types and isTouchEventType, so a name
// added or dropped here changes all of them, and with them which registrations are counted on the
// display list.
constexpr const char* kTouchTypes[] = {"touchBegin", "touchEnd",      "touchMove",    "touchOver",
                                       "touchOut",   "touchRollOver", "touchRollOut", "touchTap"};
constexpr const char* kGestureTypes[] = {"gestureZoom",         "gesturePan",         "gestureRotate",
                                         "gestureTwoFingerTap", "gesturePressAndTap", "gestureSwipe"};

// Accepts plain functions and method closures only. A null object atom carries no object to ask,
// so the null test has to come before the pointer is read for its builtin type.
bool isFunction(Atom listener) {
  if (!atomIsObject(listener) || atomIsNull(listener)) return false;
  const uint32_t type = static_cast<ScriptObject*>(atomPtr(listener))->builtinType();
  return type == kBuiltinFunction || type == kBuiltinMethodClosure;
}

}  // namespace

// The code context current at construction is kept for the object's life; creationSecurityContext
// later answers from it, not from whatever code runs at that time.
EventDispatcherObject::EventDispatcherObject(VTable* ivtable, ScriptObject* prototype)
    : PlayerScriptObject(ivtable, prototype) {
  gc::writeBarrier(&m_creationCodeContext, static_cast<PlayerCodeContext*>(core()->currentCodeContext()));
}

EventDispatcherObject::~EventDispatcherObject() {
  m_dispatchDepth = 0;
  m_recursionReported = false;
  m_allListeners = nullptr;
  // The target is a counted reference, so its count is given back here. The tables and the full
  // list are plain collected pointers and are merely cleared.
  gc::releaseRCPointer(&m_targetObject);
  m_targetObject = nullptr;
  m_tables = nullptr;
}

PlayerToplevel* EventDispatcherObject::playerToplevel() const {
  return static_cast<PlayerToplevel*>(toplevel());
}

uint32_t EventDispatcherObject::collectionStamp() const {
  return PlayerAvmCore::of(core())->collectionStamp();
}

// Null when no code context was current at construction.
player::SecurityContext* EventDispatcherObject::creationSecurityContext() const {
  return m_creationCodeContext ? m_creationCodeContext->securityContext : nullptr;
}

// Interning yields one String for each text, so comparing atoms compares the names. The type
// passed in must be interned already; an atom of an uninterned string with the same text would not
// match.
bool EventDispatcherObject::isType(Atom type, const char* name) const {
  return type == core()->internLatin1(name)->asAtom();
}

bool EventDispatcherObject::isOneOf(Atom type, std::span<const char* const> names) const {
  for (const char* name : names)
    if (isType(type, name)) return true;
  return false;
}

// Counts types, not listeners: each name adds 0 or 1. With two listeners for "touchTap" and one
// for "touchEnd" this gives 2, where countRegistrations gives 3. It asks with the filter on, so
// the access rule for loader information objects applies.
uint32_t EventDispatcherObject::countListened(std::span<const char* const> names) {
  uint32_t listened = 0;
  for (const char* name : names) listened += hasListenersFor(core()->internLatin1(name)->asAtom(), true);
  return listened;
}

// Sums the list lengths over both phases and every priority, without any access filter. lookUp
// purges each list before it is counted, so listeners known to be collected don't add to the sum.
uint32_t EventDispatcherObject::countRegistrations(std::span<const char* const> names) {
  if (!m_tables) return 0;
  uint32_t registered = 0;
  for (const char* name : names) {
    const Atom type = core()->internLatin1(name)->asAtom();
    for (auto* phase : {&m_tables->capture, &m_tables->targetBubble}) {
      for (uint32_t i = 0; i < phase->length(); ++i) {
        if (ListenerNodeList* list = lookUp((*phase)[i], type)) registered += list->count();
      }
    }
  }
  return registered;
}

uint32_t EventDispatcherObject::countTouchRegistrations() { return countRegistrations(kTouchTypes); }
uint32_t EventDispatcherObject::countGestureRegistrations() { return countRegistrations(kGestureTypes); }
uint32_t EventDispatcherObject::countTouchTypesListened() { return countListened(kTouchTypes); }
uint32_t EventDispatcherObject::countGestureTypesListened() { return countListened(kGestureTypes); }
bool EventDispatcherObject::isTouchEventType(Atom type) const { return isOneOf(type, kTouchTypes); }
bool EventDispatcherObject::isGestureEventType(Atom type) const { return isOneOf(type, kGestureTypes); }

// ---- natives ----

void EventDispatcherObject::ctor(ScriptObject* target) {
  // The target stays null when none is given, and the methods below then use this object itself
  // wherever they need the object that events are about.
  if (target) gc::writeBarrierRC(&m_targetObject, target);
}

void EventDispatcherObject::scriptAddEventListener(String* type, ScriptObject* listener, AotBool useCapture,
                                                   int32_t priority, AotBool useWeakReference) {
  // A null listener becomes the null object atom, so that the null check in addEventListener
  // reports it by argument name instead of an atom being made from a null pointer.
  addEventListener(type, listener ? listener->asAtom() : kNullObjectAtom, useCapture != 0, priority,
                   useWeakReference != 0);
}

void EventDispatcherObject::scriptRemoveEventListener(String* type, ScriptObject* listener,
                                                      AotBool useCapture) {
  removeEventListener(type, listener ? listener->asAtom() : kNullObjectAtom, useCapture != 0);
}

AotBool EventDispatcherObject::hasEventListener(String* type) {
  // The null check has to precede interning, and interning has to precede the lookup, because
  // lists are found by the identity of the type string.
  playerToplevel()->checkNullArgument(stringAtom(type), "type");
  return hasListenersFor(core()->internString(type)->asAtom(), true) ? 1 : 0;
}

AotBool EventDispatcherObject::willTrigger(String* type) {
  playerToplevel()->checkNullArgument(stringAtom(type), "type");
  return checkListenersOnPath(core()->internString(type)->asAtom(), true, nullptr) ? 1 : 0;
}

ArrayObject* EventDispatcherObject::listeners() {
  // The full list is first made by an addEventListener call that runs while the sampler is
  // sampling. Until then the answer is null, not an empty array.
  if (!m_allListeners) return nullptr;
  auto* arrayClass = static_cast<ArrayClass*>(toplevel()->builtinClassAt(kArrayClassId));
  ArrayObject* array = arrayClass->newArray(m_allListeners->count());
  uint32_t index = 0;
  while (index < m_allListeners->count()) {
    ScriptObject* live = m_allListeners->node(index)->liveListener();
    if (!live) {
      // The index stays put after a removal because the next node has moved into this place. From
      // nodes A, dead, C the second step drops the dead one, the third reads C at index 1, and the
      // array gets A and C at 0 and 1.
      m_allListeners->removeAt(index);
      continue;
    }
    array->setUintProperty(index, live->asAtom());
    ++index;
  }
  return array;
}

// ---- registration ----

bool EventDispatcherObject::addEventListener(String* type, Atom listener, bool useCapture, int32_t priority,
                                             bool useWeakReference) {
  // Checks run in a fixed order: type, then listener, then whether the listener is a function.
  // Nothing is stored until all of them and the duplicate search have passed. The result is true
  // only when a new registration was made.
  PlayerToplevel* top = playerToplevel();
  top->checkNullArgument(stringAtom(type), "type");
  top->checkNullArgument(listener, "listener");
  String* interned = core()->internString(type);
  const Atom typeAtom = interned->asAtom();
  if (!isFunction(listener))
    top->throwErrorOfClass(ErrorClass::kArgumentError, kWrongArgumentTypeError, core()->internLatin1("1"),
                           core()->internLatin1("Function"));
  // Looks for the same listener under every priority but the requested one; the list for that
  // priority is checked further down. A listener added for a type at priority 0 and again at 5
  // therefore stays at 0, and the second call returns false.
  if (findRegistration(typeAtom, useCapture, listener, nullptr, true, priority)) return false;
  // Read before anything is made, so that a call without running code
  // (SecurityError #2000) leaves no empty tables behind.
  player::ScriptPlayer* movie = top->currentScriptPlayer();
  player::SecurityContext* securityContext = top->currentSecurityContext();

  gc::GC* collector = gc();
  if (!m_tables) gc::writeBarrier(&m_tables, new (collector) EventListenerTables(collector));
  // With create set this makes the missing priority entry and type list, so the result is not
  // null.
  ListenerNodeList* list = getListenerList(typeAtom, useCapture, priority, true);

  // The node remembers who registered it: the movie lets removeListenersOfMovie find it, and the
  // security context serves the access filter in hasListenersFor and the withdrawal of broadcasts.
  auto* node = new (collector) ListenerNode(movie, securityContext);
  const Atom held = useWeakReference ? makeWeakListener(top, listener) : listener;
  // The node is marked weak only when makeWeakListener handed back a different object. If it
  // returned the listener itself, the node holds it as a strong listener.
  node->setListener(static_cast<ScriptObject*>(atomPtr(held)), held != listener);
  // The duplicate case that the search above skipped: the same listener at the same priority. The
  // node is not yet in any list, so it can be deleted directly.
  if (list->findListener(node, listener)) {
    delete node;
    return false;
  }
  list->append(node);

  registerBroadcasts(typeAtom, securityContext);
  // Registrations made before the first one under sampling are not in the full list. Once the list
  // exists, every later registration joins it, whether or not sampling goes on.
  if (!m_allListeners && core()->sampler() && core()->sampler()->sampling())
    gc::writeBarrier(&m_allListeners, new (collector) ListenerNodeList(collector, nullptr));
  if (m_allListeners) m_allListeners->append(node);
  listenersChanged(interned);
  return true;
}

bool EventDispatcherObject::removeEventListener(String* type, Atom listener, bool useCapture) {
  PlayerToplevel* top = playerToplevel();
  top->checkNullArgument(stringAtom(type), "type");
  top->checkNullArgument(listener, "listener");
  String* interned = core()->internString(type);
  const Atom typeAtom = interned->asAtom();
  uint32_t index = 0;
  // The priority is ignored here since skipPriority is false. One match is enough:
  // addEventListener refuses a second registration of a listener for the same type and phase at
  // any priority.
  ListenerNodeList* list = findRegistration(typeAtom, useCapture, listener, &index, false, 0);
  if (!list) return false;
  // Must come before withdrawBroadcasts, which keeps a frame event registered for as long as
  // hasListenersFor still finds a listener of the type.
  list->removeAt(index);
  withdrawBroadcasts(typeAtom, runningSecurityContext());
  listenersChanged(interned);
  if (m_allListeners) {
    const int64_t at = m_allListeners->indexOfListener(listener);
    if (at >= 0) m_allListeners->removeAt(uint32_t(at));
  }
  return true;
}

// Reports whether any listener of the type is left in either phase. The filter affects only target
// and bubble listeners of a loader information object; a capture listener counts at once.
// withdrawBroadcasts passes false because it needs the true state, whoever is running.
bool EventDispatcherObject::hasListenersFor(Atom type, bool filtered) {
  if (!m_tables) return false;
  for (uint32_t i = 0; i < m_tables->capture.length(); ++i) {
    ListenerNodeList* list = lookUp(m_tables->capture[i], type);
    if (list && list->count()) return true;
  }
  ScriptObject* self = m_targetObject ? m_targetObject : this;
  const bool loaderInfo =
      filtered && playerToplevel()->isInstanceOfClassId(self->asAtom(), abc::player::cls::LoaderInfo);
  for (uint32_t i = 0; i < m_tables->targetBubble.length(); ++i) {
    ListenerNodeList* list = lookUp(m_tables->targetBubble[i], type);
    // A list can outlive its last listener, so finding one proves nothing until its count is
    // checked.
    if (!list || !list->count()) continue;
    if (!loaderInfo) return true;
    // A loader's information object tells code only of listeners whose
    // registering code it may reach.
    player::SecurityContext* running = playerToplevel()->currentSecurityContext();
    for (uint32_t n = 0; n < list->count(); ++n) {
      const player::SecurityContext* registrant = list->node(n)->securityContext();
      // One reachable registrant is enough. If none at this priority can be reached, the search
      // goes on with the next priority.
      if (running && running->canAccess(registrant, 1)) return true;
    }
  }
  return false;
}

// ---- broadcast registrations ----

namespace {

// The count of a type the player keeps an array for, and the array.
struct Broadcast {
  // Both pointers are set or both are null; callers test the count alone.
  uint32_t* count = nullptr;
  player::ListenerLists::Refs* array = nullptr;
};

// Gives a pair only for "activate" and "deactivate", and only once the tables exist, since the
// counts live in them. A dispatcher that is, or stands in for, a native window gets none.
Broadcast playerBroadcast(EventDispatcherObject* self, Atom type) {
  EventListenerTables* tables = self->tables();
  if (!tables) return {};
  AvmCore* core = self->core();
  const bool activate = type == core->internLatin1("activate")->asAtom();
  if (!activate && type != core->internLatin1("deactivate")->asAtom()) return {};
  ScriptObject* object = self->targetObject() ? self->targetObject() : self;
  auto* top = static_cast<PlayerToplevel*>(self->toplevel());
  if (top->isInstanceOfClassId(object->asAtom(), abc::player::cls::NativeWindow)) return {};
  PlayerAvmCore& avm = *PlayerAvmCore::of(core);
  return activate ? Broadcast{&tables->activateCount, &avm.parts().listeners.activate()}
                  : Broadcast{&tables->deactivateCount, &avm.parts().listeners.deactivate()};
}

// Compares contexts by identity; -1 means absent.
int64_t indexOfContext(const gc::PointerList<player::SecurityContext*>& contexts,
                       const player::SecurityContext* context) {
  for (uint32_t i = 0; i < contexts.length(); ++i)
    if (contexts[i] == context) return i;
  return -1;
}

}  // namespace

// Runs once for each new registration, after the node is in its list. Each kind of type has its
// own bookkeeping: uncaught errors, touch and gesture types count every registration, while
// activate and deactivate enter the player's array only with the first one.
void EventDispatcherObject::registerBroadcasts(Atom type, player::SecurityContext* context) {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  if (isType(type, "uncaughtError")) playerCore->addUncaughtErrorListener();
  player::DisplayList* list = displayList();
  if (list && isTouchEventType(type)) list->countTouchListener(true);
  else if (list && isGestureEventType(type)) list->countGestureListener(true);
  const Broadcast b = playerBroadcast(this, type);
  // Only the step from 0 to 1 adds this object. Two "activate" listeners leave a count of 2 and
  // one array entry; the first removal brings the count to 1 and the second, at 0, takes the entry
  // out.
  if (b.count && (*b.count)++ == 0) player::ListenerLists::add(*b.array, this);
  // "allComplete" is a debugger's event, heard only by local-trusted code.
  if (isType(type, "allComplete") && playerCore->debugger() && context &&
      context->sandboxType() == player::kSandboxLocalTrusted)
    playerCore->addAllCompleteListener(this);
  ScriptObject* self = m_targetObject ? m_targetObject : this;
  // Only display objects hear the frame events and "render".
  if (!playerToplevel()->isInstanceOfClassId(self->asAtom(), abc::player::cls::DisplayObject)) return;
  if (isType(type, "render")) {
    if (list) {
      // On a display list the render listener is registered at once. Off it, the context is
      // parked, once for each distinct context, until registerPendingRenderListeners hands it over
      // on insertion.
      list->addRenderListener(renderNode(), context);
    } else if (indexOfContext(m_tables->pendingRenderContexts, context) < 0) {
      m_tables->pendingRenderContexts.add(context);
    }
    return;
  }
  const uint32_t frameEvent = playerCore->frameEventOf(type);
  // kFrameEventCount stands for a type that is not a frame event.
  if (frameEvent != PlayerAvmCore::kFrameEventCount) playerCore->addFrameListener(list, frameEvent, self);
}

void EventDispatcherObject::withdrawBroadcasts(Atom type, player::SecurityContext* context) {
  PlayerAvmCore* playerCore = PlayerAvmCore::of(core());
  if (isType(type, "uncaughtError")) playerCore->removeUncaughtErrorListener();
  player::DisplayList* list = displayList();
  if (list && isTouchEventType(type)) list->countTouchListener(false);
  else if (list && isGestureEventType(type)) list->countGestureListener(false);
  const Broadcast b = playerBroadcast(this, type);
  // The test for a positive count keeps the unsigned value from wrapping when there is nothing
  // left to withdraw.
  if (b.count && *b.count > 0 && --*b.count == 0) player::ListenerLists::remove(*b.array, this);
  ScriptObject* self = m_targetObject ? m_targetObject : this;
  if (isType(type, "render")) {
    if (!playerToplevel()->isInstanceOfClassId(self->asAtom(), abc::player::cls::DisplayObject)) return;
    if (list) {
      list->removeRenderListener(renderNode(), context);
    } else if (m_tables) {
      const int64_t at = indexOfContext(m_tables->pendingRenderContexts, context);
      if (at >= 0) player::removeListEntry(m_tables->pendingRenderContexts, uint32_t(at));
    }
    return;
  }
  const uint32_t frameEvent = playerCore->frameEventOf(type);
  // The object stays registered for a frame event while any listener for it remains, in either
  // phase or at any priority. The query is unfiltered, so the access rights of the running code
  // cannot change the outcome.
  if (frameEvent == PlayerAvmCore::kFrameEventCount || hasListenersFor(type, false)) return;
  playerCore->removeFrameListener(list, frameEvent, self);
}

player::SecurityContext* EventDispatcherObject::runningSecurityContext() const {
  // currentSecurityContext raises an error when no code is running, so the code context is tested
  // first and null is returned instead. This lets a removal go through without running code.
  return playerToplevel()->currentCodeContext() ? playerToplevel()->currentSecurityContext() : nullptr;
}

void EventDispatcherObject::registerPendingRenderListeners(EventDispatcherObject* object,
                                                           player::SObject* node) {
  // Works through the children first, then the object itself. The object and the node are passed
  // separately because the children are found through display nodes, while the parked contexts
  // belong to script objects.
  if (!object) return;
  PlayerAvmCore* playerCore = PlayerAvmCore::of(object->core());
  // A null node registers the object's own contexts only.
  for (player::SObject* child = node ? node->firstChild() : nullptr; child; child = child->nextSibling()) {
    ScriptObject* childObject = playerCore->operations().scriptObjectOf(*playerCore, child);
    if (childObject && object->playerToplevel()->isInstanceOfClassId(childObject->asAtom(),
                                                                     abc::player::cls::EventDispatcher))
      registerPendingRenderListeners(static_cast<EventDispatcherObject*>(childObject), child);
  }
  EventListenerTables* tables = object->m_tables;
  // Without tables nothing was ever parked. Without a display list the contexts stay parked for a
  // later insertion.
  player::DisplayList* list = tables ? object->displayList() : nullptr;
  if (!list) return;
  for (uint32_t i = 0; i < tables->pendingRenderContexts.length(); ++i)
    list->addRenderListener(object->renderNode(), tables->pendingRenderContexts[i]);
  // Emptied after the handover, so that inserting the same object again does not register these
  // contexts twice.
  tables->pendingRenderContexts.truncate(0);
}

void EventDispatcherObject::listenersChanged(String*) {}

// With this null answer registerBroadcasts skips the touch and gesture counts and parks render
// contexts.
player::DisplayList* EventDispatcherObject::displayList() { return nullptr; }

// ---- lookups ----

ListenerNodeList* EventDispatcherObject::lookUp(ListenerPriorityEntry* entry, Atom type) {
  // Every search for a type passes through here, so callers see a list already purged for the
  // current collection stamp. The list returned may be empty. When the full list exists it is
  // purged too, even if the entry has no list for the type.
  ListenerNodeList* list = entry->find(static_cast<String*>(atomPtr(type)));
  if (!list && !m_allListeners) return nullptr;
  const uint32_t stamp = collectionStamp();
  if (list) list->purgeDeadListeners(stamp);
  if (m_allListeners) m_allListeners->purgeDeadListeners(stamp);
  return list;
}

ListenerNodeList* EventDispatcherObject::getListenerList(Atom type, bool capture, int32_t priority,
                                                         bool create) {
  // Without create, null is returned at the first missing level: tables, phase, priority entry or
  // type list. With create the last three are made on demand, but the tables must already exist.
  if (!m_tables) return nullptr;
  ListenerPhaseList& phase = m_tables->phase(capture);
  if (phase.capacity() == 0) {
    if (!create) return nullptr;
    phase.ensureCapacity(1);
  }
  // Entries are kept in ascending priority, one for each value. With entries 0 and 10, a request
  // for 5 stops at index 1; the entry there has priority 10, so a new one is inserted, giving 0,
  // 5, 10.
  uint32_t at = 0;
  while (at < phase.length() && phase[at]->priority() < priority) ++at;
  ListenerPriorityEntry* entry =
      at < phase.length() && phase[at]->priority() == priority ? phase[at] : nullptr;
  if (!entry) {
    if (!create) return nullptr;
    entry = new (gc()) ListenerPriorityEntry(gc(), priority);
    phase.insert(at, entry);
  }
  ListenerNodeList* list = lookUp(entry, type);
  if (!list) {
    if (!create) return nullptr;
    list = entry->add(static_cast<String*>(atomPtr(type)));
  }
  return list;
}

// Searches one phase across its priorities and returns the list holding the listener, or null. The
// index, when asked for, is its place in that list and holds only until the list changes, so it
// should be used at once.
ListenerNodeList* EventDispatcherObject::findRegistration(Atom type, bool capture, Atom listener,
                                                          uint32_t* index, bool skipPriority,
                                                          int32_t priority) {
  if (!m_tables) return nullptr;
  ListenerPhaseList& phase = m_tables->phase(capture);
  for (uint32_t i = 0; i < phase.length(); ++i) {
    ListenerPriorityEntry* entry = phase[i];
    if (skipPriority && entry->priority() == priority) continue;
    ListenerNodeList* list = lookUp(entry, type);
    if (!list) continue;
    const int64_t at = list->indexOfListener(listener);
    if (at < 0) continue;
    if (index) *index = uint32_t(at);
    return list;
  }
  return nullptr;
}

// ---- bulk removal ----

void EventDispatcherObject::removeListenersOfMovie(player::ScriptPlayer* movie) {
  // Takes out every registration the movie made on this object, at all priorities and in both
  // phases, and leaves those of other movies in place.
  const uint32_t stamp = collectionStamp();
  // A registration removed with its movie takes its side effects along, as
  // a removal by script would: a count left behind would keep the core
  // offering uncaught errors to listeners that no longer exist.
  auto removeFrom = [&](ListenerNodeList* list, bool registered) {
    list->purgeDeadListeners(stamp);
    // Counts down because a removal shifts only the nodes after it, which have been visited
    // already.
    for (uint32_t i = list->count(); i-- > 0;) {
      if (!list->node(i)->registeredBy(movie)) continue;
      // Read before removeAt, since the node may not be reachable through the list afterwards.
      player::SecurityContext* context = list->node(i)->securityContext();
      list->removeAt(i);
      if (registered) withdrawBroadcasts(list->type()->asAtom(), context);
    }
  };
  if (m_tables) {
    for (bool capture : {true, false}) {
      ListenerPhaseList& phase = m_tables->phase(capture);
      for (uint32_t i = 0; i < phase.length(); ++i)
        for (uint32_t l = 0; l < phase[i]->listCount(); ++l) removeFrom(phase[i]->listAt(l), true);
    }
  }
  // The nodes here are the ones in the tables, whose side effects were withdrawn above; doing it
  // again would count them twice. This list was also made with a null type, so there would be no
  // type to withdraw.
  if (m_allListeners) removeFrom(m_allListeners, false);
}

void EventDispatcherObject::releaseAllListeners() {
  if (m_tables) {
    // Every registration's side effects are undone before the tables go
    // (the uncaught-error count with them, for the reason above).
    for (bool capture : {true, false}) {
      ListenerPhaseList& phase = m_tables->phase(capture);
      for (uint32_t i = 0; i < phase.length(); ++i) {
        for (uint32_t l = 0; l < phase[i]->listCount(); ++l) {
          ListenerNodeList* list = phase[i]->listAt(l);
          for (uint32_t n = 0; n < list->count(); ++n)
            withdrawBroadcasts(list->type()->asAtom(), list->node(n)->securityContext());
        }
      }
    }
    // withdrawBroadcasts finds the activate and deactivate counts in the tables, so the pointer
    // may be cleared only after the loops.
    gc::writeBarrier(&m_tables, static_cast<EventListenerTables*>(nullptr));
  }
  gc::writeBarrier(&m_allListeners, static_cast<ListenerNodeList*>(nullptr));
}

// An estimate built from the number of entries and lists; the listeners inside the lists are not
// added. With 8-byte pointers, a phase of two entries holding 3 and 1 lists adds 4 * 2 + 4 = 12,
// then 20 + 48 and 20 + 16, 116 in all. A phase that never reserved room adds nothing.
uint64_t EventDispatcherObject::byteSize() const {
  uint64_t size = PlayerScriptObject::byteSize();
  if (!m_tables) return size;
  for (bool capture : {true, false}) {
    const ListenerPhaseList& phase = capture ? m_tables->capture : m_tables->targetBubble;
    if (phase.capacity() == 0) continue;
    size += 4 * uint64_t(phase.length()) + 4;
    for (uint32_t i = 0; i < phase.length(); ++i)
      size += 20 + uint64_t(phase[i]->listCount()) * 2 * sizeof(void*);
  }
  return size;
}

// ---- class object ----

ScriptObject* EventDispatcherClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<EventDispatcherObject>(ivtable, ivtable, prototype);
}

// ---- insertions by the display list ----

void PendingRenderInsertions::subtreeInserted(player::DisplayList* list, player::SObject* node) {
  if (!node) return;
  // A node's script object is a classic one in classic content.
  if (auto* object = dynamic_cast<EventDispatcherObject*>(node->getScriptObject())) {
    // From here the recursion goes on inside registerPendingRenderListeners, which covers the
    // whole subtree, so descending here as well would visit it twice.
    EventDispatcherObject::registerPendingRenderListeners(object, node);
    return;
  }
  // Reached when the node has no script object or one of another kind. Its children may still be
  // dispatchers with parked contexts, so the search continues below it.
  for (player::SObject* child = node->firstChild(); child; child = child->nextSibling())
    subtreeInserted(list, child);
}

}  // namespace velmora
