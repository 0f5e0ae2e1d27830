// Must not compile: defines a fixture method with a parameter type other than
// the declared one (int32_t where the declaration says double). The test that
// compiles this file passes only when the compiler reports the mismatch.
#include "tools/abcdecl/tests/fixtureAbc.h"

namespace velmora::abc::fixture {

AotBool Methods::isNaN(MethodEnv*, ScriptObject*, int32_t) { return 0; }

}  // namespace velmora::abc::fixture
