// The root view controller: turns in two timed halves on the shell's run
// loop with the stage laid out at each bounds change, the scripts' events
// and the notifications around them, requests made mid-turn, full screen,
// and the start-up questions. The turns' bounds and transforms are held
// against python3's own computation of the rotation matrices.
#include "host/display/ZVStandaloneViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "host/shell/RunLoop.h"

namespace host::test {
namespace {

// One object plays the notification bus, the scripts' event receiver and the stage layout target,
// so the three kinds of call land in a single list and a test can check their order against one
// another, not just that they happened.
struct RotationLog final : shell::NotificationBus, OrientationEvents, StageLayoutTarget {
  void post(std::string_view name) override { lines.push_back(std::string(name)); }
  bool dispatchOrientationChanging(const char* before, const char* after) override {
    lines.push_back(std::string("changing ") + before + " " + after);
    // True makes the controller drop the turn; the "changing" line is logged first, so a refused
    // turn still leaves that one line.
    return prevent;
  }
  void dispatchOrientationChange(const char* before, const char* after) override {
    lines.push_back(std::string("change ") + before + " " + after);
  }
  void layoutStage(int32_t width, int32_t height, int32_t mode) override {
    lines.push_back("layout " + std::to_string(width) + "x" + std::to_string(height) + " mode " +
                    std::to_string(mode));
  }
  // Hands the lines over and leaves the log empty, so a check covers only what came since the
  // previous take. Tests also call it with the result dropped, to forget set-up noise.
  std::vector<std::string> take() { return std::exchange(lines, {}); }
  std::vector<std::string> lines;
  bool prevent = false;
};

using RotationLines = std::vector<std::string>;

// Member order matters here: the loop is built on the clock, so the clock is declared first, and
// the controller is declared last so that it is destroyed before the loop and the log it holds
// pointers or references to.
class ZVStandaloneViewControllerTest : public ::testing::Test {
 protected:
  ZVStandaloneViewControllerTest() : loop(clock) {}

  // The log is passed three times, once for each interface it implements. A second call in the
  // same test builds the new controller before the old one is destroyed, and the two share the
  // loop and the log.
  void make(ZVStandaloneViewController::Settings settings) {
    controller = std::make_unique<ZVStandaloneViewController>(settings, loop, &log, &log, &log);
  }
  // Runs the loop's timers due within the next seconds of virtual time.
  void runFor(double seconds) {
    // The wait is itself a timer on the loop, and passes run until it fires. Tests count on a
    // controller timer due at the same moment having run by then: a half turn of 0.25 s is checked
    // straight after waits of 0.249 and 0.001.
    bool reached = false;
    loop.scheduleOnce(seconds, [&] { reached = true; });
    while (!reached) loop.runPass();
  }
  // Brings the controller to its usual starting state: the stage is loaded, the short run lets the
  // pass that reveals the view happen, and the first layout's line is dropped so the test starts
  // with an empty log.
  void loaded() {
    controller->stageLoaded();
    runFor(0.001);
    log.take();
  }

  shell::VirtualRunLoopClock clock;
  shell::RunLoop loop;
  RotationLog log;
  std::unique_ptr<ZVStandaloneViewController> controller;
};

ZVStandaloneViewController::Settings autoOrienting() {
  ZVStandaloneViewController::Settings settings;
  settings.autoOrients = true;
  return settings;
}

// The sizes follow from bounds of 320 x 460 and status bars 20 high. The first half uses a square
// of the mean side, (320 + 460) / 2 = 390. The second swaps the sides, gives back the old bar and
// takes off the new one: 460 + 20 = 480 wide and 320 - 20 = 300 high.
TEST_F(ZVStandaloneViewControllerTest, QuarterTurnResizesTheStageTwiceInModeOne) {
  make(autoOrienting());
  EXPECT_TRUE(controller->view().hidden());
  controller->stageLoaded();
  EXPECT_EQ(log.take(), RotationLines({"layout 320x460 mode 1"}))
      << "the stage-loaded layout is the rotating one";
  EXPECT_TRUE(controller->view().hidden()) << "shown on the loop's next pass";
  runFor(0.001);
  EXPECT_FALSE(controller->view().hidden());

  // The first half's layout is made inside this call, before the loop runs again, so its line is
  // already in the log; only the second half and the end of the turn wait for timers.
  controller->deviceDidRotate(3);
  EXPECT_EQ(log.take(), RotationLines({"changing default rotatedRight", "ZVViewWillRotateNotification",
                                       "layout 390x390 mode 1"}));
  EXPECT_TRUE(controller->isReorienting());
  EXPECT_EQ(controller->orientation(), 1) << "the old orientation until the turn ends";
  runFor(0.249);
  EXPECT_TRUE(log.take().empty()) << "the first half lasts 0.25 s";
  runFor(0.001);
  EXPECT_EQ(log.take(), RotationLines({"layout 480x300 mode 1"}));
  // The second half ends 0.5 s after the turn began. The scripts hear of the change before the
  // notification goes out, and only then does orientation() give the new value.
  runFor(0.25);
  EXPECT_EQ(log.take(), RotationLines({"change default rotatedRight", "ZVViewDidRotateNotification"}));
  EXPECT_FALSE(controller->isReorienting());
  EXPECT_EQ(controller->orientation(), 3);
  EXPECT_EQ(controller->statusBarOrientation(), 3);

  // An ordinary layout after the turn is mode 2.
  controller->view().updateLayout();
  EXPECT_EQ(log.take(), RotationLines({"layout 480x300 mode 2"}));
}

// python3's computation of a chain of turns from portrait: status bars 20
// high, the root view's bounds 320 x 460, each turn's bounds and matrices
// as products of 3 x 3 matrices (row vectors, as the view's transforms
// map points).
constexpr char kOracle[] = R"(
import math, sys
W, H, BAR = 320.0, 480.0, 20.0
DEG = {1: 0, 2: 180, 3: 90, 4: 270}
def mul(p, q):
  return [[sum(p[i][k] * q[k][j] for k in range(3)) for j in range(3)] for i in range(3)]
def rot(deg):
  r = math.radians(deg); c, s = math.cos(r), math.sin(r)
  return [[c, s, 0], [-s, c, 0], [0, 0, 1]]
def move(x, y):
  return [[1, 0, 0], [0, 1, 0], [x, y, 1]]
def bar(o):
  return {1: (0, 0, W, BAR), 2: (0, H - BAR, W, BAR), 3: (W - BAR, 0, BAR, H), 4: (0, 0, BAR, H)}[o]
def mapped_height(rect, m):
  x, y, w, h = rect
  ys = [px * m[0][1] + py * m[1][1] + m[2][1] for px in (x, x + w) for py in (y, y + h)]
  return max(ys) - min(ys)
def out(tag, m):
  print(tag, *("%.6f" % v for v in (m[0][0], m[0][1], m[1][0], m[1][1], m[2][0], m[2][1])))
t = [[1, 0, 0], [0, 1, 0], [0, 0, 1]]
bounds = (0.0, 0.0, 320.0, 460.0)
before = 1
for after in map(int, sys.argv[1:]):
  delta = DEG[after] - DEG[before]
  hb, ha = mapped_height(bar(before), rot(DEG[before])), mapped_height(bar(after), rot(DEG[after]))
  x, y, w, h = bounds
  if delta % 180:
    first = (x, y, (w + h) / 2, (w + h) / 2); second = (x, y, h + hb, w - ha)
  else:
    first = second = bounds
  halves = {90: (45, 90, -hb / 2, ha / 2), -270: (45, 90, -hb / 2, ha / 2), 180: (90, 180, 0, ha),
            270: (-45, -90, hb / 2, ha / 2), -90: (-45, -90, hb / 2, ha / 2), -180: (-90, -180, 0, ha)}
  a1, a2, tx, ty = halves.get(delta, (0, 0, 0, 0))
  m1 = mul(rot(a1), t)
  m2 = mul(move(tx, ty), mul(rot(a2), t))
  print("bounds", *("%.6f" % v for v in first + second))
  out("first", m1); out("second", m2)
  t, bounds, before = m2, second, after
)";

// Writes the script to the test's temporary directory, runs it with the turns as arguments and
// parses what it prints. A turn gives three rows: eight numbers for the bounds of both halves,
// then six for the first half's matrix and six for the second's. If a file or pipe can't be opened
// the result is empty, which the caller's row count check catches.
std::vector<std::vector<double>> rotationOracle(const std::vector<int32_t>& turns) {
  const std::string path = ::testing::TempDir() + "rotation_oracle.py";
  FILE* script = std::fopen(path.c_str(), "w");
  // EXPECT with a separate return, because gtest's ASSERT macros return nothing and so don't
  // compile in a function that returns a value.
  EXPECT_TRUE(script);
  if (!script) return {};
  std::fputs(kOracle, script);
  std::fclose(script);
  std::string command = "python3 " + path;
  for (int32_t turn : turns) command += " " + std::to_string(turn);
  FILE* pipe = popen(command.c_str(), "r");
  EXPECT_TRUE(pipe);
  if (!pipe) return {};
  std::string text;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) text += buffer;
  // pclose gives the command's exit status, so a missing python3 or an error in the script fails
  // here and not just as a puzzling row count later.
  EXPECT_EQ(pclose(pipe), 0);
  std::vector<std::vector<double>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string tag;
    // The leading word is read and dropped; rows are told apart by position alone, so the script's
    // printing order and the caller's i * 3 indexing must change together.
    fields >> tag;
    rows.emplace_back();
    for (double value; fields >> value;) rows.back().push_back(value);
  }
  return rows;
}

// The members are listed in the order the script's out() prints them: the two rows of the linear
// part, then the translation. The size check guards the indexing below, but its ASSERT leaves only
// this helper, and the calling test goes on. The tolerance covers float members held against
// doubles printed to six decimals.
void expectTransform(const AffineTransform& t, const std::vector<double>& m, const char* what) {
  ASSERT_EQ(m.size(), 6u);
  const float ours[6] = {t.a, t.b, t.c, t.d, t.tx, t.ty};
  for (size_t i = 0; i < 6; ++i) EXPECT_NEAR(ours[i], m[i], 1e-4) << what << " member " << i;
}

TEST_F(ZVStandaloneViewControllerTest, TurnsAgreeWithPythonMatrices) {
  make(autoOrienting());
  loaded();
  // From portrait these turns give angle differences of 180, -90, 180, -270, 270, -180 and -90
  // degrees, so both signs and the long way round are met. The controller is not reset between
  // turns: each one starts from the bounds and transform the last one left, as in the script, so
  // an error would carry on into later turns.
  const std::vector<int32_t> turns{2, 3, 4, 1, 4, 3, 1};
  const std::vector<std::vector<double>> rows = rotationOracle(turns);
  ASSERT_EQ(rows.size(), turns.size() * 3);
  const char* names[] = {"", "default", "upsideDown", "rotatedRight", "rotatedLeft"};
  int32_t before = 1;
  for (size_t i = 0; i < turns.size(); ++i) {
    SCOPED_TRACE("turn to " + std::to_string(turns[i]));
    controller->deviceDidRotate(turns[i]);
    // Fetched once the turn has begun. The context already knows the bounds of both halves, so
    // they are compared together before any time passes.
    const ZVViewRotationContext* context = controller->rotationContext();
    ASSERT_TRUE(context);
    const std::vector<double>& bounds = rows[i * 3];
    ASSERT_EQ(bounds.size(), 8u);
    const ViewRect first = context->firstBounds(), second = context->secondBounds();
    const float ours[8] = {first.x,  first.y,  first.width,  first.height,
                           second.x, second.y, second.width, second.height};
    for (size_t k = 0; k < 8; ++k) EXPECT_NEAR(ours[k], bounds[k], 1e-4) << "bounds member " << k;
    // No time has run yet: the transform is set to a half's end value when that half starts, so
    // the first matrix is checked at once and the second after 0.25 s.
    expectTransform(controller->view().transform(), rows[i * 3 + 1], "first half");
    runFor(0.25);
    expectTransform(controller->view().transform(), rows[i * 3 + 2], "second half");
    runFor(0.25);
    const std::vector<std::string> lines = log.take();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(), std::string("changing ") + names[before] + " " + names[turns[i]]);
    // The last line is the did-rotate notification, so the scripts' change event is the one before
    // it.
    EXPECT_EQ(lines[lines.size() - 2], std::string("change ") + names[before] + " " + names[turns[i]]);
    EXPECT_EQ(controller->orientation(), turns[i]);
    before = turns[i];
  }
}

// The refusal comes before anything is touched: no will-rotate notification, no layout, and the
// pending orientation stays at 1, so the refused turn is not tried again later.
TEST_F(ZVStandaloneViewControllerTest, PreventedTurnLeavesEverything) {
  make(autoOrienting());
  loaded();
  log.prevent = true;
  controller->deviceDidRotate(4);
  EXPECT_EQ(log.take(), RotationLines({"changing default rotatedLeft"}));
  EXPECT_FALSE(controller->isReorienting());
  EXPECT_EQ(controller->orientation(), 1);
  EXPECT_EQ(controller->pendingOrientation(), 1);
  EXPECT_EQ(controller->view().bounds().height, 460);
}

TEST_F(ZVStandaloneViewControllerTest, DeviceOrientationsThatNeverTurn) {
  make(autoOrienting());
  // Before the load there is no turning, but the device's last orientation must still be kept for
  // whoever asks.
  for (int32_t device : {0, 5, 6}) {
    controller->deviceDidRotate(device);
    EXPECT_EQ(controller->deviceOrientation(), device) << "recorded before the stage loads too";
  }
  loaded();
  for (int32_t device : {5, 0, 6}) {
    controller->deviceDidRotate(device);
    EXPECT_EQ(controller->deviceOrientation(), device);
  }
  EXPECT_TRUE(log.take().empty()) << "face up, face down and unknown turn nothing";

  // Without auto-orientation the device turns nothing either; the player may.
  make({});
  loaded();
  controller->deviceDidRotate(3);
  EXPECT_TRUE(log.take().empty());
  EXPECT_FALSE(controller->autoOrients());
  // Unlike a device turn, this one logs no "changing" line, so the will-rotate notification comes
  // first and the scripts have no chance to refuse.
  controller->setOrientation(3);
  EXPECT_TRUE(controller->isReorienting()) << "the player's request turns without asking the scripts";
  EXPECT_EQ(log.take().front(), "ZVViewWillRotateNotification");
}

// Orientation requests overwrite a single pending value, so 4 is lost to 3, while full screen is
// held as a toggle of its own. At the end of the turn the toggle is applied first, so that the
// next turn works from full-screen bounds.
TEST_F(ZVStandaloneViewControllerTest, RequestsDuringATurnWaitForItsEnd) {
  make(autoOrienting());
  loaded();
  controller->deviceDidRotate(2);
  runFor(0.1);
  controller->setOrientation(4);
  controller->setOrientation(3);
  controller->setFullScreen(true);
  EXPECT_FALSE(controller->isFullScreen()) << "full screen is a pending toggle mid-turn";
  EXPECT_EQ(controller->pendingOrientation(), 3) << "the last request wins";
  log.take();
  runFor(0.4);
  const RotationLines lines = log.take();
  const auto did = std::find(lines.begin(), lines.end(), "ZVViewDidRotateNotification");
  // Also covers a notification that was not found: the difference is then 0, and did[1] and did[2]
  // are never read past the end.
  ASSERT_GE(lines.end() - did, 3);
  // The toggle's layout comes before the next turn's will-rotate.
  EXPECT_EQ(did[1], "layout 320x480 mode 2");
  EXPECT_EQ(did[2], "ZVViewWillRotateNotification");
  EXPECT_TRUE(controller->isFullScreen());
  EXPECT_TRUE(controller->isReorienting());
  // The waiting turn takes its own full 0.5 s. With no bars the swap is exact: 320 x 480 becomes
  // 480 x 320, not 480 x 300.
  runFor(0.5);
  EXPECT_EQ(controller->orientation(), 3);
  // Full screen: no status bars, so the turn keeps the whole screen.
  EXPECT_EQ(controller->view().bounds().width, 480);
  EXPECT_EQ(controller->view().bounds().height, 320);
}

TEST_F(ZVStandaloneViewControllerTest, FullScreen) {
  make({});
  loaded();
  controller->setFullScreen(false);
  EXPECT_TRUE(log.take().empty()) << "the current state changes nothing";
  controller->setFullScreen(true);
  EXPECT_EQ(log.take(), RotationLines({"layout 320x480 mode 2"}));
  // Below the bar the view's centre is at 20 + 460 / 2 = 250; the whole screen's is at 480 / 2 =
  // 240. The transform makes up the difference of -10.
  EXPECT_FLOAT_EQ(controller->view().transform().ty, -10) << "centred over the bar's place";
  controller->setFullScreen(false);
  EXPECT_EQ(log.take(), RotationLines({"layout 320x460 mode 2"}));
  EXPECT_FLOAT_EQ(controller->view().transform().ty, 0);
}

// A new screen size (the desktop window's): the root view fills the new
// application frame and lays the stage out into it, across it once the
// interface shows a quarter turn; a size that comes during a turn waits for
// its end; the same size again, or an empty one, lays nothing out.
TEST_F(ZVStandaloneViewControllerTest, ANewScreenSizeLaysTheStageOutIntoIt) {
  ZVStandaloneViewController::Settings settings = autoOrienting();
  // With no status bar the application frame is the whole screen, so the expected layouts are the
  // screen sizes themselves.
  settings.statusBarHeight = 0;
  make(settings);
  loaded();
  controller->setScreenSize(480, 600);
  EXPECT_EQ(log.take(), RotationLines({"layout 480x600 mode 2"}));
  EXPECT_FLOAT_EQ(controller->view().frame().width, 480);
  EXPECT_FLOAT_EQ(controller->view().frame().height, 600);
  controller->setScreenSize(480, 600);
  controller->setScreenSize(0, 600);
  EXPECT_TRUE(log.take().empty());
  controller->deviceDidRotate(3);
  runFor(0.1);
  log.take();
  controller->setScreenSize(640, 960);
  EXPECT_TRUE(log.take().empty()) << "the turn's halves lay the stage out, not the new size";
  // The turn was 0.1 s in, so this runs past its end at 0.5 s, where the waiting size is taken up.
  runFor(0.5);
  const RotationLines lines = log.take();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back(), "layout 960x640 mode 2") << "after the turn, across the new screen";
  // The frame stays in the screen's own upright units, 640 wide, while the stage laid out inside
  // the turned view is 960 x 640.
  EXPECT_FLOAT_EQ(controller->view().frame().width, 640);
}

// A refused question is still remembered as the pending orientation when auto-orienting. The first
// accepted one fixes the starting orientation and bounds without a turn; after that 4 is refused
// too, though it is also a landscape.
TEST_F(ZVStandaloneViewControllerTest, StartUpQuestionsAndAPendingOrientation) {
  ZVStandaloneViewController::Settings landscape = autoOrienting();
  landscape.wantsLandscape = true;
  make(landscape);
  EXPECT_FALSE(controller->shouldAutorotateToInterfaceOrientation(1));
  EXPECT_EQ(controller->pendingOrientation(), 1) << "auto-orienting remembers the question";
  EXPECT_TRUE(controller->shouldAutorotateToInterfaceOrientation(3));
  EXPECT_EQ(controller->orientation(), 3);
  EXPECT_EQ(controller->view().bounds().width, 480) << "the view starts in landscape";
  EXPECT_EQ(controller->view().bounds().height, 300);
  EXPECT_FALSE(controller->shouldAutorotateToInterfaceOrientation(4));
  EXPECT_EQ(controller->pendingOrientation(), 4);

  // Before the stage loads a request is only recorded; the reveal turns to it.
  controller->setOrientation(4);
  EXPECT_FALSE(controller->isReorienting());
  controller->stageLoaded();
  EXPECT_FALSE(controller->shouldAutorotateToInterfaceOrientation(3)) << "only the controller turns now";
  log.take();
  // The reveal finds 4 pending against a current 3 and starts the turn, asking the scripts first.
  // From 90 to 270 degrees is a half turn, so the bounds keep their 480 x 300.
  runFor(0.001);
  EXPECT_EQ(log.take(), RotationLines({"changing rotatedRight rotatedLeft", "ZVViewWillRotateNotification",
                                       "layout 480x300 mode 1"}));
  EXPECT_EQ(controller->rotationContext()->rotationDelta(), 180);
}

// The device turns in the gap between the load and the reveal. The reveal must not start or
// announce the same turn again; 0.6 s is enough for the reveal and both halves.
TEST_F(ZVStandaloneViewControllerTest, ATurnBeforeTheRevealIsAnnouncedOnce) {
  make(autoOrienting());
  controller->stageLoaded();
  controller->deviceDidRotate(4);
  runFor(0.6);
  const RotationLines lines = log.take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "changing default rotatedLeft"), 1);
  EXPECT_EQ(controller->orientation(), 4);
  EXPECT_FALSE(controller->view().hidden());
}

// The controller goes away in the middle of a turn while its timers are still in the loop. Running
// a second passes both of their times, and they must do nothing, since what they would act on is
// gone.
TEST_F(ZVStandaloneViewControllerTest, TimersOutliveTheController) {
  make(autoOrienting());
  loaded();
  controller->deviceDidRotate(3);
  controller.reset();
  log.take();
  runFor(1);
  EXPECT_TRUE(log.take().empty());
}

}  // namespace
}  // namespace host::test
