// A stream on a serverless connection playing files by URL: ffmpeg-made
// FLV and MP4 files played from their file URLs deliver their "onMetaData"
// to the client, their sound through the platform mix into the WAV sink
// and the FLV's pictures into a Video object, served by the connection's
// passes; loading the metadata only ends in the client's completion; a
// URL the player refuses and a scripting URL answer false and leave the
// stream playing nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "media/mix/PlatformSoundMix.h"
#include "media/sound/tests/SoundScratch.h"
#include "media/video/VideoDecompressorFactory.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/stream/NetStream.h"
#include "net/media/stream/tests/StreamFilePlayRig.h"
#include "platform/audio/AudioSinks.h"
#include "player/movie/tests/StreamTestFiles.h"

namespace net {
namespace {

using connectiontest::Value;
using filetest::Call;
using filetest::Client;
using filetest::CountingView;
using filetest::Files;
using filetest::WavMix;

// An FLV (Sorenson video, ADPCM sound) and an MP4 (H.264 video, AAC
// sound), each played from its file URL: the description with ffprobe's
// duration first and Play.Start; the FLV's tone in the mix's output and
// its pictures decoded into a Video object (this system has no H.264 or
// AAC decoder: the MP4 plays silent and shows no picture).
TEST(StreamFilePlayTest, MediaFilesPlayFromTheirUrlsIntoTheMixAndAVideo) {
  const struct Row {
    const char* file;
    const char* codecs;
    bool decoded;  // pictures into the Video object and the tone into the mix
  } rows[] = {
      {"clip.flv", "-c:v flv -c:a adpcm_swf -ac 1", true},
      {"clip.mp4", "-c:v libx264 -pix_fmt yuv420p -c:a aac -ac 2", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.file);
    media::test::Scratch scratch;
    scratch.run(
        "ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=64x48:rate=10 -f lavfi -i "
        "\"sine=frequency=440:sample_rate=44100:duration=2\" " +
        std::string(row.codecs) + " -ar 44100 " + row.file);
    const std::string probed =
        scratch.run("ffprobe -v error -show_entries format=duration -of csv=p=0 " + std::string(row.file));
    ASSERT_FALSE(probed.empty());
    Files files(scratch.path(""));
    Client client;
    CountingView view;
    {
      int64_t ns = 1'000'000'000;
      platform::audio::WavAudioOutput output(scratch.path("played.wav"), [&ns] { return ns; });
      ASSERT_TRUE(output.isOpen());
      WavMix mix(output, ns);
      ClosingTransportList closing;
      NetConnection connection{closing};
      connection.setServerless(true);
      const media::VideoDecompressorFactory decoders{media::VideoDecompressorFactory::builtInMakers()};
      StreamEnvironment environment;
      environment.soundMix = &mix;
      environment.soundLock = &mix.soundLock();
      environment.fileAccess = &files;
      environment.videoDecoders = &decoders;
      std::unique_ptr<NetStream> stream(NetStream::create(&connection, environment));
      stream->setClient(&client);
      stream->addVideoConsumer(&view, 0, false);
      Call play("play", {connectiontest::text("file://" + scratch.path(row.file))});
      const StreamCallOutcome outcome = stream->interceptCall("play", play);
      EXPECT_EQ(outcome.kind, StreamCallOutcome::kDone);
      EXPECT_EQ(outcome.result, true);
      EXPECT_EQ(stream->direction(), NetStream::kPlaying);
      EXPECT_EQ(stream->buffering().bufferTimeMilliseconds(), 200u)
          << "a serverless stream buffers at least 200 ms";
      // Ticks of 20 ms of the mix's clock, the reader thread running
      // beside: the connection's pass, then its streams' video pass.
      for (int tick = 0; tick < 400; ++tick) {
        connection.processIncoming();
        connection.anyStreamBusy();
        ns += 20'000'000;
        output.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      stream->removeVideoConsumer(&view);
      stream->setClient(nullptr);
      stream.reset();
    }
    ASSERT_FALSE(client.handlers.empty());
    EXPECT_EQ(client.handlers.front(), "onMetaData");
    EXPECT_NEAR(client.duration, std::stod(probed), 0.05);
    ASSERT_FALSE(client.events.empty());
    EXPECT_EQ(client.events.front(), "NetStream.Play.Start status");
    const std::string level = scratch.run("sox played.wav -n stat 2>&1 | grep 'RMS     amplitude'");
    ASSERT_FALSE(level.empty());
    if (row.decoded) {
      EXPECT_EQ(level.find("0.000000"), std::string::npos) << "the tone played: " << level;
      EXPECT_GE(view.pictures, 15) << "of the clip's 20 frames";
    } else {
      EXPECT_NE(level.find("0.000000"), std::string::npos) << "AAC plays silent: " << level;
      EXPECT_EQ(view.pictures, 0);
    }
  }
}

// A stream on a serverless connection that plays the files of a folder.
struct FileRig {
  explicit FileRig(const std::string& folder) : files(folder) {
    connection.setServerless(true);
    environment.fileAccess = &files;
    stream.reset(NetStream::create(&connection, environment));
  }
  Files files;
  ClosingTransportList closing;
  NetConnection connection{closing};
  StreamEnvironment environment;
  std::unique_ptr<NetStream> stream;
};

// Loading the metadata only: the file's data reaches the client in its
// time, its media never reach the buffer, and the first media message
// ends the load as the client's onPlayStatus with NetStream.Play.Complete.
TEST(StreamFilePlayTest, LoadingTheMetadataOnlyDeliversTheDataAndThenTheCompletion) {
  media::test::Scratch scratch;
  scratch.run(
      "ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=64x48:rate=10 -f lavfi -i "
      "\"sine=frequency=440:sample_rate=44100:duration=2\" -c:v flv -c:a adpcm_swf -ac 1 -ar 44100 clip.flv");
  FileRig rig(scratch.path(""));
  NetStream* stream = rig.stream.get();
  Client client;
  stream->setClient(&client);
  const std::string url = "file://" + scratch.path("clip.flv");
  Call load("loadMetadata", {connectiontest::object({{"streamName", connectiontest::text(url)}})});
  const StreamCallOutcome outcome = stream->interceptCall("loadMetadata", load);
  ASSERT_EQ(outcome.kind, StreamCallOutcome::kRewritten);
  ASSERT_TRUE(stream->fields().loadMetadata);
  Call play("play", {connectiontest::text(url)});
  EXPECT_EQ(stream->interceptCall("play", play).result, true);
  // The reader thread runs beside the connection's passes.
  for (int tick = 0; tick < 500 && stream->fields().loadMetadata; ++tick) {
    rig.connection.processIncoming();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_FALSE(stream->fields().loadMetadata);
  EXPECT_EQ(client.handlers, (std::vector<std::string>{"onMetaData", "onPlayStatus"}));
  // The clip was made 2 s long; the muxer may add up to one video frame
  // (0.1 s at 10 frames a second) for the last frame's own time.
  EXPECT_NEAR(client.duration, 2.0, 0.1);
  EXPECT_EQ(stream->playbackBuffer().queueLength(kMediaAudio), 0);
  EXPECT_EQ(stream->playbackBuffer().queueLength(kMediaVideo), 0);
  stream->setClient(nullptr);
}

TEST(StreamFilePlayTest, ARefusedUrlAnswersFalseAndPlaysNothing) {
  media::test::Scratch scratch;
  FileRig rig(scratch.path(""));
  Files& files = rig.files;
  NetStream* stream = rig.stream.get();
  struct Row {
    const char* url;
    bool allowed;
  } rows[] = {{"file:///nowhere/clip.flv", false}, {"asfunction:_root.f,1", true}, {"AsFunction:f", true}};
  for (const Row& row : rows) {
    files.allowed = row.allowed;
    Call play("play", {connectiontest::text(row.url)});
    const StreamCallOutcome outcome = stream->interceptCall("play", play);
    EXPECT_EQ(outcome.result, false) << row.url;
    EXPECT_EQ(stream->direction(), NetStream::kPlaying) << row.url;
    EXPECT_EQ(stream->playbackBuffer().longestQueue(), 0) << row.url;
  }
  EXPECT_TRUE(stream->transitionPending()) << "a scripting URL leaves the transition pending";
}

TEST(StreamFilePlayTest, AppendedBytesPauseResumeAndSeekWithTheirStatuses) {
  ClosingTransportList closing;
  NetConnection connection{closing};
  connection.setServerless(true);
  Client client;
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, StreamEnvironment{}));
  stream->setClient(&client);
  Call play("play", {connectiontest::null()});
  EXPECT_FALSE(stream->interceptCall("play", play).result);
  EXPECT_TRUE(stream->fedFromInput()) << "a null name plays appended bytes";
  struct Row {
    const char* name;
    std::vector<Value> parameters;
    std::vector<std::string> events;
    bool paused;
  } rows[] = {
      {"pause", {}, {"NetStream.Pause.Notify status"}, true},
      {"pause", {connectiontest::boolean(true)}, {}, true},
      {"PAUSE",
       {connectiontest::boolean(false)},
       {"NetStream.Unpause.Notify status", "NetStream.Play.Start status"},
       false},
      {"seek", {connectiontest::number(1500)}, {"NetStream.Seek.Notify status"}, false},
      {"publish", {connectiontest::text("x")}, {}, false},
  };
  for (Row& row : rows) {
    client.events.clear();
    Call call(row.name, std::move(row.parameters));
    EXPECT_EQ(stream->interceptCall(row.name, call).kind, StreamCallOutcome::kDone) << row.name;
    EXPECT_EQ(client.events, row.events) << row.name;
    EXPECT_EQ(stream->isPausedByScript(), row.paused) << row.name;
  }
  EXPECT_EQ(stream->direction(), NetStream::kPlaying) << "nothing publishes on a serverless connection";
  stream->setClient(nullptr);
}

}  // namespace
}  // namespace net
