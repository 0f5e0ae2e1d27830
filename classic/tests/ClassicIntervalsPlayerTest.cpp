// The classic intervals as a player's interval service: the frame loop's
// two passes drive them on the player's clock, the owner is the movie that
// runs the code, and unloading that movie stops them.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "classic/intervals/ClassicIntervals.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "player/core/tests/PlayerFixture.h"

namespace classic {
namespace {

// recordTime is a plain function pointer with no state of its own, so it reaches the running case
// through these two pointers, set in SetUp and cleared in TearDown.
std::vector<int32_t>* g_times = nullptr;
CorePlayer* g_player = nullptr;

void recordTime(ScriptObject*, void*) { g_times->push_back(g_player->clock().milliseconds()); }

// The intervals are plugged into a test player as its interval service. Each case sets intervals
// as code of a chosen movie, moves the clock by ticking the frame loop, and compares the times at
// which the callback ran.
class IntervalsInPlayerTest : public player::test::PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    names = std::make_unique<ClassicPlayerNames>(gc);
    calls = std::make_unique<ClassicCalls>(*names);
    intervals = std::make_unique<ClassicIntervals>(*calls);
    // The seams must be complete before the player is made from them; only then can names and
    // intervals be attached to the player's parts.
    player::PlayerSeams seams = services.seams(&clock);
    seams.classicNames = names.get();
    seams.intervals = intervals.get();
    movies.interval = 100;
    inHeap([&] { player = new player::test::TestPlayer(&globals, gc, seams, journal, &destroyed); });
    names->attachPlayer(&player->parts());
    intervals->attachPlayer(player->parts());
    player->m_state.rootStarted = true;
    g_times = &times;
    g_player = player;
  }
  void TearDown() override {
    // The player goes before the services it was given, which then go in the reverse order of
    // their making. It is skipped if the case already destroyed it.
    if (player && destroyed == 0) inHeap([&] { player->platform().destroyPlayer(*player); });
    player = nullptr;
    intervals.reset();
    calls.reset();
    names.reset();
    g_times = nullptr;
    g_player = nullptr;
    PlayerTest::TearDown();
  }
  // setInterval(function, delay) run by the movie's code; the id.
  double setInterval(int32_t delay, player::test::FakeMovie* by) {
    double id = 0;
    inCore([&] {
      StrictModeManager scope;
      // Entering the movie makes it the one whose code runs, and so the owner of the new interval.
      scope.enter(player, player::test::asMovie(by));
      auto* function = new (gc) ScriptObject(*names, 0);
      function->setNativeFunction(recordTime);
      ScriptAtom args[2];
      args[0].m_data = ScriptAtom::taggedWord(function, kAtomObject);
      ScriptAtom::initInt(args[1], delay, *names);
      NativeCallInfo info;
      info.player = calls.get();
      info.argc = 2;
      info.args = args;
      classicIntervalNative(*intervals, 0, info);
      // The id is copied out as a number before the result atom is cleared.
      id = info.result.numberValue();
      ScriptAtom::setUndefined(info.result);
    });
    return id;
  }
  void tickEvery(int32_t step, int32_t from, int32_t to) {
    for (int32_t t = from; t <= to; t += step) inHeap([&] { tickAt(t); });
  }

  std::unique_ptr<ClassicPlayerNames> names;
  std::unique_ptr<ClassicCalls> calls;
  std::unique_ptr<ClassicIntervals> intervals;
  std::vector<int32_t> times;
  player::test::FakeMovie loaded;
};

TEST_F(IntervalsInPlayerTest, TheFrameLoopDrivesThemAndUnloadingStopsThem) {
  clock.now = 0;
  EXPECT_EQ(setInterval(30, &root), 1);
  // Due first at 250, so it has not run when its movie is unloaded at 200.
  EXPECT_EQ(setInterval(250, &loaded), 2);
  // Steps of 5 divide 30, so a tick falls on each due time exactly and no call comes late.
  tickEvery(5, 0, 200);
  // Between frames and at frames alike, on the player's clock.
  EXPECT_EQ(times, (std::vector<int32_t>{30, 60, 90, 120, 150, 180}));
  // The last call was at 180, and 180 + 30 = 210; the other interval is due later, at 250.
  EXPECT_EQ(intervals->nextWakeup(), 210);
  times.clear();
  inHeap([&] { player->runControl().removeMovieReferences(player::test::asMovie(&loaded)); });
  EXPECT_FALSE(intervals->manager().hasInterval(2));
  tickEvery(5, 205, 300);
  // A surviving second interval would add 250 between 240 and 270. The root movie's interval keeps
  // its rhythm.
  EXPECT_EQ(times, (std::vector<int32_t>{210, 240, 270, 300}));
}

}  // namespace
}  // namespace classic
