// Entering a method with boxed values: the bridge from callers that hold a
// receiver atom and argument atoms (event dispatch, Function.call and
// apply, construction, accessors reached by name) to a method's entry,
// which wants a native argument area typed by the method's signature.
//
// Invariant: the count rule and the scope rule are checked before any
// argument is converted; the area (on the machine stack up to
// kArgumentAreaStackBytes, else in the collector's stack memory, which the
// collector scans) is given back on return and on unwinding alike.
#pragma once

#include <cstdint>

#include "vm/abc/ArgumentArea.h"
#include "vm/core/values/Atom.h"

namespace velmora {

class MethodEnv;
class ScriptObject;
class Traits;

// Calls env with argc argument atoms at argv (receiver not included).
Atom enterWithAtoms(MethodEnv* env, Atom receiver, int32_t argc, const Atom* argv);
// The same with the arguments read from an array-like object: its length
// and its elements by index (the form of Function.apply).
Atom enterWithArray(MethodEnv* env, Atom receiver, ScriptObject* array);
// (environment, argument count, atoms with the receiver first) -> an atom.
using MethodInvoker = Atom (*)(MethodEnv* env, int32_t argc, Atom* atoms);
// The invoker of natives and compiled methods: atoms[0] is the receiver,
// atoms[1..argc] the arguments; AvmCore::nativeInvoker by default.
Atom nativeInvoker(MethodEnv* env, int32_t argc, Atom* atoms);

// ArgumentError #1063 naming the method, the required count and argc.
[[noreturn]] void throwArgumentCountError(MethodEnv* env, int32_t argc);

// The native form of one argument of the declared type (null for `*`) in
// *cursor; returns the next slot. TypeError #1034 when the value is not of
// the type.
ArgumentSlot* unboxArgument(MethodEnv* env, Atom atom, Traits* declared, ArgumentSlot* cursor);
// The receiver's native form (no checks: it is of the declared type).
ArgumentSlot unboxReceiver(Atom receiver, Traits* declared);
// The atom of a native result of the declared return type.
Atom boxResult(MethodEnv* env, ArgumentSlot result, Traits* returnTraits);

}  // namespace velmora
