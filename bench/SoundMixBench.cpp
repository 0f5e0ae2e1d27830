// One mixing pass of 32 playing channels (44,100 Hz 16-bit mono PCM event
// sounds, brought to stereo, each under a half-volume transform) set
// against the floor it cannot beat: a plain saturating sum of 32 ready
// stereo buffers into one. The difference is the pass's own work: decoding,
// conversion, transforms and the walk of the list.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "media/mix/CoreSoundMix.h"

namespace {

constexpr int32_t kChannels = 32;
constexpr int32_t kFrames = 2048;

// An output that is always running and drops what it is given.
class BenchSoundMix final : public media::CoreSoundMix {
 public:
  BenchSoundMix() : CoreSoundMix(m_lock) { setOutputFormat(0xf, 2, kFrames * 4); }
  ~BenchSoundMix() override { shutdown(); }

 protected:
  bool outputRunning() const override { return m_running; }
  void openPlatformOutput() override {
    takeAllChannelBuffers();
    m_running = true;
  }
  void stopPlatformOutput() override { m_running = false; }
  void queueBuffer(media::SoundBufferRecord&) override {}
  int64_t nowMilliseconds() const override { return 0; }

 private:
  platform::CriticalSection m_lock;
  bool m_running = false;
};

class BenchPlayer final : public media::SoundMixPlayer {
 public:
  void queueFinishedSound(media::CSoundChannel* channel) override { channel->release(); }
};

std::vector<int16_t> noise(size_t count, uint32_t seed) {
  std::vector<int16_t> out(count);
  for (int16_t& s : out) {
    seed = seed * 1664525u + 1013904223u;
    s = int16_t(seed >> 16);
  }
  return out;
}

void BM_MixPass32Channels(benchmark::State& state) {
  BenchSoundMix mix;
  BenchPlayer player;
  std::vector<std::vector<int16_t>> samples;
  std::vector<media::SoundData> sounds(kChannels);
  for (int32_t i = 0; i < kChannels; ++i) {
    samples.push_back(noise(44100 * 4, uint32_t(i + 1)));
    media::SoundData& sound = sounds[size_t(i)];
    sound.format = 0xe;
    sound.sampleCount = uint32_t(samples.back().size());
    sound.data = reinterpret_cast<const uint8_t*>(samples.back().data());
    sound.length = sound.sampleCount * 2;
    sound.complete = 1;
    auto* channel = new media::CSoundChannel(&player, &player);
    channel->sound = &sound;
    channel->loopsRemaining = 1 << 30;
    channel->setTransform({50, 100, 0, 0, 100});
    if (!mix.addChannel(channel, 10)) state.SkipWithError("channel refused");
    channel->release();
  }
  platform::CriticalSectionScope lock(mix.soundLock());
  int32_t index = 0;
  for (auto _ : state) {
    mix.mixBuffer(index);
    mix.bufferPlayed(index, 0);
    index ^= 1;
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_MixPass32Channels);

void BM_PlainSaturatingSum32(benchmark::State& state) {
  std::vector<std::vector<int16_t>> buffers;
  for (int32_t i = 0; i < kChannels; ++i) buffers.push_back(noise(kFrames * 2, uint32_t(i + 7)));
  std::vector<int32_t> sum(kFrames * 2);
  std::vector<int16_t> out(kFrames * 2);
  for (auto _ : state) {
    std::fill(sum.begin(), sum.end(), 0);
    for (const auto& buffer : buffers) {
      for (size_t s = 0; s < sum.size(); ++s) sum[s] += buffer[s];
    }
    for (size_t s = 0; s < sum.size(); ++s) out[s] = int16_t(std::clamp(sum[s], -32768, 32767));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_PlainSaturatingSum32);

}  // namespace

BENCHMARK_MAIN();
