// The hand-written members of the fixture block "componentprobes": the
// probe group's constructor passes its name on to the radio button
// group's, and the probe list counts its provider's changes in place of
// the selectable list's redraw, so a test that dropped a list can ask
// whether a change still reaches it.
#include "host/tests/ComponentProbeBodies.h"

#include "host/tests/componentprobesAbc.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"

namespace player::test {
namespace {

int32_t g_changes = 0;

}  // namespace

int32_t probeListChanges() { return g_changes; }

}  // namespace player::test

namespace velmora::abc::componentprobes {

Atom Methods::ProbeGroup_ctor(MethodEnv* env, ScriptObject* self, String* name) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom(), name ? name->asAtom() : kNullStringAtom};
  aotConstructSuper(env, argv, 2);
  return kAtomUndefined;
}

void Methods::ProbeList_handleDataChange(MethodEnv* env, ScriptObject* self, ScriptObject*) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  ++player::test::g_changes;
}

}  // namespace velmora::abc::componentprobes
