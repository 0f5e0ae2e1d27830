// The `arguments` and rest Arrays that a method with NEED_ARGUMENTS or
// NEED_REST receives as the last word of its call block, and the Array of a
// scope chain's entries.
//
// Invariant: both are plain ArrayObjects of the top level's Array class,
// filled in order through the Array's element store; `arguments` also
// carries its "callee", which for-in never shows.
#include "vm/abc/MethodEnv.h"

#include "vm/abc/MethodInfo.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

namespace {

ArrayObject* newFilledArray(MethodEnv* env, const Atom* values, int32_t count, uint32_t capacity) {
  ArrayClass* arrayClass = env->toplevel()->arrayClass();
  if (!arrayClass) throwVmError(env->core(), env->toplevel(), ErrorClass::kError, kMethodNotImplemented);
  ArrayObject* array = arrayClass->newArray(capacity);
  for (int32_t i = 0; i < count; ++i) array->storeElement(uint32_t(i), values[i]);
  return array;
}

// The closure that `arguments.callee` names; undefined for a method that is
// neither a class's method nor a function's (a script initializer).
Atom calleeOf(MethodEnv* env, Atom receiver) {
  MethodInfo* method = env->method();
  if (method->hasFlag(MethodInfo::BOUND_TO_CLASS)) {
    ClassClosure* closureClass = env->toplevel()->coreClass(kMethodClosureCoreClass);
    if (!closureClass) throwVmError(env->core(), env->toplevel(), ErrorClass::kError, kMethodNotImplemented);
    return getBoundMethodClosure(closureClass, env, receiver)->asAtom();
  }
  if (method->isFunctionBound()) {
    ScriptObject* closure = static_cast<FunctionMethodEnv*>(env)->closure();
    return closure ? closure->asAtom() : kNullObjectAtom;
  }
  return kUndefinedAtom;
}

}  // namespace

ArrayObject* MethodEnv::createArguments(const Atom* values, int32_t count) {
  ArrayObject* array = newFilledArray(this, values + 1, count, uint32_t(count));
  const Atom callee = calleeOf(this, values[0]);
  if (callee == kUndefinedAtom) return array;
  const Atom name = core()->constant(kCalleeString)->asAtom();
  array->setAtomProperty(name, callee);
  array->setAtomPropertyIsEnumerable(name, false);
  return array;
}

ArrayObject* MethodEnv::createRest(const Atom* values, int32_t count) {
  return newFilledArray(this, values, count, count > 0 ? uint32_t(count) : 1);
}

ArrayObject* MethodEnv::scopeEntriesArray() {
  const uint32_t size = m_scope ? m_scope->size() : 0;
  if (size == 0) return nullptr;
  ArrayObject* array = newFilledArray(this, nullptr, 0, size);
  for (uint32_t i = 0; i < size; ++i) array->storeElement(i, m_scope->scopeAt(size - 1 - i));
  return array;
}

}  // namespace velmora
