// The Object and Function natives (id 101): toString and valueOf, the own
// property tests, isPrototypeOf, symbol registration, the Object
// constructor in both forms, call and apply (argument order, this object,
// refused receivers) and broadcastMessage by movie version.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/natives/ClassicNatives.h"
#include "classic/tests/ClassicNativesFixture.h"
#include "classic/values/ScriptProperty.h"

namespace classic::test {
namespace {

// What the recording functions saw, one entry a call: the receiver's "id"
// and the numbers of the arguments.
std::string journal;
// While this is null, removeFirstListener only records. The variable is global, so SetUp clears
// it; otherwise a later test could shift an array left by an earlier one.
ScriptObject* removeOnCall = nullptr;  // the listener Array the remover shifts

// Appends one "id(arguments)" entry to the journal: a receiver with id 7 called with 1 and 2 gives
// "7(1,2)". A receiver that is no object, or has no "id", is written as "?". The result is a fixed
// 42, so a test can tell that a callee's result reached the caller.
void recordCall(ScriptObject*, void* record) {
  NativeCallInfo* info = call(record);
  ScriptObject* self = objectOfAtom(info->thisValue);
  ScriptProperty* id = self ? self->findVariableNamed("id") : nullptr;
  journal += id ? std::to_string(int(id->value.numberValue())) : std::string("?");
  journal += "(";
  // Numbers are cut to their integer part, and an atom of a kind above kAtomNumber is written as
  // "x" without reading a number from it.
  for (int32_t i = 0; i < info->argc; ++i)
    journal += (i ? "," : "") + (info->args[i].kind() <= kAtomNumber
                                     ? std::to_string(int(info->args[i].numberValue()))
                                     : std::string("x"));
  journal += ")";
  ScriptAtom::initInt(info->result, 42, info->player->services());
}

// Records before it shifts, so the entry of the running listener is in the journal even though the
// list changes in the middle of the walk.
void removeFirstListener(ScriptObject* function, void* record) {
  recordCall(function, record);
  if (removeOnCall) removeOnCall->shiftElements(-1);
}

class ObjectNativesTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    journal.clear();
    removeOnCall = nullptr;
  }
  // The "id" set here is what recordCall reads back from the receiver.
  ScriptObject* withId(int id) {
    ScriptObject* o = object();
    o->setNumberNamed("id", id);
    return o;
  }
  // Runs one native of the Object table by its index, without a function object for it. The tests
  // read the returned reference at once, before they make another call.
  const ScriptAtom& object101(int32_t index, const ScriptAtom& receiver, std::vector<ScriptAtom> args,
                              bool construct = false) {
    return direct(classicObjectNatives, index, receiver, std::move(args), construct);
  }
};

TEST_F(ObjectNativesTest, ToStringAndValueOf) {
  EXPECT_EQ(text(object101(4, value(native(recordCall)), {})), "[type Function]");
  // A primitive receiver prints like a plain object here, while valueOf (index 3) hands the same 5
  // back unchanged.
  EXPECT_EQ(text(object101(4, number(5), {})), "[object Object]");
  EXPECT_EQ(text(object101(4, value(object()), {})), "[object Object]");
  EXPECT_EQ(object101(3, number(5), {}).numberValue(), 5);
  EXPECT_EQ(object101(3, ScriptAtom(), {}).m_data, kAtomUndefined);  // no receiver object
  EXPECT_EQ(object101(13, value(object()), {}).m_data, kAtomUndefined);
}

// Index 5 asks whether a property is the object's own, index 7 whether it is enumerable. Each flag
// switches off just one of the answers: "hidden" is not own yet enumerable, "quiet" is own yet not
// enumerable. An inherited or missing name fails both.
TEST_F(ObjectNativesTest, OwnPropertyTestsReadTheAttributes) {
  ScriptObject* base = object();
  set(base, "inherited", number(1));
  ScriptObject* o = object();
  set(o, "__proto__", value(base));
  set(o, "plain", number(1));
  set(o, "hidden", number(1));
  set(o, "quiet", number(1));
  // The flags go on after the values are set, because findVariableNamed must find an existing
  // variable to mark.
  o->findVariableNamed("hidden")->addFlags(kHiddenConstructor, o->m_records);
  o->findVariableNamed("quiet")->addFlags(kDontEnumerate, o->m_records);
  const struct {
    const char* name;
    bool own;
    bool enumerable;
  } cases[] = {{"plain", true, true},
               {"inherited", false, false},
               {"hidden", false, true},
               {"quiet", true, false},
               {"missing", false, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(object101(5, value(o), {string(c.name)}).m_data, c.own ? kAtomTrue : kAtomFalse) << c.name;
    EXPECT_EQ(object101(7, value(o), {string(c.name)}).m_data, c.enumerable ? kAtomTrue : kAtomFalse)
        << c.name;
  }
  // Without a name argument the answer is false, not undefined.
  EXPECT_EQ(object101(5, value(o), {}).m_data, kAtomFalse);
}

// The search climbs from the argument towards the receiver: c leads to b and b to a, so a is a
// prototype of c but not the reverse. It starts at the argument's prototype, which is why an
// object is not its own prototype.
TEST_F(ObjectNativesTest, IsPrototypeOfWalksOnlyThePrototypes) {
  ScriptObject* a = object();
  ScriptObject* b = object();
  ScriptObject* c = object();
  set(b, "__proto__", value(a));
  set(c, "__proto__", value(b));
  EXPECT_EQ(object101(6, value(a), {value(c)}).m_data, kAtomTrue);
  EXPECT_EQ(object101(6, value(c), {value(a)}).m_data, kAtomFalse);
  EXPECT_EQ(object101(6, value(a), {value(a)}).m_data, kAtomFalse);
  EXPECT_EQ(object101(6, value(a), {number(1)}).m_data, kAtomFalse);
  // A chain closed into a loop ends.
  set(a, "__proto__", value(c));
  // The chain now runs a, c, b and back to a. The receiver is a new object outside it, so no match
  // can stop the walk and the native has to end it by itself.
  EXPECT_EQ(object101(6, value(object()), {value(a)}).m_data, kAtomFalse);
}

// A number or a plain object is refused with false, and the refused number leaves the host's table
// empty. A function is stored under the symbol's name, and null takes the entry away again.
TEST_F(ObjectNativesTest, RegisterClassForSymbolTakesFunctionsOrNull) {
  ScriptObject* f = native(recordCall);
  EXPECT_EQ(object101(8, value(object()), {string("Sym"), number(3)}).m_data, kAtomFalse);
  EXPECT_TRUE(host.symbols.empty());
  EXPECT_EQ(object101(8, value(object()), {string("Sym"), value(object())}).m_data, kAtomFalse);
  EXPECT_EQ(object101(8, value(object()), {string("Sym"), value(f)}).m_data, kAtomTrue);
  EXPECT_EQ(host.symbols["Sym"], f);
  EXPECT_EQ(object101(8, value(object()), {string("Sym"), ScriptAtom{kAtomNull}}).m_data, kAtomTrue);
  // The check uses count because operator[] would itself insert an entry for a missing name.
  EXPECT_EQ(host.symbols.count("Sym"), 0u);
  // A class argument left out is refused; it does not act like the null that unregisters.
  EXPECT_EQ(object101(8, value(object()), {string("Sym")}).m_data, kAtomFalse);
}

TEST_F(ObjectNativesTest, TheObjectConstructorInBothForms) {
  ScriptObject* made = objectOfAtom(object101(9, ScriptAtom(), {}));
  ASSERT_NE(made, nullptr);
  // Null counts as no argument and gives a new object, whereas an object argument comes back as
  // itself and a number comes back wrapped.
  EXPECT_NE(objectOfAtom(object101(9, ScriptAtom(), {ScriptAtom{kAtomNull}})), nullptr);
  ScriptObject* o = object();
  EXPECT_EQ(objectOfAtom(object101(9, ScriptAtom(), {value(o)})), o);
  ScriptObject* wrapper = objectOfAtom(object101(9, ScriptAtom(), {number(5)}));
  ASSERT_NE(wrapper, nullptr);
  EXPECT_EQ(wrapper->kind(), 1);  // the fixture's Number constructor
  // Under new, through the call routine: an object argument is the result.
  ScriptObject* constructor = asnative(101, 9);
  EXPECT_EQ(objectOfAtom(run(constructor, nullptr, {value(o)}, true)), o);
  ScriptObject* plain = objectOfAtom(run(constructor, nullptr, {}, true));
  ASSERT_NE(plain, nullptr);
  EXPECT_NE(plain, o);
  ScriptObject* boxed = objectOfAtom(run(constructor, nullptr, {number(7)}, true));
  ASSERT_NE(boxed, nullptr);
  EXPECT_EQ(boxed->kind(), 1);
}

TEST_F(ObjectNativesTest, CallAndApplyPassTheArgumentsInOrder) {
  ScriptObject* f = native(recordCall);
  ScriptObject* self = withId(7);
  // The depth is compared again after the five calls, so arguments or results left on the stack by
  // any of them would show.
  const int32_t stackBefore = stackSize();
  EXPECT_EQ(object101(10, value(f), {value(self), number(1), number(2)}).numberValue(), 42);
  EXPECT_EQ(
      object101(11, value(f), {value(self), value(arrayOf({number(0), number(1), number(2)}))}).numberValue(),
      42);
  // Apply takes its arguments only from an array. With the number 9 in its place, or nothing at
  // all, the function still runs but gets none, hence the two "7()" entries. Call without a this
  // object gives the "?()" entry.
  object101(11, value(f), {value(self), number(9)});
  object101(11, value(f), {value(self)});
  object101(10, value(f), {});
  EXPECT_EQ(journal, "7(1,2)7(0,1,2)7()7()?()");
  EXPECT_EQ(stackSize(), stackBefore);
  // Not a function: nothing is called.
  journal.clear();
  EXPECT_EQ(object101(10, value(object()), {value(self), number(1)}).m_data, kAtomUndefined);
  EXPECT_EQ(journal, "");
}

// An unreachable this object stops the call before the function runs: the result is undefined
// instead of 42 and the journal stays empty.
TEST_F(ObjectNativesTest, CallWithAnUnreachableThisCallsNothing) {
  ScriptObject* f = native(recordCall);
  ScriptObject* foreign = withId(3);
  names->unreachable = foreign;
  EXPECT_EQ(object101(10, value(f), {value(foreign), number(1)}).m_data, kAtomUndefined);
  EXPECT_EQ(object101(11, value(f), {value(foreign), value(arrayOf({number(1)}))}).m_data, kAtomUndefined);
  EXPECT_EQ(journal, "");
  names->unreachable = nullptr;
  // The same call goes through once the mark is lifted, which shows that the mark alone caused the
  // refusal.
  object101(10, value(f), {value(foreign), number(1)});
  EXPECT_EQ(journal, "3(1)");
}

// Without a "_listeners" array, or with an empty one, the result is undefined; it is true once
// listeners have been called. The event name is used up by the lookup, so the handlers get only
// the arguments after it, 8 and 9, and the number 5 in the list is skipped.
TEST_F(ObjectNativesTest, BroadcastMessageCallsEveryListenerObject) {
  ScriptObject* broadcaster = object();
  EXPECT_EQ(object101(12, value(broadcaster), {string("onEvent")}).m_data, kAtomUndefined);
  set(broadcaster, "_listeners", value(arrayOf({})));
  EXPECT_EQ(object101(12, value(broadcaster), {string("onEvent")}).m_data, kAtomUndefined);
  ScriptObject* a = withId(1);
  ScriptObject* b = withId(2);
  set(a, "onEvent", value(native(recordCall)));
  set(b, "onEvent", value(native(recordCall)));
  set(broadcaster, "_listeners", value(arrayOf({value(a), number(5), value(b)})));
  const int32_t stackBefore = stackSize();
  EXPECT_EQ(object101(12, value(broadcaster), {string("onEvent"), number(8), number(9)}).m_data, kAtomTrue);
  EXPECT_EQ(journal, "1(8,9)2(8,9)");
  EXPECT_EQ(stackSize(), stackBefore);
}

TEST_F(ObjectNativesTest, ABroadcastFromVersion7WalksACopyOfTheListeners) {
  for (int32_t version : {7, 6}) {
    // Both versions run within one test, so SetUp does not clear the journal between them.
    journal.clear();
    names->version = version;
    ScriptObject* a = withId(1);
    ScriptObject* b = withId(2);
    set(a, "onEvent", value(native(removeFirstListener)));
    set(b, "onEvent", value(native(recordCall)));
    ScriptObject* listeners = arrayOf({value(a), value(b)});
    // Listener a removes itself while it is being called. At version 7 the copy still holds b,
    // giving "1()2()". At version 6 the live array shrinks to b alone at index 0, so the walk,
    // moving on to index 1, is past the end and b is missed.
    removeOnCall = listeners;
    ScriptObject* broadcaster = object();
    set(broadcaster, "_listeners", value(listeners));
    object101(12, value(broadcaster), {string("onEvent")});
    EXPECT_EQ(journal, version == 7 ? "1()2()" : "1()") << version;
  }
}

// Index 0 sets a watch, index 1 removes it and index 2 adds an accessor. The second removal is
// false because the first one left no watch on "x".
TEST_F(ObjectNativesTest, WatchAndAccessorNeedFunctions) {
  ScriptObject* o = object();
  ScriptObject* f = native(recordCall);
  EXPECT_EQ(object101(0, value(o), {string("x")}).m_data, kAtomFalse);
  EXPECT_EQ(object101(0, value(o), {string("x"), number(1)}).m_data, kAtomFalse);
  EXPECT_EQ(object101(0, value(o), {string("x"), value(f)}).m_data, kAtomTrue);
  EXPECT_EQ(object101(1, value(o), {string("x")}).m_data, kAtomTrue);
  EXPECT_EQ(object101(1, value(o), {string("x")}).m_data, kAtomFalse);
  EXPECT_EQ(object101(2, value(o), {string("y"), number(1), ScriptAtom()}).m_data, kAtomFalse);
  // The setter may be undefined, but it has to be passed: the call with only a name and a getter
  // is refused.
  EXPECT_EQ(object101(2, value(o), {string("y"), value(f), ScriptAtom()}).m_data, kAtomTrue);
  EXPECT_EQ(object101(2, value(o), {string("y"), value(f)}).m_data, kAtomFalse);
}

}  // namespace
}  // namespace classic::test
