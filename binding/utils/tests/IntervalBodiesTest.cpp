// Timer's compiled members and the interval functions on a player core
// whose interval service reads the test's FakeClock: the ticks and
// "timerComplete" of a limited timer, the delay check (RangeError 2066) and
// the schedule of a fractional or changed delay, a lowered limit, the ids
// of setInterval and setTimeout (never reused, none consumed by a failed
// call), the arguments of the calls, the clear functions, a throwing
// timeout's entry, the 33rd interval and a "timer" listener's
// updateAfterEvent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/tests/BodyRef.h"
#include "library/player/playerAbc/Common.h"
#include "library/player/playerAbc/events/StatusEvents.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "library/player/playerAbc/system/Intervals.h"
#include "binding/events/tests/EventFixture.h"
#include "binding/utils/TimerClasses.h"
#include "player/movie/IntervalTiming.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/names/Multiname.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/objects/ClassClosure.h"

namespace velmora {
namespace {

namespace p = abc::player;

// The interval service's clock over the fixture's FakeClock, with a frame
// interval whose tenth (the shortest delay) is 1 ms.
class FakeClockIntervals final : public player::IntervalPlayer {
 public:
  explicit FakeClockIntervals(player::test::FakeClock& clock) : m_clock(clock) {}
  bool fastTimerLimit() const override { return false; }
  double rootFrameInterval() const override { return 10; }
  int32_t milliseconds() const override { return m_clock.now.load(); }

 private:
  player::test::FakeClock& m_clock;
};

class IntervalBodiesTest : public test::EventTest {
  using Base = test::EventTest;

 protected:
  void SetUp() override {
    services.intervals.manager = &manager;
    services.intervals.managerClock = &intervalClock;
    clock.now = 1000;
    Base::SetUp();
  }
  void TearDown() override {
    inCore([&] { manager.clearAll(); });
    Base::TearDown();
  }

  // Script code of the first movie runs while the body does.
  void asScript(base::test::BodyRef body) {
    run([&] {
      test::RunningCode code(core, movie(), context(), domainEnv);
      body();
    });
  }
  std::string thrownByScript(base::test::BodyRef body) {
    std::string e;
    inCore([&] {
      test::RunningCode code(core, movie(), context(), domainEnv);
      e = error(body);
    });
    return e;
  }
  ScriptObject* newTimer(double delay, int32_t repeatCount = 0) {
    ClassClosure* type = top->getClassById(p::cls::Timer);
    Atom argv[3] = {type->asAtom(), core->doubleToAtom(delay), core->intToAtom(repeatCount)};
    return pin(static_cast<ScriptObject*>(atomPtr(type->construct(2, argv))));
  }
  Atom get(ScriptObject* o, const char* name) { return top->getPublicProperty(o->asAtom(), name); }
  void set(ScriptObject* o, const char* name, Atom value) {
    top->setPublicProperty(o->asAtom(), name, value);
  }
  int32_t count(ScriptObject* timer) { return atomToInt32(get(timer, "currentCount")); }
  bool running(ScriptObject* timer) { return get(timer, "running") == kTrueAtom; }
  void callMember(ScriptObject* o, const char* name) { top->callMethodWithSignature(o->asAtom(), name); }
  void listen(ScriptObject* timer, const char* type, test::ListenerBody body) {
    top->callMethodWithSignature(timer->asAtom(), "addEventListener", str(type),
                                 AtomArgument{listener(std::move(body))->asAtom()});
  }
  // The package function of plumo.utils called with the arguments.
  Atom callFunction(const char* name, std::vector<Atom> args) {
    const Atom function =
        top->getDefinitionByName(domainEnv, str((std::string("plumo.utils.") + name).c_str()));
    args.insert(args.begin(), kNullObjectAtom);
    return static_cast<ScriptObject*>(atomPtr(function))->call(int32_t(args.size() - 1), args.data());
  }
  uint32_t every(ScriptObject* f, double delay, std::vector<Atom> rest = {},
                 const char* name = "setInterval") {
    rest.insert(rest.begin(), {f->asAtom(), core->doubleToAtom(delay)});
    return atomToUint32(callFunction(name, rest));
  }
  uint32_t once(ScriptObject* f, double delay) { return every(f, delay, {}, "setTimeout"); }
  void clear(uint32_t id, const char* name = "clearInterval") { callFunction(name, {core->uintToAtom(id)}); }
  // The registered interval timers, SetIntervalTimer's private array.
  ArrayObject* intervals() {
    ClassClosure* type = top->getClassById(p::cls::SetIntervalTimer);
    return static_cast<ArrayObject*>(
        atomPtr(type->getSlotAtom(p::slot::SetIntervalTimer_static_intervals - 1)));
  }
  // A real function (the calls go through Function's apply, which runs a
  // function's own method): Array's AS3 push bound to a new Array, which
  // collects every argument of every call.
  ScriptObject* recorder(ArrayObject** into) {
    *into = pin(top->arrayClass()->newArray(0));
    Multiname push;
    core->playerPool()->parseMultiname(p::mn::as3Push, push);
    return pin(static_cast<ScriptObject*>(
        atomPtr(top->getPropertyByBinding((*into)->asAtom(), &push, (*into)->vtable))));
  }
  std::string joined(ArrayObject* list) {
    std::string s;
    for (uint32_t i = 0; i < list->getLength(); ++i)
      s += test::text(atomToString(core, list->getUintProperty(i))) + ";";
    return s;
  }
  // One frame's pass of the interval service at the time.
  void passAt(int32_t now) {
    clock.now = now;
    manager.doIntervals();
  }
  player::ScriptPlayer* movie() { return reinterpret_cast<player::ScriptPlayer*>(&movieWords[0]); }
  player::SecurityContext* context() { return reinterpret_cast<player::SecurityContext*>(&domainWords[0]); }

  // "timerComplete" is a TimerEvent made by tick: until TimerEvent's
  // constructor has its compiled body, making it fails (and is reported).
  static bool timerEventConstructs() {
    const std::vector<uint32_t> stub = aotMethodsWithoutBody(p::kDescriptor, p::kNativeMethods);
    return std::find(stub.begin(), stub.end(), p::method::TimerEvent_ctor) == stub.end();
  }
  std::vector<int32_t> completed(std::vector<int32_t> counts) {
    return timerEventConstructs() ? counts : std::vector<int32_t>{};
  }

  FakeClockIntervals intervalClock{clock};
  player::IntervalMgr manager{&intervalClock};
};

TEST_F(IntervalBodiesTest, ALimitedTimerTicksItsCountThenCompletes) {
  asScript([&] {
    ScriptObject* timer = newTimer(10, 3);
    std::vector<int32_t> counts, completes;
    std::vector<bool> runningInListener;
    listen(timer, "timer", [&](EventObject*) {
      counts.push_back(count(timer));
      runningInListener.push_back(running(timer));
    });
    listen(timer, "timerComplete", [&](EventObject*) { completes.push_back(count(timer)); });
    EXPECT_FALSE(running(timer)) << "not started by construction";
    callMember(timer, "start");
    for (int32_t t = 1000; t <= 1060; t += 10) passAt(t);
    EXPECT_EQ(counts, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(runningInListener, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(completes, completed({3}));
    EXPECT_FALSE(running(timer));

    ScriptObject* negative = newTimer(100, -2);
    int ticks = 0, done = 0;
    listen(negative, "timer", [&](EventObject*) { ++ticks; });
    listen(negative, "timerComplete", [&](EventObject*) { ++done; });
    callMember(negative, "start");
    for (int32_t t = 1100; t <= 1500; t += 100) passAt(t);
    EXPECT_EQ(ticks, 1) << "a negative limit is reached at the first tick";
    EXPECT_EQ(done, timerEventConstructs() ? 1 : 0);

    callMember(timer, "reset");
    EXPECT_EQ(count(timer), 0);
  });
}

TEST_F(IntervalBodiesTest, TheDelayCheckRefusesNegativeNaNAndInfiniteDelays) {
  const double inf = std::numeric_limits<double>::infinity();
  for (double bad : {-1.0, std::nan(""), inf, -inf}) {
    EXPECT_EQ(thrownByScript([&] { newTimer(bad); }).rfind("RangeError 2066", 0), 0u) << bad;
  }
  asScript([&] {
    EXPECT_EQ(atomToNumber(get(newTimer(0), "delay")), 0) << "zero is accepted";
    ScriptObject* timer = newTimer(50);
    callMember(timer, "start");
    EXPECT_EQ(error([&] { set(timer, "delay", core->doubleToAtom(-5)); }).rfind("RangeError 2066", 0), 0u);
    EXPECT_EQ(atomToNumber(get(timer, "delay")), 50);
    EXPECT_TRUE(running(timer)) << "a refused delay leaves the schedule alone";
  });
}

TEST_F(IntervalBodiesTest, AFractionalDelayReadsBackButSchedulesTruncated) {
  asScript([&] {
    ScriptObject* timer = newTimer(1.9);
    EXPECT_EQ(atomToNumber(get(timer, "delay")), 1.9);
    callMember(timer, "start");
    passAt(1000);  // the pass it was started in never fires it
    passAt(1001);
    EXPECT_EQ(count(timer), 1) << "scheduled as 1 ms";
  });
}

// A delay past the signed 32-bit range is held at its limit, not wrapped
// to a negative one that would fire on every pass.
TEST_F(IntervalBodiesTest, AVeryLongDelayIsHeldAtTheThirtyTwoBitLimit) {
  asScript([&] {
    ScriptObject* timer = newTimer(3e9);
    callMember(timer, "start");
    ASSERT_NE(dynamic_cast<TimerObject*>(timer)->interval(), nullptr);
    EXPECT_EQ(dynamic_cast<TimerObject*>(timer)->interval()->delay, 2147483647.0);
    for (int32_t t = 1000; t <= 1030; t += 10) passAt(t);
    EXPECT_EQ(count(timer), 0);
  });
}

TEST_F(IntervalBodiesTest, ANewDelayRestartsTheWaitAndKeepsTheCount) {
  asScript([&] {
    ScriptObject* timer = newTimer(100);
    callMember(timer, "start");
    passAt(1000);
    passAt(1100);
    ASSERT_EQ(count(timer), 1);
    passAt(1150);
    set(timer, "delay", core->doubleToAtom(100));
    passAt(1200);
    passAt(1240);
    EXPECT_EQ(count(timer), 1) << "the old schedule's tick is gone";
    passAt(1250);
    EXPECT_EQ(count(timer), 2);
    EXPECT_TRUE(running(timer));
  });
}

TEST_F(IntervalBodiesTest, ALimitBelowTheCountStopsWithoutCompleting) {
  asScript([&] {
    ScriptObject* timer = newTimer(10);
    int done = 0;
    listen(timer, "timerComplete", [&](EventObject*) { ++done; });
    callMember(timer, "start");
    for (int32_t t = 1000; t <= 1050; t += 10) passAt(t);
    ASSERT_EQ(count(timer), 5);
    set(timer, "repeatCount", core->intToAtom(2));
    EXPECT_FALSE(running(timer));
    EXPECT_EQ(done, 0);
    callMember(timer, "start");
    passAt(1060);
    passAt(1070);
    EXPECT_EQ(count(timer), 6) << "started again past its limit: one tick, then complete";
    EXPECT_FALSE(running(timer));
    EXPECT_EQ(done, timerEventConstructs() ? 1 : 0);
  });
}

TEST_F(IntervalBodiesTest, IdsCountUpAreNeverReusedAndAFailedCallTakesNone) {
  asScript([&] {
    ArrayObject* calls = nullptr;
    ScriptObject* f = recorder(&calls);
    EXPECT_EQ(every(f, 10, {core->intToAtom(1)}), 1u);
    EXPECT_EQ(once(f, 10), 2u);
    clear(1);
    clear(2, "clearTimeout");
    EXPECT_EQ(error([&] { once(f, -1); }).rfind("RangeError 2066", 0), 0u);
    EXPECT_EQ(every(f, 10, {core->intToAtom(1)}), 3u) << "cleared ids stay taken; the failed call took none";
    EXPECT_EQ(intervals()->getLength(), 3u);
    for (uint32_t id : {0u, 99u, 1u, 1u}) clear(id);  // ignored without an error
    clear(3, "clearTimeout");                         // stops an interval made by setInterval
    for (int32_t t = 1000; t <= 1050; t += 10) passAt(t);
    EXPECT_EQ(calls->getLength(), 0u);
  });
}

TEST_F(IntervalBodiesTest, TheCallsGetTheRestArgumentsAndATimeoutRunsOnce) {
  asScript([&] {
    ArrayObject* repeated = nullptr;
    ArrayObject* single = nullptr;
    const uint32_t every10 = every(recorder(&repeated), 10, {str("a")->asAtom(), core->intToAtom(2)});
    const uint32_t once10 = every(recorder(&single), 10, {str("b")->asAtom()}, "setTimeout");
    for (int32_t t = 1000; t <= 1030; t += 10) passAt(t);
    EXPECT_EQ(joined(repeated), "a;2;a;2;a;2;");
    EXPECT_EQ(joined(single), "b;");
    EXPECT_EQ(intervals()->getUintProperty(once10 - 1), kUndefinedAtom) << "a fired timeout is freed";
    EXPECT_NE(intervals()->getUintProperty(every10 - 1), kUndefinedAtom);
  });
}

// A timeout whose function throws is reported and still freed, so it does
// not stay registered (and alive) until someone clears its id.
TEST_F(IntervalBodiesTest, AThrowingTimeoutIsReportedAndStillFreed) {
  asScript([&] {
    // readInt bound to an empty ByteArray: EOFError 2030 at every call.
    ClassClosure* bytes = top->getClassById(p::cls::ByteArray);
    Atom argv[1] = {bytes->asAtom()};
    ScriptObject* empty = pin(static_cast<ScriptObject*>(atomPtr(bytes->construct(0, argv))));
    auto* f = pin(static_cast<ScriptObject*>(atomPtr(get(empty, "readInt"))));
    const uint32_t id = once(f, 10);
    core->addUncaughtErrorListener();
    for (int32_t t = 1000; t <= 1030; t += 10) passAt(t);
    // The function's error; until TimerEvent constructs, also the refused
    // "timerComplete" event's.
    EXPECT_EQ(operations.offers, timerEventConstructs() ? 1 : 2);
    EXPECT_EQ(intervals()->getUintProperty(id - 1), kUndefinedAtom);
  });
}

// The service holds 32 intervals. The 33rd gets its id and waits, running,
// until a slot frees: then it ticks.
TEST_F(IntervalBodiesTest, TheThirtyThirdIntervalRunsOnceASlotFrees) {
  asScript([&] {
    ArrayObject* first = nullptr;
    ArrayObject* extra = nullptr;
    ScriptObject* f = recorder(&first);
    for (int i = 0; i < player::IntervalMgr::kMaxIntervals; ++i) every(f, 1000, {core->intToAtom(i)});
    const uint32_t id = every(recorder(&extra), 10, {core->intToAtom(33)});
    EXPECT_EQ(id, 33u);
    auto* waiting = static_cast<ScriptObject*>(atomPtr(intervals()->getUintProperty(id - 1)));
    EXPECT_TRUE(running(waiting));
    for (int32_t t = 1000; t <= 1030; t += 10) passAt(t);
    EXPECT_EQ(extra->getLength(), 0u) << "no slot yet";
    clear(1);
    passAt(1040);  // sweeps the cleared interval
    host->executeQueuedScripts();
    for (int32_t t = 1050; t <= 1070; t += 10) passAt(t);
    EXPECT_EQ(joined(extra).substr(0, 3), "33;");
    EXPECT_EQ(first->getLength(), 0u);
  });
}

TEST_F(IntervalBodiesTest, ATimerListenersUpdateAfterEventDrawsOnceBeforeTheNextFrame) {
  services.displays.hasView = true;
  asScript([&] {
    ScriptObject* timer = newTimer(10, 1);
    listen(timer, "timer",
           [&](EventObject* event) { top->callMethodWithSignature(event->asAtom(), "updateAfterEvent"); });
    callMember(timer, "start");
    passAt(1000);
    passAt(1010);
    EXPECT_EQ(count(timer), 1);
    EXPECT_EQ(test::EventTest::count("updateScreen"), 1);
    EXPECT_FALSE(player->renderSettings().updateAfterEventRequested());
  });
}

}  // namespace
}  // namespace velmora
