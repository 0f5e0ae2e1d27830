// Hand-written bodies of the fixture blocks' methods that have one. Each
// definition must match the declaration the generated header gives it.
#include "tools/abcdecl/tests/fixtureAbc.h"
#include "tools/abcdecl/tests/fixturemovieAbc.h"
#include "tools/abcdecl/tests/FixtureNatives.h"

#include <cmath>

namespace velmora::abc::fixture {

AotBool Methods::isNaN(MethodEnv*, ScriptObject*, double n) { return std::isnan(n) ? 1 : 0; }

double Methods::parseInt(MethodEnv*, ScriptObject*, String*, int32_t radix) { return radix * 2.5; }

AotBool Methods::Object_static__hasOwnProperty(MethodEnv*, ScriptObject*, Atom o, String*) { return o == 42; }

Atom Methods::Object_static_init(MethodEnv*, ScriptObject*) { return kAtomUndefined; }

// Returns the receiver word plus the argument, so a test sees both arrive.
AotBool Methods::Object_AS3_isPrototypeOf(MethodEnv*, Atom self, Atom v) { return AotBool(self + v); }

int32_t Methods::int_AS3_valueOf(MethodEnv*, int32_t self) { return self; }

Atom Methods::throwError(MethodEnv* env, ScriptObject*, ScriptObject*, uint32_t index, ArrayObject* rest) {
  return Atom(index) + Atom(reinterpret_cast<uintptr_t>(rest)) + Atom(reinterpret_cast<uintptr_t>(env));
}

Atom Methods::Extras_init(MethodEnv*, ScriptObject*) { return kAtomUndefined; }

}  // namespace velmora::abc::fixture

namespace velmora {
template <>
int nativeClassCreator<FixtureObjectClass>() {
  return 0;
}
}  // namespace velmora

namespace velmora::abc::fixturemovie {

Atom Methods::Main_cinit(MethodEnv*, ScriptObject*) { return kAtomUndefined; }

void Methods::Main_start(MethodEnv*, ScriptObject*, ArrayObject*) {}

void Methods::Main_closure_onTick(MethodEnv*, Atom, Atom) {}

Atom Methods::script0_init(MethodEnv*, ScriptObject*) { return kAtomUndefined; }

}  // namespace velmora::abc::fixturemovie
