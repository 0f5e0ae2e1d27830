// The stage view's gestures: sequences of touches on a run loop of
// virtual time, each case just below or above a threshold (the two-finger
// window, the swipe's distance and drift, the transform's start distance,
// the rotation's start angle), with the records the view queues.
#include "host/display/StageGestures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "host/display/ZVStageView.h"

namespace host::test {
namespace {

// Virtual time that moves only when the test says so.
class TestClock final : public shell::RunLoopClock {
 public:
  int64_t nowMilliseconds() override { return now; }
  void waitUntil(int64_t) override {}
  void wake() override {}
  int64_t now = 0;
};

std::string number(float value) {
  double rounded = std::round(double(value) * 1000) / 1000;
  if (rounded == 0) rounded = 0;  // no "-0"
  char text[32];
  std::snprintf(text, sizeof text, "%g", rounded);
  return text;
}

// The queue's gestures, one line each: "gestureSwipe 8 @100,100 scale 1 1
// offset 1 0 rotation 0" (the transform values only when the record has
// them; the location in pixels of the stage).
class GestureRecording final : public StageViewInput {
 public:
  void postMouseEvent(MouseInputKind, float, float) override {}
  void postTouchEvent(const player::TouchEventInfo&) override {}
  void postGestureEvent(const player::GestureInfo& g) override {
    std::string line = std::string(g.type) + " " + std::to_string(g.phase) + " @" +
                       number(float(g.location.x)) + "," + number(float(g.location.y));
    if (g.hasTransform)
      line += " scale " + number(g.scaleX) + " " + number(g.scaleY) + " offset " + number(g.offsetX) + " " +
              number(g.offsetY) + " rotation " + number(g.rotation);
    lines.push_back(line);
  }
  std::vector<std::string> lines;
};

enum Kind { kBegin, kMove, kEnd };
struct Step {
  int64_t at;  // milliseconds
  Kind kind;
  std::vector<TouchSample> touches;
};
using Lines = std::vector<std::string>;

TouchSample at(int64_t source, float x, float y) { return {source, x, y, 0}; }

// Two fingers at the given angle of the line from the first to the second
// (0: the first straight above, 90: to its right), radius apart from the
// centre (half a point off the grid, so midpoints truncate clear of it).
std::vector<TouchSample> pair(double degrees, float cx = 200.5f, float cy = 240.5f, double radius = 200) {
  const double a = degrees * M_PI / 180.0;
  const float dx = float(radius * std::sin(a)), dy = float(-radius * std::cos(a));
  return {at(1, cx + dx, cy + dy), at(2, cx - dx, cy - dy)};
}

// A 320 by 480 view showing content of its own size: view points are
// stage pixels.
struct GestureRun {
  TestClock clock;
  shell::RunLoop loop{clock};
  GestureRecording input;
  std::unique_ptr<ZVStageView> view;

  GestureRun(float boundsWidth = 320, float boundsHeight = 480) {
    view = std::make_unique<ZVStageView>(&input, nullptr);
    view->setBounds(boundsWidth, boundsHeight);
    view->setContentSize(320, 480);
    view->setTimers(&loop);
  }
  // Time moves to each step (the timers due by then run first), then the
  // step's touches reach the view; a second after the last, the rest.
  Lines play(const std::vector<Step>& steps) {
    for (const Step& step : steps) {
      advanceTo(step.at);
      std::vector<TouchSample> touches = step.touches;
      for (TouchSample& touch : touches) touch.time = uint32_t(step.at);
      if (step.kind == kBegin) view->touchesBegan(touches);
      if (step.kind == kMove) view->touchesMoved(touches);
      if (step.kind == kEnd) view->touchesEnded(touches);
    }
    advanceTo(clock.now + 1000);
    return input.lines;
  }
  void advanceTo(int64_t ms) {
    clock.now = ms;
    loop.runPass();
  }
};

struct Case {
  const char* name;
  std::vector<Step> steps;
  Lines expected;
};

void runCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    GestureRun run;
    EXPECT_EQ(run.play(c.steps), c.expected) << c.name;
    EXPECT_EQ(run.view->trackedTouches(), 0u) << c.name;
    EXPECT_EQ(run.view->gestures().currentTransformGesture(), kTransformGestureNull) << c.name;
  }
}

TEST(StageGesturesTest, TwoFingerTapsAndPressAndTapByTheHalfSecondWindow) {
  const auto one = [](float x) { return std::vector<TouchSample>{at(1, x, 100)}; };
  const auto two = [](float x) { return std::vector<TouchSample>{at(2, x, 100)}; };
  const std::vector<Case> cases = {
      {"both down and up together",
       {{0, kBegin, {at(1, 100, 100), at(2, 141, 100)}}, {100, kEnd, {at(1, 100, 100), at(2, 141, 100)}}},
       {"gestureTwoFingerTap 8 @120,100"}},
      {"the second lifts 499 ms after the first",
       {{0, kBegin, one(100)}, {10, kBegin, two(140)}, {100, kEnd, one(100)}, {599, kEnd, two(140)}},
       {"gestureTwoFingerTap 8 @120,100"}},
      {"the second stays 500 ms after the first lifted",
       {{0, kBegin, one(100)}, {10, kBegin, two(140)}, {100, kEnd, two(140)}, {600, kEnd, one(100)}},
       {"gesturePressAndTap 2 @120,100", "gesturePressAndTap 4 @120,100"}},
      {"a lone finger lifted within the window", {{0, kBegin, one(100)}, {100, kEnd, one(100)}}, {}},
      {"a lone finger held past the window", {{0, kBegin, one(100)}, {900, kEnd, one(100)}}, {}},
      // Where the fingers went down counts, not where they lifted.
      {"the tap is placed where they touched down",
       {{0, kBegin, {at(1, 100, 100), at(2, 140, 200)}},
        {50, kMove, {at(1, 110, 100)}},
        {100, kEnd, {at(1, 110, 100), at(2, 140, 200)}}},
       {"gestureTwoFingerTap 8 @120,150"}},
  };
  runCases(cases);
}

TEST(StageGesturesTest, SwipesAtFiftyPointsWithTwelveOfDrift) {
  const auto start = [] { return Step{0, kBegin, {at(1, 100, 100)}}; };
  const auto moveTo = [](float x, float y) { return Step{50, kMove, {at(1, x, y)}}; };
  const auto lift = [](float x, float y) { return Step{100, kEnd, {at(1, x, y)}}; };
  const std::vector<Case> cases = {
      {"right 50.0, drift 12.0",
       {start(), moveTo(150, 112), lift(150, 112)},
       {"gestureSwipe 8 @100,100 scale 1 1 offset 1 0 rotation 0"}},
      {"right 49.9", {start(), moveTo(149.9f, 112), lift(149.9f, 112)}, {}},
      {"right 50, drift 12.1", {start(), moveTo(150, 112.1f), lift(150, 112.1f)}, {}},
      {"left 60",
       {start(), moveTo(40, 95), lift(40, 95)},
       {"gestureSwipe 8 @100,100 scale 1 1 offset -1 0 rotation 0"}},
      {"up 50, drift 12",
       {start(), moveTo(88, 50), lift(88, 50)},
       {"gestureSwipe 8 @100,100 scale 1 1 offset 0 -1 rotation 0"}},
      {"down 80",
       {start(), moveTo(100, 180), lift(100, 180)},
       {"gestureSwipe 8 @100,100 scale 1 1 offset 0 1 rotation 0"}},
      {"one swipe a sequence",
       {start(),
        moveTo(150, 100),
        {60, kMove, {at(1, 250, 100)}},
        {70, kMove, {at(1, 250, 200)}},
        lift(250, 200)},
       {"gestureSwipe 8 @100,100 scale 1 1 offset 1 0 rotation 0"}},
      {"a second finger disarms it",
       {start(),
        {10, kBegin, {at(2, 300, 300)}},
        {20, kEnd, {at(2, 300, 300)}},
        moveTo(160, 100),
        lift(160, 100)},
       {"gestureTwoFingerTap 8 @200,200"}},
  };
  runCases(cases);
}

TEST(StageGesturesTest, ZoomAndPanBeginAboveTwentyPointsAndReportChanges) {
  const std::vector<Case> cases = {
      {"apart by 20.0 each: no gesture yet",
       {{0, kBegin, {at(1, 100, 200), at(2, 200, 200)}},
        {50, kMove, {at(1, 80, 200), at(2, 220, 200)}},
        {100, kEnd, {at(1, 80, 200), at(2, 220, 200)}}},
       {"gestureTwoFingerTap 8 @150,200"}},
      // The end leaves the timer of the first lift running: a press-and-tap
      // follows half a second later.
      {"apart: a zoom with one plus the change of the ratio",
       {{0, kBegin, {at(1, 100, 200), at(2, 200, 200)}},
        {50, kMove, {at(1, 79.5f, 200), at(2, 220.5f, 200)}},
        {60, kMove, {at(1, 50, 200), at(2, 250, 200)}},
        {70, kMove, {at(1, 25, 200), at(2, 275, 200)}},
        {100, kEnd, {at(1, 25, 210)}},
        {150, kEnd, {at(2, 275, 200)}}},
       {"gestureZoom 2 @150,200 scale 1 1 offset 0 0 rotation 0",
        "gestureZoom 1 @150,200 scale 2 2 offset 0 0 rotation 0",
        "gestureZoom 1 @150,200 scale 1.5 1.5 offset 0 0 rotation 0",
        "gestureZoom 4 @150,205 scale 1 1 offset 0 0 rotation 0", "gesturePressAndTap 2 @150,200",
        "gesturePressAndTap 4 @150,200"}},
      {"together: a pan, its offsets the change since the last",
       {{0, kBegin, {at(1, 100, 200), at(2, 200, 200)}},
        {50, kMove, {at(1, 125, 200), at(2, 230, 200)}},
        {60, kMove, {at(1, 140, 200), at(2, 240, 200)}},
        {100, kEnd, {at(1, 150, 210), at(2, 240, 200)}}},
       {"gesturePan 2 @150,200 scale 1 1 offset 30 0 rotation 0",
        "gesturePan 1 @150,200 scale 1 1 offset 10 0 rotation 0",
        "gesturePan 4 @195,205 scale 1 1 offset 10 10 rotation 0", "gesturePressAndTap 2 @150,200",
        "gesturePressAndTap 4 @150,200"}},
      {"left and up together: the larger movement in the first finger's direction",
       {{0, kBegin, {at(1, 100, 200), at(2, 200, 200)}},
        {50, kMove, {at(1, 79, 180), at(2, 170, 180)}},
        {100, kEnd, {at(1, 79, 180), at(2, 170, 180)}}},
       {"gesturePan 2 @150,200 scale 1 1 offset -30 -20 rotation 0",
        "gesturePan 4 @124,180 scale 1 1 offset 0 0 rotation 0", "gesturePressAndTap 2 @150,200",
        "gesturePressAndTap 4 @150,200"}},
      {"a swipe blocks a transform until it ends",
       {{0, kBegin, {at(1, 100, 100)}},
        {50, kMove, {at(1, 160, 100)}},
        {60, kBegin, {at(2, 200, 300)}},
        {70, kMove, {at(2, 260, 300)}},
        {80, kEnd, {at(1, 160, 100)}},
        {90, kEnd, {at(2, 260, 300)}}},
       {"gestureSwipe 8 @100,100 scale 1 1 offset 1 0 rotation 0", "gestureTwoFingerTap 8 @150,200"}},
  };
  runCases(cases);
}

TEST(StageGesturesTest, RotationsAboveSixDegreesWrappedAcrossTheStraightDown) {
  const auto ending = [](double degrees) { return Step{100, kEnd, pair(degrees)}; };
  const std::vector<Case> cases = {
      // 5.9 degrees of a pair turning apart from their midpoint: a zoom.
      {"5.9 degrees",
       {{0, kBegin, pair(90)}, {50, kMove, pair(95.9)}, ending(95.9)},
       {"gestureZoom 2 @200,240 scale 1 1 offset 0 0 rotation 0",
        "gestureZoom 4 @200,240 scale 1 1 offset 0 0 rotation 0", "gesturePressAndTap 2 @200,240",
        "gesturePressAndTap 4 @200,240"}},
      {"clockwise 10 then 20",
       {{0, kBegin, pair(90)}, {50, kMove, pair(100)}, {60, kMove, pair(110)}, ending(110)},
       {"gestureRotate 2 @200,240 scale 1 1 offset 0 0 rotation 10",
        "gestureRotate 1 @200,240 scale 1 1 offset 0 0 rotation 10",
        "gestureRotate 4 @200,240 scale 1 1 offset 0 0 rotation 0", "gesturePressAndTap 2 @200,240",
        "gesturePressAndTap 4 @200,240"}},
      {"counter-clockwise 10",
       {{0, kBegin, pair(90)}, {50, kMove, pair(80)}, ending(80)},
       {"gestureRotate 2 @200,240 scale 1 1 offset 0 0 rotation -10",
        "gestureRotate 4 @200,240 scale 1 1 offset 0 0 rotation 0", "gesturePressAndTap 2 @200,240",
        "gesturePressAndTap 4 @200,240"}},
      // 176 to 184 and 192 (atan2 reads them -176 and -168): 8 degrees
      // each, not a jump of a whole turn.
      {"across 180",
       {{0, kBegin, pair(176)}, {50, kMove, pair(184)}, {60, kMove, pair(192)}, ending(192)},
       {"gestureRotate 2 @200,240 scale 1 1 offset 0 0 rotation 8",
        "gestureRotate 1 @200,240 scale 1 1 offset 0 0 rotation 8",
        "gestureRotate 4 @200,240 scale 1 1 offset 0 0 rotation 0", "gesturePressAndTap 2 @200,240",
        "gesturePressAndTap 4 @200,240"}},
      {"past half a turn from the begin",
       {{0, kBegin, pair(90)},
        {50, kMove, pair(100)},
        {60, kMove, pair(200)},
        {70, kMove, pair(280)},
        ending(280)},
       {"gestureRotate 2 @200,240 scale 1 1 offset 0 0 rotation 10",
        "gestureRotate 1 @200,240 scale 1 1 offset 0 0 rotation 100",
        "gestureRotate 1 @200,240 scale 1 1 offset 0 0 rotation 80",
        "gestureRotate 4 @200,240 scale 1 1 offset 0 0 rotation 0", "gesturePressAndTap 2 @200,240",
        "gesturePressAndTap 4 @200,240"}},
      {"back across -180",
       {{0, kBegin, pair(-176)}, {50, kMove, pair(-184)}, ending(-184)},
       {"gestureRotate 2 @200,240 scale 1 1 offset 0 0 rotation -8",
        "gestureRotate 4 @200,240 scale 1 1 offset 0 0 rotation 0", "gesturePressAndTap 2 @200,240",
        "gesturePressAndTap 4 @200,240"}},
  };
  runCases(cases);
}

TEST(StageGesturesTest, AnglesAreMeasuredClockwiseFromStraightUp) {
  struct Case {
    ViewPoint a, b;
    float degrees;
  };
  const Case cases[] = {
      {{100, 100}, {100, 200}, 0},    // a above b
      {{200, 100}, {100, 100}, 90},   // a to the right
      {{100, 100}, {200, 100}, -90},  // a to the left
      {{100, 100}, {0, 0}, 135},      // a below and right
  };
  for (const Case& c : cases) EXPECT_FLOAT_EQ(angleOfLine(c.a, c.b, 480), c.degrees);
  EXPECT_FLOAT_EQ(wrappedDegrees(-352), 8);
  EXPECT_FLOAT_EQ(wrappedDegrees(180), 180);
  EXPECT_FLOAT_EQ(wrappedDegrees(-180), 180);
  EXPECT_FLOAT_EQ(wrappedDegrees(540), 180);
  EXPECT_STREQ(transformGestureName(kTransformGesturePan), "ZVTransformGesturePan");
  EXPECT_STREQ(transformGestureName(kTransformGestureSwipe), "ZVTransformGesture<?>");
}

// A view twice its content's size: the thresholds stay in the view's
// points, the location is mapped as the touches are.
TEST(StageGesturesTest, LocationsAreMappedToTheStage) {
  GestureRun run(640, 960);
  EXPECT_EQ(
      run.play(
          {{0, kBegin, {at(1, 100, 100)}}, {50, kMove, {at(1, 150, 100)}}, {60, kEnd, {at(1, 150, 100)}}}),
      Lines{"gestureSwipe 8 @50,50 scale 1 1 offset 1 0 rotation 0"});
}

// The pending timer goes with the view: the loop runs nothing of it after.
TEST(StageGesturesTest, TheTimerIsCancelledWhenTheViewGoes) {
  GestureRun run;
  run.play({{0, kBegin, {at(1, 100, 100), at(2, 140, 100)}}, {10, kEnd, {at(1, 100, 100)}}});
  ASSERT_EQ(run.input.lines.size(), 2u);  // the press-and-tap fired in play's last second
  run.input.lines.clear();
  run.view->touchesEnded(std::vector<TouchSample>{at(2, 140, 100)});
  run.view->touchesBegan(std::vector<TouchSample>{at(3, 100, 100), at(4, 140, 100)});
  run.view->touchesEnded(std::vector<TouchSample>{at(3, 100, 100)});
  EXPECT_TRUE(run.view->gestures().timerPending());
  run.view.reset();
  run.advanceTo(run.clock.now + 1000);
  EXPECT_TRUE(run.input.lines.empty());
}

}  // namespace
}  // namespace host::test
