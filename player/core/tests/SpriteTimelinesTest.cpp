// The player's timelines: a sprite's timeline lives while any node holds
// it (its own node, the children and a button's state nodes that hold their
// owner's), plays only while its owner does, and goes with the last holder.
#include "player/core/SpriteTimelines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/TreeHost.h"
#include "player/movie/ScriptPlayer.h"

namespace player {
namespace {

// Counts the timelines that end (their destructor tells the player).
struct Endings : MoviePlayerSeam {
  void timelineEnding(ScriptThread*) override { ++count; }
  int32_t& debuggerMode() override { return mode; }
  int count = 0;
  int32_t mode = 0;
};

// Nodes are only compared by the timelines: stand-in addresses serve.
SObject* node(uintptr_t n) { return reinterpret_cast<SObject*>(n * 16); }

class SpriteTimelinesTest : public ::testing::Test {
 protected:
  SpriteTimelinesTest() {
    sprite.kind = kSpriteCharacter;
    sprite.movie = &movie;
    placement.character = &sprite;
    placement.depth = 3;
  }
  ScriptThread* placeSprite(SObject* owner) {
    ScriptThread* timeline = timelines->makeTimeline(owner, placement);
    timelines->holdTimeline(timeline);  // the owner takes it, as SObject::setTimeline does
    return timeline;
  }

  Endings endings;
  MovieSeams seams{&endings};
  ScriptPlayer movie{MovieSeams{}};
  CharacterDefinition sprite{};
  PlaceObjectRecord placement;
  TreeHost names;
  std::unique_ptr<SpriteTimelines> timelines = std::make_unique<SpriteTimelines>(seams, names);
};

TEST_F(SpriteTimelinesTest, ATimelineLivesWhileAnyNodeHoldsIt) {
  // The order in which the owner and the other holders let go: the
  // timeline goes with the last release, whoever makes it.
  const struct {
    const char* name;
    int32_t holders;                  // nodes beside the owner holding it
    int32_t ownerAt;                  // the owner's place among the releases
    std::vector<int32_t> aliveAfter;  // the timelines alive after each release
  } cases[] = {
      {"the owner alone", 0, 0, {0}},
      {"the owner first, a state node after", 1, 0, {1, 0}},
      {"a child first, the owner after", 1, 1, {1, 0}},
      {"the owner between two children", 2, 1, {1, 1, 0}},
  };
  for (const auto& c : cases) {
    endings.count = 0;
    SObject* owner = node(1);
    ScriptThread* timeline = placeSprite(owner);
    std::vector<SObject*> holders;
    for (int32_t i = 0; i < c.holders; ++i) {
      holders.push_back(node(10 + i));
      timelines->holdTimeline(timeline);
    }
    holders.insert(holders.begin() + c.ownerAt, owner);
    EXPECT_EQ(timelines->nodeOf(timeline), owner) << c.name;
    for (size_t i = 0; i < holders.size(); ++i) {
      timelines->releaseTimeline(holders[i], timeline);
      EXPECT_EQ(1 - endings.count, c.aliveAfter[i]) << c.name << ", release " << i;
      if (!c.aliveAfter[i]) continue;
      // Once its owner is gone the timeline drives no node.
      if (int32_t(i) >= c.ownerAt) {
        EXPECT_EQ(timelines->nodeOf(timeline), nullptr) << c.name;
      }
      // Read as the script core reads a held timeline: its movie.
      EXPECT_EQ(timeline->movie(), &movie) << c.name;
    }
    EXPECT_EQ(endings.count, 1) << c.name;
  }
}

TEST_F(SpriteTimelinesTest, TheTimelinesStillHeldGoWithThePlayersTimelines) {
  ScriptThread* played = placeSprite(node(1));
  ScriptThread* released = placeSprite(node(2));
  timelines->holdTimeline(released);
  timelines->releaseTimeline(node(2), released);  // a state node still holds it
  ASSERT_EQ(endings.count, 0);
  EXPECT_EQ(timelines->nodeOf(played), node(1));
  timelines.reset();
  EXPECT_EQ(endings.count, 2);
}

}  // namespace
}  // namespace player
