#include "app/components/bodies/ComponentBodies.h"

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::app::components {

ScriptObject* asObject(Atom value) {
  return atomIsObject(value) && !atomIsNull(value) ? static_cast<ScriptObject*>(atomPtr(value)) : nullptr;
}

Atom slotOf(ScriptObject* self, uint32_t slotId) { return self->getSlotAtom(slotId - 1); }

ScriptObject* objectSlot(ScriptObject* self, uint32_t slotId) { return asObject(slotOf(self, slotId)); }

Atom keyOf(MethodEnv* env, String* name) {
  AvmCore* core = env->core();
  return (name ? core->internString(name) : core->internLatin1("null"))->asAtom();
}

bool isInstanceOf(MethodEnv* env, Atom value, uint32_t className) {
  ScriptObject* object = asObject(value);
  return object && aotIsTypeObject(env, object, builtin::definitionByName(env, className)->asAtom()) == 1;
}

Atom newDictionary(MethodEnv* env, bool weakKeys) {
  constexpr AotTypeSignature kSig = aotSignatureOf<Atom, AotBool>();
  const Atom owner = builtin::findDefinition(env, mn::plumoDictionary);
  return aotConstructProperty(env, mn::plumoDictionary, kSig,
                              aotValues<kSig>(owner, AotBool(weakKeys)).data())
      ->asAtom();
}

bool storeChangedStyle(MethodEnv* env, ScriptObject* table, Atom key, Atom value) {
  const Atom old = table->getAtomProperty(key);
  const bool same = old == value || (atomKind(old) == kDoubleType && atomKind(value) == kDoubleType &&
                                     atomToNumber(old) == atomToNumber(value));
  if (same && !isInstanceOf(env, value, mn::plumoTextFormat)) return false;
  table->setAtomProperty(key, value);
  return true;
}

}  // namespace velmora::abc::app::components
