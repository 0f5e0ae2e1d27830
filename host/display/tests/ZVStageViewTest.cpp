// The stage view: window points mapped to content pixels through the
// window scale and the content scale, and touches tracked into the
// player's queue: the first touch of a sequence is the mouse, every touch
// gives touch-point records with stable ids counting up from 0.
#include "host/display/ZVStageView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/display/ZVDisplayContext.h"
#include "host/shell/ZVUtilities.h"
#include "render/raster/Canvas.h"

namespace host::test {
namespace {

// The queue as one line an event: "down 50 25", "touch 0 begin primary 50 25".
class RecordingInput final : public StageViewInput {
 public:
  void postMouseEvent(MouseInputKind kind, float x, float y) override {
    static const char* const kKinds[] = {"down", "up", "move"};
    events.push_back(std::string(kKinds[int32_t(kind)]) + " " + number(x) + " " + number(y));
  }
  void postTouchEvent(const player::TouchEventInfo& touch) override {
    const char* phase = touch.phase == player::kTouchBegin ? "begin"
                        : touch.phase == player::kTouchEnd ? "end"
                                                           : "move";
    events.push_back("touch " + std::to_string(touch.touchPointId) + " " + phase +
                     (touch.primary ? " primary " : " ") + number(touch.x) + " " + number(touch.y));
    EXPECT_EQ(touch.pressure, 1.0f);
    EXPECT_EQ(touch.sizeX, 1.0f);
  }
  static std::string number(float v) {
    std::string text = std::to_string(v);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
  }
  std::vector<std::string> take() { return std::exchange(events, {}); }
  std::vector<std::string> events;
};

using Lines = std::vector<std::string>;

// A view of 640 by 960 pixels showing content of 320 by 480 at window
// scale 1.
class ZVStageViewTest : public ::testing::Test {
 protected:
  ZVStageViewTest() {
    view.setBounds(640, 960);
    view.setContentSize(320, 480);
  }
  void begin(std::vector<TouchSample> touches) { view.touchesBegan(touches); }
  void move(std::vector<TouchSample> touches) { view.touchesMoved(touches); }
  void end(std::vector<TouchSample> touches) { view.touchesEnded(touches); }

  RecordingInput input;
  ZVStageView view{&input, nullptr};
};

TEST(StageViewTransformTest, WindowPointsBecomeContentPixels) {
  struct Case {
    float windowScale, windowX, windowY, boundsW, boundsH, contentW, contentH, x, y;
  };
  const Case cases[] = {
      {1, 100, 50, 640, 960, 320, 480, 50, 25},    // a view twice the content
      {2, 50, 25, 640, 960, 320, 480, 50, 25},     // the same view on a doubled display
      {1, 100, 50, 320, 480, 320, 480, 100, 50},   // unscaled
      {2, 100, 50, 320, 480, 320, 480, 200, 100},  // a doubled display over unscaled content
      {1, 10, 10, 0, 0, 320, 480, 10, 10},         // no bounds yet: no division by zero
  };
  for (const Case& c : cases) {
    StageViewTransform transform;
    transform.setWindowScale(c.windowScale);
    transform.setBounds(c.boundsW, c.boundsH);
    transform.setContentSize(c.contentW, c.contentH);
    const ViewPoint p = transform.contentPoint(c.windowX, c.windowY);
    EXPECT_FLOAT_EQ(p.x, c.x) << c.windowScale << " " << c.windowX;
    EXPECT_FLOAT_EQ(p.y, c.y) << c.windowScale << " " << c.windowY;
  }
}

// The root view on a window of 320 x 480 units, turned as the interface
// orientation turns it: a window point comes back to the stage point the
// turn showed there. Each case's window point is where the turn puts the
// stage point (100, 50), worked out by hand from the quarter turns
// (clockwise on the window: 90 puts the view's top left at the window's top
// right); a doubled display has twice the pixels under the same units, a
// status bar of 20 moves the frame down.
TEST(StageViewTransformTest, ATurnedRootViewMapsWindowPointsBackThroughItsTurn) {
  struct Case {
    int32_t orientation;
    float windowScale, frameY, frameH, boundsW, boundsH, windowX, windowY, degrees;
  };
  const Case cases[] = {
      {1, 1, 0, 480, 320, 480, 100, 50, 0},     // unturned
      {3, 1, 0, 480, 480, 320, 270, 100, 90},   // landscape: (320 - y, x)
      {2, 1, 0, 480, 320, 480, 220, 430, 180},  // upside down: (320 - x, 480 - y)
      {4, 1, 0, 480, 480, 320, 50, 380, -90},   // the other landscape: (y, 480 - x)
      {3, 2, 0, 480, 480, 320, 270, 100, 90},   // landscape on a doubled display
      {1, 1, 20, 460, 320, 460, 100, 70, 0},    // below a status bar
  };
  for (const Case& c : cases) {
    StageViewTransform transform;
    transform.setWindowScale(c.windowScale);
    transform.setBounds(c.boundsW * c.windowScale, c.boundsH * c.windowScale);
    transform.setContentSize(c.boundsW, c.boundsH);
    const double turn = degreesToRadians(orientationRotationDegrees(c.orientation));
    transform.setPlacement({160, c.frameY + c.frameH * 0.5f}, AffineTransform::rotation(turn));
    const ViewPoint p = transform.contentPoint(c.windowX, c.windowY);
    EXPECT_NEAR(p.x, 100, 1e-3) << "orientation " << c.orientation << " scale " << c.windowScale;
    EXPECT_NEAR(p.y, 50, 1e-3) << "orientation " << c.orientation << " scale " << c.windowScale;
    // The window shows the content over the bounds, turned the same way.
    const ShownPlacement shown = transform.shown();
    EXPECT_FLOAT_EQ(shown.degrees, c.degrees) << c.orientation;
    EXPECT_FLOAT_EQ(shown.width, c.boundsW * c.windowScale);
    EXPECT_FLOAT_EQ(shown.centreX, 160 * c.windowScale);
  }
}

TEST_F(ZVStageViewTest, ATapQueuesMouseDownAndABeginThenMouseUpAndAnEnd) {
  begin({{kMouseTouchSource, 100, 50, 1}});
  end({{kMouseTouchSource, 100, 50, 2}});
  EXPECT_EQ(input.take(),
            (Lines{"down 50 25", "touch 0 begin primary 50 25", "up 50 25", "touch 0 end primary 50 25"}));
  EXPECT_EQ(view.trackedTouches(), 0u);
  begin({{kMouseTouchSource, 10, 10, 3}});
  EXPECT_EQ(input.take(), (Lines{"down 5 5", "touch 1 begin primary 5 5"})) << "ids are never reused";
}

TEST_F(ZVStageViewTest, TwoFingersInOneBeginTheEarlierIsTheMouse) {
  begin({{7, 200, 200, 20}, {8, 100, 100, 10}});
  EXPECT_EQ(input.take(), (Lines{"down 50 50", "touch 0 begin primary 50 50", "touch 1 begin 100 100"}));
  end({{7, 200, 200, 30}, {8, 100, 100, 30}});
  EXPECT_EQ(input.take(), (Lines{"touch 1 end 100 100", "up 50 50", "touch 0 end primary 50 50"}));
}

TEST_F(ZVStageViewTest, ASecondFingerNeverBecomesTheMouseAfterTheFirstLifts) {
  begin({{1, 100, 100, 1}});
  begin({{2, 300, 300, 2}});
  end({{1, 100, 100, 3}});
  move({{2, 320, 300, 4}});
  end({{2, 320, 300, 5}});
  EXPECT_EQ(input.take(),
            (Lines{"down 50 50", "touch 0 begin primary 50 50", "touch 1 begin 150 150", "up 50 50",
                   "touch 0 end primary 50 50", "touch 1 move 160 150", "touch 1 end 160 150"}));
  begin({{3, 100, 100, 6}});
  EXPECT_EQ(input.take(), (Lines{"down 50 50", "touch 2 begin primary 50 50"}))
      << "a new sequence has a mouse";
}

TEST_F(ZVStageViewTest, ADragGivesDownMovesUpWithStableIds) {
  begin({{kMouseTouchSource, 100, 100, 1}});
  move({{kMouseTouchSource, 120, 100, 2}});
  move({{kMouseTouchSource, 140, 110, 3}});
  end({{kMouseTouchSource, 140, 110, 4}});
  EXPECT_EQ(input.take(),
            (Lines{"down 50 50", "touch 0 begin primary 50 50", "move 60 50", "touch 0 move primary 60 50",
                   "move 70 55", "touch 0 move primary 70 55", "up 70 55", "touch 0 end primary 70 55"}));
}

TEST_F(ZVStageViewTest, TouchesItNeverSawBeginGiveNothing) {
  move({{5, 10, 10, 1}});
  end({{5, 10, 10, 2}});
  EXPECT_TRUE(input.take().empty());
}

TEST(ZVStageViewNoticeTest, DidLoadPostsTheNoticeOnTheBus) {
  struct Bus final : shell::NotificationBus {
    void post(std::string_view name) override { posted.emplace_back(name); }
    std::vector<std::string> posted;
  } bus;
  ZVStageView view(nullptr, nullptr, &bus);
  view.didLoad();
  EXPECT_EQ(bus.posted, (std::vector<std::string>{"ZVStageViewDidLoadNotification"}));
}

// A context whose canvas keeps nothing: its frame is read back whole at
// each presentation, as the GPU context's is.
class ReadBackContext final : public player::DisplayContext, public PresentedFrameSource {
 public:
  explicit ReadBackContext(FrameSink& sink) : m_sink(sink) {}
  render::Canvas* canvas() override { return &m_frame; }
  render::Canvas* presentedFrame() const override { return const_cast<render::MemoryCanvas*>(&m_frame); }
  void present(const player::SRECT*, uint8_t) override {
    const player::SRECT area{0, 4, 0, 4};
    m_sink.presentFrame(m_frame, &area, 1);
  }

 private:
  FrameSink& m_sink;
  render::MemoryCanvas m_frame{16, 16, 8, 4};
};

struct CountingOverlay final : StageOverlay {
  void drawOver(render::Canvas&, const player::SRECT& area) override { areas.push_back(area); }
  std::vector<player::SRECT> areas;
};

struct NoSurface final : FrameSink {
  void presentFrame(render::Canvas&, const player::SRECT*, int32_t) override { ++shown; }
  int32_t shown = 0;
};

// A frame read back whole at a presentation holds none of the overlay:
// it is drawn over all of it; a display with no presentation since draws
// nothing again.
TEST(ZVStageViewOverlayTest, AFrameReadBackWholeHasTheOverlayDrawnOverAllOfIt) {
  NoSurface surface;
  ZVStageView view(nullptr, &surface);
  ReadBackContext context(view);
  CountingOverlay overlay;
  view.setOverlay(&overlay);
  view.setDisplayContext(&context);
  for (int32_t round = 0; round < 2; ++round) {
    context.present(nullptr, 0);
    view.display();
    ASSERT_EQ(overlay.areas.size(), size_t(round + 1));
    EXPECT_EQ(overlay.areas.back().xmax, 16) << round;
    EXPECT_EQ(overlay.areas.back().ymax, 16) << round;
  }
  view.setNeedsDisplay();
  view.display();
  EXPECT_EQ(overlay.areas.size(), 2u) << "an expose shows the frame as it is";
  EXPECT_EQ(surface.shown, 3);
  view.setOverlay(nullptr);
  view.setDisplayContext(nullptr);
}

}  // namespace
}  // namespace host::test
