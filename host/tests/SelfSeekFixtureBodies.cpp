// The initializer of the fixture script that defines fx.selfseek.SelfSeeker:
// before it creates its class it resolves the class by definition, as a
// class whose base chain names itself would. The lookup finds this script's
// global object, recorded before the initializer started, whose class slot
// is still empty, so it raises TypeError 1009 instead of running the
// initializer again.
#include "host/tests/SelfSeekFixtureBodies.h"

#include "host/tests/selfseekfixturesAbc.h"
#include "library/builtin/bodies/BuiltinBodies.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotMechanical.h"

namespace player::test {
namespace {

int32_t g_runs = 0;

}  // namespace

int32_t selfSeekerRuns() { return g_runs; }

}  // namespace player::test

namespace velmora::abc::selfseekfixtures {

Atom Methods::script0_init(MethodEnv* env, ScriptObject* global) {
  AOT_METHOD_FRAME_CHECKED(env, global);
  ++player::test::g_runs;
  builtin::definitionByName(env, mn::SelfSeeker);
  constexpr AotScriptClassInit kClasses[] = {{cls::SelfSeeker, slot::script0_SelfSeeker}};
  return aotMechanicalInitScript(env, global, kClasses, 1);
}

}  // namespace velmora::abc::selfseekfixtures
