// A stream playing from nginx's RTMP module on the loopback interface: the
// server's audio sounds through the platform mix into the WAV sink, with a
// buffer time and without one; sox measures the tone.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "media/mix/ZVSpeaker.h"
#include "media/sound/tests/SoundScratch.h"
#include "net/media/connection/CommandValues.h"
#include "net/media/rtmp/tests/NginxRtmpServer.h"
#include "net/media/stream/tests/StreamFilePlayRig.h"
#include "net/media/stream/tests/StreamServerSession.h"

namespace net {
namespace {

using connectiontest::text;
using filetest::Call;
using filetest::Client;
using filetest::WavMix;

// A figure of sox's stat output (NaN when it is missing).
double soxFigure(const std::string& stat, const std::string& name) {
  const size_t at = stat.find(name);
  return at == std::string::npos ? std::nan("") : std::atof(stat.c_str() + at + name.size());
}

// The sound output's host: speakers on the WAV sink's queues, the clock of
// the mix.
struct SpeakerHost final : media::StreamSoundHost {
  SpeakerHost(platform::audio::AudioOutput& output, int64_t& ns) : output(output), ns(ns) {}
  uint32_t nowMilliseconds() const override { return uint32_t(ns / 1000000); }
  std::unique_ptr<media::PlatformSpeakerBase> makeSpeaker(media::StreamSoundPlayer& owner) override {
    return std::make_unique<media::ZVSpeaker>(owner, output);
  }
  platform::audio::AudioOutput& output;
  int64_t& ns;
};

TEST(StreamServerSoundTest, AServerStreamsAudioSoundsInTheMix) {
  PLUMO_NEEDS_NGINX_RTMP();
  media::test::Scratch scratch;
  scratch.run(
      "ffmpeg -v error -y -f lavfi -i \"sine=frequency=440:sample_rate=44100:duration=2\" -c:a adpcm_swf "
      "-ar 44100 -ac 1 -f flv clip.flv");
  rtmptest::NginxRtmpServer server("vod", 4096, scratch.path(""));
  ASSERT_GT(server.port(), 0) << server.errorLog();
  for (const double bufferSeconds : {0.0, 0.1}) {
    SCOPED_TRACE(bufferSeconds);
    streamtest::StreamServerSession session;
    ASSERT_EQ(session.open(server.port(), "vod"), "") << server.errorLog();
    const std::string wav = "played" + std::to_string(int(bufferSeconds * 1000)) + ".wav";
    const auto start = std::chrono::steady_clock::now();
    int64_t ns = 1'000'000'000;
    Client client;
    {
      platform::audio::WavAudioOutput output(scratch.path(wav), [&ns] { return ns; });
      ASSERT_TRUE(output.isOpen());
      WavMix mix(output, ns);
      SpeakerHost speakers(output, ns);
      StreamEnvironment environment;
      environment.soundHost = &speakers;
      environment.soundMix = &mix;
      environment.soundLock = &mix.soundLock();
      std::unique_ptr<NetStream> stream(NetStream::create(session.connection, environment));
      stream->setClient(&client);
      stream->assignServerStreamId(session.streamId);
      stream->setBufferTimeFromScript(bufferSeconds);
      Call call("play", {text("clip.flv")});
      ASSERT_NE(stream->interceptCall("play", call).kind, StreamCallOutcome::kDone);
      stream->sendRemoteCall("play", false, nullptr, [](TCBuffer& out) { writeAmfString(out, "clip.flv"); });
      while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(3000)) {
        session.list.serviceConnections();
        ns = 1'000'000'000 +
             std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start)
                 .count();
        output.pump();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      stream->setClient(nullptr);
    }
    std::string all;
    for (const std::string& event : client.events) all += event + "\n";
    // The first second of the tone on the left channel, after the silence
    // before the first block.
    const std::string stat =
        scratch.run("sox " + wav + " -n remix 1 silence 1 0.01 1% trim 0 1 stat 2>&1 | cat");
    EXPECT_NEAR(soxFigure(stat, "Rough   frequency:"), 440, 10) << stat << all;
    EXPECT_NEAR(soxFigure(stat, "RMS     amplitude:"), 0.125 / std::sqrt(2.0), 0.01) << stat;
  }
}

}  // namespace
}  // namespace net
