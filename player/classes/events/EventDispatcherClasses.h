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

#include "player/classes/core/PlayerClassClosure.h"
#include "player/classes/events/ListenerRegistry.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
class DisplayList;
}

namespace velmora {

class ArrayObject;
class PlayerCodeContext;
class PlayerToplevel;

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
  // Whether a dispatch of the type would call anybody: the dispatcher's
  // own listeners (the display path joins when the flow is built).
  AotBool willTrigger(String* type);
  // The all-listeners list as a new Array, or null without one.
  ArrayObject* listeners();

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

  // ---- what the event code uses ----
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
  bool isType(Atom type, const char* name) const;
  bool isOneOf(Atom type, std::span<const char* const> names) const;
  uint32_t countListened(std::span<const char* const> names);
  // The side effects that registering some types has on the player: the
  // core's uncaught-error count and the player's activate and deactivate
  // arrays (a NativeWindow keeps to its own). Counts go from 0 to 1 with
  // the array entry and back, and never below zero.
  void registerBroadcasts(Atom type);
  void withdrawBroadcasts(Atom type);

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
