// The classic intervals through native class 250 on a fake clock: the
// function and method forms with their extra arguments, the refusals that
// give no id, one-shot timeouts, clears refused across security contexts,
// unloading a movie, completions deferred by the script hold, and a target
// that only its interval holds through a collection.
#include "classic/intervals/ClassicIntervals.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "classic/tests/ClassicCallsFixture.h"
#include "player/runtime/ZVGlobals.h"
#include "player/testsupport/TestSecurityContexts.h"

namespace classic::test {
namespace {

struct FakeHost : ClassicIntervalHost {
  double rootFrameInterval() override { return 100; }
  int32_t milliseconds() override { return now; }
  const void* currentScriptMovie() override { return movie; }
  bool scriptHold() override { return hold; }
  bool takeUpdateAfterEvent() override { return std::exchange(updateRequested, false); }
  void renderWindowsNow() override { ++renders; }
  void enterLock() override { ++lockDepth; }
  void leaveLock() override { --lockDepth; }
  int32_t now = 0;
  const void* movie = nullptr;
  bool hold = false;
  bool updateRequested = false;
  int renders = 0;
  int lockDepth = 0;
};

struct Firings {
  std::vector<std::string> calls;  // each: the receiver's kind and the arguments' texts
};
Firings* g_firings = nullptr;
FakeHost* g_host = nullptr;

void recordFiring(ScriptObject*, void* record) {
  NativeCallInfo* c = call(record);
  std::string entry = c->thisValue.value() == kAtomUndefined ? "f" : "m";
  for (int32_t i = 0; i < c->argc; ++i) entry += " " + std::to_string(c->args[i].integerValue());
  g_firings->calls.push_back(entry);
  EXPECT_EQ(g_host->lockDepth, 0);  // the lock is only held while an interval is made
  ScriptAtom::setInt(c->result, 99, c->player->services());
}

class IntervalsTest : public ClassicCallsTest {
 protected:
  void SetUp() override {
    ClassicCallsTest::SetUp();
    g_firings = &firings;
    g_host = &host;
    intervals = std::make_unique<ClassicIntervals>(*calls, &host);
    function = native(recordFiring);
    receiver = object();
    set(receiver, "tick", value(function));
  }
  void TearDown() override {
    intervals.reset();
    contexts.reset();
    g_firings = nullptr;
    g_host = nullptr;
    ClassicCallsTest::TearDown();
  }
  ScriptAtom integer(int32_t n) {
    ScriptAtom atom;
    ScriptAtom::initInt(atom, n, *names);
    return atom;
  }
  // The native's result: the id as a number, 0 for none.
  double native250(int32_t method, std::vector<ScriptAtom> args) {
    NativeCallInfo info;
    info.player = calls.get();
    info.argc = int32_t(args.size());
    info.args = args.data();
    classicIntervalNative(*intervals, method, info);
    const double id = info.result.kind() == kAtomInteger || info.result.kind() == kAtomNumber
                          ? info.result.numberValue()
                          : (info.result.value() == kAtomUndefined ? 0 : -1);
    ScriptAtom::setUndefined(info.result);
    return id;
  }
  std::string fired() {
    std::string s;
    for (const std::string& e : firings.calls) s += (s.empty() ? "" : "; ") + e;
    firings.calls.clear();
    return s;
  }
  void frameAt(int32_t now) {
    host.now = now;
    intervals->doIntervals();
  }

  FakeHost host;
  Firings firings;
  std::unique_ptr<ClassicIntervals> intervals;
  // Real contexts for the tests that need them, outliving the intervals.
  std::unique_ptr<player::test::TestSecurityContexts> contexts;
  ScriptObject* function = nullptr;
  ScriptObject* receiver = nullptr;
};

TEST_F(IntervalsTest, FunctionAndMethodFormsCallWithTheirExtraArguments) {
  EXPECT_EQ(native250(0, {value(function), integer(50), integer(1), integer(2)}), 1);
  EXPECT_EQ(native250(0, {value(receiver), string("tick"), integer(30), integer(7)}), 2);
  frameAt(60);
  EXPECT_EQ(fired(), "f 1 2; m 7");
  EXPECT_EQ(stackSize(), 0);  // each call's result was dropped
  frameAt(90);
  EXPECT_EQ(fired(), "m 7");
}

// The intervals with collection on (the fixture's collector never collects).
class CollectedIntervalsTest : public IntervalsTest {
 protected:
  CollectedIntervalsTest() { mode = gc::kGCModeFull; }
  // A method interval on a new object without the method yet: the object is
  // the interval's alone once this returns, since the frame, with the
  // temporaries that named it, is written over before the test collects.
  __attribute__((noinline)) double looseMethodInterval() {
    ScriptObject* target = object();
    gc::rcDecrement(target);  // the interval's count is its only one
    return native250(0, {value(target), string("tick"), integer(30), integer(7)});
  }
  // Script defines the method on the interval's target later.
  void defineMethod(double id) {
    auto* interval = static_cast<ClassicInterval*>(intervals->manager().findInterval(id));
    ASSERT_NE(interval, nullptr);
    ASSERT_NE(interval->target(), nullptr) << "the target is gone";
    set(interval->target(), "tick", value(native(recordFiring)));
  }
};

TEST_F(CollectedIntervalsTest, AnIntervalKeepsItsTargetForTheCollector) {
  const double id = looseMethodInterval();
  ASSERT_EQ(id, 1);
  gc::test::clobberStack();
  gc->collect(true);
  defineMethod(id);
  frameAt(30);
  EXPECT_EQ(fired(), "m 7");
}

TEST_F(IntervalsTest, CreationsWithoutTargetOrDelayGiveNoId) {
  struct Case {
    const char* what;
    std::vector<ScriptAtom> args;
  } cases[] = {
      {"one argument", {value(function)}},
      {"undefined delay", {value(function), ScriptAtom()}},
      {"a number target", {integer(3), integer(10)}},
      {"a method without delay", {value(receiver), string("tick")}},
      {"a method with undefined delay", {value(receiver), string("tick"), ScriptAtom()}},
  };
  for (const Case& c : cases) EXPECT_EQ(native250(0, c.args), 0) << c.what;
  EXPECT_EQ(intervals->manager().intervals().count(), 0);
  // A method name that names nothing makes an interval that calls nothing.
  EXPECT_EQ(native250(0, {value(receiver), string("missing"), integer(10)}), 1);
  frameAt(20);
  EXPECT_EQ(fired(), "");
  EXPECT_EQ(stackSize(), 0);
}

TEST_F(IntervalsTest, ATimeoutFiresOnceAndTheThirtyThirdGetsNoId) {
  EXPECT_EQ(native250(2, {value(function), integer(10)}), 1);
  frameAt(10);
  frameAt(20);
  EXPECT_EQ(fired(), "f");
  EXPECT_FALSE(intervals->manager().hasInterval(1));
  for (int i = 0; i < 32; ++i) ASSERT_EQ(native250(0, {value(function), integer(1000)}), i + 2);
  EXPECT_EQ(native250(0, {value(function), integer(1000)}), 0);
}

TEST_F(IntervalsTest, AnotherContextsIntervalIsNotCleared) {
  contexts = std::make_unique<player::test::TestSecurityContexts>(gc);
  player::SecurityContext* mine = contexts->remote(1);
  player::SecurityContext* theirs = contexts->remote(2);
  theirs->setAccessOverride(2);  // nobody else reaches it
  names->current = theirs;
  const double id = native250(0, {value(function), integer(10)});
  names->current = mine;
  native250(1, {integer(int32_t(id))});
  EXPECT_TRUE(intervals->manager().hasInterval(id));
  frameAt(10);
  EXPECT_EQ(fired(), "f");
  names->current = theirs;
  native250(1, {integer(int32_t(id))});
  frameAt(20);
  EXPECT_EQ(fired(), "");
  // Below version 8 an interval keeps no context: anyone clears it.
  names->contextVersion = 7;
  const double open = native250(0, {value(function), integer(10)});
  names->current = mine;
  native250(1, {integer(int32_t(open))});
  frameAt(40);
  EXPECT_EQ(fired(), "");
}

TEST_F(IntervalsTest, UnloadingAMovieStopsItsIntervals) {
  const int movie = 0, other = 0;
  host.movie = &movie;
  native250(0, {value(function), integer(10), integer(1)});
  host.movie = &other;
  native250(0, {value(function), integer(10), integer(2)});
  intervals->removeOwner(reinterpret_cast<player::ScriptPlayer*>(const_cast<int*>(&movie)));
  frameAt(10);
  EXPECT_EQ(fired(), "f 2");
}

TEST_F(IntervalsTest, TheScriptHoldDefersCompletionsInOrder) {
  native250(0, {value(function), integer(10)});
  host.hold = true;
  host.updateRequested = true;
  frameAt(10);
  EXPECT_EQ(fired(), "f");
  EXPECT_EQ(stackSize(), 1);  // the result waits for the completion
  EXPECT_EQ(calls->deferredCount(), 1);
  EXPECT_EQ(host.renders, 0);
  host.hold = false;
  host.now = 15;
  calls->runDeferredCalls();
  EXPECT_EQ(stackSize(), 0);
  EXPECT_EQ(host.renders, 1);
  frameAt(20);
  EXPECT_EQ(fired(), "f");  // rescheduled by the completion
  // A completion of an interval that is swept first never runs.
  host.hold = true;
  frameAt(30);
  native250(1, {integer(1)});
  frameAt(31);
  host.hold = false;
  calls->runDeferredCalls();
  EXPECT_EQ(stackSize(), 1);
  names->stack().pop();
}

}  // namespace
}  // namespace classic::test
