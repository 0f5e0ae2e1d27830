// Property access by binding and coercion to a type: the members of
// Toplevel that turn a (vtable, multiname) pair into a binding of the
// vtable's traits and perform the access the binding calls for (slot read
// or write, bound method closure, getter or setter call, method call,
// construction, or the object's own dynamic operations), and the coercion
// of an atom to the type of a traits. Defined in BindingAccess.cpp; this
// header holds the name test and the coercion table those members share.
//
// Invariant: binding lookups never allocate; every failure is an
// ActionScript error raised through the top level's throwers.
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"
#include "vm/core/values/BuiltinType.h"

namespace velmora {

class Multiname;

// Neither an attribute nor a run-time name, with a name and a namespace, and
// the public namespace (kind public, empty URI) as its namespace or among
// its namespace set.
bool isPlainPublicName(const Multiname& name);

// Whether an atom's tag already satisfies a builtin type without a subtype
// test (the fast coercion's table; null atoms count as tag 0).
bool tagSatisfiesBuiltinType(Atom value, uint8_t builtinType);

}  // namespace velmora
