// The class-description functions of plumo.utils: forwarders to their
// namesakes of the builtin package velmora; describeType asks for the
// description with every flag but USE_ITRAITS and adds the alias that the
// player's class-alias registry holds for the value's class.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/system/PackageFunctions.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {
namespace {

using C = AotTypeCode;

// velmora.<name>(values...) of the builtin package function (found as a
// global definition), its result as an atom.
template <AotTypeSignature Sig, class... A>
Atom callVelmora(MethodEnv* env, uint32_t name, A... values) {
  const Atom owner = builtin::findDefinition(env, name);
  return aotCallPropertyAtomOnAtom(env, name, owner, Sig, aotValues<Sig>(owner, values...).data());
}

}  // namespace

// An alias, even the empty one, becomes the root's alias attribute.
ScriptObject* Methods::describeType(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom flags = builtin::getProperty(env, mn::velmoraPlumo10Flags,
                                          builtin::findDefinition(env, mn::velmoraPlumo10Flags));
  const Atom description =
      callVelmora<builtin::kSignature<C::kAny, C::kAny, C::kAny>>(env, mn::velmoraDescribeType, value, flags);
  // getAliasName is a function of this script: a trait of its global, the
  // receiver. Its native refuses undefined (TypeError 1010), which has no
  // class and so no alias: it is not asked.
  if (atomIsUndefined(value)) return atomObjectOrNull(description);
  constexpr AotTypeSignature kAliasSig = builtin::kSignature<C::kObject, C::kAny>;
  const Atom alias =
      aotCallPropertyAtom(env, mn::getAliasName, self, kAliasSig, aotValues<kAliasSig>(self, value).data());
  if (!atomIsNull(alias)) aotSetPropertyAtomOnAtom(env, mn::_alias, description, alias);
  return atomObjectOrNull(description);
}

String* Methods::getQualifiedClassName(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return builtin::stringOrNull(
      env, callVelmora<builtin::kSignature<C::kAny, C::kAny>>(env, mn::velmoraGetQualifiedClassName, value));
}

String* Methods::getQualifiedSuperclassName(MethodEnv* env, ScriptObject* self, Atom value) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return builtin::stringOrNull(env, callVelmora<builtin::kSignature<C::kAny, C::kAny>>(
                                        env, mn::velmoraGetQualifiedSuperclassName, value));
}

}  // namespace velmora::abc::player
