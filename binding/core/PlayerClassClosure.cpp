/*
 * Turns a method or getter name on a script object into a closure bound to that object, and
 * refuses construction of classes that have no instances to give. The closure lookups share one
 * path: the name is resolved to a binding in the object's traits, the kind of binding is tested,
 * and its id then picks the method out of the object's vtable. A failed lookup gives null, so
 * callers must test the result before using it.
 */
#include "binding/core/PlayerClassClosure.h"

#include "binding/core/PlayerErrorIds.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/MultinameHashtable.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

// The binding of the public name in the object's traits (bindings built
// first); an ambiguous name counts as none, since the lookups never throw.
Binding publicBinding(ScriptObject* object, const char* name) {
  AvmCore* core = object->core();
  const Multiname multiname(core->callerPublicNamespace(), core->internLatin1(name));
  const Binding b = object->vtable->traits->getTraitsBindings()->findBinding(multiname);
  return b == MultinameHashtable::kAmbiguousBinding ? kBindNone : b;
}

// The closure of the dispatch id's method bound to the object.

MethodClosure* boundClosure(ScriptObject* object, uint32_t dispatchId) {
  // The closure class comes from the object's own toplevel, so the closure belongs to the same
  // toplevel as its receiver.
  ClassClosure* closureClass = object->toplevel()->coreClass(kMethodClosureCoreClass);
  // The method is read from the object's actual vtable, so a subclass's override is what gets
  // bound.
  return getBoundMethodClosure(closureClass, object->vtable->methodAt(dispatchId), object->asAtom());
}

}  // namespace

MethodClosure* methodClosureByName(ScriptObject* object, const char* name) {
  const Binding b = publicBinding(object, name);
  // The kind must be tested first, because the id is used directly as a vtable index.
  return bindingKind(b) == kBindMethod ? boundClosure(object, bindingId(b)) : nullptr;
}

MethodClosure* methodClosureIfMethod(ScriptObject* object, const char* name) {
  return methodClosureByName(object, name);
}

// Matches on the local name alone, so unlike the public lookups it can also find a method declared
// in a non-public namespace.
MethodClosure* declaredMethodClosure(ScriptObject* object, const char* name) {
  const Binding b =
      object->vtable->traits->getTraitsBindings()->findBindingByLocalName(object->core()->internLatin1(name));
  return bindingKind(b) == kBindMethod ? boundClosure(object, bindingId(b)) : nullptr;
}

MethodClosure* getterClosureByName(ScriptObject* object, const char* name) {
  const Binding b = publicBinding(object, name);
  const BindingKind kind = bindingKind(b);
  // For both accessor kinds the binding's id is itself the getter's dispatch id; a property with
  // only a setter gives null.
  return kind == kBindGet || kind == kBindGetSet ? boundClosure(object, bindingId(b)) : nullptr;
}

void throwCannotInstantiate(ClassClosure* classObject) {
  // The error names the class by its instance traits, not by the traits of the class object
  // itself.
  Traits* instanceTraits = classObject->instanceVTable()->traits;
  const Multiname name(instanceTraits->ns(), instanceTraits->name());
  classObject->toplevel()->throwArgumentErrorString(kCannotInstantiateError,
                                                    name.format(classObject->core()));
}

// Arguments are ignored, and no Atom is returned: control leaves only through the exception.
Atom StaticClassClosure::construct(int32_t, Atom*) { throwCannotInstantiate(this); }

}  // namespace velmora
