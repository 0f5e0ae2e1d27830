// The windowed program on a virtual display (the test runs under
// xvfb-run): the application runs in its window until SIGTERM, a close of
// the window or SDL_QUIT ends it, once, with the status 0; focus lost and
// gained reach the player's activation.
#include "host/sdl/WindowedRun.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <string>

#include "host/shell/PropertyList.h"

namespace plumosdl::test {
namespace {

WindowedReport runUntil(const std::function<void(int64_t pass)>& onPass) {
  const shell::ZVAppDescriptor descriptor(shell::PlistValue::dictionary(), "/nonexistent");
  WindowedReport report;
  std::string error;
  runWindowed({}, {"/bin/plumo"}, descriptor, std::nullopt, "/nonexistent", &error, onPass, &report);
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

}  // namespace
}  // namespace plumosdl::test
