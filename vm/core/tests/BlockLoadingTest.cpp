// Block loading: the first definition of a global name wins across blocks,
// private names stay in their block, a block without scripts is refused,
// and the main script's initializer runs with the global object inside a
// frame that puts the core's chains back when it throws.
#include "vm/core/BlockLoading.h"

#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/tests/AbcParserFixture.h"
#include "vm/core/AbcEnv.h"
#include "vm/core/Domain.h"
#include "vm/core/DomainEnv.h"
#include "vm/core/ErrorRaising.h"
#include "vm/core/ScopeChain.h"
#include "vm/core/ScriptObject.h"
#include "vm/core/Toplevel.h"

namespace velmora::testing {
namespace {

// What the main script's compiled entry saw and does.
struct MainScriptRun {
  int32_t calls = 0;
  Atom receiver = 0;
  bool throwValue = false;
  MethodFrameRecord record{};
};
MainScriptRun gRun;

ArgumentSlot mainScriptEntry(MethodEnv* env, int32_t, ArgumentSlot* args) {
  ++gRun.calls;
  gRun.receiver = Atom(args[0]);
  if (!gRun.throwValue) return ArgumentSlot(env->core()->intToAtom(42));
  // Leave the chains as an interrupted method would: a linked method frame
  // and stack memory in use.
  AvmCore* core = env->core();
  gRun.record.next = core->currentMethodFrame;
  gRun.record.env = reinterpret_cast<uintptr_t>(env);
  core->currentMethodFrame = &gRun.record;
  gc::StackMemoryMarker marker{};
  core->gc()->allocStackMemory(64, &marker);
  throwAtom(core, core->intToAtom(7));
}

class BlockLoadingTest : public ParserTest {
 protected:
  void SetUp() override {
    ParserTest::SetUp();
    gRun = {};
    abcParserHooks().compiledThunk = [](const AotMethodEntry*) -> MethodEntry { return &mainScriptEntry; };
    toplevel = core->createToplevel(nullptr);
    domain = new (gc) Domain(core, nullptr);
    domainEnv = new (gc) DomainEnv(core, domain, nullptr);
  }

  // A block of one script (compiled initializer, method 0) whose traits
  // are a slot of the public name a::Foo and one of a private name.
  PoolObject* scriptBlock() {
    AbcWriter w;
    const uint32_t publicName = w.qname(w.ns(22, w.string("a")), "Foo");
    const uint32_t privateName = w.qname(w.ns(5, w.string("p")), "hidden");
    w.method();
    w.script({.init = 0,
              .traits = {{.name = publicName, .kind = 0, .id = 1}, {.name = privateName, .kind = 0, .id = 2}}});
    return load(w, 1);
  }
  PoolObject* load(const AbcWriter& w, uint32_t scripts) {
    const CompiledBlock& block =
        compiled.emplace_back(w.write(), uint32_t(w.methods.size()), scripts, std::set<uint32_t>{0});
    AotBinding binding = movieBinding(block);
    PoolObject* pool = nullptr;
    const std::string error = thrown([&] {
      auto* buffer = new (gc) ReadOnlyScriptBufferImpl(block.bytes.data(), block.bytes.size());
      pool = AbcParser::decodeAbc(core, buffer, nullptr, domain, &binding, 1);
    });
    aotBindingRelease(binding);
    EXPECT_EQ(error, "");
    return pool;
  }
  Multiname fooName() {
    return Multiname(core->internNamespace(core->newNamespace(core->internLatin1("a"))), core->internLatin1("Foo"));
  }

  std::deque<CompiledBlock> compiled;
  Toplevel* toplevel = nullptr;
  Domain* domain = nullptr;
  DomainEnv* domainEnv = nullptr;
};

TEST_F(BlockLoadingTest, FirstDefinitionOfANameWins) {
  PoolObject* first = scriptBlock();
  PoolObject* second = scriptBlock();
  ASSERT_TRUE(first && second);
  first->verbose = 2;
  ScriptMethodEnv* firstMain = nullptr;
  ScriptMethodEnv* secondMain = nullptr;
  ASSERT_EQ(thrown([&] { firstMain = preparePool(core, first, domainEnv, toplevel, nullptr); }), "");
  ASSERT_EQ(thrown([&] { secondMain = preparePool(core, second, domainEnv, toplevel, nullptr); }), "");
  // Only the first block is verbose, and only its global name is printed.
  const std::string line = "exporting a::Foo\n";
  const size_t at = console.out.find(line);
  EXPECT_NE(at, std::string::npos) << console.out;
  EXPECT_EQ(console.out.find(line, at + 1), std::string::npos) << console.out;
  EXPECT_EQ(console.out.find("exporting p::"), std::string::npos) << console.out;
  EXPECT_EQ(domainEnv->findDefinition(fooName()), firstMain);
  EXPECT_EQ(domainEnv->scripts.count(), 1u);
  // Each block keeps its own private name.
  EXPECT_EQ(firstMain->abcEnv()->privateScripts.count(), 1u);
  EXPECT_EQ(secondMain->abcEnv()->privateScripts.count(), 1u);
  EXPECT_EQ(gRun.calls, 0);
}

TEST_F(BlockLoadingTest, PoolWithoutScriptsHasNoEntryPoint) {
  AbcWriter w;
  w.method();
  PoolObject* pool = load(w, 0);
  ASSERT_NE(pool, nullptr);
  EXPECT_EQ(thrown([&] { preparePool(core, pool, domainEnv, toplevel, nullptr); }), "VerifyError: Error #1047");
}

TEST_F(BlockLoadingTest, MainScriptRunsWithItsGlobalObject) {
  PoolObject* pool = scriptBlock();
  Atom result = 0;
  ASSERT_EQ(thrown([&] { result = handlePool(core, pool, domainEnv, toplevel, nullptr); }), "");
  EXPECT_EQ(result, core->intToAtom(42));
  ASSERT_EQ(gRun.calls, 1);
  ScriptMethodEnv* main = domainEnv->findDefinition(fooName());
  ASSERT_NE(main, nullptr);
  ASSERT_NE(main->global(), nullptr);
  EXPECT_EQ(gRun.receiver, main->global()->asAtom());
  EXPECT_EQ(main->global()->vtable, main->scope()->vtable);
  EXPECT_EQ(core->exceptionFrame, nullptr);
}

TEST_F(BlockLoadingTest, ThrowingMainScriptLeavesTheChainsAsTheyWere) {
  PoolObject* pool = scriptBlock();
  gRun.throwValue = true;
  ExceptionFrame* frameBefore = nullptr;
  MethodFrameRecord* methodFrameBefore = nullptr;
  CallStackEntry* callStackBefore = nullptr;
  void* stackTopBefore = nullptr;
  Atom caught = 0;
  runProtected(
      core,
      [&] {
        frameBefore = core->exceptionFrame;
        methodFrameBefore = core->currentMethodFrame;
        callStackBefore = core->callStack;
        stackTopBefore = gc->stackMemoryTop();
        handlePool(core, pool, domainEnv, toplevel, nullptr);
      },
      [&](Exception* e) {
        caught = e->value();
        EXPECT_EQ(core->exceptionFrame, nullptr);
      });
  ASSERT_EQ(gRun.calls, 1);
  EXPECT_EQ(caught, core->intToAtom(7));
  ASSERT_NE(frameBefore, nullptr);
  EXPECT_EQ(core->currentMethodFrame, methodFrameBefore);
  EXPECT_EQ(core->callStack, callStackBefore);
  EXPECT_EQ(gc->stackMemoryTop(), stackTopBefore);
}

}  // namespace
}  // namespace velmora::testing
