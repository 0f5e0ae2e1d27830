// The reader's tables and the member store that survives a failing setter.
#include "binding/amf/ObjectInput.h"

#include "binding/core/PlayerToplevel.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/PrintWriter.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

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
  String* text = stringAt(index);
  if (text->isInterned()) return text;
  String* interned = top()->core()->internString(text);
  m_strings.replace(index, interned->asAtom());
  return interned;
}

String* ObjectInput::stringAt(uint32_t index) {
  if (index >= m_strings.length()) throwRangeError();
  return static_cast<String*>(atomPtr(m_strings[index]));
}

Atom ObjectInput::objectAt(uint32_t index) {
  if (index >= m_objects.length()) throwRangeError();
  return m_objects[index];
}

TraitsInfo& ObjectInput::addTraits() {
  return *m_traits.emplace_back(std::make_unique<TraitsInfo>(static_cast<PlayerToplevel*>(toplevel())));
}

void ObjectInput::setObjectProperty(ScriptObject* object, String* name, Atom value) {
  setObjectProperty(object, publicNamespace(), name, value);
}

Traits* ObjectInput::firstObjectTraits() {
  m_objectTraits = top()->objectClass()->instanceVTable()->traits;
  return m_objectTraits;
}

void ObjectInput::setObjectProperty(ScriptObject* object, Namespace* ns, String* name, Atom value) {
  if (object->vtable->traits == objectTraits() && isPlainPublic(ns))
    return object->setAtomProperty(name->asAtom(), value);
  setObjectPropertyByLookup(object, ns, name, value);
}

void ObjectInput::setObjectPropertyByLookup(ScriptObject* object, Namespace* ns, String* name, Atom value) {
  storeHeldMembers();
  Toplevel* toplevel = top();
  AvmCore* core = toplevel->core();
  const Multiname multiname(ns, name);
  runProtected(
      core, [&] { toplevel->setProperty(object->asAtom(), &multiname, value, object->vtable); },
      [&](Exception* e) { core->console().writeString(atomToString(core, e->value())).writeChar('\n'); });
}

// ---- member batches ----

void ObjectInput::MemberBatch::setAtOnce(String* name, Atom value) {
  if (m_holding) {
    finish();
    m_holding = false;
  }
  m_input.setObjectProperty(m_object, m_ns, name, value);
}

void ObjectInput::MemberBatch::finish() {
  const uint32_t count = m_count;
  m_count = 0;
  for (uint32_t i = 0; i < count; ++i) m_pairs[2 * i] = m_object->normalizeKey(m_pairs[2 * i]);
  m_object->setByKeys(m_pairs, count, &m_input.m_memberRun);
}

void ObjectInput::storeHeldMembers() {
  for (MemberBatch* batch = m_innermostBatch; batch; batch = batch->m_outer) batch->finish();
}

}  // namespace velmora
