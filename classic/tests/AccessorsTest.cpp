// Getters, setters and watch points of classic objects as the store calls
// them through a recording interpreter: inherited setters, the watch
// callback's arguments and result, the records that unwatch and delete
// keep, the recursion guards by version, callbacks that delete what the
// store works on, the once-per-prototype native accessor list, and the
// text-field bindings of a timeline's variables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/tests/StoreFixture.h"
#include "classic/values/ScriptAccessors.h"
#include "player/movie/ScriptPlayer.h"
#include "player/runtime/ZVGlobals.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace classic::test {
namespace {

class AccessorsTest : public VariableStoreTest {
 protected:
  void SetUp() override {
    VariableStoreTest::SetUp();
    store.calls = &calls;
  }
  // A prototype holding "x" with a getter and the setter, linked to a new object.
  ScriptObject* childOf(ScriptObject* prototype) {
    ScriptObject* o = object();
    EXPECT_NE(o->setVariable(atomOf(u"__proto__"), objectAtom(prototype), 0), nullptr);
    return o;
  }
  RecordingCalls calls;
};

TEST_F(AccessorsTest, AnInheritedSetterRunsInsteadOfAnOwnStore) {
  ScriptObject* prototype = object();
  ScriptObject* getter = function();
  ScriptObject* setter = function();
  ASSERT_TRUE(prototype->addProperty(atomOf(u"x"), objectAtom(getter), objectAtom(setter), 0));
  EXPECT_EQ(prototype->objectFlags() & ScriptObject::kHasAccessors, ScriptObject::kHasAccessors);
  EXPECT_TRUE(prototype->findVariable(atomOf(u"x"))->flags() & kHasAccessor);
  ScriptObject* o = childOf(prototype);

  EXPECT_NE(o->setVariable(atomOf(u"x"), number(5), 0), nullptr);
  ASSERT_EQ(calls.calls.size(), 1u);
  EXPECT_EQ(calls.calls[0].self, o);
  EXPECT_EQ(calls.calls[0].function, setter);
  EXPECT_TRUE(calls.calls[0].checked);
  EXPECT_EQ(calls.calls[0].arguments, std::vector<uintptr_t>{number(5).m_data});
  EXPECT_EQ(o->findVariableExact(atomOf(u"x")), nullptr) << "no own variable";
  EXPECT_EQ(prototype->findVariable(atomOf(u"x"))->valueAtom().value(), kAtomUndefined);

  // An own store makes the variable and calls nothing.
  EXPECT_NE(o->setVariable(atomOf(u"x"), number(6), kOwnStore), nullptr);
  EXPECT_EQ(calls.calls.size(), 1u);
  EXPECT_EQ(valueOf(o, u"x").m_data, number(6).m_data);

  // Not callable: refused, nothing changes.
  EXPECT_FALSE(prototype->addProperty(atomOf(u"y"), number(1), ScriptAtom{}, 0));
  EXPECT_FALSE(prototype->addProperty(atomOf(u"y"), objectAtom(getter), number(1), 0));
  EXPECT_EQ(prototype->findVariable(atomOf(u"y")), nullptr);
}

TEST_F(AccessorsTest, TheWatchCallbackSeesTheStoreAndGivesTheValue) {
  ScriptObject* o = object();
  o->setVariable(atomOf(u"x"), number(1), 0);
  ScriptObject* callback = function();
  ASSERT_TRUE(o->watch(atomOf(u"x"), objectAtom(callback), number(99), false));
  EXPECT_TRUE(o->findVariable(atomOf(u"x"))->flags() & kHasAccessor);
  EXPECT_EQ(o->objectFlags() & ScriptObject::kHasAccessors, 0) << "a watch sets no object flag";

  calls.behaviour[callback] = [&](ScriptObject*, const ScriptAtom*, int32_t, ScriptAtom& result) {
    result = number(7);
  };
  o->setVariable(atomOf(u"x"), number(2), 0);
  ASSERT_EQ(calls.calls.size(), 1u);
  const std::vector<uintptr_t> expected{atomOf(u"x").m_data, number(1).m_data, number(2).m_data,
                                        number(99).m_data};
  EXPECT_EQ(calls.calls[0].arguments, expected) << "name, old value, new value, watch data";
  EXPECT_FALSE(calls.calls[0].checked);
  EXPECT_EQ(valueOf(o, u"x").m_data, number(7).m_data);

  // A callback that returns nothing makes the variable undefined.
  calls.behaviour.clear();
  o->setVariable(atomOf(u"x"), number(3), 0);
  EXPECT_EQ(valueOf(o, u"x").value(), kAtomUndefined);
}

TEST_F(AccessorsTest, WatchingAMissingVariableSeesThePrototypesOldValue) {
  ScriptObject* grand = object();
  grand->setVariable(atomOf(u"x"), number(3), 0);
  ScriptObject* middle = childOf(grand);
  ScriptObject* o = childOf(middle);
  ScriptObject* callback = function();
  ASSERT_TRUE(o->watch(atomOf(u"x"), objectAtom(callback), ScriptAtom{}, false));
  calls.behaviour[callback] = [](ScriptObject*, const ScriptAtom* arguments, int32_t, ScriptAtom& result) {
    result = arguments[2];
  };
  ScriptProperty* made = o->setVariable(atomOf(u"x"), number(9), 0);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->flags() & kHasAccessor);
  ASSERT_EQ(calls.calls.size(), 1u);
  EXPECT_EQ(calls.calls[0].arguments[1], number(3).m_data) << "the first prototype that has x";
  EXPECT_EQ(valueOf(o, u"x").m_data, number(9).m_data);

  // No prototype has it: undefined.
  ASSERT_TRUE(o->watch(atomOf(u"z"), objectAtom(callback), ScriptAtom{}, false));
  o->setVariable(atomOf(u"z"), number(1), 0);
  EXPECT_EQ(calls.calls.back().arguments[1], kAtomUndefined);
}

TEST_F(AccessorsTest, UnwatchAndDeleteKeepTheRightRecords) {
  ScriptObject* o = object();
  ScriptObject* f = function();
  // Getter and watch on one name: unwatch refuses and keeps both.
  ASSERT_TRUE(o->addProperty(atomOf(u"both"), objectAtom(f), ScriptAtom{}, 0));
  ASSERT_TRUE(o->watch(atomOf(u"both"), objectAtom(f), ScriptAtom{}, false));
  EXPECT_FALSE(o->unwatch(atomOf(u"both")));
  ScriptAccessorRecord* both = o->findAccessorRecord(atomOf(u"both"));
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->getter.m_data, objectAtom(f).m_data);
  EXPECT_EQ(both->watchCallback.m_data, objectAtom(f).m_data);
  EXPECT_TRUE(o->findVariable(atomOf(u"both"))->flags() & kHasAccessor);

  // A watched variable deleted: the watch stays for the next store.
  o->setVariable(atomOf(u"w"), number(1), 0);
  ASSERT_TRUE(o->watch(atomOf(u"w"), objectAtom(f), ScriptAtom{}, false));
  EXPECT_TRUE(o->deleteVariable(atomOf(u"w")));
  ASSERT_NE(o->findAccessorRecord(atomOf(u"w")), nullptr);
  EXPECT_TRUE(o->setVariable(atomOf(u"w"), number(2), 0)->flags() & kHasAccessor);
  EXPECT_TRUE(o->unwatch(atomOf(u"w")));
  EXPECT_EQ(o->findAccessorRecord(atomOf(u"w")), nullptr);
  EXPECT_FALSE(o->findVariable(atomOf(u"w"))->flags() & kHasAccessor);
  EXPECT_FALSE(o->unwatch(atomOf(u"w")));

  // A getter/setter variable deleted: its record goes.
  ASSERT_TRUE(o->addProperty(atomOf(u"a"), objectAtom(f), objectAtom(f), 0));
  EXPECT_TRUE(o->deleteVariable(atomOf(u"a")));
  EXPECT_EQ(o->findAccessorRecord(atomOf(u"a")), nullptr);
  // With a watch as well, the record stays without getter and setter.
  EXPECT_TRUE(o->deleteVariable(atomOf(u"both")));
  ASSERT_EQ(o->findAccessorRecord(atomOf(u"both")), both);
  EXPECT_EQ(both->getter.value(), kAtomUndefined);
  EXPECT_EQ(both->watchCallback.m_data, objectAtom(f).m_data);
}

// A setter that stores into its own variable: version 6 code runs it once,
// version 7 code nests it 65 deep (depth 0 to 64); either way the store
// ends with the value.
TEST_F(AccessorsTest, SetterRecursionIsCutByVersion) {
  for (const auto& [version, expected] : {std::pair{6, 1u}, std::pair{7, 65u}}) {
    calls.calls.clear();
    store.version = version;
    ScriptObject* o = object();
    ScriptObject* f = function();
    ASSERT_TRUE(o->addProperty(atomOf(u"x"), objectAtom(f), objectAtom(f), 0));
    calls.behaviour[f] = [&](ScriptObject* self, const ScriptAtom* arguments, int32_t, ScriptAtom&) {
      self->setVariable(atomOf(u"x"), arguments[0], 0);
    };
    EXPECT_NE(o->setVariable(atomOf(u"x"), number(4), 0), nullptr);
    EXPECT_EQ(calls.calls.size(), expected) << version;
    EXPECT_EQ(valueOf(o, u"x").m_data, number(4).m_data);
    ScriptAccessorRecord* record = o->findAccessorRecord(atomOf(u"x"));
    EXPECT_EQ(record->depth, 0);
    EXPECT_EQ(record->busy, 0);
  }
}

TEST_F(AccessorsTest, CallbacksThatDeleteWhatTheStoreWorksOn) {
  ScriptObject* f = function();
  // The callback deletes the variable: the store gives null.
  ScriptObject* o = object();
  o->setVariable(atomOf(u"x"), number(1), 0);
  ASSERT_TRUE(o->watch(atomOf(u"x"), objectAtom(f), ScriptAtom{}, false));
  calls.behaviour[f] = [&](ScriptObject* self, const ScriptAtom*, int32_t, ScriptAtom&) {
    self->deleteVariable(atomOf(u"x"));
  };
  EXPECT_EQ(o->setVariable(atomOf(u"x"), number(2), 0), nullptr);
  EXPECT_EQ(o->findVariable(atomOf(u"x")), nullptr);

  // The callback grows the record array: the target is found again.
  o->setVariable(atomOf(u"y"), number(1), 0);
  ASSERT_TRUE(o->watch(atomOf(u"y"), objectAtom(f), ScriptAtom{}, false));
  calls.behaviour[f] = [&](ScriptObject* self, const ScriptAtom*, int32_t, ScriptAtom& result) {
    for (char16_t c = u'a'; c < u'a' + 12; ++c)
      self->setVariable(atomOf(std::u16string(2, c).c_str()), number(0), 0);
    result = number(5);
  };
  ScriptProperty* target = o->setVariable(atomOf(u"y"), number(2), 0);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target, o->findVariable(atomOf(u"y")));
  EXPECT_EQ(valueOf(o, u"y").m_data, number(5).m_data);

  // The callback destroys the timeline's object itself: null, and nothing
  // of the object is touched afterwards (the address sanitizer watches).
  player::MovieSeams seams;
  player::ScriptPlayer movie(seams);
  player::ScriptThread clip(&movie, seams);
  auto* clipObject = new (gc) ThreadScriptObject(store, &clip);
  clipObject->setVariable(atomOf(u"v"), number(1), 0);
  ASSERT_TRUE(clipObject->watch(atomOf(u"v"), objectAtom(f), ScriptAtom{}, false));
  calls.behaviour[f] = [&](ScriptObject* self, const ScriptAtom*, int32_t, ScriptAtom&) { delete self; };
  EXPECT_EQ(clipObject->setVariable(atomOf(u"v"), number(2), 0), nullptr);
}

TEST_F(AccessorsTest, TheNativeAccessorListIsInstalledOncePerPrototype) {
  player::test::TestSecurityContexts contexts(gc);
  player::SecurityContext* prototypeContext = contexts.remote(1);
  player::SecurityContext* callerContext = contexts.remote(2);
  ScriptObject* prototype = object();
  prototype->setSecurityContext(prototypeContext);
  ScriptObject* first = childOf(prototype);
  ScriptObject* second = childOf(prototype);
  store.current = callerContext;
  auto native = [](ScriptObject*, void*) {};
  ASSERT_TRUE(first->addNativeAccessorList("one\0two\0", native, 10));
  EXPECT_EQ(store.current, callerContext) << "the caller's context comes back";
  EXPECT_TRUE(prototype->objectFlags() & ScriptObject::kHasNativeAccessorList);
  uintptr_t data = 10;
  for (const char16_t* name : {u"one", u"two"}) {
    ScriptAccessorRecord* record = prototype->findAccessorRecord(atomOf(name));
    ASSERT_NE(record, nullptr);
    auto* getter = static_cast<ScriptObject*>(static_cast<gc::RCObject*>(record->getter.untaggedPointer()));
    auto* setter = static_cast<ScriptObject*>(static_cast<gc::RCObject*>(record->setter.untaggedPointer()));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(getter->nativeData()), data++);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(setter->nativeData()), data++);
    EXPECT_EQ(getter->securityContext(), prototypeContext);
    EXPECT_TRUE(getter->hasNativeFunction());
  }
  EXPECT_FALSE(second->addNativeAccessorList("three\0", native, 20));
  EXPECT_EQ(prototype->findAccessorRecord(atomOf(u"three")), nullptr);
  EXPECT_FALSE(prototype->addNativeAccessorList("four\0", native, 30)) << "no prototype";
}

TEST_F(AccessorsTest, TimelineVariablesAreBoundToTheirTextFields) {
  RecordingBindings bindings;
  store.bindings = &bindings;
  bindings.path = atomOf(u"_level0.v");
  player::MovieSeams seams;
  player::ScriptPlayer movie(seams);
  player::ScriptThread clip(&movie, seams);
  auto* clipObject = new (gc) ThreadScriptObject(store, &clip);
  ASSERT_NE(clipObject->setVariable(atomOf(u"v"), number(1), 0), nullptr);
  EXPECT_EQ(bindings.log, (std::vector<std::string>{"changed v", "path v", "refresh _level0.v"}));
  ScriptProperty* record = clipObject->findVariable(atomOf(u"v"));
  ASSERT_NE(record->valueAtom().box(), nullptr);
  EXPECT_EQ(record->valueAtom().value(), number(1).m_data);
  // Bound already: the box keeps its name and takes the value.
  bindings.log.clear();
  clipObject->setVariable(atomOf(u"v"), number(2), 0);
  EXPECT_EQ(bindings.log, (std::vector<std::string>{"changed v", "refresh _level0.v"}));
  EXPECT_EQ(bindings.boxes[0], bindings.boxes[1]);
  EXPECT_EQ(clipObject->findVariable(atomOf(u"v"))->valueAtom().value(), number(2).m_data);
  bindings.log.clear();
  EXPECT_TRUE(clipObject->deleteVariable(atomOf(u"v")));
  EXPECT_EQ(bindings.log, (std::vector<std::string>{"unrefresh _level0.v", "clear v"}));
  // A plain object binds nothing.
  bindings.log.clear();
  object()->setVariable(atomOf(u"v"), number(1), 0);
  EXPECT_EQ(bindings.log, (std::vector<std::string>{"changed v"}));
  delete clipObject;
}

}  // namespace
}  // namespace classic::test
