// The reader's tables and the member store that survives a failing setter.
#include "binding/amf/ObjectInput.h"

#include "base/Check.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/PrintWriter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

// Keeps what one reader remembers while it decodes a graph and stores members into the objects it
// builds. A plain Object's members collect in a batch, which may also place them directly into a
// table laid out like the last stored run; finish then adopts that table or stores the held pairs.
// Other stores go through the full property lookup, which may run script, so all open batches are
// emptied first. The run memo is shared by nested batches and must not change while one of them is
// placing.
ObjectInput::ObjectInput(gc::GC* gc) : m_strings(gc), m_objects(gc), m_kept(gc) {}

PlayerToplevel* ObjectInput::firstTop() {
  m_top = static_cast<PlayerToplevel*>(toplevel());
  return m_top;
}

Namespace* ObjectInput::firstPublicNamespace() {
  m_callerPublicNamespace = top()->core()->callerPublicNamespace();
  return m_callerPublicNamespace;
}

String* ObjectInput::internStringAt(uint32_t index) {
  // Also does the range check that the inline caller leaves to this path.
  String* text = stringAt(index);
  if (text->isInterned()) return text;
  String* interned = top()->core()->internString(text);
  m_strings.replace(index, interned->asAtom());
  return interned;
}

TraitsInfo& ObjectInput::addTraits() {
  return *m_traits.emplace_back(std::make_unique<TraitsInfo>(static_cast<PlayerToplevel*>(toplevel())));
}

void ObjectInput::setObjectProperty(ScriptObject* object, String* name, Atom value) {
  setObjectProperty(object, publicNamespace(), name, value);
}

VTable* ObjectInput::firstObjectVTable() {
  m_objectVTable = top()->objectClass()->instanceVTable();
  return m_objectVTable;
}

void ObjectInput::setObjectProperty(ScriptObject* object, Namespace* ns, String* name, Atom value) {
  // No script runs on this path, so members held by open batches can stay held.
  if (object->vtable->traits == objectTraits() && isPlainPublic(ns))
    return object->setAtomProperty(name->asAtom(), value);
  setObjectPropertyByLookup(object, ns, name, value);
}

void ObjectInput::setObjectPropertyByLookup(ScriptObject* object, Namespace* ns, String* name, Atom value) {
  storeHeldMembers();
  Toplevel* toplevel = top();
  AvmCore* core = toplevel->core();
  const Multiname multiname(ns, name);
  // The value has already been read from the stream, so after a failed store reading goes on at
  // the next member.
  runProtected(
      core, [&] { toplevel->setProperty(object->asAtom(), &multiname, value, object->vtable); },
      [&](Exception* e) { core->console().writeString(atomToString(core, e->value())).writeChar('\n'); });
}

// ---- member batches ----

void ObjectInput::MemberBatch::setAtOnce(String* name, Atom value) {
  // What is held goes in before the new member, which keeps stream order. From here on this batch
  // stores each member directly.
  if (m_holding) {
    finish();
    m_holding = false;
  }
  m_input.setObjectProperty(m_object, m_ns, name, value);
}

void ObjectInput::MemberBatch::startPlacing(Atom key, Atom value) {
  // Set before the tests, so an early return leaves the run marked as tried and later members are
  // simply held.
  m_run = kDone;
  const AtomHashtableRunMemo& run = m_input.m_memberRun;
  if (run.count == 0 || run.keys[0] != key) return;
  // A plain Object's table lies in the object, where Object's traits place
  // it.
  auto* table = reinterpret_cast<AtomHashtable*>(reinterpret_cast<char*>(m_object) +
                                                 m_input.objectTraits()->hashTableOffset());
  PLUMO_DCHECK(table == m_object->dynamicTable());
  // The mark a plain object's first store gives its table.
  if (table->capacityWords() == 0) table->setHasDontEnum();
  const uint32_t words = atomHashtableRunWords(*table, run);
  if (!words) return;
  // The room serves the run it was made for; another run (a member read
  // first may have stored one) gets an array of its own.
  m_array = words == m_roomWords ? m_room : atomHashtableOpenRun(*table, run);
  m_table = table;
  m_run = kPlacing;
  ++m_input.m_openRuns;
  atomHashtablePlaceInRun(m_array, run, 0, value);
}

void ObjectInput::MemberBatch::stopPlacing() {
  atomHashtableAbandonRun(m_array, m_input.m_memberRun, m_array == m_room);
  m_array = nullptr;
  m_run = kDone;
  --m_input.m_openRuns;
}

void ObjectInput::MemberBatch::finish() {
  if (m_holding) m_input.m_runsComplete = false;
  if (m_run == kPlacing) {
    // With a run of 3 keys, 3 placed members let the object take the array. With only 2, the array
    // is given up and the 2 held pairs are stored below.
    if (m_count == m_input.m_memberRun.count) {
      atomHashtableCloseRun(*m_table, m_object, m_array, m_input.m_memberRun, m_array == m_room);
      m_array = nullptr;
      m_run = kDone;
      --m_input.m_openRuns;
      m_input.m_runsComplete = true;
      m_count = 0;
      return;
    }
    stopPlacing();
  }
  const uint32_t count = m_count;
  // Emptied before the store, so a batch flushed midway by storeHeldMembers and finished again at
  // its end stores only what was read in between.
  m_count = 0;
  for (uint32_t i = 0; i < count; ++i) m_pairs[2 * i] = m_object->normalizeKey(m_pairs[2 * i]);
  // An open run's memo stays as it is until that run is closed.
  m_object->setByKeys(m_pairs, count, m_input.m_openRuns ? nullptr : &m_input.m_memberRun);
}

void ObjectInput::storeHeldMembers() {
  // Goes from the innermost object outwards. The batches stay open, and plain objects go on
  // holding the members read after this.
  for (MemberBatch* batch = m_innermostBatch; batch; batch = batch->m_outer) batch->finish();
}

}  // namespace velmora
