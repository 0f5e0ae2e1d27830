// The compiled methods of RegExp: the static initializer with the three
// prototype functions (the text form, exec and test), and the AS3 test.
// Matching and the flag accessors are the natives of the regular-expression
// front end, reached by property calls so that a subclass's overrides count.
// Invariant: the text form lists the flags in the order g, i, m, s, x,
// whatever order the pattern was made with.
#include "library/builtin/bodies/BuiltinBodies.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotCallHelpers.h"
#include "vm/abc/aot/helpers/AotClassCreation.h"
#include "vm/abc/aot/helpers/AotCoercionHelpers.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotCompiledCalls.h"
#include "vm/abc/aot/helpers/AotOperatorHelpers.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace velmora::abc::builtin {

namespace {

using C = AotTypeCode;

// `this` coerced to RegExp: TypeError 1034 for anything else.
ScriptObject* regExpOf(MethodEnv* env, Atom self) { return coercedTo(env, cls::RegExp, self); }

// The AS3 method of the name on the RegExp with one String argument.
Atom callWithString(MethodEnv* env, uint32_t name, ScriptObject* r, String* s) {
  constexpr AotTypeSignature kSig = kSignature<C::kObject, C::kString>;
  return aotCallPropertyAtom(env, name, r, kSig, aotValues<kSig>(r, s).data());
}

}  // namespace

Atom Methods::RegExp_cinit(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  initConstant(env, self, slot::RegExp_static_length, mn::RegExp_static_length, makeIntAtom(1));
  const Atom scopes[] = {self->asAtom()};
  putPrototypeFunctions(env, scopes,
                        {{method::RegExp_closure_toString, mn::toString},
                         {method::RegExp_closure_exec, mn::exec},
                         {method::RegExp_closure_test, mn::test}});
  hidePrototypeFunctions(env, scopes);
  return kAtomUndefined;
}

// "/" + source + "/" and one letter per flag that is set.
String* Methods::RegExp_closure_toString(MethodEnv* env, Atom self) {
  AOT_METHOD_FRAME(env);
  AvmCore* core = env->core();
  const Atom r = atomFromObject(regExpOf(env, self));
  const Atom slash = blockString(env, str::slash)->asAtom();
  const Atom text = atomAdd(core, atomAdd(core, slash, getProperty(env, mn::RegExp_get_source, r)), slash);
  static constexpr struct {
    uint32_t flag;
    char letter;
  } kFlags[] = {{mn::RegExp_get_global, 'g'},
                {mn::RegExp_get_ignoreCase, 'i'},
                {mn::RegExp_get_multiline, 'm'},
                {mn::RegExp_get_dotall, 's'},
                {mn::RegExp_get_extended, 'x'}};
  char letters[sizeof kFlags / sizeof kFlags[0]];
  int32_t count = 0;
  for (const auto& f : kFlags)
    if (atomToBoolean(getProperty(env, f.flag, r))) letters[count++] = f.letter;
  String* result = atomToString(core, text);
  return count ? String::concat(result, core->newStringFromLatin1({letters, size_t(count)})) : result;
}

Atom Methods::RegExp_closure_exec(MethodEnv* env, Atom self, Atom s) {
  AOT_METHOD_FRAME(env);
  ScriptObject* r = regExpOf(env, self);
  return callWithString(env, mn::RegExp_AS3_exec, r, atomToString(env->core(), s));
}

AotBool Methods::RegExp_closure_test(MethodEnv* env, Atom self, Atom s) {
  AOT_METHOD_FRAME(env);
  ScriptObject* r = regExpOf(env, self);
  return atomToBoolean(callWithString(env, mn::RegExp_AS3_test, r, atomToString(env->core(), s))) ? 1 : 0;
}

// exec with all its effects; a result other than null or undefined matched.
AotBool Methods::RegExp_AS3_test(MethodEnv* env, ScriptObject* self, String* s) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return atomIsNullOrUndefined(callWithString(env, mn::RegExp_AS3_exec, self, s)) ? 0 : 1;
}

}  // namespace velmora::abc::builtin
