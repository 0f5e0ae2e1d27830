// EventDispatcherObject, the native base of every dispatching player
// object, and its class object. This is the dispatcher's listener
// registry: the tables made with the first listener, the script operations
// addEventListener, removeEventListener, hasEventListener, willTrigger and
// the listeners getter, the rules for duplicates and priorities, the lazy
// purge of collected weak listeners, and the removal of a movie's
// listeners. The event flow walks these tables through lookUp.
//
// Invariants: a listener is registered at most once per type and phase
// (at its first priority); counts never go below zero, since only a found
// registration is removed; a refused call changes nothing.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "binding/core/PlayerClassClosure.h"
#include "binding/core/PlayerErrors.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/SignatureArguments.h"
#include "binding/events/EventClasses.h"
#include "binding/events/ListenerRegistry.h"
#include "gc/roots/GCWeakRef.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/String.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
class DisplayList;
class SObject;
struct GestureInfo;
struct KeyEventRecord;
struct TouchEventInfo;
}  // namespace player

namespace velmora {

class ArrayObject;
class PlayerCodeContext;
class PlayerToplevel;

// The propagation path of one event, fixed before its flow: weak
// references to the script objects of the target's display node and its
// ancestors, the target's own first. The caller owns it for the dispatch;
// objects collected meanwhile read as null and are skipped.
//
// The first kFirstCapacity references live in the path itself, so a path
// on the stack costs no allocation; longer paths go on in a collected list.
// Nothing but the stack scan keeps the references and that list alive:
// a path lives on the stack (or in memory the collector scans), never on
// the C++ heap.
class EventPropagationPath {
 public:
  static constexpr uint32_t kFirstCapacity = 32;
  explicit EventPropagationPath(gc::GC* gc) : m_more(gc) {}
  EventPropagationPath(const EventPropagationPath&) = delete;
  EventPropagationPath& operator=(const EventPropagationPath&) = delete;
  void append(ScriptObject* object);
  // Appends a weak reference the caller holds already.
  void appendWeak(gc::GCWeakRef* ref) {
    if (m_length < kFirstCapacity) m_first[m_length++] = ref;
    else appendToList(ref);
  }
  uint32_t length() const { return m_length; }
  // The entry's object, or null when it was collected.
  ScriptObject* at(uint32_t index) const {
    const gc::GCWeakRef* ref = index < kFirstCapacity ? m_first[index] : m_more[index - kFirstCapacity];
    return static_cast<ScriptObject*>(ref->get());
  }

 private:
  void appendToList(gc::GCWeakRef* ref);

  uint32_t m_length = 0;
  gc::GCWeakRef* m_first[kFirstCapacity];
  gc::PointerList<gc::GCWeakRef*> m_more;  // the entries from kFirstCapacity on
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
  // refused nested flow once the player's maximum recursion depth (a
  // movie's script-limits tag sets it; kMaxDispatchDepth until then) run
  // through the dispatcher; later refusals of the episode are silent.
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
  // Nested flows one dispatcher admits at once while no movie sets the
  // player's maximum recursion depth.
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
    return dispatchMadeEventPastGate(type, static_cast<MakeAndDispatch&&>(makeAndDispatch));
  }
  // The same course for a member that found the gate open already.
  template <class MakeAndDispatch>
  bool dispatchMadeEventPastGate(String* type, MakeAndDispatch&& makeAndDispatch) {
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
  // event, native caches and weak tables included, counts its reference):
  // destroyed, its memory is kept for its class's next event when the
  // class asks for it (SpareInstances), else freed; whether it was.
  static bool freeIfUnkept(EventObject* event);

  // ---- the members with steps of their own (EventBuilders.cpp) ----
  // Each returns whether a listener prevented the default (false when
  // nothing went out); the pointer and key members set *dispatched when an
  // event went out. The pointer members need an InteractiveObject; a
  // related object must be one too, and one whose code and the target's
  // may not reach each other both ways arrives as null, the event marked
  // "isRelatedObjectInaccessible".
  // The dispatcher (or its target object) is a DisplayObject on the stage.
  bool isDisplayObjectOnStage();
  // Writes the truth value into the event's public property when reading
  // it succeeds with a defined value; script errors are swallowed.
  void setEventFlagIfPresent(EventObject* event, const char* name, bool value);
  // A stage point in twips, truncated to whole twips, in the dispatcher's
  // own space, pixels (twips / 20); the point unchanged without a node.
  void globalToLocal(double stageX, double stageY, double* localX, double* localY);
  // Serves a script's update-after-event request: the view of the
  // dispatcher's display list (with mainListToo, else the player's main
  // one) redraws at once; the request is cleared either way.
  void updateAfterEvent(bool mainListToo);
  // Stage point in twips. The player keeps no button state of its own:
  // buttonDown is what the host's view reports (none: up).
  bool dispatchMouseEvent(String* type, bool bubbles, bool cancelable, double stageX, double stageY,
                          ScriptObject* related, int32_t delta, int32_t clickCount, bool* dispatched,
                          bool buttonDown = false);
  bool dispatchTouchEvent(String* type, bool bubbles, bool cancelable, const player::TouchEventInfo& touch,
                          ScriptObject* related, bool* dispatched);
  // One event per phase bit of the record (begin, update, end, all in that
  // order), one with a null phase for an empty set.
  bool dispatchGestureEvent(String* type, bool bubbles, bool cancelable, const player::GestureInfo& gesture,
                            bool* dispatched);
  bool dispatchKeyboardEvent(String* type, bool bubbles, bool cancelable, uint32_t charCode, uint32_t keyCode,
                             uint32_t keyLocation, bool* dispatched);
  // direction null: the event's own default.
  bool dispatchFocusEvent(String* type, bool bubbles, bool cancelable, ScriptObject* related,
                          uint32_t keyCode, String* direction);
  // The key record the text came from, when given, is copied to the event.
  bool dispatchTextEvent(String* type, bool bubbles, bool cancelable, String* text,
                         const player::KeyEventRecord* key = nullptr);
  bool dispatchTimerEvent(String* type, bool bubbles, bool cancelable);
  // A plain Event to the object and then, in pre-order, to the script
  // object of every node below the node ("addedToStage", "removedFromStage").
  static void dispatchSimpleEventToSubtree(EventDispatcherObject* object, String* type, bool bubbles,
                                           bool cancelable, player::SObject* node);
  // OutputProgressEvent for "outputProgress", else ProgressEvent.
  bool dispatchProgressEvent(String* type, bool bubbles, bool cancelable, uint64_t bytesLoaded,
                             uint64_t bytesTotal);
  // Refused only while the core is torn down or the player quits or shuts down.
  bool dispatchStageOrientationEvent(String* type, bool bubbles, bool cancelable, String* before,
                                     String* after);
  // The members of the builders' common course alone, each with the event
  // class's own arguments after type, bubbles and cancelable.
  // An HTTPStatusEvent with the status only.
  bool dispatchStatusCodeEvent(String* type, bool bubbles, bool cancelable, int32_t status);
  bool dispatchDataEvent(String* type, bool bubbles, bool cancelable, const char* data);
  // A shared object's change list.
  bool dispatchSyncEvent(String* type, bool bubbles, bool cancelable, ArrayObject* changeList);
  bool dispatchSampleDataEvent(String* type, bool bubbles, bool cancelable, double position,
                               ScriptObject* data);
  // A shader job's targets: bitmap data, byte array, Number vector.
  bool dispatchShaderEvent(String* type, bool bubbles, bool cancelable, ScriptObject* bitmapData,
                           ScriptObject* byteArray, ScriptObject* vector);
  bool dispatchServerSocketConnectEvent(String* type, bool bubbles, bool cancelable, ScriptObject* socket);
  bool dispatchDatagramSocketDataEvent(String* type, bool bubbles, bool cancelable, String* srcAddress,
                                       int32_t srcPort, String* dstAddress, int32_t dstPort,
                                       ScriptObject* data);
  bool dispatchDNSResolverEvent(String* type, bool bubbles, bool cancelable, String* host,
                                ScriptObject* resourceRecords);
  bool dispatchAccelerometerEvent(String* type, bool bubbles, bool cancelable, double timestamp,
                                  double accelerationX, double accelerationY, double accelerationZ);
  // The eight Numbers of a position report, in the event's argument order.
  struct GeolocationReport {
    double latitude = 0, longitude = 0, altitude = 0, horizontalAccuracy = 0, verticalAccuracy = 0, speed = 0,
           heading = 0, timestamp = 0;
  };
  bool dispatchGeolocationEvent(String* type, bool bubbles, bool cancelable, const GeolocationReport& report);
  // A response's status, URL and header text through the dispatcher's
  // compiled dispatchHttpStatusEvent, run under its code's context; its
  // errors are dropped.
  void dispatchHttpStatusEvent(int32_t status, String* responseUrl, String* headers);

  // ---- error and status members (ErrorEvents.cpp) ----
  // Without a reachable listener each reports the event as unhandled: the
  // "Unhandled" line is built, the event is offered to the uncaught-error
  // listeners, and the line is printed while it stays unhandled.
  // No event at all for a null text.
  bool dispatchErrorEvent(String* type, bool bubbles, bool cancelable, String* text, int32_t id);
  // The text is the error's message.
  bool dispatchErrorEventById(String* type, bool bubbles, bool cancelable, int32_t id);
  // With a debugger, a non-empty URL follows the text after " URL: ".
  bool dispatchIOErrorEvent(String* type, bool bubbles, bool cancelable, int32_t id, String* url);
  // "securityError", neither bubbling nor cancelable; the message of the
  // id with its arguments.
  bool dispatchSecurityErrorEvent(int32_t id, String* first = nullptr, String* second = nullptr,
                                  String* third = nullptr);
  // The text names the dispatcher's class and the callback (message 2095).
  bool dispatchAsyncErrorEvent(String* type, bool bubbles, bool cancelable, const char* callback, Atom error);
  // Reported only at level "error".
  bool dispatchStatusEvent(String* type, bool bubbles, bool cancelable, const char* code, const char* level);
  bool dispatchNetStatusEvent(String* type, bool bubbles, bool cancelable, ScriptObject* info);
  // The error's message with its arguments: "Error #" and the id, with a
  // debugger followed by ": " and the filled text.
  std::string playerErrorText(int32_t id, const PlayerErrorArguments& arguments = {});
  // The "uncaughtError" listeners of this uncaughtErrorEvents dispatcher for
  // the event's phase, whatever the event's type: no security filter, a
  // listener's error dropped, the stop-immediate flag tested after every
  // node (UncaughtErrorFlow.h).
  void invokeUncaughtErrorListeners(EventObject* event);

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
  // create, the phase list, entry and list are made as needed.
  ListenerNodeList* getListenerList(Atom type, bool capture, int32_t priority, bool create);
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
  // The registrations of the touch and of the gesture types (each listener
  // and phase once), as the display list counts them while the object is
  // on it.
  uint32_t countTouchRegistrations();
  uint32_t countGestureRegistrations();
  bool isTouchEventType(Atom type) const;
  bool isGestureEventType(Atom type) const;
  // When a subtree holding the node joins a display list: the children's
  // script objects first (recursively), then each render context the
  // object kept while on no list is registered with the list, in order,
  // and the pending contexts are dropped. A null node stands for the
  // object alone (a script object made for a node already on a list).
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
  uint32_t countRegistrations(std::span<const char* const> names);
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
