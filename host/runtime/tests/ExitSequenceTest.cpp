// The exit sequence without windows: an exit finishes at once with the
// application's code; after a last window's close, a cancelled "exiting"
// leaves the application running and a later close finishes with the code
// kept; without auto-exit a close finishes nothing, but every close asks
// for a collection. (The runtime's test closes real windows.)
#include "host/runtime/ExitSequence.h"

#include <gtest/gtest.h>

#include <vector>

namespace runtime {
namespace {

struct RecordingHost final : ExitSequence::Host {
  std::vector<coreplayer::Window*> applicationWindows() override { return {}; }
  bool autoExit() override { return autoExits; }
  bool dispatchExiting() override {
    ++exitingEvents;
    return cancels;
  }
  void finishExit(int32_t code) override { finished.push_back(code); }
  void requestCollection() override { ++collections; }
  bool autoExits = true;
  bool cancels = false;
  int32_t exitingEvents = 0;
  int32_t collections = 0;
  std::vector<int32_t> finished;
};

TEST(ExitSequenceTest, WithNoWindowTheExitFinishesAtOnceWithItsCode) {
  RecordingHost host;
  ExitSequence exit(host);
  exit.exitApplication(3);
  EXPECT_EQ(host.finished, std::vector<int32_t>{3});
  EXPECT_EQ(host.exitingEvents, 0) << "no exiting event on this path";
  EXPECT_FALSE(exit.exiting());
}

TEST(ExitSequenceTest, ACancelledExitingEventLeavesTheApplicationRunning) {
  RecordingHost host;
  ExitSequence exit(host);
  host.cancels = true;
  exit.windowClosed();
  EXPECT_EQ(host.exitingEvents, 1);
  EXPECT_TRUE(host.finished.empty());
  EXPECT_FALSE(exit.exiting());
  host.cancels = false;
  exit.windowClosed();
  EXPECT_EQ(host.finished, std::vector<int32_t>{0}) << "a close finishes with the code kept: none given";

  host.autoExits = false;
  exit.windowClosed();
  EXPECT_EQ(host.exitingEvents, 2) << "without auto-exit a close starts nothing";
  EXPECT_EQ(host.collections, 3) << "every close asks the player's collector for a collection";
}

}  // namespace
}  // namespace runtime
