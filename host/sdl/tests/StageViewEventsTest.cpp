// The window's pointer events on the stage view, through SDL's own event
// queue on the virtual display: the left button and a finger become the
// stage view's touches, and a gesture of the input script's records gives
// the same queue as the same gesture of SDL events.
#include "host/sdl/StageViewEvents.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/InputScript.h"

namespace plumosdl::test {
namespace {

using Lines = std::vector<std::string>;

class RecordingInput final : public host::StageViewInput {
 public:
  void postMouseEvent(host::MouseInputKind kind, float x, float y) override {
    lines.push_back("mouse " + std::to_string(int32_t(kind)) + " " + std::to_string(int(x)) + " " +
                    std::to_string(int(y)));
  }
  void postTouchEvent(const player::TouchEventInfo& touch) override {
    lines.push_back("touch " + std::to_string(touch.touchPointId) + " " + std::to_string(touch.phase) +
                    (touch.primary ? " primary " : " ") + std::to_string(int(touch.x)) + " " +
                    std::to_string(int(touch.y)));
  }
  Lines lines;
};

class StageViewEventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(sdl.open(&error)) << error;
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
    window = SDL_CreateWindow("stage view", 0, 0, 320, 480, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    view.setContentSize(320, 480);
    fitStageViewToWindow(sdl, window, nullptr, view);
  }
  void TearDown() override {
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
  }
  void pushButton(uint32_t type, int32_t x, int32_t y, uint32_t which = 0) {
    SDL_Event event{};
    event.type = type;
    event.button.which = which;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = x;
    event.button.y = y;
    SDL_PushEvent(&event);
  }
  void pushMotion(int32_t x, int32_t y, uint32_t state) {
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.state = state;
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
  }
  void pushFinger(uint32_t type, SDL_FingerID id, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = id;
    event.tfinger.x = x;
    event.tfinger.y = y;
    SDL_PushEvent(&event);
  }
  // Every queued event through the stage view, with the modifiers and the
  // mirrored finger; how many were pointer events.
  int32_t deliverQueued(SDL_Keymod mods = KMOD_NONE) {
    int32_t delivered = 0;
    SDL_Event event;
    while (SDL_PollEvent(&event))
      delivered += deliverToStageView(sdl, event, window, view, &mirror, mods) ? 1 : 0;
    return delivered;
  }
  platform::sdl::SdlLibrary sdl;
  MirroredFinger mirror;

  SDL_Window* window = nullptr;
  RecordingInput input;
  host::ZVStageView view{&input, nullptr};
};

TEST_F(StageViewEventsTest, TheSdlEventsAndTheInputScriptGiveOneQueue) {
  pushMotion(5, 5, 0);  // a move with no button held hovers: a mouse move and no touch
  pushButton(SDL_MOUSEBUTTONDOWN, 100, 50);
  pushMotion(110, 60, SDL_BUTTON_LMASK);
  pushButton(SDL_MOUSEBUTTONUP, 110, 60);
  pushMotion(120, 70, 0);
  EXPECT_EQ(deliverQueued(), 5);
  const Lines fromSdl = std::exchange(input.lines, {});

  plumohost::InputScript script;
  std::string error;
  ASSERT_TRUE(
      plumohost::InputScript::parse("0 move 5 5\n5 down 100 50\n10 move 110 60\n20 up 110 60\n"
                                    "30 move 120 70\n",
                                    &script, &error))
      << error;
  for (const plumohost::InputRecord& record : script.records)
    EXPECT_TRUE(plumohost::InputScript::deliverPointer(record, view));
  EXPECT_EQ(fromSdl, (Lines{"mouse 2 5 5", "mouse 0 100 50", "touch 0 1 primary 100 50", "mouse 2 110 60",
                            "touch 0 0 primary 110 60", "mouse 1 110 60", "touch 0 2 primary 110 60",
                            "mouse 2 120 70"}));
  // The script's gesture is the next touch of the process: only the id differs.
  EXPECT_EQ(input.lines, (Lines{"mouse 2 5 5", "mouse 0 100 50", "touch 1 1 primary 100 50", "mouse 2 110 60",
                                "touch 1 0 primary 110 60", "mouse 1 110 60", "touch 1 2 primary 110 60",
                                "mouse 2 120 70"}));
}

// A pointer that leaves the window moves off the stage, so what it was
// over rolls out; a hover while the button is held is no second move.
TEST_F(StageViewEventsTest, LeavingTheWindowMovesThePointerOffTheStage) {
  pushMotion(30, 40, 0);
  SDL_Event leave{};
  leave.type = SDL_WINDOWEVENT;
  leave.window.event = SDL_WINDOWEVENT_LEAVE;
  SDL_PushEvent(&leave);
  EXPECT_EQ(deliverQueued(), 2);
  EXPECT_EQ(input.lines, (Lines{"mouse 2 30 40", "mouse 2 -1 -1"}));
  input.lines.clear();
  const host::TouchSample held{host::kMouseTouchSource, 10, 10, 0};
  view.touchesBegan(std::span<const host::TouchSample>(&held, 1));
  view.pointerHovered({host::kMouseTouchSource, 20, 20, 1});
  EXPECT_EQ(input.lines, (Lines{"mouse 0 10 10", "touch 0 1 primary 10 10"}));
}

TEST_F(StageViewEventsTest, FingersAreTouchesOfTheirOwnAndTheirMouseEventsAreSkipped) {
  pushFinger(SDL_FINGERDOWN, 9, 0.5f, 0.25f);
  pushButton(SDL_MOUSEBUTTONDOWN, 160, 120, SDL_TOUCH_MOUSEID);  // SDL's copy of the finger
  pushFinger(SDL_FINGERDOWN, 4, 0.25f, 0.5f);
  pushFinger(SDL_FINGERUP, 9, 0.5f, 0.25f);
  pushFinger(SDL_FINGERUP, 4, 0.25f, 0.5f);
  EXPECT_EQ(deliverQueued(), 4);
  EXPECT_EQ(input.lines, (Lines{"mouse 0 160 120", "touch 0 1 primary 160 120", "touch 1 1 80 240",
                                "mouse 1 160 120", "touch 0 2 primary 160 120", "touch 1 2 80 240"}));
}

// Ctrl + drag: a second finger begins at the press point, moves opposite
// the pointer around it and lifts with the button; a press without Ctrl
// brings none, and Ctrl let go during the drag keeps the one brought.
TEST_F(StageViewEventsTest, ACtrlDragBringsASecondFingerMirroredAroundThePress) {
  pushButton(SDL_MOUSEBUTTONDOWN, 100, 200);
  pushMotion(140, 230, SDL_BUTTON_LMASK);
  pushButton(SDL_MOUSEBUTTONUP, 140, 230);
  EXPECT_EQ(deliverQueued(KMOD_LCTRL), 3);
  EXPECT_EQ(input.lines, (Lines{"mouse 0 100 200", "touch 0 1 primary 100 200", "touch 1 1 100 200",
                                "mouse 2 140 230", "touch 0 0 primary 140 230", "touch 1 0 60 170",
                                "mouse 1 140 230", "touch 0 2 primary 140 230", "touch 1 2 60 170"}));
  EXPECT_FALSE(mirror.held);
  input.lines.clear();
  pushButton(SDL_MOUSEBUTTONDOWN, 10, 20);
  pushButton(SDL_MOUSEBUTTONUP, 10, 20);
  EXPECT_EQ(deliverQueued(), 2);
  EXPECT_EQ(input.lines,
            (Lines{"mouse 0 10 20", "touch 2 1 primary 10 20", "mouse 1 10 20", "touch 2 2 primary 10 20"}));
}

}  // namespace
}  // namespace plumosdl::test
