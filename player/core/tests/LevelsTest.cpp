// Levels (made after the root, reset on a new load unless the content is
// kept, unloaded) and the player's side of a URL stream: chunks and ends
// routed to the stream's movie or a media connection, nothing after quit,
// and a data load whose stream ends before a movie was made.
#include "player/core/tests/PlayerFixture.h"
#include "player/core/tests/UrlStreamFakes.h"

namespace player::test {
namespace {

class LevelsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    root.name = "root";
    startedPlayer();
  }
  // The address of an int stands in for a window; it is only passed along and must never be
  // dereferenced as one.
  coreplayer::Window* window() { return reinterpret_cast<coreplayer::Window*>(&windowStandIn); }
  int windowStandIn = 0;
};

TEST_F(LevelsTest, ALevelIsMadeOnceAndResetOnEveryLoadUnlessTheContentIsKept) {
  ScriptPlayer* first = nullptr;
  // The third argument keeps the content a level already has; the fourth allows a level above the
  // highest number to be made. A new movie is attached to its window before its version variable
  // is set.
  inCore([&] { first = player->requests().getLevel(window(), 3, false, false); });
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(journal,
            (Journal{"newMovie new1#1", "attach new1#1 window", "variable new1#1 $version=IOS 10,1,50,459"}));
  EXPECT_EQ(fake(first)->level, 3);
  EXPECT_EQ(root.nextLevel, fake(first));

  journal.clear();
  ScriptPlayer* again = nullptr;
  inCore([&] { again = player->requests().getLevel(window(), 3, false, false); });
  EXPECT_EQ(again, first);
  // The same movie serves again, so nothing is made or attached. The variable is set once more,
  // after the content reset.
  EXPECT_EQ(journal, (Journal{"resetContent new1#1", "variable new1#1 $version=IOS 10,1,50,459"}));

  journal.clear();
  inCore([&] { again = player->requests().getLevel(window(), 3, true, false); });
  EXPECT_EQ(again, first);
  EXPECT_EQ(count("resetContent new1#1"), 0);

  // A later level goes directly after the root; a script's context goes
  // to the level's script object, but not while the variable is set.
  SecurityContext* context = security().remote();
  player->setCurrentContext(context);
  ScriptPlayer* fifth = nullptr;
  inCore([&] { fifth = player->requests().getLevel(window(), 5, false, false); });
  // The chain now runs root, 5, 3: the newest level comes first, whatever its number.
  EXPECT_EQ(root.nextLevel, fake(fifth));
  EXPECT_EQ(fake(fifth)->nextLevel, fake(first));
  EXPECT_EQ(fake(fifth)->scriptContext, context);
  // The context is taken away only for the time the variable is set, so it must be current again
  // when the call returns.
  EXPECT_EQ(player->currentContext(), context);
  player->setCurrentContext(nullptr);
}

TEST_F(LevelsTest, LevelNumbersOutsideTheRangeNameNoLevelUnlessCreated) {
  inCore([&] {
    EXPECT_EQ(player->requests().getLevel(window(), PlayerRequests::kHighestLevel + 1, false, false),
              nullptr);
    // The fourth argument lifts only the upper limit: a negative number names no level even when
    // creation is asked for, while kHighestLevel + 1 is then made.
    EXPECT_EQ(player->requests().getLevel(window(), -1, false, true), nullptr);
    EXPECT_NE(player->requests().getLevel(window(), PlayerRequests::kHighestLevel, false, false), nullptr);
    EXPECT_NE(player->requests().getLevel(window(), PlayerRequests::kHighestLevel + 1, false, true), nullptr);
  });
  movies.refuseNewMovies = true;
  inCore([&] { EXPECT_EQ(player->requests().getLevel(window(), 7, false, false), nullptr); });
  // The refused level 7 was never linked: the level made last before it still follows the root
  // directly.
  EXPECT_EQ(fake(player->rootPlayer())->nextLevel->level, PlayerRequests::kHighestLevel + 1);
}

TEST_F(LevelsTest, LoadingIntoLevelZeroResetsThePlayerOnceUnlessKept) {
  root.hasContent = true;
  // The reset itself asks for level 0 again: no second reset.
  movies.onUnloadAllLevels = [&] { player->requests().getLevel(window(), 0, false, false); };
  ScriptPlayer* level0 = nullptr;
  // The outer request resets the player, which unloads the levels, and the hook then asks for
  // level 0 from inside that reset. The nested request must not unload again, or the two would
  // call each other without end. The root's content is reset twice in all, the levels are unloaded
  // once.
  inCore([&] { level0 = player->requests().getLevel(window(), 0, false, false); });
  EXPECT_EQ(level0, asMovie(&root));
  EXPECT_EQ(count("unloadAllLevels"), 1);
  EXPECT_EQ(count("resetContent root"), 2);
  movies.onUnloadAllLevels = nullptr;

  journal.clear();
  inCore([&] { player->requests().getLevel(window(), 0, true, false); });
  EXPECT_EQ(count("unloadAllLevels"), 0);
  root.hasContent = false;
  inCore([&] { player->requests().getLevel(window(), 0, false, false); });
  // One entry comes from the request that keeps the content and one from the request on an empty
  // root. Neither resets anything, but both set the variable.
  EXPECT_EQ(journal,
            (Journal{"variable root $version=IOS 10,1,50,459", "variable root $version=IOS 10,1,50,459"}));
}

TEST_F(LevelsTest, UnloadingALevel) {
  FakeMovie two, four;
  two.name = "two", two.level = 2;
  four.name = "four", four.level = 4;
  root.nextLevel = &four;
  four.nextLevel = &two;
  // No level 3 is in the chain, so the request destroys nothing and leaves the links as they were.
  inCore([&] { player->requests().unloadLevel(3); });
  EXPECT_TRUE(journal.empty());
  EXPECT_EQ(root.nextLevel, &four);

  // Level 4 is the first in the chain, so the root's own link has to move on to level 2 before or
  // as the movie goes.
  inCore([&] { player->requests().unloadLevel(4); });
  EXPECT_EQ(journal, Journal{"destroy four"});
  EXPECT_EQ(root.nextLevel, &two);
  inCore([&] { player->requests().unloadLevel(2); });
  EXPECT_EQ(root.nextLevel, nullptr);

  journal.clear();
  // Level 0 is the root itself: unloading it unloads all levels instead of destroying one movie.
  inCore([&] { player->requests().unloadLevel(0); });
  EXPECT_EQ(count("unloadAllLevels"), 1);
  root.nextLevel = nullptr;
}

class StreamHandOffTest : public LevelsTest {
 protected:
  // The stream comes back as a bare pointer, and the test that asks for it closes it when done.
  RecordingUrlStream* stream(const std::string& name) {
    return new RecordingUrlStream(*globals.messageQueue(), player, name, journal);
  }
};

TEST_F(StreamHandOffTest, ChunksGoToTheMovieOrToAWaitingMediaCall) {
  FakeMovie loaded;
  loaded.name = "loaded";
  RecordingUrlStream* movieStream = stream("movie");
  movieStream->movie = asMovie(&loaded);
  RecordingUrlStream* callStream = stream("call");
  callStream->flags = kRequestMediaCall;
  callStream->target = 40;
  // This stream has a movie as well, yet its bytes go to call 40: the media call flag decides
  // before the movie does.
  callStream->movie = asMovie(&loaded);
  inCore([&] {
    const uint8_t bytes[] = {'a', 'b', 'c'};
    player->requests().routeStreamData(movieStream, bytes, 3);
    // Only two of the three bytes are passed, so the call receives "ab". Each delivery is preceded
    // by an ensure for its stream.
    player->requests().routeStreamData(callStream, bytes, 2);
  });
  EXPECT_EQ(journal, (Journal{"ensure movie", "content loaded abc", "ensure call", "callData 40 ab"}));

  journal.clear();
  FakeMovie requester;
  requester.name = "requester";
  movieStream->requesterMovie = asMovie(&requester);
  bool taken = false;
  // The loaded movie is opened with its requester and takes the stream over, so the answer is true
  // and the journal has no done or release entry, unlike the streams without a movie below.
  inCore([&] { taken = player->requests().streamComplete(movieStream); });
  EXPECT_TRUE(taken);
  EXPECT_EQ(journal, (Journal{"finishing movie", "open loaded requester"}));
  movieStream->close();
  callStream->close();
}

TEST_F(StreamHandOffTest, NothingReachesAnythingAfterQuit) {
  FakeMovie loaded;
  RecordingUrlStream* late = stream("late");
  late->movie = asMovie(&loaded);
  player->scriptRun().requestQuit();
  // Starts as true so that the false checked afterwards can only come from streamComplete.
  bool taken = true;
  inCore([&] {
    const uint8_t bytes[] = {'x'};
    player->requests().routeStreamData(late, bytes, 1);
    taken = player->requests().streamComplete(late);
  });
  EXPECT_FALSE(taken);
  // The quit request itself is carried out once; the stream sees nothing.
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.front(), "FSCommand:quit");
  EXPECT_EQ(count("FSCommand:quit"), 1);
  EXPECT_EQ(count("unloadAllLevels"), 1);
  EXPECT_TRUE(entries("ensure").empty());
  EXPECT_TRUE(entries("content").empty());
  EXPECT_TRUE(entries("finishing").empty());
  late->close();
}

TEST_F(StreamHandOffTest, ADataLoadThatEndsBeforeAnyMovieStillReportsAFailedLoad) {
  RecordingUrlStream* variables = stream("variables");
  variables->flags = kRequestDataLoad;
  // The journal writes the target in decimal: 0x1230 appears as 4656.
  variables->target = 0x1230;
  bool taken = true;
  // With no movie to report to, one is made just for this: it gets the data target, then hears
  // that the stream failed, and only then is the stream done and released. The answer is false
  // because no movie took the stream over.
  inCore([&] { taken = player->requests().streamComplete(variables); });
  EXPECT_FALSE(taken);
  EXPECT_EQ(journal, (Journal{"finishing variables", "newMovie new5#1", "dataTarget new5#1 4656",
                              "streamDone new5#1 failed 10", "done variables", "release variables"}));

  // Any other stream without a movie just ends.
  journal.clear();
  // Without the data load flag no movie is made, so the journal goes straight from finishing to
  // done and release.
  RecordingUrlStream* plain = stream("plain");
  inCore([&] { taken = player->requests().streamComplete(plain); });
  EXPECT_EQ(journal, (Journal{"finishing plain", "done plain", "release plain"}));
  variables->close();
  plain->close();
}

}  // namespace
}  // namespace player::test
