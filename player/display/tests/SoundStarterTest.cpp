// Sounds the display list starts, played by the mix through its test
// platform: a button's sound under a kept button transform of volume 50
// peaks at half the untransformed amplitude, and the SOUNDINFO record's
// points, loops and sync flags reach the channel.
#include "player/display/SoundStarter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "media/mix/tests/MixTestKit.h"
#include "player/display/CharacterDefinition.h"

namespace player {
namespace {

using media::test::FakePlayer;
using media::test::TestSoundMix;

// A sound character of 16-bit mono 44,100 Hz PCM.
struct SoundCharacter {
  explicit SoundCharacter(std::vector<int16_t> values) : samples(std::move(values)) {
    record.kind = kSoundCharacter;
    StreamFormat& format = record.kindData.sound;
    format.format = int32_t(media::test::kMono44k16);
    format.sampleCount = int32_t(samples.size());
    format.data = reinterpret_cast<const uint8_t*>(samples.data());
    format.dataLength = int32_t(samples.size() * 2);
  }
  std::vector<int16_t> samples;
  CharacterDefinition record{};
};

std::vector<int16_t> square(int32_t frames, int16_t amplitude) {
  std::vector<int16_t> out(static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i) out[size_t(i)] = (i / 32) % 2 ? amplitude : int16_t(-amplitude);
  return out;
}

int32_t peakToPeak(const std::vector<int16_t>& buffer) {
  const auto [low, high] = std::minmax_element(buffer.begin(), buffer.end());
  return *high - *low;
}

TEST(MixSoundStarter, AButtonSoundUnderAKeptVolumeOf50PeaksAtHalf) {
  SoundCharacter over(square(4096, 24000));
  int32_t peaks[2] = {};
  for (int32_t volume : {100, 50}) {
    TestSoundMix mix;
    FakePlayer player;
    MixSoundStarter starter(mix, player);
    const int32_t transform[5] = {volume, 100, 0, 0, 100};
    starter.addChannel(&over.record, SoundInfo{}, 8, transform);
    ASSERT_NE(mix.channels(), nullptr);
    mix.playBuffer();
    peaks[volume == 50] = peakToPeak(mix.lastQueued());
  }
  EXPECT_EQ(peaks[0], 48000);
  EXPECT_EQ(peaks[1], peaks[0] / 2);
}

TEST(MixSoundStarter, TheSoundInfoRecordShapesTheChannel) {
  std::vector<int16_t> ramp(1000);
  for (size_t k = 0; k < ramp.size(); ++k) ramp[k] = int16_t(k + 1);
  SoundCharacter sound(ramp);
  TestSoundMix mix;
  FakePlayer player;
  MixSoundStarter starter(mix, player);
  const int32_t identity[5] = {100, 100, 0, 0, 100};
  SoundInfo info{};
  info.inPoint = 100;
  info.outPoint = 600;
  info.loopCount = 3;
  starter.addChannel(&sound.record, info, 9, identity);
  mix.playBuffer();
  const auto& out = mix.lastQueued();
  // Frames 100 to 599, three times, then silence.
  for (int32_t f = 0; f < 1500; ++f) ASSERT_EQ(out[size_t(2 * f)], ramp[size_t(100 + f % 500)]) << f;
  EXPECT_EQ(out[2 * 1500], 0);
  // Each start makes a record of its own for the character's samples; a
  // start with the stop flag still stops the sound's other channels.
  mix.reap();
  starter.addChannel(&sound.record, SoundInfo{}, 9, identity);
  ASSERT_NE(mix.channels(), nullptr);
  SoundInfo stop{};
  stop.syncFlags = kSoundSyncStop;
  starter.addChannel(&sound.record, stop, 9, identity);
  EXPECT_EQ(mix.channels(), nullptr);
  // A no-multiple start is refused while the sound plays.
  starter.addChannel(&sound.record, SoundInfo{}, 9, identity);
  SoundInfo once{};
  once.syncFlags = kSoundSyncNoMultiple;
  starter.addChannel(&sound.record, once, 9, identity);
  EXPECT_EQ(media::test::listed(mix), 1);
}

}  // namespace
}  // namespace player
