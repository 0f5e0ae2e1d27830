// A core started with the real builtin block: every method and initializer
// of the builtin pool is marked builtin, the builtin types are bound, and a
// top level over the block finds the script defining each builtin class.
#include "library/builtin/builtinAbc.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/tests/AbcFixture.h"
#include "vm/core/BlockLoading.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/AbcEnv.h"
#include "vm/core/DomainEnv.h"
#include "vm/core/ScopeChain.h"
#include "vm/core/Toplevel.h"
#include "vm/core/VTable.h"

namespace velmora::testing {
namespace {

BuiltinBlockTables builtinTables() {
  return {&abc::builtin::kDescriptor, abc::builtin::kNativeMethods, abc::builtin::kNativeClasses, 853, 34};
}

class BuiltinCoreTest : public AbcTest {
 protected:
  void SetUp() override {
    AbcTest::SetUp();
    runProtected(core, [&] { core->initBuiltinPool(builtinTables()); }, [&](Exception*) { failed = true; });
  }
  bool failed = false;
};

TEST_F(BuiltinCoreTest, MarksEveryMethodAndInitializerBuiltin) {
  ASSERT_FALSE(failed) << console.out;
  PoolObject* pool = core->builtinPool();
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(pool->domain, core->builtinDomain());
  for (uint32_t i = 0; i < pool->methods.length(); ++i) {
    EXPECT_TRUE(pool->methods[i]->hasFlag(MethodInfo::BUILTIN_METHOD)) << "method " << i;
  }
  for (const gc::PointerList<Traits*>* types : {&pool->classes, &pool->scripts}) {
    for (uint32_t i = 0; i < types->length(); ++i) {
      ASSERT_NE((*types)[i]->init, nullptr) << i;
      EXPECT_TRUE((*types)[i]->init->hasFlag(MethodInfo::BUILTIN_METHOD)) << i;
    }
  }
  const BuiltinTraits& bt = core->builtinTraits();
  for (BuiltinType code : {kBuiltinObject, kBuiltinClass, kBuiltinFunction, kBuiltinNumber, kBuiltinString}) {
    ASSERT_NE(bt.traits[code], nullptr) << int(code);
    EXPECT_EQ(bt.traits[code]->pool, pool) << int(code);
  }
  EXPECT_NE(bt.mathClass, nullptr);
  EXPECT_NE(bt.stringClass, nullptr);
}

// The class objects themselves need the block's script initializers to run;
// until compiled code is callable the lookup stops at the defining script.
TEST_F(BuiltinCoreTest, ToplevelFindsTheDefiningScriptOfEveryBuiltinClass) {
  ASSERT_FALSE(failed) << console.out;
  PoolObject* pool = core->builtinPool();
  Toplevel* toplevel = nullptr;
  ScriptMethodEnv* main = nullptr;
  ASSERT_EQ(thrown([&] { main = preparePool(core, pool, nullptr, toplevel, nullptr); }), "") << console.out;
  ASSERT_NE(toplevel, nullptr);
  EXPECT_EQ(toplevel->globalScope()->vtable->init, main);
  DomainEnv* domainEnv = toplevel->abcEnv()->domainEnv;
  EXPECT_EQ(domainEnv->domain, core->builtinDomain());
  EXPECT_EQ(domainEnv->toplevel(), toplevel);
  ASSERT_EQ(pool->classes.length(), uint32_t(kBuiltinClassCount));
  for (uint32_t id = 0; id < kBuiltinClassCount; ++id) {
    // The specialised vectors have no global name: Vector's type
    // application reaches them.
    if (id >= kObjectVectorClassId && id <= kDoubleVectorClassId) continue;
    Traits* itraits = pool->classes[id]->itraits;
    ScriptMethodEnv* script = domainEnv->findDefinition(Multiname(itraits->ns(), itraits->name()));
    ASSERT_NE(script, nullptr) << "class " << id;
    EXPECT_NE(script, DomainEnv::kAmbiguous) << "class " << id;
    EXPECT_EQ(script->abcEnv(), toplevel->abcEnv()) << "class " << id;
  }
}

}  // namespace
}  // namespace velmora::testing
