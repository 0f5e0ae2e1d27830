#include "app/components/bodies/ComponentBodies.h"

#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/Toplevel.h"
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

Atom callPackageFunction(MethodEnv* env, uint32_t name, Atom value) {
  ScriptObject* global = asObject(builtin::findDefinition(env, name));
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, Atom>();
  return aotCallPropertyAtom(env, name, global, kSig, aotValues<kSig>(global, value).data());
}

Atom definitionInDomain(MethodEnv* env, Atom object, Atom name) {
  const Atom info = aotGetPropertyAtomOnAtom(env, mn::loaderInfo, object);
  const Atom domain = aotGetPropertyAtomOnAtom(env, mn::applicationDomain, info);
  ScriptObject* domainObject = asObject(domain);
  if (!domainObject) aotCheckNotNullAtom(env, domain);
  constexpr AotTypeSignature kSig = aotSignatureOf<ScriptObject*, Atom>();
  return aotCallPropertyAtom(env, mn::getDefinition, domainObject, kSig,
                             aotValues<kSig>(domainObject, name).data());
}

Atom asClass(MethodEnv* env, Atom value) {
  return isInstanceOf(env, value, mn::Class) ? value : kNullObjectAtom;
}

Traits* errorTraits(MethodEnv* env) { return env->toplevel()->errorClass()->instanceVTable()->traits; }

}  // namespace velmora::abc::app::components
