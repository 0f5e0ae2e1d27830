// The host's view client: the orientation and aspect-ratio names as the
// layout's numbers, the content bounds in whole pixels, full screen, and
// with a real view the first update that makes the display context and
// shows the whole stage, then one frame an update on the stage view's
// surface with what was presented.
#include "host/display/ZVViewClient.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "player/display/tests/TargetHost.h"
#include "render/raster/PixelFormats.h"

namespace host::test {
namespace {

// Stands where the controller would. setOrientation only records the number and leaves current
// alone, so tests of the answers set current and device directly.
struct CountingLayout final : StageLayout {
  bool isFullScreen() override { return fullScreen; }
  void setFullScreen(bool on) override {
    fullScreen = on;
    ++fullScreenCalls;
  }
  int32_t orientation() override { return current; }
  void setOrientation(int32_t o) override { sent.push_back(o); }
  int32_t deviceOrientation() override { return device; }
  bool autoOrients() override { return false; }
  bool fullScreen = false;
  int32_t fullScreenCalls = 0;
  int32_t current = 1, device = 1;
  std::vector<int32_t> sent;
};

// The focused text's notices go nowhere here.
struct SilentTextEdit final : TextEditNotices {
  void onFocusEditText(bool) override {}
  void onEditTextGlobalBoundsChanged(const player::SRECT&, bool) override {}
  void onEditTextSelectionChanged(bool) override {}
  bool isKeyboardActive() override { return false; }
};

// Rectangles are written {xmin, xmax, ymin, ymax} throughout, so {0, 32, 0, 48} is 32 wide and 48
// high.
bool same(const player::SRECT& a, const player::SRECT& b) {
  return a.xmin == b.xmin && a.xmax == b.xmax && a.ymin == b.ymin && a.ymax == b.ymax;
}

// Keeps a copy of the first rectangle, not the caller's pointer. A frame with no rectangles has a
// count of 0 and an empty one.
struct ShownFrame {
  int32_t rects;
  player::SRECT first;
};
struct RecordingSurface final : FrameSink {
  void presentFrame(render::Canvas& canvas, const player::SRECT* rects, int32_t count) override {
    EXPECT_GT(canvas.lockCount(), 0) << "the surface reads the canvas locked";
    frames.push_back({count, count ? rects[0] : player::SRECT{}});
  }
  std::vector<ShownFrame> frames;
};

// The view owns the client; the raw client pointer is only a way to call it directly and is good
// until the view is reset. The stage view and the client are given pointers to the other members,
// which are declared before the view and so outlive it.
class ZVViewClientTest : public player::test::TargetListTest<player::test::TargetHost> {
 protected:
  void SetUp() override {
    // The base comes first because the view is built on its list. Content and bounds are both 64 x
    // 64, so content pixels and view pixels are the same in these tests.
    TargetListTest::SetUp();
    stageView.setContentSize(64, 64);
    stageView.setBounds(64, 64);
    view = std::make_unique<coreplayer::View>(&viewPlayer, &list);
    auto made = std::make_unique<ZVViewClient>(view.get(), &stageView, &layout, &textEdit,
                                               render::kFormat32Premultiplied);
    client = made.get();
    view->setViewClient(std::move(made));
  }
  void TearDown() override {
    // Done by hand because the base's TearDown runs before members are destroyed, and the view
    // must not outlast the list it points to.
    view.reset();
    TargetListTest::TearDown();
  }

  coreplayer::ViewPlayer viewPlayer;
  CountingLayout layout;
  SilentTextEdit textEdit;
  RecordingSurface surface;
  ZVStageView stageView{nullptr, &surface};
  std::unique_ptr<coreplayer::View> view;
  ZVViewClient* client = nullptr;
};

TEST_F(ZVViewClientTest, OrientationAndAspectRatioNamesBecomeTheLayoutsNumbers) {
  struct Sent {
    bool aspect;
    const char* name;
    int32_t number;
  };
  // Unknown names are not ignored but still send a number: 0 for an orientation, and 1, the same
  // as portrait, for an aspect ratio.
  const Sent sent[] = {
      {false, "default", 1},  {false, "upsideDown", 2}, {false, "rotatedRight", 3}, {false, "rotatedLeft", 4},
      {false, "sideways", 0}, {true, "portrait", 1},    {true, "landscape", 3},     {true, "square", 1},
  };
  for (const Sent& s : sent) {
    // Cleared for each name, so comparing with a one-element vector also proves that exactly one
    // call was made.
    layout.sent.clear();
    s.aspect ? client->setAspectRatio(s.name) : client->setOrientation(s.name);
    EXPECT_EQ(layout.sent, std::vector<int32_t>{s.number}) << s.name;
  }
  const std::pair<int32_t, const char*> answered[] = {
      {0, "unknown"},     {1, "default"}, {2, "upsideDown"}, {3, "rotatedRight"},
      {4, "rotatedLeft"}, {5, "default"}, {6, "default"}};
  for (auto [number, name] : answered) {
    layout.current = layout.device = number;
    EXPECT_STREQ(client->getOrientation(), name) << number;
    EXPECT_STREQ(client->getDeviceOrientation(), name) << number << " (a device lying flat reports default)";
  }
}

TEST_F(ZVViewClientTest, ContentBoundsAreTheContentSizeInWholePixels) {
  // Fractions are cut off, not rounded: 320.7 gives 320, where rounding would give 321.
  stageView.setContentSize(320.7f, 480.2f);
  player::SRECT bounds{};
  client->getContentBounds(&bounds);
  EXPECT_TRUE(same(bounds, {0, 320, 0, 480}));
  EXPECT_EQ(view->contentWidth(), 320);
  EXPECT_EQ(view->contentHeight(), 480);
}

TEST_F(ZVViewClientTest, FullScreenIsSentOnlyWhenItChangesButInteractiveIsAlwaysKept) {
  view->setFullScreen(true, true);
  EXPECT_EQ(layout.fullScreenCalls, 1);
  EXPECT_TRUE(view->isFullScreenInteractive());
  view->setFullScreen(true, false);
  EXPECT_EQ(layout.fullScreenCalls, 1) << "already full screen";
  EXPECT_FALSE(view->isFullScreenInteractive());
  // Leaving full screen while asking for interactive: the request is overruled, so the flag can't
  // be true outside full screen.
  view->setFullScreen(false, true);
  EXPECT_FALSE(view->isFullScreenInteractive()) << "no keyboard mode outside full screen";
}

TEST_F(ZVViewClientTest, TheFirstUpdateShowsTheWholeStageThenEachUpdateIsOneFrameOfWhatChanged) {
  list.m_backgroundColor = 0xFF336699u;
  view->updateScreen();
  ASSERT_NE(view->displayContext(), nullptr);
  EXPECT_EQ(stageView.displayContext(), view->displayContext());
  ASSERT_EQ(surface.frames.size(), 1u);
  EXPECT_EQ(surface.frames[0].rects, 1);
  EXPECT_TRUE(same(surface.frames[0].first, {0, 64, 0, 64})) << "the whole new canvas";
  // The first byte in memory is the low byte of 0xFF336699, its blue, which shows the background
  // was really drawn into the new canvas.
  EXPECT_EQ(view->displayContext()->canvas()->getBits()[0], 0x99);

  view->updateScreen();
  ASSERT_EQ(surface.frames.size(), 2u);
  // An update with nothing to redraw still presents a frame, with a count of 0, so frames match
  // updates one to one.
  EXPECT_EQ(surface.frames[1].rects, 0) << "nothing changed";

  // The shape's sides are in twips, 20 to a pixel: 80 is 4 pixels, so at 10 it reaches from 10 to
  // 14. The checks below are inequalities because the redrawn area may be wider than the shape.
  add(player::kShapeCharacter, {0, 80, 0, 80}, 10, 10);
  view->updateScreen();
  ASSERT_EQ(surface.frames.size(), 3u);
  EXPECT_EQ(surface.frames[2].rects, 1);
  EXPECT_LE(surface.frames[2].first.xmin, 10);
  EXPECT_GE(surface.frames[2].first.xmax, 14);

  stageView.setContentSize(32, 48);
  view->updateScreen();
  EXPECT_EQ(view->displayContext()->canvas()->width(), 32) << "a new content size resizes the canvas";
  EXPECT_TRUE(same(surface.frames.back().first, {0, 32, 0, 48})) << "shown whole";
}

// A test must set shownBefore to the number of frames shown so far before an update that will draw
// the overlay. If the frame were shown first, the surface's count would already be one higher and
// the check would fail.
struct RecordingOverlay final : StageOverlay {
  explicit RecordingOverlay(const RecordingSurface& shown) : surface(shown) {}
  void drawOver(render::Canvas& canvas, const player::SRECT& area) override {
    EXPECT_GT(canvas.lockCount(), 0) << "drawn on the locked canvas";
    EXPECT_TRUE(surface.frames.size() == shownBefore) << "before the frame is shown";
    areas.push_back(area);
  }
  const RecordingSurface& surface;
  size_t shownBefore = 0;
  std::vector<player::SRECT> areas;
};

// The overlay lies on the stage's pixels once: it is drawn over each area
// an update redrew (all of a new canvas), before that frame is shown, and
// not again over what an expose shows unchanged.
TEST_F(ZVViewClientTest, TheOverlayIsDrawnOverEachAreaTheUpdateRedrewOnce) {
  RecordingOverlay overlay(surface);
  stageView.setOverlay(&overlay);
  view->updateScreen();
  ASSERT_EQ(overlay.areas.size(), 1u);
  EXPECT_TRUE(same(overlay.areas[0], {0, 64, 0, 64}));
  overlay.shownBefore = surface.frames.size();
  view->updateScreen();
  // Asks for the frame to be shown again without changing the stage. Drawing the overlay here
  // would lay it on the same pixels twice, which a translucent one would show.
  stageView.setNeedsDisplay();
  overlay.shownBefore = surface.frames.size();
  view->updateScreen();
  EXPECT_EQ(overlay.areas.size(), 1u) << "nothing redrawn: the overlay is on the canvas already";
  overlay.shownBefore = surface.frames.size();
  add(player::kShapeCharacter, {0, 80, 0, 80}, 10, 10);
  view->updateScreen();
  ASSERT_EQ(overlay.areas.size(), 2u);
  EXPECT_TRUE(same(overlay.areas[1], surface.frames.back().first)) << "the area the update redrew";
  overlay.shownBefore = surface.frames.size();
  stageView.setContentSize(32, 48);
  view->updateScreen();
  ASSERT_EQ(overlay.areas.size(), 3u);
  EXPECT_TRUE(same(overlay.areas[2], {0, 32, 0, 48})) << "all of a new canvas";
  // The overlay is a local of this test and is destroyed before the fixture's stage view, which
  // would otherwise keep a pointer to it through TearDown.
  stageView.setOverlay(nullptr);
}

TEST_F(ZVViewClientTest, SoftwareCanvasesAreMadeWithTheirMemory) {
  // The caller owns the canvas returned. It must be ready at once, with no further call to give it
  // its pixels.
  std::unique_ptr<render::Canvas> canvas(view->createCanvas(16, 8, render::kFormat32Premultiplied, 0x100));
  ASSERT_NE(canvas, nullptr);
  EXPECT_TRUE(canvas->isReady());
  EXPECT_EQ(canvas->width(), 16);
}

}  // namespace
}  // namespace host::test
