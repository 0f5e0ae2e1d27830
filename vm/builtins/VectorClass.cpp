// The typed vectors' class objects: type application with its cache, the
// coercion by call, instance creation and the static natives.
//
// Invariant: a type-application result is made once per element class and
// kept in the type cache (the four common kinds come from the top level's
// slots instead), so Vector.<T> names one class object per top level.
#include "vm/builtins/VectorClass.h"

#include "gc/heap/GCHeap.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/objects/AtomHashtable.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

// ---------------------------------------------------------------- VectorClass

VectorClass::VectorClass(VTable* cvtable) : ClassClosure(cvtable) {
  Toplevel* top = toplevel();
  // Registration comes first, and the prototype is made only if the top level already has its
  // Object class. The cache is stored through the write barrier because a collected object holds
  // it.
  top->setCoreClass(kVectorCoreClass, this);
  if (ClassClosure* objectClass = top->objectClass()) createVanillaPrototype(objectClass);
  gc::GC::writeBarrier(gc(), this, &m_typeCache, new (gc()) HeapHashtable(gc(), 4));
}

// Nothing is returned after the throw, so the throwing call must not come back.
ScriptObject* VectorClass::createInstance(VTable*, ScriptObject*) {
  toplevel()->throwTypeErrorId(kInstantiateNonConstructor);
}

String* VectorClass::parameterizedName(AvmCore* core, Traits* elementTraits) {
  String* name = elementTraits->formatName(core);
  // The length test keeps the index from wrapping below zero on an empty name. "Foo$" is cut to
  // "Foo" and gives "Vector.<Foo>".
  if (name->length() > 0 && name->unitAt(name->length() - 1) == '$')
    name = name->substring(0, name->length() - 1);
  String* text = String::concatStrings(core->newConstantCString("Vector.<"), name);
  return core->internString(String::concatStrings(text, core->newConstantCString(">")));
}

Atom VectorClass::applyTypeArguments(int32_t argc, Atom* argv) {
  Toplevel* top = toplevel();
  AvmCore* c = core();
  if (argc != 1) {
    top->throwErrorOfClass(ErrorClass::kTypeError, kTypeParameterCountMismatch,
                           c->formatTraitsName(instanceVTable()->traits), c->newConstantCString("1"),
                           c->intToString(argc));
  }
  // The arguments start at index 0 here, with no receiver in front of them, unlike in
  // VectorClassBase::call.
  const Atom type = argv[0];
  // Any null stands for `*`; undefined is no class and falls to the check
  // below.
  if (atomIsNull(type)) {
    ClassClosure* any = top->coreClass(kObjectVectorCoreClass);
    return any ? any->asAtom() : kNullObjectAtom;
  }
  if (!atomIsObject(type)) top->throwVerifyError(kCorruptByteCode);
  auto* element = static_cast<ClassClosure*>(atomPtr(type));
  // These three classes are matched by identity and answered from the top level's slots, so they
  // never enter the type cache. Their results are not ObjectVectorClass objects, which matters to
  // callers that cast.
  if (element == top->coreClass(kIntCoreClass)) return top->coreClass(kIntVectorCoreClass)->asAtom();
  if (element == top->coreClass(kNumberCoreClass)) return top->coreClass(kDoubleVectorCoreClass)->asAtom();
  if (element == top->coreClass(kUIntCoreClass)) return top->coreClass(kUIntVectorCoreClass)->asAtom();
  return objectVectorClassFor(element)->asAtom();
}

ObjectVectorClass* VectorClass::objectVectorClassFor(ClassClosure* element) {
  // The cache is keyed by the element class object, not by its name, so two classes with the same
  // name get separate vector classes.
  const Atom cached = m_typeCache->get(element->asAtom());
  if (atomIsObject(cached)) return static_cast<ObjectVectorClass*>(atomPtr(cached));

  Toplevel* top = toplevel();
  // Vector.<*> must be registered before this point, since its vtables, scopes and prototype are
  // the template for the new class. It also means the constructor called below finds that slot
  // taken and leaves it alone.
  auto* any = static_cast<ObjectVectorClass*>(top->coreClass(kObjectVectorCoreClass));
  Traits* elementTraits = element->instanceVTable()->traits;
  VTable* anyInstances = any->instanceVTable();
  const VTable::VectorTemplate from{any->vtable->base, anyInstances, anyInstances->init,
                                    top->vectorClassScope(), top->vectorInstanceScope()};
  // The class and instance traits come from this generic class's, the
  // scopes from Vector.<*>'s. The class side's base is Vector.<*>'s base;
  // the instances derive from Vector.<*>'s, whose members (and their method
  // environments, made under Vector.<*>'s own scope) they share, since a
  // type application has no trait list of its own.
  VTable* cvtable =
      vtable->newParameterizedVTable(elementTraits, parameterizedName(core(), elementTraits), from);
  auto* made = createSized<ObjectVectorClass>(cvtable, cvtable);
  // The element type must be set before the class makes a vector, because createInstance passes it
  // on to each new object.
  made->setElementType(element);
  if (ClassClosure* classClass = top->coreClass(kClassCoreClass))
    made->setDelegate(classClass->prototypePtr());
  // This replaces the prototype that the constructor may have made, so that vectors of different
  // element classes inherit from the same object as Vector.<*>.
  made->setPrototype(any->prototypePtr() ? any->prototypePtr()->asAtom() : kNullObjectAtom);
  // A class that could not be cached would be made again on the next request, and Vector.<T> would
  // then name two different class objects. Failing to add it is therefore fatal.
  if (!m_typeCache->add(element->asAtom(), made->asAtom())) gc::abortTooLargeAllocation();
  return made;
}

ObjectVectorObject* VectorClass::newVector(ClassClosure* elementType, uint32_t length) {
  Atom type = elementType->asAtom();
  // Going through applyTypeArguments reuses the cached class. The cast holds only for an
  // object-vector class, so int, uint and Number must not be passed here.
  return static_cast<ObjectVectorClass*>(atomPtr(applyTypeArguments(1, &type)))->newVector(length);
}

// ---------------------------------------------------------------- the specialised classes

Atom VectorClassBase::call(int32_t argc, Atom* argv) {
  if (argc != 1) toplevel()->throwArgumentErrorString(kCoercionArgumentCount, core()->intToString(argc));
  // argv[0] is the receiver's place and argc does not count it, so the single argument is at index
  // 1.
  const Atom value = argv[1];
  if (atomIsType(value, instanceVTable()->traits)) return value;
  // createInstance is virtual, so each specialised class supplies its own kind of vector, and an
  // object vector also receives its element type. A vector of another element type is not returned
  // as it is but copied into a new one.
  auto* made = static_cast<VectorBaseObject*>(createInstance(instanceVTable(), prototypeForInstances()));
  made->fillFrom(value);
  return made->asAtom();
}

VectorBaseObject* VectorClassBase::newVectorOfLength(uint32_t length) {
  auto* made = static_cast<VectorBaseObject*>(createInstance(instanceVTable(), prototypeForInstances()));
  made->resize(length);
  return made;
}

// This and the next three natives hand the vector over unchanged as the receiver, so iteration and
// callback behaviour is that of the Array class and a change there reaches vectors too.
AotBool VectorClassBase::every(Atom object, ScriptObject* callback, Atom thisObject) {
  return toplevel()->arrayClass()->every(object, callback, thisObject);
}

void VectorClassBase::forEach(Atom object, ScriptObject* callback, Atom thisObject) {
  toplevel()->arrayClass()->forEach(object, callback, thisObject);
}

AotBool VectorClassBase::some(Atom object, ScriptObject* callback, Atom thisObject) {
  return toplevel()->arrayClass()->some(object, callback, thisObject);
}

Atom VectorClassBase::sort(Atom object, ArrayObject* args) {
  return toplevel()->arrayClass()->sort(object, args);
}

template <class V, CoreClassKind Registers>
TypedVectorClass<V, Registers>::TypedVectorClass(VTable* cvtable) : VectorClassBase(cvtable) {
  Toplevel* top = toplevel();
  // The template argument selects the slot, so one constructor serves the three typed classes.
  top->setCoreClass(Registers, this);
  if (ClassClosure* objectClass = top->objectClass()) createVanillaPrototype(objectClass);
}

template <class V, CoreClassKind Registers>
ScriptObject* TypedVectorClass<V, Registers>::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return createSized<V>(ivtable, ivtable, prototype);
}

// The member definitions are in this source file and the header only declares them, so these
// instantiations provide the code that the int, uint and Number classes link against. A further
// typed class needs its own line here.
template class TypedVectorClass<IntVectorObject, kIntVectorCoreClass>;
template class TypedVectorClass<UIntVectorObject, kUIntVectorCoreClass>;
template class TypedVectorClass<DoubleVectorObject, kDoubleVectorCoreClass>;

ObjectVectorClass::ObjectVectorClass(VTable* cvtable) : VectorClassBase(cvtable) {
  Toplevel* top = toplevel();
  // Only the first object-vector class takes the slot. Without the test, each later Vector.<T>
  // would replace Vector.<*> as the template and as the answer for a null type argument.
  if (!top->coreClass(kObjectVectorCoreClass)) top->setCoreClass(kObjectVectorCoreClass, this);
  if (ClassClosure* objectClass = top->objectClass()) createVanillaPrototype(objectClass);
}

// The element type is a counted reference taken by setElementType, so it is given back here.
ObjectVectorClass::~ObjectVectorClass() { gc::releaseRCPointer(&m_elementType); }

void ObjectVectorClass::setElementType(ScriptObject* elementType) {
  // The counted write barrier keeps the reference count right when the field is replaced; a plain
  // assignment would unbalance the release in the destructor.
  gc::GC::writeBarrierRC(gc(), this, &m_elementType, elementType);
}

ScriptObject* ObjectVectorClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return createSized<ObjectVectorObject>(ivtable, ivtable, prototype, m_elementType);
}

}  // namespace velmora
