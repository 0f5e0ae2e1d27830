// A stream on a serverless connection playing network URLs: an ffmpeg-made
// FLV served by a python3 HTTP server on the loopback interface downloads
// through the player's URL stream into the stream's media file and plays
// (its description with ffprobe's duration, Play.Start, the tone in the
// platform mix's WAV file, the pictures in a Video object) while the byte
// figures follow the download; a missing file is a stream not found; a URL
// the player refuses answers false and requests nothing; with the
// check-policy-file flag the download waits for the policy-file check; a
// redirect is followed only to a URL the player allows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gc/tests/GCFixture.h"
#include "media/sound/tests/SoundScratch.h"
#include "media/video/VideoDecompressorFactory.h"
#include "net/media/stream/StreamDownload.h"
#include "net/media/stream/tests/StreamFilePlayRig.h"
#include "platform/curl/HostURLConnection.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "player/testsupport/QueueWaits.h"
#include "player/url/PlatformTransfer.h"
#include "player/url/tests/PosixTestFiles.h"
#include "player/url/tests/URLStreamFakes.h"

namespace net {
namespace {

using filetest::Call;
using filetest::Client;
using filetest::CountingView;
using filetest::Files;
using filetest::WavMix;

// The player's URL streams as the test gives them: the test's message
// queue and recording host, the platform's roads over a libcurl
// connection; the policy-file checks are held until the test settles them.
struct Downloads final : StreamDownloads {
  Downloads(gc::GC* gc, player::ASyncManager& manager) : gc(gc), manager(manager) {
    roads.files = &files;
    roads.connection = &connection;
  }
  StreamDownloadRoad downloadRoad() override {
    StreamDownloadRoad road;
    road.gc = gc;
    road.manager = &manager;
    road.host = &host;
    road.transfer = makePlatformTransfer(roads);
    return road;
  }
  void checkPolicyFile(player::SecurityContext*, const UrlResolution& url,
                       std::function<void()> done) override {
    checkedUrls.emplace_back(url.m_url.textOrEmpty());
    pendingChecks.push_back(std::move(done));
  }
  gc::GC* gc;
  player::ASyncManager& manager;
  test::FakeStreamHost host;
  test::PosixTestFiles files;
  platform::curl::HostURLConnection connection;
  PlatformURLRoads roads;
  std::vector<std::string> checkedUrls;
  std::vector<std::function<void()>> pendingChecks;
};

class StreamDownloadPlayTest : public gc::test::GCTest {
 protected:
  StreamDownloadPlayTest() { mode = gc::kGCModeIncremental; }
  void SetUp() override {
    GCTest::SetUp();
    downloads = std::make_unique<Downloads>(gc, manager);
    server = std::make_unique<platform::curl::test::LoopbackServer>(PLUMO_MEDIA_SERVER, scratch.path(""),
                                                                    scratch.path("requests.log"));
    ASSERT_GT(server->port(), 0);
    connection.setServerless(true);
    environment.fileAccess = &files;
    environment.downloads = downloads.get();
  }
  void TearDown() override {
    EXPECT_TRUE(player::test::closeAndReapAll(manager));
    downloads.reset();
    server.reset();
    GCTest::TearDown();
  }
  // The requests' first lines the server logged.
  std::vector<std::string> requests() const {
    std::ifstream in(scratch.path("requests.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // One tick of the player: the queue's messages, the connection's pass and
  // its streams' video pass, 20 ms of the mix's clock.
  void tick(platform::audio::WavAudioOutput* output = nullptr) {
    manager.processMessages(1000);
    connection.processIncoming();
    connection.anyStreamBusy();
    ns += 20'000'000;
    if (output) output->pump();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  StreamCallOutcome play(NetStream& stream, const std::string& path) {
    Call call("play", {connectiontest::text(server->url(path))});
    return stream.interceptCall("play", call);
  }
  void makeClip() {
    scratch.run(
        "ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=64x48:rate=10 -f lavfi -i "
        "\"sine=frequency=440:sample_rate=44100:duration=2\" -c:v flv -c:a adpcm_swf -ac 1 -ar 44100 "
        "clip.flv");
  }

  media::test::Scratch scratch;
  player::EventFdWakeUp wakeUp;
  player::ASyncManager manager{wakeUp};
  std::unique_ptr<Downloads> downloads;
  std::unique_ptr<platform::curl::test::LoopbackServer> server;
  Files files{scratch.path("")};
  ClosingTransportList closing;
  NetConnection connection{closing};
  StreamEnvironment environment;
  int64_t ns = 1'000'000'000;
};

TEST_F(StreamDownloadPlayTest, AnFlvDownloadedOverHttpPlaysIntoTheMixAndAVideo) {
  makeClip();
  const std::string probed =
      scratch.run("ffprobe -v error -show_entries format=duration -of csv=p=0 clip.flv");
  ASSERT_FALSE(probed.empty());
  const int64_t size = int64_t(std::filesystem::file_size(scratch.path("clip.flv")));
  Client client;
  CountingView view;
  bool sawPartial = false;
  int64_t loaded = 0;
  int64_t total = 0;
  {
    platform::audio::WavAudioOutput output(scratch.path("played.wav"), [this] { return ns; });
    ASSERT_TRUE(output.isOpen());
    WavMix mix(output, ns);
    const media::VideoDecompressorFactory decoders{media::VideoDecompressorFactory::builtInMakers()};
    environment.soundMix = &mix;
    environment.soundLock = &mix.soundLock();
    environment.videoDecoders = &decoders;
    std::unique_ptr<NetStream> stream(NetStream::create(&connection, environment));
    stream->setClient(&client);
    stream->addVideoConsumer(&view, 0, false);
    const StreamCallOutcome outcome = play(*stream, "/clip.flv");
    EXPECT_EQ(outcome.kind, StreamCallOutcome::kDone);
    EXPECT_EQ(outcome.result, true);
    EXPECT_EQ(stream->direction(), NetStream::kPlaying);
    ASSERT_NE(stream->fileStream(), nullptr);
    for (int i = 0; i < 400; ++i) {
      tick(&output);
      loaded = stream->fileStream()->availableLength();
      total = stream->fileStream()->expectedLength();
      if (loaded > 0 && loaded < size) sawPartial = true;
    }
    stream->removeVideoConsumer(&view);
    stream->setClient(nullptr);
  }
  EXPECT_EQ(requests(), std::vector<std::string>{"GET /clip.flv HTTP/1.1"});
  EXPECT_TRUE(sawPartial) << "bytesLoaded grows with the download";
  EXPECT_EQ(loaded, size);
  EXPECT_EQ(total, size) << "bytesTotal is the announced length";
  ASSERT_FALSE(client.handlers.empty());
  EXPECT_EQ(client.handlers.front(), "onMetaData");
  EXPECT_NEAR(client.duration, std::stod(probed), 0.05);
  ASSERT_FALSE(client.events.empty());
  EXPECT_EQ(client.events.front(), "NetStream.Play.Start status");
  const std::string level = scratch.run("sox played.wav -n stat 2>&1 | grep 'RMS     amplitude'");
  ASSERT_FALSE(level.empty());
  EXPECT_EQ(level.find("0.000000"), std::string::npos) << "the tone played: " << level;
  EXPECT_GE(view.pictures, 15) << "of the clip's 20 frames";
}

TEST_F(StreamDownloadPlayTest, AMissingFileIsAStreamNotFound) {
  Client client;
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, environment));
  stream->setClient(&client);
  EXPECT_EQ(play(*stream, "/missing.flv").result, true) << "the download was accepted";
  for (int i = 0; i < 500 && client.events.empty(); ++i) tick();
  EXPECT_EQ(client.events, std::vector<std::string>{"NetStream.Play.StreamNotFound error"});
  EXPECT_EQ(requests(), std::vector<std::string>{"GET /missing.flv HTTP/1.1"});
  stream->setClient(nullptr);
}

TEST_F(StreamDownloadPlayTest, ARefusedOrUnroutedUrlAnswersFalseAndRequestsNothing) {
  makeClip();
  const struct Row {
    const char* what;
    bool allowed;
    bool withDownloads;
  } rows[] = {{"refused by the player", false, true}, {"no URL streams", true, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    files.allowed = row.allowed;
    environment.downloads = row.withDownloads ? downloads.get() : nullptr;
    std::unique_ptr<NetStream> stream(NetStream::create(&connection, environment));
    EXPECT_EQ(play(*stream, "/clip.flv").result, false);
    EXPECT_EQ(stream->direction(), NetStream::kPlaying);
    for (int i = 0; i < 20; ++i) tick();
    EXPECT_EQ(stream->playbackBuffer().longestQueue(), 0);
    EXPECT_EQ(manager.firstTarget(), nullptr) << "no URL stream was made";
  }
  EXPECT_TRUE(requests().empty());
}

// With the flag the URL stream starts once the policy-file check settles;
// a download whose stream played something else meanwhile never starts.
TEST_F(StreamDownloadPlayTest, TheCheckPolicyFileFlagStartsTheDownloadAfterTheCheck) {
  makeClip();
  Client client;
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, environment));
  stream->setClient(&client);
  stream->fields().scriptFlag = true;
  EXPECT_EQ(play(*stream, "/clip.flv").result, true);
  EXPECT_EQ(play(*stream, "/clip.flv?again").result, true);
  ASSERT_EQ(downloads->pendingChecks.size(), 2u);
  EXPECT_EQ(downloads->checkedUrls.front(), server->url("/clip.flv"));
  for (int i = 0; i < 20; ++i) tick();
  EXPECT_TRUE(requests().empty()) << "nothing goes before the check";
  for (auto& done : downloads->pendingChecks) done();
  for (int i = 0; i < 500 && client.events.empty(); ++i) tick();
  EXPECT_EQ(requests(), std::vector<std::string>{"GET /clip.flv?again HTTP/1.1"});
  ASSERT_FALSE(client.events.empty());
  EXPECT_EQ(client.events.front(), "NetStream.Play.Start status");
  stream->setClient(nullptr);
}

// A redirect is followed only where the player lets the stream play: to a
// URL it allows the file plays from there; to one it refuses the download
// ends (a stream not found) and nothing is requested there.
TEST_F(StreamDownloadPlayTest, ARedirectIsFollowedOnlyWhereThePlayerAllowsTheStream) {
  makeClip();
  scratch.run("cp clip.flv secret.flv");
  files.refusedPart = "/secret.flv";
  const struct Row {
    const char* target;
    const char* firstEvent;
    const char* followed;
  } rows[] = {{"%2Fclip.flv", "NetStream.Play.Start status", "GET /clip.flv HTTP/1.1"},
              {"%2Fsecret.flv", "NetStream.Play.StreamNotFound error", nullptr}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.target);
    std::filesystem::remove(scratch.path("requests.log"));
    Client client;
    std::unique_ptr<NetStream> stream(NetStream::create(&connection, environment));
    stream->setClient(&client);
    const std::string redirect = std::string("/redirect?to=") + row.target;
    EXPECT_EQ(play(*stream, redirect).result, true);
    for (int i = 0; i < 500 && client.events.empty(); ++i) tick();
    for (int i = 0; i < 10; ++i) tick();
    ASSERT_FALSE(client.events.empty());
    EXPECT_EQ(client.events.front(), row.firstEvent);
    std::vector<std::string> expected{"GET " + redirect + " HTTP/1.1"};
    if (row.followed) expected.push_back(row.followed);
    EXPECT_EQ(requests(), expected);
    stream->setClient(nullptr);
  }
}

}  // namespace
}  // namespace net
