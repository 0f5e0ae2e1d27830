// The script timeout on a player core with a fake watchdog clock (the
// watchdog's check run by the test, no thread): the catchable #1502, the
// uncatchable #1503 one period later through script's catch clauses and
// native catch-alls, reason 2, suspension, sampling; and the stack overflow
// of deep recursion.
#include <gtest/gtest.h>

#include <string>

#include "library/player/playerAbc/geom/Point.h"
#include "library/player/playerAbc/system/ErrorClasses.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/core/tests/PlayerCoreFixture.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/convention/AotTry.h"
#include "vm/builtins/ErrorClass.h"
#include "vm/core/debug/Sampler.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/traits/VTable.h"

namespace velmora {
namespace {

namespace p = abc::player;

int32_t errorIdOf(Atom value) {
  if (!atomIsObject(value) || atomIsNull(value)) return -1;
  return static_cast<errors::ErrorObject*>(atomPtr(value))->errorID();
}

class ScriptTimeoutTest : public test::PlayerCoreTest {
 protected:
  void SetUp() override {
    test::PlayerCoreTest::SetUp();
    core->parts().scriptRun.setScriptTimeout(kPeriod);
    inCore([&] {
      env = top->getClassById(p::cls::Point)->vtable->init;
      ASSERT_NE(env, nullptr);
      ASSERT_EQ(env->toplevel(), top);
    });
  }
  // A loop of script: a stack check each turn, and one period and a bit
  // passing on the watchdog's clock at turn 10.
  void overdueLoop() {
    for (int turn = 0; turn < 100; ++turn) {
      aotStackCheck(env);
      if (turn != 10) continue;
      operations.clock.now += kPeriod + 1;
      core->watchdog().check();
    }
  }

  static constexpr uint32_t kPeriod = 100;
  MethodEnv* env = nullptr;
};

TEST_F(ScriptTimeoutTest, CatchingTheFirstTimeoutGetsTheUncatchableOneAPeriodLater) {
  int caught = 0;
  bool swallowed = false;
  inCore([&] {
    core->armTimeout();
    const std::string outcome = error([&] {
      aotTryCatch(
          env, nullptr, [&] { overdueLoop(); },
          [&](Atom value) {
            ++caught;
            EXPECT_EQ(errorIdOf(value), 1502);
          });
      EXPECT_TRUE(core->inSecondPeriod());
      // The script keeps looping under a catch-all clause and a native
      // catch-all: neither takes the terminal timeout.
      runProtected(
          core,
          [&] {
            aotTryCatch(
                env, nullptr, [&] { overdueLoop(); }, [&](Atom) { ++caught; });
          },
          [&](Exception*) { swallowed = true; });
      ADD_FAILURE() << "script ran on after the terminal timeout";
    });
    EXPECT_EQ(outcome,
              "uncatchable ScriptTimeoutError 0: Error #1503: A script failed to exit after 30 seconds and "
              "was terminated.");
    EXPECT_FALSE(core->scriptAborted()) << "the end of the second period leaves it clear";
  });
  EXPECT_EQ(caught, 1);
  EXPECT_FALSE(swallowed);
}

TEST_F(ScriptTimeoutTest, TheFirstTimeoutIsCatchableWithItsText) {
  inCore([&] {
    core->raiseInterrupt(1);
    EXPECT_EQ(
        error([&] { aotStackCheck(env); }),
        "ScriptTimeoutError 1502: Error #1502: A script has executed for longer than the default timeout "
        "period of 15 seconds.");
    EXPECT_TRUE(core->watchdog().armed()) << "the second period counts";
    EXPECT_EQ(core->watchdog().deadline(), operations.clock.now + kPeriod);
  });
}

TEST_F(ScriptTimeoutTest, ReasonTwoAbortsAtOnceAndItsReportPrintsNothing) {
  inCore([&] {
    Exception* terminal = nullptr;
    runProtectedEntry(
        core,
        [&] {
          core->raiseInterrupt(2);
          aotStackCheck(env);
        },
        [&](Exception* e) { terminal = e; });
    ASSERT_NE(terminal, nullptr);
    EXPECT_FALSE(terminal->catchable());
    EXPECT_EQ(errorIdOf(terminal->value()), 0) << "made with its text only";
    EXPECT_TRUE(core->scriptAborted());
    reportUncaughtScriptError(core, terminal, firstSite.securityContext(), top);
  });
  EXPECT_EQ(traced(), "");
}

TEST_F(ScriptTimeoutTest, TheWatchdogRaisesOnlyWhenArmedRunningAndOverdue) {
  inCore([&] {
    ScriptWatchdog& watchdog = core->watchdog();
    const uint32_t start = operations.clock.now;
    watchdog.check();
    EXPECT_EQ(core->interruptReason(), 0) << "not armed";
    watchdog.arm(kPeriod);
    EXPECT_EQ(watchdog.deadline(), start + kPeriod);
    operations.clock.now = start + kPeriod;
    watchdog.check();
    EXPECT_EQ(core->interruptReason(), 0) << "at the deadline, not past it";

    // A resume without a suspend changes nothing.
    watchdog.resumeTimeout();
    EXPECT_EQ(watchdog.deadline(), start + kPeriod);
    // Paused time moves the deadline; a second suspend keeps the first start.
    operations.clock.now = start + 50;
    watchdog.suspendTimeout();
    operations.clock.now = start + 80;
    watchdog.suspendTimeout();
    operations.clock.now = start + 250;
    watchdog.check();
    EXPECT_EQ(core->interruptReason(), 0) << "suspended";
    watchdog.resumeTimeout();
    EXPECT_EQ(watchdog.deadline(), start + kPeriod + 200);
    watchdog.check();
    EXPECT_EQ(core->interruptReason(), 0);

    // The player's hold and release notices pause the count the same way.
    host->suspend();
    EXPECT_TRUE(watchdog.suspended());
    host->resume();
    EXPECT_FALSE(watchdog.suspended());

    watchdog.setHeldOff(true);
    operations.clock.now = start + kPeriod + 201;
    watchdog.check();
    EXPECT_EQ(core->interruptReason(), 0) << "the player holds timeouts off";
    watchdog.setHeldOff(false);
    watchdog.check();
    EXPECT_EQ(core->interruptReason(), 1);
    core->requestInterrupt(0);
    watchdog.disarmTimeout();
    watchdog.check();
    EXPECT_EQ(core->interruptReason(), 0);
  });
}

TEST_F(ScriptTimeoutTest, NoInterruptWhileTheSamplerSamples) {
  inCore([&] {
    Sampler* sampler = core->sampler();
    ASSERT_NE(sampler, nullptr);
    sampler->setEnabled(true, false);
    sampler->startSampling();
    ASSERT_TRUE(sampler->sampling());
    core->armTimeout();
    EXPECT_EQ(error([&] {
                core->raiseInterrupt(1);
                aotStackCheck(env);
              }),
              "");
    EXPECT_TRUE(core->watchdog().armed()) << "still counting: the watchdog raises it again";
    EXPECT_FALSE(core->inSecondPeriod());
    sampler->stopSampling();
    EXPECT_EQ(errorIdOf([&] {
                Atom thrown = 0;
                runProtectedEntry(
                    core,
                    [&] {
                      core->raiseInterrupt(1);
                      aotStackCheck(env);
                    },
                    [&](Exception* e) { thrown = e->value(); });
                return thrown;
              }()),
              1502);
  });
}

// Recurses with a stack check on every level, as compiled methods do; the
// bound is far beyond any stack.
int recurse(MethodEnv* env, int depth) {
  volatile char frame[256];
  frame[0] = char(depth);
  aotStackCheck(env);
  if (depth > 100000000) return frame[0];
  return recurse(env, depth + 1) + frame[0];
}

TEST_F(ScriptTimeoutTest, DeepRecursionRaisesOneStackOverflowError) {
  inCore([&] {
    const uintptr_t limit = core->stackLimit();
    for (int round = 0; round < 2; ++round) {
      SCOPED_TRACE(round);
      int caught = 0;
      const std::string outcome = error([&] {
        aotTryCatch(
            env, nullptr, [&] { recurse(env, 0); },
            [&](Atom value) {
              ++caught;
              EXPECT_TRUE(top->isInstanceOfClassId(value, p::cls::StackOverflowError));
            });
      });
      EXPECT_EQ(outcome, "");
      EXPECT_EQ(caught, 1);
      EXPECT_EQ(core->stackLimit(), limit) << "the reserve is given back";
    }
    EXPECT_EQ(error([&] { recurse(env, 0); }), "StackOverflowError 0: Error #1023: Stack overflow occurred.");
  });
}

// A stack already past the limit and its reserve, as when the stack is
// nearly used up: building the StackOverflowError runs compiled code whose
// checks fail too. The error is thrown once (the bare message, as the class
// cannot be built there), never checked into another overflow, and the
// limit comes back.
TEST_F(ScriptTimeoutTest, AnOverflowPastTheReserveIsThrownOnce) {
  inCore([&] {
    const uintptr_t limit = core->stackLimit();
    char here;
    const uintptr_t raised = reinterpret_cast<uintptr_t>(&here) + 1024 * 1024;
    core->setStackLimit(raised);
    int caught = 0;
    Atom thrown = kUndefinedAtom;
    const std::string outcome = error([&] {
      aotTryCatch(
          env, nullptr, [&] { aotStackCheck(env); },
          [&](Atom value) {
            ++caught;
            thrown = value;
          });
    });
    EXPECT_EQ(core->stackLimit(), raised) << "the reserve is given back";
    core->setStackLimit(limit);
    EXPECT_EQ(outcome, "");
    EXPECT_EQ(caught, 1);
    ASSERT_TRUE(atomIsString(thrown));
    EXPECT_NE(text(static_cast<String*>(atomPtr(thrown))).find("#1023"), std::string::npos);
  });
}

}  // namespace
}  // namespace velmora
