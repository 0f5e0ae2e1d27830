// EventDispatcherObject, the native base of every dispatching player
// object, and its class object. This is the dispatcher's listener
// registry: the tables made with the first listener, the script operations
// addEventListener, removeEventListener, hasEventListener, willTrigger and
// the listeners getter, the rules for duplicates and priorities, the lazy
// purge of collected weak listeners, and the removal of a movie's
// listeners. The event flow walks these tables through getListenerList.
//
// Invariants: a listener is registered at most once per type and phase
// (at its first priority); counts never go below zero, since only a found
// registration is removed; a refused call changes nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "player/classes/core/PlayerClassClosure.h"
#include "player/classes/core/PlayerToplevel.h"
#include "player/classes/core/SignatureArguments.h"
#include "player/classes/events/EventClasses.h"
#include "player/classes/events/ListenerRegistry.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/String.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
class DisplayList;
class SObject;
}  // namespace player

namespace gc {
class GCWeakRef;
}

namespace velmora {

class ArrayObject;
class PlayerCodeContext;
class PlayerToplevel;

// The propagation path of one event, fixed before its flow: weak
// references to the script objects of the target's display node and its
// ancestors, the target's own first. The caller owns it for the dispatch;
// objects collected meanwhile read as null and are skipped.
class EventPropagationPath {
 public:
  static constexpr uint32_t kFirstCapacity = 32;
  explicit EventPropagationPath(gc::GC* gc) : m_entries(gc) {}
  void append(ScriptObject* object);
  uint32_t length() const { return m_entries.length(); }
  // The entry's object, or null when it was collected.
  ScriptObject* at(uint32_t index) const;

 private:
  gc::PointerList<gc::GCWeakRef*> m_entries;
};

class EventDispatcherObject : public PlayerScriptObject {
 public:
  // Records the running code's context as the creation context.
  EventDispatcherObject(VTable* ivtable, ScriptObject* prototype);
  ~EventDispatcherObject() override;

  // ---- the natives of EventDispatcher ----
  // The constructor's native part: a non-null target becomes the target object.
  void ctor(ScriptObject* target);
  void scriptAddEventListener(String* type, ScriptObject* listener, AotBool useCapture, int32_t priority,
                              AotBool useWeakReference);
  void scriptRemoveEventListener(String* type, ScriptObject* listener, AotBool useCapture);
  AotBool hasEventListener(String* type);
  // Whether a dispatch of the type would call anybody on the dispatcher's
  // path (checkListenersOnPath).
  AotBool willTrigger(String* type);
  // The all-listeners list as a new Array, or null without one.
  ArrayObject* listeners();
  // Dispatches the event along the dispatcher's path; true unless a
  // listener prevented the default. TypeError #2007 for a null event; an
  // event that already has a target is not dispatched (true).
  AotBool dispatchEventFunction(ScriptObject* event);

  // ---- the virtual operations, in slot order ----
  // Registers a listener: TypeError #2007 for a null type or listener,
  // ArgumentError #2005 for a listener that is no Function; false for a
  // duplicate or a listener registered for the type and phase at another
  // priority.
  virtual bool addEventListener(String* type, Atom listener, bool useCapture, int32_t priority,
                                bool useWeakReference);
  // False when nothing was registered.
  virtual bool removeEventListener(String* type, Atom listener, bool useCapture);
  virtual bool hasListenersFor(Atom type, bool filtered);
  // Called after every successful add and remove.
  virtual void listenersChanged(String* type);
  virtual player::DisplayList* displayList();
  // The display node whose "render" registrations the dispatcher makes;
  // null for a dispatcher that is no display object.
  virtual player::SObject* renderNode() { return nullptr; }
  // The flow: capture over the path from its outermost entry down to entry
  // 1, the target, then, for a bubbling event, back up. A target that is
  // no display object gets only the target phase. Error #2094 for the first
  // refused nested flow once kMaxDispatchDepth run through the dispatcher;
  // later refusals of the episode are silent.
  virtual void dispatchThroughPath(EventObject* event, EventPropagationPath* path);
  // Calls the listeners of the event's current phase, highest priority
  // first, each list's nodes in registration order. A listener's error is
  // reported as uncaught and the walk goes on; only the uncatchable
  // timeout leaves. filtered: a listener whose code may not reach the
  // target's is skipped while the event is away from its target.
  virtual void invokeListeners(EventObject* event, bool filtered);
  // Fills the path of a display object; a plain dispatcher has none.
  virtual void buildPropagationPath(EventPropagationPath* path);

  // ---- what the event code uses ----
  // Nested flows one dispatcher admits at once.
  static constexpr uint16_t kMaxDispatchDepth = 256;
  // Whether events may reach script now: the core lives, the player is
  // neither quitting nor shutting down, the collector is not sweeping.
  bool canDispatchEvents() const;
  // Whether anybody on the event's way listens for the type; the path is
  // left in the caller's list when one is given.
  bool checkListenersOnPath(Atom type, bool filtered, EventPropagationPath* path);
  // The flow, and whether the default was prevented (nothing for no event).
  void dispatchWithPath(EventObject* event, EventPropagationPath* path, bool* defaultPrevented);
  uint16_t dispatchDepth() const { return m_dispatchDepth; }

  // ---- the native event builders ----
  // The event of the player class, constructed with the signature's
  // arguments; null when the class is missing or nothing was made.
  template <SignatureLetters Letters, class... Args>
  EventObject* constructEventById(uint32_t classId, Args... args) {
    ClassClosure* cls = playerToplevel()->getClassById(classId);
    if (!cls) return nullptr;
    return static_cast<EventObject*>(playerToplevel()->constructWithSignature<Letters>(cls, args...));
  }
  // Constructs the event and, when made, runs the flow; an event that no
  // counted reference holds afterwards is freed at once.
  template <SignatureLetters Letters, class... Args>
  void constructAndDispatch(EventPropagationPath* path, bool* defaultPrevented, uint32_t classId,
                            Args... args) {
    EventObject* event = constructEventById<Letters>(classId, args...);
    if (!event) return;
    dispatchWithPath(event, path, defaultPrevented);
    freeIfUnkept(event);
  }
  // The builders' common course: nothing while events may not reach
  // script or nobody on the way listens for the type (no event made);
  // else the event is built and dispatched, and an error escaping the
  // construction or the flow is reported as uncaught. Whether a listener
  // prevented the default.
  template <SignatureLetters Letters, class... Args>
  bool dispatchNativeEvent(uint32_t classId, String* type, Args... args) {
    return dispatchMadeEvent(type, [&](EventPropagationPath* path, bool* prevented) {
      constructAndDispatch<Letters>(path, prevented, classId, type, args...);
    });
  }
  // The builders' course around a maker that builds the event and runs
  // the flow over the path it is given.
  template <class MakeAndDispatch>
  bool dispatchMadeEvent(String* type, MakeAndDispatch&& makeAndDispatch) {
    if (!canDispatchEvents()) return false;
    EventPropagationPath path(gc());
    if (!checkListenersOnPath(type->asAtom(), false, &path)) return false;
    bool prevented = false;
    runProtected(
        core(), [&] { makeAndDispatch(&path, &prevented); },
        [&](Exception* exception) { reportEscapedError(exception); });
    return prevented;
  }
  // An event of a class whose compiled constructor only hands its three
  // arguments to Event's native part (Event itself, TimerEvent): built as
  // that constructor builds it, without a call into compiled code.
  EventObject* newSimpleEvent(uint32_t classId, String* type, bool bubbles, bool cancelable);
  // The full flow of such an event to this dispatcher (dispatchNativeEvent's
  // course); whether a listener prevented the default.
  bool dispatchSimpleEvent(uint32_t classId, String* type, bool bubbles, bool cancelable);
  // A plain Event of the type at target only (no capture or bubble phase),
  // with the given target (null: this dispatcher); errors reported.
  void dispatchBroadcastEvent(String* type, ScriptObject* target = nullptr);
  // Frees an event whose count shows no counted holder (every holder of an
  // event, native caches and weak tables included, counts its reference);
  // whether it was freed.
  static bool freeIfUnkept(EventObject* event);

  // ---- unhandled error and status events ----
  // The line of an event nobody listened for: an ErrorEvent's "Unhandled"
  // message naming its type and " text=" its text; a StatusEvent or
  // NetStatusEvent at level "error": the message naming the class and
  // " level=error, code=" the code. Empty for any other event.
  std::string unhandledEventText(EventObject* event);
  // The "Unhandled" message naming the class or type, then " text=" and
  // the text when it is a string.
  std::string unhandledErrorLine(String* name, Atom text);
  // At level "error" only: the message naming the class, then
  // " level=error, code=" and the code when it is a string; else empty.
  std::string unhandledStatusLine(const char* className, Atom level, Atom code);
  // Reports an event nobody listened for by its line (reads and offer
  // inside a frame that swallows their errors).
  void reportUnhandledEvent(EventObject* event);
  // A non-empty line is offered with the event to the uncaught-error
  // listeners and printed while the event stays unhandled.
  void reportUnhandledLine(EventObject* event, const std::string& line);
  // True while the event stays unhandled: no uncaught-error listener in
  // the core, no creation context, or none prevented its default.
  bool offerUnhandledErrorEvent(EventObject* event);
  // The list of the interned type in one phase at one priority; with
  // create, the phase list, entry and list are made as needed; with
  // snapshot, a list of two or more nodes comes back as a private copy.
  ListenerNodeList* getListenerList(Atom type, bool capture, int32_t priority, bool create, bool snapshot);
  // The list holding a node of the listener for the type and phase, its
  // index in *index; an entry at the given priority is skipped when
  // skipPriority is set. Null when none.
  ListenerNodeList* findRegistration(Atom type, bool capture, Atom listener, uint32_t* index,
                                     bool skipPriority, int32_t priority);
  // Removes every node registered by code of the movie.
  void removeListenersOfMovie(player::ScriptPlayer* movie);
  // Drops every registration and the tables.
  void releaseAllListeners();
  uint64_t byteSize() const override;
  // How many of the eight touch or six gesture types have a listener, as
  // hasEventListener answers.
  uint32_t countTouchTypesListened();
  uint32_t countGestureTypesListened();
  bool isTouchEventType(Atom type) const;
  bool isGestureEventType(Atom type) const;
  // When a subtree holding the node joins a display list: the children's
  // script objects first (recursively), then each render context the
  // object kept while on no list is registered with the list, in order,
  // and the pending contexts are dropped.
  static void registerPendingRenderListeners(EventDispatcherObject* object, player::SObject* node);

  ScriptObject* targetObject() const { return m_targetObject; }
  EventListenerTables* tables() const { return m_tables; }
  ListenerNodeList* allListeners() const { return m_allListeners; }
  PlayerCodeContext* creationCodeContext() const { return m_creationCodeContext; }
  player::SecurityContext* creationSecurityContext() const;

 private:
  PlayerToplevel* playerToplevel() const;
  uint32_t collectionStamp() const;
  // The entry's list of the type, purged; the all-listeners list purged too.
  ListenerNodeList* lookUp(ListenerPriorityEntry* entry, Atom type);
  void reportEscapedError(Exception* exception);
  // One listener's call with the event, its code context current.
  void callListener(ScriptObject* listener, EventObject* event);
  // The capture or bubble phase over entries [1, length) of the path; false
  // when a stop flag ended the flow.
  bool walkPath(EventObject* event, EventPropagationPath* path, bool outwards);
  bool isType(Atom type, const char* name) const;
  bool isOneOf(Atom type, std::span<const char* const> names) const;
  uint32_t countListened(std::span<const char* const> names);
  // The side effects that registering some types has on the player: the
  // core's uncaught-error count and the player's activate and deactivate
  // arrays (a NativeWindow keeps to its own). Counts go from 0 to 1 with
  // the array entry and back, and never below zero.
  void registerBroadcasts(Atom type, player::SecurityContext* context);
  void withdrawBroadcasts(Atom type, player::SecurityContext* context);
  // The running code's security context, null when no code runs.
  player::SecurityContext* runningSecurityContext() const;

  ScriptObject* m_targetObject = nullptr;  // counted
  EventListenerTables* m_tables = nullptr;
  PlayerCodeContext* m_creationCodeContext = nullptr;
  uint16_t m_dispatchDepth = 0;
  bool m_recursionReported = false;
  ListenerNodeList* m_allListeners = nullptr;
};

class EventDispatcherClass : public PlayerClassClosure {
 public:
  explicit EventDispatcherClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
