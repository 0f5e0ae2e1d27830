// Proxy subclass instances of the fixture block "proxyfixtures" on a player
// core, reached the ways compiled code reaches an object: each read, write,
// delete, presence test, call, descendants query and enumeration step
// becomes the matching proxy method with the name as a QName, an index as
// its String, an enumeration index as an int; presence and deletion answer
// what the method says; a subclass that overrides nothing reaches Proxy's
// own errors; isAttribute; and a handler that reads its own property again
// ends in StackOverflowError, after which the instance still works.
#include "binding/utils/ProxyClasses.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/system/Proxy.h"
#include "library/player/testsupport/FixtureBlocks.h"
#include "binding/core/tests/BlockMemberCalls.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "binding/utils/tests/proxyfixturesAbc.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/traits/VTable.h"
#include "vm/e4x/QNameClass.h"

namespace velmora {
namespace {

namespace p = abc::player;
namespace x = abc::proxyfixtures;

// The tests hold their objects in plain arrays of the fixture, which the collector does not scan
// by itself, so both arrays are registered as GC roots and each instance also carries one counted
// reference. The fixture block is run on the first call of make, inside the core, and later calls
// reuse its script.
class ProxyTest : public test::PlayerCoreTest {
 protected:
  // The references are given back first, then the roots go, and the base fixture's TearDown comes
  // last, because both steps still need the core and its collector.
  void TearDown() override {
    inCore([&] {
      // Taken by reference so that the slot itself is cleared. Slots no instance was put in are
      // null and are skipped, which also covers a test that never calls make.
      for (void*& r : m_made) {
        if (r) gc::rcDecrement(r);
        r = nullptr;
      }
      m_madeRoot.reset();
      m_keptRoot.reset();
    });
    test::PlayerCoreTest::TearDown();
  }

  // A new instance of the fixture class, held by the test.
  ScriptObject* make(const char* local) {
    // The roots must exist before the block runs, since running it stores collector-owned objects
    // in m_kept and nothing else of the fixture would keep those alive.
    if (!m_script) {
      m_keptRoot = std::make_unique<gc::GCRoot>(core->gc(), m_kept, sizeof m_kept);
      m_madeRoot = std::make_unique<gc::GCRoot>(core->gc(), m_made, sizeof m_made);
      m_script = test::runFixtureBlock(core, &x::kDescriptor, x::kMethodCount, x::kClassCount,
                                       x::kNativeClasses, x::kNativeMethods, domainEnv, top, m_kept);
    }
    // The fixture classes live in the package "fx.proxies", so a name in the public namespace
    // would not find them. The class is then read as a property of the script's global object.
    const Multiname n(core->internNamespace(core->newNamespace(str("fx.proxies"))), str(local));
    ScriptObject* global = m_script->global();
    auto* type =
        static_cast<ClassClosure*>(atomPtr(top->getPropertyByBinding(global->asAtom(), &n, global->vtable)));
    // Element 0 is the receiver slot and holds the class; the count 0 passed to construct leaves
    // it out.
    Atom argv[1] = {type->asAtom()};
    auto* made = static_cast<ScriptObject*>(atomPtr(type->construct(0, argv)));
    // This increment is paired with the decrement in TearDown. The array has four places, so a
    // test may make at most four instances.
    gc::rcIncrement(made);
    m_made[m_count++] = made;
    return made;
  }
  Multiname publicName(const char* local) { return Multiname(core->publicNamespace(), str(local)); }
  // The log the instance wrote since the last call, cleared.
  std::string takeLog(ScriptObject* proxy) {
    // The generated slot constants count from 1 while getSlotAtom and coerceAndSetSlotAtom count
    // from 0. Reading the slot directly also keeps the log out of the log: a property lookup by
    // name could itself reach a proxy method.
    const uint32_t slot = x::slot::RecordingProxy_log - 1;
    const std::string log = test::text(atomToString(core, proxy->getSlotAtom(slot)));
    proxy->coerceAndSetSlotAtom(slot, str("")->asAtom());
    return log;
  }
  std::string textOf(Atom value) { return test::text(atomToString(core, value)); }

  // Null until the first make, so a test must make an instance before it uses the script.
  ScriptMethodEnv* m_script = nullptr;

 private:
  void* m_kept[3] = {};  // the fixture block's pool and environments
  void* m_made[4] = {};  // the instances, counted
  int m_count = 0;
  // Held by pointer because a root needs the core's collector, which make has at hand but the
  // fixture's constructor does not.
  std::unique_ptr<gc::GCRoot> m_keptRoot;
  std::unique_ptr<gc::GCRoot> m_madeRoot;
};

// The helpers take the routes compiled code takes, by binding, by index or through the script
// environment, and each returns an Atom so that all of them fit one table. Operations without a
// result answer undefined, and boolean ones are wrapped as atoms.
TEST_F(ProxyTest, EachPropertyOperationReachesItsProxyMethod) {
  run([&] {
    ScriptObject* proxy = make("RecordingProxy");
    const Atom self = proxy->asAtom();
    VTable* vt = proxy->vtable;
    auto lookup = [&](const char* local) {
      const Multiname name = publicName(local);
      return top->getPropertyByBinding(self, &name, vt);
    };
    auto assign = [&](const char* local, Atom value) {
      const Multiname name = publicName(local);
      top->setProperty(self, &name, value, vt);
      return kUndefinedAtom;
    };
    auto has = [&](const char* local) {
      const Multiname name = publicName(local);
      return booleanAtom(top->hasPropertyByBinding(self, &name, vt));
    };
    auto remove = [&](const char* local) {
      const Multiname name = publicName(local);
      return m_script->deleteProperty(self, &name);
    };
    auto call = [&](const char* local) {
      const Multiname name = publicName(local);
      // Receiver first, then the two arguments; the count 2 passed below covers only the latter.
      Atom argv[3] = {self, core->intToAtom(1), str("a")->asAtom()};
      return top->callPropertyByBinding(self, &name, 2, argv, vt, top->lookupBinding(vt->traits, &name));
    };
    auto descendants = [&](const char* local) {
      const Multiname name = publicName(local);
      return m_script->getDescendants(self, &name);
    };
    // The log shows the form in which a name arrives: a QName for a named property, a quoted
    // String such as "3" for an index, and the bare 9 for an atom handed over unchanged. The last
    // row is the exception among the operations: hasUintProperty calls no proxy method, so its log
    // is empty and the answer is the object's own false.
    const struct {
      const char* what;
      std::function<Atom()> operation;
      std::string log;
      std::string result;
    } cases[] = {
        {"proxy.foo", [&] { return lookup("foo"); }, "getProperty QName(,foo);", "value of QName(,foo)"},
        {"proxy[3]", [&] { return m_script->getPropertyByIndex(self, 3); }, "getProperty \"3\";",
         "value of \"3\""},
        {"a name atom as given", [&] { return proxy->getAtomProperty(core->intToAtom(9)); }, "getProperty 9;",
         "value of 9"},
        {"proxy.foo = 7", [&] { return assign("foo", core->intToAtom(7)); }, "setProperty QName(,foo) 7;",
         "undefined"},
        {"proxy[4] = \"v\"",
         [&] {
           m_script->setPropertyByIndex(self, 4, str("v")->asAtom());
           return kUndefinedAtom;
         },
         "setProperty \"4\" \"v\";", "undefined"},
        {"\"foo\" in proxy", [&] { return has("foo"); }, "hasProperty QName(,foo);", "true"},
        {"\"absent\" in proxy", [&] { return has("absent"); }, "hasProperty QName(,absent);", "false"},
        {"delete proxy.foo", [&] { return remove("foo"); }, "deleteProperty QName(,foo);", "true"},
        {"delete proxy.kept", [&] { return remove("kept"); }, "deleteProperty QName(,kept);", "false"},
        {"delete proxy[3]", [&] { return booleanAtom(proxy->deleteUintProperty(3)); },
         "deleteProperty \"3\";", "true"},
        {"proxy.run(1, \"a\")", [&] { return call("run"); }, "callProperty QName(,run) 1 \"a\";", "2"},
        {"proxy..item", [&] { return descendants("item"); }, "getDescendants QName(,item);", "descendants"},
        {"an index test keeps the object's own answer",
         [&] { return booleanAtom(proxy->hasUintProperty(3)); }, "", "false"},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      Atom result = kUndefinedAtom;
      EXPECT_EQ(error([&] { result = c.operation(); }), "");
      // Taking the log also empties it, so each row is compared with its own calls only, and
      // leftover entries from one operation cannot hide in the next.
      EXPECT_EQ(takeLog(proxy), c.log);
      EXPECT_EQ(textOf(result), c.result);
    }
  });
}

// The proxy is asked for the index after the current one, starting from 0. The answers 1, 2 and 3
// each lead to a name and a value; the question after 3 is answered with 0, which ends the
// instance's part. This is why the log holds four nextNameIndex calls for three properties.
TEST_F(ProxyTest, ForInStartsAtIndexZeroAndStopsAtZero) {
  run([&] {
    ScriptObject* proxy = make("RecordingProxy");
    Atom object = proxy->asAtom();
    int32_t index = 0;
    std::string visited;
    while (m_script->hasNext(&object, &index)) {
      // hasNext may change the object as well as the index: when the proxy has no more names, it
      // goes on to the next object of the prototype chain, whose names are not part of this test.
      if (object != proxy->asAtom()) break;  // past the instance: its prototype chain
      ScriptObject* at = static_cast<ScriptObject*>(atomPtr(object));
      // The name is fetched in its own statement because C++ does not fix the order in which the
      // operands of a string concatenation are evaluated, and the expected log has nextName before
      // nextValue.
      const std::string key = textOf(at->nextName(index));
      visited += key + "=" + textOf(at->nextValue(index)) + " ";
    }
    EXPECT_EQ(visited, "k1=10 k2=20 k3=30 ");
    EXPECT_EQ(takeLog(proxy),
              "nextNameIndex 0;nextName 1;nextValue 1;nextNameIndex 1;nextName 2;nextValue 2;"
              "nextNameIndex 2;nextName 3;nextValue 3;nextNameIndex 3;");
  });
}

TEST_F(ProxyTest, IsAttributeIsTrueOnlyForAnAttributeQName) {
  run([&] {
    ScriptObject* proxy = make("RecordingProxy");
    auto* qnames = static_cast<QNameClass*>(top->qnameClass());
    // The QName rows differ only in the last argument of create, the attribute flag. The String
    // row shows that a leading "@" is not interpreted, and undefined gives false, not an error.
    const struct {
      const char* what;
      Atom name;
      bool attribute;
    } cases[] = {
        {"@href", QNameObject::create(qnames, core->publicNamespace(), str("href")->asAtom(), true)->asAtom(),
         true},
        {"href", QNameObject::create(qnames, core->publicNamespace(), str("href")->asAtom(), false)->asAtom(),
         false},
        {"the String @href", str("@href")->asAtom(), false},
        {"undefined", kUndefinedAtom, false},
    };
    for (const auto& c : cases) {
      EXPECT_EQ(
          test::callBlockMember(core, top, proxy->asAtom(), p::mn::Proxy_plumo_proxy_isAttribute, {c.name}),
          booleanAtom(c.attribute))
          << c.what;
    }
  });
}

TEST_F(ProxyTest, ASubclassThatOverridesNothingReachesProxysOwnErrors) {
  inCore([&] {
    ScriptObject* proxy = nullptr;
    ASSERT_EQ(error([&] { proxy = make("BareProxy"); }), "");
    const Multiname foo = publicName("foo");
    // BareProxy adds no handler, so the read lands in Proxy's own getProperty, which throws 2088
    // with the method's name filled in. This fixture uses the ordinary error texts, so the whole
    // message is compared.
    EXPECT_EQ(
        error([&] { top->getPropertyByBinding(proxy->asAtom(), &foo, proxy->vtable); }),
        "IllegalOperationError 2088: Error #2088: The Proxy class does not implement getProperty. It must "
        "be overridden by a subclass.");
    // Enumeration fails with a number of its own, 2105, already on the first index query.
    EXPECT_EQ(error([&] { proxy->nextNameIndex(0); }),
              "IllegalOperationError 2105: Error #2105: The Proxy class does not implement nextNameIndex. It "
              "must be overridden by a subclass.");
  });
}

TEST_F(ProxyTest, AHandlerReadingItsOwnPropertyEndsInStackOverflowError) {
  inCore([&] {
    ScriptObject* proxy = nullptr;
    ASSERT_EQ(error([&] { proxy = make("RecordingProxy"); }), "");
    // Reading "loop" makes the handler read the same property again, so calls nest until the stack
    // limit is hit. The limit is noted beforehand, since handling the overflow must leave it
    // unchanged for the calls that follow.
    const Multiname loop = publicName("loop");
    const uintptr_t limit = core->stackLimit();
    EXPECT_EQ(error([&] { top->getPropertyByBinding(proxy->asAtom(), &loop, proxy->vtable); }),
              "StackOverflowError 0: Error #1023: Stack overflow occurred.");
    EXPECT_EQ(core->stackLimit(), limit);
    const Multiname foo = publicName("foo");
    Atom after = kUndefinedAtom;
    // An ordinary read on the same instance must then succeed, which shows that unwinding the
    // nested calls left neither a pending error nor a blocked handler behind.
    EXPECT_EQ(error([&] { after = top->getPropertyByBinding(proxy->asAtom(), &foo, proxy->vtable); }), "");
    EXPECT_EQ(textOf(after), "value of QName(,foo)");
  });
}

}  // namespace
}  // namespace velmora
