// The typed vectors: storage and growth, the index rules of the property
// protocol, element conversion, and the element-moving natives (push, pop,
// unshift, set length, the splice step, reverse, filter, map).
//
// Invariant: a native that takes values from outside first converts them
// all into a scratch buffer of the element type (counted atoms for object
// vectors), and only then moves elements; the scratch values then move into
// the vector with their counts, so no step after the conversions can throw.
#include "vm/builtins/VectorObject.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "base/Check.h"
#include "base/NumberParsing.h"
#include "gc/heap/GCHeap.h"
#include "gc/alloc/SystemMemory.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

// ---------------------------------------------------------------- element rules

// The numeric kinds: unboxed values in C-library memory, plain stores.
template <class T>
struct NumericVectorElement {
  static constexpr T kEmpty = 0;
  // With mayFail, null when the memory cannot be had after the heap's
  // release and retry; otherwise that is the out-of-memory abort.
  static T* allocBuffer(gc::GC*, uint32_t count, bool mayFail) {
    return static_cast<T*>(gc::systemNew(std::max<size_t>(size_t(count) * sizeof(T), 1),
                                         mayFail ? gc::kSystemMayFailAfterRetry : 0));
  }
  static void freeBuffer(T* buffer) { gc::freeIfNotNull(buffer); }
  static void store(gc::GC*, const void*, T* slot, T value) { *slot = value; }
  static void release(T*, uint32_t) {}
  // Raw elements moved within or into a buffer need no barrier.
  static void moved(gc::GC*, const T*) {}
};

template <>
struct VectorElement<int32_t> : NumericVectorElement<int32_t> {
  static int32_t fromAtom(Atom value) { return atomToInt32(value); }
  static Atom toAtom(AvmCore* core, int32_t value) { return core->intToAtom(value); }
};

template <>
struct VectorElement<uint32_t> : NumericVectorElement<uint32_t> {
  static uint32_t fromAtom(Atom value) { return atomToUint32(value); }
  static Atom toAtom(AvmCore* core, uint32_t value) { return core->uintToAtom(value); }
};

template <>
struct VectorElement<double> : NumericVectorElement<double> {
  static double fromAtom(Atom value) { return atomToNumber(value); }
  static Atom toAtom(AvmCore* core, double value) { return core->doubleToAtom(value); }
};

// Object vectors: atoms in collected, pointer-holding memory; every slot
// below the length owns the count of its atom.
template <>
struct VectorElement<Atom> {
  static constexpr Atom kEmpty = kNullObjectAtom;
  static Atom* allocBuffer(gc::GC* gc, uint32_t count, bool mayFail) {
    return static_cast<Atom*>(
        gc->alloc(std::max<size_t>(size_t(count) * sizeof(Atom), 16),
                  gc::kGCZero | gc::kGCContainsPointers | (mayFail ? gc::kGCMayFail : 0)));
  }
  static void freeBuffer(Atom* buffer) {
    if (buffer) gc::GC::freeObject(buffer);
  }
  static void store(gc::GC* gc, const void* container, Atom* slot, Atom value) {
    writeBarrierAtom(gc, container, slot, value);
  }
  static void release(Atom* slots, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
      releaseAtomSlot(&slots[i]);
      slots[i] = kNullObjectAtom;
    }
  }
  // Moved atoms must be rescanned when the marker has seen the buffer.
  static void moved(gc::GC* gc, const Atom* buffer) { gc->writeBarrierOn(buffer); }
  static Atom toAtom(AvmCore*, Atom value) { return value; }
};

namespace {

// The most elements of a buffer of T: the byte count fits 32 bits, and the
// count stays below 2^30.
template <class T>
constexpr uint32_t kMaxElements = std::min<uint32_t>(VectorBaseObject::kMaxCapacity, 0xFFFFFFFFu / sizeof(T));

// The native type of a vector of element storage T.
template <class T>
struct ConcreteVector;
template <>
struct ConcreteVector<int32_t> {
  using Type = IntVectorObject;
};
template <>
struct ConcreteVector<uint32_t> {
  using Type = UIntVectorObject;
};
template <>
struct ConcreteVector<double> {
  using Type = DoubleVectorObject;
};
template <>
struct ConcreteVector<Atom> {
  using Type = ObjectVectorObject;
};

// A scratch buffer of converted values. Released with its values' counts
// unless they were moved into a vector (`moveInto`).
template <class T>
class ScratchValues {
 public:
  ScratchValues(gc::GC* gc, uint32_t count)
      : m_values(count ? VectorElement<T>::allocBuffer(gc, count, false) : nullptr) {}
  ScratchValues(const ScratchValues&) = delete;
  ScratchValues& operator=(const ScratchValues&) = delete;
  ~ScratchValues() {
    if (m_values) VectorElement<T>::release(m_values, m_filled);
    VectorElement<T>::freeBuffer(m_values);
  }

  void append(gc::GC* gc, T value) {
    m_values[m_filled] = VectorElement<T>::kEmpty;
    VectorElement<T>::store(gc, m_values, m_values + m_filled, value);
    ++m_filled;
  }
  uint32_t filled() const { return m_filled; }
  // Moves the values, with their counts, to target; the scratch keeps none.
  void moveInto(T* target) {
    if (m_filled) std::memcpy(target, m_values, size_t(m_filled) * sizeof(T));
    if (m_values) std::fill(m_values, m_values + m_filled, T(0));
    m_filled = 0;
  }

 private:
  T* m_values;
  uint32_t m_filled = 0;
};

// A length after count more elements. One beyond the 32-bit range stays
// beyond what a buffer may hold, so the growth to it is refused.
uint32_t lengthPlus(uint32_t length, uint64_t count) {
  return uint32_t(std::min<uint64_t>(uint64_t(length) + count, 0xFFFFFFFFu));
}

}  // namespace

// ---------------------------------------------------------------- names

VectorBaseObject::NameKind VectorBaseObject::classifyName(Atom name, uint32_t& index) const {
  if (atomIsInteger(name)) {
    const int32_t value = atomIntValue(name);
    if (value < 0) return NameKind::kOrdinary;
    index = uint32_t(value);
    return NameKind::kIndex;
  }
  if (!atomIsString(name)) return NameKind::kOrdinary;
  String* text = static_cast<String*>(atomPtr(name));
  if (text->toArrayIndex(index)) return NameKind::kIndex;
  if (text->length() == 0) return NameKind::kOrdinary;
  const uint32_t first = text->unitAt(0);
  if (first < '0' || first > '9') return NameKind::kOrdinary;
  double value = 0;
  if (!base::parseStringNumber(text->textView(), value, true)) {
    value = base::parseIntegerString(text->textView(), 0, true);
  }
  if (std::isnan(value)) return NameKind::kOrdinary;
  if (value != std::trunc(value)) return NameKind::kBadNumber;
  // An integral value beyond the 32-bit range names no element.
  if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
    return NameKind::kOrdinary;
  index = uint32_t(int32_t(value));
  return NameKind::kIndex;
}

Atom VectorBaseObject::getAtomProperty(Atom name) {
  uint32_t index = 0;
  switch (classifyName(name, index)) {
    case NameKind::kIndex:
      return getUintProperty(index);
    case NameKind::kBadNumber: {
      AvmCore* c = core();
      const Multiname multiname(c->callerPublicNamespace(), c->internAtomString(name));
      raise(ErrorClass::kReferenceError, kPropertyNotFound, multiname.format(c),
            c->formatTraitsName(traits()));
    }
    case NameKind::kOrdinary:
      break;
  }
  return getAtomPropertyFromProtoChain(name, delegate, traits());
}

void VectorBaseObject::setAtomProperty(Atom name, Atom value) {
  uint32_t index = 0;
  if (classifyName(name, index) == NameKind::kIndex) return setUintProperty(index, value);
  AvmCore* c = core();
  const Multiname multiname(c->callerPublicNamespace(), c->internAtomString(name));
  raise(ErrorClass::kReferenceError, kCannotCreateProperty, multiname.format(c),
        c->formatTraitsName(traits()));
}

bool VectorBaseObject::hasAtomProperty(Atom name) {
  uint32_t index = 0;
  switch (classifyName(name, index)) {
    case NameKind::kIndex:
      return index < m_length;
    case NameKind::kBadNumber:
      return false;
    case NameKind::kOrdinary:
      break;
  }
  return ScriptObject::hasAtomProperty(name);
}

int32_t VectorBaseObject::nextNameIndex(int32_t index) { return uint32_t(index) < m_length ? index + 1 : 0; }

Atom VectorBaseObject::nextName(int32_t index) {
  if (index < 1 || uint32_t(index) > m_length) return kNullStringAtom;
  return core()->uintToAtom(uint32_t(index - 1));
}

Atom VectorBaseObject::nextValue(int32_t index) {
  if (index < 1 || uint32_t(index) > m_length) return kUndefinedAtom;
  return getUintProperty(uint32_t(index - 1));
}

// ---------------------------------------------------------------- shared checks

void VectorBaseObject::throwIndexOutOfRange(uint32_t index, bool signedIndex) const {
  AvmCore* c = core();
  String* indexText = signedIndex ? c->intToString(int32_t(index)) : c->internUintString(index);
  raise(ErrorClass::kRangeError, kIndexOutOfRange, indexText, c->internUintString(m_length));
}

void VectorBaseObject::checkNotFixed() const {
  if (m_fixed) raise(ErrorClass::kRangeError, kFixedVectorLength);
}

void VectorBaseObject::prepareStore(uint32_t index) {
  if (index > m_length || (index == m_length && m_fixed)) throwIndexOutOfRange(index, false);
  if (index == m_length) {
    grow(lengthPlus(m_length, 1), false);
    ++m_length;
  }
}

void VectorBaseObject::resize(uint32_t n) {
  checkNotFixed();
  // Dropped elements are emptied: left in place they would reappear on a
  // later growth and, in object vectors, keep counts no slot accounts for.
  if (n < m_length) clearSlots(n, m_length);
  if (m_capacity < n) grow(n, true);
  m_length = n;
}

void VectorBaseObject::fillFrom(Atom value) {
  AvmCore* c = core();
  if (!atomIsObject(value)) {
    raise(ErrorClass::kTypeError, kTypeCoercionFailed, c->formatAtom(value), c->formatTraitsName(traits()));
  }
  ScriptObject* source = static_cast<ScriptObject*>(atomPtr(value));
  const uint32_t n = ArrayClass::objectLength(toplevel(), source);
  for (uint32_t i = 0; i < n; ++i) setUintProperty(m_length, source->getUintProperty(i));
}

// ---------------------------------------------------------------- push, filter, map

Atom VectorBaseObject::callWith(ScriptObject* callback, Atom thisObject, Atom element, uint32_t index) {
  Atom argv[4] = {thisObject, element, core()->uintToAtom(index), asAtom()};
  return callback->call(3, argv);
}

Atom VectorBaseObject::filter(ScriptObject* callback, Atom thisObject) {
  VectorBaseObject* result = newOfSameType(0);
  if (!callback) return result->asAtom();
  const uint32_t n = m_length;
  for (uint32_t i = 0; i < n; ++i) {
    const Atom element = getUintProperty(i);
    if (callWith(callback, thisObject, element, i) == kTrueAtom)
      result->setUintProperty(result->getLength(), element);
  }
  return result->asAtom();
}

Atom VectorBaseObject::map(ScriptObject* callback, Atom thisObject) {
  const uint32_t n = m_length;
  VectorBaseObject* result = newOfSameType(n);
  if (!callback) return result->asAtom();
  for (uint32_t i = 0; i < n; ++i) {
    result->setUintProperty(i, callWith(callback, thisObject, getUintProperty(i), i));
  }
  return result->asAtom();
}

// ---------------------------------------------------------------- TypedVectorObject

template <class T>
TypedVectorObject<T>::~TypedVectorObject() {
  if (m_data) Element::release(m_data, m_length);
  Element::freeBuffer(m_data);
  m_data = nullptr;
}

template <class T>
T TypedVectorObject<T>::convert(Atom value) {
  if constexpr (std::is_same_v<T, Atom>) {
    return static_cast<ObjectVectorObject*>(this)->coerceElement(value);
  } else {
    return Element::fromAtom(value);
  }
}

template <class T>
Atom TypedVectorObject<T>::getUintProperty(uint32_t index) {
  if (index >= m_length) throwIndexOutOfRange(index, !std::is_same_v<T, Atom>);
  return Element::toAtom(core(), m_data[index]);
}

template <class T>
void TypedVectorObject<T>::setUintProperty(uint32_t index, Atom value) {
  // Converted first: a conversion that throws leaves the length as it was.
  if (index > m_length || (index == m_length && m_fixed)) throwIndexOutOfRange(index, false);
  const T converted = convert(value);
  prepareStore(index);
  storeConverted(index, converted);
}

template <class T>
void TypedVectorObject<T>::grow(uint32_t n, bool exact) {
  if (m_capacity >= n) return;
  // A request no buffer may hold, or whose memory cannot be had, is the
  // out-of-memory error; the vector stays as it was.
  if (n > kMaxElements<T>) raise(ErrorClass::kError, kSystemOutOfMemory);
  const uint32_t c = exact ? n : uint32_t(std::min<uint64_t>(uint64_t(n) + n / 4, kMaxElements<T>));
  T* buffer = Element::allocBuffer(gc(), c, true);
  if (!buffer) raise(ErrorClass::kError, kSystemOutOfMemory);
  T* old = m_data;
  if (m_length) std::memcpy(buffer, old, size_t(m_length) * sizeof(T));
  std::fill(buffer + m_length, buffer + c, Element::kEmpty);
  gc()->writeBarrierTrapAddress(&m_data);
  m_data = buffer;
  if (old) {
    // The elements moved with their counts: the old words are cleared, not
    // released.
    std::fill(old, old + m_length, T(0));
    Element::freeBuffer(old);
  }
  m_capacity = c;
}

template <class T>
VectorBaseObject* TypedVectorObject<T>::newOfSameType(uint32_t length) {
  using Concrete = typename ConcreteVector<T>::Type;
  Concrete* made;
  if constexpr (std::is_same_v<T, Atom>) {
    made = createSized<Concrete>(vtable, vtable, delegate,
                                 static_cast<ObjectVectorObject*>(this)->elementType());
  } else {
    made = createSized<Concrete>(vtable, vtable, delegate);
  }
  made->grow(length, true);
  made->m_length = length;
  return made;
}

template <class T>
void TypedVectorObject<T>::clearSlots(uint32_t from, uint32_t to) {
  if constexpr (std::is_same_v<T, Atom>) {
    Element::release(m_data + from, to - from);
  } else {
    std::fill(m_data + from, m_data + to, Element::kEmpty);
  }
}

template <class T>
uint32_t TypedVectorObject<T>::push(const Atom* values, uint32_t count) {
  checkNotFixed();
  grow(lengthPlus(m_length, count), false);
  ScratchValues<T> converted(gc(), count);
  for (uint32_t i = 0; i < count; ++i) converted.append(gc(), convert(values[i]));
  converted.moveInto(m_data + m_length);
  Element::moved(gc(), m_data);
  m_length += count;
  return m_length;
}

template <class T>
T TypedVectorObject<T>::pop() {
  checkNotFixed();
  if (m_length == 0) {
    if constexpr (std::is_same_v<T, Atom>) {
      return kUndefinedAtom;
    } else {
      return Element::kEmpty;
    }
  }
  --m_length;
  const T last = m_data[m_length];
  clearSlots(m_length, m_length + 1);
  return last;
}

template <class T>
uint32_t TypedVectorObject<T>::unshift(const Atom* values, uint32_t count) {
  if (count == 0) return m_length;
  checkNotFixed();
  grow(lengthPlus(m_length, count), false);
  ScratchValues<T> converted(gc(), count);
  for (uint32_t i = 0; i < count; ++i) converted.append(gc(), convert(values[i]));
  std::memmove(m_data + count, m_data, size_t(m_length) * sizeof(T));
  converted.moveInto(m_data);
  Element::moved(gc(), m_data);
  m_length += count;
  return m_length;
}

template <class T>
void TypedVectorObject<T>::setLength(uint32_t n) {
  // An object vector keeps its own length even when fixed; the numeric
  // kinds refuse every length change of a fixed vector, their own too.
  if (std::is_same_v<T, Atom> && n == m_length) return;
  checkNotFixed();
  if (n < m_length) clearSlots(n, m_length);
  if (m_capacity < n) grow(n, true);
  m_length = n;
}

template <class T>
void TypedVectorObject<T>::spliceHelper(uint32_t start, uint32_t insertCount, uint32_t deleteCount, Atom args,
                                        int32_t offset) {
  // The compiled splice clamps both; a caller that did not is held to the
  // length.
  start = std::min(start, m_length);
  deleteCount = std::min(deleteCount, m_length - start);
  const int64_t delta = int64_t(insertCount) - int64_t(deleteCount);
  // An object vector may splice in place when fixed; the numeric kinds not.
  if (delta != 0 || !std::is_same_v<T, Atom>) checkNotFixed();
  const uint32_t newLength = lengthPlus(m_length - deleteCount, insertCount);

  // Every inserted value is read and converted before anything moves.
  grow(newLength, false);
  const bool fromObject = insertCount != 0 && atomIsObject(args);
  ScratchValues<T> inserted(gc(), fromObject ? insertCount : 0);
  if (fromObject) {
    ScriptObject* source = static_cast<ScriptObject*>(atomPtr(args));
    const uint64_t from = uint32_t(offset);
    auto* same = source->vtable == vtable ? static_cast<TypedVectorObject<T>*>(source) : nullptr;
    if (same && uint64_t(same->m_length) >= from + insertCount) {
      for (uint32_t i = 0; i < insertCount; ++i) inserted.append(gc(), same->m_data[from + i]);
    } else {
      for (uint32_t i = 0; i < insertCount; ++i)
        inserted.append(gc(), convert(source->getUintProperty(uint32_t(from + i))));
    }
  }

  const uint32_t tail = m_length - start - deleteCount;
  clearSlots(start, start + deleteCount);
  // An empty vector may have no storage at all: move only a real tail.
  if (tail)
    std::memmove(m_data + start + insertCount, m_data + start + deleteCount, size_t(tail) * sizeof(T));
  // The words a move left behind hold copies whose counts moved on.
  if (delta < 0) {
    std::fill(m_data + newLength, m_data + m_length, Element::kEmpty);
  }
  std::fill(m_data + start, m_data + start + insertCount, Element::kEmpty);
  inserted.moveInto(m_data + start);
  Element::moved(gc(), m_data);
  m_length = newLength;
}

template <class T>
void TypedVectorObject<T>::reverse() {
  std::reverse(m_data, m_data + m_length);
}

template <class T>
void TypedVectorObject<T>::setElementsAt(uint32_t index, std::span<const T> values) {
  PLUMO_DCHECK(index <= getLength() && values.size() <= getLength() - index);
  for (size_t i = 0; i < values.size(); ++i) storeConverted(index + uint32_t(i), values[i]);
}

template class TypedVectorObject<int32_t>;
template class TypedVectorObject<uint32_t>;
template class TypedVectorObject<double>;
template class TypedVectorObject<Atom>;

// ---------------------------------------------------------------- ObjectVectorObject

ObjectVectorObject::ObjectVectorObject(VTable* ivtable, ScriptObject* prototype, ScriptObject* elementType)
    : TypedVectorObject(ivtable, prototype) {
  gc::GC::writeBarrierRC(gc(), this, &m_elementType, elementType);
}

ObjectVectorObject::~ObjectVectorObject() { gc::releaseRCPointer(&m_elementType); }

Atom ObjectVectorObject::coerceElement(Atom value) {
  if (!m_elementType) return value;
  Traits* type = static_cast<ClassClosure*>(m_elementType)->instanceVTable()->traits;
  if (atomIsType(value, type)) return value;
  return toplevel()->coerceAtom(value, type);
}

void ObjectVectorObject::storeElement(uint32_t index, Atom value) {
  storeConverted(index, coerceElement(value));
}

Atom ObjectVectorObject::getType() const { return m_elementType ? m_elementType->asAtom() : kNullObjectAtom; }

void ObjectVectorObject::setType(Atom type) {
  ScriptObject* element = atomIsObject(type) ? static_cast<ScriptObject*>(atomPtr(type)) : nullptr;
  gc::GC::writeBarrierRC(gc(), this, &m_elementType, element);
}

}  // namespace velmora
