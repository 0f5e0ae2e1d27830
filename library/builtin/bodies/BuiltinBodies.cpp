// The helpers every compiled method of the builtin block calls (see the
// header). They go through the same support routines as any compiled code:
// the pool's name cache, the scope lookups, the property and call helpers.
#include "library/builtin/bodies/BuiltinBodies.h"

#include <vector>

#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodEnvAccess.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/ScopeLookup.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotNameCache.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/objects/FunctionObject.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora::abc::builtin {

Multiname blockName(MethodEnv* env, uint32_t name) { return aotNameEntry(env, name)->name; }

// The namespace is dropped here, so two multinames that differ only in namespace give the same
// text.
Atom blockNameText(MethodEnv* env, uint32_t name) { return aotNameEntry(env, name)->name.name()->asAtom(); }

String* blockString(MethodEnv* env, uint32_t index) { return aotConstantString(env, index); }

// With an empty span the local count is zero, so the search begins at the method's own scope
// chain.
Atom findStrict(MethodEnv* env, uint32_t name, std::span<const Atom> scopes) {
  return findPropertyOnScopeChain(env, env->scope(), scopes.data(), int32_t(scopes.size()),
                                  aotNameEntry(env, name)->name, true, nullptr);
}

// No local scopes are taken, so a local object holding a property of the same name cannot shadow
// the definition.
Atom findDefinition(MethodEnv* env, uint32_t name) {
  return findGlobalDefinition(env, aotNameEntry(env, name)->name);
}

Atom getProperty(MethodEnv* env, uint32_t name, Atom object) {
  return aotGetPropertyAtomOnAtom(env, name, object);
}

namespace {

// The find helpers return the object that holds the name, not its value, so the value is read from
// that owner here.
ScriptObject* objectIn(MethodEnv* env, uint32_t name, Atom owner) {
  const Atom value = getProperty(env, name, owner);
  // Undefined and primitives raise the same error as null. The cast below relies on this test,
  // since it takes the atom's pointer unconditionally.
  if (!atomIsObject(value) || atomIsNull(value)) aotThrowNullReceiver(env);
  return static_cast<ScriptObject*>(atomPtr(value));
}

}  // namespace

ScriptObject* objectByName(MethodEnv* env, uint32_t name, std::span<const Atom> scopes) {
  return objectIn(env, name, findStrict(env, name, scopes));
}

ScriptObject* definitionByName(MethodEnv* env, uint32_t name) {
  return objectIn(env, name, findDefinition(env, name));
}

Atom prototypeByName(MethodEnv* env, std::span<const Atom> scopes) {
  return getProperty(env, mn::prototype, findStrict(env, mn::prototype, scopes));
}

// The two atoms are compared by identity, so an object that merely inherits from the prototype
// does not match.
bool isOwnPrototype(MethodEnv* env, Atom self) { return self == prototypeByName(env, {}); }

Atom ownClassValue(MethodEnv* env, Atom self, uint32_t classId, uint32_t functionName) {
  Traits* const type = aotInstanceTraitsCell(env, classId);
  // A missing class cell counts as a mismatch, and testing it first keeps a null type out of
  // atomIsType. The throw does not return, so self is handed back only on a match.
  if (!type || !atomIsType(self, type))
    throwErrorById(env, mn::TypeError, kMethodOnIncompatibleObject,
                   {blockString(env, functionName)->asAtom()});
  return self;
}

MethodEnv* blockMethodEnv(MethodEnv* env, uint32_t method) {
  AbcEnv* block = env->abcEnv();
  // Method numbers run from 0 to methodCount() - 1. A missing block, a number past the end and an
  // empty entry all end in the same error.
  MethodEnv* found = block && method < block->methodCount() ? block->methodAt(method) : nullptr;
  if (!found) env->toplevel()->throwVerifyError(kCorruptByteCode);
  return found;
}

Atom applyBound(MethodEnv* env, uint32_t name, Atom receiver, ArrayObject* list) {
  const Atom method = getProperty(env, name, receiver);
  // kSignature packs four bits per value from the top down: the method at bit 28, the receiver at
  // 24, the list at 20. The method comes first because it is itself the receiver of apply.
  constexpr AotTypeSignature kSig = kSignature<AotTypeCode::kAny, AotTypeCode::kAny, AotTypeCode::kArray>;
  return aotCallPropertyAtomOnAtom(env, mn::Function_AS3_apply, method, kSig,
                                   aotValues<kSig>(method, receiver, list).data());
}

void storeSlot(ScriptObject* object, uint32_t slotId, Atom value) {
  // Slot ids start at 1 and the setter's index at 0, so id 1 writes index 0. Id 0 must not be
  // passed: the unsigned subtraction would wrap to 4294967295.
  object->coerceAndSetSlotAtom(slotId - 1, value);
}

String* stringOrNull(MethodEnv* env, Atom value) {
  return atomIsNullOrUndefined(value) ? nullptr : atomToString(env->core(), value);
}

void initConstant(MethodEnv* env, ScriptObject* classObject, uint32_t slotId, uint32_t name, Atom value) {
  storeSlot(classObject, slotId, value);
  aotInitPropertyAtom(env, name, classObject, value);
}

FunctionObject* closureOver(MethodEnv* env, std::span<const Atom> scopes, uint32_t method) {
  std::vector<Traits*> types;
  types.reserve(scopes.size());
  // One Traits entry is made per scope value in the same order, so types[i] describes scopes[i]
  // and a single count serves both arrays.
  for (Atom scope : scopes) types.push_back(traitsOfAtom(env->core(), env->toplevel(), scope));
  return aotNewFunction(env, types.data(), uint32_t(types.size()), 0, scopes.data(), method);
}

void putPrototypeFunctions(MethodEnv* env, std::span<const Atom> scopes,
                           std::initializer_list<PrototypeFunction> rows) {
  for (const PrototypeFunction& row : rows) {
    const Atom first = prototypeByName(env, scopes);
    // Name index 0 means the row has no second name. Date's setTime row leaves it at 0, so one
    // prototype read and one store are made for it.
    const Atom second = row.secondName ? prototypeByName(env, scopes) : kUndefinedAtom;
    FunctionObject* f = closureOver(env, scopes, row.method);
    aotSetPropertyObjectOnAtom(env, row.name, first, f);
    if (row.secondName) aotSetPropertyObjectOnAtom(env, row.secondName, second, f);
  }
}

void hidePrototypeFunctions(MethodEnv* env, std::span<const Atom> scopes) {
  // The object found to hold the name serves as the receiver of the call below.
  const Atom objectClass = findStrict(env, mn::Object_static__dontEnumPrototype, scopes);
  Atom proto = prototypeByName(env, scopes);
  if (atomIsUndefined(proto)) proto = kNullObjectAtom;
  // The body is entered directly, so it is given the environment of its own method instead of the
  // caller's.
  Methods::Object_static__dontEnumPrototype(blockMethodEnv(env, method::Object_static__dontEnumPrototype),
                                            static_cast<ScriptObject*>(atomPtr(objectClass)), proto);
}

// Both classes are resolved before the argument array is built, so a null Error or type class
// raises its own error instead. The arguments keep their order in the array: ownClassValue passes
// one, the function's name, and an empty list gives an array of length 0.
void throwErrorById(MethodEnv* env, uint32_t type, uint32_t id, std::initializer_list<Atom> args) {
  ScriptObject* errorClass = definitionByName(env, mn::Error);
  ScriptObject* typeClass = definitionByName(env, type);
  ArrayObject* rest = env->createRest(args.begin(), int32_t(args.size()));
  throwErrorOf(blockMethodEnv(env, method::Error_static_throwError), errorClass, typeClass, id, rest);
}

}  // namespace velmora::abc::builtin
