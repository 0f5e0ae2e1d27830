// What the mix tests share: a player, a timeline, a stream source of
// blocks and a script object that record what the mix asks of them, PCM
// sounds made from sample lists, and channels made and added like a maker
// does (the maker's reference given up once the mix holds its own).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "media/mix/CoreSoundMix.h"
#include "media/mix/tests/TestSoundMix.h"

namespace media::test {

inline constexpr uint32_t kMono44k16 = 0xe;  // PCM, 44,100 Hz, 16-bit, mono
inline constexpr uint32_t kMono5k16 = 0x2;   // PCM, 5,512 Hz, 16-bit, mono

class FakePlayer : public SoundMixPlayer {
 public:
  ~FakePlayer() { releaseFinished(); }
  // What the player does after raising the completions.
  void releaseFinished() {
    for (CSoundChannel* c : finished) c->release();
    finished.clear();
  }
  bool soundSuspended() const override { return suspended; }
  bool soundMuted() const override { return muted; }
  SoundXform globalSoundTransform() const override { return global; }
  void wakeForSound() override { ++wakes; }
  void soundStarted() override { ++started; }
  void queueFinishedSound(CSoundChannel* channel) override { finished.push_back(channel); }

  bool suspended = false;
  bool muted = false;
  SoundXform global;
  int wakes = 0;
  int started = 0;
  std::vector<CSoundChannel*> finished;
};

class FakeScript : public SoundChannelScript {
 public:
  bool belongsTo(const SoundMixPlayer* p) const override { return p == player; }
  void release() override { ++releases; }
  const SoundMixPlayer* player = nullptr;
  int releases = 0;
};

class FakeHandle : public ClassicSoundHandle {
 public:
  void setSoundPosition(int32_t p) override { position = p; }
  // Wraps as the player's link does (an atomic add): a long mix on a slow
  // machine advances past the 32-bit range.
  void advanceSoundPosition(int32_t frames) override {
    position = static_cast<int32_t>(static_cast<uint32_t>(position) + static_cast<uint32_t>(frames));
  }
  int32_t position = 0;
};

// Hands out blocks of a fixed size from the sound's data while it lasts.
class FakeFill : public SoundStreamFill {
 public:
  explicit FakeFill(int32_t block) : block(block) {}
  bool fillChannel(CSoundChannel* channel) override {
    if (blocks == 0) return false;
    --blocks;
    channel->blockFrames = block;
    return true;
  }
  int32_t block;
  int32_t blocks = 1 << 20;
};

// A PCM sound made from its samples.
struct TestSound {
  TestSound(std::vector<int16_t> values, uint32_t format = kMono44k16) : samples(std::move(values)) {
    data.format = format;
    data.sampleCount = uint32_t(samples.size() / (soundIsStereo(format) ? 2 : 1));
    data.data = reinterpret_cast<const uint8_t*>(samples.data());
    data.length = uint32_t(samples.size() * 2);
    data.complete = 1;
  }
  static TestSound constant(int16_t value, int32_t frames, uint32_t format = kMono44k16) {
    return TestSound(std::vector<int16_t>(size_t(frames), value), format);
  }
  std::vector<int16_t> samples;
  SoundData data;
};

// A channel of the sound, made as a maker makes it; `add` hands it to the
// mix and drops the maker's reference when the mix took one.
inline CSoundChannel* makeChannel(FakePlayer& player, TestSound& sound, int32_t loops = 1) {
  auto* channel = new CSoundChannel(&player, &player);
  channel->sound = &sound.data;
  channel->loopsRemaining = loops;
  return channel;
}

// A timeline's streaming channel of the sound, fed by `fill`, at 1837
// frames a movie frame (24 frames a second at 44.1 kHz).
inline CSoundChannel* makeStreamChannel(FakePlayer& player, TestSound& sound, SoundStreamFill& fill) {
  sound.data.samplesPerFrame = 1837;
  CSoundChannel* channel = makeChannel(player, sound);
  channel->fill = &fill;
  return channel;
}

inline bool add(CoreSoundMix& mix, CSoundChannel* channel, int32_t version = 9) {
  const bool accepted = mix.addChannel(channel, version);
  channel->release();
  return accepted;
}

inline int32_t listed(const CoreSoundMix& mix) {
  int32_t n = 0;
  for (const CSoundChannel* c = mix.channels(); c; c = c->next) ++n;
  return n;
}

}  // namespace media::test
