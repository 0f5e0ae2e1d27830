// What the component set's compiled bodies share: slot and table access,
// absent values (null and undefined), interned table keys, the weak-keyed
// Dictionary and the strict-equality store of a style value.
#pragma once

#include <cstdint>

#include "app/appAbc.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"

namespace velmora {
class MethodEnv;
class ScriptObject;
class String;
class Traits;
}  // namespace velmora

namespace velmora::abc::app::components {

inline bool absent(Atom value) { return atomIsNull(value) || value == kAtomUndefined; }
inline Atom orNull(Atom value) { return value == kAtomUndefined ? kNullObjectAtom : value; }
// The object of the atom; null for null, undefined and primitives.
ScriptObject* asObject(Atom value);
Atom slotOf(ScriptObject* self, uint32_t slotId);
ScriptObject* objectSlot(ScriptObject* self, uint32_t slotId);
// The interned key of a name in a plain table ("null" for a null name).
Atom keyOf(MethodEnv* env, String* name);
// Whether the value is an instance of the class the block's name holds.
bool isInstanceOf(MethodEnv* env, Atom value, uint32_t className);
// A new Dictionary, its keys weak or strong.
Atom newDictionary(MethodEnv* env, bool weakKeys);
// Stores the value under the key unless it is already there (strictly
// equal) and is no TextFormat, whose fields may have changed since; true
// when it stored.
bool storeChangedStyle(MethodEnv* env, ScriptObject* table, Atom key, Atom value);
// A package function of plumo.utils, by the block's name, called with one value.
Atom callPackageFunction(MethodEnv* env, uint32_t name, Atom value);
// loaderInfo.applicationDomain.getDefinition(name) of the object.
Atom definitionInDomain(MethodEnv* env, Atom object, Atom name);
// The value taken as a Class: null when it is none.
Atom asClass(MethodEnv* env, Atom value);
// The traits of Error, which the name lookups catch.
Traits* errorTraits(MethodEnv* env);

// try { body() } catch (e:Error) { handler(e) }.
template <class Body, class Handler>
void tryError(MethodEnv* env, Body&& body, Handler&& handler) {
  Traits* const type = errorTraits(env);
  aotTryCatch(env, &type, body, handler);
}

}  // namespace velmora::abc::app::components
