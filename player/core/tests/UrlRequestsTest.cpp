// The player's URL records: the stream start queue (order, a stream queued
// during a start, a closed stream, the discard pass), the request queue,
// the hand-over to the platform with its privilege, the window names, the
// loader factories and the end of a stream.
#include <memory>

#include "player/core/tests/PlayerFixture.h"
#include "player/core/tests/UrlStreamFakes.h"
#include "player/util/NumericHelpers.h"

namespace player::test {
namespace {

class UrlRequestsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    root.name = "root";
    startedPlayer();
  }
  RecordingUrlStream* stream(const std::string& name) {
    return new RecordingUrlStream(*globals.messageQueue(), player, name, journal);
  }
  void startPending(bool discard) {
    inCore([&] { player->requests().startPendingStreams(discard); });
  }
};

TEST_F(UrlRequestsTest, QueuedStreamsStartAtTheNextPassInQueueOrder) {
  RecordingUrlStream* first = stream("first");
  RecordingUrlStream* second = stream("second");
  RecordingUrlStream* closed = stream("closed");
  RecordingUrlStream* later = stream("later");
  URLStreamQueue& queue = player->requests().urlStreamQueue();
  // A listener of the first start queues another stream: it waits a pass.
  first->onStart = [&] { queue.append(later->targetId()); };
  queue.append(first->targetId());
  queue.append(closed->targetId());
  queue.append(second->targetId());
  closed->close();  // closed by script before the frame: reaped, not started
  startPending(false);
  EXPECT_EQ(journal, (Journal{"start first", "start second"}));
  EXPECT_FALSE(queue.empty());

  journal.clear();
  startPending(false);
  EXPECT_EQ(journal, Journal{"start later"});
  EXPECT_TRUE(queue.empty());

  // The discard pass empties the queue and starts nothing; so does the
  // player's reset.
  queue.append(first->targetId());
  startPending(true);
  queue.append(second->targetId());
  inCore([&] { player->resetPlayer(); });
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(entries("start"), Journal{"start later"});
  for (RecordingUrlStream* each : {first, second, later}) each->close();
}

TEST_F(UrlRequestsTest, TheFrameLoopStartsTheQueueAfterItsFrames) {
  RecordingUrlStream* one = stream("one");
  player->requests().urlStreamQueue().append(one->targetId());
  tickAt(1000);
  EXPECT_EQ(entries("start"), Journal{"start one"});
  one->close();
}

TEST_F(UrlRequestsTest, RequestsAreCarriedOutFirstInFirstOut) {
  URLRequestQueue& queue = player->requests().urlRequests();
  URLRequest* a = nullptr;
  URLRequest* b = nullptr;
  inCore([&] {
    a = new URLRequest(player->requests());
    b = new URLRequest(player->requests());
  });
  a->setUrl("http://a.example/");
  b->setUrl("http://b.example/");
  queue.append(a);
  queue.append(b);
  URLRequest* taken = queue.takeAll();
  EXPECT_EQ(taken, a);
  EXPECT_EQ(taken->next, b);
  EXPECT_EQ(queue.head(), nullptr);
  EXPECT_EQ(queue.m_requestsInProcess, a);  // reachable until released
  queue.releaseInProcess();
  EXPECT_EQ(queue.m_requestsInProcess, nullptr);
  // What is left at the end goes with the player.
  inCore([&] { queue.append(new URLRequest(player->requests())); });
}

TEST_F(UrlRequestsTest, PlatformRequestsAreCopiedAndPrivilegedOnlyByTrust) {
  const uint8_t body[] = {'k', '=', 'v'};

  struct Case {
    RequestTrust trust;
    bool privileged;
  } cases[] = {
      {{false, false, false}, false},
      {{true, false, false}, true},
      {{false, true, false}, true},
      {{false, false, true}, true},
  };
  for (const Case& c : cases) {
    player->requests().requestTrust() = c.trust;
    journal.clear();
    inCore(
        [&] { player->requests().openUrlInPlatform("mailto:a@example.com", nullptr, nullptr, 0, nullptr); });
    EXPECT_EQ(journal,
              Journal{std::string("navigate mailto:a@example.com ") + (c.privileged ? " privileged" : "")});
    inCore([&] {
      const std::unique_ptr<URLRequest> request(new URLRequest(player->requests()));
      EXPECT_EQ(request->privileged, c.privileged);
    });
  }
  // A player-UI context in the runtime's domain makes records privileged,
  // but not the platform's own requests.
  player->requests().requestTrust() = {false, false, false};
  journal.clear();
  inCore([&] {
    security().privileged()->getSecurityDomain(SecurityContext::kExactDomain)->makeRuntimeDomain(nullptr);
  });
  inCore([&] { player->requests().openUrlInPlatform("http://example.com/", "_blank", body, 3, "X-A: 1"); });
  EXPECT_EQ(journal, Journal{"navigate http://example.com/ _blank"});
  inCore([&] {
    const std::unique_ptr<URLRequest> request(new URLRequest(player->requests()));
    EXPECT_TRUE(request->privileged);
  });
}

TEST_F(UrlRequestsTest, WindowNamesMapToStableDistinctRandomNames) {
  player->m_random.seed(20261216);
  RandomState expected = player->m_random;
  inCore([&] {
    const PlumoString first = player->requests().mapWindowName("results");
    const PlumoString second = player->requests().mapWindowName("help");
    EXPECT_STREQ(player->requests().mapWindowName("results").c_str(), first.c_str());
    EXPECT_STREQ(player->requests().mapWindowName("help").c_str(), second.c_str());
    EXPECT_STRNE(first.c_str(), second.c_str());
    // The generator's value, lowest byte first, each byte high digit first.
    const uint32_t value = static_cast<uint32_t>(randomNext(expected));
    char text[15];
    snprintf(text, sizeof text, "_plumo%02X%02X%02X%02X", value & 0xff, (value >> 8) & 0xff,
             (value >> 16) & 0xff, value >> 24);
    EXPECT_STREQ(first.c_str(), text);
    EXPECT_EQ(std::string(second.c_str()).size(), 14u);
  });
}

TEST_F(UrlRequestsTest, LoaderFactories) {
  FakeMovie owner;
  owner.name = "owner";
  inCore([&] {
    EXPECT_NE(player->requests().newDebugInfoLoader(reinterpret_cast<uintptr_t>(&owner) | 1), nullptr);
    EXPECT_NE(player->requests().newNetStreamFileLoader(8), nullptr);
    EXPECT_NE(player->requests().newPolicyFileLoader(), nullptr);
    EXPECT_NE(player->requests().newApplicationLoader(1), nullptr);
    EXPECT_NE(player->requests().newApplicationLoader(0), nullptr);
  });
  EXPECT_EQ(journal,
            (Journal{"newMovie new0#1",
                     "dataTarget new0#1 " + std::to_string(reinterpret_cast<uintptr_t>(&owner) | 1),
                     "ownerHandle new0#1 owner", "newMovie new2#2", "dataTarget new2#2 8", "newMovie new6#3",
                     "newMovie new4#4", "loaderWord new4#4 1", "newMovie new3#5", "loaderWord new3#5 0"}));
  EXPECT_EQ(owner.handle.references, 1);

  // Pending level movies: newest first on the player's pending list.
  ScriptPlayer* a = nullptr;
  ScriptPlayer* b = nullptr;
  inCore([&] {
    a = player->requests().newLevelMovie(4);
    b = player->requests().newLevelMovie(6);
  });
  EXPECT_EQ(player->m_pendingLevels, b);
  EXPECT_EQ(fake(b)->nextLevel, fake(a));
  EXPECT_EQ(fake(b)->level, 6);
  EXPECT_EQ(root.nextLevel, nullptr);
  player->m_pendingLevels = nullptr;

  movies.refuseNewMovies = true;
  inCore([&] {
    EXPECT_EQ(player->requests().newDataLoadMovie(8), nullptr);
    EXPECT_EQ(player->requests().newLevelMovie(2), nullptr);
    EXPECT_EQ(player->requests().newDebugInfoLoader(8), nullptr);
  });
  // A clip without a display object takes no load.
  movies.refuseNewMovies = false;
  inCore([&] { EXPECT_EQ(player->requests().newMovieForClip(nullptr, nullptr), nullptr); });
}

TEST_F(UrlRequestsTest, TheEndOfAStream) {
  FakeMovie loader;
  loader.name = "loader";
  loader.ownLength = 321;
  loader.hasResponseHeaders = false;
  RecordingUrlStream* sound = stream("sound");
  sound->movie = asMovie(&loader);
  sound->flags = kRequestStreamSound;
  sound->hasSoundRecord = true;
  sound->soundWord = 77;
  sound->headers = "Content-Type: audio/mpeg";
  inCore([&] { player->requests().finishUrlStream(sound); });
  const std::string flags = std::to_string(kRequestStreamSound);
  EXPECT_EQ(journal, (Journal{"expected loader 321", "total loader 321", "flags loader " + flags,
                              "soundWord loader 77", "headers loader Content-Type: audio/mpeg",
                              "contentDone loader", "done sound", "streamDone loader ok 10"}));

  // A told length stays; a media call's answer goes to its connection and
  // the loader gets no end-of-data notice; a stream whose movie went with
  // the done mark gets no streamDone.
  journal.clear();
  RecordingUrlStream* call = stream("call");
  call->movie = asMovie(&loader);
  call->flags = kRequestMediaCall;
  call->target = 96;
  call->dropMovieWhenDone = true;
  inCore([&] { player->requests().finishUrlStream(call); });
  EXPECT_EQ(journal, (Journal{"callResponse 96", "done call"}));
  sound->close();
  call->close();
}

}  // namespace
}  // namespace player::test
