// The window-options and Screen natives on a player core: the options'
// defaults, accepted and refused names (a refused one keeps the old value);
// the screens of a recording screen manager as Rectangles, the rectangle a
// query passes (each of x, y, width and height rounded ties to even, as
// python3's round does), and the "screen" capability asked first.
#include "binding/display/NativeWindowClasses.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/player/playerAbc/display/NativeWindows.h"
#include "binding/events/tests/EventFixture.h"
#include "player/window/WindowPlatform.h"
#include "vm/builtins/ArrayObject.h"

namespace velmora {
namespace {

namespace p = abc::player;

// WindowRect takes its values as xmin, xmax, ymin, ymax, so {0, 320, 0, 480} is 320 wide and 480
// high. The visible bounds are 20 shorter, which lets a test tell the two accessors apart.
struct FixedScreen final : coreplayer::Screen {
  coreplayer::WindowRect bounds() override { return {0, 320, 0, 480}; }
  coreplayer::WindowRect visibleBounds() override { return {0, 320, 0, 460}; }
  int32_t colorDepth() override { return 32; }
};

// Writes its queries into a vector owned by the platform, not into one of its own, so a test can
// read them without reaching the manager. The platform must therefore outlive the manager.
struct RecordingScreens final : coreplayer::ScreenManager {
  explicit RecordingScreens(std::vector<coreplayer::WindowRect>& asked) : asked(asked) {}
  coreplayer::ScreenList screens() override {
    coreplayer::ScreenList list;
    list.push_back(mainScreen());
    return list;
  }
  std::unique_ptr<coreplayer::Screen> mainScreen() override { return std::make_unique<FixedScreen>(); }
  // Records the rectangle before deciding, so a query that finds nothing still leaves its trace.
  // Only the horizontal extent counts: {0, 2, 2, 2} has no height and still gets the one screen,
  // while {0, 0, 2, 2} gets an empty list.
  coreplayer::ScreenList screensForRectangle(const coreplayer::WindowRect& rect) override {
    asked.push_back(rect);
    return rect.xmin < rect.xmax ? screens() : coreplayer::ScreenList();
  }
  std::vector<coreplayer::WindowRect>& asked;
};

// A window that answers nothing and keeps what it is told.
struct InertWindow final : coreplayer::Window {
  using Window::Window;
  void close() override {}
  bool isClosed() override { return false; }
  void activate() override {}
  bool isActive() override { return false; }
  std::u16string title() override { return {}; }
  void setTitle(std::u16string_view) override {}
  coreplayer::WindowSize minSize() override { return {}; }
  void setMinSize(coreplayer::WindowSize) override {}
  coreplayer::WindowSize maxSize() override { return {}; }
  void setMaxSize(coreplayer::WindowSize) override {}
  coreplayer::WindowRect bounds() override { return {}; }
  void setBounds(const coreplayer::WindowRect&) override {}
  void attach(const coreplayer::WindowInitOptions&) override {}
  void setHidden(bool) override {}
  void closed() override {}
  void show() override {}
};

// Stands in for the platform's window system. Screen queries work without any setup, but a test
// that wants windows must set both makesWindows and gc before it calls init, since newWindow
// allocates in that gc.
struct ScreenPlatform final : coreplayer::WindowPlatform {
  std::unique_ptr<coreplayer::ScreenManager> createScreenManager() override {
    return std::make_unique<RecordingScreens>(asked);
  }
  // Windows only when a test asks for them.
  coreplayer::Window* newWindow(CorePlayer& player, player::StageView* view,
                                coreplayer::Window::ClosedCallback closed) override {
    // The null answer is a case of its own: the script object then exists without a window and
    // reports itself closed.
    return makesWindows ? new (gc) InertWindow(&player, view, closed) : nullptr;
  }
  std::vector<coreplayer::WindowRect> asked;
  bool makesWindows = false;
  gc::GC* gc = nullptr;
};

// Grants the capabilities a test allows and records every question.
struct GrantingOperations : test::FirstArgumentErrors {
  // Records the question first and refuses afterwards, so asked holds refused capabilities too.
  // With grant off, the base class raises the SecurityError the tests look for.
  void checkPermission(PlayerAvmCore& core, PlayerToplevel* toplevel, const char* capability) override {
    asked.push_back(capability);
    if (!grant) test::FirstArgumentErrors::checkPermission(core, toplevel, capability);
  }
  std::vector<std::string> asked;
  bool grant = true;
};

class NativeWindowClassesTest : public test::EventTestWith<GrantingOperations> {
 protected:
  // Set here so that the platform is in place before a test body makes its first screen or window
  // call.
  NativeWindowClassesTest() { services.windows = &platform; }
  NativeWindowInitOptionsObject* options() {
    return pin(static_cast<NativeWindowInitOptionsObject*>(
        top->constructWithSignature(top->getClassById(p::cls::NativeWindowInitOptions))));
  }
  ScreenClass* screenClass() { return static_cast<ScreenClass*>(top->getClassById(p::cls::Screen)); }
  // Reads the rectangle through its public properties, as a script would, and joins the values in
  // the order x, y, width, height, as in "0 0 320 480". The int cast drops fractions, so this
  // suits whole values only.
  std::string rectText(ScriptObject* rect) {
    std::string out;
    for (const char* name : {"x", "y", "width", "height"})
      out += (out.empty() ? "" : " ") +
             std::to_string(int(atomToNumber(top->getPublicProperty(rect->asAtom(), name))));
    return out;
  }

  ScreenPlatform platform;
};

TEST_F(NativeWindowClassesTest, OptionsStartAtTheirDefaultsAndRefuseNamesOutsideTheirLists) {
  run([&] {
    NativeWindowInitOptionsObject* o = options();
    EXPECT_EQ(test::text(o->type()), "normal");
    EXPECT_EQ(test::text(o->systemChrome()), "standard");
    EXPECT_FALSE(o->transparent());
    EXPECT_TRUE(o->minimizable() && o->maximizable() && o->resizable());
    // These values differ from the defaults checked above, so the later checks can tell a kept
    // value from one that fell back to its default.
    o->setSystemChrome(str("utility"));
    o->setType(str("modal"));
    o->setResizable(false);
    EXPECT_EQ(test::text(o->systemChrome()), "utility");
    EXPECT_EQ(test::text(o->type()), "modal");
    EXPECT_FALSE(o->options().resizable);
    // Three ways to miss the list: wrong case, a trailing space and null. Null gets the same
    // ArgumentError as an unknown name, not a TypeError of its own.
    for (String* refused : {str("Standard"), str("none "), static_cast<String*>(nullptr)}) {
      EXPECT_EQ(error([&] { o->setSystemChrome(refused); }), "ArgumentError 2004: 2004:");
      EXPECT_EQ(error([&] { o->setType(refused); }), "ArgumentError 2004: 2004:");
    }
    EXPECT_EQ(test::text(o->systemChrome()), "utility");
    // options() gives the form handed to the platform, where the type is a number: 3 is what
    // setType("modal") stored, still there after three refusals.
    EXPECT_EQ(o->options().type, 3);
  });
}

TEST_F(NativeWindowClassesTest, ScreensComeFromTheManagerAsRectangles) {
  run([&] {
    ArrayObject* screens = screenClass()->screens();
    ASSERT_EQ(screens->getLength(), 1u);
    auto* screen = static_cast<ScreenObject*>(atomPtr(screens->getUintProperty(0)));
    EXPECT_EQ(rectText(screen->bounds()), "0 0 320 480");
    EXPECT_EQ(rectText(screen->visibleBounds()), "0 0 320 460");
    EXPECT_EQ(screen->colorDepth(), 32);
    auto* main = static_cast<ScreenObject*>(screenClass()->mainScreen());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(rectText(main->bounds()), "0 0 320 480");
    // One question for screens() and one for mainScreen(). Reading the bounds and the colour depth
    // of a ScreenObject already handed out adds none.
    EXPECT_EQ(operations.asked, (std::vector<std::string>{"screen", "screen"}));
  });
  // Script may not make one.
  inCore([&] {
    // The same call that makes the window options in options() is refused for this class; its
    // objects come from screens() and the other queries.
    EXPECT_EQ(error([&] { top->constructWithSignature(top->getClassById(p::cls::Screen)); }),
              "ArgumentError 2012: 2012:plumo.display::Screen");
  });
}

TEST_F(NativeWindowClassesTest, ARectangleIsAskedWithEachValueRoundedTiesToEven) {
  run([&] {
    // x, y, width, height; python3: round(0.5) == 0, round(1.5) == 2, round(2.5) == 2, round(-0.5) == 0.
    ScriptObject* rect = pin(top->newRectangle(0, 0, 0, 0));
    // Each value is a tie, which is where rounding rules part. Rounding away from zero would give
    // 1, 2, 3, -1 and so the rectangle {1, 4, 2, 1}.
    const double values[] = {0.5, 1.5, 2.5, -0.5};
    const char* names[] = {"x", "y", "width", "height"};
    for (int i = 0; i < 4; ++i)
      top->setPublicProperty(rect->asAtom(), names[i], core->doubleToAtom(values[i]));
    ArrayObject* found = screenClass()->getScreensForRectangle(rect);
    ASSERT_EQ(platform.asked.size(), 1u);
    // The values are rounded first and added afterwards: x 0 and width 2 give xmax 2, y 2 and
    // height 0 give ymax 2. Rounding the sums instead would give 0.5 + 2.5 = 3 and 1.5 - 0.5 = 1.
    EXPECT_EQ(platform.asked[0], (coreplayer::WindowRect{0, 2, 2, 2}));
    EXPECT_EQ(found->getLength(), 1u);
    // 0.4 rounds to 0, so xmin equals xmax and the manager finds no screen. The script side then
    // gets an empty array, not null.
    top->setPublicProperty(rect->asAtom(), "width", core->doubleToAtom(0.4));
    EXPECT_EQ(screenClass()->getScreensForRectangle(rect)->getLength(), 0u);
    EXPECT_EQ(platform.asked[1], (coreplayer::WindowRect{0, 0, 2, 2}));
    EXPECT_EQ(error([&] { screenClass()->getScreensForRectangle(nullptr); }), "TypeError 2007: 2007:rect");
  });
  inCore([&] {
    operations.grant = false;
    // rfind from position 0 tests for a prefix, so only the error's class is fixed here, not its
    // number or message.
    EXPECT_EQ(error([&] { screenClass()->screens(); }).rfind("SecurityError", 0), 0u);
  });
}

TEST_F(NativeWindowClassesTest, OnlyTheFirstWindowIsFreeAndAFurtherInitialOneDoesNothing) {
  run([&] {
    ClassClosure* cls = top->getClassById(p::cls::NativeWindow);
    // createInstance makes the object without running init, so each case can choose the options
    // and the initial flag itself.
    auto window = [&] {
      return pin(static_cast<WindowObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    };
    NativeWindowInitOptionsObject* o = options();
    WindowObject* first = window();
    first->init(o, true);
    auto* windows = static_cast<NativeWindowClass*>(cls);
    EXPECT_EQ(windows->firstWindow(), first);
    WindowObject* again = window();
    // A second initial init raises no error, leaves firstWindow alone and asks for no capability,
    // as the empty list below shows.
    again->init(o, true);
    EXPECT_EQ(windows->firstWindow(), first);
    EXPECT_TRUE(operations.asked.empty());
    window()->init(o, false);
    // Three windows have been through init by now, yet there is one question: it comes from the
    // one whose initial flag is false.
    EXPECT_EQ(operations.asked, (std::vector<std::string>{"WINDOW"}));
    EXPECT_EQ(error([&] { window()->init(nullptr, false); }), "TypeError 2007: 2007:initOptions");
    operations.grant = false;
    EXPECT_EQ(error([&] { window()->init(o, false); }).rfind("SecurityError", 0), 0u);
    EXPECT_TRUE(first->isClosed());  // the null platform makes no window
  });
}

// The window hears whether "move" or "moving" has a listener, whichever
// of the two is added or removed.
TEST_F(NativeWindowClassesTest, MoveListenersOfEitherTypeReachTheWindow) {
  platform.makesWindows = true;
  // Needed before init, because newWindow allocates the window in this collector.
  platform.gc = gc;
  run([&] {
    test::RunningCode code(core, nullptr, security().application(), domainEnv);
    ClassClosure* cls = top->getClassById(p::cls::NativeWindow);
    auto* w =
        pin(static_cast<WindowObject*>(cls->createInstance(cls->instanceVTable(), cls->prototypePtr())));
    w->init(options(), true);
    ASSERT_NE(w->window(), nullptr);
    ScriptObject* hear = listener([](EventObject*) {});
    // An ASSERT inside this lambda returns from the lambda alone; the test goes on to its next
    // check.
    const auto change = [&](const char* type, bool add) {
      if (add) ASSERT_TRUE(w->addEventListener(str(type), hear->asAtom(), false, 0, false));
      else ASSERT_TRUE(w->removeEventListener(str(type), hear->asAtom(), false));
    };
    // Present means at least one of the two types has a listener. After "move" and "moving" are
    // added, removing "move" leaves it true; removing "moving" as well makes it false. The last
    // two steps show that "moving" is enough by itself.
    const struct {
      const char* type;
      bool add;
      bool present;
    } steps[] = {{"move", true, true},     {"moving", true, true}, {"move", false, true},
                 {"moving", false, false}, {"moving", true, true}, {"moving", false, false}};
    for (const auto& step : steps) {
      change(step.type, step.add);
      EXPECT_EQ(w->window()->moveListeners(), step.present)
          << step.type << (step.add ? " added" : " removed");
    }
    // A listener of another type must not count as a move listener, even on the same window with
    // the same function.
    ASSERT_TRUE(w->addEventListener(str("close"), hear->asAtom(), false, 0, false));
    EXPECT_FALSE(w->window()->moveListeners());
  });
}

}  // namespace
}  // namespace velmora
