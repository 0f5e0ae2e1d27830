// What the sound classes' tests share: a player core whose sound seams
// answer with the mix's test output and a player that collects the
// channels the mix finishes, as the player's list of finished sounds does.
#pragma once

#include <cstdint>

#include "binding/events/tests/EventFixture.h"
#include "binding/media/SoundSeams.h"
#include "media/mix/tests/MixTestKit.h"

namespace velmora::test {

inline constexpr uint32_t kMono22k16 = 0xa;  // PCM, 22,050 Hz, 16-bit, mono

// The player's sound: the mix's test output and a player that collects the
// channels the mix finishes, as the player's list of finished sounds does.
struct MixSeams final : SoundSeams {
  media::CoreSoundMix* soundMix() override { return &mix; }
  media::SoundMixPlayer* mixPlayer() override { return &player; }
  media::SoundXform globalTransform() override { return player.global; }
  void setGlobalTransform(const media::SoundXform& transform) override { player.global = transform; }
  media::test::TestSoundMix mix;
  media::test::FakePlayer player;
};

struct SoundOperations : FirstArgumentErrors {
  SoundSeams* soundSeams(PlayerAvmCore&) override { return &seams; }
  MixSeams seams;
};

class SoundTest : public EventTestWith<SoundOperations> {
 protected:
  void TearDown() override {
    seams().player.releaseFinished();
    EventTestWith<SoundOperations>::TearDown();
  }
  MixSeams& seams() { return operations.seams; }
};

}  // namespace velmora::test
