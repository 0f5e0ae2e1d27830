// The Object class object: call and construct, the prototype natives and
// plain instances.
//
// Invariant: names reach the dynamic tables interned, so the natives see
// the same keys as the property protocol.
#include "vm/builtins/ObjectClass.h"

#include "vm/core/errors/ErrorRaising.h"
#include "vm/abc/ScopeLookup.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

namespace {

// Interning makes equal names one String, which the pointer comparisons in propertyIsEnumerable
// rely on.
String* internedName(AvmCore* core, String* name) {
  return core->internString(name ? name : core->nullString());
}

}  // namespace

ScriptObject* createPlainInstance(ClassClosure* classObject) {
  return ScriptObject::createPlain(classObject->instanceVTable(), classObject->prototypePtr());
}

ObjectClass::ObjectClass(VTable* cvtable) : ClassClosure(cvtable) {
  // createPlainInstance can't serve here, since it reads the very prototype being made. The null
  // delegate ends the chain that isPrototypeOf walks.
  setPrototype(ScriptObject::createPlain(instanceVTable(), nullptr)->asAtom());
}

Atom ObjectClass::call(int32_t argc, Atom* argv) {
  // Arguments start at argv[1], and the argc test keeps that slot unread when there are none.
  // Object() and Object(null) both fall through to construct, which makes a new instance.
  if (argc >= 1 && !atomIsNullOrUndefined(argv[1])) return argv[1];
  return construct(argc, argv);
}

Atom ObjectClass::construct(int32_t argc, Atom* argv) {
  if (argc >= 1 && !atomIsNullOrUndefined(argv[1])) return argv[1];
  return createPlainInstance(this)->asAtom();
}

bool ObjectClass::hasOwnProperty(AvmCore* core, Toplevel* toplevel, Atom o, String* name) {
  if (atomIsNullOrUndefined(o)) return false;
  name = internedName(core, name);
  // Dynamic properties are tried first. An object that misses still goes on to the declared
  // bindings below, while a primitive is judged by those bindings alone.
  if (atomIsObject(o) && atomObject(o)->hasAtomProperty(name->asAtom())) return true;
  Traits* type = traitsOfAtom(core, toplevel, o);
  const Multiname publicName(core->callerPublicNamespace(), name);
  // A value without traits has no declared names, so the null test makes the answer false.
  return type && type->getTraitsBindings()->findBinding(publicName) != kBindNone;
}

bool ObjectClass::propertyIsEnumerable(AvmCore* core, Atom o, String* name) {
  name = internedName(core, name);
  if (atomIsObject(o)) return atomObject(o)->atomPropertyIsEnumerable(name->asAtom());
  // On a namespace just these two names count as enumerable; other non-object values give false
  // for every name.
  if (atomIsNamespace(o)) return name == core->constant(kUriString) || name == core->constant(kPrefixString);
  return false;
}

void ObjectClass::setPropertyIsEnumerable(AvmCore* core, Toplevel* toplevel, Atom o, String* name,
                                          bool enumerable) {
  name = internedName(core, name);
  if (atomIsObject(o)) {
    atomObject(o)->setAtomPropertyIsEnumerable(name->asAtom(), enumerable);
    return;
  }
  const Multiname publicName(core->callerPublicNamespace(), name);
  // The message names the Object class object's traits rather than the type of o, so a number and
  // a string are reported alike. The literal is used while the top level has no Object class.
  ClassClosure* objectClass = Toplevel::objectClassOf(toplevel);
  String* typeName =
      objectClass ? core->formatTraitsName(objectClass->traits()) : core->newStringFromLatin1("Object$");
  throwVmError(core, toplevel, ErrorClass::kReferenceError, kCannotCreateProperty, publicName.format(core),
               typeName);
}

bool ObjectClass::isPrototypeOf(AvmCore* core, Toplevel* toplevel, Atom o, Atom value) {
  if (atomIsNullOrUndefined(value)) return false;
  // An object's walk starts at its delegate, so no object counts as its own prototype. For a
  // primitive, the object searchStartOf gives is itself the first candidate.
  ScriptObject* current =
      atomIsObject(value) ? atomObject(value)->delegate : searchStartOf(core, toplevel, value);
  for (; current; current = current->delegate) {
    if (current->asAtom() == o) return true;
  }
  return false;
}

String* ObjectClass::toString(AvmCore* core, Toplevel* toplevel, Atom o) {
  // Objects answer through their own toString; the bracketed text below, built from the name of
  // the value's traits, is for all other values.
  if (atomIsObject(o)) return atomObject(o)->toString();
  Traits* type = traitsOfAtom(core, toplevel, o);
  String* text = core->concatOrNull(core->newStringFromLatin1("[object "), type ? type->name() : nullptr);
  return core->concatOrNull(text, core->newStringFromLatin1("]"));
}

}  // namespace velmora
