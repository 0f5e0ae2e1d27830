// The builtin library's stored block parses through the builtin binding:
// every method, class and script, with the script and activation cells of
// its descriptor filled.
#include "library/builtin/builtinAbc.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/tests/AbcParserFixture.h"

namespace velmora::test {
namespace {

using BuiltinBlockParseTest = ParserTest;

// The parse runs inside an exception frame with an empty handler, so a throw leaves pool null and
// the assertion ends the test with the console text before anything reads the pool.
TEST_F(BuiltinBlockParseTest, ParsesWithTheBuiltinBinding) {
  const AotAbcDescriptor& d = abc::builtin::kDescriptor;
  AotBinding binding = aotBindingMake(core, &d, 853, 34);
  aotBindingFillMethods(binding, abc::builtin::kNativeMethods);
  aotBindingFillClasses(binding, abc::builtin::kNativeClasses);
  PoolObject* pool = nullptr;
  runProtected(
      core, [&] { pool = aotBindingParseStored(binding, nullptr); }, [](Exception*) {});
  // The binding is given back before the checks, which read just the pool and the descriptor's
  // cells.
  aotBindingRelease(binding);
  ASSERT_NE(pool, nullptr) << console.out;

  EXPECT_TRUE(pool->isBuiltin);
  EXPECT_EQ(pool->methods.length(), 853u);
  EXPECT_EQ(pool->classes.length(), 34u);
  ASSERT_EQ(pool->scripts.length(), 6u);
  for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(d.scriptCells[i], pool->scripts[i]) << i;
  for (uint32_t m : {32u, 45u, 487u}) {
    EXPECT_NE(d.activationCells[m], nullptr) << m;
    EXPECT_EQ(d.activationCells[m], pool->methods[m]->activationTraits()) << m;
  }
  uint32_t natives = 0;
  // Each method needs an entry, compiled or native. Those without the COMPILED flag are counted as
  // natives: 293 of 853, which leaves 560 compiled bodies.
  for (uint32_t i = 0; i < pool->methods.length(); ++i) {
    MethodInfo* m = pool->methods[i];
    EXPECT_TRUE(m->hasFlag(MethodInfo::NATIVE_ENTRY)) << "method " << i << " would need byte code";
    natives += !m->hasFlag(MethodInfo::COMPILED);
  }
  EXPECT_EQ(natives, 293u);
}

}  // namespace
}  // namespace velmora::test
