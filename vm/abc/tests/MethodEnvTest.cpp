// Method environments: the first call installs the entry once, the
// activation and closure tag transitions, the declaring-traits check and
// the invocation counters.
#include "vm/abc/tests/AbcFixture.h"

#include <cstdlib>
#include <vector>

#include "vm/abc/MethodEnv.h"
#include "vm/core/debug/Debugger.h"
#include "vm/core/tests/DebuggerCore.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {
namespace {

Traits* gActivationTraits = nullptr;
// Globals outlive a single test, so SetUp() resets this count before each one.
int gThunkCalls = 0;

// The result depends on both the count and the first slot, so a correct sum shows that both
// arrived unchanged: 40 in the slot and a count of 2 give 42.
ArgumentSlot countingThunk(MethodEnv*, int32_t argc, ArgumentSlot* args) {
  ++gThunkCalls;
  return args[0] + ArgumentSlot(argc);
}

// Fixture with a two-method pool: method 0, "run", is plain, and method 1, "local", asks for an
// activation. Tests make their environments from these over chains from scopeOf().
class MethodEnvTest : public AbcTest {
 protected:
  void SetUp() override {
    AbcTest::SetUp();
    replaceCore();
    // The order of these two calls fixes the ids by which the tests index pool->methods.
    block.method({.types = {0}, .name = block.string("run")});
    block.method({.types = {0}, .name = block.string("local"), .flags = MethodInfo::NEED_ACTIVATION});
    pool = block.build(core);
    gActivationTraits = makeTraits(pool, "activation", kBuiltinOther, kTraitsActivation);
    gThunkCalls = 0;
    // The environment is sized by the pool's method count, so each method id has its own
    // invocation counter.
    abcEnv = AbcEnv::create(gc, pool, nullptr, nullptr, pool->methods.length(), true);
    // The list is only prepared here. A test has to hand it over with setActivation(), which
    // leaves room to check a method that has the flag but no list.
    activationList = ScopeTypeChain::createEmpty(gc, gActivationTraits);
  }

  // A fixture that needs another core makes it here, before the pool.
  virtual void replaceCore() {}

  // A chain in the counting block whose vtable has the traits (none for
  // null traits).
  RuntimeScopeChain* scopeOf(Traits* traits) {
    // A chain without a vtable suits methods that are not bound to any traits. A bound method
    // needs a chain whose vtable has its declaring traits, or MethodEnv::create() refuses it.
    VTable* vtable = traits ? VTable::create(gc, traits, nullptr, nullptr) : nullptr;
    return ScopeChain::create(gc, vtable, abcEnv, ScopeTypeChain::createEmpty(gc, traits), nullptr, nullptr);
  }

  TestBlock block;  // the pool's bytes
  PoolObject* pool = nullptr;
  AbcEnv* abcEnv = nullptr;
  ScopeTypeList* activationList = nullptr;
};

TEST_F(MethodEnvTest, FirstCallInstallsTheEntryOnce) {
  MethodInfo* method = pool->methods[0];
  method->setNativeImpl(&countingThunk, nullptr, 0);
  MethodEnv* env = MethodEnv::create(gc, method, scopeOf(nullptr));
  // A new environment starts on the delegating entry, so resolving the method is put off until
  // something calls it.
  EXPECT_EQ(env->entry, &MethodEnv::delegateToMethod);
  ArgumentSlot args[2] = {40, 0};
  // The first call does two jobs: it resolves the method and replaces the entry, then still runs
  // the thunk with the caller's arguments, giving 40 + 2 = 42.
  EXPECT_EQ(env->call(2, args), 42u);
  EXPECT_EQ(env->entry, &countingThunk);
  EXPECT_EQ(method->entry(), &countingThunk);
  EXPECT_TRUE(method->hasFlag(MethodInfo::RESOLVED));
  EXPECT_EQ(env->call(1, args), 41u);
  MethodEnv* second = MethodEnv::create(gc, method, scopeOf(nullptr));
  // The method is resolved by now, but each environment has an entry of its own, so this one also
  // swaps its entry on its first call.
  EXPECT_EQ(second->call(0, args), 40u);
  EXPECT_EQ(second->entry, &countingThunk);
  // One thunk run for each of the three calls: installing the entry neither swallows a call nor
  // repeats it.
  EXPECT_EQ(gThunkCalls, 3);
}

// One word holds the activation vtable, the closure table, or a pair of both, told apart by low
// tag bits, with the script flag kept beside them. Both orders of filling it must end in the same
// pair state.
TEST_F(MethodEnvTest, ActivationAndClosureTagTransitions) {
  MethodInfo* method = pool->methods[1];
  method->setActivation(activationList);
  for (bool script : {false, true}) {
    for (bool closuresFirst : {false, true}) {
      // The trace number names the combination: 0 to 3, for example 2 for a script environment
      // that gets its activation first.
      SCOPED_TRACE(script * 2 + closuresFirst);
      MethodEnv* env = script ? ScriptMethodEnv::create(gc, method, scopeOf(nullptr))
                              : MethodEnv::create(gc, method, scopeOf(nullptr));
      const uintptr_t flag = script ? MethodEnv::kScriptFlag : 0;
      EXPECT_EQ(env->activationOrClosures(), flag);
      WeakKeyHashtable* table = nullptr;
      VTable* activation = nullptr;
      if (closuresFirst) {
        table = env->closureTable();
        // A lone closure table is stored with its tag, and the script flag has to survive the
        // change.
        EXPECT_EQ(env->activationOrClosures(),
                  reinterpret_cast<uintptr_t>(table) | MethodEnv::kClosuresTag | flag);
        activation = env->activationVTable();
      } else {
        activation = env->activationVTable();
        // A lone activation vtable carries no tag of its own, so for a plain environment the word
        // is simply its address.
        EXPECT_EQ(env->activationOrClosures(), reinterpret_cast<uintptr_t>(activation) | flag);
        table = env->closureTable();
      }
      // Built once, for the list's traits.
      ASSERT_NE(activation, nullptr);
      EXPECT_EQ(activation->traits, gActivationTraits);
      // The second item turns the word into a pair. The mask 7 keeps the low three bits, where the
      // tag and the script flag lie, and drops the pair's address.
      EXPECT_EQ(env->activationOrClosures() & 7, MethodEnv::kPairTag | flag);
      // Asking again must give the objects handed out earlier: moving them into the pair may not
      // rebuild them, since callers may already hold them.
      EXPECT_EQ(env->activationVTable(), activation);
      EXPECT_EQ(env->closureTable(), table);
      EXPECT_EQ(env->isScriptEnv(), script);
    }
  }
}

TEST_F(MethodEnvTest, ActivationNeedsTheFlagAndAScopeList) {
  MethodEnv* plain = MethodEnv::create(gc, pool->methods[0], scopeOf(nullptr));
  // Without NEED_ACTIVATION the answer is null and the word stays 0, so merely asking changes
  // nothing.
  EXPECT_EQ(plain->activationVTable(), nullptr);
  EXPECT_EQ(plain->activationOrClosures(), 0u);
  // This method has the flag, but setActivation() was not called for it, so there is no scope list
  // to build the vtable from and the request fails.
  MethodEnv* listless = MethodEnv::create(gc, pool->methods[1], scopeOf(nullptr));
  EXPECT_EQ(thrown([&] { listless->activationVTable(); }), "VerifyError: Error #1107");
}

TEST_F(MethodEnvTest, ActivationObjectsAreFreshInstancesOfTheActivationVTable) {
  MethodInfo* method = pool->methods[1];
  method->setActivation(activationList);
  MethodEnv* env = MethodEnv::create(gc, method, scopeOf(nullptr));
  ScriptObject* first = env->newActivationObject();
  ScriptObject* second = env->newActivationObject();
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, second);
  // The objects differ but share the environment's one activation vtable, which is built on first
  // use and then kept.
  EXPECT_EQ(first->vtable, env->activationVTable());
  EXPECT_EQ(first->delegate, nullptr);
  // A method that needs no activation gets null rather than an empty object.
  EXPECT_EQ(MethodEnv::create(gc, pool->methods[0], scopeOf(nullptr))->newActivationObject(), nullptr);
}

TEST_F(MethodEnvTest, ActivationObjectsAreSampledUnderTheirPseudoFrame) {
  MethodInfo* method = pool->methods[1];
  method->setActivation(activationList);
  MethodEnv* env = MethodEnv::create(gc, method, scopeOf(nullptr));
  auto* sampler = new Sampler(core);
  // The product is 3,600,000,000, which fits an unsigned 32-bit integer but not a signed one,
  // hence the u on the first factor.
  sampler->setTimerInterval(3600u * 1000 * 1000);  // the test raises the word itself
  sampler->initSampling();
  sampler->startSampling();
  // The request must be pending before the allocation, because the sample is taken inside it,
  // while the pseudo frame stands on the stack.
  sampler->raisePending();
  env->newActivationObject();  // its allocation takes the sample
  uint64_t count = 0;
  const uint8_t* cursor = sampler->getSamples(&count);
  // The due stack sample, then the object's own typed record.
  ASSERT_EQ(count, 2u);
  // Samples store names as addresses. Interning the same text again gives the same string, so the
  // comparison below can be made by pointer.
  String* frame = core->internConstantCString("[activation-object]");
  SampleRecord record;
  // Each readSample() moves the cursor on by one record. The loop reuses one SampleRecord, so
  // after it the typed allocation record is left for the check of its type.
  for (uint32_t kind : {kStackSample, kTypedAllocationSample}) {
    Sampler::readSample(cursor, &record);
    EXPECT_EQ(record.kind, kind);
    // The test calls from outside any method, so the pseudo frame is the whole stack.
    ASSERT_EQ(record.depth, 1u);
    EXPECT_EQ(record.stack[0].name, reinterpret_cast<uintptr_t>(frame));
  }
  EXPECT_EQ(record.type, reinterpret_cast<uintptr_t>(gActivationTraits));
  // The test made this sampler itself with new, so it also has to delete it.
  delete sampler;
}

TEST_F(MethodEnvTest, CatchScopesServeTheirTraitsOverTheEnvironmentsChain) {
  Traits* catchTraits = makeTraits(pool, "catch", kBuiltinOther, kTraitsCatch);
  Traits* owner = makeTraits(pool, "Owner", kBuiltinOther);
  // Binding comes before the environment is created, and the chain is made for the same owner, so
  // the declaring-traits check passes.
  pool->methods[0]->bindToTraits(owner);
  MethodEnv* env = MethodEnv::create(gc, pool->methods[0], scopeOf(owner));
  ScriptObject* scope = env->newCatchScopeObject(catchTraits);
  ASSERT_NE(scope, nullptr);
  EXPECT_EQ(scope->vtable->traits, catchTraits);
  EXPECT_EQ(scope->delegate, nullptr);
  // Resolved against the environment's chain made to serve the catch traits.
  ASSERT_NE(catchTraits->declaringScope, nullptr);
  EXPECT_EQ(catchTraits->declaringScope->traits, catchTraits);
  // The traits are resolved by now, yet each call still has to give a fresh scope object, since
  // every entry into a catch needs its own variables.
  EXPECT_NE(env->newCatchScopeObject(catchTraits), scope);
}

TEST_F(MethodEnvTest, DeclaringTraitsMismatchWritesTheConsoleLineAndFails) {
  MethodInfo* method = pool->methods[0];
  // Once the method is bound, its declaring traits must be the very traits of the chain's vtable.
  // An environment over any other chain is refused.
  method->bindToTraits(makeTraits(pool, "Owner", kBuiltinOther));
  RuntimeScopeChain* other = scopeOf(makeTraits(pool, "Other", kBuiltinOther));
  EXPECT_EQ(thrown([&] { MethodEnv::create(gc, method, other); }), "VerifyError: Error #1107");
  // The line names the method, its declaring traits and then the chain's traits, so the two that
  // disagree stand side by side.
  EXPECT_EQ(console.out, "ERROR Owner/run Owner Other\n");
  RuntimeScopeChain* own = scopeOf(method->declaringTraits());
  EXPECT_EQ(thrown([&] { MethodEnv::create(gc, method, own); }), "");
}

TEST_F(MethodEnvTest, InvocationCounters) {
  MethodEnv* env = MethodEnv::create(gc, pool->methods[1], scopeOf(nullptr));
  env->noteEntry();
  env->noteEntry();
  EXPECT_EQ(env->invocationCount(), 2u);
  // The count lives in the AbcEnv under the method's id, here 1, and the environment reads the
  // same cell.
  EXPECT_EQ(*abcEnv->invocationCounter(1), 2u);
  // A method with id -1 has no cell to count in, so its entries go uncounted and the count reads
  // 0.
  MethodEnv* anonymous = MethodEnv::create(gc, MethodInfo::create(pool, -1, nullptr, 0), scopeOf(nullptr));
  anonymous->noteEntry();
  EXPECT_EQ(anonymous->invocationCount(), 0u);
}

// A debugger that notes the methods entered while it is enabled.
class EntryNotes : public Debugger {
 public:
  using Debugger::Debugger;
  void enterMethod(MethodInfo* method) override { entered.push_back(method); }
  std::vector<MethodInfo*> entered;
};

class MethodEntryNoticeTest : public MethodEnvTest {
 protected:
  // A core with the debugger, and so with a sampler, which does not sample.
  void replaceCore() override {
    // AbcTest::SetUp() has already made a plain core, which has to go before one with a debugger
    // can take its place on the same heap.
    delete core;
    auto* debuggerCore = new DebuggerCore(gc);
    notes = new (gc) EntryNotes(debuggerCore);
    // This must be set before initBuiltinPool(), so that the core finds the debugger to use when
    // it initialises.
    debuggerCore->debuggerToMake = notes;
    core = debuggerCore;
    core->initBuiltinPool(1);
  }
  EntryNotes* notes = nullptr;  // held by the core
};

// An entry reaches the debugger only while it is enabled and the sampler
// does not sample.
TEST_F(MethodEntryNoticeTest, AnEnabledDebuggerHearsOfEntriesWhileNoSamplerRuns) {
  MethodInfo* method = pool->methods[0];
  MethodEnv* env = MethodEnv::create(gc, method, scopeOf(nullptr));
  // The debugger exists but is still disabled, so this entry is counted without being reported.
  env->noteEntry();
  EXPECT_TRUE(notes->entered.empty()) << "not while disabled";
  notes->setEnabled(true);
  env->noteEntry();
  EXPECT_EQ(notes->entered, std::vector<MethodInfo*>{method});

  Sampler* sampler = core->sampler();
  ASSERT_NE(sampler, nullptr);
  // Requests above the smallest size get null, so the sampler has to settle for its smallest
  // buffer and the test does not tie up a large block.
  sampler->setBufferAllocator(
      [](size_t bytes) { return bytes <= Sampler::kSmallestBuffer ? std::malloc(bytes) : nullptr; });
  sampler->setTimerInterval(3600u * 1000 * 1000);
  sampler->startSampling();
  env->noteEntry();
  EXPECT_EQ(notes->entered.size(), 1u) << "not while the sampler samples";
  sampler->stopSampling();
  env->noteEntry();
  EXPECT_EQ(notes->entered.size(), 2u);
  // Four entries were noted: while disabled, while enabled, while sampling and after sampling. The
  // debugger heard two of them, but the counter takes all four.
  EXPECT_EQ(env->invocationCount(), 4u) << "every entry is counted";
}

}  // namespace
}  // namespace velmora::test
