// The player object: construction and teardown (one shutdown whichever way
// it comes), the interned names and the display-property table, the root
// movie's name, the bitmap size rule, finding the movie that holds a code
// block, the active-movie scope, the colour-profile query and the policy-file
// record's start state.
#include "player/core/MovieSide.h"
#include "player/util/TextHelpers.h"
#include "player/display/CombinedDisplayHost.h"
#include "player/core/tests/PlayerFixture.h"

namespace player::test {
namespace {

class CorePlayerTest : public PlayerTest {};

TEST_F(CorePlayerTest, ShutsDownOnceWhicheverWayTheTeardownComes) {
  // Each case runs its step just before destroyPlayer, so the last two reach the shutdown more
  // than once. The expected counts are the same for all three.
  const struct {
    const char* name;
    void (*before)(TestPlayer*);
  } cases[] = {
      {"deleted", [](TestPlayer*) {}},
      {"platform shutdown first", [](TestPlayer* p) { p->platformShutdown(); }},
      {"core shutdown twice",
       [](TestPlayer* p) {
         p->shutdown();
         p->shutdown();
       }},
  };
  for (const auto& c : cases) {
    makePlayer();
    EXPECT_EQ(globals.players().size(), 1u) << c.name;
    EXPECT_EQ(player->rootPlayer(), asMovie(&root));
    EXPECT_EQ(player->scriptRun().activeMovie(), asMovie(&root));
    EXPECT_EQ(player->scriptRun().executingMovie(), nullptr);
    // Clearing the journal here leaves out whatever construction wrote, so the counts of 1 below
    // belong to the teardown alone.
    journal.clear();
    destroyed = 0;
    inHeap([&] {
      c.before(player);
      player->platform().destroyPlayer(*player);
    });
    player = nullptr;
    EXPECT_EQ(destroyed, 1) << c.name;
    EXPECT_EQ(count("closeConnections"), 1) << c.name;
    EXPECT_EQ(count("releaseDisplayList"), 1) << c.name;
    EXPECT_EQ(count("discardUrlRequests"), 1) << c.name;
    EXPECT_TRUE(globals.players().empty()) << c.name;
    // The player must also give back what it held on others: its use of the globals and its
    // references to the root movie's handle.
    EXPECT_EQ(globals.useCount(), 0) << c.name;
    EXPECT_EQ(root.handle.references, 0) << c.name;
  }
}

TEST_F(CorePlayerTest, NamesAndDisplayProperties) {
  makePlayer();
  const std::vector<std::string>& interned = services.classic.interned;
  // 61 names in all, so the last index is 60. The checks by position pin the order of interning as
  // well as the names; an inserted name would shift those after it.
  ASSERT_EQ(interned.size(), 34u + 26u + 1u);
  EXPECT_EQ(std::vector<std::string>(interned.begin(), interned.begin() + 5),
            (std::vector<std::string>{"$version", "prototype", "__proto__", "<default object>", ""}));
  EXPECT_EQ(interned[34], "closeStream");
  EXPECT_EQ(interned[35], "onLoad");
  EXPECT_EQ(interned.back(), "onLoadInit");
  EXPECT_EQ(player->clipEventName(17), player->nameAtom(1));  // the key press has no handler name
  EXPECT_NE(player->clipEventName(18), player->nameAtom(1));

  // The table's index plus one, and the special index of a "_" name.
  const struct {
    const char* name;
    int32_t index;
    // An index of 0 means not found, which is why real entries count from 1; the special index is
    // one less, so not found becomes -1. "_alpha" is 7 and 6. "_X" fails because the case must
    // match, and "_" and "x" fail because neither is a full name from the table.
    int32_t special;
  } properties[] = {{"_x", 1, 0},         {"_alpha", 7, 6},    {"_target", 12, 11}, {"_url", 16, 15},
                    {"_quality", 20, 19}, {"_ymouse", 22, 21}, {"_X", 0, -1},       {"_", 0, -1},
                    {"x", 0, -1},         {"", 0, -1}};
  for (const auto& p : properties) {
    EXPECT_EQ(player->propertyIndex(p.name), p.index) << p.name;
    EXPECT_EQ(player->specialPropertyIndex(p.name), p.special) << p.name;
  }
  EXPECT_EQ(player->specialPropertyIndex(nullptr), -1);
}

// What the movies ask of their player follows the player once it is made:
// the stream sound's buffer time and the running code's version (the reader's
// 5 seconds and the root's header version before).
TEST_F(CorePlayerTest, TheMovieSideAnswersThePlayersBufferTimeAndVersion) {
  makePlayer();
  // With neither a root nor a player the version falls back to 10. A root alone then supplies 7,
  // and once the player is set its own root's 9 wins although the side's root still says 7.
  MovieSide side(clock);
  EXPECT_EQ(side.soundBufferTime(), 5.0);
  EXPECT_EQ(side.effectiveMovieVersion(), 10);
  ScriptPlayer rootMovie{MovieSeams{}};
  rootMovie.version = 7;
  side.root = &rootMovie;
  EXPECT_EQ(side.effectiveMovieVersion(), 7);
  side.corePlayer = player;
  player->displayProperties().setSoundBufferTime(2);
  root.version = 9;
  EXPECT_EQ(side.soundBufferTime(), 2.0);
  EXPECT_EQ(side.effectiveMovieVersion(), 9);
}

TEST_F(CorePlayerTest, RootMovieName) {
  const struct {
    const char* url;
    const char* name;
  } cases[] = {
      {nullptr, "Unknown"},
      {"app:/content/movie.swf", "movie.swf"},
      {"movie.swf", "movie.swf"},
      {"http://host/dir/", ""},
  };
  makePlayer();
  // One player serves all the cases, so the name has to follow the root's current URL. An address
  // ending in a slash gives an empty name, which is not the same as the "Unknown" of a null one.
  for (const auto& c : cases) {
    root.url = c.url;
    EXPECT_STREQ(player::rootMovieName(player->state(), player->movies()), c.name)
        << (c.url ? c.url : "null");
  }
}

TEST_F(CorePlayerTest, BitmapSizeByVersion) {
  // Version 10 bounds each side and the area: 8191 passes as a side and 8192 does not, while 4096
  // x 4096 = 16777216 is refused and 4095 x 4096 = 16773120 passes. Version 9 takes sides up to
  // and including 2880, with no refusal at 2880 x 2880. A negative side never fits, but 0 x 0
  // does.
  const struct {
    int32_t version, width, height;
    bool fits;
  } cases[] = {
      {10, 8191, 2048, true}, {10, 8192, 1, false}, {10, 4096, 4096, false}, {10, 4095, 4096, true},
      {10, 4096, 4095, true}, {10, -1, 10, false},  {9, 2880, 2880, true},   {9, 2881, 1, false},
      {9, 1, 2881, false},    {9, 0, -1, false},    {9, 0, 0, true},
  };
  makePlayer();
  for (const auto& c : cases) {
    root.version = c.version;
    EXPECT_EQ(player->checkBitmapSize(c.width, c.height), c.fits)
        << c.version << ": " << c.width << " x " << c.height;
    EXPECT_EQ(player->maxBitmapWidth(), c.version >= 10 ? 8192 : 2880);
  }
}

TEST_F(CorePlayerTest, MovieVersionRules) {
  // A context version of 0 means the root's version counts; any other value replaces it, whether
  // lower or higher. The version 8 answer is not simply the effective version compared with 8:
  // context 6 under root 10 is effectively 6 and still true, and 7 under root 5 is false.
  const struct {
    int32_t contextVersion, rootVersion, effective;
    bool version8;
  } cases[] = {{0, 9, 9, true}, {0, 7, 7, false}, {6, 10, 6, true}, {8, 5, 8, true}, {7, 5, 7, false}};
  makePlayer();
  // Only a non-null address is needed here, as the version comes from the classic service. There
  // is no real ActionContext behind it, so the pointer is cleared again before the player is torn
  // down.
  static char context;
  player->m_state.actionContext = reinterpret_cast<ActionContext*>(&context);
  for (const auto& c : cases) {
    services.classic.contextVersion = c.contextVersion;
    root.version = c.rootVersion;
    EXPECT_EQ(player->displayProperties().effectiveMovieVersion(), c.effective)
        << c.contextVersion << "/" << c.rootVersion;
    EXPECT_EQ(player->displayProperties().isVersion8OrLater(), c.version8)
        << c.contextVersion << "/" << c.rootVersion;
  }
  player->m_state.actionContext = nullptr;
}

// Level names by the active movie's case rule, and the level's timeline:
// found among the root's levels, refused above 0x7efffffc outside the
// application sandbox and while level access is restricted.
TEST_F(CorePlayerTest, LevelsAndTheirTimelines) {
  FakeMovie level2;
  level2.level = 2;
  FakeMovie reserved;
  // 2130706429 is 0x7efffffd, the first level above the 0x7efffffc limit.
  reserved.level = 2130706429;
  root.nextLevel = &level2;
  level2.nextLevel = &reserved;
  makePlayer();
  Services::Classic& classic = services.classic;
  const struct {
    const char16_t* name;
    int32_t version;
    // The strict reading allows nothing after the digits but a single closing slash: "_level1/" is
    // 1, while "_level1x" and "_level2/a" are -1. The lenient one stops at the first character
    // that is no digit, giving 1 and 2, and takes missing digits as 0, as in "_levelab". Version 7
    // and later compare the prefix with its case, version 6 without.
    int32_t strict, lenient;
    // 2 says the name is no level name at all, 0 that it names a level which is absent or refused,
    // and 1 that the value was filled in. The lookup follows the lenient number, so "_level2/a"
    // finds level 2.
    int32_t found;  // findLevelObject's answer
  } cases[] = {
      {u"_level0", 10, 0, 0, 1},
      {u"_plumo0", 10, 0, 0, 1},
      {u"_level1x", 10, -1, 1, 0},
      {u"_level1/", 10, 1, 1, 0},
      {u"_level2/a", 10, -1, 2, 1},
      {u"_levelab", 10, -1, 0, 1},
      {u"_level-1", 10, -1, -1, 2},
      {u"_LEVEL2", 7, -1, -1, 2},
      {u"_LEVEL2", 6, 2, 2, 1},
      {u"clip", 10, -1, -1, 2},
      {u"_level2130706429", 10, 2130706429, 2130706429, 0},
  };
  for (const auto& c : cases) {
    root.version = c.version;
    const NameAtom name = classic.wideName(c.name);
    EXPECT_EQ(player->levelOfName(name, false), c.strict) << c.version;
    EXPECT_EQ(player->levelOfName(name, true), c.lenient) << c.version;
    uintptr_t value = 2;
    EXPECT_EQ(player->findLevelObject(name, &value), c.found) << c.version;
    if (c.found == 1) {
      EXPECT_EQ(value, classic.movieTimelineValue(asMovie(c.lenient == 2 ? &level2 : &root)));
    }
  }
  root.version = 10;
  const NameAtom high = classic.wideName(u"_level2130706429");
  uintptr_t value = 2;
  SecurityContext* sandbox = security().application();
  // The same name was refused in the loop above; only the current context differs now, and the
  // reserved level becomes reachable.
  player->setCurrentContext(sandbox);
  EXPECT_EQ(player->findLevelObject(high, &value), 1) << "the application sandbox reaches reserved levels";
  EXPECT_EQ(value, classic.movieTimelineValue(asMovie(&reserved)));

  SecurityContext* restricted = security().remote(1);
  restricted->setLevelAccessRestricted(true);
  root.scriptContext = restricted;
  EXPECT_TRUE(player->scriptRun().levelAccessRestricted(nullptr)) << "the active movie's script context";
  EXPECT_EQ(player->findLevelObject(classic.wideName(u"_level0"), &value), 0);
  // Contexts are consulted in order: one passed as the argument, then the second current context,
  // then the active movie's script context. The unrestricted second context therefore hides the
  // root's restricted one, until the restricted one is passed explicitly.
  player->setCurrentContext2(security().remote(2));
  EXPECT_FALSE(player->scriptRun().levelAccessRestricted(nullptr)) << "the second current context goes first";
  EXPECT_TRUE(player->scriptRun().levelAccessRestricted(restricted));
  player->setCurrentContext(nullptr);
  player->setCurrentContext2(nullptr);
  // The linked levels are locals of this test and die before the fixture's root, so the chain is
  // cut here.
  root.nextLevel = nullptr;
}

// Generated names count up once per player through its naming, which a
// display host takes over.
TEST_F(CorePlayerTest, GeneratedInstanceNames) {
  makePlayer();
  struct Host : CombinedDisplayHost {
  } host;
  host.setNaming(player);
  EXPECT_EQ(host.nextInstanceNumber(), 1u);
  // Host and player draw on one counter, so the player goes on with 2 after the host took 1. Once
  // detached, the host starts at 1 because its own counter never moved in the meantime.
  EXPECT_EQ(player->nextInstanceNumber(), 2u);
  EXPECT_EQ(host.nameAtom("instance9"), player->makeNameAtom("instance9"));
  EXPECT_EQ(services.classic.interned.back(), "instance9");
  EXPECT_EQ(std::string(InstanceNameText(12).text), "instance12");
  host.setNaming(nullptr);
  EXPECT_EQ(host.nextInstanceNumber(), 1u) << "without the player the host counts on its own";
  EXPECT_EQ(host.nameAtom("x"), kNoName);
}

class CollectingPlayerTest : public PlayerTest {
 protected:
  // Set in the constructor because the fixture's SetUp runs after it, so the mode is already
  // chosen by then.
  CollectingPlayerTest() { mode = gc::kGCModeIncremental; }
};

TEST_F(CollectingPlayerTest, CollectorCallbackCountsSweeps) {
  makePlayer();
  journal.clear();
  inCore([&] { gc->collect(true); });
  EXPECT_EQ(player->state().collectionStamp, 1u);
  EXPECT_EQ(count("sweepNames"), 1);
}

TEST_F(CorePlayerTest, SmallOperations) {
  // "ab" is 97 * 16 + 98 = 1650, which pins the order of the letters. The last two names are long
  // enough to go past 32 bits on that scale, so they pin what happens to the high bits.
  const struct {
    std::u16string text;
    uint32_t hash;
  } names[] = {
      {u"", 0}, {u"a", 97}, {u"ab", 1650}, {u"onLoadInit", 1452212593u}, {u"zzzzzzzzzzzz", 572854264u}};
  for (const auto& n : names) {
    EXPECT_EQ(player::hashWideName(n.text.c_str()), n.hash);
  }
  makePlayer();
  EXPECT_STREQ(player->embedding().allowScriptAccessName(), "");
  EXPECT_STREQ(player->embedding().allowNetworkingName(), "all");
}

// A new player's policy-file record: no file, no socket request, a count of
// 0, the flag clear, and the player itself as its owner.
TEST_F(CorePlayerTest, PolicyFileRecordStartsEmpty) {
  makePlayer();
  const PolicyFileManager& policies = player->policyFileManager();
  EXPECT_EQ(policies.m_pPlayer, player);
  EXPECT_EQ(policies.m_pFirstPolicy, nullptr);
  EXPECT_EQ(policies.m_pFirstSocketRequest, nullptr);
  EXPECT_EQ(policies.m_netConnectionsOutstanding, 0);
  EXPECT_FALSE(policies.m_bHeaderAbsenceLogged);
}

TEST_F(CorePlayerTest, FindMovieContaining) {
  // Each movie is reachable in one way only: root as the player's root, owner through the block's
  // third field, and later by following nextLevel from the pending level. The byte pairs are a
  // start and a length, so root covers addresses between 1000 and 1500.
  FakeMovie owner, pending, later;
  root.bytes = {1000, 500};
  owner.bytes = {5000, 100};
  later.bytes = {9000, 100};
  pending.nextLevel = &later;
  makePlayer();
  player->m_pendingLevels = asMovie(&pending);
  const struct {
    uintptr_t address;
    bool noMovie;
    ScriptPlayer* found;
  } cases[] = {
      {1000, false, nullptr},  // both ends of a movie's bytes are outside it
      {1001, false, asMovie(&root)},
      {1499, false, asMovie(&root)},
      {1500, false, nullptr},
      {5050, false, asMovie(&owner)},
      {9050, false, asMovie(&later)},
      {1200, true, nullptr},
      {0, false, nullptr},
  };
  for (const auto& c : cases) {
    ActionBlock block{c.address, c.noMovie, &owner};
    EXPECT_EQ(player->findMovieContaining(&block), c.found) << c.address;
  }
  EXPECT_EQ(player->findMovieContaining(nullptr), nullptr);
  ActionBlock block{1200, false, &owner};
  // 1200 lies within the root's bytes, so only the state of building the globals can explain the
  // null answer.
  player->m_scriptRun.setBuildingGlobals(true);
  EXPECT_EQ(player->findMovieContaining(&block), nullptr);
}

TEST_F(CorePlayerTest, ScopeWhoseActiveMovieDiesRestoresTheRoot) {
  FakeMovie first, second;
  makePlayer();
  {
    StrictModeManager outer;
    outer.enter(player, asMovie(&first));
    EXPECT_EQ(player->scriptRun().activeMovie(), asMovie(&first));
    {
      StrictModeManager inner;
      inner.enter(player, asMovie(&second));
      EXPECT_EQ(player->scriptRun().executingMovie(), asMovie(&second));
      // Entering a scope saves the movies that were active and executing before it; here both are
      // first, hence two references on one handle.
      EXPECT_EQ(first.handle.references, 2);  // saved as active and as executing
      // When inner closes, its saved movie is gone, so the root becomes active and nothing is
      // executing. The references on the dead movie's handle must still be released.
      first.handle.movie = nullptr;           // the movie dies inside the scope
    }
    EXPECT_EQ(player->scriptRun().activeMovie(), asMovie(&root));
    EXPECT_EQ(player->scriptRun().executingMovie(), nullptr);
    EXPECT_EQ(first.handle.references, 0);
    outer.leave();
    // Neither this call nor the destructor that follows may release the saved movies again, or the
    // root's reference count would drop below 0.
    outer.leave();  // a scope is left once
    EXPECT_EQ(root.handle.references, 0);
  }
  EXPECT_EQ(player->scriptRun().activeMovie(), asMovie(&root));
}

TEST_F(CorePlayerTest, ColourProfileIsAskedAtMostOnce) {
  // Mode 0 asks the platform once for three calls, so the answer is kept; mode 4 never asks and
  // still answers 1. A new player per case keeps the first answer from serving the second.
  const struct {
    int32_t renderMode;
    int queries;
  } cases[] = {{0, 1}, {4, 0}};
  for (const auto& c : cases) {
    makePlayer();
    player->m_renderMode = c.renderMode;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(player->renderSettings().colorProfileState(), 1) << c.renderMode;
    EXPECT_EQ(player->profileQueries, c.queries) << c.renderMode;
    inHeap([&] { player->platform().destroyPlayer(*player); });
    player = nullptr;
  }
}

}  // namespace
}  // namespace player::test
