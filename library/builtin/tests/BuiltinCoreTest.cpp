// A core started with the real builtin block: every method and initializer
// of the builtin pool is marked builtin, the builtin types are bound, a top
// level over the block finds the script defining each builtin class, and
// once the block is loaded every builtin class object is found by number,
// also after full and incremental collections.
#include <iostream>
#include <optional>
#include <string>

#include "library/builtin/BuiltinBlockTables.h"
#include "gc/roots/GCRoot.h"
#include "library/builtin/builtinAbc.h"
#include "vm/abc/BoxedEntry.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/abc/PoolObject.h"
#include "vm/abc/tests/AbcFixture.h"
#include "vm/e4x/XMLListClass.h"
#include "vm/e4x/XMLListObject.h"
#include "vm/core/runtime/AbcEnv.h"
#include "vm/core/names/ApiVersions.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/BlockLoading.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/runtime/Domain.h"
#include "vm/core/runtime/DomainEnv.h"
#include "vm/core/runtime/ScopeChain.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/BuiltinTraits.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"

namespace velmora::test {
namespace {

// The method numbers of the script initializers still without a body.
std::string unwrittenInitializers(PoolObject* pool) {
  std::string unwritten;
  for (uint32_t i = 0; i < pool->scripts.length(); ++i) {
    const int32_t init = pool->scripts[i]->init->methodId();
    if (aotIsNoBody(abc::builtin::kDescriptor.methodTable.entries[init]))
      unwritten += " #" + std::to_string(init);
  }
  return unwritten;
}

class BuiltinCoreTest : public CoreTest, public AbcParts {
 protected:
  BuiltinCoreTest() : AbcParts(runtime) { runtime.options.builtins = abc::builtin::blockTables(); }
  bool& failed = runtime.builtinsRaised;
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

// The builtin types are found by name in the block and marked with their
// codes; null and void are made final and resolved; XML and XMLList lose
// the dynamic flag; the specialised vectors take their display names; the
// class sides are found by their "$" names.
TEST_F(BuiltinCoreTest, BuiltinTypesAreBoundByTheirNames) {
  ASSERT_FALSE(failed) << console.out;
  const BuiltinTraits& bt = core->builtinTraits();
  const struct {
    BuiltinType code;
    const char* name;
  } named[] = {{kBuiltinArray, "Array"},
               {kBuiltinBoolean, "Boolean"},
               {kBuiltinDate, "Date"},
               {kBuiltinError, "Error"},
               {kBuiltinMath, "Math"},
               {kBuiltinNamespace, "Namespace"},
               {kBuiltinQName, "QName"},
               {kBuiltinRegExp, "RegExp"},
               {kBuiltinUint, "uint"},
               {kBuiltinVector, "Vector"},
               {kBuiltinVectorDouble, "Vector.<Number>"},
               {kBuiltinVectorInt, "Vector.<int>"},
               {kBuiltinVectorUint, "Vector.<uint>"},
               {kBuiltinVectorObject, "Vector.<*>"},
               {kBuiltinXML, "XML"},
               {kBuiltinXMLList, "XMLList"},
               {kBuiltinNull, "null"},
               {kBuiltinVoid, "void"}};
  for (const auto& n : named) {
    const Traits* t = bt.traits[n.code];
    ASSERT_NE(t, nullptr) << n.name;
    EXPECT_EQ(t->builtinType, n.code) << n.name;
    EXPECT_EQ(t->name(), core->internLatin1(n.name)) << n.name;
  }
  for (BuiltinType code : {kBuiltinNull, kBuiltinVoid}) {
    EXPECT_EQ(bt.traits[code]->posType(), kTraitsNone);
    EXPECT_TRUE(bt.traits[code]->isFinal() && bt.traits[code]->isResolved());
  }
  EXPECT_FALSE(bt.traits[kBuiltinXML]->isDynamic());
  EXPECT_FALSE(bt.traits[kBuiltinXMLList]->isDynamic());
  for (BuiltinType code : {kBuiltinError, kBuiltinMethodClosure, kBuiltinVector, kBuiltinVectorObject})
    EXPECT_FALSE(bt.traits[code]->flags() & Traits::kPoolFlag) << int(code);
  const struct {
    const Traits* side;
    const char* name;
  } sides[] = {{bt.mathClass, "Math$"},     {bt.intClass, "int$"},       {bt.uintClass, "uint$"},
               {bt.numberClass, "Number$"}, {bt.stringClass, "String$"}, {bt.booleanClass, "Boolean$"},
               {bt.vectorClass, "Vector$"}};
  for (const auto& c : sides) {
    ASSERT_NE(c.side, nullptr) << c.name;
    EXPECT_EQ(c.side->name(), core->internLatin1(c.name));
  }
}

// The script set-up alone, before any initializer runs: the main script's
// global object is the top level's and is stored in its environment, and
// every class has a defining script, global or private to the block.
TEST_F(BuiltinCoreTest, ToplevelFindsTheDefiningScriptOfEveryBuiltinClass) {
  ASSERT_FALSE(failed) << console.out;
  PoolObject* pool = core->builtinPool();
  Toplevel* toplevel = nullptr;
  ScriptMethodEnv* main = nullptr;
  ASSERT_EQ(thrown([&] { main = preparePool(core, pool, nullptr, toplevel, nullptr); }), "") << console.out;
  ASSERT_NE(toplevel, nullptr);
  EXPECT_EQ(toplevel->globalScope()->vtable->init, main);
  ASSERT_NE(main->global(), nullptr);
  EXPECT_EQ(main->global(), toplevel->global());
  AbcEnv* abcEnv = toplevel->abcEnv();
  DomainEnv* domainEnv = abcEnv->domainEnv;
  EXPECT_EQ(domainEnv->domain, core->builtinDomain());
  EXPECT_EQ(domainEnv->toplevel(), toplevel);
  ASSERT_EQ(pool->classes.length(), uint32_t(kBuiltinClassCount));
  for (uint32_t id = 0; id < kBuiltinClassCount; ++id) {
    // The specialised vectors have no global name: Vector's type
    // application reaches them.
    if (id >= kObjectVectorClassId && id <= kDoubleVectorClassId) continue;
    Traits* itraits = pool->classes[id]->itraits;
    const Multiname name(itraits->ns(), itraits->name());
    ScriptMethodEnv* script = domainEnv->findDefinition(name);
    if (!script) script = abcEnv->privateScripts.get(name);
    ASSERT_NE(script, nullptr) << "class " << id;
    EXPECT_NE(script, DomainEnv::kAmbiguous) << "class " << id;
    EXPECT_EQ(script->abcEnv(), abcEnv) << "class " << id;
  }
}

// The block loaded as a core loads it: the main script runs, and each
// builtin class object is resolved by number (running its script) and then
// kept.
TEST_F(BuiltinCoreTest, CoreFindsEveryBuiltinClassByNumber) {
  ASSERT_FALSE(failed) << console.out;
  PoolObject* pool = core->builtinPool();
  // The scripts' initializers create the classes; until each is written
  // there is nothing to find.
  const std::string unwritten = unwrittenInitializers(pool);
  if (!unwritten.empty()) GTEST_SKIP() << "script initializers without a body:" << unwritten;
  Toplevel* toplevel = nullptr;
  ASSERT_EQ(thrown([&] { handlePool(core, pool, nullptr, toplevel, nullptr); }), "") << console.out;
  ASSERT_NE(toplevel, nullptr);
  for (uint32_t id = 0; id < kBuiltinClassCount; ++id) {
    ClassClosure* found = nullptr;
    EXPECT_EQ(thrown([&] { found = toplevel->builtinClassAt(id); }), "") << "class " << id;
    EXPECT_NE(found, nullptr) << "class " << id;
    if (!found) continue;
    ASSERT_NE(found->instanceVTable(), nullptr) << "class " << id;
    EXPECT_EQ(found->instanceVTable()->traits, pool->classes[id]->itraits) << "class " << id;
    EXPECT_EQ(toplevel->builtinClassAt(id), found) << "class " << id;
  }
  // The `+` of two lists makes a new one of the block's XMLList class.
  auto* listClass = dynamic_cast<XMLListClass*>(toplevel->xmlListClass());
  ASSERT_NE(listClass, nullptr);
  XMLListObject* left = XMLListObject::create(listClass, kNullObjectAtom, nullptr);
  Atom sum = 0;
  ASSERT_EQ(thrown([&] { sum = atomAdd(core, left->asAtom(), left->asAtom()); }), "");
  auto* made =
      atomIsObject(sum) ? dynamic_cast<XMLListObject*>(static_cast<ScriptObject*>(atomPtr(sum))) : nullptr;
  ASSERT_NE(made, nullptr);
  EXPECT_NE(made, left);
  EXPECT_EQ(made->vtable, listClass->instanceVTable());
}

// The same core in a collector that collects: the loaded block must keep
// its domain, its domain environment and their tables alive through every
// kind of collection, since nothing but the core and the top level hold them.
class BuiltinCollectionTest : public BuiltinCoreTest {
 protected:
  BuiltinCollectionTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    BuiltinCoreTest::SetUp();
    ASSERT_FALSE(failed) << console.out;
    load();
  }
  void TearDown() override {
    keep.reset();
    BuiltinCoreTest::TearDown();
  }

  // Loads the block as a core does; the top level is kept by a root.
  void load() {
    PoolObject* pool = core->builtinPool();
    const std::string unwritten = unwrittenInitializers(pool);
    if (!unwritten.empty()) GTEST_SKIP() << "script initializers without a body:" << unwritten;
    keep.emplace(gc, &loaded, sizeof loaded);
    ASSERT_EQ(thrown([&] { handlePool(core, pool, nullptr, loaded, nullptr); }), "") << console.out;
    ASSERT_NE(loaded, nullptr);
  }

  // An incremental collection in steps, with lookups (which allocate and
  // store) between them.
  void collectIncrementally() {
    gc->startCollection();
    for (int step = 0; step < 4 && gc->marking(); ++step) {
      gc->incrementalMark();
      expectNamesFound();
    }
    gc->finishIncrementalMark(true);
  }

  // Every named builtin class is found by name in the builtin domain and
  // its defining script in the domain environment or the block's own table.
  void expectNamesFound() {
    PoolObject* pool = core->builtinPool();
    AbcEnv* abcEnv = loaded->abcEnv();
    DomainEnv* domainEnv = abcEnv->domainEnv;
    ASSERT_EQ(domainEnv->domain, core->builtinDomain());
    Namespace* publicNs = core->publicNamespace();
    EXPECT_EQ(core->builtinDomain()->getNamedTraits(core->internLatin1("Object"), publicNs, true),
              pool->classes[kObjectClassId]->itraits);
    for (uint32_t id = 0; id < kBuiltinClassCount; ++id) {
      if (id >= kObjectVectorClassId && id <= kDoubleVectorClassId) continue;
      Traits* itraits = pool->classes[id]->itraits;
      const Multiname name(itraits->ns(), itraits->name());
      ScriptMethodEnv* script = domainEnv->findDefinition(name);
      if (script) {
        EXPECT_EQ(core->builtinDomain()->getNamedTraits(itraits->name(), itraits->ns(), true), itraits)
            << "class " << id;
      } else {
        script = abcEnv->privateScripts.get(name);
      }
      ASSERT_NE(script, nullptr) << "class " << id;
      EXPECT_EQ(script->abcEnv(), abcEnv) << "class " << id;
    }
  }

  // Every builtin class object is found by number, with its block's traits;
  // the first call resolves the classes not yet resolved.
  void expectClassesFound(std::vector<ClassClosure*>& found) {
    PoolObject* pool = core->builtinPool();
    found.resize(kBuiltinClassCount);
    for (uint32_t id = 0; id < kBuiltinClassCount; ++id) {
      ClassClosure* now = nullptr;
      ASSERT_EQ(thrown([&] { now = loaded->builtinClassAt(id); }), "") << "class " << id;
      ASSERT_NE(now, nullptr) << "class " << id;
      EXPECT_EQ(now->instanceVTable()->traits, pool->classes[id]->itraits) << "class " << id;
      if (found[id]) {
        EXPECT_EQ(now, found[id]) << "class " << id << " was made again";
      }
      found[id] = now;
    }
  }

  Toplevel* loaded = nullptr;
  std::optional<gc::GCRoot> keep;
};

TEST_F(BuiltinCollectionTest, TheLoadedBlockSurvivesFullCollections) {
  gc->collect(true);
  gc->collect(true);
  expectNamesFound();
  std::vector<ClassClosure*> found;
  expectClassesFound(found);  // resolved only now, after the collections
  for (int round = 0; round < 3; ++round) {
    gc->collect(true);
    expectNamesFound();
    expectClassesFound(found);
  }
}

TEST_F(BuiltinCollectionTest, TheLoadedBlockSurvivesIncrementalCollections) {
  std::vector<ClassClosure*> found;
  for (int round = 0; round < 3; ++round) {
    collectIncrementally();
    expectNamesFound();
    expectClassesFound(found);
  }
}

// The collector goes with the core after the collections: every finalizer
// (the domains' tables among them) runs on live memory.
TEST_F(BuiltinCollectionTest, TheCollectorIsDestroyedCleanlyAfterCollections) {
  for (int round = 0; round < 3; ++round) gc->collect(true);
  collectIncrementally();
  keep.reset();
  delete core;
  core = nullptr;
  scope.reset();
  delete gc;
  gc = nullptr;
  EXPECT_EQ(heap->fixedAllocs.bytesInUse(), fixedBytesBefore) << "native memory left behind";
}

// A core started with the builtin block and a top level reaches only the
// machine's own code: no stand-in is left in a seam, and the debugger,
// profiler and sampler are the embedding's (none here).
TEST_F(BuiltinCoreTest, AStartedCoreReachesNoStandIn) {
  ASSERT_FALSE(failed) << console.out;
  Toplevel* toplevel = nullptr;
  ASSERT_EQ(thrown([&] { preparePool(core, core->builtinPool(), nullptr, toplevel, nullptr); }), "")
      << console.out;
  ASSERT_NE(toplevel, nullptr);
  EXPECT_EQ(core->debugger(), nullptr);
  EXPECT_EQ(core->profiler(), nullptr);
  EXPECT_EQ(core->sampler(), nullptr);
  const std::vector<std::string> none;
  EXPECT_EQ(core->standIns(), none);
  // A fake left in any seam is found.
  core->nativeInvoker = [](MethodEnv*, int32_t, Atom*) { return kUndefinedAtom; };
  core->apiVersionHooks.poolApiMask = [](const PoolObject*) { return 0u; };
  core->methodNameLookup = nullptr;
  const std::vector<std::string> all = {"AvmCore::nativeInvoker is a stand-in",
                                        "AvmCore::apiVersionHooks is a stand-in",
                                        "AvmCore::methodNameLookup is a stand-in"};
  EXPECT_EQ(core->standIns(), all);
  core->nativeInvoker = &nativeInvoker;
  core->apiVersionHooks = kDefaultApiVersionHooks;
  core->methodNameLookup = &traceMethodName;
  EXPECT_EQ(core->standIns(), none);
}

}  // namespace
}  // namespace velmora::test
