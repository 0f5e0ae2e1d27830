// The output device against the recording fake: nested passes and their
// mode, shared solid fills (premultiplied, per colour, one clip fill for a mask),
// rectangles and boxes in device mode (platform calls in order) and in
// embedded mode (edges in the field's list).
#include <gtest/gtest.h>

#include <algorithm>

#include "render/raster/tests/RasterTestSupport.h"
#include "textfields/tests/TextFieldFakes.h"

namespace text::test {
namespace {

using player::SRGB;

// Drives a ZVEDevice through drawing passes and reads the results from two places: the device's
// log of platform calls and the owner's lists of fills and edges. The owner's embed setting, read
// when the outermost pass begins, decides which of the two a rectangle reaches. Fills are shared
// through the owner's list, so tests compare them by pointer and tell the newest by its place at
// the head. A clip layer bypasses the colours and puts everything on one fill.
SRGB rgba(uint32_t word) { return SRGB::fromWord(word); }

struct DeviceTest : ::testing::Test {
  DeviceTest() { device.owner = &owner; }
  std::vector<render::REdge*> edges() const { return render::test::edgesOf(owner.edges); }
  // The order of these members matters: the owner is built from the player, and the device, which
  // points to the owner, is destroyed first.
  render::test::TestPlayer player{10};
  FakeOwner owner{player};
  ZVEDevice device;
};

TEST_F(DeviceTest, NestedPassesStartThePlatformOnceAndEndOnTheLastLeave) {
  owner.embed = false;
  const player::SRECT clip{0, 100, 0, 50};
  EDrawContext context{nullptr, &clip, nullptr};
  device.beginDraw(&context);
  // A nested pass with no context keeps the clip and mode of the outer one and only raises the
  // depth to 2.
  device.beginDraw(nullptr);
  EXPECT_EQ(device.log, std::vector<std::string>{"begin"});
  EXPECT_EQ(device.mode, kDeviceFonts);
  EXPECT_EQ(device.drawDepth, 2);
  EXPECT_EQ(device.clipRect.xmax, 100);
  device.formatSelected = 1;
  // Only the leave that closes the outermost pass returns true. One more at depth 0 returns false.
  EXPECT_FALSE(device.leaveDraw());
  EXPECT_TRUE(device.leaveDraw());
  EXPECT_FALSE(device.leaveDraw());  // no pass open
  device.beginDraw(nullptr);
  device.beginDraw(nullptr);
  device.endDraw();
  EXPECT_EQ(device.mode, kDeviceFonts);
  device.endDraw();
  EXPECT_EQ(device.mode, kNoDrawPass);
  EXPECT_EQ(device.formatSelected, 0);
  // A null clip opens the rectangle to its widest, -2^22 to 2^22 - 1.
  device.setClip(nullptr);
  EXPECT_EQ(device.clipRect.xmin, -4194304);
  EXPECT_EQ(device.clipRect.ymax, 4194303);
}

TEST_F(DeviceTest, EmbeddedFieldsNeverStartThePlatform) {
  device.beginDraw(nullptr);
  EXPECT_EQ(device.mode, kEmbeddedFonts);
  EXPECT_TRUE(device.log.empty());
  owner.embed = false;  // the mode is the outermost pass's
  device.beginDraw(nullptr);
  EXPECT_EQ(device.mode, kEmbeddedFonts);
  EXPECT_TRUE(device.log.empty());
}

TEST_F(DeviceTest, FillsAreSharedPerColourAndPremultiplied) {
  render::RColor* red = device.findOrCreateFill(rgba(0x80FF0000u), owner.fillList());
  ASSERT_NE(red, nullptr);
  EXPECT_EQ(red->pixel.red, 128);  // 255 x 129 >> 8
  EXPECT_EQ(red->pixel.green, 0);
  EXPECT_EQ(red->pixel.alpha, 128);
  // The blend follows the alpha: 0x80 needs blending, while 0xFF below is opaque.
  EXPECT_EQ(red->blend, render::kBlendTransparent);
  EXPECT_EQ(device.findOrCreateFill(rgba(0x80FF0000u), owner.fillList()), red);
  render::RColor* blue = device.findOrCreateFill(rgba(0xFF0000FFu), owner.fillList());
  EXPECT_NE(blue, red);
  EXPECT_EQ(blue->blend, render::kBlendOpaque);
  EXPECT_EQ(blue->pixel.blue, 255);
  EXPECT_EQ(owner.fills, blue);  // new fills go to the head
  EXPECT_EQ(blue->paintOrder, red->paintOrder + 1);
  EXPECT_EQ(owner.count(owner.fills), 2);
  // Red is no longer at the head, so the search has to go on past the first fill.
  EXPECT_EQ(device.findOrCreateFill(rgba(0x80FF0000u), owner.fillList()), red);
  EXPECT_EQ(owner.count(owner.fills), 2);
}

TEST_F(DeviceTest, TheColourTransformComesFirst) {
  player::ColorTransform halfRed{player::kColorTransformScales, {{256, 0}, {128, 0}, {256, 0}, {256, 0}}};
  owner.transform = halfRed;
  render::RColor* fill = device.findOrCreateFill(rgba(0xFFFF0000u), owner.fillList());
  ASSERT_NE(fill, nullptr);
  // The second pair scales red by 128/256: 255 x 128 >> 8 is 127. The full alpha then leaves it
  // unchanged.
  EXPECT_EQ(fill->pixel.red, 127);
}

// A clip layer's border, background and rectangles are edges of its one
// clip fill: the clip covers them, whatever their colours.
TEST_F(DeviceTest, AClipLayerDrawsEverythingWithItsOneClipFill) {
  owner.mask = true;
  render::RColor* clip = device.findOrCreateFill(rgba(0xFF000000u), owner.fillList());
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->fillType, render::kFillClip);
  // No pass has been opened, yet a clip layer still builds its edges.
  device.drawBox(0, 0, 100, 100, rgba(0xFF000000u), rgba(0xFFFFFFFFu), true, true);
  device.fillRect(0, 0, 10, 10, rgba(0x00FF00FFu));
  EXPECT_EQ(owner.fills, clip);
  EXPECT_EQ(owner.count(owner.fills), 1);
  const std::vector<render::REdge*> built = edges();
  // Checked first, because all_of is true for an empty list.
  ASSERT_FALSE(built.empty());
  EXPECT_TRUE(
      std::all_of(built.begin(), built.end(), [&](const render::REdge* e) { return e->color1 == clip; }));
}

TEST_F(DeviceTest, DeviceModeBoxesGoToThePlatformInOrder) {
  owner.embed = false;
  device.beginDraw(nullptr);
  device.drawBox(0, 0, 100, 40, rgba(0xFF000000u), rgba(0xFFFFFFFFu), false, false);
  EXPECT_EQ(device.log.size(), 1u);
  // The background goes first so the border lies over it. The four lines then run from the top
  // left corner round the box and back to it.
  device.drawBox(1, 2, 100, 40, rgba(0xFF000000u), rgba(0xFFFFFFFFu), true, true);
  const std::vector<std::string> expected = {
      "begin",
      "fill 1,2-100,40 ffffffff",
      "line 1,2-100,2 ff000000",
      "line 100,2-100,40 ff000000",
      "line 100,40-1,40 ff000000",
      "line 1,40-1,2 ff000000",
  };
  EXPECT_EQ(device.log, expected);
  EXPECT_EQ(owner.edges, nullptr);
}

struct Painter final : EBoxPainter {
  bool paintBox(const player::SRECT& r, SRGB, SRGB, bool border, bool background) override {
    painted.push_back(ZVEDevice::box(r.xmin, r.ymin, r.xmax, r.ymax) + (border ? " b" : "") +
                      (background ? " g" : ""));
    // True tells the device that the box is done, so it makes no platform calls of its own for it.
    return true;
  }
  std::vector<std::string> painted;
};

TEST_F(DeviceTest, ACanvasPainterTakesTheWholeBoxWithExclusiveEdges) {
  owner.embed = false;
  Painter painter;
  EDrawContext context{nullptr, nullptr, &painter};
  device.beginDraw(&context);
  device.drawBox(0, 0, 99, 39, rgba(0xFF000000u), rgba(0xFFFFFFFFu), true, false);
  // The device adds one to the right and bottom: 99,39 reaches the painter as 100,40.
  EXPECT_EQ(painter.painted, std::vector<std::string>{"0,0-100,40 b"});
  EXPECT_EQ(device.log, std::vector<std::string>{"begin"});
}

TEST_F(DeviceTest, EmbeddedRectanglesBecomeEdgesInTheFieldsList) {
  device.beginDraw(nullptr);
  device.fillRect(0, 0, 200, 100, rgba(0xFF00FF00u));
  std::vector<render::REdge*> list = edges();
  ASSERT_FALSE(list.empty());
  int32_t xmin = INT32_MAX, xmax = INT32_MIN, ymin = INT32_MAX, ymax = INT32_MIN;
  for (render::REdge* e : list) {
    EXPECT_EQ(e->color1, owner.fills);
    // An edge may lean either way, so both x ends count. For y the test takes y1 as the upper end
    // and y2 as the lower.
    xmin = std::min({xmin, int32_t(e->x1), int32_t(e->x2)});
    xmax = std::max({xmax, int32_t(e->x1), int32_t(e->x2)});
    ymin = std::min<int32_t>(ymin, e->y1);
    ymax = std::max<int32_t>(ymax, e->y2);
  }
  EXPECT_EQ(xmin, 0);
  EXPECT_EQ(xmax, 200);
  EXPECT_EQ(ymin, 0);
  EXPECT_EQ(ymax, 100);
  EXPECT_TRUE(device.log.empty());
}

TEST_F(DeviceTest, EmbeddedBoxesFillTheBackgroundAndStrokeTheBorder) {
  device.beginDraw(nullptr);
  device.drawBox(0, 0, 400, 200, rgba(0xFF000000u), rgba(0xFFFFFFFFu), false, true);
  const size_t background = edges().size();
  EXPECT_GT(background, 0u);
  EXPECT_EQ(owner.count(owner.fills), 1);
  // Black differs from the white background, so the border gets a second fill, which becomes the
  // head of the list.
  device.drawBox(0, 0, 400, 200, rgba(0xFF000000u), rgba(0xFFFFFFFFu), true, false);
  EXPECT_EQ(owner.count(owner.fills), 2);
  ASSERT_NE(device.borderStroker, nullptr);
  EXPECT_EQ(device.borderStrokerOf(), device.borderStroker.get());  // made once
  // The outline is a band of width 40 around the rectangle: edges beyond it on both sides.
  int32_t xmin = INT32_MAX, xmax = INT32_MIN;
  size_t stroked = 0;
  for (render::REdge* e : edges()) {
    // The head is the border's fill, so this skips the background's edges.
    if (e->color1 != owner.fills) continue;
    ++stroked;
    xmin = std::min({xmin, int32_t(e->x1), int32_t(e->x2)});
    xmax = std::max({xmax, int32_t(e->x1), int32_t(e->x2)});
  }
  // A band has an outer and an inner outline, so it takes more edges than the four sides of a
  // plain rectangle.
  EXPECT_GT(stroked, 4u);
  EXPECT_LT(xmin, 0);
  EXPECT_GT(xmax, 400);
  EXPECT_TRUE(device.log.empty());
}

}  // namespace
}  // namespace text::test
