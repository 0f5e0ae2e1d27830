// The tests' headless player plays a writer-made movie frame by frame: the pixels
// follow the rectangle it moves and stay where nothing moves; a stage beyond
// the stage limit and bytes that are no movie are refused; a reset stops the
// playing movie.
#include "host/tests/HeadlessPlayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "classic/calls/ClassicCalls.h"
#include "classic/intervals/ClassicIntervals.h"
#include "classic/paths/ClassicRequestTargets.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/barriers/WriteBarrier.h"
#include "host/assembly/ZVPlayer.h"
#include "host/tests/MovingSquare.h"
#include "host/tests/PlayedObjects.h"
#include "player/core/CorePlayer.h"
#include "player/core/StageView.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/security/SecurityContextTable.h"
#include "player/window/WindowPlatform.h"
#include "render/raster/Canvas.h"
#include "tools/moviewriter/Movie.h"

namespace {

using player::test::pixelAt;

// Classic objects still alive when the player goes are finalized by the
// collector at the end of the teardown, and their release callbacks reach
// the classic side: it must still be there (the address sanitizer sees a
// read of it once it is gone). Kept on the root timeline's classic object
// and out of the zero-count table, as a version-8 movie's objects are, they
// live until the player is destroyed.
int32_t g_releases = 0;
void releaseOnTheClassicSide(classic::ScriptObject* object, void* data) {
  ++g_releases;
  if (object->services() && object->services()->emptyString()) gc::freeIfNotNull(data);
}

TEST(HeadlessPlayerTest, ClassicObjectsLeftAtTheEndAreFinalizedBeforeTheClassicSideGoes) {
  constexpr int32_t kObjects = 64;
  constexpr uint8_t kNativeKind = 8;
  g_releases = 0;
  {
    player::test::HeadlessPlayer player;
    std::string error;
    ASSERT_TRUE(player.load(player::test::movingSquareMovie(), &error)) << error;
    ASSERT_TRUE(player.playFrame());
    player.usePlayer([&](CorePlayer& core) {
      // The classic side is the player's request targets.
      auto* targets = dynamic_cast<classic::ClassicRequestTargets*>(&core.requests().requestTargets());
      ASSERT_NE(targets, nullptr);
      classic::ClassicPlayerServices* services = &targets->paths().calls().names();
      player::ScriptThread* root = host::rootMovieNode(*core.displayList())->timeline();
      ASSERT_NE(root, nullptr);
      classic::ScriptObject* holder = classic::timelineScriptObject(*services, root);
      ASSERT_NE(holder, nullptr);
      for (int32_t i = 0; i < kObjects; ++i) {
        classic::ScriptObject* object = classic::newScriptObject(*services, 4);
        object->leaveZeroCountTable();
        object->replaceNativeData(kNativeKind, gc::systemNew(8), releaseOnTheClassicSide);
        classic::ScriptAtom value;
        classic::ScriptAtom::setObject(value, object, *services);
        holder->setVariableNamed(("kept" + std::to_string(i)).c_str(), value, 0);
        classic::ScriptAtom::setUndefined(value);
      }
    });
    ASSERT_TRUE(player.playFrame());
  }
  EXPECT_EQ(g_releases, kObjects);
}

TEST(HeadlessPlayerTest, FramesFollowTheMovingSquare) {
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(player::test::movingSquareMovie(), &error)) << error;
  EXPECT_EQ(player.frameCount(), 3);
  EXPECT_EQ(player.width(), 100);
  EXPECT_EQ(player.height(), 100);
  // Per frame: inside the square's first place, its second, its third, and a corner it never reaches.
  // The fourth frame is the first again: the loop starts over from the first frame's placements.
  const int32_t probes[4][2] = {{10, 10}, {50, 10}, {70, 10}, {10, 90}};
  std::vector<std::vector<uint32_t>> frames;
  for (int32_t i = 0; i < 4; ++i) {
    ASSERT_TRUE(player.playFrame()) << "frame " << i + 1;
    std::vector<uint32_t> seen;
    for (const auto& probe : probes) seen.push_back(pixelAt(*player.frame(), probe[0], probe[1]));
    frames.push_back(seen);
  }
  EXPECT_EQ(player.renderedFrames(), 4);
  EXPECT_FALSE(player.quit());
  const uint32_t red = frames[0][0], background = frames[0][3];
  ASSERT_NE(red, background);
  const std::vector<std::vector<uint32_t>> expected = {{red, background, background, background},
                                                       {background, red, background, background},
                                                       {background, background, red, background},
                                                       {red, background, background, background}};
  EXPECT_EQ(frames, expected);
}

// The headless tick is the platform player's, as the shell's frame timer
// runs it: the input the stage view queued is delivered first.
TEST(HeadlessPlayerTest, ATickDeliversTheQueuedInput) {
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(player::test::movingSquareMovie(), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  host::ZVPlayer& platform = *player.hostPlayer();
  platform.postMouseEvent(host::MouseInputKind::kMouseMove, 10, 10);
  platform.postMouseEvent(host::MouseInputKind::kMouseDown, 10, 10);
  ASSERT_EQ(platform.queuedInputEvents(), 2u);
  ASSERT_TRUE(player.tick());
  EXPECT_EQ(platform.queuedInputEvents(), 0u);
}

// The stage is a canvas of its size: a frame rectangle beyond the stage
// limit refuses the movie with its size in the reason, before any canvas is
// made; one within it plays into a canvas of exactly that size.
TEST(HeadlessPlayerTest, TheStageSizeIsBoundedBeforeItsCanvasIsMade) {
  const struct {
    moviewriter::Rect frame;  // twips
    bool plays;
    const char* size;
  } cases[] = {
      {{0, 20000000, 0, 2000000}, false, "1000000 x 100000"},
      {{0, 8192 * 20, 0, 20}, false, "8192 x 1"},
      {{0, 20, 0, 8192 * 20}, false, "1 x 8192"},
      {{0, 4096 * 20, 0, 4096 * 20}, false, "4096 x 4096"},  // 16777216 pixels
      {{0, 0, 0, 200}, false, "0 x 10"},
      {{200, 0, 0, 200}, false, "-10 x 10"},
      {{-1073741824, 1073741823, -1073741824, 1073741823}, false, "107374182 x 107374182"},
      {{0, 8191 * 20, 0, 2048 * 20}, true, "8191 x 2048"},  // 16775168 pixels
      {{-200, 0, 0, 20}, true, "10 x 1"},
  };
  for (const auto& c : cases) {
    moviewriter::Movie made(10, c.frame, 24.0);
    made.showFrame();
    player::test::HeadlessPlayer player;
    std::string error;
    const bool loaded = player.load(made.fws(), &error);
    EXPECT_EQ(loaded, c.plays) << c.size << ": " << error;
    if (!loaded) {
      EXPECT_NE(error.find(std::string("stage of ") + c.size + " pixels"), std::string::npos) << error;
      EXPECT_FALSE(player.playFrame()) << c.size;
      continue;
    }
    ASSERT_TRUE(player.playFrame()) << c.size;
    EXPECT_EQ(std::to_string(player.frame()->width()) + " x " + std::to_string(player.frame()->height()),
              c.size);
  }
}

TEST(HeadlessPlayerTest, RefusesBytesThatAreNoMovie) {
  player::test::HeadlessPlayer player;
  const std::vector<uint8_t> bytes = {'F', 'W', 'S', 10, 8, 0, 0, 0};
  std::string error;
  EXPECT_FALSE(player.load(bytes, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(player.playFrame());
}

}  // namespace

// A reset of a playing player closes its content: no frame plays until a new
// root movie starts, it is no quit, and the player still shuts down cleanly
// (the sanitizer passes check that nothing of the old content is touched).
TEST(HeadlessPlayerTest, AResetStopsThePlayingMovie) {
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(player::test::movingSquareMovie(), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  ASSERT_TRUE(player.playFrame());
  bool resetting = true;
  player.usePlayer([&](CorePlayer& core) {
    core.resetPlayer();
    resetting = core.resetting();
  });
  EXPECT_FALSE(resetting);
  EXPECT_FALSE(player.playFrame(10));
  EXPECT_EQ(player.renderedFrames(), 2);
  EXPECT_FALSE(player.quit());
}

// The player's interval service is the classic side's: an interval made
// through the classic interval natives' way in fires on time on the
// virtual clock (every 100 ms of it, frame by frame), on the root movie's
// timeline, and a cleared one fires no more.
std::vector<int32_t> g_intervalFirings;
void recordIntervalFiring(classic::ScriptObject*, void* record) {
  auto* call = static_cast<classic::NativeCallInfo*>(record);
  g_intervalFirings.push_back(call->argc > 0 ? call->args[0].integerValue() : -1);
}

TEST(HeadlessPlayerTest, AClassicIntervalFiresOnTimeOnTheVirtualClock) {
  g_intervalFirings.clear();
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(player::test::movingSquareMovie(), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  double id = 0;
  classic::ScriptObject* function = nullptr;
  player.usePlayer([&](CorePlayer& core) {
    auto* intervals = dynamic_cast<classic::ClassicIntervals*>(core.intervals().intervalPlayer());
    ASSERT_NE(intervals, nullptr) << "the interval service is the classic side's";
    classic::ClassicPlayerServices& services = intervals->calls().services();
    function = classic::newScriptObject(services, 0);
    function->leaveZeroCountTable();
    gc::rcIncrement(function);
    function->setNativeFunction(recordIntervalFiring);
    classic::ScriptAtom arguments[3];
    arguments[0].m_data = classic::ScriptAtom::taggedWord(function, classic::kAtomObject);
    classic::ScriptAtom::initInt(arguments[1], 100, services);
    classic::ScriptAtom::initInt(arguments[2], 7, services);
    classic::NativeCallInfo call;
    call.player = &intervals->calls();
    call.argc = 3;
    call.args = arguments;
    classic::classicIntervalNative(*intervals, 0, call);
    id = intervals->calls().atomToInt32(call.result);
  });
  ASSERT_GT(id, 0) << "an interval was made";
  // 24 frames a second: ten frames are 416 ms, four firings.
  for (int32_t i = 0; i < 10; ++i) ASSERT_TRUE(player.playFrame());
  EXPECT_EQ(g_intervalFirings, (std::vector<int32_t>{7, 7, 7, 7}));
  player.usePlayer([&](CorePlayer& core) {
    core.intervals().intervalManager()->clearInterval(id);
    gc::rcDecrement(function);
  });
  for (int32_t i = 0; i < 10; ++i) ASSERT_TRUE(player.playFrame());
  EXPECT_EQ(g_intervalFirings.size(), 4u) << "a cleared interval fires no more";
}

// The frame loop runs the classic calls' deferred list: a queued node runs
// at the next frame, once, and one marked done never.
TEST(HeadlessPlayerTest, TheFrameLoopRunsTheDeferredClassicCalls) {
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(player::test::movingSquareMovie(), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  static int runs[2];
  runs[0] = runs[1] = 0;
  player.usePlayer([&](CorePlayer& core) {
    auto* intervals = dynamic_cast<classic::ClassicIntervals*>(core.intervals().intervalPlayer());
    ASSERT_NE(intervals, nullptr);
    auto complete = [](void* count) { ++*static_cast<int*>(count); };
    for (int& count : runs)
      intervals->calls().queueDoLater(
          new classic::DoIntervalCompleteNode(core.collector(), &count, complete));
    intervals->calls().markDoLaterDone(&runs[1]);
  });
  ASSERT_TRUE(player.playFrame());
  ASSERT_TRUE(player.playFrame());
  EXPECT_EQ(runs[0], 1);
  EXPECT_EQ(runs[1], 0);
}

// A movie's script-limits tag reaches the player it plays on: the maximum
// recursion depth the event flow refuses deeper nesting at, and the script
// time limit the script core's watchdog counts its periods in (0 seconds
// meaning 15, at most 60). Without the tag the player keeps 256 and 15 s.
TEST(HeadlessPlayerTest, AScriptLimitsTagSetsThePlayersLimits) {
  struct Case {
    std::optional<std::pair<uint16_t, uint16_t>> tag;  // depth, seconds
    uint16_t depth;
    uint32_t timeout;
  } const cases[] = {
      {std::nullopt, 256, 15000},
      {std::pair<uint16_t, uint16_t>{64, 1}, 64, 1000},
      {std::pair<uint16_t, uint16_t>{1000, 0}, 1000, 15000},
      {std::pair<uint16_t, uint16_t>{300, 90}, 300, 60000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    moviewriter::Movie made(10, {0, 2000, 0, 2000}, 24.0);
    if (c.tag) {
      const auto [depth, seconds] = *c.tag;
      made.add(
          moviewriter::Tag(moviewriter::TagCode::ScriptLimits,
                           {uint8_t(depth), uint8_t(depth >> 8), uint8_t(seconds), uint8_t(seconds >> 8)}));
    }
    made.showFrame();
    made.showFrame();
    player::test::HeadlessPlayer player;
    std::string error;
    ASSERT_TRUE(player.load(made.fws(), &error)) << error;
    ASSERT_TRUE(player.playFrame());
    player.usePlayer([&](CorePlayer& core) {
      EXPECT_EQ(core.scriptRun().maxRecursionDepth(), c.depth);
      EXPECT_EQ(core.scriptRun().scriptTimeout(), c.timeout);
    });
  }
}

namespace {

// The process's children as /proc lists them, over every thread.
std::string childProcesses() {
  std::string all;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream children(task.path() / "children");
    all += std::string(std::istreambuf_iterator<char>(children), std::istreambuf_iterator<char>());
  }
  return all;
}

}  // namespace

// The host's command table: a movie's host commands other than quit change
// nothing, exec runs nothing, and quit ends the run. The serverString shows
// the headless screen, the phone's.
TEST(HeadlessPlayerTest, HostCommandsOtherThanQuitDoNothing) {
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(player::test::movingSquareMovie(), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  const std::string before = childProcesses();
  player.usePlayer([&](CorePlayer& core) {
    for (const char* command : {"FSCommand:exec", "FSCommand:EXEC", "FSCommand:fullscreen",
                                "FSCommand:showmenu", "FSCommand:quitnow", "http://a.test/"}) {
      core.platform().handleFSCommand(command, nullptr);
    }
  });
  EXPECT_FALSE(player.quit());
  EXPECT_EQ(childProcesses(), before) << "no process started";
  EXPECT_TRUE(player.playFrame());
  std::string server;
  player.usePlayer([&](CorePlayer& core) {
    core.capabilities().buildServerString();
    server = core.capabilities().serverString();
    core.platform().handleFSCommand("FSCommand:Quit", nullptr);
  });
  EXPECT_NE(server.find("&R=320x480&"), std::string::npos) << server;
  EXPECT_TRUE(player.quit());
}

// The security layer hears of the user's action the player carries out:
// what the clipboard, pop-up and file-browsing rules ask.
TEST(HeadlessPlayerTest, TheSecurityLayerSeesThePlayersUserAction) {
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(player::test::movingSquareMovie(), &error)) << error;
  player.usePlayer([&](CorePlayer& core) {
    player::SecurityHost& host = core.securityContexts().host();
    EXPECT_FALSE(host.userActionInProgress());
    core.requests().setHandlingUserEvent(true);
    EXPECT_TRUE(host.userActionInProgress());
    core.requests().setHandlingUserEvent(false);
    EXPECT_FALSE(host.userActionInProgress());
  });
}

int windowsClosed = 0;
void countClosed(coreplayer::Window*) { ++windowsClosed; }

// The player's window platform is the host's: the device screen as its
// one screen, a window's close performed at the next tick, and an exit
// that quits the player through the one teardown.
TEST(HeadlessPlayerTest, ThePlayersWindowPlatformIsTheHostsOne) {
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(player::test::movingSquareMovie(), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  gc::RCObject* held = nullptr;  // the count a NativeWindow holds
  coreplayer::Window* window = nullptr;
  windowsClosed = 0;
  player.usePlayer([&](CorePlayer& core) {
    std::unique_ptr<coreplayer::ScreenManager> screens = core.windows().createScreenManager();
    ASSERT_NE(screens, nullptr);
    std::unique_ptr<coreplayer::Screen> main = screens->mainScreen();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->bounds(), (coreplayer::WindowRect{0, 320, 0, 480}));
    EXPECT_EQ(main->visibleBounds(), (coreplayer::WindowRect{0, 320, 0, 460}));
    window = core.windows().newWindow(core, core.displays().stageView(core.displayList()), countClosed);
    ASSERT_NE(window, nullptr);
    gc::rcSlotAssignPlain(&held, window);
    window->close();
    window->close();
  });
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(windowsClosed, 0) << "the close waits for the next pass";
  EXPECT_FALSE(window->isClosed());
  ASSERT_TRUE(player.tick());
  EXPECT_EQ(windowsClosed, 1);
  EXPECT_TRUE(window->isClosed());
  ASSERT_TRUE(player.tick());
  EXPECT_EQ(windowsClosed, 1);
  player.usePlayer([&](CorePlayer&) { gc::releaseRCPointer(&held); });
  EXPECT_FALSE(player.quit());
  player.usePlayer([](CorePlayer& core) {
    core.windows().runtimeExit(3);
    core.windows().runtimeExit(4);
  });
  EXPECT_TRUE(player.quit());
}

// The screen size the capabilities report is the device screen's, the one
// screen the window platform answers: 320 by 480 points.
TEST(HeadlessPlayerTest, TheCapabilitiesScreenIsTheDeviceScreen) {
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(player::test::movingSquareMovie(), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  player.usePlayer([&](CorePlayer& core) {
    const player::DeviceCapabilities device = core.platform().deviceCapabilities();
    std::unique_ptr<coreplayer::ScreenManager> screens = core.windows().createScreenManager();
    ASSERT_NE(screens, nullptr);
    const coreplayer::WindowRect screen = screens->mainScreen()->bounds();
    const struct {
      const char* what;
      int32_t seen, expected;
    } rows[] = {
        {"screenResolutionX", device.screenWidth, 320},
        {"screenResolutionY", device.screenHeight, 480},
        {"main screen's width", screen.xmax - screen.xmin, 320},
        {"main screen's height", screen.ymax - screen.ymin, 480},
    };
    for (const auto& row : rows) EXPECT_EQ(row.seen, row.expected) << row.what;
    core.capabilities().buildServerString();
    EXPECT_NE(std::string(core.capabilities().serverString()).find("&R=320x480&"), std::string::npos);
  });
}

// The headless view is the stage's view: it reports the configured screen
// and the canvas as its content, and records the display state and the
// orientation the stage asks for; a script's frame rate replaces the
// movie's, and the virtual clock steps by its interval.
TEST(HeadlessPlayerTest, TheViewRecordsTheStagesRequestsAndAScriptRateStepsTheClock) {
  player::test::HeadlessPlayer player;
  std::string error;
  ASSERT_TRUE(player.load(player::test::movingSquareMovie(), &error)) << error;
  ASSERT_TRUE(player.playFrame());
  player.usePlayer([&](CorePlayer& core) {
    player::StageView* view = core.displays().stageView(core.displayList());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->screenWidth(), 320u);
    EXPECT_EQ(view->screenHeight(), 480u);
    EXPECT_EQ(view->contentWidth(), 100);
    EXPECT_EQ(view->scaleFactor(), 1.0f);
    EXPECT_FALSE(view->isFullScreen());
    view->setFullScreen(true, true);
    EXPECT_TRUE(view->isFullScreen());
    EXPECT_TRUE(view->isFullScreenInteractive());
    view->setFullScreen(false, true);
    EXPECT_FALSE(view->isFullScreenInteractive()) << "no keyboard mode outside full screen";
    view->resizeContent(60, 40);
    EXPECT_EQ(view->contentHeight(), 40);
    EXPECT_EQ(view->orientation(), player::StageOrientation::kDefault);
    view->setOrientation(player::StageOrientation::kRotatedLeft);
    EXPECT_EQ(view->orientation(), player::StageOrientation::kDefault) << "shown until the turn ends";
    EXPECT_DOUBLE_EQ(core.clock().rootFrameRate(), 24.0);
    core.clock().setRootFrameRate(50.0, 20.0);
    EXPECT_DOUBLE_EQ(core.clock().rootFrameRate(), 50.0);
  });
  const int32_t before = player.renderedFrames();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(player.playFrame());
  EXPECT_EQ(player.renderedFrames(), before + 5);
  // The turn's two halves of 0.25 s end within 30 frames at 50 a second.
  for (int i = 0; i < 30; ++i) ASSERT_TRUE(player.playFrame());
  player.usePlayer([&](CorePlayer& core) {
    EXPECT_EQ(core.displays().stageView(core.displayList())->orientation(),
              player::StageOrientation::kRotatedLeft);
  });
}
