// The classic global objects: one per security context and none without
// one, nothing enumerable and no "_global" once built, the capabilities
// filled by the query that then goes, native classes and their instances,
// and the class of a global constructor given to new objects and arrays.
#include "classic/globals/ClassicGlobalObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "classic/tests/ClassicCallsFixture.h"
#include "classic/values/ScriptProperty.h"
#include "player/runtime/ZVGlobals.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace classic::test {
namespace {

// A registry with the Object constructor and the capabilities query.
struct Registry : ClassicGlobalHost {
  // Just two pairs of class and index have code; the others give nullptr, so a global object is
  // built here with most of its builtins absent.
  ScriptObject* builtinFunction(int32_t classId, int32_t index, bool) override {
    ScriptNativeFunction code = nullptr;
    if (classId == 101 && index == 9) code = [](ScriptObject*, void*) {};
    if (classId == 11 && index == 0)
      code = [](ScriptObject*, void* record) {
        // The query leaves a mark on its this object, by which a case can tell that it ran and on
        // what, even after the function itself is gone.
        auto* c = call(record);
        if (ScriptObject* self = objectOfAtom(c->thisValue)) self->setNumberNamed("queried", 1);
      };
    if (!code) return nullptr;
    // names has to be set before the first global object is built, as the function objects are
    // made through it.
    auto* f = newScriptObject(*names, 0);
    f->setNativeFunction(code);
    return f;
  }
  // Counts how many global objects were built, since each build calls this once.
  void buildServerString() override { ++serverStrings; }
  ClassicPlayerNames* names = nullptr;
  int serverStrings = 0;
};

// Cases choose the security context by setting names->current and then ask ClassicGlobalObjects
// for the global object that belongs to it. The registry supplies the few builtins that building
// one needs here, and the contexts stand for movies of two domains. Results of script calls are
// left on the names' stack, so a case that makes such a call pops its result.
class GlobalsTest : public ClassicCallsTest {
 protected:
  void SetUp() override {
    ClassicCallsTest::SetUp();
    registry.names = names.get();
    // The registry gets its names first, since this object calls back into it when it builds a
    // global object.
    objects = std::make_unique<ClassicGlobalObjects>(*calls, registry);
    contexts = std::make_unique<player::test::TestSecurityContexts>(gc);
    first = contexts->remote(1);
    second = contexts->remote(2);
  }
  void TearDown() override {
    // It was built on the base fixture's calls and refers to the contexts, so it goes before both.
    objects.reset();
    contexts.reset();
    ClassicCallsTest::TearDown();
  }
  // A variable that is missing or no object gives nullptr, so chains of members are asserted link
  // by link where it matters.
  ScriptObject* member(ScriptObject* on, const char* variable) { return objectOfAtom(get(on, variable)); }

  Registry registry;
  std::unique_ptr<ClassicGlobalObjects> objects;
  std::unique_ptr<player::test::TestSecurityContexts> contexts;
  player::SecurityContext* first = nullptr;
  player::SecurityContext* second = nullptr;
};

TEST_F(GlobalsTest, NoContextNoGlobalObjectAndOneForEachContext) {
  // No context is current yet, so even a request to create gives nothing.
  EXPECT_EQ(objects->getGlobalObject(true), nullptr);
  EXPECT_EQ(objects->createGlobalObject(), nullptr);
  names->current = first;
  // With false the call only looks up; true also builds the object when the context has none.
  EXPECT_EQ(objects->getGlobalObject(false), nullptr);
  ScriptObject* global = objects->getGlobalObject(true);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(objects->getGlobalObject(true), global);
  names->current = second;
  ScriptObject* other = objects->getGlobalObject(true);
  EXPECT_NE(other, global);
  std::vector<ContextGlobal> all;
  objects->contextGlobals(all);
  EXPECT_EQ(all.size(), 2u);
  // second is still current, so the lookup right after shows that its entry is gone and is not
  // made again.
  objects->forgetContext(second);
  EXPECT_EQ(objects->getGlobalObject(false), nullptr);
  // One build for each of the two contexts: neither the repeated lookup nor the calls without a
  // context built another.
  EXPECT_EQ(registry.serverStrings, 2);
}

TEST_F(GlobalsTest, AFreshGlobalObjectEnumeratesNothing) {
  names->current = first;
  ScriptObject* global = objects->getGlobalObject(true);
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->findVariableNamed("_global"), nullptr);
  ScriptPropertyIterator records;
  records.init(global, false);
  int count = 0;
  while (ScriptProperty* record = records.next()) {
    ++count;
    // The iterator hands out hidden records too, which is why the flag can be checked on each one.
    EXPECT_TRUE(record->flags() & kDontEnumerate);
  }
  EXPECT_GE(count, 6);  // Object, Function, NaN, Infinity, System, NetConnection, SharedObject
  // NaN is unequal to itself, so it can't be compared as Infinity is on the next line.
  EXPECT_TRUE(std::isnan(get(global, "NaN").numberValue()));
  EXPECT_EQ(get(global, "Infinity").numberValue(), INFINITY);
  ASSERT_NE(member(global, "Object"), nullptr);
  // Classes made after "Object" get its prototype; "Function" is hidden.
  EXPECT_TRUE(global->findVariableNamed("Function")->flags() & kFromVersion6);
}

TEST_F(GlobalsTest, CapabilitiesAreFilledByTheQueryWhichGoesAgain) {
  names->current = first;
  ScriptObject* capabilities = member(member(objects->getGlobalObject(true), "System"), "capabilities");
  ASSERT_NE(capabilities, nullptr);
  // The function is gone while its mark is still there: the query ran with capabilities as its
  // this object and was removed afterwards.
  EXPECT_EQ(capabilities->findVariableNamed("Query"), nullptr);
  EXPECT_EQ(get(capabilities, "queried").numberValue(), 1);
  EXPECT_EQ(get(capabilities, "hasAudio").m_data, kAtomTrue);
  EXPECT_EQ(get(capabilities, "hasTLS").m_data, kAtomFalse);
  EXPECT_EQ(get(capabilities, "screenResolutionX").numberValue(), 800);
  EXPECT_EQ(text(get(capabilities, "screenColor")), "color");
}

TEST_F(GlobalsTest, NetConnectionsAreMadeByTheirNativeClass) {
  names->current = first;
  ScriptObject* global = objects->getGlobalObject(true);
  ScriptObject* netConnection = member(global, "NetConnection");
  ASSERT_NE(netConnection, nullptr);
  ScriptObject* prototype = member(netConnection, "prototype");
  ASSERT_NE(prototype, nullptr);
  // Constructor and prototype point at each other, so instances find their class through the
  // prototype.
  EXPECT_EQ(member(prototype, "constructor"), netConnection);
  EXPECT_EQ(text(get(prototype, "proxyType")), "none");
  const ScriptAtom constructor = value(netConnection);
  // The true asks for construction, as new does, with no arguments. The new object is not returned
  // but left on top of the stack.
  calls->callScriptFunction(nullptr, nullptr, &constructor, 0, true, nullptr, 0, false);
  ScriptAtom made = names->stack().at(stackSize() - 1);
  ScriptObject* connection = objectOfAtom(made);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(connection->kind(), ClassicGlobalObjects::kNetConnectionKind);
  EXPECT_EQ(get(connection, "isConnected").m_data, kAtomFalse);
  EXPECT_EQ(text(get(connection, "contentType")), "application/x-zqd");
  // The instance links to the very prototype object that the class shows, so later changes to it
  // reach the instance.
  EXPECT_EQ(connection->prototypeLink(), prototype);
  // Popped only after the last check, because until then the stack entry holds the connection.
  names->stack().pop();
}

TEST_F(GlobalsTest, ObjectsAndArraysTakeTheClassOfAGlobalConstructor) {
  names->current = first;
  ScriptObject* global = objects->getGlobalObject(true);
  // The registry has no Array builtin, so the case puts a class of its own under that name; all
  // that is needed of it is a prototype.
  ScriptObject* arrayClass = object();
  ScriptObject* arrayPrototype = object();
  set(arrayClass, "prototype", value(arrayPrototype));
  set(global, "Array", value(arrayClass));
  // The class is looked up by name in the current global object when the array is made, so it
  // takes effect although it was defined after the global object was built.
  ScriptObject* array = objects->newArray(*names, std::vector<ScriptAtom>{number(4), number(5)});
  EXPECT_EQ(array->kind(), ScriptObject::kArrayKind);
  EXPECT_EQ(array->getLength(), 2);
  EXPECT_EQ(array->prototypeLink(), arrayPrototype);
  EXPECT_EQ(member(array, "constructor"), arrayClass);
  EXPECT_EQ(objects->newArrayObject()->getLength(), 0);
  // A missing class, or one without a prototype, changes nothing.
  ScriptObject* plain = newScriptObject(*names, 0);
  objects->setObjectClass(plain, "Missing", false);
  set(global, "Bare", value(object()));
  objects->setObjectClass(plain, "Bare", false);
  EXPECT_EQ(plain->findVariableNamed("constructor"), nullptr);
  EXPECT_EQ(plain->prototypeLink(), nullptr);
}

// registerClass: one table per domain, an entry per name; the replaced
// constructor loses its mark, null only removes, and the table keeps its
// constructors through a collection.
TEST_F(GlobalsTest, ClassesAreRegisteredPerDomainByLinkageName) {
  ScriptObject* clip = object();
  ScriptObject* button = object();
  // Tables belong to domains, and with no current context there is no domain to register in.
  EXPECT_FALSE(objects->registerClass("Clip", clip)) << "no current context";
  names->current = first;
  EXPECT_TRUE(objects->registerClass("Clip", clip));
  EXPECT_STREQ(clip->registeredClassName(), "Clip");
  EXPECT_EQ(objects->registeredClass(first, "Clip"), clip);
  EXPECT_EQ(objects->registeredClass(first, "clip"), nullptr) << "names compare exactly";
  EXPECT_EQ(objects->registeredClass(second, "Clip"), nullptr) << "another domain";
  // This context is not first but shares its domain, so the lookup goes by domain and not by the
  // context object.
  EXPECT_EQ(objects->registeredClass(contexts->make("http://host1.example.com/other.swf"), "Clip"), clip)
      << "another movie of the same domain";
  EXPECT_EQ(objects->registeredClass(nullptr, "Clip"), nullptr);

  // A name has one constructor. The old one must lose its mark, or clip and button would both
  // claim "Clip".
  EXPECT_TRUE(objects->registerClass("Clip", button));
  EXPECT_EQ(clip->registeredClassName(), nullptr);
  EXPECT_STREQ(button->registeredClassName(), "Clip");
  EXPECT_EQ(objects->registeredClass(first, "Clip"), button);

  // Held only by the table: it stays through a collection that sees no
  // stack (what only the stack held is gone after it: clip is not read).
  EXPECT_TRUE(objects->registerClass("Held", newScriptObject(*names, 0)));
  gc->collect(false);
  // The pointer is fetched from the table again, as nothing else in the case kept it across the
  // collection.
  ScriptObject* found = objects->registeredClass(first, "Held");
  ASSERT_NE(found, nullptr);
  EXPECT_STREQ(found->registeredClassName(), "Held");

  // Null takes the entry out and still returns true; the constructor that was there loses its mark
  // as a replaced one does.
  EXPECT_TRUE(objects->registerClass("Clip", nullptr));
  EXPECT_EQ(button->registeredClassName(), nullptr);
  EXPECT_EQ(objects->registeredClass(first, "Clip"), nullptr);
  EXPECT_EQ(objects->registeredClass(first, "Held"), found) << "other names stay";
}

// defineNativeFunction: a new function object of the code and data under
// the name, which the calls can run.
TEST_F(GlobalsTest, ANativeFunctionIsDefinedAsAVariable) {
  // Static because the lambda must convert to a plain function pointer and so can't capture a
  // local.
  static void* seenData = nullptr;
  // Only the address matters: it is the data given to the function.
  int marker = 0;
  ScriptObject* on = object();
  ScriptObject* made = on->defineNativeFunction(
      "run", [](ScriptObject* self, void*) { seenData = self->nativeData(); }, &marker, kDontEnumerate);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(member(on, "run"), made);
  EXPECT_EQ(made->nativeData(), &marker);
  EXPECT_TRUE(on->findVariableNamed("run")->flags() & kDontEnumerate);
  const ScriptAtom function = value(made);
  // The code gets the function object itself as self, not the object it is called on, and so
  // reaches its data through self->nativeData(). Here the flag is false, for a plain call.
  calls->callScriptFunction(on, nullptr, &function, 0, false, nullptr, 0, false);
  names->stack().pop();
  EXPECT_EQ(seenData, &marker);
  // Without a name there is nothing to define, so no function is returned.
  EXPECT_EQ(on->defineNativeFunction(nullptr, made->nativeFunction(), nullptr), nullptr);
}

}  // namespace
}  // namespace classic::test
