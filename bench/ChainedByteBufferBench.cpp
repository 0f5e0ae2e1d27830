// 64 MiB streamed through a ChainedByteBuffer in blocks (a socket's 1460-byte
// segments and 16 KiB reads), keeping up to 256 KiB queued as a slow reader
// would, against the same stream through a std::deque<uint8_t>. The end of
// the run prints the time ratio (below 1: the chained buffer is faster).
#include <benchmark/benchmark.h>

#include <cstring>
#include <deque>
#include <vector>

#include "bench/RatioReporter.h"
#include "platform/sockets/ChainedByteBuffer.h"

namespace {

constexpr size_t kStreamBytes = size_t(64) << 20;
constexpr size_t kBacklog = 256 << 10;

// Appends blocks of `block` bytes and reads blocks of the same size once the
// backlog is reached, then drains; the queue is a policy of two calls.
template <typename Append, typename Read, typename Available>
void stream(benchmark::State& state, Append append, Read read, Available available) {
  const size_t block = size_t(state.range(0));
  std::vector<uint8_t> in(block), out(block);
  for (size_t i = 0; i < block; ++i) in[i] = uint8_t(i * 7);
  for (auto _ : state) {
    for (size_t sent = 0; sent < kStreamBytes; sent += block) {
      append(in.data(), block);
      if (available() > kBacklog) read(out.data(), block);
    }
    while (available() >= block) read(out.data(), block);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kStreamBytes));
}

void BM_ChainedByteBufferStream(benchmark::State& state) {
  net::ChainedByteBuffer buffer;
  stream(
      state, [&](const uint8_t* bytes, size_t n) { buffer.append(bytes, n); },
      [&](uint8_t* to, size_t n) { buffer.read(to, n, false); },
      [&] { return size_t(buffer.bytesAvailable()); });
}

void BM_DequeStream(benchmark::State& state) {
  std::deque<uint8_t> queue;
  stream(
      state, [&](const uint8_t* bytes, size_t n) { queue.insert(queue.end(), bytes, bytes + n); },
      [&](uint8_t* to, size_t n) {
        std::copy_n(queue.begin(), n, to);
        queue.erase(queue.begin(), queue.begin() + ptrdiff_t(n));
      },
      [&] { return queue.size(); });
}

BENCHMARK(BM_ChainedByteBufferStream)->Arg(1460)->Arg(16384)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DequeStream)->Arg(1460)->Arg(16384)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("ChainedByteBuffer stream time over std::deque<uint8_t> stream time:",
                                {{"BM_ChainedByteBufferStream", "BM_DequeStream"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
