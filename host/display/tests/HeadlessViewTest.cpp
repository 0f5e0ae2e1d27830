// The headless view: a screen update renders what changed into the 2D
// display context's canvas and presents it with the rectangles it redrew.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "host/display/HeadlessView.h"
#include "render/raster/PixelFormats.h"
#include "player/display/tests/TargetHost.h"

namespace host::test {
namespace {

struct Frame {
  int32_t rects;
  uint32_t corner;  // the pixel at (0, 0)
};

class RecordingSink final : public FrameSink {
 public:
  void presentFrame(render::Canvas& canvas, const player::SRECT*, int32_t count) override {
    uint32_t corner;
    std::memcpy(&corner, canvas.getBits(), sizeof corner);
    frames.push_back({count, corner});
  }
  std::vector<Frame> frames;
};

using HeadlessViewTest = player::test::TargetListTest<player::test::TargetHost>;

TEST_F(HeadlessViewTest, UpdatesPresentWhatChanged) {
  RecordingSink sink;
  ZVCoreGraphicsDisplayContext context(nullptr, 64, 64, render::kFormat32Premultiplied, &sink);
  ASSERT_TRUE(context.restoreResources());
  View view(&list, &context);
  list.m_backgroundColor = 0xFF336699u;
  EXPECT_EQ(view.updateScreen(), 1);  // the whole new canvas
  EXPECT_EQ(view.updateScreen(), 0);  // nothing changed
  add(player::kShapeCharacter, {0, 200, 0, 200}, 40, 40);
  EXPECT_EQ(view.updateScreen(), 1);
  ASSERT_EQ(sink.frames.size(), 3u);
  EXPECT_EQ(sink.frames[0].rects, 1);
  EXPECT_EQ(sink.frames[0].corner, 0xFF336699u);
  EXPECT_EQ(sink.frames[1].rects, 0);
  EXPECT_EQ(target().m_dirtyCount, 0);
}

// The render event's listeners change the stage first: the same update
// collects and draws what they changed.
TEST_F(HeadlessViewTest, TheRenderEventRunsBeforeTheUpdateCollectsWhatChanged) {
  RecordingSink sink;
  ZVCoreGraphicsDisplayContext context(nullptr, 64, 64, render::kFormat32Premultiplied, &sink);
  ASSERT_TRUE(context.restoreResources());
  View view(&list, &context);
  EXPECT_EQ(view.updateScreen(), 1);
  struct AddingSource final : RenderEventSource {
    std::function<void()> change;
    int32_t calls = 0;
    void dispatchRenderEvent(player::DisplayList&) override {
      ++calls;
      if (change) std::exchange(change, nullptr)();
    }
  } source;
  source.change = [&] { add(player::kShapeCharacter, {0, 200, 0, 200}, 40, 40); };
  view.setRenderEventSource(&source);
  EXPECT_EQ(view.updateScreen(), 1) << "the listener's shape is drawn by this update";
  EXPECT_EQ(view.updateScreen(), 0);
  EXPECT_EQ(source.calls, 2) << "once an update";
}

}  // namespace
}  // namespace host::test
