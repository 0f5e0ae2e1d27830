// The defaults of the hooks to later parts of the virtual machine.
#include "vm/abc/RuntimeHooks.h"

#include <cstdio>
#include <cstdlib>

#include "vm/core/AbcEnv.h"
#include "vm/core/AvmCore.h"
#include "vm/core/Domain.h"
#include "vm/core/ErrorRaising.h"
#include "vm/core/ScopeChain.h"
#include "vm/core/String.h"
#include "vm/core/VTable.h"

namespace velmora {

namespace {

// The top level raises the error object when it can resolve the class;
// otherwise the thrown value is the text "<Class>: Error #<id>".
void throwErrorDefault(AvmCore* core, Toplevel* toplevel, ErrorClass errorClass, int32_t id, String* arg1,
                       String* arg2, String* arg3) {
  const auto raise = runtimeHooks().raiseOnToplevel;
  if (toplevel && raise) raise(toplevel, errorClass, id, arg1, arg2, arg3);
  String* prefix = core->concatOrNull(core->newConstantCString(errorClassName(errorClass)),
                                      core->newConstantCString(": "));
  String* text = core->concatOrNull(prefix, core->formatErrorMessage(id));
  throwAtom(core, text->asAtom());
}

// The scope and block records of vm/core; null answers for null.
Traits* listTraits(const ScopeTypeList* list) { return list ? list->traits : nullptr; }
Traits* scopeTraits(const RuntimeScopeChain* scope) {
  return scope && scope->vtable ? scope->vtable->traits : nullptr;
}
Toplevel* scopeTop(const RuntimeScopeChain* scope) { return scope ? scope->toplevel() : nullptr; }
AbcEnv* scopeBlock(const RuntimeScopeChain* scope) { return scope ? scope->abcEnv : nullptr; }
uint64_t* blockCounter(AbcEnv* abcEnv, int32_t methodId) {
  return abcEnv ? abcEnv->invocationCounter(methodId) : nullptr;
}
VTable* noActivationVTable(MethodEnv*, Traits*, ScopeTypeList*) { return nullptr; }
ScriptObject* noActivation(MethodEnv*, VTable*) { return nullptr; }
ScriptObject* noCatchScope(MethodEnv*, Traits*) { return nullptr; }
ScriptObject* noGlobal(ScriptMethodEnv*) { return nullptr; }
Atom sameAtom(Toplevel*, Atom atom, Traits*) { return atom; }
ClassClosure* noObjectClass(Toplevel*) { return nullptr; }
bool unknownQName(ScriptObject*, Atom&, String*&, bool&) { return false; }
ScriptObject* noQName(Toplevel*, Atom) { return nullptr; }

constexpr RuntimeHooks kDefaults = {
    .throwError = throwErrorDefault,
    .raiseOnToplevel = nullptr,
    .scopeListDeclaringTraits = listTraits,
    .scopeVTableTraits = scopeTraits,
    .scopeToplevel = scopeTop,
    .scopeAbcEnv = scopeBlock,
    .invocationCounter = blockCounter,
    .buildActivationVTable = noActivationVTable,
    .newActivationObject = noActivation,
    .newCatchScopeObject = noCatchScope,
    .newScriptGlobal = noGlobal,
    .coerceAtom = sameAtom,
    .objectClass = noObjectClass,
    .readQName = unknownQName,
    .newAttributeQName = noQName,
};

RuntimeHooks gHooks = kDefaults;

}  // namespace

const char* errorClassName(ErrorClass errorClass) {
  static constexpr const char* kNames[] = {"Error",      "TypeError", "ReferenceError", "ArgumentError",
                                                 "VerifyError", "RangeError", "EvalError",     "SecurityError"};
  return kNames[static_cast<int>(errorClass)];
}

RuntimeHooks& runtimeHooks() { return gHooks; }

void resetRuntimeHooks() { gHooks = kDefaults; }

void throwVmError(AvmCore* core, Toplevel* toplevel, ErrorClass errorClass, int32_t id, String* arg1, String* arg2,
                  String* arg3) {
  gHooks.throwError(core, toplevel, errorClass, id, arg1, arg2, arg3);
  std::fputs("fatal: an error hook returned\n", stderr);
  std::abort();
}

}  // namespace velmora
