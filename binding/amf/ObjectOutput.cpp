// The writer's tables, the writer form of a class description and the
// dynamic members of an object (enumerated, or through the custom writer).
#include "binding/amf/ObjectOutput.h"

#include <algorithm>
#include <bit>
#include <typeinfo>

#include "binding/amf/AmfSupport.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/data/ObjectStreamClasses.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/utils/DictionaryClasses.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/DateObject.h"
#include "vm/builtins/VectorObject.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/MultinameHashtable.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsMetadata.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/e4x/XMLObject.h"

namespace velmora {

namespace {

// Whether the metadata list at position (in pool) has an entry "Transient".
bool hasTransient(Toplevel* top, PoolObject* pool, const uint8_t* position) {
  // A member without metadata has no list position, so it counts as not transient.
  if (!position || !pool) return false;
  const uint8_t* list = position;
  // The list is a U30 count followed by that many U30 indexes, and readU30 advances the pointer it
  // is given. Each index selects a position in the pool where an entry begins with its name's
  // string index. The entry is read through its own pointer, so the walk over the list is not
  // disturbed.
  for (uint32_t count = top->readU30(list); count; --count) {
    const uint32_t index = top->readU30(list);
    if (index >= pool->metadataPositions.length()) continue;
    const uint8_t* entry = pool->at(pool->metadataPositions[index]);
    const uint32_t nameIndex = top->readU30(entry);
    if (nameIndex && nameIndex < pool->stringCount && pool->getString(nameIndex)->equalsLatin1("Transient"))
      return true;
  }
  return false;
}

}  // namespace

// Runs when traitsFor meets a traits for the first time. A class that writes itself ends up with
// externalMethod set and no names; any other gets the list of its public, non-transient variables
// and getter/setter pairs.
TraitsInfo::TraitsInfo(PlayerToplevel* toplevel, Traits* traits) : toplevel(toplevel), traits(traits) {
  name = amf::aliasForTraits(toplevel, traits);
  isDynamic = traits->isDynamic();
  AvmCore* core = toplevel->core();
  if (amf::isExternalizable(toplevel, traits)) {
    // An externalizable class needs an alias, because only the class itself can read its body back
    // and the reader finds that class by alias.
    if (name->length() == 0) toplevel->throwArgumentError(kParametersInvalidError);
    const Multiname method(core->callerPublicNamespace(), core->internLatin1("writeExternal"));
    externalMethod = toplevel->lookupBinding(traits, &method);
    return;
  }
  TraitsMetadata* metadata = traits->getTraitsMetadata();
  // The walk goes from the class to its bases, so a class's own names come before inherited ones:
  // if B declares b and extends A, which declares a, the list is b, a.
  for (TraitsBindings* tb = traits->getTraitsBindings(); tb; tb = tb->base) {
    const MultinameHashtable& own = tb->bindings;
    for (uint32_t i = own.nextIndex(0); i != 0; i = own.nextIndex(i)) {
      const MultinameHashtable::Entry& entry = own.entryAt(i);
      const String* uri = entry.ns->uri();
      if (!entry.name || !entry.ns->isPublic() || (uri && uri->length())) continue;
      const Binding binding = entry.value;
      const uint32_t id = bindingId(binding);
      PoolObject* pools[2] = {};
      bool transient;
      if (bindingKind(binding) == kBindVar) {
        const uint8_t* slot = metadata->slotMetadataPos(id, &pools[0]);
        transient = hasTransient(toplevel, pools[0], slot);
      } else if (bindingKind(binding) == kBindGetSet) {
        const uint8_t* getter = metadata->methodMetadataPos(id, &pools[0]);
        // A getter/setter pair takes two successive method ids, for example 6 for the getter and 7
        // for the setter. The metadata on either half is enough to leave the member out.
        const uint8_t* setter = metadata->methodMetadataPos(id + 1, &pools[1]);
        transient = hasTransient(toplevel, pools[0], getter) || hasTransient(toplevel, pools[1], setter);
      } else {
        continue;  // constants, methods and one-way accessors are left out
      }
      // An override is listed by the class that declares it first.
      if (transient || std::find(names.begin(), names.end(), entry.name) != names.end()) continue;
      names.push_back(entry.name);
    }
  }
}

// The key must be absent: nothing here compares keys, so adding one twice would use up two
// indexes.
int32_t KeyIndexTable::add(uintptr_t key, uint8_t tag) {
  // With 64 slots, the 33rd entry makes 2 * 33 = 66 exceed 64 and the array doubles to 128.
  // Entries move as whole slots, so their indexes and tags survive the growth.
  if (2 * (m_count + 1) > m_slots.size()) {
    std::vector<Slot> old = std::move(m_slots);
    const size_t size = old.empty() ? 64 : old.size() * 2;
    m_slots.assign(size, Slot{0, 0, 0});
    // slotOf keeps the top log2(size) bits of its product: 64 slots give a shift of 58 and results
    // from 0 to 63. The shift has to be set before the old entries are placed again.
    m_shift = 64 - uint32_t(std::countr_zero(size));
    for (const Slot& slot : old)
      if (slot.key) place(slot);
  }
  const auto index = int32_t(m_count++);
  place(Slot{key, index, tag});
  return index;
}

void KeyIndexTable::place(const Slot& slot) {
  // The probe ends because at least half of the slots stay empty, and the mask wraps it from the
  // last slot to the first.
  size_t i = slotOf(slot.key);
  while (m_slots[i].key) i = (i + 1) & (m_slots.size() - 1);
  m_slots[i] = slot;
}

ObjectOutput::ObjectOutput(gc::GC* gc) : m_kept(gc) {}

PlayerToplevel* ObjectOutput::firstTop() {
  m_top = amf::playerToplevel(*this);
  return m_top;
}

int32_t ObjectOutput::enterReference(Atom key, uint8_t tag) {
  const int32_t index = m_objects.findOrAdd(key, tag);
  if (index < 0) m_kept.append(key);
  return index;
}

// Two tables share one numbering. The object's address is tried first because that needs no hash;
// the characters are compared only when the address is new.
int32_t ObjectOutput::enterString(String* text) {
  const Atom key = text->asAtom();
  const int32_t known = m_strings.find(key);
  if (known >= 0) return known;
  const uint32_t hash = text->hashCode();
  const int32_t equal = m_texts.find(text, hash);
  // An equal string in another object is not entered, since adding its address would use up an
  // index. If "a" has index 0, a second "a" object also answers 0, and the next new string gets 1.
  if (equal >= 0) return equal;
  const int32_t index = m_strings.add(key);
  // The index comes from m_strings and is handed on, so both tables give the same answer for this
  // string.
  m_texts.add(text, hash, index);
  m_kept.append(key);
  return -1;
}

// Each slot keeps the hash, so growing the array places the old strings again without hashing
// their characters. A null text marks a free slot.
void TextIndexTable::add(String* text, uint32_t hash, int32_t index) {
  if (2 * (m_count + 1) > m_slots.size()) {
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(old.empty() ? 64 : old.size() * 2, Slot{nullptr, 0, 0});
    for (const Slot& slot : old)
      if (slot.text) place(slot);
  }
  ++m_count;
  place(Slot{text, hash, index});
}

void TextIndexTable::place(const Slot& slot) {
  size_t i = slot.hash & (m_slots.size() - 1);
  while (m_slots[i].text) i = (i + 1) & (m_slots.size() - 1);
  m_slots[i] = slot;
}

// Reached from nativeKindOf when the exact type is neither ScriptObject nor among the remembered
// ones. The order of the tests matters: the vector base comes after the three typed vectors, so
// those are not reported as object vectors.
ObjectOutput::NativeKind ObjectOutput::nativeKindOfType(ScriptObject* object) {
  const std::type_info* type = &typeid(*object);
  NativeKind kind = NativeKind::kPlain;
  if (dynamic_cast<FunctionObject*>(object)) kind = NativeKind::kFunction;
  else if (dynamic_cast<XMLObject*>(object)) kind = NativeKind::kXML;
  else if (dynamic_cast<DateObject*>(object)) kind = NativeKind::kDate;
  else if (dynamic_cast<ArrayObject*>(object)) kind = NativeKind::kArray;
  else if (dynamic_cast<ByteArrayObject*>(object)) kind = NativeKind::kByteArray;
  else if (dynamic_cast<DictionaryObject*>(object)) kind = NativeKind::kDictionary;
  else if (dynamic_cast<IntVectorObject*>(object)) kind = NativeKind::kIntVector;
  else if (dynamic_cast<UIntVectorObject*>(object)) kind = NativeKind::kUIntVector;
  else if (dynamic_cast<DoubleVectorObject*>(object)) kind = NativeKind::kDoubleVector;
  else if (dynamic_cast<VectorBaseObject*>(object)) kind = NativeKind::kObjectVector;
  // The remembered types form a ring of four, so a fifth type replaces the first. A type that
  // matches no test is remembered too, as kPlain.
  m_knownKinds[m_nextKnownKind] = {type, kind};
  m_nextKnownKind = (m_nextKnownKind + 1) % kKnownKinds;
  return kind;
}

// The position in m_traitsList and the index in m_traitsIndex must stay equal, so both grow
// together and only here.
TraitsInfo& ObjectOutput::traitsFor(Traits* traits, int32_t& known) {
  if (traits == m_lastTraits) {
    known = m_lastTraitsIndex;
    return m_traitsList[size_t(known)];
  }
  known = m_traitsIndex.find(reinterpret_cast<uintptr_t>(traits));
  if (known >= 0) {
    m_lastTraits = traits;
    m_lastTraitsIndex = known;
    return m_traitsList[size_t(known)];
  }
  // A deque keeps its elements in place when it grows at the end, so a reference returned earlier
  // stays good while nested objects add more descriptions. known is still -1 from the lookup,
  // which tells the caller that the description is new.
  TraitsInfo& info = m_traitsList.emplace_back(top(), traits);
  const int32_t index = m_traitsIndex.add(reinterpret_cast<uintptr_t>(traits));
  // The description stores bare String pointers, so its alias and member names are held separately
  // for the writer's life.
  m_kept.append(info.name->asAtom());
  for (String* name : info.names) m_kept.append(name->asAtom());
  m_lastTraits = traits;
  m_lastTraitsIndex = index;
  return info;
}

void ObjectOutput::checkName(String* name) {
  if (!name) top()->throwTypeError(kNullParameterError, top()->core()->internLatin1("name"));
}

uint32_t ObjectOutput::writeTableMembersAfter(const AtomHashtable& table, uint32_t after, bool skipEmpty,
                                              MemberTrace* trace) {
  AvmCore* core = top()->core();
  uint32_t written = 0;
  for (uint32_t i = atomHashtableNextIndex(table, after); i != 0; i = atomHashtableNextIndex(table, i)) {
    // Pair numbers start at 1, because 0 means both start and end: pair 3 has its key at offset 4
    // and its value at offset 5. Both are copied out before the write, which can run script and
    // replace the array.
    const Atom* pair = table.pairs() + 2 * (i - 1);
    const Atom key = pair[0];
    const Atom value = pair[1];
    // The trace and the count include members that are then skipped as functions or for an empty
    // name, so the result is the number met, not the number written.
    if (trace) trace->add(i, key);
    ++written;
    if (isFunctionValue(value)) continue;
    // A key that is not a string is written under its string form, such as "5" for the integer 5.
    String* name = atomIsString(key) ? static_cast<String*>(atomPtr(key)) : atomToString(core, key);
    if (skipEmpty && name->length() == 0) continue;
    writeDynamicProperty(name, value);
  }
  return written;
}

void ObjectOutput::writeDynamicMembers(ScriptObject* object, bool skipEmpty) {
  PlayerToplevel* top = this->top();
  AvmCore* core = top->core();
  if (!m_encodingClass)
    m_encodingClass = static_cast<ObjectEncodingClass*>(top->getClassById(amf::kObjectEncodingClassId));
  ObjectEncodingClass* encoding = m_encodingClass;
  // A custom writer replaces the enumeration completely. Neither skipEmpty nor the function filter
  // is applied on this path.
  if (ScriptObject* custom = encoding ? encoding->dynamicPropertyWriter() : nullptr) {
    auto* view = static_cast<DynamicPropertyOutputObject*>(
        top->constructWithSignature(top->getClassById(amf::kDynamicPropertyOutputClassId)));
    // Ties the view to this writer until the return, so what the script writes through the view
    // lands in this stream.
    const StreamBinding binding(view, this);
    const Atom function = top->getPublicProperty(custom->asAtom(), "writeDynamicProperties");
    if (!atomIsObject(function) || atomIsNull(function))
      top->throwTypeErrorForName(kNotAFunction, "writeDynamicProperties");
    // The first atom is the receiver and is not counted, hence the argument count of 2 for the
    // object and the view.
    Atom argv[3] = {custom->asAtom(), object->asAtom(), view->asAtom()};
    static_cast<ScriptObject*>(atomPtr(function))->call(2, argv);
    return;
  }
  auto writeMember = [&](Atom key, Atom value) {
    String* name = atomIsString(key) ? static_cast<String*>(atomPtr(key)) : atomToString(core, key);
    if (skipEmpty && name->length() == 0) return;
    writeDynamicProperty(name, value);
  };
  // A plain object's table is read without the three enumeration calls a
  // member (writeTableMembers). A table embedded in the object stays at its
  // address; an external one is asked for each step.
  if (&typeid(*object) == &typeid(ScriptObject)) {
    const Traits* traits = object->traits();
    if (!(traits->flags() & Traits::kExternalTable)) {
      // A plain object without a table has no dynamic members, and nothing is written for it.
      if (const AtomHashtable* table = object->dynamicTable()) writeTableMembers(*table, skipEmpty);
      return;
    }
    Atom key = 0;
    Atom value = 0;
    for (int32_t i = object->nextOwnMember(0, key, value); i != 0; i = object->nextOwnMember(i, key, value))
      if (!isFunctionValue(value)) writeMember(key, value);
    return;
  }
  for (int32_t i = object->nextNameIndex(0); i != 0; i = object->nextNameIndex(i)) {
    // The value is fetched first, so the name is not asked for when the member is a function.
    const Atom value = object->nextValue(i);
    if (!isFunctionValue(value)) writeMember(object->nextName(i), value);
  }
}

}  // namespace velmora
