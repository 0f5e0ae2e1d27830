// The object model's default operations: key normalisation, dynamic
// property lookup along the delegate chain, the sealed and dynamic answers
// and errors of the property protocol, enumeration by table pair, the
// conversions to a primitive, slot access, instance creation and
// destruction.
//
// Invariant: every failing operation raises before it changes anything, so
// an object is left as it was when an error unwinds through it.
#include "vm/core/objects/ScriptObject.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <exception>

#include "base/Check.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorFormat.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/names/NamespaceSet.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

// A stored key without its don't-enumerate mark (bit 0 when the table
// uses the mark).
Atom unmarked(const AtomHashtable& table, Atom key) { return table.hasDontEnum() ? key & ~Atom(1) : key; }

// The pair holding the key (mark ignored), or null.
Atom* findPair(const AtomHashtable& table, Atom key) {
  Atom* pair = atomHashtableFind(table, key);
  return pair && unmarked(table, pair[0]) != 0 ? pair : nullptr;
}

// The atom's word in lowercase hexadecimal after prefix.
String* withAddress(AvmCore* core, String* prefix, Atom atom) {
  char text[24];
  std::snprintf(text, sizeof text, "@%llx", static_cast<unsigned long long>(atom));
  return core->concatOrNull(prefix, core->newStringFromLatin1(text));
}

// A Multiname whose dynamic property is keyed by its name: not an
// attribute, not a run-time name, named, and in the unnamed public
// namespace or a set that contains it.
bool isPlainPublicName(const Multiname* name) {
  if (!name || name->isAttribute() || name->isRuntimeName() || name->isRuntimeNamespace() || !name->name()) {
    return false;
  }
  if (name->isNamespaceSet()) return name->namespaceSet() && name->namespaceSet()->containsUnnamedPublic();
  const Namespace* ns = name->namespaceOrNull();
  return ns && ns->isPublic() && ns->uri() && ns->uri()->length() == 0;
}

}  // namespace

// ---------------------------------------------------------------- life cycle

ScriptObject::ScriptObject(VTable* vtable, ScriptObject* delegate) : vtable(vtable), delegate(nullptr) {
  gc::GC::writeBarrierRC(gc(), this, &this->delegate, delegate);
  // The core's sampler is its collector's only sampler.
  if (gc::GCSampler* sampler = gc()->sampler()) [[unlikely]]
    static_cast<Sampler*>(sampler)->recordAllocationType(this, reinterpret_cast<uintptr_t>(vtable->traits));
}

ScriptObject::~ScriptObject() {
  // The delegate holds a count (stored with the counted barrier); it is
  // returned here so that a prototype is not kept from early reclamation
  // by every object that was ever made from it.
  gc::releaseRCPointer(&delegate);
  // While an exception unwinds the object's own constructor, `vtable`
  // stays: the placement delete rebuilds the object from it
  // (abandonConstruction). Otherwise it is cleared with the fields, so a
  // finalized object that marking still meets before the sweep zeroes it
  // traces nothing. The reap and an owner that destroys an object it made
  // tell that its construction ended (GC::destroyingConstructed).
  const Traits* t = vtable->traits;
  const bool constructed = gc()->destroyingConstructed() == this;
  const auto* from = !constructed && std::uncaught_exceptions() > 0 ? reinterpret_cast<const char*>(&delegate)
                                                                    : reinterpret_cast<const char*>(&vtable);
  t->releaseInstanceSlots(this, size_t(from - reinterpret_cast<const char*>(this)));
}

namespace {
// Never below a plain dynamic object, which an object whose constructor
// throws becomes in place (abandonConstruction).
constexpr size_t kPlainObjectSize = sizeof(ScriptObject) + sizeof(AtomHashtable);
}  // namespace

void* ScriptObject::operator new(size_t size, gc::GC* gc, size_t extraSize) {
  return gc->alloc(std::max(size + extraSize, kPlainObjectSize), kGCAllocFlags | gc::kGCZero);
}

void ScriptObject::abandonConstruction(void* memory) {
  // The field outlives the destructors (~ScriptObject leaves it), and it is
  // null when the ScriptObject constructor never ran (the allocation is
  // zeroed).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
  constexpr size_t kVTableOffset = offsetof(ScriptObject, vtable);
#pragma GCC diagnostic pop
  VTable* root = *reinterpret_cast<VTable**>(static_cast<char*>(memory) + kVTableOffset);
  if (!root) {
    gc::GC::freeObject(memory);
    return;
  }
  while (root->base) root = root->base;
  const size_t size = gc::GC::objectSize(memory);
  // Allocations are at least a plain object's size (operator new), so the
  // Object's table always fits.
  PLUMO_CHECK(root->traits->totalSize() <= size);
  std::memset(memory, 0, size);
  auto* husk = ::new (memory) ScriptObject(root, nullptr);
  husk->makeSticky();
}

size_t ScriptObject::roomOffset(const VTable* vtable, size_t nativeSize) {
  return (std::max(nativeSize + extraSizeFor(vtable, nativeSize), kPlainObjectSize) + 7) & ~size_t(7);
}

size_t ScriptObject::extraSizeFor(const VTable* vtable, size_t nativeSize) {
  const uint32_t total = vtable->traits->totalSize();
  return total > nativeSize ? total - nativeSize : 0;
}

ScriptObject* ScriptObject::createPlain(VTable* ivtable, ScriptObject* delegate) {
  // Room for the whole instance even when the traits claim a native part
  // that a plain object does not have, so no slot lies past the allocation.
  return createSized<ScriptObject>(ivtable, ivtable, delegate);
}

ScriptObject* ScriptObject::createPlainWithRoom(VTable* ivtable, ScriptObject* delegate, uint32_t words,
                                                Atom** room) {
  PLUMO_DCHECK(words <= 128);
  // The fields as createPlain allocates them, then the room.
  const size_t fields = roomOffset(ivtable, sizeof(ScriptObject));
  auto* made = new (gc::GC::gcOf(ivtable), fields - sizeof(ScriptObject) + size_t(words) * sizeof(Atom))
      ScriptObject(ivtable, delegate);
  *room = reinterpret_cast<Atom*>(reinterpret_cast<char*>(made) + fields);
  return made;
}

// ---------------------------------------------------------------- fields

Traits* ScriptObject::traits() const { return vtable->traits; }
Toplevel* ScriptObject::toplevel() const { return vtable->toplevel(); }
AvmCore* ScriptObject::core() const { return vtable->traits->core(); }
uint32_t ScriptObject::builtinType() const { return vtable->traits->builtinType; }
bool ScriptObject::isDynamic() const { return vtable->traits->isDynamic(); }

void ScriptObject::setDelegate(ScriptObject* newDelegate) {
  gc::GC::writeBarrierRC(gc(), this, &delegate, newDelegate);
}

void ScriptObject::raise(ErrorClass errorClass, int32_t id, String* arg1, String* arg2) const {
  throwVmError(core(), toplevel(), errorClass, id, arg1, arg2);
}

void ScriptObject::raiseSealed(int32_t id, const Multiname& name) const {
  raise(ErrorClass::kReferenceError, id, formatMultinameName(core(), name),
        core()->formatTraitsName(traits()));
}

void ScriptObject::raiseSealedKey(int32_t id, Atom key, Traits* forTraits) const {
  AvmCore* c = core();
  const Multiname name(c->callerPublicNamespace(), c->internAtomString(key));
  raise(ErrorClass::kReferenceError, id, name.format(c), c->formatTraitsName(forTraits));
}

uint64_t ScriptObject::byteSize() const {
  const AtomHashtable* table = dynamicTable();
  const uint64_t entries = table ? table->count() : 0;
  return uint64_t(traits()->totalSize()) + 8 * entries - 8;
}

// ---------------------------------------------------------------- the table

AtomHashtable* ScriptObject::dynamicTable() const {
  const Traits* t = traits();
  const uint32_t offset = t->hashTableOffset();
  if (!offset) return nullptr;
  auto* area = reinterpret_cast<uint8_t*>(const_cast<ScriptObject*>(this)) + offset;
  if (!(t->flags() & Traits::kExternalTable)) return reinterpret_cast<AtomHashtable*>(area);
  HeapHashtable* external;
  std::memcpy(&external, area, sizeof external);
  return external ? &external->table() : nullptr;
}

AtomHashtable* ScriptObject::writableTable() {
  AtomHashtable* table = dynamicTable();
  if (table && table->capacityWords() == 0) {
    table->setHasDontEnum();
    atomHashtableInit(*table, gc(), 2);
  }
  return table;
}

Atom ScriptObject::normalizeOtherKey(Atom name) const {
  AvmCore* c = core();
  String* text;
  if (atomIsInteger(name)) {
    // A negative integer names the same property as its decimal text.
    if (atomIntValue(name) >= 0) return name;
    text = c->internIntString(atomIntValue(name));
  } else if (atomIsString(name)) {
    text = static_cast<String*>(atomPtr(name));
  } else {
    // Any other value (null, undefined, boolean, double, object) is named
    // by its text; stored as it is, it could collide with the table's
    // empty, deleted and mark encodings.
    text = c->internAtomString(name);
  }
  if (Atom index = text->toIntAtom()) return index;
  return c->internString(text)->asAtom();
}

bool ScriptObject::findInChain(const ScriptObject* first, Atom key, Atom& value) {
  for (const ScriptObject* o = first; o; o = o->delegate) {
    const AtomHashtable* table = o->dynamicTable();
    if (!table) continue;
    if (const Atom* pair = findPair(*table, key)) {
      value = pair[1];
      return true;
    }
  }
  return false;
}

// ---------------------------------------------------------------- by key

Atom ScriptObject::getByKey(Atom key) {
  if (!isDynamic()) return getAtomPropertyFromProtoChain(key, delegate, traits());
  Atom value;
  return findInChain(this, key, value) ? value : kUndefinedAtom;
}

void ScriptObject::setByKey(Atom key, Atom value) {
  if (!isDynamic() || !dynamicTable()) raiseSealedKey(kCannotCreateProperty, key, traits());
  if (!atomHashtableAddGrow(*writableTable(), key, value)) gc::abortTooLargeAllocation();
}

void ScriptObject::setByKeys(const Atom* pairs, uint32_t count, AtomHashtableRunMemo* memo) {
  AtomHashtable* table = isDynamic() ? dynamicTable() : nullptr;
  if (table && count) {
    // The mark writableTable gives a table when it makes the array.
    if (table->capacityWords() == 0) table->setHasDontEnum();
    if (atomHashtableAddAll(*table, pairs, count, memo)) return;
  }
  for (uint32_t i = 0; i < count; ++i) setByKey(pairs[2 * i], pairs[2 * i + 1]);
}

bool ScriptObject::deleteByKey(Atom key) {
  if (!isDynamic()) return false;
  if (AtomHashtable* table = dynamicTable()) atomHashtableRemove(*table, key);
  return true;
}

bool ScriptObject::hasByKey(Atom key) const {
  if (!isDynamic()) return false;
  const AtomHashtable* table = dynamicTable();
  return table && findPair(*table, key);
}

Atom ScriptObject::getAtomProperty(Atom name) { return getByKey(normalizeKey(name)); }

Atom ScriptObject::getAtomPropertyFromProtoChain(Atom name, ScriptObject* first, Traits* forTraits) {
  const Atom key = normalizeKey(name);
  Atom value;
  if (findInChain(first, key, value)) return value;
  raiseSealedKey(kPropertyNotFound, key, forTraits);
}

void ScriptObject::setAtomProperty(Atom name, Atom value) { setByKey(normalizeKey(name), value); }
bool ScriptObject::deleteAtomProperty(Atom name) { return deleteByKey(normalizeKey(name)); }
bool ScriptObject::hasAtomProperty(Atom name) { return hasByKey(normalizeKey(name)); }

bool ScriptObject::atomPropertyIsEnumerable(Atom name) {
  if (!isDynamic()) return false;
  const AtomHashtable* table = dynamicTable();
  return table && table->pairs() && atomHashtableContains(*table, normalizeKey(name));
}

void ScriptObject::setAtomPropertyIsEnumerable(Atom name, bool enumerable) {
  const Atom key = normalizeKey(name);
  if (!isDynamic()) raiseSealedKey(kCannotCreateProperty, key, traits());
  AtomHashtable* table = dynamicTable();
  // Without the mark bit in use, setting it would change the key itself.
  if (table && table->hasDontEnum()) atomHashtableSetDontEnum(*table, key, !enumerable);
}

// ---------------------------------------------------------------- by name

Atom ScriptObject::getMultinameProperty(const Multiname* name) {
  if (isPlainPublicName(name)) return getAtomProperty(name->name()->asAtom());
  if (!name) raiseSealed(kPropertyNotFound, Multiname());
  raiseSealed(name->isNamespaceSet() ? kPropertyNotFoundInNamespaces : kPropertyNotFound, *name);
}

void ScriptObject::setMultinameProperty(const Multiname* name, Atom value) {
  if (isDynamic() && isPlainPublicName(name)) return setAtomProperty(name->name()->asAtom(), value);
  raiseSealed(kCannotCreateProperty, name ? *name : Multiname());
}

bool ScriptObject::deleteMultinameProperty(const Multiname* name) {
  return isDynamic() && isPlainPublicName(name) && deleteAtomProperty(name->name()->asAtom());
}

bool ScriptObject::hasMultinameProperty(const Multiname* name) {
  return isDynamic() && isPlainPublicName(name) && hasAtomProperty(name->name()->asAtom());
}

Atom ScriptObject::callProperty(const Multiname* name, int32_t argc, Atom* argv) {
  const Atom function = name ? getMultinameProperty(name) : kUndefinedAtom;
  if (!atomIsObject(function)) {
    raise(ErrorClass::kTypeError, kNotAFunction, formatMultinameName(core(), name));
  }
  argv[0] = asAtom();
  return atomObject(function)->call(argc, argv);
}

Atom ScriptObject::constructProperty(const Multiname* name, int32_t argc, Atom* argv) {
  const Atom constructor = getMultinameProperty(name);
  argv[0] = asAtom();
  if (!atomIsObject(constructor)) raise(ErrorClass::kTypeError, kInstantiateNonConstructor);
  return atomObject(constructor)->construct(argc, argv);
}

// ---------------------------------------------------------------- by index
// Indexes that fit an integer atom are their own key; larger ones are the
// interned decimal string, through the atom operation of the same kind.

namespace {
bool isLargeIndex(uint32_t index) { return index > uint32_t(kIntAtomMax); }
}  // namespace

Atom ScriptObject::getUintProperty(uint32_t index) {
  if (isLargeIndex(index)) return getAtomProperty(core()->internUintString(index)->asAtom());
  return getByKey(makeIntAtom(int32_t(index)));
}

void ScriptObject::setUintProperty(uint32_t index, Atom value) {
  if (isLargeIndex(index)) return setAtomProperty(core()->internUintString(index)->asAtom(), value);
  setByKey(makeIntAtom(int32_t(index)), value);
}

bool ScriptObject::deleteUintProperty(uint32_t index) {
  if (isLargeIndex(index)) return deleteAtomProperty(core()->internUintString(index)->asAtom());
  return deleteByKey(makeIntAtom(int32_t(index)));
}

bool ScriptObject::hasUintProperty(uint32_t index) {
  if (isLargeIndex(index)) return hasAtomProperty(core()->internUintString(index)->asAtom());
  return hasByKey(makeIntAtom(int32_t(index)));
}

// ---------------------------------------------------------------- defaults

Atom ScriptObject::getDescendants(const Multiname*) {
  raise(ErrorClass::kTypeError, kDescendantsUnsupported, core()->formatTraitsName(traits()));
}

Atom ScriptObject::call(int32_t, Atom*) {
  AvmCore* c = core();
  const Multiname value(c->callerPublicNamespace(), c->internLatin1("value"));
  raise(ErrorClass::kTypeError, kNotAFunction, value.format(c));
}

Atom ScriptObject::construct(int32_t, Atom*) { raise(ErrorClass::kTypeError, kInstantiateNonConstructor); }

Atom ScriptObject::applyTypeArguments(int32_t, Atom*) {
  raise(ErrorClass::kTypeError, kNotAParameterizedType);
}

// ---------------------------------------------------------------- enumeration

int32_t ScriptObject::nextNameIndex(int32_t index) {
  const AtomHashtable* table = dynamicTable();
  if (!table || !table->pairs()) return 0;
  return int32_t(atomHashtableNextIndex(*table, index > 0 ? uint32_t(index) : 0));
}

Atom ScriptObject::nextName(int32_t index) {
  const AtomHashtable* table = dynamicTable();
  if (!table || index < 1 || uint32_t(index - 1) >= table->pairCount()) return kNullStringAtom;
  const Atom key = unmarked(*table, table->pairs()[2 * (index - 1)]);
  return key == 0 || key == kUndefinedAtom ? kNullStringAtom : key;
}

Atom ScriptObject::nextValue(int32_t index) {
  const AtomHashtable* table = dynamicTable();
  if (!table || index < 1 || uint32_t(index - 1) >= table->pairCount()) return kUndefinedAtom;
  const Atom* pair = table->pairs() + 2 * (index - 1);
  const Atom key = unmarked(*table, pair[0]);
  return key == 0 || key == kUndefinedAtom ? kNullStringAtom : pair[1];
}

int32_t ScriptObject::nextOwnMember(int32_t index, Atom& name, Atom& value) const {
  const AtomHashtable* table = dynamicTable();
  if (!table) return 0;
  const uint32_t next = atomHashtableNextIndex(*table, index > 0 ? uint32_t(index) : 0);
  if (next == 0) return 0;
  // The step passes over empty, deleted and marked pairs: the key is a name.
  const Atom* pair = table->pairs() + 2 * (next - 1);
  name = pair[0];
  value = pair[1];
  return int32_t(next);
}

// ---------------------------------------------------------------- primitives

Atom ScriptObject::callPublicNoArgs(String* name) {
  AvmCore* c = core();
  Multiname mn(c->callerPublicNamespace(), name);
  Atom argv[1] = {asAtom()};
  const Binding binding = traits()->getTraitsBindings()->findBinding(mn);
  Atom function;
  switch (bindingKind(binding)) {
    case kBindMethod: {
      MethodEnv* env = vtable->methodAt(bindingId(binding));
      return env->method()->invoker()(env, 0, argv);
    }
    case kBindVar:
    case kBindConst:
      function = getSlotAtom(bindingId(binding));
      break;
    case kBindGet:
    case kBindGetSet: {
      MethodEnv* getter = vtable->methodAt(bindingId(binding));
      function = getter->method()->invoker()(getter, 0, argv);
      break;
    }
    default:
      // Not declared (or write-only): the dynamic property of that name.
      return callProperty(&mn, 0, argv);
  }
  if (!atomIsObject(function)) raise(ErrorClass::kTypeError, kNotAFunction, mn.format(c));
  argv[0] = asAtom();
  return atomObject(function)->call(0, argv);
}

Atom ScriptObject::toPrimitive(String* first, String* second) {
  // A null object counts as an object here: only other tags are accepted.
  Atom result = callPublicNoArgs(first);
  if (atomKind(result) != kObjectType) return result;
  result = callPublicNoArgs(second);
  if (atomKind(result) != kObjectType) return result;
  raise(ErrorClass::kTypeError, kCannotConvertToPrimitive, core()->formatTraitsName(traits()));
}

Atom ScriptObject::defaultValueViaValueOf() {
  return toPrimitive(core()->constant(kValueOfString), core()->constant(kToStringString));
}

Atom ScriptObject::defaultValueViaToString() {
  const Atom result = toPrimitive(core()->constant(kToStringString), core()->constant(kValueOfString));
  return atomToString(core(), result)->asAtom();
}

// ---------------------------------------------------------------- creation

ScriptObject* ScriptObject::createInstance(VTable* ivtable, ScriptObject* prototype) {
  const ScopeChain* scope = vtable->init ? vtable->init->scope() : nullptr;
  if (!ivtable->base || !scope || scope->size() == 0) return createPlain(ivtable, prototype);
  // The base class object is the last scope of the class initializer.
  const Atom base = scope->scopeAt(scope->size() - 1);
  // A class object naming itself would recurse without end: as corrupt as
  // a scope that is no object.
  if (!atomIsObject(base) || atomObject(base) == this) raise(ErrorClass::kVerifyError, kCorruptByteCode);
  return atomObject(base)->createInstance(ivtable, prototype);
}

CodeContext* ScriptObject::definingCodeContext() const {
  const Traits* t = traits();
  if (t->posType() == kTraitsCatch || t->posType() == kTraitsActivation) return nullptr;
  const Traits* function = core()->builtinTraits().traits[kBuiltinFunction];
  if (function && t->isSubtypeOf(function)) return nullptr;
  const ScopeChain* scope = vtable->init ? vtable->init->scope() : nullptr;
  return scope ? scope->codeContext() : nullptr;
}

// ---------------------------------------------------------------- text forms

String* ScriptObject::toString() {
  AvmCore* c = core();
  String* open = c->newStringFromLatin1("[object ");
  return c->concatOrNull(c->concatOrNull(open, traits()->name()), c->newStringFromLatin1("]"));
}

String* ScriptObject::formatDebugName(AvmCore* c) {
  const Traits* t = traits();
  String* prefix = t->name() ? t->formatName(c) : c->newStringFromLatin1("{}");
  return withAddress(c, prefix, asAtom());
}

// ---------------------------------------------------------------- slots

Atom ScriptObject::getSlotAtom(uint32_t slot) {
  const TraitsBindings* tb = traits()->getTraitsBindings();
  uint8_t* at = reinterpret_cast<uint8_t*>(this) + tb->slotOffset(slot);
  AvmCore* c = core();
  switch (tb->slotStorage(slot)) {
    case kSlotAtom: {
      Atom value;
      std::memcpy(&value, at, sizeof value);
      return value;
    }
    case kSlotString:
    case kSlotNamespace:
    case kSlotObject: {
      static constexpr Atom kTags[] = {kStringType, kNamespaceType, kObjectType};
      uintptr_t pointer;
      std::memcpy(&pointer, at, sizeof pointer);
      return pointer | kTags[tb->slotStorage(slot) - kSlotString];
    }
    case kSlotInt: {
      int32_t value;
      std::memcpy(&value, at, sizeof value);
      return c->intToAtom(value);
    }
    case kSlotUint: {
      uint32_t value;
      std::memcpy(&value, at, sizeof value);
      return c->uintToAtom(value);
    }
    case kSlotBoolean: {
      uint32_t value;
      std::memcpy(&value, at, sizeof value);
      return booleanAtom(value != 0);
    }
    case kSlotNumber: {
      double value;
      std::memcpy(&value, at, sizeof value);
      return c->doubleToAtom(value);
    }
  }
  return kUndefinedAtom;
}

void ScriptObject::coerceAndSetSlotAtom(uint32_t slot, Atom value) {
  const TraitsBindings* tb = traits()->getTraitsBindings();
  uint8_t* at = reinterpret_cast<uint8_t*>(this) + tb->slotOffset(slot);
  Traits* type = tb->slotType(slot);
  AvmCore* c = core();
  const SlotStorage storage = tb->slotStorage(slot);
  auto store32 = [at](uint32_t word) { std::memcpy(at, &word, sizeof word); };
  switch (storage) {
    case kSlotAtom:
      if (value == kUndefinedAtom && type) value = kNullObjectAtom;
      writeBarrierAtom(gc(), this, reinterpret_cast<Atom*>(at), value);
      return;
    case kSlotInt:
    case kSlotUint:
      return store32(uint32_t(atomToInt32(value)));
    case kSlotBoolean:
      return store32(atomToBoolean(value) ? 1 : 0);
    case kSlotNumber: {
      const double number = atomToNumber(value);
      std::memcpy(at, &number, sizeof number);
      return;
    }
    case kSlotString:
    case kSlotNamespace:
    case kSlotObject:
      break;
  }
  const void* pointer = nullptr;
  if (!atomIsNullOrUndefined(value)) {
    if (storage == kSlotString) {
      pointer = atomToString(c, value);
    } else if (storage == kSlotNamespace
                   ? atomIsNamespace(value)
                   : atomIsObject(value) && type && atomObject(value)->traits()->isSubtypeOf(type)) {
      pointer = atomPtr(value);
    } else {
      raise(ErrorClass::kTypeError, kTypeCoercionFailed, c->formatAtom(value), c->formatTraitsName(type));
    }
  }
  gc::GC::writeBarrierRC(gc(), this, at, pointer);
}

}  // namespace velmora
