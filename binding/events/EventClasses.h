// The native records of events: EventObject, the record every event of the
// player carries (interned type, target, current target, phase and the
// five flags) and that the event flow reads and writes directly;
// TextEventObject, which adds the copy of the key record its text came
// from; and their class objects. EventClass's storage after its base is
// the block of Event's 46 static type-name slots (the registered slot
// area), which the library's static initializer fills.
//
// Invariant: the type is null or an interned String, so the registry and
// the flow compare types by identity; a record never holds a type that
// its constructor refused.
#pragma once

#include <cstdint>
#include <memory>

#include "binding/core/PlayerClassClosure.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/movie/PlayerRecords.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class String;

// The event phases as eventPhase reads them.
enum EventPhase : uint32_t {
  kCapturingPhase = 1,
  kAtTarget = 2,
  kBubblingPhase = 3,
};

class EventObject : public PlayerScriptObject {
 public:
  EventObject(VTable* ivtable, ScriptObject* prototype) : PlayerScriptObject(ivtable, prototype) {}
  ~EventObject() override;

  // ---- the natives of Event ----
  // TypeError #2007 naming "type" for a null type; the type is interned.
  void ctor(String* type, AotBool bubbles, AotBool cancelable);
  String* type() const;
  AotBool bubbles() const { return m_bubbles; }
  AotBool cancelable() const { return m_cancelable; }
  Atom target() const;
  Atom currentTarget() const;
  uint32_t eventPhase() const { return m_eventPhase; }
  void stopPropagation() { m_stopPropagation = true; }
  void stopImmediatePropagation() { m_stopImmediatePropagation = true; }
  // Only a cancelable event records it.
  void preventDefault() { m_defaultPrevented = m_defaultPrevented || m_cancelable; }
  AotBool isDefaultPrevented() const { return m_defaultPrevented; }

  // ---- what the event flow reads and writes ----
  // The interned type as an atom (0 before the constructor ran).
  Atom typeAtom() const { return m_type; }
  ScriptObject* targetObject() const { return m_target; }
  ScriptObject* currentTargetObject() const { return m_currentTarget; }
  // Inline: the flow sets the current target at every node that listens.
  void setTarget(ScriptObject* target) { gc::writeBarrierRC(&m_target, target); }
  void setCurrentTarget(ScriptObject* currentTarget) {
    if (currentTarget != m_currentTarget) gc::writeBarrierRC(&m_currentTarget, currentTarget);
  }
  void setEventPhase(EventPhase phase) { m_eventPhase = phase; }
  bool propagationStopped() const { return m_stopPropagation; }
  bool immediatePropagationStopped() const { return m_stopImmediatePropagation; }

 private:
  Atom m_type = 0;                          // counted, interned String
  ScriptObject* m_target = nullptr;         // counted
  ScriptObject* m_currentTarget = nullptr;  // counted
  uint32_t m_eventPhase = kAtTarget;
  bool m_bubbles = false;
  bool m_cancelable = false;
  bool m_stopPropagation = false;
  bool m_stopImmediatePropagation = false;
  bool m_defaultPrevented = false;
};

class TextEventObject final : public EventObject {
 public:
  using EventObject::EventObject;
  ~TextEventObject() override;

  // The source's key record, when it has one, becomes this event's own
  // copy (any earlier one freed): its first five words, the sixth zero. A
  // source without one, or null, changes nothing.
  void copyNativeData(ScriptObject* source);
  // Attaches a copy of the key record the text came from, by the same rule.
  void attachKeyRecord(const player::KeyEventRecord& record);
  const player::KeyEventRecord* keyRecord() const { return m_nativeData.get(); }

 private:
  std::unique_ptr<player::KeyEventRecord> m_nativeData;
  ScriptObject* m_secondReference = nullptr;  // counted; nothing sets it yet
};

// The memory that the class object's top level keeps for the vtable
// (SpareInstances), taken out of its slot; null when there is none.
void* takeSpareInstance(ClassClosure* classObject, VTable* ivtable);

// The class objects: each makes instances of its record, in the memory of
// an event of the vtable that a native flow handed back when there is one
// (every instance of the vtable was an Object this class made).
template <class Object>
class EventRecordClass : public PlayerClassClosure {
 public:
  explicit EventRecordClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override {
    if (void* memory = takeSpareInstance(this, ivtable))
      return ScriptObject::createSizedIn<Object>(memory, ivtable, prototype);
    return ScriptObject::createSized<Object>(ivtable, ivtable, prototype);
  }
};

class EventClass final : public EventRecordClass<EventObject> {
 public:
  // The number of Event's static type-name slots.
  static constexpr uint32_t kStaticSlotCount = 46;
  using EventRecordClass::EventRecordClass;
};

class TextEventClass final : public EventRecordClass<TextEventObject> {
 public:
  using EventRecordClass::EventRecordClass;
};

}  // namespace velmora
