// The classic calls: one value replaces the arguments on every path, native
// constructors leave their object, the nesting limit stops every later
// call, held calls are recorded up to the list's limit and run in order
// once the hold ends, broadcasts report only a boolean true, the
// "arguments" accessor builds its array once, and a stage resize reaches
// the listeners of its own window only.
#include "classic/calls/ClassicCalls.h"

#include <gtest/gtest.h>

#include <vector>

#include "classic/tests/ClassicCallsFixture.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"

namespace classic::test {
namespace {

// What the natives of a test saw (test-local state of the test's natives).
struct Seen {
  // recordCall adds to runs and words but overwrites argc, so after several calls words holds the
  // arguments of all of them and argc belongs to the last.
  int runs = 0;
  // -1 means no native has written the field yet; a call without arguments would make it 0.
  int32_t argc = -1;
  std::vector<uintptr_t> words;
};
// The natives here are plain functions or lambdas without captures, so they have no way to carry a
// pointer to the running test. They reach its record through this global, which SetUp points at
// the fixture's member.
Seen* g_seen = nullptr;

// The fixed result 5 is what lets the tests tell a value that came from the native from the
// undefined left when nothing ran. Arguments are kept as raw words, so they compare by identity
// and not by numeric value.
void recordCall(ScriptObject*, void* record) {
  NativeCallInfo* c = call(record);
  ++g_seen->runs;
  g_seen->argc = c->argc;
  for (int32_t i = 0; i < c->argc; ++i) g_seen->words.push_back(c->args[i].m_data);
  ScriptAtom::setNumber(c->result, 5, c->player->services());
}

// Runs each test against the shared fixture plus one Seen record. Most tests end by checking that
// the stack is back at its starting size, because a call swaps its arguments for exactly one value
// and the caller has to pop that value.
class CallsTest : public ClassicCallsTest {
 protected:
  void SetUp() override {
    ClassicCallsTest::SetUp();
    g_seen = &seen;
  }
  // The pointer is cleared before the base fixture takes its parts down, so a native that uses
  // g_seen must not run from here on.
  void TearDown() override {
    g_seen = nullptr;
    ClassicCallsTest::TearDown();
  }
  // The value on top of the stack, popped.
  uintptr_t popWord() {
    // at() counts from the bottom, so the top is at stackSize() - 1. The stack must hold at least
    // one value, and the word is read before pop() removes it.
    const uintptr_t word = names->stack().at(stackSize() - 1).m_data;
    names->stack().pop();
    return word;
  }
  void push(const ScriptAtom& v) { names->stack().push(v); }
  // gtest builds a new fixture object for each test, so the counts start fresh without a reset. A
  // test that makes several independent checks resets them itself.
  Seen seen;
};

// The native answers 5, yet the value left on the stack has to be the new object: a construct call
// drops the native's result.
TEST_F(CallsTest, NativeConstructorLeavesItsObject) {
  ScriptObject* constructor = native(recordCall);
  ScriptObject* prototype = object();
  set(constructor, "prototype", value(prototype));
  const ScriptAtom constructorValue = value(constructor);
  for (bool version7 : {false, true}) {
    names->version7 = version7;
    // The function is passed as a value with no receiver and no name to look up; the true after
    // the argument count asks for construction.
    calls->callScriptFunction(nullptr, nullptr, &constructorValue, 0, true, nullptr, 0, false);
    ScriptAtom made;
    made.m_data = popWord();
    ScriptObject* o = objectOfAtom(made);
    ASSERT_NE(o, nullptr) << version7;
    EXPECT_EQ(o->prototypeLink(), prototype);
    EXPECT_EQ(get(o, "__constructor__").m_data, constructorValue.m_data);
    // Both versions get __constructor__, but the plain constructor member is written only for the
    // older movies, so in the version 7 pass it reads undefined.
    EXPECT_EQ(get(o, "constructor").m_data, version7 ? kAtomUndefined : constructorValue.m_data);
  }
  // One run for each of the two versions, with popWord() having taken the single value each call
  // left.
  EXPECT_EQ(seen.runs, 2);
  EXPECT_EQ(stackSize(), 0);
}

TEST_F(CallsTest, ArgumentsFirstOnTopAndNoMoreThanTheStackHolds) {
  ScriptObject* f = native(recordCall);
  const ScriptAtom a = name("a"), b = name("b");
  // b goes first so that a ends up on top, and the top of the stack is argument 0.
  push(b);
  push(a);
  // Five arguments are claimed while the stack holds two. The count is cut to 2, so the native
  // sees argc 2 and no words from below the stack.
  calls->callScriptFunction(nullptr, nullptr, nullptr, 5, false, f, 0, false);
  EXPECT_EQ(seen.argc, 2);
  ASSERT_EQ(seen.words.size(), 2u);
  EXPECT_EQ(seen.words[0], a.m_data);
  EXPECT_EQ(seen.words[1], b.m_data);
  ASSERT_EQ(stackSize(), 1);
  // Without construction the native's own result takes the place of the arguments: a number, so
  // there is no object behind it.
  EXPECT_EQ(objectOfAtom(names->stack().at(0)), nullptr);
  EXPECT_EQ(names->stack().at(0).numberValue(), 5);
}

// Whatever the reason that nothing runs, the two pushed arguments must still be replaced by one
// undefined. "method" is the counter-example: it sits on the parent and is found through
// __proto__, so the native runs once and leaves 5.
TEST_F(CallsTest, NothingToRunLeavesUndefinedInPlaceOfTheArguments) {
  ScriptObject* receiver = object();
  ScriptObject* inherited = native(recordCall);
  ScriptObject* parent = object();
  set(parent, "method", value(inherited));
  set(receiver, "__proto__", value(parent));
  set(receiver, "plain", value(object()));
  set(receiver, "number", number(3));
  const ScriptAtom notAFunction = number(1);
  struct Case {
    const char* name;  // null: the value is the function
    int runs;
  } cases[] = {{"missing", 0}, {"plain", 0}, {"number", 0}, {nullptr, 0}, {"method", 1}};
  for (const Case& c : cases) {
    seen.runs = 0;
    push(number(1));
    push(number(2));
    const ScriptAtom called = c.name ? name(c.name) : notAFunction;
    // With a name, the receiver is given and the atom is looked up on it. In the null case there
    // is no receiver, and the atom, the number 1, is itself what gets called.
    calls->callScriptFunction(c.name ? receiver : nullptr, nullptr, &called, 2, false, nullptr, 0, false);
    EXPECT_EQ(seen.runs, c.runs) << (c.name ? c.name : "value");
    ASSERT_EQ(stackSize(), 1);
    EXPECT_EQ(popWord() == kAtomUndefined, c.runs == 0);
  }
}

TEST_F(CallsTest, TheNestingLimitStopsEveryLaterCall) {
  // Each level calls itself again before it returns, so only the limit ends the recursion.
  ScriptObject* recursive = native([](ScriptObject* self, void* record) {
    ++g_seen->runs;
    ClassicCalls& calls = *call(record)->player;
    calls.callScriptFunction(nullptr, nullptr, nullptr, 0, false, self, 0, false);
    // The inner call leaves one value even when it is refused. Without this pop each level would
    // leave a value behind and the stack would not end at 1.
    calls.names().stack().pop();
  });
  calls->callScriptFunction(nullptr, nullptr, nullptr, 0, false, recursive, 0, false);
  // Calls at depths 1 to kCallDepthLimit run and the next one is refused, so the run count equals
  // the limit exactly. The abort is announced once, and unwinding brings the depth back to 0.
  EXPECT_EQ(seen.runs, ClassicCalls::kCallDepthLimit);
  EXPECT_TRUE(calls->scriptsAborted());
  EXPECT_EQ(state.abortNotices, 1);
  EXPECT_EQ(calls->callDepth(), 0);
  EXPECT_EQ(stackSize(), 1);
  names->stack().pop();

  // Aborted: nothing runs, the arguments still give way to one value.
  push(number(1));
  push(number(2));
  // The depth is 0 again by now, so it is the aborted state and not the nesting that keeps this
  // call from running.
  calls->callScriptFunction(nullptr, nullptr, nullptr, 2, false, native(recordCall), 0, false);
  EXPECT_EQ(seen.runs, ClassicCalls::kCallDepthLimit);
  ASSERT_EQ(stackSize(), 1);
  EXPECT_EQ(popWord(), kAtomUndefined);
}

TEST_F(CallsTest, NestedContextsAtTheLimitAbortBeforeTheCall) {
  // This nesting is reported by the state the calls ask and not by their own depth counter, so the
  // very first call is already refused and its native does not run.
  state.nesting = 256;
  calls->callScriptFunction(nullptr, nullptr, nullptr, 0, false, native(recordCall), 0, false);
  EXPECT_EQ(seen.runs, 0);
  EXPECT_TRUE(calls->scriptsAborted());
  EXPECT_EQ(popWord(), kAtomUndefined);
}

TEST_F(CallsTest, HeldCallsAreRecordedUpToTheLimitThenRunInOrder) {
  ScriptObject* f = native(recordCall);
  state.held = true;
  // Two calls more than the list can take. They are not recorded, but their argument is still
  // consumed and undefined still left, so a caller can't tell them from the recorded ones by the
  // stack.
  for (int i = 0; i < ClassicCalls::kDeferredCallLimit + 2; ++i) {
    ScriptAtom n;
    ScriptAtom::initInt(n, i, *names);
    push(n);
    calls->callScriptFunction(nullptr, nullptr, nullptr, 1, false, f, 0, false);
    ASSERT_EQ(stackSize(), 1);
    ASSERT_EQ(popWord(), kAtomUndefined);
  }
  EXPECT_EQ(calls->deferredCount(), ClassicCalls::kDeferredCallLimit);
  EXPECT_EQ(seen.runs, 0);
  gc->collect(false);  // the nodes root their arguments and function

  calls->runDeferredCalls();  // still held: nothing runs
  EXPECT_EQ(seen.runs, 0);
  state.held = false;
  calls->runDeferredCalls();
  // The two calls beyond the limit stay lost; releasing the hold does not bring them back.
  EXPECT_EQ(seen.runs, ClassicCalls::kDeferredCallLimit);
  ASSERT_EQ(seen.words.size(), size_t(ClassicCalls::kDeferredCallLimit));
  // A small integer sits in the word above three tag bits, so the shift gives the number back: the
  // word for 511 reads 511 after >> 3. Finding i at position i shows the calls ran in the order
  // they were queued; every 511th is sampled.
  for (int i = 0; i < ClassicCalls::kDeferredCallLimit; i += 511) EXPECT_EQ(seen.words[i] >> 3, uintptr_t(i));
  EXPECT_EQ(calls->deferredCount(), 0);
  EXPECT_EQ(stackSize(), 0);
}

TEST_F(CallsTest, IntervalCompletionsMarkedDoneDoNotRun) {
  static int completions[2];
  completions[0] = completions[1] = 0;
  auto complete = [](void* interval) { ++*static_cast<int*>(interval); };
  // The list takes over nodes made with new, so the test does not delete them. The pointer given
  // here is both what complete receives and the key markDoLaterDone() matches.
  calls->queueDoLater(new DoIntervalCompleteNode(gc, &completions[0], complete));
  calls->queueDoLater(new DoIntervalCompleteNode(gc, &completions[1], complete));
  // Only the first interval is marked, so the run must skip that node and still go on to the
  // second.
  calls->markDoLaterDone(&completions[0]);
  calls->runDeferredCalls();
  EXPECT_EQ(completions[0], 0);
  EXPECT_EQ(completions[1], 1);
  // Nodes left at teardown are freed unrun.
  calls->queueDoLater(new DoIntervalCompleteNode(gc, &completions[0], complete));
  // Releasing empties the list without calling complete, which is why the first counter stays at
  // 0.
  calls->releaseDeferredCalls();
  EXPECT_EQ(calls->deferredCount(), 0);
  EXPECT_EQ(completions[0], 0);
}

// A broadcast becomes a call of the listener's broadcastMessage with the event name put in front,
// so one argument arrives as two.
TEST_F(CallsTest, BroadcastsReportOnlyABooleanTrue) {
  ScriptObject* listener = object();
  set(listener, "broadcastMessage", value(native([](ScriptObject*, void* record) {
        NativeCallInfo* c = call(record);
        g_seen->argc = c->argc;
        // Both arguments are read without a look at argc, so this listener must be broadcast to
        // with at least one argument after the name.
        g_seen->words.assign({c->args[0].m_data, c->args[1].m_data});
        // "yes" answers true, anything else the number 1.
        if (c->args[0].m_data == c->player->nameAtom("yes").m_data) ScriptAtom::setBoolean(c->result, 1);
        else ScriptAtom::setNumber(c->result, 1, c->player->services());
      })));
  const ScriptAtom argument = number(9);
  EXPECT_TRUE(calls->callMethodNamed(listener, "yes", &argument, 1, false));
  EXPECT_EQ(seen.argc, 2);
  EXPECT_EQ(seen.words[0], name("yes").m_data);
  EXPECT_EQ(seen.words[1], argument.m_data);
  // The listener does run here and answers the number 1. A number is not a boolean, so the
  // broadcast reports false.
  EXPECT_FALSE(calls->callMethodNamed(listener, "other", &argument, 1, false));
  // A privileged broadcast while the settings manager is busy reaches no
  // object outside a privileged context.
  state.busy = true;
  // The listener sets argc whenever it runs, so a -1 that survives the next call proves it was not
  // reached.
  seen.argc = -1;
  EXPECT_FALSE(calls->callMethodNamed(listener, "yes", &argument, 1, true));
  EXPECT_EQ(seen.argc, -1);
  EXPECT_EQ(stackSize(), 0);
}

TEST_F(CallsTest, ArgumentsAccessorBuildsItsArrayOnce) {
  // The flag picks the role: false gives the function that reads the current frame's arguments
  // value, true the one that replaces it.
  ScriptObject* reader = calls->newArgumentsAccessor(false);
  ScriptObject* writer = calls->newArgumentsAccessor(true);
  calls->callScriptFunction(nullptr, nullptr, nullptr, 0, false, reader, 0, false);
  EXPECT_EQ(popWord(), kAtomUndefined);  // no context

  FakeFrame frame;
  frame.callee = native(recordCall);
  frame.args = {number(1), name("two")};
  // The frame is a local of this test and the state only points at it. Its value member is where
  // the finished array is kept between reads.
  state.frame = &frame;
  calls->callScriptFunction(nullptr, nullptr, nullptr, 0, false, reader, 0, false);
  ScriptAtom made;
  made.m_data = popWord();
  ScriptObject* array = objectOfAtom(made);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->kind(), ScriptObject::kArrayKind);
  EXPECT_EQ(get(array, "0").numberValue(), 1);
  EXPECT_EQ(get(array, "1").m_data, name("two").m_data);
  EXPECT_EQ(get(array, "length").numberValue(), 2);
  EXPECT_EQ(objectOfAtom(get(array, "callee")), frame.callee);
  EXPECT_EQ(get(array, "caller").m_data, kAtomNull);
  calls->callScriptFunction(nullptr, nullptr, nullptr, 0, false, reader, 0, false);
  // The same word means the same object: the second read returns the kept array and builds no new
  // one.
  EXPECT_EQ(popWord(), made.m_data);

  push(number(4));
  // The writer takes the new value as its one argument and, like any call, leaves one value, which
  // is popped unread. The frame's value is then 4 in place of the array.
  calls->callScriptFunction(nullptr, nullptr, nullptr, 1, false, writer, 0, false);
  names->stack().pop();
  EXPECT_EQ(frame.value.numberValue(), 4);
  ScriptAtom::setUndefined(frame.value);
  EXPECT_EQ(stackSize(), 0);
}

// A window of 402 by 300 at scale 2, so the stage measures 201 by 150.
struct FakeWindow : StageWindow {
  double contentWidth() override { return width; }
  double contentHeight() override { return 300; }
  double scaleFactor() override { return 2; }
  // The size is filled in even when nothing has been stored, so the result, not the size, tells
  // whether it counts.
  bool storedStageSize(player::SPOINT* size) override {
    *size = stored;
    return hasStored;
  }
  void storeStageSize(player::SPOINT size) override {
    stored = size;
    hasStored = true;
  }
  int32_t movieVersion() override { return 8; }
  uint8_t layoutByte() override { return 1; }
  void setStageLayoutFlags(bool a, bool b) override { flags = {a, b}; }
  void relayout() override { ++relayouts; }
  double width = 402;
  player::SPOINT stored{0, 0};
  bool hasStored = false;
  std::pair<bool, bool> flags{false, false};
  int relayouts = 0;
};

TEST_F(CallsTest, StageResizeReachesTheListenersOfItsWindow) {
  FakeWindow window, other;
  // Each call builds a separate global with its own Stage and listener. Both listeners write to
  // the same record, so a run count of 1 proves that the other window's listener stayed silent.
  auto stageGlobal = [&] {
    ScriptObject* global = object();
    ScriptObject* stage = object();
    set(global, "Stage", value(stage));
    set(stage, "broadcastMessage", value(native([](ScriptObject*, void* record) {
          ++g_seen->runs;
          g_seen->words.push_back(call(record)->args[0].m_data);
        })));
    return global;
  };
  globals.contexts = {{nullptr, stageGlobal(), &window}, {nullptr, stageGlobal(), &other}};
  calls->updateStageLayout(window, 2);
  EXPECT_EQ(window.stored.x, 201);
  EXPECT_EQ(window.stored.y, 150);
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.words.at(0), name("onResize").m_data);
  EXPECT_EQ(window.flags, std::make_pair(true, true));
  EXPECT_EQ(window.relayouts, 1);
  calls->updateStageSize(window);  // the same size raises nothing
  EXPECT_EQ(seen.runs, 1);
  // 401 / 2 is 200.5, and rounding half to even gives 200. Rounding half up would give 201, the
  // stored width, and no second resize would be raised.
  window.width = 401;  // 200.5 rounds to even
  calls->updateStageSize(window);
  EXPECT_EQ(window.stored.x, 200);
  EXPECT_EQ(seen.runs, 2);
  EXPECT_EQ(stackSize(), 0);
}

// A registered class constructs a sprite's object after its construct
// event; a sprite without one only gets MovieClip's class; a button takes
// "Button" from the global object.
TEST_F(CallsTest, TimelineObjectsByTheirCharactersClass) {
  // This native borrows argc to hold the construct flag and words to hold the this value, so the
  // checks below read those fields in that sense.
  ScriptObject* registered = native([](ScriptObject*, void* record) {
    ++g_seen->runs;
    g_seen->argc = call(record)->construct;
    g_seen->words.push_back(call(record)->thisValue.m_data);
  });
  ScriptObject* registeredPrototype = object();
  set(registered, "prototype", value(registeredPrototype));
  globals.registered = registered;
  ScriptObject* movieClip = object();
  ScriptObject* movieClipPrototype = object();
  set(movieClip, "prototype", value(movieClipPrototype));
  set(globals.global, "MovieClip", value(movieClip));
  ScriptObject* button = native(recordCall);
  set(globals.global, "Button", value(button));

  player::MovieSeams seams;
  player::ScriptPlayer movie(seams);
  names->characterKind = player::kSpriteCharacter;
  timelines.exported = "Registered";
  // Both the kind and the exported name must be set before the call, since they decide which class
  // is looked for.
  calls->constructTimelineObject(&movie);
  auto* object = static_cast<ScriptObject*>(movie.scriptObject());
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(seen.runs, 1);
  EXPECT_EQ(seen.argc, 1) << "called as a constructor";
  EXPECT_EQ(timelines.journal, "construct;properties;");
  EXPECT_EQ(object->prototypeLink(), registeredPrototype);
  ASSERT_EQ(seen.words.size(), 1u);
  EXPECT_EQ(seen.words[0] & kAtomTagMask, kAtomHandle) << "this is the timeline's handle";

  player::ScriptPlayer other(seams);
  // The registered class is still in place, but this name does not lead to it: the run count stays
  // at 1 and the sprite falls back to MovieClip.
  timelines.exported = "Unknown";
  timelines.journal.clear();
  calls->constructTimelineObject(&other);
  auto* plainClip = static_cast<ScriptObject*>(other.scriptObject());
  EXPECT_EQ(plainClip->prototypeLink(), movieClipPrototype);
  // MovieClip is a plain object here and not a function. It is linked through prototype and
  // constructor, and nothing is called.
  EXPECT_EQ(objectOfAtom(get(plainClip, "constructor")), movieClip);
  EXPECT_EQ(timelines.journal, "construct;properties;");
  EXPECT_EQ(seen.runs, 1);

  player::ScriptPlayer third(seams);
  names->characterKind = player::kButtonCharacter;
  calls->constructTimelineObject(&third);
  // Unlike the MovieClip fallback, the button's class is run, which brings the count to 2.
  EXPECT_EQ(seen.runs, 2);
  EXPECT_EQ(stackSize(), 0);
  // The test frees the script objects itself, and does so while the players it reaches them
  // through still exist.
  for (player::ScriptPlayer* m : {&movie, &other, &third})
    delete static_cast<ScriptObject*>(m->scriptObject());
}

// A lookup refused under the current context is tried again without one
// when the receiver's context allows it; what it finds runs only when the
// function's own context allows calls from elsewhere.
struct GuardedLookup : ClassicVariableLookup {
  explicit GuardedLookup(RuledNames& names) : names(names) {}
  bool lookupVariable(ScriptObject* object, const ScriptAtom& name, ScriptAtom& out, uint32_t flags,
                      bool version7Form, ScriptObject** owner) override {
    ++lookups;
    // The refusal depends only on whether a context is current, so the second pass can succeed
    // only if the calls clear it first.
    if (names.currentSecurityContext()) return false;
    return ClassicVariableLookup::lookupVariable(object, name, out, flags, version7Form, owner);
  }
  bool allowsSecondPass(player::SecurityContext* context) override { return context == open; }
  bool allowsForeignCalls(player::SecurityContext* context) override { return context == open; }
  RuledNames& names;
  // Both permission questions compare with this pointer. Until a test sets it, only a null context
  // is allowed.
  player::SecurityContext* open = nullptr;
  int lookups = 0;
};

TEST_F(CallsTest, ASecondLookupWithoutTheCurrentContext) {
  GuardedLookup lookup(*names);
  ClassicCallSeams seams;
  seams.lookup = &lookup;
  seams.state = &state;
  // Declared after the lookup and the seams it uses, so it is destroyed before them.
  ClassicCalls guarded(*names, seams);
  // Addresses with no object behind them: they serve only as two distinct identities to compare.
  auto* open = reinterpret_cast<player::SecurityContext*>(uintptr_t{0x40});
  auto* closed = reinterpret_cast<player::SecurityContext*>(uintptr_t{0x80});
  lookup.open = open;
  names->current = closed;
  ScriptObject* receiver = object();
  ScriptObject* method = native(recordCall);
  set(receiver, "method", value(method));
  const ScriptAtom methodName = name("method");
  struct Case {
    player::SecurityContext* receiverContext;
    player::SecurityContext* methodContext;
    int runs;
    int lookups;
  } cases[] = {{closed, open, 0, 1}, {open, closed, 0, 2}, {open, open, 1, 2}};
  for (const Case& c : cases) {
    seen.runs = lookup.lookups = 0;
    receiver->setSecurityContext(c.receiverContext);
    method->setSecurityContext(c.methodContext);
    guarded.callScriptFunction(receiver, nullptr, &methodName, 0, false, nullptr, 0, false);
    EXPECT_EQ(seen.runs, c.runs);
    EXPECT_EQ(lookup.lookups, c.lookups);
    // One value is left in all three cases, whether the call ran or was refused.
    names->stack().pop();
    EXPECT_EQ(names->current, closed) << "the caller's context is back";
  }
  EXPECT_EQ(stackSize(), 0);
}

TEST_F(CallsTest, ContextBroadcastsFollowDottedPaths) {
  ScriptObject* global = object();
  ScriptObject* outer = object();
  ScriptObject* inner = object();
  set(global, "outer", value(outer));
  set(outer, "inner", value(inner));
  set(inner, "broadcastMessage", value(native([](ScriptObject*, void* record) {
        ++g_seen->runs;
        ScriptAtom::setBoolean(call(record)->result, 1);
      })));
  // The second context's global has no "outer" at all, so the broadcast has to pass over it. One
  // listener answering true is enough for a true result.
  globals.contexts = {{nullptr, global, nullptr}, {nullptr, object(), nullptr}};
  EXPECT_TRUE(calls->broadcastToContexts("outer.inner", "onEvent", nullptr, 0, false, false, nullptr));
  EXPECT_EQ(seen.runs, 1);
  // The path resolves as far as outer and then breaks off, which counts as no listener: false,
  // with nothing left on the stack.
  EXPECT_FALSE(calls->broadcastToContexts("outer.missing", "onEvent", nullptr, 0, false, false, nullptr));
  EXPECT_EQ(stackSize(), 0);
}

// The variable store reaches these calls once they exist: a store into a
// variable with a setter runs the setter's native with the new value, a
// watch callback gets (name, old, new, data) and its result is stored,
// and both leave the stack as they found it.
TEST_F(CallsTest, TheStoreRunsSettersAndWatchCallbacksThroughTheCalls) {
  ASSERT_EQ(names->scriptCalls() != nullptr, true);
  ScriptObject* o = object();
  const ScriptAtom setter = value(native(recordCall));
  const ScriptAtom getter = value(native(recordCall));
  ASSERT_TRUE(o->addProperty(name("x"), getter, setter, 0));
  // The depth is measured and not assumed to be 0, because the check is that a store leaves the
  // stack as it was.
  const int32_t depth = stackSize();
  set(o, "x", number(7));
  EXPECT_EQ(seen.runs, 1);
  ASSERT_EQ(seen.argc, 1);
  EXPECT_EQ(seen.words[0], number(7).m_data);
  EXPECT_EQ(stackSize(), depth);

  // words only grows, so without this reset words[0] would still be the 7 from the setter.
  seen = Seen{};
  set(o, "w", number(1));
  ASSERT_TRUE(o->watch(name("w"), value(native(recordCall)), string("data"), false));
  set(o, "w", number(2));
  EXPECT_EQ(seen.runs, 1);
  ASSERT_EQ(seen.argc, 4);
  EXPECT_EQ(seen.words[0], name("w").m_data);
  EXPECT_EQ(seen.words[1], number(1).m_data);
  EXPECT_EQ(seen.words[2], number(2).m_data);
  // The script stored 2, but recordCall answered 5, and that answer is what the variable holds.
  EXPECT_EQ(get(o, "w").m_data, number(5).m_data) << "the callback's result is stored";
  EXPECT_EQ(stackSize(), depth);
}

TEST_F(CallsTest, TheNamesDropTheCallsThatEnd) {
  // Ending the calls must clear the pointer the names keep, since the names live on and would
  // otherwise reach a destroyed object.
  calls.reset();
  EXPECT_EQ(names->scriptCalls(), nullptr);
}

TEST_F(CallsTest, ScopeChainAndAtomArrays) {
  // Left uninitialised on purpose of the check: the entries compared below must have been written
  // by buildScopeChain(). The list ends at the first null.
  ScriptObject* chain[3];
  calls->buildScopeChain(nullptr, chain);
  EXPECT_EQ(chain[0], globals.global);  // no timeline: the global object
  EXPECT_EQ(chain[1], nullptr);
  // With a context and the version 4 rule both on, the chain is empty: the end mark is already in
  // the first entry.
  state.context = state.version4 = true;
  calls->buildScopeChain(nullptr, chain);
  EXPECT_EQ(chain[0], nullptr);
  // A new array starts with each entry undefined, so it can be read before it is filled.
  ScriptAtom* atoms = calls->newAtomArray(3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(atoms[i].m_data, kAtomUndefined);
}

}  // namespace
}  // namespace classic::test
