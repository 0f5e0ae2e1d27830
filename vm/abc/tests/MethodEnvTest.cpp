// Method environments: the first call installs the entry once, the
// activation and closure tag transitions, the declaring-traits check and
// the invocation counters.
#include "vm/abc/tests/AbcFixture.h"

#include "vm/abc/MethodEnv.h"

namespace velmora::testing {
namespace {

// A scope chain stand-in: the traits of its vtable and the counters of its
// block.
struct FakeScope {
  Traits* traits = nullptr;
  uint64_t counters[4] = {};
};
RuntimeScopeChain* asScope(FakeScope* scope) { return reinterpret_cast<RuntimeScopeChain*>(scope); }

Traits* gActivationTraits = nullptr;
VTable* gActivationVTable = nullptr;
int gThunkCalls = 0;

ArgumentSlot countingThunk(MethodEnv*, int32_t argc, ArgumentSlot* args) {
  ++gThunkCalls;
  return args[0] + ArgumentSlot(argc);
}

class MethodEnvTest : public AbcTest {
 protected:
  void SetUp() override {
    AbcTest::SetUp();
    runtimeHooks().scopeVTableTraits = [](const RuntimeScopeChain* s) {
      return s ? reinterpret_cast<const FakeScope*>(s)->traits : nullptr;
    };
    runtimeHooks().invocationCounter = [](AbcEnv* abcEnv, int32_t id) {
      return &reinterpret_cast<FakeScope*>(abcEnv)->counters[id];
    };
    runtimeHooks().scopeAbcEnv = [](const RuntimeScopeChain* s) {
      return reinterpret_cast<AbcEnv*>(const_cast<RuntimeScopeChain*>(s));
    };
    runtimeHooks().scopeListDeclaringTraits = [](const ScopeTypeList*) { return gActivationTraits; };
    runtimeHooks().buildActivationVTable = [](MethodEnv*, Traits* traits, ScopeTypeList*) {
      return traits == gActivationTraits ? gActivationVTable : nullptr;
    };
    block.method({.types = {0}, .name = block.string("run")});
    block.method({.types = {0}, .name = block.string("local"), .flags = MethodInfo::NEED_ACTIVATION});
    pool = block.build(core);
    gActivationTraits = makeTraits(pool, "activation", kBuiltinOther, kTraitsActivation);
    gActivationVTable = static_cast<VTable*>(gc->alloc(16));
    gThunkCalls = 0;
  }

  TestBlock block;  // the pool's bytes
  PoolObject* pool = nullptr;
  FakeScope scope;
};

TEST_F(MethodEnvTest, FirstCallInstallsTheEntryOnce) {
  MethodInfo* method = pool->methods[0];
  method->setNativeImpl(&countingThunk, nullptr, 0);
  MethodEnv* env = MethodEnv::create(gc, method, asScope(&scope));
  EXPECT_EQ(env->entry, &MethodEnv::delegateToMethod);
  ArgumentSlot args[2] = {40, 0};
  EXPECT_EQ(env->call(2, args), 42u);
  EXPECT_EQ(env->entry, &countingThunk);
  EXPECT_EQ(method->entry(), &countingThunk);
  EXPECT_TRUE(method->hasFlag(MethodInfo::RESOLVED));
  EXPECT_EQ(env->call(1, args), 41u);
  MethodEnv* second = MethodEnv::create(gc, method, asScope(&scope));
  EXPECT_EQ(second->call(0, args), 40u);
  EXPECT_EQ(second->entry, &countingThunk);
  EXPECT_EQ(gThunkCalls, 3);
}

TEST_F(MethodEnvTest, ActivationAndClosureTagTransitions) {
  MethodInfo* method = pool->methods[1];
  method->setActivation(reinterpret_cast<ScopeTypeList*>(uintptr_t(0x3000)));
  for (bool script : {false, true}) {
    for (bool closuresFirst : {false, true}) {
      SCOPED_TRACE(script * 2 + closuresFirst);
      MethodEnv* env = script ? ScriptMethodEnv::create(gc, method, asScope(&scope))
                              : MethodEnv::create(gc, method, asScope(&scope));
      const uintptr_t flag = script ? MethodEnv::kScriptFlag : 0;
      EXPECT_EQ(env->activationOrClosures(), flag);
      WeakKeyHashtable* table = nullptr;
      if (closuresFirst) {
        table = env->closureTable();
        EXPECT_EQ(env->activationOrClosures(), reinterpret_cast<uintptr_t>(table) | MethodEnv::kClosuresTag | flag);
        EXPECT_EQ(env->activationVTable(), gActivationVTable);
      } else {
        EXPECT_EQ(env->activationVTable(), gActivationVTable);
        EXPECT_EQ(env->activationOrClosures(), reinterpret_cast<uintptr_t>(gActivationVTable) | flag);
        table = env->closureTable();
      }
      EXPECT_EQ(env->activationOrClosures() & 7, MethodEnv::kPairTag | flag);
      EXPECT_EQ(env->activationVTable(), gActivationVTable);
      EXPECT_EQ(env->closureTable(), table);
      EXPECT_EQ(env->isScriptEnv(), script);
    }
  }
}

TEST_F(MethodEnvTest, ActivationNeedsTheFlagAndAScopeList) {
  MethodEnv* plain = MethodEnv::create(gc, pool->methods[0], asScope(&scope));
  EXPECT_EQ(plain->activationVTable(), nullptr);
  EXPECT_EQ(plain->activationOrClosures(), 0u);
  MethodEnv* listless = MethodEnv::create(gc, pool->methods[1], asScope(&scope));
  EXPECT_EQ(thrown([&] { listless->activationVTable(); }), "VerifyError: Error #1107");
}

TEST_F(MethodEnvTest, DeclaringTraitsMismatchWritesTheConsoleLineAndFails) {
  MethodInfo* method = pool->methods[0];
  method->bindToTraits(makeTraits(pool, "Owner", kBuiltinOther));
  scope.traits = makeTraits(pool, "Other", kBuiltinOther);
  EXPECT_EQ(thrown([&] { MethodEnv::create(gc, method, asScope(&scope)); }), "VerifyError: Error #1107");
  EXPECT_EQ(console.out, "ERROR Owner/run Owner Other\n");
  scope.traits = method->declaringTraits();
  EXPECT_EQ(thrown([&] { MethodEnv::create(gc, method, asScope(&scope)); }), "");
}

TEST_F(MethodEnvTest, InvocationCounters) {
  MethodEnv* env = MethodEnv::create(gc, pool->methods[1], asScope(&scope));
  env->noteEntry();
  env->noteEntry();
  EXPECT_EQ(env->invocationCount(), 2u);
  EXPECT_EQ(scope.counters[1], 2u);
  MethodEnv* anonymous = MethodEnv::create(gc, MethodInfo::create(pool, -1, nullptr, 0), asScope(&scope));
  anonymous->noteEntry();
  EXPECT_EQ(anonymous->invocationCount(), 0u);
}

}  // namespace
}  // namespace velmora::testing
