// Scope and definition lookup: which object an unqualified name of running
// compiled code is looked up on (findproperty, findpropstrict, finddef), and
// the one-time initialisation of the script that defines a global name.
//
// Invariant: a script's global object is created before its initialiser
// runs, so a lookup made by the initialiser itself (or after it threw)
// finds the existing global object and never runs the initialiser again.
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"
#include "vm/core/errors/ErrorMessages.h"

namespace velmora {

class AvmCore;
class MethodEnv;
class Multiname;
class ScopeChain;
class ScriptMethodEnv;
class ScriptObject;
class Toplevel;
class Traits;
using RuntimeScopeChain = ScopeChain;

// The object to look name up on. scopeBase[0..scopeCount) is the running
// method's local scope stack, bottom first; withBase, when not null, points
// at its lowest with-scope entry. Strict lookups that find nothing throw
// ReferenceError #1065.
Atom findPropertyOnScopeChain(MethodEnv* env, const RuntimeScopeChain* outer, const Atom* scopeBase,
                              int32_t scopeCount, const Multiname& name, bool strict, const Atom* withBase);
// The global object of the script defining name, initialised on first use;
// ReferenceError #1065 without a definition, #1008 for several.
Atom findGlobalDefinition(MethodEnv* env, const Multiname& name);
// value when name is found on it (bindings or own properties along its
// delegate chain), else the null object atom.
Atom findWithProperty(MethodEnv* env, Atom value, const Multiname& name);
// The object on which name is found among the global definitions or on the
// global value, else the null object atom.
Atom findGlobalProperty(MethodEnv* env, Atom global, const Multiname& name);

// The script's global object, running its initialiser first when the
// object does not exist yet.
Atom ensureScriptInitialized(ScriptMethodEnv* script);

// The traits of a value: an object's own, the builtin traits of a
// primitive's class; TypeError #1009 / #1010 for null / undefined.
Traits* traitsOfAtom(AvmCore* core, Toplevel* toplevel, Atom value);
// Where a search by property starts for a value: the object itself, or the
// prototype of a primitive's class (null when the top level has none).
ScriptObject* searchStartOf(AvmCore* core, Toplevel* toplevel, Atom value);

}  // namespace velmora
