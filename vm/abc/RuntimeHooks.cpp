// The defaults of the hooks to later parts of the virtual machine.
#include "vm/abc/RuntimeHooks.h"

#include <cstdio>
#include <cstdlib>

#include "vm/core/AvmCore.h"
#include "vm/core/ExceptionFrame.h"
#include "vm/core/String.h"

namespace velmora {

namespace {

// TODO(toplevel): construct the error class's object with the message; until
// the top level exists the thrown value is the text "<Class>: Error #<id>".
void throwErrorDefault(AvmCore* core, Toplevel*, ErrorClass errorClass, int32_t id, String*, String*, String*) {
  String* prefix = core->concatOrNull(core->newConstantCString(errorClassName(errorClass)),
                                      core->newConstantCString(": "));
  String* text = core->concatOrNull(prefix, core->formatErrorMessage(id));
  auto* exception = new (core->gc(), gc::kGCContainsPointers) Exception(text->asAtom(), core->captureStackTrace());
  exceptionFrameThrow(core->exceptionFrame, exception);
}

bool yes(Toplevel*) { return true; }
bool methodNamesOn(AvmCore*) { return true; }
bool oldVectorNamesOff(AvmCore*) { return false; }
Traits* noClass(Domain*, String*, Namespace*, bool) { return nullptr; }
void addNothing(Domain*, String*, Namespace*, Traits*) {}
Traits* noListTraits(const ScopeTypeList*) { return nullptr; }
ScopeTypeList* noListCopy(const ScopeTypeList*, Traits*) { return nullptr; }
Traits* noScopeTraits(const RuntimeScopeChain*) { return nullptr; }
const ScopeTypeList* noScopeTypes(const RuntimeScopeChain*) { return nullptr; }
Toplevel* noToplevel(const RuntimeScopeChain*) { return nullptr; }
AbcEnv* noAbcEnv(const RuntimeScopeChain*) { return nullptr; }
uint64_t* noCounter(AbcEnv*, int32_t) { return nullptr; }
VTable* noActivationVTable(MethodEnv*, Traits*, ScopeTypeList*) { return nullptr; }
ScriptObject* noActivation(MethodEnv*, VTable*) { return nullptr; }
ScriptObject* noCatchScope(MethodEnv*, Traits*) { return nullptr; }
ScriptObject* noGlobal(ScriptMethodEnv*) { return nullptr; }
void noVerifier(MethodInfo*, Toplevel*, AbcEnv*) {}
Atom sameAtom(Toplevel*, Atom atom, Traits*) { return atom; }

constexpr RuntimeHooks kDefaults = {
    .throwError = throwErrorDefault,
    .verifyErrorClassReady = yes,
    .methodNamesEnabled = methodNamesOn,
    .oldVectorNames = oldVectorNamesOff,
    .domainGetClass = noClass,
    .domainAddClass = addNothing,
    .scopeListDeclaringTraits = noListTraits,
    .copyScopeList = noListCopy,
    .scopeVTableTraits = noScopeTraits,
    .scopeTypes = noScopeTypes,
    .scopeToplevel = noToplevel,
    .scopeAbcEnv = noAbcEnv,
    .invocationCounter = noCounter,
    .buildActivationVTable = noActivationVTable,
    .newActivationObject = noActivation,
    .newCatchScopeObject = noCatchScope,
    .newScriptGlobal = noGlobal,
    .verifyMethod = noVerifier,
    .coerceAtom = sameAtom,
};

RuntimeHooks gHooks = kDefaults;

}  // namespace

const char* errorClassName(ErrorClass errorClass) {
  static constexpr const char* kNames[] = {"Error", "TypeError", "ReferenceError", "ArgumentError", "VerifyError"};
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
