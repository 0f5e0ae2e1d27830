// The Array class object: construction by call, instance creation, the
// result arrays of native code, the top level's lookup of the class, and the
// static natives behind Array's prototype methods (sort and sortOn read
// their arguments here and run an ArraySorter).
//
// Invariant: every instance this class makes is an ArrayObject sized by its
// instance traits, with the class's prototype as delegate. The natives read
// a receiver's length once, at the start, and reach its elements only
// through its virtual indexed operations (or, on the fast paths, through the
// dense list of a simple dense Array, which those operations would read).
#include "vm/builtins/ArrayClass.h"

#include <algorithm>
#include <cmath>

#include "gc/heap/GCHeap.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/builtins/ArraySorter.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

// Room reserved up front for a result array. Growth is amortised anyway;
// the bound keeps a huge requested count (a sparse length) from reserving
// memory that a failing or short loop never uses.
constexpr uint32_t kMaxReservedElements = 1u << 20;
uint32_t reserveFor(uint64_t count) { return uint32_t(std::min<uint64_t>(count, kMaxReservedElements)); }

// The largest index; one more is a length, not an element.
constexpr uint64_t kLastIndex = 0xFFFFFFFEu;

// Stores under an index that may lie beyond the 32-bit range (a move up by
// splice or unshift): such a target is the plain property of its decimal
// text.
void setIndexProperty(ScriptObject* object, uint64_t index, Atom value) {
  if (index <= kLastIndex + 1) return object->setUintProperty(uint32_t(index), value);
  AvmCore* core = object->core();
  object->setAtomProperty(core->internAtomString(core->doubleToAtom(double(index)))->asAtom(), value);
}

// A slice bound: NaN is 0, a negative value counts back from the end (added
// before the truncation), and both clamp to [0, length].
uint32_t sliceBound(double value, uint32_t length) {
  if (!(value < 0)) {
    if (std::isnan(value)) return 0;
    return value > length ? length : uint32_t(std::trunc(value));
  }
  const double fromEnd = length + value;
  return fromEnd < 0 ? 0 : uint32_t(std::trunc(fromEnd));
}

// A splice argument as a number truncated toward zero (NaN gives 0,
// infinities stay).
double spliceInteger(Atom atom) {
  if (atomIsInteger(atom)) return atomIntValue(atom);
  const double d = atomToNumber(atom);
  return std::isnan(d) ? 0 : std::trunc(d);
}

// The start of indexOf and lastIndexOf: from counts back from the end when
// negative, and is clamped to [0, length].
int64_t searchStart(int32_t from, uint32_t length) {
  if (from < 0) return std::max<int64_t>(0, int64_t(from) + length);
  return std::min<int64_t>(from, length);
}

}  // namespace

ArrayClass::ArrayClass(VTable* cvtable) : ClassClosure(cvtable) {
  Toplevel* top = toplevel();
  top->setCoreClass(kArrayCoreClass, this);
  ClassClosure* objectClass = top->objectClass();
  ScriptObject* objectPrototype = objectClass ? objectClass->prototypePtr() : nullptr;
  setPrototype(ArrayObject::create(instanceVTable(), objectPrototype, 0)->asAtom());
}

Atom ArrayClass::call(int32_t argc, Atom* argv) { return construct(argc, argv); }

ScriptObject* ArrayClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ArrayObject::create(ivtable, prototype, 0);
}

ArrayObject* ArrayClass::newArray(uint32_t capacity) {
  return ArrayObject::create(instanceVTable(), prototypeForInstances(), capacity);
}

ArrayObject* ArrayClass::newArrayWithMembers(const Atom* elements, uint32_t elementCount, const Atom* members,
                                             uint32_t count, AtomHashtableRunMemo* memo,
                                             const ArrayObject::PendingTexts* texts) {
  return ArrayObject::createWithMembers(instanceVTable(), prototypeForInstances(), elements, elementCount,
                                        members, count, memo, texts);
}

// Declared with the top level; defined here, where the class is complete.
ArrayClass* Toplevel::arrayClass() const { return static_cast<ArrayClass*>(coreClass(kArrayCoreClass)); }

// ---------------------------------------------------------------- receivers

uint32_t ArrayClass::objectLength(Toplevel* toplevel, ScriptObject* object) {
  return atomToUint32(publicProperty(toplevel, object, toplevel->core()->constant(kLengthString)));
}

Atom ArrayClass::publicProperty(Toplevel* toplevel, ScriptObject* object, String* name) {
  const Multiname multiname(toplevel->core()->callerPublicNamespace(), name);
  return toplevel->getPropertyByBinding(object->asAtom(), &multiname, object->vtable);
}

void ArrayClass::setObjectLength(ScriptObject* object, double n) {
  AvmCore* c = core();
  const Multiname name(c->callerPublicNamespace(), c->constant(kLengthString));
  toplevel()->setProperty(object->asAtom(), &name, c->doubleToAtom(n), object->vtable);
}

ArrayObject* ArrayClass::asArray(Atom receiver) {
  if (!atomIsObject(receiver) || !atomIsType(receiver, instanceVTable()->traits)) return nullptr;
  return static_cast<ArrayObject*>(atomObject(receiver));
}

// ---------------------------------------------------------------- pop, shift, reverse

ScriptObject* ArrayClass::nonEmptyObject(Atom receiver, uint32_t& len) {
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object) return nullptr;
  len = objectLength(toplevel(), object);
  if (len != 0) return object;
  setObjectLength(object, 0);
  return nullptr;
}

Atom ArrayClass::pop(Atom receiver) {
  if (ArrayObject* array = asArray(receiver)) return array->pop();
  uint32_t len = 0;
  ScriptObject* object = nonEmptyObject(receiver, len);
  if (!object) return kUndefinedAtom;
  const Atom last = object->getUintProperty(len - 1);
  object->deleteUintProperty(len - 1);
  setObjectLength(object, len - 1);
  return last;
}

Atom ArrayClass::shift(Atom receiver) {
  ArrayObject* array = asArray(receiver);
  if (array && array->isSimpleDense()) return array->getLength() == 0 ? kUndefinedAtom : array->shiftDense();
  uint32_t len = 0;
  ScriptObject* object = nonEmptyObject(receiver, len);
  if (!object) return kUndefinedAtom;
  const Atom first = object->getUintProperty(0);
  for (uint32_t i = 0; i + 1 < len; ++i) object->setUintProperty(i, object->getUintProperty(i + 1));
  object->deleteUintProperty(len - 1);
  setObjectLength(object, len - 1);
  return first;
}

Atom ArrayClass::reverse(Atom receiver) {
  ArrayObject* array = asArray(receiver);
  if (array && array->isSimpleDense()) {
    array->reverseDense();
    return receiver;
  }
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object) return receiver;
  const uint32_t len = objectLength(toplevel(), object);
  for (uint32_t i = 0, j = len ? len - 1 : 0; i < j; ++i, --j) {
    const Atom low = object->getUintProperty(i);
    const Atom high = object->getUintProperty(j);
    object->setUintProperty(i, high);
    object->setUintProperty(j, low);
  }
  return receiver;
}

// ---------------------------------------------------------------- concat, slice

ArrayObject* ArrayClass::concat(Atom receiver, ArrayObject* args) {
  ScriptObject* object = atomObjectOrNull(receiver);
  const uint32_t len = object ? objectLength(toplevel(), object) : 0;
  const uint32_t argc = args ? args->getLength() : 0;
  uint64_t n = len;
  for (uint32_t k = 0; k < argc; ++k) {
    ArrayObject* argument = asArray(args->getUintProperty(k));
    n += argument ? argument->getLength() : 1;
  }
  ArrayObject* result = newArray(reserveFor(n));
  // Appends an array's dense part in one step, then its other elements up
  // to count one by one (holes read as undefined).
  auto appendElements = [result](ArrayObject* source, uint32_t count) {
    const uint32_t dense = std::min(source->denseCount(), count);
    result->push(source->dense().buffer(), dense);
    for (uint32_t i = dense; i < count; ++i) {
      const Atom value = source->getUintProperty(i);
      result->push(&value, 1);
    }
  };
  // A receiver that is no Array adds nothing, though its length was counted.
  if (ArrayObject* array = asArray(receiver); array && n != 0) appendElements(array, len);
  for (uint32_t k = 0; k < argc; ++k) {
    const Atom value = args->getUintProperty(k);
    if (ArrayObject* argument = asArray(value)) {
      appendElements(argument, argument->getLength());
    } else {
      result->push(&value, 1);
    }
  }
  return result;
}

ArrayObject* ArrayClass::slice(Atom receiver, double start, double end) {
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object) return nullptr;
  const uint32_t len = objectLength(toplevel(), object);
  const uint32_t from = sliceBound(start, len);
  const uint32_t to = std::max(sliceBound(end, len), from);
  ArrayObject* result = newArray(reserveFor(to - from));
  for (uint32_t i = from; i < to; ++i) result->setUintProperty(i - from, object->getUintProperty(i));
  return result;
}

// ---------------------------------------------------------------- unshift, splice

uint32_t ArrayClass::unshift(Atom receiver, ArrayObject* args) {
  const uint32_t count = args ? args->getLength() : 0;
  if (ArrayObject* array = asArray(receiver)) {
    // One value at a time from the last, as Array/unshift with a count of 1;
    // a simple dense array takes them in one move with the same result.
    if (count != 0 && array->isSimpleDense() && args->isSimpleDense() && args != array) {
      return array->unshift(args->dense().buffer(), count);
    }
    for (uint32_t k = count; k-- > 0;) {
      const Atom value = args->getUintProperty(k);
      array->unshift(&value, 1);
    }
    return array->getLength();
  }
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object) return 0;
  // Any other object: the elements move up through its indexed operations
  // (holes become undefined, as for arrays), then the length follows.
  const uint32_t len = objectLength(toplevel(), object);
  if (count == 0) return len;
  for (uint32_t i = len; i-- > 0;) setIndexProperty(object, uint64_t(i) + count, object->getUintProperty(i));
  for (uint32_t j = 0; j < count; ++j) object->setUintProperty(j, args->getUintProperty(j));
  setObjectLength(object, double(len) + count);
  return objectLength(toplevel(), object);
}

ArrayObject* ArrayClass::splice(Atom receiver, ArrayObject* args) {
  const uint32_t argc = args ? args->getLength() : 0;
  ScriptObject* object = atomObjectOrNull(receiver);
  if (argc == 0 || !object) return nullptr;
  const uint32_t len = objectLength(toplevel(), object);

  const double first = spliceInteger(args->getUintProperty(0));
  const uint32_t start =
      first < 0 ? uint32_t(std::max(0.0, len + first)) : uint32_t(std::min(first, double(len)));
  uint32_t deleteCount = len - start;
  if (argc >= 2) {
    const double second = spliceInteger(args->getUintProperty(1));
    // A count is taken modulo 2^32 (so Infinity removes nothing).
    deleteCount = std::min(second < 0 ? 0 : doubleToUint32(second), len - start);
  }

  ArrayObject* removed = newArray(reserveFor(deleteCount));
  for (uint32_t i = 0; i < deleteCount; ++i) removed->setUintProperty(i, object->getUintProperty(start + i));

  const uint32_t insertCount = argc > 2 ? argc - 2 : 0;
  const int64_t shift = int64_t(insertCount) - int64_t(deleteCount);
  ArrayObject* array = asArray(receiver);
  if (array && array->isSimpleDense() && array->getLength() == len && args->isSimpleDense() &&
      args != array) {
    array->spliceDense(start, deleteCount, args->dense().buffer() + 2, insertCount);
    return removed;
  }
  const uint32_t tail = start + deleteCount;
  if (shift < 0) {
    for (uint32_t k = tail; k < len; ++k)
      object->setUintProperty(uint32_t(k + shift), object->getUintProperty(k));
    for (uint32_t k = uint32_t(len + shift); k < len; ++k) object->deleteUintProperty(k);
  } else if (tail < len) {
    for (uint32_t k = len; k-- > tail;)
      setIndexProperty(object, k + uint64_t(shift), object->getUintProperty(k));
  }
  for (uint32_t i = 0; i < insertCount; ++i) {
    setIndexProperty(object, uint64_t(start) + i, args->getUintProperty(i + 2));
  }
  setObjectLength(object, double(len) + double(shift));
  return removed;
}

// ---------------------------------------------------------------- sort, sortOn

Atom ArrayClass::sort(Atom receiver, ArrayObject* args) {
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object) return kUndefinedAtom;
  AvmCore* c = core();
  auto refuse = [&](Atom value, const char* type) {
    toplevel()->throwTypeError(kTypeCoercionFailed, c->formatAtom(value), c->newConstantCString(type));
  };
  const uint32_t argc = args ? args->getLength() : 0;
  int32_t options = 0;
  Atom function = kUndefinedAtom;
  if (argc > 0) {
    const Atom first = args->getUintProperty(0);
    if (atomIsObject(first)) {
      function = toplevel()->coerceAtomFast(first, c->builtinTraits().traits[kBuiltinFunction]);
      if (argc > 1) {
        const Atom second = args->getUintProperty(1);
        if (!atomIsNumber(second)) refuse(second, "Number");
        options = atomToInt32(second);
      }
    } else if (atomIsNumber(first)) {
      options = atomToInt32(first);
    } else {
      refuse(first, "Function");
    }
  }
  ArraySorter sorter(this, object, options, ArraySorter::comparatorsFor(options, function != kUndefinedAtom),
                     function);
  return sorter.run();
}

Atom ArrayClass::sortOn(Atom receiver, Atom names, Atom options) {
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object) return kUndefinedAtom;
  AvmCore* c = core();
  ArraySorter sorter(this, object, 0, {&ArraySorter::compareByFields, nullptr}, kUndefinedAtom);
  if (atomIsString(names)) {
    const int32_t bits = atomToInt32(options);
    sorter.setOptions(bits);
    sorter.addField(c->internStringAtom(names), bits);
  } else if (ArrayObject* list = asArray(names)) {
    const uint32_t count = list->getLength();
    if (count > (1u << 29) - 1) gc::abortTooLargeAllocation();
    for (uint32_t k = 0; k < count; ++k) sorter.addField(c->internAtomString(list->getUintProperty(k)), 0);
    // An options Array of the same length gives each field its own options
    // (the first also the sort's), one of another length none at all; any
    // other value is every field's and the sort's.
    if (ArrayObject* perField = asArray(options)) {
      if (perField->getLength() == count) {
        sorter.setOptions(atomToInt32(perField->getUintProperty(0)));
        for (uint32_t k = 0; k < count; ++k)
          sorter.setFieldOptions(k, atomToInt32(perField->getUintProperty(k)));
      }
    } else {
      const int32_t bits = atomToInt32(options);
      sorter.setOptions(bits);
      for (uint32_t k = 0; k < count; ++k) sorter.setFieldOptions(k, bits);
    }
  }
  return sorter.run();
}

// ---------------------------------------------------------------- indexOf, lastIndexOf

int32_t ArrayClass::indexOf(Atom receiver, Atom search, int32_t from) {
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object) return -1;
  const uint32_t len = objectLength(toplevel(), object);
  AvmCore* c = core();
  for (int64_t i = searchStart(from, len); i < len; ++i) {
    if (atomStrictEquals(c, object->getUintProperty(uint32_t(i)), search) == kTrueAtom) return int32_t(i);
  }
  return -1;
}

int32_t ArrayClass::lastIndexOf(Atom receiver, Atom search, int32_t from) {
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object) return -1;
  const uint32_t len = objectLength(toplevel(), object);
  int64_t start = searchStart(from, len);
  if (start == len) start = int64_t(len) - 1;
  AvmCore* c = core();
  for (int64_t i = start; i >= 0; --i) {
    if (atomStrictEquals(c, object->getUintProperty(uint32_t(i)), search) == kTrueAtom) return int32_t(i);
  }
  return -1;
}

// ---------------------------------------------------------------- iteration

template <class Step>
bool ArrayClass::iterate(ScriptObject* object, ScriptObject* callback, Atom thisObject, bool allowClosureThis,
                         Step step) {
  // A method closure is bound to its receiver; another `this` would be
  // silently ignored, so it is refused.
  if (!allowClosureThis && callback->isMethodClosure() && !atomIsNull(thisObject)) {
    toplevel()->throwTypeErrorId(kCallbackThisNotNull);
  }
  const uint32_t len = objectLength(toplevel(), object);
  AvmCore* c = core();
  for (uint32_t i = 0; i < len; ++i) {
    const Atom element = object->getUintProperty(i);
    Atom argv[4] = {thisObject, element, c->uintToAtom(i), object->asAtom()};
    if (!step(element, callback->call(3, argv))) return false;
  }
  return true;
}

AotBool ArrayClass::every(Atom receiver, ScriptObject* callback, Atom thisObject) {
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object || !callback) return 1;
  return iterate(object, callback, thisObject, false, [](Atom, Atom result) { return result == kTrueAtom; });
}

AotBool ArrayClass::some(Atom receiver, ScriptObject* callback, Atom thisObject) {
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object || !callback) return 0;
  return !iterate(object, callback, thisObject, false, [](Atom, Atom result) { return result != kTrueAtom; });
}

void ArrayClass::forEach(Atom receiver, ScriptObject* callback, Atom thisObject) {
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object || !callback) return;
  iterate(object, callback, thisObject, false, [](Atom, Atom) { return true; });
}

ArrayObject* ArrayClass::filter(Atom receiver, ScriptObject* callback, Atom thisObject) {
  ArrayObject* result = newArray();
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object || !callback) return result;
  iterate(object, callback, thisObject, false, [result](Atom element, Atom kept) {
    if (kept == kTrueAtom) result->push(&element, 1);
    return true;
  });
  return result;
}

ArrayObject* ArrayClass::map(Atom receiver, ScriptObject* callback, Atom thisObject) {
  ArrayObject* result = newArray();
  ScriptObject* object = atomObjectOrNull(receiver);
  if (!object || !callback) return result;
  iterate(object, callback, thisObject, true, [result](Atom, Atom mapped) {
    result->push(&mapped, 1);
    return true;
  });
  return result;
}

}  // namespace velmora
