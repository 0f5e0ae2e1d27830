// The stage view's shift above the keyboard: the offset for a rectangle
// inside, above and below the visible part, clamped to the view, and the
// 0.25 s steps on the run loop, a request during one waiting for its end.
#include "host/display/ZVStageViewController.h"

#include <gtest/gtest.h>

#include <cmath>

#include "host/shell/RunLoop.h"

namespace host::test {
namespace {

class ZVStageViewControllerTest : public ::testing::Test {
 protected:
  ZVStageViewControllerTest() : loop(clock), controller(loop) { controller.setViewBoundsHeight(460); }
  void runFor(double seconds) {
    bool reached = false;
    loop.scheduleOnce(seconds, [&] { reached = true; });
    while (!reached) loop.runPass();
  }
  shell::VirtualRunLoopClock clock;
  shell::RunLoop loop;
  ZVStageViewController controller;
};

TEST_F(ZVStageViewControllerTest, Offsets) {
  const ViewRect visible{0, 0, 320, 244};  // above a keyboard of 216
  struct Case {
    ViewRect rect;
    float offset;
  } cases[] = {
      {{10, 100, 200, 30}, 0},                        // inside
      {{10, 230, 200, 30}, 230 - (244 - 30) / 2.0f},  // below: centred
      {{10, -40, 200, 30}, 0},                        // above: a negative offset is none
      {{10, 440, 200, 30}, 460 - 244},                // clamped to the view
      {{10, NAN, 200, 30}, 0},                        // unordered counts as outside, then none
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(controller.scrollOffset(c.rect, visible), c.offset) << c.rect.y;
}

TEST_F(ZVStageViewControllerTest, StepsOnTheRunLoop) {
  const ViewRect visible{0, 0, 320, 244};
  controller.scrollRectIntoView({10, 230, 200, 30}, visible);
  EXPECT_TRUE(controller.isTextFieldTransforming());
  EXPECT_FLOAT_EQ(controller.transform().ty, -123);
  // A request during the step waits for its end; the latest wins.
  controller.scrollRectIntoView({10, 440, 200, 30}, visible);
  controller.scrollRectIntoView({10, 300, 200, 30}, visible);
  EXPECT_FLOAT_EQ(controller.transform().ty, -123);
  EXPECT_FLOAT_EQ(controller.pendingTransform().ty, -193);
  runFor(0.25);
  EXPECT_FLOAT_EQ(controller.transform().ty, -193);
  EXPECT_TRUE(controller.isTextFieldTransforming()) << "the pending transform's own step";
  runFor(0.25);
  EXPECT_FALSE(controller.isTextFieldTransforming()) << "an equal transform ends the chain";

  // A rectangle inside the visible part returns the view to no shift.
  controller.scrollRectIntoView({10, 100, 200, 30}, visible);
  EXPECT_FLOAT_EQ(controller.transform().ty, 0);
  runFor(0.3);
  // The keyboard gone: the bounds as both rectangles.
  controller.scrollRectIntoView({0, 0, 320, 460}, {0, 0, 320, 460});
  EXPECT_FALSE(controller.isTextFieldTransforming()) << "already there: no step";
}

}  // namespace
}  // namespace host::test
