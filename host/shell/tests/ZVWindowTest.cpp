// The host's window, screens and window platform on a test collector:
// the fixed answers of the one window and the device screen, which screens
// a rectangle touches, the close that runs from the next run-loop pass (at
// once during a termination) with one "closing" and one "close", a window
// destroyed before that pass left alone, an out-of-memory player's window
// left to its abort handler, the keep-awake switch as screen saver calls,
// and the exit through the run-once teardown.
#include "host/shell/ZVWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "gc/tests/GCFixture.h"
#include "host/shell/PlatformScreenManager.h"
#include "host/shell/tests/ShellTestSupport.h"
#include "player/core/tests/PlayerFixture.h"

namespace shell {
namespace {

using coreplayer::WindowRect;

struct Script : coreplayer::WindowScript {
  bool dispatchClosing(bool cancelable) override {
    journal.push_back(cancelable ? "closing (cancelable)" : "closing");
    return false;
  }
  void dispatchClose() override { journal.push_back("close"); }
  std::vector<std::string> journal;
};

struct Counted : gc::RCObject {
  Counted() { startCounting(); }
};

// Counts its destruction, so a test sees the window gone.
class DyingWindow final : public ZVWindow {
 public:
  DyingWindow(const WindowHost& host, int* deaths)
      : ZVWindow(nullptr, nullptr, nullptr, host), deaths(deaths) {}
  ~DyingWindow() override { ++*deaths; }
  int* deaths;
};

Script* closedScript = nullptr;
void recordClosed(coreplayer::Window*) { closedScript->journal.push_back("callback"); }

class ZVWindowTest : public gc::test::GCTest {
 protected:
  ZVWindowTest() { mode = gc::kGCModeIncremental; }
  ZVWindow* window() {
    auto* made = new (gc) ZVWindow(nullptr, nullptr, recordClosed, platform.host());
    made->setScriptWindow(scriptObject = new (gc) Counted(), &script);
    closedScript = &script;
    gc::rcSlotAssignPlain(&held[heldCount++], made);  // the count a NativeWindow holds
    return made;
  }
  void TearDown() override {
    for (gc::RCObject*& slot : held) gc::releaseRCPointer(&slot);
    gc::test::GCTest::TearDown();
  }

  test::RecordedSystemWindow systemWindow;
  test::ManualTimers timers;
  std::vector<int32_t> exits;
  ApplicationTeardown teardown{[this](int32_t code) { exits.push_back(code); }};
  ZVWindowPlatform platform{systemWindow, timers, teardown};
  Script script;
  Counted* scriptObject = nullptr;
  gc::RCObject* held[2] = {};
  int heldCount = 0;
};

TEST_F(ZVWindowTest, TheWindowAndTheScreenAnswerFixedValues) {
  ZVWindow* w = window();
  w->setTitle(u"Title");
  w->setMaxSize({1000, 1000});
  w->setMinSize({50, 50});
  w->setBounds({5, 6, 7, 8});
  w->setX(40);
  w->setWidth(10);
  EXPECT_EQ(w->title(), u"NULL");
  EXPECT_EQ(w->maxSize(), (coreplayer::WindowSize{320, 480}));
  EXPECT_EQ(w->maxSizeInPixels(), (coreplayer::WindowPixelSize{320, 480}));
  EXPECT_EQ(w->minSize(), (coreplayer::WindowSize{0, 0}));
  EXPECT_EQ(w->bounds(), (WindowRect{0, 320, 0, 460}));

  auto manager = platform.createScreenManager();
  auto screens = manager->screens();
  ASSERT_EQ(screens.size(), 1u);
  EXPECT_EQ(screens[0]->bounds(), (WindowRect{0, 320, 0, 480}));
  EXPECT_EQ(screens[0]->visibleBounds(), (WindowRect{0, 320, 0, 460}));
  EXPECT_EQ(screens[0]->colorDepth(), 32);

  // With the status bar hidden the visible part is the whole screen.
  platform.screen().statusBarHidden = true;
  EXPECT_EQ(manager->mainScreen()->visibleBounds(), (WindowRect{0, 320, 0, 480}));
  EXPECT_EQ(window()->bounds(), (WindowRect{0, 320, 0, 480}));
}

TEST_F(ZVWindowTest, ARectangleFindsTheScreenOnlyWhenTheyShareAnArea) {
  auto manager = platform.createScreenManager();
  const struct {
    WindowRect rect;
    size_t screens;
  } cases[] = {
      {{0, 320, 0, 480}, 1},   {{10, 20, 10, 20}, 1},     {{-100, 1, -100, 1}, 1}, {{319, 400, 479, 500}, 1},
      {{320, 400, 0, 480}, 0}, {{0, 320, 480, 500}, 0},   {{-50, 0, 0, 480}, 0},   {{10, 10, 10, 100}, 0},
      {{10, 100, 50, 50}, 0},  {{400, 500, 600, 700}, 0}, {{100, 50, 10, 20}, 0},
  };
  for (const auto& c : cases) {
    auto found = manager->screensForRectangle(c.rect);
    EXPECT_EQ(found.size(), c.screens)
        << c.rect.xmin << " " << c.rect.xmax << " " << c.rect.ymin << " " << c.rect.ymax;
    if (!found.empty()) {
      EXPECT_EQ(found[0]->bounds(), (WindowRect{0, 320, 0, 480}));
    }
  }
}

TEST_F(ZVWindowTest, TwoClosesGiveOneClosingAndOneCloseAtTheNextPass) {
  ZVWindow* w = window();
  w->attach(coreplayer::WindowInitOptions{2, 3, true, false, false, false});
  EXPECT_EQ(w->systemChrome, 3);
  EXPECT_TRUE(w->visible());
  w->activate();
  EXPECT_TRUE(w->isActive());
  w->close();
  w->close();
  EXPECT_TRUE(script.journal.empty());
  EXPECT_EQ(timers.delays, (std::vector<double>{0.0}));
  // Closing: activate leaves the system window alone.
  w->activate();
  EXPECT_EQ(systemWindow.calls, (std::vector<std::string>{"makeKeyAndVisible"}));

  timers.runDue();
  EXPECT_EQ(script.journal, (std::vector<std::string>{"closing", "close", "callback"}));
  EXPECT_TRUE(w->isClosed());
  w->close();
  EXPECT_EQ(timers.pending(), 0u);
}

TEST_F(ZVWindowTest, ATerminationClosesAtOnce) {
  ZVWindow* w = window();
  teardown.beginSystemExit();
  w->close();
  EXPECT_EQ(script.journal, (std::vector<std::string>{"closing", "close", "callback"}));
  EXPECT_EQ(timers.pending(), 0u);
}

TEST_F(ZVWindowTest, AWindowDestroyedBeforeThePassIsLeftAlone) {
  int deaths = 0;
  {
    WindowHost host{systemWindow, timers, teardown, {}};
    auto* w = new (gc) DyingWindow(host, &deaths);
    w->close();
  }
  gc::test::clobberStack();
  gc->zctReap(false);
  ASSERT_EQ(deaths, 1);
  timers.runDue();  // the closer holds no window now
  EXPECT_TRUE(script.journal.empty());
}

TEST_F(ZVWindowTest, KeepAwakeSwitchesTheScreenSaverAndExitRunsTheTeardownOnce) {
  platform.setKeepAwake(true);
  EXPECT_TRUE(platform.keepAwake());
  platform.setKeepAwake(false);
  EXPECT_FALSE(platform.keepAwake());
  EXPECT_EQ(systemWindow.calls,
            (std::vector<std::string>{"enableScreenSaver", "disableScreenSaver", "enableScreenSaver"}));

  platform.runtimeExit(3);
  EXPECT_FALSE(teardown.run(0));  // the host's termination after it
  platform.runtimeExit(4);
  EXPECT_EQ(exits, (std::vector<int32_t>{3}));
}

// A window whose player is out of memory is not closed: its closer runs the
// player's abort handler and the script hears nothing.
class ZVWindowAbortTest : public player::test::PlayerTest {};

TEST_F(ZVWindowAbortTest, AnAbortedPlayersCloseRunsTheAbortHandlerInstead) {
  startedPlayer();
  test::RecordedSystemWindow systemWindow;
  test::ManualTimers timers;
  ApplicationTeardown teardown{[](int32_t) {}};
  ZVWindowPlatform windows{systemWindow, timers, teardown};
  Script script;
  gc::RCObject* held = nullptr;
  ZVWindow* w = nullptr;
  inCore([&] {
    w = new (gc) ZVWindow(player, nullptr, nullptr, windows.host());
    gc::rcSlotAssignPlain(&held, w);
    w->setScriptWindow(new (gc) Counted(), &script);
  });
  // The heap's abort state, outside any entry, as the closer finds it.
  heap->status.store(gc::MemoryStatus::Abort);
  ASSERT_TRUE(player->runControl().isMemoryAborted());
  w->close();
  timers.runDue();
  heap->status.store(gc::MemoryStatus::Normal);
  EXPECT_EQ(count("abortHook"), 1);
  EXPECT_TRUE(script.journal.empty());
  EXPECT_FALSE(w->isClosed());
  inCore([&] { gc::releaseRCPointer(&held); });
}

}  // namespace
}  // namespace shell
