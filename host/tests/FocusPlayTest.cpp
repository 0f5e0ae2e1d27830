// The keyboard focus on a writer-made scene played by the headless host:
// four box sprites that take part in the tab order (their "tabEnabled" is
// true), three in a row and one lower and further left. Their bounds come
// from the played shapes; the Tab key, an arrow key and the application's
// deactivation go through the player's entries as the view would call them.
// Labels are depth paths ("stage" the root).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/tests/BoxSprite.h"
#include "host/tests/HeadlessPlayer.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/testsupport/ScriptEventJournal.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using Lines = std::vector<std::string>;

constexpr uintptr_t kTrueValue = 6;

// Every timeline's "tabEnabled" is true; other variables are undefined.
class TabNeighbours : public host::PlayerNeighbours {
 public:
  uintptr_t timelineVariable(ScriptThread*, const char* name) override {
    return std::strcmp(name, "tabEnabled") == 0 ? kTrueValue : 2;
  }
  bool valueIsTrue(uintptr_t value) override { return value == kTrueValue; }
};

std::vector<uint8_t> boxesMovie() {
  mw::Movie m(10, mw::Rect{0, 1920, 0, 1280}, 12.0);
  m.add(mw::fileAttributes(mw::ActionScript3));
  const uint16_t boxId = defineBoxSprite(m);
  m.frame().place(1, boxId).at(100, 100);
  m.frame().place(2, boxId).at(500, 100);
  m.frame().place(3, boxId).at(900, 100);
  m.frame().place(4, boxId).at(0, 800);
  m.showFrame();
  return m.fws();
}

std::string focusLabel(SObject* object) {
  const std::string label = ScriptEventJournal::labelOf(object);
  return label.empty() ? "-" : label;
}

TEST(FocusPlay, TabArrowsAndDeactivationMoveTheFocusOverPlayedBoxes) {
  TabNeighbours neighbours;
  HeadlessPlayer played(false, nullptr, &neighbours);
  std::string error;
  ASSERT_TRUE(played.load(boxesMovie(), &error)) << error;
  ASSERT_TRUE(played.playFrame());
  Lines visited;
  played.usePlayer([&](CorePlayer& player) {
    DisplayList* list = player.displayList();
    ScriptEventJournal::bindScriptObjects(*list);
    for (int32_t i = 0; i < 5; ++i) {
      list->tabFocus(false, nullptr);
      visited.push_back(focusLabel(list->tabFocus()));
    }
    list->moveFocusInDirection(DisplayList::kRight);
    visited.push_back(focusLabel(list->tabFocus()));
    list->moveFocusInDirection(DisplayList::kDown);
    visited.push_back(focusLabel(list->tabFocus()));
  });
  EXPECT_EQ(visited, (Lines{"1", "2", "3", "4", "1", "2", "4"}));

  played.usePlayer([&](CorePlayer& player) {
    player.setApplicationActive(false);
    DisplayList* list = player.displayList();
    EXPECT_EQ(focusLabel(list->savedTabFocus()), "4");
    EXPECT_EQ(list->tabFocus(), nullptr);
    EXPECT_EQ(list->focusObject(), nullptr);
  });
}

}  // namespace
}  // namespace player::test
