// Function objects: the receiver rule, calls and construction through the
// method's invoker, the natives call, apply and length, and the Function
// class object with its empty function and first prototypes.
//
// Invariant: construction stores Object.prototype into an empty prototype
// reference once, so later reads of `prototype` see the object the first
// instance was given.
#include "vm/core/objects/FunctionObject.h"

#include <string>

#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/MethodSignature.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/TraitsBindings.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

// Whether the atom's kind already is of the type, so no coercion is due.
bool kindSatisfies(Atom atom, const Traits* type) {
  // Stricter than the tag table for class calls: a string satisfies String but not Object, and an
  // integer satisfies Number only. A false result costs a coercion and is not yet an error.
  switch (atomKind(atom)) {
    case kObjectType:
      // A null object atom is a bare tag below 8 with no object behind it, so it must be ruled out
      // before the pointer is followed.
      return atom >= 8 && static_cast<ScriptObject*>(atomPtr(atom))->traits()->isSubtypeOf(type);
    case kStringType:
      return type->builtinType == kBuiltinString;
    case kNamespaceType:
      return type->builtinType == kBuiltinNamespace;
    case kBooleanType:
      return type->builtinType == kBuiltinBoolean;
    case kIntegerType:
    case kDoubleType:
      return type->builtinType == kBuiltinNumber;
    default:
      return false;
  }
}

// argv needs argc + 1 slots, because argv[0] holds the receiver and argc counts only the
// arguments. No receiver coercion happens here; callers that need it do it first.
Atom invoke(MethodEnv* env, int32_t argc, Atom* argv) { return env->method()->invoker()(env, argc, argv); }

}  // namespace

FunctionObject::FunctionObject(VTable* cvtable, MethodEnv* callEnv)
    : ClassClosure(cvtable), m_callEnv(nullptr) {
  // The field starts null and is then set through the marking barrier, so the collector learns of
  // the reference. No count is taken, which is why the destructor just clears the field.
  gc::GC::writeBarrier(gc(), this, &m_callEnv, callEnv);
}

FunctionObject::~FunctionObject() { m_callEnv = nullptr; }

String* FunctionObject::methodCallName(MethodEnv* env) {
  AvmCore* c = env->core();
  MethodInfo* method = env->method();
  if (!method) return c->emptyString();
  String* name = method->getMethodName();
  return name ? c->concatOrNull(name, c->newStringFromLatin1("()")) : c->newStringFromLatin1("?()");
}

Atom FunctionObject::coerceReceiver(Atom receiver) {
  if (atomIsNullOrUndefined(receiver)) {
    // Index 0 is the outermost scope. With no scope or an empty one, the receiver stays null or
    // undefined and still goes through the type check below.
    const ScopeChain* scope = m_callEnv->scope();
    if (scope && scope->size() > 0) receiver = scope->scopeAt(0);
  }
  Traits* type = m_callEnv->method()->getMethodSignature(toplevel())->receiverType();
  // A method that declares no receiver type takes the receiver as it is.
  if (!type || kindSatisfies(receiver, type)) return receiver;
  return Toplevel::coerceIn(toplevel(), receiver, type);
}

Atom FunctionObject::call(int32_t argc, Atom* argv) {
  // The call is virtual, so a MethodClosure puts its bound receiver here whatever the caller
  // passed.
  argv[0] = coerceReceiver(argv[0]);
  return invoke(m_callEnv, argc, argv);
}

Atom FunctionObject::construct(int32_t argc, Atom* argv) {
  ScriptObject* proto = prototypeForInstances();
  VTable* ivtable = instanceVTable();
  // A function whose vtable names no instance side makes its objects with the Object class's
  // instance vtable; the function's own prototype still becomes their delegate.
  if (!ivtable) {
    ClassClosure* objectClass = Toplevel::objectClassOf(toplevel());
    ivtable = objectClass ? objectClass->instanceVTable() : nullptr;
  }
  // Reached without a vtable only when the Object class cannot supply one either; the base class
  // then decides the outcome.
  if (!ivtable) return ScriptObject::construct(argc, argv);
  const Atom made = createInstance(ivtable, proto)->asAtom();
  argv[0] = made;
  // The new object is passed directly, without coerceReceiver.
  const Atom result = invoke(m_callEnv, argc, argv);
  // A body that returns 5 or undefined yields the new object, while one that returns null makes
  // the whole construction yield null.
  if (atomIsNull(result) || atomIsObject(result)) return result;
  return made;
}

String* FunctionObject::toString() {
  AvmCore* c = core();
  const std::string text = "[object Function-" + std::to_string(m_callEnv->method()->methodId()) + "]";
  return c->newStringFromLatin1(text);
}

CodeContext* FunctionObject::functionCodeContext() const {
  // The environment is null once the destructor has run, so it is tested here.
  const ScopeChain* scope = m_callEnv ? m_callEnv->scope() : nullptr;
  return scope ? scope->codeContext() : nullptr;
}

Atom FunctionObject::callWithReceiver(Atom thisArg, int32_t argc, const Atom* args) {
  // Unlike argv elsewhere, args has no receiver slot: args[0] is the first argument, so the
  // receiver travels separately.
  return enterWithAtoms(m_callEnv, coerceReceiver(thisArg), argc, args);
}

Atom FunctionObject::apply(Atom thisArg, Atom argArray) {
  // The receiver comes first, so when both it and argArray are unsuitable, the receiver's error is
  // the one raised.
  thisArg = coerceReceiver(thisArg);
  if (atomIsNullOrUndefined(argArray)) {
    // Even a call with no arguments needs the one slot for the receiver.
    Atom only[1] = {thisArg};
    return invoke(m_callEnv, 0, only);
  }
  // The cast below relies on this test; other objects, even array-like ones, are refused.
  if (!atomIsBuiltinType(argArray, kBuiltinArray)) raise(ErrorClass::kTypeError, kApplyArgumentsNotArray);
  return enterWithArray(m_callEnv, thisArg, static_cast<ScriptObject*>(atomPtr(argArray)));
}

int32_t FunctionObject::length() { return m_callEnv->method()->getMethodSignature(toplevel())->paramCount; }

// ---- the Function class ----

FunctionClass::FunctionClass(VTable* cvtable) : ClassClosure(cvtable) {
  TraitsBindings* tb = traits()->getTraitsBindings();
  // The id has to be stored before the constructor's last step, since createEmptyFunction looks
  // the method up by it.
  const Binding b = tb->findBindingByLocalName(core()->internLatin1("emptyCtor"));
  m_emptyCtorId = bindingKind(b) == kBindNone ? 0 : bindingId(b);
  // emptyCtor makes a function, and function creation finds the Function
  // class through the top level: the builtin block's Function registers
  // before calling it (its creator would only register afterwards).
  if (traits()->pool && traits()->pool == core()->builtinPool())
    toplevel()->setCoreClass(kFunctionCoreClass, this);
  // Must stay last: it runs emptyCtor, which needs both the method id and the registration above.
  // setPrototype takes the count that keeps the function alive.
  setPrototype(createEmptyFunction()->asAtom());
}

FunctionObject* FunctionClass::createEmptyFunction() {
  MethodEnv* env = vtable->methodAt(m_emptyCtorId);
  // The class object itself is the receiver of its static method, and there are no arguments.
  Atom argv[1] = {asAtom()};
  const Atom made = invoke(env, 0, argv);
  // The method comes from loaded byte code, so its result is checked to be an object before it is
  // cast.
  if (!atomIsObject(made)) raise(ErrorClass::kVerifyError, kCorruptByteCode);
  return static_cast<FunctionObject*>(atomPtr(made));
}

void FunctionClass::completeBootstrap(ClassClosure* objectClass, ClassClosure* classClass,
                                      ScriptObject* global) {
  // Object.prototype must exist by now, as it is read once and then shared by the delegates set
  // below. Function's prototype and the global object may be absent and are skipped, but both
  // class objects are required.
  ScriptObject* objectPrototype = objectClass->prototypePtr();
  if (prototype) prototype->setDelegate(objectPrototype);
  if (global) global->setDelegate(objectPrototype);
  objectClass->setDelegate(classClass->prototypePtr());
}

Atom FunctionClass::construct(int32_t argc, Atom*) {
  // The count alone decides: even an empty string as the body raises the error, and the arguments
  // are never read.
  if (argc != 0) raise(ErrorClass::kEvalError, kFunctionFromSourceUnsupported);
  return createEmptyFunction()->asAtom();
}

// Replaces the coercion that calling a class normally means: Function(x) raises the error for
// source text instead of converting x, and Function() makes a new function.
Atom FunctionClass::call(int32_t argc, Atom* argv) { return construct(argc, argv); }

}  // namespace velmora
