// The instances of the typed vectors Vector.<T>: dense arrays whose every
// access tests the index against the length. IntVectorObject (int),
// UIntVectorObject (uint) and DoubleVectorObject (Number) keep their
// elements unboxed in non-collected buffers; ObjectVectorObject (every other
// element type, `*` included) keeps atoms in a collected, pointer-holding
// buffer with counted stores, coercing each stored value to its element type.
// A vector is sealed: names that are not indexes are read through the
// prototype chain and refused on store.
//
// Invariants: length <= capacity; every slot from length to capacity holds
// the kind's empty value (0, or the null atom), so a growth of the length
// shows empty elements and no slot past the length owns a count; while
// `fixed` is set no operation changes the length. Every operation that
// takes values from outside converts all of them before it moves an
// element, so an exception thrown by a conversion leaves the vector as it
// was.
#pragma once

#include <cstdint>
#include <span>

#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

class VectorBaseObject : public ScriptObject {
 public:
  // The most elements a buffer holds; a larger request is refused with the
  // out-of-memory error.
  static constexpr uint32_t kMaxCapacity = (1u << 30) - 1;

  VectorBaseObject(VTable* ivtable, ScriptObject* prototype) : ScriptObject(ivtable, prototype) {}

  // ---- the property protocol shared by the four kinds ----
  Atom getAtomProperty(Atom name) override;
  void setAtomProperty(Atom name, Atom value) override;
  bool hasAtomProperty(Atom name) override;
  bool hasUintProperty(uint32_t index) override { return index < m_length; }
  Atom nextName(int32_t index) override;
  Atom nextValue(int32_t index) override;
  int32_t nextNameIndex(int32_t index) override;

  // Makes room for n elements: exactly n when exact, else n + n / 4; the
  // new slots hold the empty value. Nothing happens when the room suffices.
  // Error 1000 when no storage can be had for it (more than a buffer may
  // hold, or memory the system refuses); the vector is then unchanged.
  virtual void grow(uint32_t n, bool exact) = 0;
  // A new, empty vector of this vector's class (and element type) with the
  // given length, its elements empty.
  virtual VectorBaseObject* newOfSameType(uint32_t length) = 0;

  // For native callers: RangeError 1126 when fixed; the length becomes n
  // (exact growth, dropped elements emptied).
  void resize(uint32_t n);
  // Appends the elements 0 to length - 1 of an object (TypeError 1034 for a
  // value that is no object); the class coercion Vector.<T>(value).
  void fillFrom(Atom value);

  // ---- the natives shared by every kind ----
  uint32_t getLength() const { return m_length; }
  AotBool getFixed() const { return m_fixed; }
  void setFixed(AotBool fixed) { m_fixed = fixed != 0; }
  // The elements for which the callback answers true, in a new vector of
  // this class.
  Atom filter(ScriptObject* callback, Atom thisObject);
  // The callback's results, converted to the element type, in a new vector
  // of this class and length.
  Atom map(ScriptObject* callback, Atom thisObject);

  uint32_t capacity() const { return m_capacity; }

 protected:
  // How the name-keyed operations read a name.
  enum class NameKind { kIndex, kBadNumber, kOrdinary };
  NameKind classifyName(Atom name, uint32_t& index) const;
  // RangeError 1125 with the index (as a signed number when signedIndex) and
  // the length.
  [[noreturn]] void throwIndexOutOfRange(uint32_t index, bool signedIndex) const;
  // RangeError 1126 when the vector is fixed.
  void checkNotFixed() const;
  // The checks of an element write at index: RangeError 1125 beyond the
  // length, or at the length of a fixed vector; an append grows by one.
  void prepareStore(uint32_t index);
  // The callback's call with (element, index, vector) and `this` thisObject.
  Atom callWith(ScriptObject* callback, Atom thisObject, Atom element, uint32_t index);
  // Empties the slots [from, to) (releasing what object vectors held).
  virtual void clearSlots(uint32_t from, uint32_t to) = 0;

  uint32_t m_length = 0;
  uint32_t m_capacity = 0;
  bool m_fixed = false;
};

// The storage rules of one element type: the empty value, the buffer's
// memory, the conversions at the atom boundary and the barrier of a store.
template <class T>
struct VectorElement;

// The vectors of one element type. The numeric kinds use it as it stands;
// ObjectVectorObject adds its element type and coercion.
template <class T>
class TypedVectorObject : public VectorBaseObject {
 public:
  using Element = VectorElement<T>;

  TypedVectorObject(VTable* ivtable, ScriptObject* prototype) : VectorBaseObject(ivtable, prototype) {}
  // Releases the elements (object vectors) and frees the buffer.
  ~TypedVectorObject() override;

  Atom getUintProperty(uint32_t index) override;
  void setUintProperty(uint32_t index, Atom value) override;
  void grow(uint32_t n, bool exact) override;
  VectorBaseObject* newOfSameType(uint32_t length) override;

  // The element as stored (index < length).
  T elementAt(uint32_t index) const { return m_data[index]; }
  // Stores values of the element type as they are, from index on (index +
  // values.size() <= length): the native path of bulk copies, which would
  // otherwise box every uint or Number that does not fit an integer atom.
  void setElementsAt(uint32_t index, std::span<const T> values);

  // ---- the element-moving natives ----
  // RangeError 1126 when fixed (also with no values); the values appended
  // with the kind's conversion; the new length.
  uint32_t push(const Atom* values, uint32_t count);
  // RangeError 1126 when fixed (also when empty); the empty value when
  // empty; else the last element, whose slot is emptied.
  T pop();
  // count < 1 returns the length; else RangeError 1126 when fixed, then the
  // values go in front; the new length.
  uint32_t unshift(const Atom* values, uint32_t count);
  // Shrinking empties the dropped slots; growing is exact. A fixed vector
  // refuses with RangeError 1126 any length but its own.
  void setLength(uint32_t n);
  // The splice step after the compiled splice clamped start and deleteCount:
  // deleteCount elements at start are replaced by insertCount elements taken
  // from args at offset (raw from a vector of this class that holds them,
  // converted from any other object, none from null). RangeError 1126 on a
  // fixed vector whose length would change.
  void spliceHelper(uint32_t start, uint32_t insertCount, uint32_t deleteCount, Atom args, int32_t offset);
  // Reverses the elements in place, as stored.
  void reverse();

 protected:
  // The value converted for a store; may run script and throw.
  T convert(Atom value);
  // Stores a converted value into slot i (below the capacity).
  void storeConverted(uint32_t i, T value) { Element::store(gc(), m_data, m_data + i, value); }
  void clearSlots(uint32_t from, uint32_t to) override;

  T* m_data = nullptr;
};

class IntVectorObject final : public TypedVectorObject<int32_t> {
 public:
  using TypedVectorObject::TypedVectorObject;
};

class UIntVectorObject final : public TypedVectorObject<uint32_t> {
 public:
  using TypedVectorObject::TypedVectorObject;
};

class DoubleVectorObject final : public TypedVectorObject<double> {
 public:
  using TypedVectorObject::TypedVectorObject;
};

class ObjectVectorObject final : public TypedVectorObject<Atom> {
 public:
  // elementType: the element class, or null for `*`.
  ObjectVectorObject(VTable* ivtable, ScriptObject* prototype, ScriptObject* elementType);
  ~ObjectVectorObject() override;

  // The value coerced to the element type (TypeError 1034) when there is
  // one and the value is not already of it.
  Atom coerceElement(Atom value);
  // Coerces, then stores counted (index below the capacity).
  void storeElement(uint32_t index, Atom value);

  ScriptObject* elementType() const { return m_elementType; }
  // Vector$object's `type` accessors: the class as an object atom (null for
  // `*`); the store converts no element already held.
  Atom getType() const;
  void setType(Atom type);

 private:
  ScriptObject* m_elementType = nullptr;  // counted
};

}  // namespace velmora
