// A host callback that a classic clip's script added lives as long as the
// clip's timeline: removing the clip from the stage removes the callback,
// so the player never calls into a timeline that is gone.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/assembly/PlayerAssembly.h"
#include "host/tests/BoxSprite.h"
#include "host/tests/HeadlessPlayer.h"
#include "host/tests/PlayedObjects.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
// Frame 1 places two clips, frame 2 removes the one at depth 5.
std::vector<uint8_t> twoClipsMovie() {
  mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
  const uint16_t box = defineBoxSprite(m);
  m.frame().place(5, box).at(200, 100).name("going");
  m.frame().place(6, box).at(600, 100).name("staying");
  m.showFrame();
  m.frame().remove(5);
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// A callback as a classic clip's script registers it: it names the clip's
// timeline. (The natives register one only where a hosting page lets the
// movie script it; the standalone player has no page.)
class ClipCallback final : public ExternalCallback {
 public:
  ClipCallback(CorePlayer& player, std::string name, ScriptThread* timeline)
      : ExternalCallback(player.collector(), std::move(name), nullptr, nullptr), m_timeline(timeline) {}
  std::optional<std::string> invoke(const std::string&) override { return std::nullopt; }
  ScriptThread* timeline() const override { return m_timeline; }

 private:
  ScriptThread* m_timeline;
};

TEST(ClassicCallbackPlay, AHostCallbackGoesWithTheClipThatAddedIt) {
  HeadlessPlayer played;
  std::string error;
  ASSERT_TRUE(played.load(twoClipsMovie(), &error)) << error;
  ASSERT_TRUE(played.playFrame());
  played.usePlayer([&](CorePlayer& player) {
    SObject* root = host::rootMovieNode(*player.displayList());
    for (const auto& [depth, name] : {std::pair{5, "fromGoing"}, std::pair{6, "fromStaying"}}) {
      SObject* clip = childAt(root, depth);
      ASSERT_NE(clip, nullptr);
      ASSERT_NE(clip->timeline(), nullptr);
      ASSERT_NE(clip->timeline(), player.rootPlayer());
      player.externalCallbacks().registerExternalCallback(
          std::make_unique<ClipCallback>(player, name, clip->timeline()));
    }
    EXPECT_NE(player.externalCallbacks().lookupExternalCallback("fromGoing"), nullptr);
  });
  ASSERT_TRUE(played.playFrame());
  played.usePlayer([&](CorePlayer& player) {
    EXPECT_EQ(childAt(host::rootMovieNode(*player.displayList()), 5), nullptr);
    EXPECT_EQ(player.externalCallbacks().lookupExternalCallback("fromGoing"), nullptr);
    EXPECT_NE(player.externalCallbacks().lookupExternalCallback("fromStaying"), nullptr);
  });
}

}  // namespace
}  // namespace player::test
