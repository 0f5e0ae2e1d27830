// The player's request queue played by the headless host on a writer-made
// movie: a load of the empty URL into a clip removes the clip and one into
// a level unloads the level, both at the tick's drain after the frames.
// The classic side is a small stand-in that finds the movie's two clips
// by their instance names, and then the host's own classic side, whose
// target paths name the clips and which serves the bridge objects' calls.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/tests/BoxSprite.h"
#include "host/tests/PlayedObjects.h"
#include "classic/values/ScriptAtom.h"
#include "gc/alloc/SystemMemory.h"
#include "host/tests/HeadlessPlayer.h"
#include "binding/net/ClassicPeerCalls.h"
#include "player/core/CorePlayer.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;

std::vector<uint8_t> twoBoxMovie() {
  mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
  const uint16_t boxId = defineBoxSprite(m);
  m.frame().place(kBoxDepth, boxId).at(200, 100).name("box");
  m.frame().place(kBoxDepth + 1, boxId).at(800, 100).name("stays");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// The child of the stage's root at a depth.
SObject* stageChildAt(CorePlayer& player, int32_t depth) {
  return childAt(host::rootMovieNode(*player.displayList()), depth);
}

// The classic side's stand-in: the movie's two instance names and the
// depths their clips were placed at.
struct NamedClips : RequestTargets {
  explicit NamedClips(CorePlayer& player) : player(player) {}
  ScriptThread* findTargetClip(const char* path, SecurityContext*) override {
    const std::string name = path ? path : "";
    const int32_t depth = name == "box" ? kBoxDepth : name == "stays" ? kBoxDepth + 1 : -1;
    SObject* child = depth < 0 ? nullptr : stageChildAt(player, depth);
    return child ? child->timeline() : nullptr;
  }
  CorePlayer& player;
};

class UrlRequestsPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(played.load(twoBoxMovie(), &error)) << error;
    ASSERT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) {
      if (useStandIn()) {
        targets = std::make_unique<NamedClips>(player);
        player.requests().setRequestTargets(targets.get());
      }
      // The host's movies carry no context of their own: the requests come
      // from a remote movie's context of the player's table.
      contexts = std::make_unique<TestSecurityContexts>(player);
      requester = contexts->remote();
    });
  }
  void TearDown() override {
    played.usePlayer([&](CorePlayer& player) {
      if (targets) player.requests().setRequestTargets(nullptr);
      contexts.reset();
    });
  }
  virtual bool useStandIn() { return true; }
  // A request of the requester's context.
  void queue(const char* url, const char* target, uint32_t flags) {
    played.usePlayer([&](CorePlayer& player) {
      auto* request = new URLRequest(player.requests());
      request->setUrl(url);
      request->setTarget(target);
      request->flags = flags;
      request->securityContext = requester;
      EXPECT_TRUE(player.requests().queueUrlRequest(request));
    });
  }

  HeadlessPlayer played;
  std::unique_ptr<NamedClips> targets;
  std::unique_ptr<TestSecurityContexts> contexts;
  SecurityContext* requester = nullptr;
};

TEST_F(UrlRequestsPlay, AnEmptyLoadUnloadsTheClipAtTheNextDrain) {
  played.usePlayer([&](CorePlayer& player) { EXPECT_NE(stageChildAt(player, kBoxDepth), nullptr); });
  queue("", "box", kRequestTargetIsClip);
  // Nothing happens before the tick drains the queue.
  played.usePlayer([&](CorePlayer& player) { EXPECT_NE(stageChildAt(player, kBoxDepth), nullptr); });
  ASSERT_TRUE(played.playFrame());
  played.usePlayer([&](CorePlayer& player) {
    EXPECT_EQ(stageChildAt(player, kBoxDepth), nullptr);
    EXPECT_NE(stageChildAt(player, kBoxDepth + 1), nullptr);
    EXPECT_EQ(player.requests().urlRequests().head(), nullptr);
  });
}

TEST_F(UrlRequestsPlay, AnEmptyLoadIntoALevelUnloadsTheLevel) {
  played.usePlayer([&](CorePlayer& player) {
    ASSERT_NE(player.requests().getLevel(nullptr, 3, false, true), nullptr);
    EXPECT_NE(player.rootPlayer()->nextLevel, nullptr);
  });
  queue("", "_level3", 0);
  ASSERT_TRUE(played.playFrame());
  played.usePlayer([&](CorePlayer& player) {
    EXPECT_EQ(player.rootPlayer()->nextLevel, nullptr);
    EXPECT_NE(stageChildAt(player, kBoxDepth), nullptr);
  });
}

// The host's own classic side: target texts name the movie's clips through
// the classic target paths and the access check.
class ClassicTargetsPlay : public UrlRequestsPlay {
 protected:
  bool useStandIn() override { return false; }
};

// The host's classic side is also the one the bridge objects call through:
// an ASnative function (Math.abs, class 200, index 0) runs on the player's
// classic value stack.
TEST_F(ClassicTargetsPlay, TheClassicSideCallsNativesOnItsStack) {
  played.usePlayer([&](CorePlayer& player) {
    velmora::ClassicPeerCalls* side = velmora::classicPeerCallsOf(player.requests());
    ASSERT_NE(side, nullptr);
    classic::ScriptObject* abs = side->nativeFunction(200, 0);
    ASSERT_NE(abs, nullptr);
    classic::ScriptAtom value;
    classic::ScriptAtom::setNumber(value, -2.5, side->services());
    side->push(value);
    side->callEventHandler(nullptr, nullptr, "", 1, false, abs);
    side->pop(value);
    EXPECT_EQ(value.numberValue(), 2.5);
    side->pop(value);
    EXPECT_EQ(value.m_data, classic::kAtomUndefined) << "an empty stack pops undefined";
    EXPECT_EQ(side->globalObject(), nullptr) << "the headless host has no classic global objects";
  });
}

// The TextRenderer native (class 2150) through the classic side: the
// anti-alias override and the quality level of the root movie, the display
// mode that stays "crt", and a level the renderer does not take ignored.
TEST_F(ClassicTargetsPlay, TheTextRendererNativeRunsOnTheRootMovie) {
  played.usePlayer([&](CorePlayer& player) {
    velmora::ClassicPeerCalls* side = velmora::classicPeerCallsOf(player.requests());
    ASSERT_NE(side, nullptr);
    classic::ClassicPlayerServices& services = side->services();
    // The method's result as text (numbers in decimal), "" for undefined.
    auto call = [&](int32_t method, std::optional<std::string> text, std::optional<double> number) {
      classic::ScriptObject* function = side->nativeFunction(2150, method);
      EXPECT_NE(function, nullptr);
      classic::ScriptAtom value;
      int32_t argc = 0;
      if (text) {
        classic::ScriptAtom::initStringFromText(value, services, text->c_str(), services.codeVersion());
        side->push(value);
        argc = 1;
      } else if (number) {
        classic::ScriptAtom::setNumber(value, *number, services);
        side->push(value);
        argc = 1;
      }
      classic::ScriptAtom::setUndefined(value);
      side->callEventHandler(nullptr, nullptr, "", argc, false, function);
      side->pop(value);
      std::string out;
      if (value.kind() == classic::kAtomInteger || value.kind() == classic::kAtomNumber) {
        out = std::to_string(int64_t(value.numberValue()));
      } else if (char* copy = classic::ScriptAtom::toUtf8Copy(value)) {
        out = copy;
        gc::freeIfNotNull(copy);
      }
      classic::ScriptAtom::setUndefined(value);
      return out;
    };
    ScriptPlayer* root = player.rootPlayer();
    ASSERT_NE(root, nullptr);
    const struct {
      int32_t method;
      std::optional<std::string> text;
      std::optional<double> number;
      const char* result;
    } steps[] = {
        {3, "on", {}, ""},    {2, {}, {}, "on"},  {3, "default", {}, ""}, {2, {}, {}, "default"},
        {3, "sharp", {}, ""}, {2, {}, {}, "off"}, {5, {}, 7, ""},         {4, {}, {}, "7"},
        {5, {}, 6, ""},       {4, {}, {}, "7"},   {11, "lcd", {}, ""},    {10, {}, {}, "crt"},
    };
    for (const auto& step : steps) {
      EXPECT_EQ(call(step.method, step.text, step.number), step.result) << "method " << step.method;
    }
    EXPECT_EQ(root->maxLevel, 7);
  });
}

TEST_F(ClassicTargetsPlay, TargetTextsNameTheMoviesClips) {
  const struct {
    const char* path;
    int32_t depth;  // -1: no clip
  } cases[] = {
      {"box", kBoxDepth},
      {"stays", kBoxDepth + 1},
      {"_level0/box", kBoxDepth},
      {"/box", kBoxDepth},
      {"_root.box", kBoxDepth},
      {"_level0.stays", kBoxDepth + 1},
      {"_plumo0/box", kBoxDepth},
      {"_root/stays", kBoxDepth + 1},
      {"missing", -1},
      {"box/missing", -1},
      {"", -1},
      {"_level7/box", -1},
  };
  played.usePlayer([&](CorePlayer& player) {
    for (const auto& c : cases) {
      SObject* expected = c.depth < 0 ? nullptr : stageChildAt(player, c.depth);
      ScriptThread* found = player.requests().requestTargets().findTargetClip(c.path, requester);
      EXPECT_EQ(found, expected ? expected->timeline() : nullptr) << c.path;
    }
  });
}

TEST_F(ClassicTargetsPlay, AnEmptyLoadByPathUnloadsTheClip) {
  queue("", "_level0/box", kRequestTargetIsClip);
  ASSERT_TRUE(played.playFrame());
  played.usePlayer([&](CorePlayer& player) {
    EXPECT_EQ(stageChildAt(player, kBoxDepth), nullptr);
    EXPECT_NE(stageChildAt(player, kBoxDepth + 1), nullptr);
  });
}

}  // namespace
}  // namespace player::test
