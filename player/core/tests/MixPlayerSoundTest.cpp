// The player's sound operations on the mix's test platform: a timeline's
// stream as the frame clock sees it (the stream head's counts, started,
// stopped, the frame its sound has reached and the wait for the next), a
// pending channel started by the channel service, the output opened again
// by a resume, and the stops of the player's and of one movie's sounds.
#include "player/core/MixPlayerSound.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "media/mix/tests/MixTestKit.h"
#include "player/movie/MixMovieSound.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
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
constexpr uint8_t kPcmMono11 = 0x06;

Tag streamHeadTag(uint8_t format, uint16_t samples) {
  BitWriter out;
  out.u8(format);
  out.u8(format);
  out.u16(samples);
  return Tag(uint16_t{18}, out.take());
}

Tag pcmBlockTag(int32_t samples, int16_t value) {
  BitWriter out;
  for (int32_t k = 0; k < samples; ++k) out.u16(uint16_t(value));
  return Tag(uint16_t{19}, out.take());
}

// A movie of 20 frames of streaming PCM on the test mix, its player's
// sound operations attached.
struct StreamedMovie {
  StreamedMovie(uint8_t format, uint16_t samplesPerFrame) {
    seams = fakes.seams();
    seams.sound = &sound;
    movie = std::make_unique<ScriptPlayer>(seams);
    fakes.player.root = movie.get();
    Movie m(9, Rect{0, 200, 0, 200}, 12.0);
    m.add(streamHeadTag(format, samplesPerFrame));
    for (int f = 0; f < 20; ++f) {
      m.add(pcmBlockTag(samplesPerFrame, int16_t(100 * (f + 1))));
      m.showFrame();
    }
    bytes = m.fws();
    movie->pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    movie->setPosition(movie->firstTagPosition);
    playerSound.attach(mix, sound);
  }
  // The stream's first block starts its channel; the timeline joins the
  // frame clock's list as the player's seam is told.
  ListedScriptThread* startStream() {
    movie->doFrame(1, false);
    for (ScriptThread* timeline : fakes.player.streamTimelines) playerSound.addStreamTimeline(timeline);
    return playerSound.streamRecord(movie.get());
  }
  TestSoundMix mix;
  FakePlayer player;
  MixMovieSound sound{mix, player};
  MixPlayerSound playerSound{player};
  FakeSeams fakes;
  MovieSeams seams;
  std::vector<uint8_t> bytes;
  std::unique_ptr<ScriptPlayer> movie;
};

// Once a buffer sounds, the frame the stream has reached moves on with the
// clock: after the wait the position gives, and not a millisecond before
// (two frames: the interpolation stops 63 ms past the buffer's start).
void expectTheWaitEndsAtTheNextFrame(StreamedMovie& played, ListedScriptThread* record) {
  played.mix.playBuffer();
  played.mix.advanceClock(played.mix.bufferMilliseconds());
  for (int step = 0; step < 2; ++step) {
    SCOPED_TRACE(step);
    const StreamPosition position = played.playerSound.streamPosition(record);
    ASSERT_GT(position.delayMs, 0);
    ASSERT_LT(position.delayMs, 63);
    played.mix.advanceClock(position.delayMs - 1);
    EXPECT_EQ(played.playerSound.streamPosition(record).frame, position.frame);
    played.mix.advanceClock(1);
    EXPECT_EQ(played.playerSound.streamPosition(record).frame, position.frame + 1);
    if (step == 0) {
      EXPECT_GE(position.frame, 2);
    }  // a whole buffer has sounded
  }
}

TEST(MixPlayerSound, TheFrameClockSeesTheTimelinesStreamAndTheFrameItsSoundReached) {
  StreamedMovie played(kPcmMono44, 1000);
  EXPECT_TRUE(played.playerSound.exists());
  EXPECT_FALSE(played.playerSound.streamState(nullptr).hasChannel);
  ListedScriptThread* record = played.startStream();
  ASSERT_NE(record, nullptr);
  StreamSoundState state = played.playerSound.streamState(record);
  EXPECT_TRUE(state.hasChannel);
  EXPECT_TRUE(state.started);
  EXPECT_FALSE(state.stopped);
  EXPECT_FALSE(state.ended);
  EXPECT_FALSE(state.streamingSoundLoad);
  EXPECT_EQ(state.samplesPerFrame, 1000);
  EXPECT_EQ(state.blockSamples, 1000);
  EXPECT_EQ(state.rateCode, 3);
  EXPECT_TRUE(played.playerSound.outputOpen());

  // Nothing played yet: frame 0 (half a frame rounds down).
  EXPECT_EQ(played.playerSound.streamPosition(record).frame, 0);
  expectTheWaitEndsAtTheNextFrame(played, record);

  // Stopping the player's sounds leaves the timeline's channel stopped.
  played.playerSound.stopPlayerSounds();
  state = played.playerSound.streamState(record);
  EXPECT_TRUE(state.stopped);
  EXPECT_EQ(played.playerSound.streamPosition(record).frame, 0);

  // The timeline's stream stops: its record goes.
  played.movie->stopPlaying();
  EXPECT_TRUE(played.fakes.player.streamTimelines.empty());
  played.playerSound.removeStreamTimeline(played.movie.get());
  EXPECT_EQ(played.playerSound.streamRecord(played.movie.get()), nullptr);
}

TEST(MixPlayerSound, AtALowerRateTheWaitCoversTheFramesAtThatRate) {
  StreamedMovie played(kPcmMono11, 250);
  ListedScriptThread* record = played.startStream();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(played.playerSound.streamState(record).rateCode, 1);
  expectTheWaitEndsAtTheNextFrame(played, record);
}

TEST(MixPlayerSound, PendingChannelsStartResumesReopenAndStopsFindTheirMovie) {
  TestSoundMix mix;
  FakePlayer player, other;
  MixMovieSound sound(mix, player);
  MixPlayerSound playerSound(player);
  EXPECT_FALSE(playerSound.exists());
  playerSound.stopPlayerSounds();  // nothing attached: nothing happens
  playerSound.attach(mix, sound);

  const std::vector<int16_t> samples(100000, 9);
  StreamFormat format{};
  format.format = kPcmMono44;
  format.sampleCount = int32_t(samples.size());
  format.data = reinterpret_cast<const uint8_t*>(samples.data());
  format.dataLength = int32_t(samples.size() * 2);
  int movieA = 0, movieB = 0;
  auto make = [&](FakePlayer& owner, const void* movie) {
    return new SoundFormatChannel(&owner, format, nullptr, movie);
  };

  // A channel added before its sound's format is known waits; the channel
  // service starts it once the format is there.
  SoundFormatChannel* pending = make(player, &movieA);
  const uint32_t known = pending->sound->format;
  pending->sound->format = 0;
  pending->pendingStart = true;
  ASSERT_TRUE(mix.addChannel(pending, 10));
  playerSound.serviceChannels();
  EXPECT_TRUE(pending->pendingStart.load());
  pending->sound->format = known;
  playerSound.serviceChannels();
  EXPECT_FALSE(pending->pendingStart.load());
  pending->release();

  SoundFormatChannel* ofB = make(player, &movieB);
  SoundFormatChannel* ofOther = make(other, &movieA);
  ASSERT_TRUE(mix.addChannel(ofB, 10));
  ASSERT_TRUE(mix.addChannel(ofOther, 10));
  ASSERT_EQ(media::test::listed(mix), 3);

  // A paused output opens again on resume.
  mix.closeOutput();
  EXPECT_FALSE(playerSound.outputOpen());
  playerSound.resume();
  EXPECT_TRUE(playerSound.outputOpen());

  // Movie A's content stops (whichever player started it); then the rest
  // of this player's sounds.
  playerSound.stopMovieSounds(reinterpret_cast<ScriptPlayer*>(&movieA));
  EXPECT_EQ(media::test::listed(mix), 1);
  EXPECT_EQ(mix.channels(), ofB);
  playerSound.stopPlayerSounds();
  EXPECT_EQ(media::test::listed(mix), 0);
  ofB->release();
  ofOther->release();
}

}  // namespace
}  // namespace player::test
