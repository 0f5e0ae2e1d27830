// The compiled members of the shader classes: Shader's constructor and
// byteCode setter (a new ShaderData on every assignment), ShaderData's
// constructor over its private native and ShaderJob's constructor, which
// assigns its properties by name. ShaderParameter's and ShaderInput's
// constructors are generated (the Object constructor only).
// Invariant: the byte code is checked by the native _setByteCode (null is
// TypeError 2007 naming "byteCode"); these bodies add no check of their own.
#include "library/player/bodies/PlayerBodies.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/display/Shaders.h"
#include "vm/abc/aot/helpers/AotPropertyHelpers.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::player {

Atom Methods::Shader_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* code) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  if (code) aotSetPropertyObject(env, mn::byteCode, self, code);
  return kAtomUndefined;
}

void Methods::Shader_set_byteCode(MethodEnv* env, ScriptObject* self, ScriptObject* code) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* data = constructByName(env, mn::ShaderData, code);
  aotSetPropertyObject(env, mn::data, self, data);
}

Atom Methods::ShaderData_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* byteCode) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  builtin::callBlockMethod<AotValueKind::kVoid>(env, method::ShaderData__setByteCode, self, byteCode);
  return kAtomUndefined;
}

Atom Methods::ShaderJob_ctor(MethodEnv* env, ScriptObject* self, ScriptObject* shader, Atom target,
                             int32_t width, int32_t height) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  constructBase(env, self);
  if (shader) aotSetPropertyObject(env, mn::shader, self, shader);
  // The language's truth: 0, NaN, "" and false are not assigned.
  if (atomToBoolean(target)) aotSetPropertyAtom(env, mn::target, self, target);
  aotSetPropertyInt(env, mn::width, self, width);
  aotSetPropertyInt(env, mn::height, self, height);
  return kAtomUndefined;
}

}  // namespace velmora::abc::player
