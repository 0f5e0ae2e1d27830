// Block loading: the first definition of a global name wins across blocks,
// private names stay in their block, a block without scripts is refused,
// the main script's initializer runs with the global object inside a frame
// that puts the core's chains back when it throws, and every script's
// initializer runs once, into a given toplevel or a new one.
#include "vm/core/runtime/BlockLoading.h"

#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/ScopeLookup.h"
#include "vm/abc/tests/AbcParserFixture.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora::test {
namespace {

// What the main script's compiled entry saw and does.
struct MainScriptRun {
  int32_t calls = 0;
  std::vector<MethodEnv*> ran;
  // The receiver in the native form of the script's type: its pointer.
  uintptr_t receiver = 0;
  bool throwValue = false;
  MethodFrameRecord record{};
};
MainScriptRun gRun;

ArgumentSlot mainScriptEntry(MethodEnv* env, int32_t, ArgumentSlot* args) {
  ++gRun.calls;
  gRun.ran.push_back(env);
  gRun.receiver = uintptr_t(args[0]);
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
    w.script(
        {.init = 0,
         .traits = {{.name = publicName, .kind = 0, .id = 1}, {.name = privateName, .kind = 0, .id = 2}}});
    return load(w, 1);
  }
  // Two scripts, both compiled: script 0 defines the public name a::Bar,
  // the main script the classes Object and Class (enough for a toplevel
  // over the block) and a::Foo.
  PoolObject* twoScriptBlock() {
    AbcWriter w;
    const uint32_t publicNs = w.ns(22, w.string(""));
    const uint32_t a = w.ns(22, w.string("a"));
    const uint32_t object = w.qname(publicNs, "Object");
    const uint32_t klass = w.qname(publicNs, "Class");
    for (int i = 0; i < 6; ++i) w.method();
    w.addClass({.name = object, .iinit = 2, .cinit = 3});
    w.addClass({.name = klass, .super = object, .iinit = 4, .cinit = 5});
    w.script({.init = 0, .traits = {{.name = w.qname(a, "Bar"), .kind = 0, .id = 1}}});
    w.script({.init = 1,
              .traits = {{.name = object, .kind = 4, .id = 1, .index = 0},
                         {.name = klass, .kind = 4, .id = 2, .index = 1},
                         {.name = w.qname(a, "Foo"), .kind = 0, .id = 3}}});
    return load(w, 2, {0, 1});
  }
  PoolObject* load(const AbcWriter& w, uint32_t scripts, std::set<uint32_t> compiledMethods = {0}) {
    const CompiledBlock& block =
        compiled.emplace_back(w.write(), uint32_t(w.methods.size()), scripts, compiledMethods);
    AotBinding binding = movieBinding(block);
    PoolObject* pool = nullptr;
    const std::string error = thrown([&] {
      auto* buffer = new (gc) ReadOnlyScriptBufferImpl(block.bytes.data(), block.bytes.size());
      pool = AbcParser::decodeAbc(core, buffer, nullptr, domain, &binding, 1);
    });
    aotBindingRelease(binding);
    EXPECT_EQ(error, "");
    // Every compiled method of the block runs the recording entry.
    for (uint32_t m : compiledMethods) {
      if (pool && m < pool->methods.length())
        pool->methods[m]->setCompiledImpl(&mainScriptEntry, &compiledStandIn);
    }
    return pool;
  }
  Multiname fooName() { return nameInA("Foo"); }
  Multiname nameInA(const char* local) {
    return Multiname(core->internNamespace(core->newNamespace(core->internLatin1("a"))),
                     core->internLatin1(local));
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
  EXPECT_EQ(thrown([&] { preparePool(core, pool, domainEnv, toplevel, nullptr); }),
            "VerifyError: Error #1047");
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
  EXPECT_EQ(gRun.receiver, reinterpret_cast<uintptr_t>(main->global()));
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

// A global lookup runs a script's initializer the first time only, and never
// the main script's again after the block was loaded, whether its global
// object came from handlePool (given toplevel) or from the new toplevel's
// construction.
TEST_F(BlockLoadingTest, EveryScriptInitializerRunsOnce) {
  for (const bool newToplevel : {false, true}) {
    SCOPED_TRACE(newToplevel ? "new toplevel" : "given toplevel");
    gRun = {};
    PoolObject* pool = twoScriptBlock();
    ASSERT_NE(pool, nullptr);
    Toplevel* top = newToplevel ? nullptr : toplevel;
    DomainEnv* env = newToplevel ? nullptr : new (gc) DomainEnv(core, domain, nullptr);
    ASSERT_EQ(thrown([&] { handlePool(core, pool, env, top, nullptr); }), "");
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(gRun.ran.size(), 1u);
    auto* main = static_cast<ScriptMethodEnv*>(gRun.ran[0]);
    ASSERT_NE(main->global(), nullptr);
    EXPECT_EQ(gRun.receiver, reinterpret_cast<uintptr_t>(main->global()));
    if (newToplevel) {
      EXPECT_EQ(top->global(), main->global());
      EXPECT_EQ(top->globalScope(), main->scope());
      EXPECT_EQ(main->abcEnv()->domainEnv->domain, core->builtinDomain());
      EXPECT_EQ(main->abcEnv()->domainEnv->toplevel(), top);
    }
    for (int round = 0; round < 2; ++round) {
      Atom foo = 0, bar = 0;
      ASSERT_EQ(thrown([&] {
                  foo = findGlobalDefinition(main, fooName());
                  bar = findGlobalDefinition(main, nameInA("Bar"));
                }),
                "");
      EXPECT_EQ(foo, main->global()->asAtom());
      ASSERT_EQ(gRun.ran.size(), 2u) << "round " << round;
      auto* other = static_cast<ScriptMethodEnv*>(gRun.ran[1]);
      EXPECT_NE(other, main);
      ASSERT_NE(other->global(), nullptr);
      EXPECT_EQ(bar, other->global()->asAtom());
      EXPECT_EQ(other->global()->vtable, other->scope()->vtable);
    }
  }
}

}  // namespace
}  // namespace velmora::test
