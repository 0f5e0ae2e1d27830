// The sampler's timer thread raises the pending word while sampling runs,
// and stopping wakes and joins it at once, whatever it was doing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "vm/core/debug/Sampler.h"
#include "vm/core/tests/CoreFixture.h"

namespace velmora::test {
namespace {

using SamplerTimerTest = test::CoreTest;

TEST_F(SamplerTimerTest, TheTimerRaisesThePendingWordAndStopsCleanly) {
  auto* sampler = new Sampler(core);
  // The smallest buffer: the test is about the thread.
  sampler->setBufferAllocator(
      [](size_t bytes) { return bytes <= Sampler::kSmallestBuffer ? std::malloc(bytes) : nullptr; });
  for (int round = 0; round < 10; ++round) {
    sampler->startSampling();
    ASSERT_TRUE(sampler->sampling());
    // Waits for the first tick; the bound only keeps a broken timer from
    // hanging the run.
    for (int i = 0; i < 10000 && !sampler->samplePending(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(sampler->samplePending());
    core->samplePoint();  // an empty chain: the word stays raised
    sampler->stopSampling();
  }
  // A slow timer is woken by the stop, not waited for.
  sampler->setTimerInterval(3600u * 1000 * 1000);
  sampler->startSampling();
  sampler->stopSampling();
  EXPECT_FALSE(sampler->sampling());
  delete sampler;
}

}  // namespace
}  // namespace velmora::test
