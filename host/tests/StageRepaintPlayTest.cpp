// The stage layout's repaint on a played movie: a layout while the stage
// turns or pans hands what is dirty to the stage view, which then shows
// its whole canvas at the next display; an ordinary layout leaves the next
// frame to show only what it redrew.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/assembly/PlayerAssembly.h"
#include "host/display/ZVDisplayContext.h"
#include "host/tests/HeadlessPlayer.h"
#include "host/tests/MovingSquare.h"
#include "host/tests/PlayedObjects.h"
#include "player/core/CorePlayer.h"
#include "player/core/PlayerDisplayLists.h"
#include "player/display/DisplayList.h"

namespace {

// The rectangles of the last frame shown.
struct ShownAreas final : host::FrameSink {
  void presentFrame(render::Canvas&, const player::SRECT* rects, int32_t count) override {
    last.assign(rects, rects + count);
  }
  std::vector<player::SRECT> last;
};

TEST(StageRepaintPlay, ALayoutWhileTheStageTurnsShowsTheWholeCanvasAtTheNextFrame) {
  struct Case {
    int32_t reason;
    bool whole;  // the next frame shows the whole 100 x 100 canvas
  };
  const Case cases[] = {{player::PlayerDisplayLists::kLayoutPanned, true},
                        {player::PlayerDisplayLists::kLayoutSettingChanged, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    player::test::HeadlessPlayer player;
    std::string error;
    ASSERT_TRUE(player.load(player::test::movingSquareMovie(), &error)) << error;
    ASSERT_TRUE(player.playFrame());
    ASSERT_TRUE(player.playFrame());
    ShownAreas shown;
    player.setFrameSink(&shown);
    player.usePlayer([&](CorePlayer& p) {
      // The square is dirty when the stage is laid out again.
      player::SObject* square = player::test::childAt(host::rootMovieNode(*p.displayList()), 1);
      ASSERT_NE(square, nullptr);
      square->invalidate(player::kChanged);
      p.displays().updateStageLayout(p.displayList(), c.reason);
    });
    ASSERT_TRUE(player.playFrame());
    ASSERT_FALSE(shown.last.empty());
    const player::SRECT& first = shown.last.front();
    const bool whole = shown.last.size() == 1 && first.xmin == 0 && first.xmax == 100 && first.ymin == 0 &&
                       first.ymax == 100;
    EXPECT_EQ(whole, c.whole) << shown.last.size() << " areas, the first " << first.xmin << " " << first.xmax
                              << " " << first.ymin << " " << first.ymax;
    player.setFrameSink(nullptr);
  }
}

}  // namespace
