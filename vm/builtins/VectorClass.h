// The class objects of the typed vectors. VectorClass is the unapplied
// `Vector`: it cannot make instances, and applying an element type to it
// gives the class of Vector.<T> (the top level's int, uint and Number
// vector classes for those three, Vector.<*> for null, else one
// ObjectVectorClass per element class, made once and kept in its type
// cache). The four specialised classes coerce by call (Vector.<T>(value))
// and make their vectors; their static natives run the Array bodies of
// every, some, forEach and sort on a vector.
//
// Invariants: VectorClass registers itself as the top level's Vector class,
// the typed classes as its int, uint and Number vector classes, and the
// first ObjectVectorClass made as its Vector.<*> class; every object-vector
// class made by type application shares the prototype of Vector.<*>.
#pragma once

#include <cstdint>

#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/builtins/VectorObject.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

class ArrayObject;
class HeapHashtable;
class ObjectVectorClass;

class VectorClass final : public ClassClosure {
 public:
  explicit VectorClass(VTable* cvtable);

  // Exactly one type argument: null gives Vector.<*>, int, uint and Number
  // their own classes, any other class its object-vector class.
  Atom applyTypeArguments(int32_t argc, Atom* argv) override;
  // TypeError 1007: `new Vector()` has no element type.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // A new object vector of the given length for an element class other than
  // int, uint and Number.
  ObjectVectorObject* newVector(ClassClosure* elementType, uint32_t length);
  // "Vector.<" + the element's qualified name (no trailing "$") + ">",
  // interned.
  static String* parameterizedName(AvmCore* core, Traits* elementTraits);

 private:
  ObjectVectorClass* objectVectorClassFor(ClassClosure* elementType);

  HeapHashtable* m_typeCache = nullptr;  // element class atom -> class atom
};

// What the four specialised classes share: the coercion by call and the
// static natives.
class VectorClassBase : public ClassClosure {
 public:
  explicit VectorClassBase(VTable* cvtable) : ClassClosure(cvtable) {}

  // With one argument: an instance of this class unchanged, else a new
  // vector filled from the argument; ArgumentError 1112 for another count.
  Atom call(int32_t argc, Atom* argv) override;

  // A new vector of this class with the given length, its elements empty.
  VectorBaseObject* newVectorOfLength(uint32_t length);

  // ---- the static natives: the Array bodies with the vector as receiver ----
  AotBool every(Atom object, ScriptObject* callback, Atom thisObject);
  void forEach(Atom object, ScriptObject* callback, Atom thisObject);
  AotBool some(Atom object, ScriptObject* callback, Atom thisObject);
  Atom sort(Atom object, ArrayObject* args);
};

// Registers as its top level's vector class of kind Registers.
template <class V, CoreClassKind Registers>
class TypedVectorClass : public VectorClassBase {
 public:
  explicit TypedVectorClass(VTable* cvtable);
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  V* newVector(uint32_t length) { return static_cast<V*>(newVectorOfLength(length)); }
};

class IntVectorClass final : public TypedVectorClass<IntVectorObject, kIntVectorCoreClass> {
 public:
  using TypedVectorClass::TypedVectorClass;
};

class UIntVectorClass final : public TypedVectorClass<UIntVectorObject, kUIntVectorCoreClass> {
 public:
  using TypedVectorClass::TypedVectorClass;
};

class DoubleVectorClass final : public TypedVectorClass<DoubleVectorObject, kDoubleVectorCoreClass> {
 public:
  using TypedVectorClass::TypedVectorClass;
};

class ObjectVectorClass final : public VectorClassBase {
 public:
  // Registers as Vector.<*> while the top level has none.
  explicit ObjectVectorClass(VTable* cvtable);
  ~ObjectVectorClass() override;

  // An empty vector whose element type is this class's.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  ObjectVectorObject* newVector(uint32_t length) {
    return static_cast<ObjectVectorObject*>(newVectorOfLength(length));
  }

  // The element class, null for `*`.
  ScriptObject* elementType() const { return m_elementType; }
  void setElementType(ScriptObject* elementType);

 private:
  ScriptObject* m_elementType = nullptr;  // counted
};

}  // namespace velmora
