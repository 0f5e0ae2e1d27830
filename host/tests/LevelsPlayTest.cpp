// Levels and clip replacements played by the headless host: the levels that
// getLevel makes are real movies linked after the root, and a movie loaded
// into a clip, or the placeholder of a clip's removal, takes the clip's node
// on the shown list at its depth with its placement.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "classic/calls/ClassicCalls.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/paths/TargetPaths.h"
#include "classic/values/ScriptAtom.h"
#include "host/tests/BoxSprite.h"
#include "host/tests/HeadlessPlayer.h"
#include "host/tests/PlayedObjects.h"
#include "player/core/CorePlayer.h"
#include "player/core/LevelMovies.h"
#include "player/display/CharacterDefinition.h"
#include "player/display/DisplayList.h"
#include "player/display/SObject.h"
#include "player/display/Surface.h"
#include "player/movie/MovieLoaders.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityContext.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;

// A 96x64 stage with one box sprite at depth 5, moved, coloured, named,
// blended, cached and blurred, and a second box at depth 6 that stays.
std::vector<uint8_t> boxMovie(int32_t version) {
  mw::Movie m(version, mw::Rect{0, 1920, 0, 1280}, 12.0);
  const uint16_t boxId = defineBoxSprite(m);
  mw::ColorTransform tint;
  tint.hasMult = true;
  tint.mult = {128, 256, 256, 256};
  const mw::Filter blur[] = {mw::BlurFilter{}};
  m.frame()
      .place(kBoxDepth, boxId)
      .at(200, 100)
      .name("box")
      .colorTransform(tint)
      .ratio(7)
      .blendMode(3)
      .bitmapCache(1)
      .filters(blur);
  m.frame().place(kBoxDepth + 1, boxId).at(800, 100);
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// The old node is freed at once, so its address may come back: the nodes
// at a depth are counted instead.
int32_t countAt(SObject* parent, int32_t depth) {
  int32_t count = 0;
  for (SObject* child = parent->firstChild(); child; child = child->nextSibling())
    count += child->depth() == depth;
  return count;
}

int32_t filterCount(const SObject* object) {
  return object->props().surface ? object->props().surface->m_filters.count() : 0;
}

bool cachesAsBitmap(const SObject* object) {
  const coreplayer::Surface* surface = object->props().surface;
  return surface && (surface->m_state.flags & SURFACE_CACHE_AS_BITMAP);
}

// What a stand-in must keep of the node it replaced.
struct Placed {
  MATRIX matrix;
  ColorTransform colorTransform;
  uintptr_t name;
  uint16_t ratio;
  uint8_t blendMode;
  SRECT bounds;
};

Placed placedOf(const SObject* object) {
  return {object->matrix(),      object->props().colorTransform, object->name(),
          object->props().ratio, object->props().blendMode,      object->character()->bounds};
}

void expectSamePlacement(const Placed& was, const SObject* now) {
  const Placed is = placedOf(now);
  EXPECT_EQ(std::memcmp(&was.matrix, &is.matrix, sizeof is.matrix), 0);
  EXPECT_EQ(std::memcmp(&was.colorTransform, &is.colorTransform, sizeof is.colorTransform), 0);
  EXPECT_EQ(was.name, is.name);
  EXPECT_EQ(was.ratio, is.ratio);
  EXPECT_EQ(was.blendMode, is.blendMode);
  EXPECT_EQ(std::memcmp(&was.bounds, &is.bounds, sizeof is.bounds), 0);
}

class LevelsPlay : public ::testing::Test {
 protected:
  void load(int32_t version = 10) {
    std::string error;
    ASSERT_TRUE(played.load(boxMovie(version), &error)) << error;
    ASSERT_TRUE(played.playFrame());
  }

  HeadlessPlayer played;
};

TEST_F(LevelsPlay, GetLevelMakesRealMoviesLinkedAfterTheRoot) {
  load();
  played.usePlayer([&](CorePlayer& player) {
    ScriptPlayer* root = player.rootPlayer();
    ASSERT_NE(root, nullptr);
    ScriptPlayer* three = player.requests().getLevel(nullptr, 3, false, false);
    ASSERT_NE(three, nullptr);
    EXPECT_NE(three, root);
    EXPECT_EQ(three->depth, 3);
    EXPECT_EQ(root->nextLevel, three);
    // The next new level goes directly after the root.
    ScriptPlayer* five = player.requests().getLevel(nullptr, 5, false, false);
    ASSERT_NE(five, nullptr);
    EXPECT_EQ(root->nextLevel, five);
    EXPECT_EQ(five->nextLevel, three);

    // A header's bytes are content: kept on request, reset otherwise.
    const uint8_t header[] = {'F', 'W', 'S', 10, 0x00, 0x10, 0x00, 0x00};
    three->pushData(header, sizeof header);
    ASSERT_GT(three->headerByteCount, 0);
    EXPECT_EQ(player.requests().getLevel(nullptr, 3, true, false), three);
    EXPECT_GT(three->headerByteCount, 0);
    EXPECT_EQ(player.requests().getLevel(nullptr, 3, false, false), three);
    EXPECT_EQ(three->headerByteCount, 0);

    // Unloading a missing level changes nothing; a present one leaves the list.
    player.requests().unloadLevel(7);
    EXPECT_EQ(root->nextLevel, five);
    player.requests().unloadLevel(5);
    EXPECT_EQ(root->nextLevel, three);
    EXPECT_EQ(three->nextLevel, nullptr);
    // Numbers above the highest level name none unless made on purpose.
    EXPECT_EQ(player.requests().getLevel(nullptr, 2130706429, false, false), nullptr);
    EXPECT_EQ(player.requests().getLevel(nullptr, -1, false, true), nullptr);
  });
  // Level 3 is still linked when the host goes: the movies' service frees it.
  ASSERT_TRUE(played.playFrame());
}

// A load into level 0 replaces everything: the other levels go, and the root
// is emptied, so no frame plays until a new root movie starts. The old
// content's focus (the roles' and the list's), file-reference manager and
// security contexts go too.
TEST_F(LevelsPlay, ALoadIntoLevelZeroResetsThePlayer) {
  load();
  played.usePlayer([&](CorePlayer& player) {
    auto& movies = dynamic_cast<LevelMovies&>(player.movies());
    ScriptPlayer* root = player.rootPlayer();
    ScriptPlayer* two = player.requests().getLevel(nullptr, 2, false, false);
    ScriptPlayer* pending = player.requests().newLevelMovie(9);
    ASSERT_TRUE(two && pending);
    ASSERT_TRUE(movies.ownsMovie(two) && movies.ownsMovie(pending));
    // Kept content asks for no reset.
    EXPECT_EQ(player.requests().getLevel(nullptr, 0, true, false), root);
    EXPECT_EQ(root->nextLevel, two);
    SObject* stage = player.currentWindow().displayList()->root();
    ASSERT_NE(stage, nullptr);
    DisplayRoles* roles = stage->host();
    roles->setFocusTarget(stage->firstChild());
    roles->setFocusChangeState(1);
    roles->setTabRestricted(true);
    // The list's own focus may name the stage itself, which no removal of
    // the content's nodes forgets.
    DisplayList* list = player.currentWindow().displayList();
    const SRECT focusRect{0, 400, 0, 400};
    list->setFocusObject(stage);
    list->setFocusRectOwner(stage, focusRect);
    list->setTabFocus(stage, focusRect);
    list->saveTabFocus();
    ASSERT_NE(player.fileDialogs().ensureFileReferenceManager(), nullptr);
    ASSERT_NE(player.securityContexts().getContextForUrl("http://old.example/a.swf", 10), nullptr);
    ASSERT_NE(player.securityContexts().firstContext(), nullptr);
    EXPECT_EQ(player.requests().getLevel(nullptr, 0, false, false), root);
    EXPECT_EQ(root->nextLevel, nullptr);
    EXPECT_FALSE(movies.ownsMovie(two));
    EXPECT_FALSE(movies.ownsMovie(pending));
    EXPECT_FALSE(movies.hasContent(root));
    EXPECT_EQ(roles->focusTarget(), nullptr);
    EXPECT_EQ(roles->focusChangeState(), -1);
    EXPECT_FALSE(roles->tabRestricted());
    EXPECT_EQ(list->focusObject(), nullptr);
    EXPECT_EQ(list->focusRectOwner(), nullptr);
    EXPECT_EQ(list->tabFocus(), nullptr);
    EXPECT_EQ(list->savedTabFocus(), nullptr);
    EXPECT_TRUE(rectIsEmpty(list->tabFocusRect()));
    EXPECT_EQ(player.fileDialogs().fileReferenceManager(), nullptr);
    EXPECT_EQ(player.securityContexts().firstContext(), nullptr);
  });
  EXPECT_FALSE(played.playFrame(10));
  EXPECT_FALSE(played.quit());
}

// A movie whose first frame only sets the background colour.
std::vector<uint8_t> colouredMovie(mw::Rgba colour) {
  mw::Movie m(10, mw::Rect{0, 1920, 0, 1280}, 12.0);
  m.add(mw::setBackgroundColor(colour));
  m.showFrame();
  m.showFrame();
  return m.fws();
}

// A movie that replaces the root in level 0 shows its own background
// colour: the old content's colour does not hold the list against it.
TEST(LevelsPlayColour, ARootReplacedInLevelZeroShowsTheNewBackgroundColour) {
  HeadlessPlayer played;
  std::string error;
  ASSERT_TRUE(played.load(colouredMovie({0xFF, 0x00, 0x00, 0xFF}), &error)) << error;
  ASSERT_TRUE(played.playFrame());
  const uint32_t red = pixelAt(*played.frame(), 10, 10);
  const std::vector<uint8_t> blueMovie = colouredMovie({0x00, 0x00, 0xFF, 0xFF});
  played.usePlayer([&](CorePlayer& player) {
    ScriptPlayer* root = player.requests().getLevel(nullptr, 0, false, false);
    ASSERT_NE(root, nullptr);
    // The new root's bytes arrive whole, as a load's stream brings them.
    root->pushData(blueMovie.data(), int32_t(blueMovie.size()));
    ASSERT_TRUE(root->wholeFilePresent());
    root->checkFirstFrame();
  });
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(played.playFrame());
  const uint32_t shown = pixelAt(*played.frame(), 10, 10);
  EXPECT_NE(shown, red) << "the old root's colour";
  const uint32_t blue = pixelAt(*played.frame(), 90, 60);
  EXPECT_EQ(shown, blue) << "the whole stage takes the new colour";
  EXPECT_EQ(blue & 0xFFFFFF, 0x0000FFu) << std::hex << blue;
  EXPECT_EQ(red & 0xFFFFFF, 0xFF0000u) << std::hex << red << " (bytes blue, green, red, alpha)";
}

// Each loader kind is a movie of its own class; only levels are the service's.
TEST_F(LevelsPlay, EachLoaderKindMakesItsMovie) {
  load();
  played.usePlayer([&](CorePlayer& player) {
    auto& movies = dynamic_cast<LevelMovies&>(player.movies());
    const struct {
      LoaderKind kind;
      bool debugInfo, streamFile, policy, level;
      int32_t applicationMode;  // -1: no application loader
    } cases[] = {
        {LoaderKind::kDebugInfo, true, false, false, false, -1},
        {LoaderKind::kNetStreamFile, false, true, false, false, -1},
        {LoaderKind::kApplicationMode0, false, false, false, false, 0},
        {LoaderKind::kApplicationMode1, false, false, false, false, 1},
        {LoaderKind::kPolicyFile, false, false, true, false, -1},
        {LoaderKind::kDataLoad, false, false, false, false, -1},
        {LoaderKind::kClipMovie, false, false, false, false, -1},
        {LoaderKind::kRootMovie, false, false, false, true, -1},
        {LoaderKind::kLevelMovie, false, false, false, true, -1},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(static_cast<int>(c.kind));
      ScriptPlayer* movie = movies.newMovie(player.requests(), c.kind);
      ASSERT_NE(movie, nullptr);
      EXPECT_EQ(movie->isDebugInfoLoader(), c.debugInfo);
      EXPECT_EQ(movie->isStreamFileLoader(), c.streamFile);
      EXPECT_EQ(movie->policyFile != 0, c.policy);
      EXPECT_EQ(movies.ownsMovie(movie), c.level);
      auto* application = dynamic_cast<ApplicationLoader*>(movie);
      EXPECT_EQ(application ? application->mode() : -1, c.applicationMode);
      movies.destroyMovie(movie);
      EXPECT_FALSE(movies.ownsMovie(movie));
    }
  });
}

// A handle outlives its movie: an unloaded level's handle names no movie.
TEST_F(LevelsPlay, AHandleOutlivesItsLevel) {
  load();
  played.usePlayer([&](CorePlayer& player) {
    PlayerMovies& movies = player.movies();
    ScriptPlayer* four = player.requests().getLevel(nullptr, 4, false, false);
    ASSERT_NE(four, nullptr);
    ScriptPlayerHandle* handle = movies.acquireHandle(four);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(movies.handleMovie(handle), four);
    EXPECT_EQ(movies.acquireHandle(nullptr), nullptr);
    // A debug-information loader keeps the handle it is given until its
    // load ends; its end lets go of it.
    ScriptPlayer* loader = movies.newMovie(player.requests(), LoaderKind::kDebugInfo);
    movies.setOwnerHandle(loader, movies.acquireHandle(four));
    EXPECT_EQ(dynamic_cast<DebugInfoLoader*>(loader)->ownerHandle, handle);
    movies.streamDone(loader, false, 10);
    player.requests().unloadLevel(4);
    EXPECT_EQ(movies.handleMovie(handle), nullptr);
    movies.releaseHandle(handle);
  });
}

TEST_F(LevelsPlay, AClipMovieTakesTheClipsNodeAtItsDepth) {
  load();
  played.usePlayer([&](CorePlayer& player) {
    SObject* movieNode = host::rootMovieNode(*player.displayList());
    SObject* box = childAt(movieNode, kBoxDepth);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->timeline(), nullptr);
    ASSERT_EQ(filterCount(box), 1);
    ASSERT_TRUE(cachesAsBitmap(box));
    const Placed was = placedOf(box);
    SObject* other = childAt(movieNode, kBoxDepth + 1);

    ScriptPlayer* movie = player.requests().newMovieForClip(box->timeline(), nullptr);
    ASSERT_NE(movie, nullptr);
    SObject* shown = childAt(movieNode, kBoxDepth);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(countAt(movieNode, kBoxDepth), 1);
    EXPECT_EQ(shown->character()->id, kLoadedMovieRootId);
    EXPECT_EQ(shown->kind(), kLoadedMovieRoot);
    EXPECT_TRUE(shown->character()->flags & CharacterDefinition::kPrivate);
    EXPECT_EQ(shown->character()->movie, movie);
    EXPECT_EQ(shown->timeline(), movie);
    EXPECT_EQ(player.movies().timelineObject(movie), shown);
    expectSamePlacement(was, shown);
    EXPECT_EQ(filterCount(shown), 1);
    EXPECT_TRUE(cachesAsBitmap(shown));
    EXPECT_EQ(childAt(movieNode, kBoxDepth + 1), other);

    // A second load into the clip replaces the first movie, which goes with
    // its node.
    ScriptPlayer* second = player.requests().newMovieForClip(movie, nullptr);
    ASSERT_NE(second, nullptr);
    shown = childAt(movieNode, kBoxDepth);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->timeline(), second);
    EXPECT_EQ(countAt(movieNode, kBoxDepth), 1);
    expectSamePlacement(was, shown);

    // The clip's movie is no level: removing its clip leaves a placeholder,
    // which belongs to the root (the clip's movie goes with the clip).
    ScriptPlayer* root = player.rootPlayer();
    player.requests().removeMovieClip(second, true, false);
    EXPECT_EQ(player.rootPlayer(), root);
    SObject* placeholder = childAt(movieNode, kBoxDepth);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->character()->id, kTimelineSpriteId);
    EXPECT_EQ(placeholder->character()->movie, root);
    expectSamePlacement(was, placeholder);
  });
  // The new nodes play and draw with the rest.
  ASSERT_TRUE(played.playFrame());
  ASSERT_TRUE(played.playFrame());
}

// A classic store of a clip's display property sets it on the clip's node
// (in pixels); any other name stays a variable of the clip.
TEST_F(LevelsPlay, AClassicDisplayPropertyStoreMovesTheClipsNode) {
  load(8);
  played.useClassicPaths([&](CorePlayer& player, classic::TargetPaths& paths) {
    SObject* box = childAt(host::rootMovieNode(*player.displayList()), kBoxDepth);
    ASSERT_NE(box, nullptr);
    const MATRIX before = box->matrix();
    paths.setVariableByPathText(player.rootPlayer(), "box:_x", "30");
    paths.setVariableByPathText(player.rootPlayer(), "box:_y", "12");
    paths.setVariableByPathText(player.rootPlayer(), "box:left", "7");
    EXPECT_EQ(box->matrix().tx, 600);
    EXPECT_EQ(box->matrix().ty, 240);
    EXPECT_EQ(box->matrix().a, before.a) << "the scale stays";
    classic::HeldAtom value, owner;
    ASSERT_TRUE(paths.resolveVariableTarget(player.rootPlayer(), paths.calls().nameAtom("box:left"),
                                            value.atom, owner.atom, 0));
    EXPECT_EQ(paths.calls().atomToInt32(value.atom), 7);
  });
}

TEST_F(LevelsPlay, RemovingAClipLeavesAPlaceholderOrNothing) {
  const struct {
    int32_t version;
    bool placeholder, passObject;
  } cases[] = {{10, true, false}, {8, true, false}, {10, false, false}, {10, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << " placeholder " << c.placeholder << " pass "
                                    << c.passObject);
    HeadlessPlayer each;
    std::string error;
    ASSERT_TRUE(each.load(boxMovie(c.version), &error)) << error;
    ASSERT_TRUE(each.playFrame());
    each.usePlayer([&](CorePlayer& player) {
      SObject* movieNode = host::rootMovieNode(*player.displayList());
      SObject* box = childAt(movieNode, kBoxDepth);
      ASSERT_NE(box, nullptr);
      const Placed was = placedOf(box);
      player.requests().removeMovieClip(box->timeline(), c.placeholder, c.passObject);
      EXPECT_EQ(countAt(movieNode, kBoxDepth), c.placeholder ? 1 : 0);
      SObject* now = childAt(movieNode, kBoxDepth);
      ASSERT_NE(childAt(movieNode, kBoxDepth + 1), nullptr);
      if (!c.placeholder) {
        EXPECT_EQ(now, nullptr);
        return;
      }
      ASSERT_NE(now, nullptr);
      EXPECT_EQ(now->character()->id, kTimelineSpriteId);
      EXPECT_EQ(now->kind(), kSpriteCharacter);
      EXPECT_TRUE(now->character()->flags & CharacterDefinition::kPrivate);
      EXPECT_EQ(now->character()->movie, player.rootPlayer());
      expectSamePlacement(was, now);
      // Cache-as-bitmap and the filters carry over from version 9 on.
      EXPECT_EQ(filterCount(now), c.version >= 9 ? 1 : 0);
      EXPECT_EQ(cachesAsBitmap(now), c.version >= 9);
    });
    ASSERT_TRUE(each.playFrame());
  }
}

}  // namespace
}  // namespace player::test
