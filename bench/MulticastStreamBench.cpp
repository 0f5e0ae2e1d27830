// One multicast publisher and seven receivers in a ring on the virtual
// clock, at 0 and at 5 % loss with reordering in the same run: 150 messages
// of 100 to 2499 bytes written 40 ms apart, carried between the multicast
// neighbours by the multicast tests' wire. Reports the messages delivered a
// second of wall time, and as counters the fragments pushed and fetched.
// Beside it, a neighbour's availability message of the most ranges one can
// name (every other number of the span) read into a set.
#include <benchmark/benchmark.h>

#include <vector>

#include "net/p2p/groups/multicast/MulticastNeighbor.h"
#include "net/p2p/groups/multicast/tests/MulticastFixture.h"

namespace {

struct MulticastBenchRun : RTMFP::test::MulticastTest {
  using RTMFP::test::MulticastTest::runDelivered;
  using RTMFP::test::MulticastTest::runRing;
  using RTMFP::test::MulticastTest::SetUp;
  using RTMFP::test::MulticastTest::streamOf;
  using RTMFP::test::MulticastTest::TearDown;
  void TestBody() override {}

  uint64_t counted(RTMFP::MulticastStream::Counter which) {
    uint64_t total = 0;
    for (int32_t member = 1; member <= kRunReceivers; ++member) total += streamOf(member)->counter(which);
    return total;
  }
};

void BM_MulticastOnePublisherSevenReceivers(benchmark::State& state) {
  const double loss = double(state.range(0)) / 100;
  int64_t delivered = 0;
  uint64_t pushed = 0, fetched = 0;
  for (auto _ : state) {
    MulticastBenchRun run;
    run.SetUp();
    run.runRing(loss, 1);
    delivered += run.runDelivered();
    pushed += run.counted(RTMFP::MulticastStream::kFragmentsPushedFromPeers);
    fetched += run.counted(RTMFP::MulticastStream::kFragmentsRequestedFromPeers);
    run.TearDown();
  }
  state.counters["messages_per_second"] = benchmark::Counter(double(delivered), benchmark::Counter::kIsRate);
  state.counters["pushed"] = benchmark::Counter(double(pushed), benchmark::Counter::kAvgIterations);
  state.counters["fetched"] = benchmark::Counter(double(fetched), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MulticastOnePublisherSevenReceivers)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond);

void BM_MulticastAvailabilityOfAlternateNumbers(benchmark::State& state) {
  MulticastBenchRun run;
  run.SetUp();
  // The highest number, 16000, as two 7-bit groups, then the map.
  std::vector<uint8_t> message = {0x80 | (16000 >> 7), 16000 & 0x7f};
  message.resize(message.size() + RTMFP::MulticastNeighbor::kAvailabilitySpan / 8, 0x55);
  int64_t ranges = 0;
  for (auto _ : state) {
    RTMFPUtil::IndexSet numbers;
    RTMFP::MulticastNeighbor::decodeAvailability(message.data(), uint32_t(message.size()), &numbers, 0);
    ranges = numbers.rangeCount();
  }
  state.counters["ranges"] = double(ranges);
  run.TearDown();
}
BENCHMARK(BM_MulticastAvailabilityOfAlternateNumbers)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
