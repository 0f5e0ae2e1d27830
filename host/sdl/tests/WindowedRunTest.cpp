// The windowed program on a virtual display (the test runs under
// xvfb-run): the application runs in its window until SIGTERM, a close of
// the window or SDL_QUIT ends it, once, with the status 0; focus lost and
// gained reach the player's activation; a movie of pixel-aligned
// rectangles shows in the window exactly as rsvg-convert draws it (the
// window's contents read back from the X server by ImageMagick's import);
// a click on an input field turns SDL's text input on, and the text typed
// then goes to the native editor and shows in the window; a still stage
// draws nothing; a turned stage shows turned, and a press at a window point
// holds the button the turn shows there (the point the headless input
// gives in stage pixels); full screen shows the source rectangle between
// black bars; a Control+drag brings a second finger, which the player
// holds as a touch point of its own, mirrored around the press; a resized
// window fits the stage by the movie's scale mode, and a press reaches the
// stage through that fit.
#include "host/sdl/WindowedRun.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/HeadlessHostPlayer.h"
#include "host/display/ZVStandaloneViewController.h"
#include "host/shell/PropertyList.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/core/CorePlayer.h"
#include "player/core/CurrentWindow.h"
#include "player/core/PlayerParts.h"
#include "player/core/PlayerState.h"
#include "player/window/Window.h"
#include "player/window/WindowPlatform.h"
#include "host/tests/AlignedRectsMovie.h"
#include "host/tests/ApplicationDocument.h"
#include "host/tests/ViewPlayMovies.h"
#include "player/core/PlayerScriptEvents.h"
#include "player/core/PointerInput.h"
#include "player/display/DisplayList.h"
#include "player/core/StageSettings.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/FontTags.h"
#include "player/testsupport/FixtureMovies.h"

namespace plumosdl::test {
namespace {

// The movie run in the window until the application ends; the report goes
// to *seen (when given) as the run goes, so onPass may read it.
WindowedReport runUntil(const std::function<void(int64_t pass)>& onPass, const std::string& movie = "",
                        WindowedReport* seen = nullptr) {
  const shell::ZVAppDescriptor descriptor(shell::PlistValue::dictionary(), "/nonexistent");
  WindowedReport own;
  WindowedReport& report = seen ? *seen : own;
  std::string error;
  runWindowed({movie}, {"/bin/plumo"}, descriptor, std::nullopt, "/nonexistent", &error, onPass, &report);
  EXPECT_TRUE(error.empty()) << error;
  return report;
}

void pushWindowEvent(uint8_t what) {
  SDL_Event event{};
  event.type = SDL_WINDOWEVENT;
  event.window.event = what;
  event.window.windowID = 1;
  SDL_PushEvent(&event);
}

TEST(WindowedRunTest, SigtermEndsTheApplicationOnce) {
  const WindowedReport report = runUntil([](int64_t pass) {
    if (pass == 30) raise(SIGTERM);
  });
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.terminations, 1);
}

TEST(WindowedRunTest, AWindowCloseEndsTheApplicationOnce) {
  const WindowedReport report = runUntil([](int64_t pass) {
    if (pass == 30) pushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    if (pass == 31) pushWindowEvent(SDL_WINDOWEVENT_CLOSE);  // a second close finds the run ended
  });
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.terminations, 1);
}

TEST(WindowedRunTest, FocusLostAndGainedReachTheActivation) {
  const WindowedReport report = runUntil([](int64_t pass) {
    if (pass == 30) pushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    if (pass == 32) pushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    if (pass == 34) pushWindowEvent(SDL_WINDOWEVENT_MINIMIZED);
    if (pass == 36) pushWindowEvent(SDL_WINDOWEVENT_RESTORED);
    if (pass == 40) {
      SDL_Event quit{};
      quit.type = SDL_QUIT;
      SDL_PushEvent(&quit);
    }
  });
  EXPECT_EQ(report.deactivations, 2);
  EXPECT_GE(report.activations, 2);  // the window manager may give the focus at the start too
  EXPECT_EQ(report.terminations, 1);
}

void pushQuit() {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
}

// A press and a release of the left button in the window: the stage view
// takes both once the movie shows (the player's queue then has them).
TEST(WindowedRunTest, TheWindowsPointerEventsReachTheStageView) {
  const WindowedReport report = runUntil([](int64_t pass) {
    if (pass != 30 && pass != 31) return;
    SDL_Event event{};
    event.type = pass == 30 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = 100;
    event.button.y = 50;
    SDL_PushEvent(&event);
    if (pass == 31) pushQuit();
  });
  EXPECT_EQ(report.touchEvents, 2);
  EXPECT_EQ(report.terminations, 1);
}

// The X window of the run's one SDL window; 0 when there is none.
unsigned long xWindowOfTheRun() {
  for (uint32_t id = 1; id < 64; ++id) {
    SDL_Window* window = SDL_GetWindowFromID(id);
    if (!window) continue;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11) return info.info.x11.window;
  }
  return 0;
}

// The run's one SDL window (none before it shows).
SDL_Window* windowOfTheRun() {
  for (uint32_t id = 1; id < 64; ++id)
    if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
  return nullptr;
}

// The window's contents, read back from the X server into a PNG file;
// false when there is no window yet or the read fails.
bool readBackWindow(const std::string& path) {
  const unsigned long window = xWindowOfTheRun();
  const std::string command = "import -window " + std::to_string(window) + " '" + path + "' 2>/dev/null";
  return window != 0 && std::system(command.c_str()) == 0;
}

// The movie written into the folder under the name; its path.
std::string writtenMovie(const std::string& folder, const std::string& name,
                         const std::vector<uint8_t>& bytes) {
  const std::string path = folder + "/" + name;
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

TEST(WindowedRunTest, TheWindowShowsAlignedRectanglesExactlyAsRsvgConvertDrawsThem) {
  const std::string folder = player::test::makeTestFolder("windowed-rects");
  const std::string movie = writtenMovie(folder, "rects.swf", host::test::alignedRectsMovie());
  const std::string reference = folder + "/reference.png";
  ASSERT_TRUE(host::test::drawAlignedRectsReference(PLUMO_RSVG_CONVERT, reference));
  // The window is read back every few passes once the movie has had time
  // to show its frame; the run ends at the first exact match or gives up.
  int64_t apart = -1;
  const WindowedReport report = runUntil(
      [&](int64_t pass) {
        if (pass % 10 != 0) return;
        if (apart == 0 || pass >= 400) return pushQuit();
        if (pass < 20) return;
        const std::string shown = folder + "/shown.png";
        if (readBackWindow(shown)) apart = host::test::pixelsApart(shown, reference);
      },
      movie);
  EXPECT_EQ(apart, 0) << "pixels apart in the last read-back, " << folder;
  EXPECT_EQ(report.terminations, 1);
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

// On a still stage the window draws no frames; an expose (the window lost
// its pixels) shows the last frame again without drawing a new one.
TEST(WindowedRunTest, AStillStageDrawsNothingAndAnExposeRepaintsTheLastFrame) {
  const std::string folder = player::test::makeTestFolder("windowed-still");
  const std::string movie = writtenMovie(folder, "rects.swf", host::test::alignedRectsMovie());
  WindowedReport seen;
  int32_t drawnWhenStill = -1, repaintsBefore = -1;
  const shell::ZVAppDescriptor descriptor(shell::PlistValue::dictionary(), "/nonexistent");
  std::string error;
  runWindowed(
      {movie}, {"/bin/plumo"}, descriptor, std::nullopt, "/nonexistent", &error,
      [&](int64_t pass) {
        if (pass == 60) drawnWhenStill = seen.framesDrawn;
        if (pass == 99) repaintsBefore = seen.repaints;
        if (pass == 100) pushWindowEvent(SDL_WINDOWEVENT_EXPOSED);
        if (pass == 140) pushQuit();
      },
      &seen);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_GE(drawnWhenStill, 1) << "the movie's frame was drawn";
  EXPECT_EQ(seen.framesDrawn, drawnWhenStill) << "frames drawn on a still stage";
  EXPECT_EQ(seen.repaints, repaintsBefore + 1);
  EXPECT_EQ(seen.launchImageRemovals, 1) << "the loaded stage takes the launch image away once";
  EXPECT_EQ(seen.terminations, 1);
  std::filesystem::remove_all(folder);
}

// A classic input field over the whole window: a click on it binds the
// native editor, so SDL's text input comes on; the text typed then is the
// editor's (not the stage view's), and the quit after it ends the run.
// The window's darkness: the mean of its grey levels read back from the X
// server, in millionths of white below white; -1 when it cannot be read.
double windowDarkness(const std::string& folder) {
  const unsigned long window = xWindowOfTheRun();
  if (window == 0) return -1;
  const std::string shown = folder + "/shown.png";
  const std::string grab = "import -window " + std::to_string(window) + " '" + shown + "' 2>/dev/null";
  if (std::system(grab.c_str()) != 0) return -1;
  const std::string measure =
      "convert '" + shown + "' -colorspace gray -format '%[fx:(1-mean)*1000000]' info:";
  FILE* out = popen(measure.c_str(), "r");
  if (!out) return -1;
  double darkness = -1;
  if (std::fscanf(out, "%lf", &darkness) != 1) darkness = -1;
  pclose(out);
  return darkness;
}

// A click on the field turns the window's text input on; the editor shown
// over the field draws its text, and what is typed then shows too: the
// window darkens by the typed letters.
// An input field of 300 x 200 at the stage's (10, 10), in a device font,
// in a movie of the version, written into the folder; its path.
std::string fieldMovie(const std::string& folder, int version = 8) {
  moviewriter::Movie m(version, moviewriter::Rect{0, 320 * 20, 0, 480 * 20}, 24.0);
  moviewriter::FontDef arial;  // a device font: a name and no glyphs
  arial.name = "Arial";
  m.add(moviewriter::defineFont2(2, arial, 2));
  moviewriter::EditTextDef def;
  def.bounds = {0, 300 * 20, 0, 200 * 20};
  def.text = "type here";
  def.fontId = 2;
  def.height = 400;
  m.add(moviewriter::defineEditText(1, def));
  m.frame().place(1, 1).at(200, 200);
  m.showFrame();
  return writtenMovie(folder, "field.swf", m.fws());
}

TEST(WindowedRunTest, AClickedInputFieldTakesTheWindowsTextInput) {
  const std::string folder = player::test::makeTestFolder("windowed-text");
  const std::string movie = fieldMovie(folder);
  int64_t activeAt = -1, typedAt = -1;
  bool inputBeforeClick = true;
  double before = -1, after = -1;
  const WindowedReport report = runUntil(
      [&](int64_t pass) {
        if (pass == 29) inputBeforeClick = SDL_IsTextInputActive();
        if (pass == 30 || pass == 31) {
          SDL_Event event{};
          event.type = pass == 30 ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
          event.button.button = SDL_BUTTON_LEFT;
          event.button.x = 60;
          event.button.y = 40;
          SDL_PushEvent(&event);
        }
        if (pass > 31 && activeAt < 0 && SDL_IsTextInputActive()) activeAt = pass;
        if (activeAt >= 0 && pass == activeAt + 20) {
          before = windowDarkness(folder);
          SDL_Event typed{};
          typed.type = SDL_TEXTINPUT;
          std::strncpy(typed.text.text, "WW", sizeof typed.text.text - 1);
          SDL_PushEvent(&typed);
          typedAt = pass;
        }
        if (typedAt >= 0 && pass == typedAt + 20) after = windowDarkness(folder);
        if ((typedAt >= 0 && pass == typedAt + 21) || pass == 400) pushQuit();
      },
      movie);
  EXPECT_FALSE(inputBeforeClick);
  EXPECT_GT(activeAt, 31) << "text input came on after the click";
  EXPECT_EQ(report.textEditEvents, 1);
  EXPECT_EQ(report.touchEvents, 2);
  EXPECT_EQ(report.terminations, 1);
  EXPECT_GT(before, 500) << "the editor shows the field's text";
  EXPECT_GT(after, before + 300) << "and the typed letters after it";
  std::filesystem::remove_all(folder);
}

// An auto-orienting application turned to landscape with Control+Alt+3:
// the window shows the turned stage a quarter turn clockwise, and the left
// button pressed at the window point where the turn shows the headless
// press's stage point holds the button under it, which the window then
// shows blue there (red before the press).
TEST(WindowedRunTest, APressOnATurnedStageHoldsTheButtonTheTurnShowsThere) {
  const std::string folder = player::test::makeTestFolder("windowed-turned");
  const std::string movie = writtenMovie(folder, "button.swf", host::test::turnedButtonMovie());
  shell::PlistValue info = shell::PlistValue::dictionary();
  info.set("ZVAutoOrients", shell::PlistValue::boolean(true));
  const shell::ZVAppDescriptor descriptor(info, "/nonexistent");
  const std::string shown = folder + "/shown.png";
  // The window's pixel at the press point, read back from the X server.
  auto windowPixel = [&] {
    if (!readBackWindow(shown)) return std::string();
    return host::test::pixelHex(PLUMO_MAGICK_CONVERT, shown, host::test::kWindowX, host::test::kWindowY);
  };
  std::string beforePress, held;
  int64_t pressedAt = -1;
  WindowedReport report;
  std::string error;
  runWindowed(
      {movie}, {"/bin/plumo"}, descriptor, std::nullopt, "/nonexistent", &error,
      [&](int64_t pass) {
        if (pass == 30) {
          SDL_Event turn{};
          turn.type = SDL_KEYDOWN;
          turn.key.keysym.sym = SDLK_3;
          turn.key.keysym.mod = KMOD_LCTRL | KMOD_LALT;
          SDL_PushEvent(&turn);
        }
        // The turn runs its two halves; the window shows the turned stage
        // (red under the point) before the press.
        if (pressedAt < 0 && pass > 30 && pass % 10 == 0) {
          beforePress = windowPixel();
          if (beforePress == "FF0000" || pass >= 400) {
            SDL_Event press{};
            press.type = SDL_MOUSEBUTTONDOWN;
            press.button.button = SDL_BUTTON_LEFT;
            press.button.x = host::test::kWindowX;
            press.button.y = host::test::kWindowY;
            SDL_PushEvent(&press);
            pressedAt = pass;
          }
        }
        if (pressedAt >= 0 && pass > pressedAt && pass % 10 == 0) {
          held = windowPixel();
          if (held == "0000FF" || pass >= pressedAt + 300) pushQuit();
        }
      },
      &report);
  EXPECT_TRUE(error.empty()) << error;
  EXPECT_EQ(beforePress, "FF0000") << "the turned button under the point before the press, " << folder;
  EXPECT_EQ(held, "0000FF") << "the held button under the point, " << folder;
  EXPECT_EQ(report.terminations, 1);
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

// The full-screen movie (host/tests' ViewPlayMovies.h) in the window:
// its square as the full-screen source rectangle, then full screen, as the
// stage's fullScreenSourceRect and displayState do it; the window, read
// back from the X server, shows the square over the window's width from
// row 80 to 400 and black bars above and below it.
TEST(WindowedRunTest, FullScreenShowsTheSourceRectangleBetweenBars) {
  const std::string folder = player::test::makeTestFolder("windowed-full-screen");
  const std::string movie = writtenMovie(folder, "full.swf", host::test::fullScreenMovie());
  const std::string shown = folder + "/shown.png";
  std::vector<std::string> seen;
  const std::vector<std::string> wanted = {"000000", "FF0000", "FF0000", "000000"};
  const int32_t rows[] = {host::test::kBarHeight / 2, host::test::kBarHeight + 2,
                          480 - host::test::kBarHeight - 2, 480 - host::test::kBarHeight / 2};
  WindowedReport report;
  runUntil(
      [&](int64_t pass) {
        if (pass == 30 && report.shown && report.shown->rootViewController()) {
          const int32_t side = host::test::kSourceSide;
          report.shown->usePlayer([&](CorePlayer& p) {
            p.stage().setFullScreenSourceRect({0, side, 0, side});
          });
          report.shown->rootViewController()->setFullScreen(true);
        }
        if (pass <= 30 || pass % 10 != 0) return;
        seen.clear();
        if (readBackWindow(shown)) {
          for (int32_t y : rows) seen.push_back(host::test::pixelHex(PLUMO_MAGICK_CONVERT, shown, 160, y));
        }
        if (seen == wanted || pass >= 400) pushQuit();
      },
      movie, &report);
  EXPECT_EQ(seen, wanted) << "a bar, the square's top and bottom rows, a bar; " << folder;
  EXPECT_EQ(report.terminations, 1);
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

// The touch points the player holds, as their stage points (twips), by id.
using StagePoints = std::vector<std::pair<int32_t, int32_t>>;
StagePoints heldTouchPoints(CorePlayer& player) {
  StagePoints points;
  for (int32_t id = 0; id < 16; ++id) {
    if (const player::PointerInput::TouchPointState* state = player.pointer().touchPoint(id)) {
      const player::SPOINT at = player::touchStagePoint(state->touch);
      points.emplace_back(at.x, at.y);
    }
  }
  return points;
}

// A movie of the application's document class on a 320 x 480 stage (a
// script object at every point of the stage, so the player keeps the
// touches), written into the folder; its path.
std::string touchesMovie(const std::string& folder) {
  moviewriter::Movie m(10, moviewriter::Rect{0, 320 * 20, 0, 480 * 20}, 24.0);
  host::test::addApplicationDocument(m);
  m.showFrame();
  m.showFrame();
  return writtenMovie(folder, "touches.swf", m.fws());
}

// The application document's movie, its stage in the
// touch-point input mode with a touch listener: Control held, the left button pressed at the
// window's (160, 240) and dragged to (100, 200) makes two touch points in
// the player, the mouse's at the pointer and the second finger opposite it
// around the press, at (220, 280); the release ends both.
TEST(WindowedRunTest, AControlDragReachesThePlayerAsTwoTouchPointsMirroredAroundThePress) {
  const std::string folder = player::test::makeTestFolder("windowed-two-fingers");
  const std::string movie = touchesMovie(folder);
  auto mouse = [](uint32_t type, int32_t x, int32_t y) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.state = SDL_BUTTON_LMASK;
      event.motion.x = x;
      event.motion.y = y;
    } else {
      event.button.button = SDL_BUTTON_LEFT;
      event.button.x = x;
      event.button.y = y;
    }
    SDL_PushEvent(&event);
  };
  StagePoints held, afterRelease{{-1, -1}};
  int64_t pressedAt = -1, releasedAt = -1;
  WindowedReport report;
  runUntil(
      [&](int64_t pass) {
        if (pressedAt < 0 && pass >= 30 && report.shown) {
          report.shown->usePlayer([](CorePlayer& p) {
            p.stage().setInputMode(1);
            p.displayList()->countTouchListener(true);  // as a script's touchBegin listener counts
          });
          SDL_SetModState(KMOD_LCTRL);
          mouse(SDL_MOUSEBUTTONDOWN, 160, 240);
          mouse(SDL_MOUSEMOTION, 100, 200);
          pressedAt = pass;
        }
        if (pressedAt >= 0 && releasedAt < 0 && pass > pressedAt && pass % 5 == 0) {
          report.shown->usePlayer([&](CorePlayer& p) { held = heldTouchPoints(p); });
          if (held.size() == 2 || pass >= pressedAt + 200) {
            mouse(SDL_MOUSEBUTTONUP, 100, 200);
            SDL_SetModState(KMOD_NONE);
            releasedAt = pass;
          }
        }
        if (releasedAt >= 0 && pass > releasedAt && pass % 5 == 0) {
          report.shown->usePlayer([&](CorePlayer& p) { afterRelease = heldTouchPoints(p); });
          if (afterRelease.empty() || pass >= releasedAt + 200) pushQuit();
        }
        if (pass >= 800) pushQuit();
      },
      movie, &report);
  EXPECT_EQ(held, (StagePoints{{100 * 20, 200 * 20}, {220 * 20, 280 * 20}}))
      << "the mouse's touch point and the second finger's, in twips";
  EXPECT_EQ(afterRelease, StagePoints{}) << "the release ends both";
  EXPECT_EQ(report.touchEvents, 3);
  EXPECT_EQ(report.terminations, 1);
  std::filesystem::remove_all(folder);
}

// The window resized to 480 x 480 lays the 320 x 480 stage out by the
// movie's scale mode: shown whole (the default) it stands unscaled between
// bars 80 wide, so a press at the window's (100, 200) is a touch at the
// stage's (20, 200); with no scale and aligned top left the stage stays at
// the window's origin and the press is at the stage's (100, 200). The
// touch point the player holds is in stage twips, taken there through the
// stage's fit alone.
TEST(WindowedRunTest, AResizedWindowFitsTheStageByItsScaleModeAndThePointerFollowsTheFit) {
  const std::string folder = player::test::makeTestFolder("windowed-resized");
  const std::string movie = touchesMovie(folder);
  const struct {
    const char* mode;
    uint32_t layout;
    StagePoints held;
  } cases[] = {{"show all", player::kShowAll, {{20 * 20, 200 * 20}}},
               {"no scale, top left",
                player::kNoScale | player::kAlignTop | player::kAlignLeft,
                {{100 * 20, 200 * 20}}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    StagePoints held;
    int64_t resizedAt = -1, pressedAt = -1;
    float contentWidth = 0;
    WindowedReport report;
    runUntil(
        [&](int64_t pass) {
          if (resizedAt < 0 && pass >= 30 && report.shown) {
            report.shown->usePlayer([&](CorePlayer& p) {
              p.stage().setInputMode(1);
              p.displayList()->countTouchListener(true);
              p.displayList()->m_scaleModeAndAlign = c.layout;
            });
            SDL_SetWindowSize(windowOfTheRun(), 480, 480);
            resizedAt = pass;
          }
          if (resizedAt >= 0 && pressedAt < 0 && pass > resizedAt) {
            contentWidth = report.shown->stageView()->transform().contentWidth();
            if (contentWidth == 480 || pass >= resizedAt + 200) {
              SDL_Event press{};
              press.type = SDL_MOUSEBUTTONDOWN;
              press.button.button = SDL_BUTTON_LEFT;
              press.button.x = 100;
              press.button.y = 200;
              SDL_PushEvent(&press);
              pressedAt = pass;
            }
          }
          if (pressedAt >= 0 && pass > pressedAt && pass % 5 == 0) {
            report.shown->usePlayer([&](CorePlayer& p) { held = heldTouchPoints(p); });
            if (held.size() == 1 || pass >= pressedAt + 200) pushQuit();
          }
          if (pass >= 800) pushQuit();
        },
        movie, &report);
    EXPECT_EQ(contentWidth, 480) << "the stage laid out into the new size";
    EXPECT_EQ(held, c.held) << "the press's touch point, in stage twips";
    EXPECT_EQ(report.terminations, 1);
  }
  std::filesystem::remove_all(folder);
}

// The native editor bound by a click on the field stands over the field
// where the window shows it: in a window resized to 480 x 480 the stage
// stands between bars 80 wide, and so does the editor's frame, 80 to the
// right of where it stands in the window of the stage's own size.
TEST(WindowedRunTest, TheEditorStandsOverTheFieldOfAResizedWindowsStage) {
  const std::string folder = player::test::makeTestFolder("windowed-resized-text");
  // Version 10: the field's rectangle is taken from twips (older movies'
  // editors take the twips as points).
  const std::string movie = fieldMovie(folder, 10);
  std::vector<float> editorX;
  for (const int32_t width : {320, 480}) {
    SCOPED_TRACE(width);
    const int32_t bar = (width - 320) / 2;
    int64_t resizedAt = -1, clickedAt = -1;
    float x = -1;
    WindowedReport report;
    runUntil(
        [&](int64_t pass) {
          if (resizedAt < 0 && pass >= 30 && report.shown) {
            SDL_SetWindowSize(windowOfTheRun(), width, 480);
            resizedAt = pass;
          }
          const bool laidOut =
              resizedAt >= 0 && report.shown->stageView()->transform().contentWidth() == width;
          if (clickedAt < 0 && (laidOut || (resizedAt >= 0 && pass >= resizedAt + 200))) {
            for (const uint32_t type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
              SDL_Event event{};
              event.type = type;
              event.button.button = SDL_BUTTON_LEFT;
              event.button.x = bar + 60;
              event.button.y = 40;
              SDL_PushEvent(&event);
            }
            clickedAt = pass;
          }
          if (clickedAt >= 0 && pass > clickedAt && SDL_IsTextInputActive()) {
            x = report.shown->textEditController()->editor().frame.frame.x;
            pushQuit();
          }
          if (pass >= 600) pushQuit();
        },
        movie, &report);
    EXPECT_GE(x, 0) << "the click bound the editor";
    editorX.push_back(x - float(bar));
  }
  ASSERT_EQ(editorX.size(), 2u);
  EXPECT_FLOAT_EQ(editorX[1], editorX[0]) << "the frame's x less the bar, at each width";
  std::filesystem::remove_all(folder);
}

// A further window (opened natively: no script of this platform opens one)
// has an SDL window of its own, which shows its frames; that window's close
// closes the further window, whose list and SDL window go, and leaves the
// application running, its first window open.
TEST(WindowedRunTest, AFurtherWindowHasAnSdlWindowOfItsOwnUntilItsClose) {
  WindowedReport report;
  gc::RCObject* held[2] = {nullptr, nullptr};  // the counts the first and the further NativeWindow hold
  int64_t openedAt = -1, closedAt = -1;
  uint32_t furtherId = 0;
  int32_t listsAfterClose = -1;
  bool furtherWindowGone = false;
  runUntil(
      [&](int64_t pass) {
        if (openedAt < 0 && pass >= 30 && report.shown) {
          openedAt = pass;
          report.shown->usePlayer([&](CorePlayer& core) {
            player::DisplayList* lists[2] = {core.currentWindow().displayList(),
                                             core.currentWindow().openWindowList(core)};
            for (int i = 0; i < 2; ++i) {
              ASSERT_NE(lists[i], nullptr);
              coreplayer::Window* window = core.windows().newWindow(core, core.displays().stageView(lists[i]),
                                                                    player::CurrentWindow::forgetClosed);
              ASSERT_NE(window, nullptr);
              gc::rcSlotAssignPlain(&held[i], window);
            }
          });
        }
        if (openedAt >= 0 && closedAt < 0 && report.furtherFramesDrawn > 0) {
          closedAt = pass;
          EXPECT_EQ(report.furtherWindows, 1);
          for (uint32_t id = 1; id < 64; ++id)
            if (SDL_GetWindowFromID(id)) furtherId = id;  // the newest window is the further one
          SDL_Event event{};
          event.type = SDL_WINDOWEVENT;
          event.window.event = SDL_WINDOWEVENT_CLOSE;
          event.window.windowID = furtherId;
          SDL_PushEvent(&event);
        }
        if (closedAt >= 0 && report.furtherWindows == 0 && listsAfterClose < 0) {
          furtherWindowGone = SDL_GetWindowFromID(furtherId) == nullptr;
          report.shown->usePlayer([&](CorePlayer& core) {
            listsAfterClose = 0;
            core.parts().state.forEachDisplayList([&](player::DisplayList*) { ++listsAfterClose; });
            gc::releaseRCPointer(&held[0]);
            gc::releaseRCPointer(&held[1]);
          });
          EXPECT_EQ(report.terminations, 0) << "the further window's close ended the application";
          pushQuit();
        }
        if (pass == 2000) pushQuit();
      },
      "", &report);
  ASSERT_GE(closedAt, 0) << "the further window showed no frame";
  EXPECT_GT(furtherId, 1u);
  EXPECT_EQ(listsAfterClose, 1) << "the closed window's list stayed";
  EXPECT_TRUE(furtherWindowGone);
  EXPECT_EQ(report.terminations, 1);
}

}  // namespace
}  // namespace plumosdl::test
