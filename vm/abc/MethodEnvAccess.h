// The property operations that need the calling method's environment and
// are not members of MethodEnv: reads and writes through `super`, the name
// and value steps of for-in and for-each-in loops, the naming of a property
// by a run-time key, and the gathering of the bindings a class chain shows
// to the running code. The late-bound members themselves (by name, by
// index, delete, descendants, hasNext, callSuper) are declared in
// MethodEnv.h; all of them are defined in MethodEnvAccess.cpp.
//
// Invariant: every failure is an ActionScript error raised through the
// calling environment's top level; nothing is changed before it except that
// getters, setters and called values may already have run.
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"
#include "vm/core/errors/ErrorMessages.h"

namespace velmora {

class AvmCore;
class MethodEnv;
class Multiname;
class MultinameHashtable;
class TraitsBindings;

// Option of type description: leave out the bindings of a chain's root
// class (Object) unless it is an interface.
constexpr uint32_t kHideObjectBindings = 0x400;

// Super access: the name is looked up in the base traits of the class whose
// method runs in env (the base of the scope chain's vtable).
Atom getSuperProperty(MethodEnv* env, Atom receiver, const Multiname* name);
void setSuperProperty(MethodEnv* env, Atom receiver, const Multiname* name, Atom value);

// for-in and for-each-in: the name and the value at a 1-based index that
// MethodEnv::hasNext produced (0 or below: the null string / undefined).
Atom iterNextName(MethodEnv* env, Atom object, int32_t index);
Atom iterNextValue(MethodEnv* env, Atom object, int32_t index);

// Names the property of a run-time key in the scratch record: a QName
// object gives its own multiname (keeping the record's attribute flag);
// any other value its interned string, with the run-time-name flag cleared.
void nameMultinameByKey(MethodEnv* env, Multiname& name, Atom key);
// Whether a double is an unsigned 32-bit integer (0 to 4294967295; -0
// counts as 0, NaN never), and which. The range is tested before any
// conversion, so the conversion is always defined.
bool doubleIsUint32(double value, uint32_t& out);
// TypeError 1119 naming the key's type when the key is an XMLList object.
void checkDeletableKey(MethodEnv* env, Atom key);

// Adds to table the bindings of the chain ending in bindings that the
// API version in force may see, bases first.
void gatherVisibleBindings(AvmCore* core, MultinameHashtable* table, const TraitsBindings* bindings,
                           uint32_t flags);

}  // namespace velmora
