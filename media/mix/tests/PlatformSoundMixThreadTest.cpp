// The mix on the null sink with its pump on a thread of its own, as a
// device output runs it: the main thread opens and stops the output and
// adds sounds while buffers come back, some of them flushed by a stop.
// Run under the thread sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "media/mix/PlatformSoundMix.h"
#include "media/mix/tests/MixTestKit.h"
#include "platform/audio/AudioSinks.h"

namespace media::test {
namespace {

TEST(PlatformSoundMixThreads, BuffersReturnedDuringStopsRefillNothingAndNothingRaces) {
  std::atomic<int64_t> ns{1'000'000'000};
  platform::audio::NullAudioOutput output([&ns] { return ns.load(); });
  platform::CriticalSection lock;
  FakePlayer player;
  TestSound sound = TestSound::constant(500, 20000);
  {
    PlatformSoundMix mix(lock, output, [&ns] { return ns.load() / 1000000; });
    std::atomic<bool> done{false};
    std::thread pump([&] {
      while (!done.load()) {
        ns += 2'000'000;
        output.pump();
      }
    });
    for (int round = 0; round < 200; ++round) {
      ASSERT_TRUE(add(mix, makeChannel(player, sound)));
      std::this_thread::yield();
      {
        platform::CriticalSectionScope hold(mix.soundLock());
        mix.stopAll();
      }
      mix.reap();
      player.releaseFinished();
      mix.closeOutput();
    }
    done = true;
    pump.join();
    mix.shutdown();
  }
  output.pump();  // the mix's queue went with it: nothing is called back
  SUCCEED();
}

}  // namespace
}  // namespace media::test
