// The out-of-line part of the native thunks: defaults from the signature
// record, their conversion to native form, and the parser hook that turns a
// native row into its entry.
//
// Invariant: a default is read only for a parameter the signature marks
// optional; for any other the thunk gets undefined's native form (the
// invoker never lets a required parameter go missing).
#include "vm/builtins/NativeThunks.h"

#include "vm/abc/AbcParser.h"
#include "vm/abc/MethodSignature.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

Atom nativeDefaultAtom(MethodEnv* env, int32_t param) {
  MethodSignatureRecord* ms = env->method()->getMethodSignature(env->toplevel());
  if (!ms->hasDefaults() || param > ms->paramCount || param <= ms->requiredCount()) return kUndefinedAtom;
  return ms->defaultValue(param);
}

void* nativeDefaultPointer(Atom atom) { return atomIsNullOrUndefined(atom) ? nullptr : atomPtr(atom); }

int32_t nativeDefaultInt(Atom atom) { return atomToInt32(atom); }

uint32_t nativeDefaultUint(Atom atom) { return atomToUint32(atom); }

double nativeDefaultNumber(Atom atom) { return atomToNumber(atom); }

MethodEntry nativeThunkOfEntry(const AotNativeMethodEntry* entry) {
  if (!entry->thunk || entry->thunk == &aotNoBodyAdapter) return &MethodInfo::noCodeEntry;
  return reinterpret_cast<MethodEntry>(reinterpret_cast<AotFunction>(entry->thunk));
}

}  // namespace velmora
