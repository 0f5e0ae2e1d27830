// The event records (see the header). Counted fields go through the
// counted barriers; the type through the atom barrier, written only when
// it changes.
#include "binding/events/EventClasses.h"

#include <cstring>

#include "gc/barriers/WriteBarrier.h"
#include "library/player/playerAbc/events/Event.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

Atom objectAtom(ScriptObject* object) { return object ? object->asAtom() : kNullObjectAtom; }

}  // namespace

EventObject::~EventObject() {
  releaseAtomSlot(&m_type);
  gc::releaseRCPointer(&m_currentTarget);
  gc::releaseRCPointer(&m_target);
  m_currentTarget = nullptr;
  m_target = nullptr;
  m_eventPhase = 0;
  m_bubbles = m_cancelable = m_stopPropagation = m_stopImmediatePropagation = m_defaultPrevented = false;
}

void EventObject::ctor(String* type, AotBool bubbles, AotBool cancelable) {
  static_cast<PlayerToplevel*>(toplevel())
      ->checkNullArgument(type ? type->asAtom() : kNullStringAtom, "type");
  const Atom interned = core()->internString(type)->asAtom();
  if (interned != m_type) writeBarrierAtom(gc(), this, &m_type, interned);
  m_bubbles = bubbles != 0;
  m_cancelable = cancelable != 0;
}

String* EventObject::type() const { return m_type ? static_cast<String*>(atomPtr(m_type)) : nullptr; }
Atom EventObject::target() const { return objectAtom(m_target); }
Atom EventObject::currentTarget() const { return objectAtom(m_currentTarget); }

// ---- TextEvent ----

static_assert(sizeof(player::KeyEventRecord) == 6 * sizeof(uint32_t), "a key record is six words");

TextEventObject::~TextEventObject() {
  m_nativeData.reset();
  gc::releaseRCPointer(&m_secondReference);
  m_secondReference = nullptr;
}

void TextEventObject::copyNativeData(ScriptObject* source) {
  const auto* text = static_cast<TextEventObject*>(source);
  if (!text || !text->m_nativeData) return;
  attachKeyRecord(*text->m_nativeData);
}

void TextEventObject::attachKeyRecord(const player::KeyEventRecord& record) {
  // Five words of the record and a zero sixth, whatever the source held there.
  auto copy = std::make_unique<player::KeyEventRecord>();
  std::memcpy(static_cast<void*>(copy.get()), &record, 5 * sizeof(uint32_t));
  copy->lastWord = 0;
  m_nativeData = std::move(copy);
}

// ---- class objects ----

void* takeSpareInstance(ClassClosure* classObject, VTable* ivtable) {
  return static_cast<PlayerToplevel*>(classObject->toplevel())->spareInstances().take(ivtable);
}

// The last of Event's static type names closes the block of slots that
// the class object's storage holds.
static_assert(abc::player::slot::Event_static_LOCATION_CHANGE == EventClass::kStaticSlotCount);

}  // namespace velmora
