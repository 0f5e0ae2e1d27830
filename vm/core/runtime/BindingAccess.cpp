// Property access by binding and coercion to a type (members of Toplevel,
// declared in Toplevel.h). A binding's kind decides the access; names the
// traits do not declare fall to the receiver's own dynamic operations, or
// for a primitive to the prototype of its class.
//
// Invariant: the receiver is argv[0] of every call made from here, and a
// getter is called with argc 0 before its result is used.
#include "vm/core/runtime/BindingAccess.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/names/Namespace.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

constexpr uint32_t bit(uint8_t code) { return uint32_t(1) << code; }

// By atom tag (null atoms are tag 0): the builtin types the tag satisfies.
constexpr uint32_t kTagAccepts[8] = {
    bit(kBuiltinNull),
    bit(kBuiltinObject),
    bit(kBuiltinObject) | bit(kBuiltinString),
    bit(kBuiltinNamespace) | bit(kBuiltinObject),
    bit(kBuiltinVoid),
    bit(kBuiltinBoolean) | bit(kBuiltinObject),
    bit(kBuiltinNumber) | bit(kBuiltinObject),
    bit(kBuiltinNumber) | bit(kBuiltinObject),
};

constexpr uint32_t kXmlTypes = bit(kBuiltinXML) | bit(kBuiltinXMLList);

bool isUnnamedPublic(const Namespace* ns) { return ns && ns->isPublic() && ns->uri()->length() == 0; }

// Whether a lookup may find a binding at all: a name that is neither an
// attribute nor run-time, with a name and a namespace.
bool isBindableName(const Multiname& name) {
  if (name.isAttribute() || name.isRuntimeName() || name.isRuntimeNamespace()) return false;
  return name.name() && !name.isAnyNamespace();
}

}  // namespace

bool isPlainPublicName(const Multiname& name) {
  if (!isBindableName(name)) return false;
  const uint32_t count = name.namespaceCount();
  for (uint32_t i = 0; i < count; ++i) {
    if (isUnnamedPublic(name.namespaceAt(i))) return true;
  }
  return false;
}

bool tagSatisfiesBuiltinType(Atom value, uint8_t builtinType) {
  const uintptr_t tag = atomIsNull(value) ? 0 : atomKind(value);
  return builtinType < 32 && (kTagAccepts[tag] & bit(builtinType));
}

// ---- lookup ----

Binding Toplevel::lookupBinding(Traits* traits, const Multiname* name) {
  if (!traits || !isBindableName(*name)) return kBindNone;
  const Binding b = traits->getTraitsBindings()->findBinding(*name);
  if (b == MultinameHashtable::kAmbiguousBinding) throwTypeError(kAmbiguousName, name->format(m_core));
  return b;
}

Binding Toplevel::lookupBindingAndDeclarer(Traits* traits, const Multiname* name, Traits** declarer) {
  *declarer = nullptr;
  if (!traits || !isBindableName(*name)) return kBindNone;
  const Binding b = traits->getTraitsBindings()->findBindingAndDeclarer(*name, declarer);
  if (b == MultinameHashtable::kAmbiguousBinding) throwTypeError(kAmbiguousName, name->format(m_core));
  return b;
}

// ---- calls ----

Atom Toplevel::invoke(MethodEnv* env, int32_t argc, Atom* argv) {
  return env->method()->invoker()(env, argc, argv);
}

Atom Toplevel::callGetter(VTable* vtable, Binding b, Atom receiver) {
  Atom argv[1] = {receiver};
  return invoke(vtable->methodAt(bindingId(b)), 0, argv);
}

Atom Toplevel::primitiveProperty(Atom receiver, const Multiname* name) {
  checkNullReceiver(receiver);
  ScriptObject* prototype = primitivePrototype(receiver);
  return prototype ? prototype->getMultinameProperty(name) : kUndefinedAtom;
}

Atom Toplevel::callFound(Atom found, int32_t argc, Atom* argv) {
  if (!atomIsObject(found)) throwTypeErrorForName(kNotAFunction, "value");
  return atomObject(found)->call(argc, argv);
}

Atom Toplevel::constructFound(Atom found, int32_t argc, Atom* argv) {
  if (!atomIsObject(found)) throwTypeErrorId(kInstantiateNonConstructor);
  return atomObject(found)->construct(argc, argv);
}

// ---- get, set, call, construct, has ----

Atom Toplevel::getPropertyByBinding(Atom receiver, const Multiname* name, VTable* vtable) {
  return getPropertyByBinding(receiver, name, vtable, lookupBinding(vtable->traits, name));
}

Atom Toplevel::getPropertyByBinding(Atom receiver, const Multiname* name, VTable* vtable, Binding b) {
  switch (bindingKind(b)) {
    case kBindNone: {
      if (atomIsObject(receiver)) return atomObject(receiver)->getMultinameProperty(name);
      checkNullReceiver(receiver);
      ScriptObject* prototype = primitivePrototype(receiver);
      if (!prototype || !isPlainPublicName(*name)) {
        throwReferenceError(kPropertyNotFound, name, traitsOfAtom(receiver));
      }
      return prototype->getAtomPropertyFromProtoChain(name->name()->asAtom(), prototype,
                                                      traitsOfAtom(receiver));
    }
    case kBindMethod: {
      if (atomIsBuiltinTypeMask(receiver, kXmlTypes) && isPlainPublicName(*name)) {
        return atomObject(receiver)->getMultinameProperty(name);
      }
      // A top level whose MethodClosure class does not exist yet cannot
      // make closures.
      ClassClosure* closureClass = coreClass(kMethodClosureCoreClass);
      if (!closureClass) throwPlainError(kMethodNotImplemented);
      return getBoundMethodClosure(closureClass, vtable->methodAt(bindingId(b)), receiver)->asAtom();
    }
    case kBindVar:
    case kBindConst:
      return atomObject(receiver)->getSlotAtom(bindingId(b));
    case kBindGet:
    case kBindGetSet:
      return callGetter(vtable, b, receiver);
    case kBindSet:
      throwReferenceError(kReadOfWriteOnly, name, vtable->traits);
    default:
      return kUndefinedAtom;
  }
}

void Toplevel::setPropertyByBinding(Atom receiver, const Multiname* name, Atom value, VTable* vtable,
                                    Binding b) {
  switch (bindingKind(b)) {
    case kBindNone:
      if (!atomIsObject(receiver)) throwReferenceError(kCannotCreateProperty, name, vtable->traits);
      atomObject(receiver)->setMultinameProperty(name, value);
      return;
    case kBindMethod:
      if (!atomIsBuiltinTypeMask(receiver, kXmlTypes) || !isPlainPublicName(*name)) {
        throwReferenceError(kAssignToMethod, name, vtable->traits);
      }
      atomObject(receiver)->setMultinameProperty(name, value);
      return;
    case kBindVar:
      atomObject(receiver)->coerceAndSetSlotAtom(bindingId(b), value);
      return;
    case kBindConst:
    case kBindGet:
      throwReferenceError(kWriteToReadOnly, name, vtable->traits);
    case kBindSet:
    case kBindGetSet: {
      Atom argv[2] = {receiver, value};
      invoke(vtable->methodAt(bindingId(b) + 1), 1, argv);
      return;
    }
    default:
      return;
  }
}

void Toplevel::setProperty(Atom receiver, const Multiname* name, Atom value, VTable* vtable) {
  setPropertyByBinding(receiver, name, value, vtable, lookupBinding(vtable->traits, name));
}

Atom Toplevel::callPropertyByBinding(Atom receiver, const Multiname* name, int32_t argc, Atom* argv,
                                     VTable* vtable, Binding b) {
  switch (bindingKind(b)) {
    case kBindMethod:
      argv[0] = receiver;
      return invoke(vtable->methodAt(bindingId(b)), argc, argv);
    case kBindVar:
    case kBindConst:
      return callFound(atomObject(receiver)->getSlotAtom(bindingId(b)), argc, argv);
    case kBindGet:
    case kBindGetSet:
      return callFound(callGetter(vtable, b, receiver), argc, argv);
    case kBindSet:
      throwReferenceError(kReadOfWriteOnly, name, vtable->traits);
    default: {
      if (atomIsObject(receiver)) return atomObject(receiver)->callProperty(name, argc, argv);
      return callFound(primitiveProperty(receiver, name), argc, argv);
    }
  }
}

Atom Toplevel::constructPropertyByBinding(const Multiname* name, int32_t argc, Atom* argv, VTable* vtable) {
  const Binding b = lookupBindingForCall(vtable->traits, name);
  const Atom receiver = argv[0];
  switch (bindingKind(b)) {
    case kBindMethod: {
      // The method's own name, not qualified by its class.
      MethodEnv* env = vtable->methodAt(bindingId(b));
      String* text = m_core->emptyString();
      if (env) {
        MethodInfo* method = env->method();
        String* methodName = method->pool()->getMethodNameString(uint32_t(method->methodId()));
        text = methodName ? m_core->concatOrNull(methodName, m_core->newConstantCString("()"))
                          : m_core->newConstantCString("?()");
      }
      throwTypeError(kMethodNotConstructor, text);
    }
    case kBindVar:
    case kBindConst: {
      const Atom found = atomObject(receiver)->getSlotAtom(bindingId(b));
      if (!atomIsObject(found) || !isClassOrFunction(atomObject(found))) {
        throwTypeError(kNotAConstructor, name->format(m_core));
      }
      return atomObject(found)->construct(argc, argv);
    }
    case kBindGet:
    case kBindGetSet:
      return constructFound(callGetter(vtable, b, receiver), argc, argv);
    case kBindSet:
      throwReferenceError(kReadOfWriteOnly, name, vtable->traits);
    default: {
      if (atomIsObject(receiver)) return atomObject(receiver)->constructProperty(name, argc, argv);
      return constructFound(primitiveProperty(receiver, name), argc, argv);
    }
  }
}

bool Toplevel::hasPropertyByBinding(Atom receiver, const Multiname* name, VTable* vtable) {
  const Binding b = lookupBinding(vtable->traits, name);
  if (b != kBindNone) return bindingKind(b) != 4;
  if (!isPlainPublicName(*name)) return false;
  checkNullReceiver(receiver);
  ScriptObject* o = atomIsObject(receiver) ? atomObject(receiver) : primitivePrototype(receiver);
  for (; o; o = o->delegate) {
    if (o->hasMultinameProperty(name)) return true;
  }
  return false;
}

// ---- coercion ----

Atom Toplevel::coerceAtom(Atom value, Traits* traits) {
  switch (traits->builtinType) {
    case kBuiltinBoolean:
      return atomToBooleanAtom(value);
    case kBuiltinInt:
      return m_core->intToAtom(atomToInt32(value));
    case kBuiltinUint:
      return m_core->uintToAtom(atomToUint32(value));
    case kBuiltinNumber:
      return numericAtom(m_core, value);
    case kBuiltinObject:
      return value == kUndefinedAtom ? kNullObjectAtom : value;
    case kBuiltinString:
      return atomIsNullOrUndefined(value) ? kNullStringAtom : atomToString(m_core, value)->asAtom();
    default:
      break;
  }
  if (atomIsNullOrUndefined(value))
    return traits->builtinType == kBuiltinVoid ? kUndefinedAtom : kNullObjectAtom;
  Traits* valueTraits = atomIsInteger(value) ? builtinTraits(kBuiltinInt) : traitsOfAtom(value);
  if (valueTraits && valueTraits->isSubtypeOf(traits)) return value;
  throwTypeError(kTypeCoercionFailed, m_core->formatAtom(value), m_core->formatTraitsName(traits));
}

Atom Toplevel::coerceAtomFast(Atom value, Traits* traits) {
  if (!traits) return value;
  switch (traits->builtinType) {
    case kBuiltinBoolean:
    case kBuiltinInt:
    case kBuiltinUint:
    case kBuiltinNumber:
    case kBuiltinObject:
      return coerceAtom(value, traits);
    default:
      break;
  }
  return tagSatisfiesBuiltinType(value, traits->builtinType) ? value : coerceAtom(value, traits);
}

}  // namespace velmora
