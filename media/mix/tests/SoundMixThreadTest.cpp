// The mix under two threads, as it runs: a pump thread mixes and credits
// buffers under the sound lock while the main thread adds channels, stops
// them by several roads, reaps, changes their transforms and reads how far
// they have played and their peaks (run in the thread-sanitizer pass too).
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "media/mix/tests/MixTestKit.h"

namespace media::test {
namespace {

TEST(SoundMixThreads, MixingWhileTheMainThreadAddsStopsAndReaps) {
  FakePlayer player;
  FakeHandle handle;
  FakeFill fill(1837);
  std::vector<TestSound> sounds;
  sounds.reserve(4);
  sounds.push_back(TestSound::constant(1000, 3000));
  sounds.push_back(TestSound::constant(-2000, 700, kMono5k16));
  sounds.push_back(TestSound::constant(500, 1 << 20));
  sounds.push_back(TestSound::constant(300, 1 << 20));
  sounds[3].data.samplesPerFrame = 1837;
  {
    TestSoundMix mix;
    std::atomic<bool> done{false};
    std::atomic<int64_t> passes{0};
    std::thread pump([&] {
      while (!done.load(std::memory_order_acquire)) {
        mix.playBuffer();
        passes.fetch_add(1, std::memory_order_relaxed);
        std::this_thread::yield();
      }
    });
    std::vector<CSoundChannel*> held;
    int64_t peaksSeen = 0;
    for (int round = 0; round < 400; ++round) {
      TestSound& sound = sounds[size_t(round % 4)];
      CSoundChannel* channel = makeChannel(player, sound, 1 + round % 3);
      if (round % 4 == 3) channel->fill = &fill;
      if (round % 5 == 0) {
        channel->classicHandle = &handle;
        channel->reportsCompletion = true;
      }
      channel->addRef();  // the test's own reference
      if (!mix.addChannel(channel, 7 + round % 4)) {
        channel->release();
        channel->release();
        continue;
      }
      channel->release();
      held.push_back(channel);
      double fraction = 0;
      mix.streamFrame(channel, &fraction);
      // A script changes a playing channel's transform and asks for peaks.
      channel->setTransform({50 + round % 50, 100, 0, 0, 100});
      channel->wantsPeaks = true;
      peaksSeen += channel->leftPeak;
      if (round % 7 == 0) held.front()->stop();
      if (round % 11 == 0) mix.stopSound(&sounds[2].data);
      if (round % 13 == 0) mix.stopPlayerSounds(&player);
      mix.reap();
      player.releaseFinished();
      // Let a pass run between the main thread's changes.
      const int64_t seen = passes.load();
      while (round % 8 == 0 && passes.load() == seen) std::this_thread::yield();
      if (held.size() > 16) {
        for (CSoundChannel* c : held) c->release();
        held.clear();
      }
    }
    while (passes.load() < 50) std::this_thread::yield();
    mix.stopAll();
    done.store(true, std::memory_order_release);
    pump.join();
    player.releaseFinished();
    for (CSoundChannel* c : held) c->release();
    EXPECT_EQ(mix.channels(), nullptr);
    EXPECT_GT(passes.load(), 0);
    EXPECT_GE(peaksSeen, 0);
  }
}

}  // namespace
}  // namespace media::test
