// The movie's sound tags on the sound mix: a movie's DefineSound and
// StartSound play through the mix's test platform with the SOUNDINFO's
// loops, a stop of the movie channel stops its mix channel, and a
// timeline's stream is pulled block by block until its End or its stop.
#include "player/movie/MixMovieSound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "media/mix/ZVSpeaker.h"
#include "media/mix/tests/MixTestKit.h"
#include "platform/audio/AudioOutput.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/SoundChannel.h"
#include "player/movie/tests/MovieFakes.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

using media::test::FakePlayer;
using media::test::TestSoundMix;
using moviewriter::BitWriter;
using moviewriter::Movie;
using moviewriter::Rect;
using moviewriter::Tag;

constexpr uint8_t kPcmMono44 = 0x0E;

std::vector<int16_t> rampOf(int32_t frames) {
  std::vector<int16_t> out(static_cast<size_t>(frames));
  for (int32_t k = 0; k < frames; ++k) out[size_t(k)] = int16_t(10 * (k + 1));
  return out;
}

Tag pcmSoundTag(uint16_t id, const std::vector<int16_t>& samples) {
  BitWriter out;
  out.u16(id);
  out.u8(kPcmMono44);
  out.u32(uint32_t(samples.size()));
  for (int16_t s : samples) out.u16(uint16_t(s));
  return Tag(uint16_t{14}, out.take());
}

Tag startSoundTag(uint16_t id, const moviewriter::SoundInfo& info) {
  BitWriter out;
  out.u16(id);
  moviewriter::writeSoundInfo(out, info);
  return Tag(uint16_t{15}, out.take());
}

struct MixedMovie {
  MixedMovie() {
    seams = fakes.seams();
    seams.sound = &sound;
    movie = std::make_unique<ScriptPlayer>(seams);
    fakes.player.root = movie.get();
  }
  void load(const std::vector<uint8_t>& bytes) {
    movie->pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(movie->loadState, 0);
    movie->setPosition(movie->firstTagPosition);
  }
  TestSoundMix mix;
  FakePlayer player;
  MixMovieSound sound{mix, player};
  FakeSeams fakes;
  MovieSeams seams;
  std::unique_ptr<ScriptPlayer> movie;
};

TEST(MixMovieSound, AStartSoundTagPlaysItsSoundWithItsLoops) {
  MixedMovie played;
  const std::vector<int16_t> samples = rampOf(600);
  Movie m(9, Rect{0, 200, 0, 200}, 12.0);
  m.add(pcmSoundTag(1, samples));
  moviewriter::SoundInfo info;
  info.inPoint = 100;
  info.loopCount = 2;
  m.add(startSoundTag(1, info));
  m.showFrame();
  played.load(m.fws());
  played.movie->dispatchToFrame(0);
  ASSERT_EQ(media::test::listed(played.mix), 1);
  played.mix.playBuffer();
  const auto& out = played.mix.lastQueued();
  for (int32_t f = 0; f < 1000; ++f) ASSERT_EQ(out[size_t(2 * f)], samples[size_t(100 + f % 500)]) << f;
  EXPECT_EQ(out[2 * 1000], 0);
  played.mix.reap();
  EXPECT_EQ(media::test::listed(played.mix), 0);
}

TEST(MixMovieSound, StoppingTheMovieChannelStopsItsMixChannel) {
  TestSoundMix mix;
  FakePlayer player;
  MixMovieSound sound(mix, player);
  const std::vector<int16_t> samples = rampOf(100000);
  StreamFormat format{};
  format.format = kPcmMono44;
  format.sampleCount = int32_t(samples.size());
  format.data = reinterpret_cast<const uint8_t*>(samples.data());
  format.dataLength = int32_t(samples.size() * 2);
  std::vector<CSoundChannel*> made;
  for (int i = 0; i < 2; ++i) {
    auto* channel = new CSoundChannel;
    channel->format = &format;
    ASSERT_TRUE(sound.addChannel(channel, 10));
    made.push_back(channel);  // the test keeps the maker's reference
  }
  EXPECT_EQ(made[0]->refCount, 2);  // the mix channel holds one
  {
    SoundMixLock lock(&sound);
    sound.stopChannel(made[0]);
  }
  ASSERT_EQ(media::test::listed(mix), 1);
  EXPECT_EQ(made[0]->refCount, 1);
  mix.stopAll();
  EXPECT_EQ(made[1]->refCount, 1);
  for (CSoundChannel* channel : made) channel->release();
}

Tag streamHeadTag(uint8_t format, uint16_t samples) {
  BitWriter out;
  out.u8(format);
  out.u8(format);
  out.u16(samples);
  return Tag(uint16_t{18}, out.take());
}

Tag pcmBlockTag(const std::vector<int16_t>& samples) {
  BitWriter out;
  for (int16_t s : samples) out.u16(uint16_t(s));
  return Tag(uint16_t{19}, out.take());
}

TEST(MixMovieSound, ATimelinesStreamIsPulledBlockByBlockUntilItsEnd) {
  MixedMovie played;
  Movie m(9, Rect{0, 200, 0, 200}, 12.0);
  m.add(streamHeadTag(kPcmMono44, 1000));
  for (int f = 0; f < 6; ++f) {
    m.add(pcmBlockTag(std::vector<int16_t>(1000, int16_t(100 * (f + 1)))));
    m.showFrame();
  }
  played.load(m.fws());
  played.movie->doFrame(1, false);  // the head, then the first block starts the stream
  ASSERT_EQ(media::test::listed(played.mix), 1);
  played.mix.playBuffer();  // frames 0 and 1 and 48 samples of frame 2, faded in
  played.mix.playBuffer();
  const auto& out = played.mix.lastQueued();
  EXPECT_EQ(out[0], 300);
  EXPECT_EQ(out[2 * 951], 300);
  EXPECT_EQ(out[2 * 952], 400);
  EXPECT_EQ(out[2 * 1952], 500);
  played.mix.playBuffer();  // frame 5 ends at 6000 frames, then the End
  const auto& last = played.mix.lastQueued();
  EXPECT_EQ(last[2 * (5999 - 4096)], 600);
  EXPECT_EQ(last[2 * (6000 - 4096)], 0);
  played.mix.reap();
  EXPECT_EQ(media::test::listed(played.mix), 0);
  EXPECT_EQ(played.player.wakes, 1);
}

TEST(MixMovieSound, StoppingATimelineDetachesItsStream) {
  MixedMovie played;
  Movie m(9, Rect{0, 200, 0, 200}, 12.0);
  m.add(streamHeadTag(kPcmMono44, 1000));
  for (int f = 0; f < 20; ++f) {
    m.add(pcmBlockTag(std::vector<int16_t>(1000, 7)));
    m.showFrame();
  }
  played.load(m.fws());
  played.movie->doFrame(1, false);
  played.mix.playBuffer();
  ASSERT_EQ(media::test::listed(played.mix), 1);
  played.movie->stopPlaying();
  EXPECT_EQ(media::test::listed(played.mix), 0);
  played.mix.playBuffer();  // nothing pulls the timeline any more
  const auto& out = played.mix.lastQueued();
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

// Network stream audio fed to a timeline plays through a stream sound
// player on a speaker of the host's output: held until 120 ms are there,
// then every frame of it, after the two queue buffers primed while held
// (140 ms in all, below the 144 ms where time compression starts).
TEST(MixMovieSound, StreamAudioFedToATimelinePlaysOnTheHostsOutput) {
  struct Host final : media::StreamSoundHost {
    uint32_t nowMilliseconds() const override { return 1000; }
    std::unique_ptr<media::PlatformSpeakerBase> makeSpeaker(media::StreamSoundPlayer& owner) override {
      return std::make_unique<media::ZVSpeaker>(owner, output);
    }
    platform::audio::AudioOutput output;
  } host;
  MixedMovie played;
  EXPECT_EQ(played.movie->feedStreamSound(nullptr, nullptr), 0);  // no stream host: no player
  played.sound.setStreamHost(&host);
  std::vector<uint8_t> bytes(1 + 441 * 2);
  bytes[0] = kPcmMono44;
  for (size_t k = 1; k < bytes.size(); k += 2) bytes[k + 1] = 0x03;  // 768
  for (int i = 0; i < 14; ++i) {
    StreamAudioMessage message;
    message.bytes = bytes;
    message.timestamp = uint32_t(10 * i);
    EXPECT_EQ(played.movie->feedStreamSound(&message, nullptr), 10);
  }
  int32_t heard = 0;
  std::vector<int16_t> out(1024);
  for (int32_t at = 0; at < 60000; at += 512) {
    host.output.render(out.data(), 512);
    host.output.deliverDone();
    for (int32_t f = 0; f < 512; ++f) heard += out[size_t(2 * f)] == 768 ? 1 : 0;
  }
  EXPECT_GE(heard, 14 * 441 - 1);
  EXPECT_LE(heard, 14 * 441);
}

}  // namespace
}  // namespace player::test
