// The Array class object: construction by call, instance creation, the
// result arrays of native code, and the top level's lookup of the class.
//
// Invariant: every instance this class makes is an ArrayObject sized by its
// instance traits, with the class's prototype as delegate.
#include "vm/builtins/ArrayClass.h"

#include "vm/builtins/ArrayObject.h"
#include "vm/core/Toplevel.h"

namespace velmora {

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

// Declared with the top level; defined here, where the class is complete.
ArrayClass* Toplevel::arrayClass() const { return static_cast<ArrayClass*>(coreClass(kArrayCoreClass)); }

}  // namespace velmora
