// The window options' name tables, and the window base over a platform
// that records what it is told: the edge moves and resizes that end in
// setBounds, the maximum size in whole pixels, the cancelable "closing"
// that decides mayClose, and the closed callback told once.
#include "player/window/Window.h"

#include <gtest/gtest.h>

#include <vector>

#include "gc/barriers/WriteBarrier.h"
#include "gc/tests/GCFixture.h"

namespace coreplayer {
namespace {

TEST(WindowInitOptionsTest, NamesConvertOnlyWhenExactlyInTheirList) {
  const WindowInitOptions defaults;
  EXPECT_EQ(defaults.type, 0);
  EXPECT_EQ(defaults.systemChrome, 0);
  EXPECT_FALSE(defaults.transparent);
  EXPECT_TRUE(defaults.resizable && defaults.maximizable && defaults.minimizable);

  const char* types[] = {"normal", "lightweight", "utility", "modal"};
  const char* chromes[] = {"standard", "alternate", "utility", "none"};
  for (int32_t code = 0; code < 4; ++code) {
    EXPECT_EQ(WindowInitOptions::typeFromName(types[code]), code);
    EXPECT_STREQ(WindowInitOptions::typeName(code), types[code]);
    EXPECT_EQ(WindowInitOptions::systemChromeFromName(chromes[code]), code);
    EXPECT_STREQ(WindowInitOptions::systemChromeName(code), chromes[code]);
  }
  for (const char* refused : {"Standard", "", "NORMAL", "modal "}) {
    EXPECT_FALSE(WindowInitOptions::typeFromName(refused)) << refused;
    EXPECT_FALSE(WindowInitOptions::systemChromeFromName(refused)) << refused;
  }
  // Past the lists: type has no name, the chrome reads as standard.
  EXPECT_EQ(WindowInitOptions::typeName(4), nullptr);
  EXPECT_EQ(WindowInitOptions::typeName(-1), nullptr);
  EXPECT_STREQ(WindowInitOptions::systemChromeName(7), "standard");
}

struct Script : WindowScript {
  bool dispatchClosing(bool cancelable) override {
    events.push_back(cancelable ? "closing (cancelable)" : "closing");
    return cancelable && prevent;
  }
  void dispatchClose() override { events.push_back("close"); }
  std::vector<const char*> events;
  bool prevent = false;
};

struct Counted : gc::RCObject {
  explicit Counted(int* deaths) : deaths(deaths) { startCounting(); }
  ~Counted() override { ++*deaths; }
  int* deaths;
};

// A platform window whose bounds are whatever it was last given.
class RecordingWindow final : public Window {
 public:
  using Window::Window;
  void close() override { notifyClosed(); }
  bool isClosed() override { return false; }
  void activate() override {}
  bool isActive() override { return false; }
  std::u16string title() override { return {}; }
  void setTitle(std::u16string_view) override {}
  WindowSize minSize() override { return {}; }
  void setMinSize(WindowSize) override {}
  WindowSize maxSize() override { return max; }
  void setMaxSize(WindowSize size) override { max = size; }
  WindowRect bounds() override { return rect; }
  void setBounds(const WindowRect& bounds) override { rect = bounds; }
  void attach(const WindowInitOptions&) override {}
  void setHidden(bool) override {}
  void closed() override {}
  void show() override {}

  WindowRect rect{10, 110, 20, 70};
  WindowSize max{320.9, -2.5};
};

int closedCalls = 0;
void countClosed(Window*) { ++closedCalls; }

class WindowBaseTest : public gc::test::GCTest {
 protected:
  WindowBaseTest() { mode = gc::kGCModeIncremental; }
};

TEST_F(WindowBaseTest, EdgeMovesKeepTheSizeAndResizesKeepTheOrigin) {
  auto* window = new (gc) RecordingWindow(nullptr, nullptr, nullptr);
  window->rect = {10, 110, 20, 70};
  window->setX(50);
  EXPECT_EQ(window->rect, (WindowRect{50, 150, 20, 70}));
  window->setX(-5);
  EXPECT_EQ(window->rect, (WindowRect{-5, 95, 20, 70}));
  window->setY(100);
  EXPECT_EQ(window->rect, (WindowRect{-5, 95, 100, 150}));
  window->setWidth(7);
  window->setHeight(0);
  EXPECT_EQ(window->rect, (WindowRect{-5, 2, 100, 100}));
  // Whole pixels by ToInt32: truncation toward zero.
  EXPECT_EQ(window->maxSizeInPixels(), (WindowPixelSize{320, -2}));
  EXPECT_TRUE(window->flag());
}

TEST_F(WindowBaseTest, ClosingAsksTheScriptWindowAndTheCallbackRunsOnce) {
  auto* window = new (gc) RecordingWindow(nullptr, nullptr, countClosed);
  gc::RCObject* holder = nullptr;  // the count a NativeWindow would hold
  gc::rcSlotAssignPlain(&holder, window);
  EXPECT_TRUE(window->mayClose());  // no script window
  int deaths = 0;
  Script script;
  window->setScriptWindow(new (gc) Counted(&deaths), &script);
  EXPECT_TRUE(window->mayClose());
  script.prevent = true;
  EXPECT_FALSE(window->mayClose());
  EXPECT_EQ(script.events, (std::vector<const char*>{"closing (cancelable)", "closing (cancelable)"}));

  closedCalls = 0;
  window->close();
  window->close();
  EXPECT_EQ(closedCalls, 1);

  // The script window is counted: cleared, it is reaped.
  gc->zctReap(false);
  EXPECT_EQ(deaths, 0);
  window->setScriptWindow(nullptr, &script);
  EXPECT_EQ(window->scriptEvents(), nullptr);
  gc->zctReap(false);
  EXPECT_EQ(deaths, 1);
  gc::releaseRCPointer(&holder);
}

}  // namespace
}  // namespace coreplayer
