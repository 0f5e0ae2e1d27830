// The hand-written members of the fixture block "componentprobes": the
// probe group's constructor passes its name on to the radio button
// group's, and the probe list counts its provider's changes in its class's
// changes in place of the selectable list's redraw, so a test that dropped
// a list can ask whether a change still reaches it; the styleless
// component's class answers no default style table; the focus sprite
// takes focus and mouse focus and does nothing when asked to show it.
#include "host/tests/componentprobesAbc.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::componentprobes {

Atom Methods::ProbeGroup_ctor(MethodEnv* env, ScriptObject* self, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom(), name ? name->asAtom() : kNullStringAtom};
  aotConstructSuper(env, argv, 2);
  return kAtomUndefined;
}

void Methods::ProbeList_handleDataChange(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ScriptObject* cls = builtin::definitionByName(env, mn::ProbeList);
  const int32_t heard = atomToInt32(cls->getSlotAtom(slot::ProbeList_static_changes - 1));
  builtin::storeSlot(cls, slot::ProbeList_static_changes, env->core()->intToAtom(heard + 1));
}

Atom Methods::ProbeStyleless_static_getStyleDefinition(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return kNullObjectAtom;
}

AotBool Methods::ProbeFocusSprite_get_focusEnabled(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 1;
}
void Methods::ProbeFocusSprite_set_focusEnabled(MethodEnv* env, ScriptObject* self, AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}
AotBool Methods::ProbeFocusSprite_get_mouseFocusEnabled(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  return 1;
}
void Methods::ProbeFocusSprite_setFocus(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}
void Methods::ProbeFocusSprite_drawFocus(MethodEnv* env, ScriptObject* self, AotBool) {
  AOT_METHOD_FRAME_CHECKED(env, self);
}

}  // namespace velmora::abc::componentprobes
