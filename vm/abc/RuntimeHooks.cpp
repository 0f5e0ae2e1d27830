// The defaults of the hooks to later parts of the virtual machine.
#include "vm/abc/RuntimeHooks.h"

#include <cstdio>
#include <cstdlib>

#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/AbcEnv.h"
#include "vm/core/AvmCore.h"
#include "vm/core/Domain.h"
#include "vm/core/ErrorRaising.h"
#include "vm/core/ScopeChain.h"
#include "vm/core/String.h"
#include "vm/core/Toplevel.h"
#include "vm/core/VTable.h"

namespace velmora {

namespace {

// The defaults for the three environment hooks ignore their arguments and answer null, so a caller
// must be ready for a null result until a function is installed.
VTable* noActivationVTable(MethodEnv*, Traits*, ScopeTypeList*) { return nullptr; }
ScriptObject* noActivation(MethodEnv*, VTable*) { return nullptr; }
ScriptObject* noCatchScope(MethodEnv*, Traits*) { return nullptr; }
// False leaves the three reference parameters unwritten, so they hold a result only when the hook
// returns true.
bool unknownQName(ScriptObject*, Atom&, String*&, bool&) { return false; }
ScriptObject* noQName(Toplevel*, Atom) { return nullptr; }

// Designated initialisers have to follow the order in which RuntimeHooks declares its fields.
constexpr RuntimeHooks kDefaults = {
    .buildActivationVTable = noActivationVTable,
    .newActivationObject = noActivation,
    .newCatchScopeObject = noCatchScope,
    .readQName = unknownQName,
    .newAttributeQName = noQName,
};

// The live table starts as a copy, so installing a hook leaves kDefaults intact for standIns and
// resetRuntimeHooks.
RuntimeHooks gHooks = kDefaults;

}  // namespace

std::vector<std::string> AvmCore::standIns() const {
  const RuntimeHooks& real = kDefaults;
  std::vector<std::string> found;
// The field name is both compared and turned into text, so an entry for readQName begins
// "runtimeHooks().readQName". The size assertion below stops the build when a field is added
// without updating this list.
#define PLUMO_CHECK_HOOK(field) \
  if (gHooks.field != real.field) found.push_back("runtimeHooks()." #field " is a stand-in");
  PLUMO_CHECK_HOOK(buildActivationVTable)
  PLUMO_CHECK_HOOK(newActivationObject)
  PLUMO_CHECK_HOOK(newCatchScopeObject)
  PLUMO_CHECK_HOOK(readQName)
  PLUMO_CHECK_HOOK(newAttributeQName)
#undef PLUMO_CHECK_HOOK
  static_assert(sizeof(RuntimeHooks) == 5 * sizeof(void*), "every hook field is checked above");
  // This pointer is a static of MethodInfo outside the hook table, so neither the macro nor
  // resetRuntimeHooks covers it.
  if (MethodInfo::nativeInvoker != &nativeInvoker) found.push_back("MethodInfo::nativeInvoker is a stand-in");
  // The machine's own settings that still have no body.
  if (real.buildActivationVTable == &noActivationVTable) found.push_back("buildActivationVTable has no body");
  // These tests look at kDefaults, not gHooks: installing a hook at run time does not remove its
  // entry, only a different default does.
  if (real.newActivationObject == &noActivation) found.push_back("newActivationObject has no body");
  if (real.newCatchScopeObject == &noCatchScope) found.push_back("newCatchScopeObject has no body");
  if (real.readQName == &unknownQName) found.push_back("readQName has no body");
  if (real.newAttributeQName == &noQName) found.push_back("newAttributeQName has no body");
  return found;
}

const char* errorClassName(ErrorClass errorClass) {
  // Indexed by the enumerator's value, so the order must match ErrorClass: kRangeError is 5 and
  // picks "RangeError". A new enumerator needs its name at the same position, as the index is not
  // range-checked.
  static constexpr const char* kNames[] = {"Error",      "TypeError", "ReferenceError", "ArgumentError",
                                                 "VerifyError", "RangeError", "EvalError",     "SecurityError"};
  return kNames[static_cast<int>(errorClass)];
}

RuntimeHooks& runtimeHooks() { return gHooks; }

// Overwrites the table in place, so references from runtimeHooks() stay valid and see the
// defaults.
void resetRuntimeHooks() { gHooks = kDefaults; }

// The top level raises the error object when it can resolve the class;
// otherwise the thrown value is the text "<Class>: Error #<id>".
void throwVmError(AvmCore* core, Toplevel* toplevel, ErrorClass errorClass, int32_t id, String* arg1, String* arg2,
                  String* arg3) {
  // Control goes on to the text form if this call returns. The three arguments are used only here;
  // the text is built from the class and id alone.
  if (toplevel) toplevel->raiseErrorObject(errorClass, id, arg1, arg2, arg3);
  String* prefix = core->concatOrNull(core->newConstantCString(errorClassName(errorClass)),
                                      core->newConstantCString(": "));
  String* text = core->concatOrNull(prefix, core->formatErrorMessage(id));
  throwAtom(core, text->asAtom());
}

}  // namespace velmora
