// Class, function and vector-type creation for compiled code: what compiled
// methods call where the byte code had newclass, newfunction and applytype.
// Each routine prepares the static side of a class or function expression
// once (scope type chains, resolution, compiled bodies) and then hands the
// run-time creation to the calling environment (MethodEnv::newClass,
// MethodEnv::newFunction).
//
// Invariant: the "traits cells" that tell compiled code a class's or a
// function's traits live with the calling block's pool (the pool's own
// Traits and MethodInfo records), never in process-wide data, so two cores
// in one process never see each other's (possibly dead) traits. A cell is
// null until the first creation in that pool and then never changes.
#pragma once

#include <cstdint>

#include "vm/abc/aot/convention/AotTypeSignature.h"
#include "vm/abc/aot/convention/AotTypes.h"

namespace velmora {

class ClassClosure;
class FunctionObject;
class Traits;

// ---- the traits cells of the calling block ----

// The class side and instance side of class classIndex, null until the
// class was first created.
Traits* aotClassTraitsCell(MethodEnv* env, uint32_t classIndex);
Traits* aotInstanceTraitsCell(MethodEnv* env, uint32_t classIndex);
// The instance side of class classIndex as the block declares it, created
// or not: what names the class before its cell is filled.
Traits* aotDeclaredInstanceTraits(MethodEnv* env, uint32_t classIndex);
// The declaring traits (Function) of the function expression of method
// methodIndex, null until its first creation.
Traits* aotFunctionTraitsCell(MethodEnv* env, uint32_t methodIndex);

// ---- script functions ----

// Prepares the activations of the functions a script declares (and of its
// initializer), as class creation does for a class's methods: called when
// the script's global object is made, so a script function that keeps an
// activation can make it.
void aotPrepareScriptActivations(MethodEnv* scriptEnv, Traits* scriptTraits);

// ---- creation ----

// The class object of class classIndex of the calling block. scopeTypes
// describes the caller's count scope-stack entries (outermost first, the
// last withCount of them `with` scopes; null entries for `*`), scopeValues
// holds them. base (null for none) must be a class: TypeError #1034 before
// anything is created. The first creation in a pool builds the scope type
// chains, resolves the traits (VerifyErrors pass through), binds the
// compiled bodies and looks up every interface (ReferenceError #1065 for one
// that nothing defines).
ClassClosure* aotNewClass(MethodEnv* env, Traits* const* scopeTypes, uint32_t count, uint32_t withCount,
                          const Atom* scopeValues, ScriptObject* base, uint32_t classIndex);

// A new function object for the function expression of method methodIndex;
// its scope type chain is made and the method declared in it on the first
// creation only.
FunctionObject* aotNewFunction(MethodEnv* env, Traits* const* scopeTypes, uint32_t count, uint32_t withCount,
                               const Atom* scopeValues, uint32_t methodIndex);

// factory.<type arguments> (the values sig describes): TypeError #1127 for
// a factory that is not an object. Vector.<T> of one class T records its
// instance traits in the top level's element-type cache (read with
// aotCachedVectorTraits). The result's pointer, tag cleared.
ScriptObject* aotApplyType(MethodEnv* env, Atom factory, AotTypeSignature sig, const AotWord* typeArgs);

// The instance traits of Vector.<T> for T's instance traits, once a type
// application made it in the environment's top level; else null.
Traits* aotCachedVectorTraits(MethodEnv* env, const Traits* elementTraits);

}  // namespace velmora
