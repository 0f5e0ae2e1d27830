// What the component set's compiled bodies share: slot and table access,
// absent values (null and undefined), interned table keys, the weak-keyed
// Dictionary and the strict-equality store of a style value.
#pragma once

#include <cstdint>

#include "app/appAbc.h"
#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/values/Atom.h"

namespace velmora {
class MethodEnv;
class ScriptObject;
class String;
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

}  // namespace velmora::abc::app::components
