// A byte array's uncompress of 16 MiB of zlib data (words of a small
// vocabulary, about 3:1) against zlib's own one-call uncompress of the same
// data into a buffer of the known size. The byte array inflates as a stream
// with no size taken from the data, growing its buffer as it goes, so the
// ratio printed at the end (below 1: the byte array is faster) is the price
// of that safety.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/RatioReporter.h"
#include "binding/data/ByteArray.h"

namespace {

constexpr size_t kInflatedBytes = size_t(16) << 20;

std::vector<uint8_t> wordsText() {
  static const char* const kWords[] = {"tide ",     "well ",  "moon ",  "day ",   "month ", "year ",
                                       "calendar ", "solar ", "hijri ", "night ", "dawn ",  "noon "};
  std::vector<uint8_t> text;
  text.reserve(kInflatedBytes);
  uint32_t seed = 12345;
  while (text.size() < kInflatedBytes) {
    seed = seed * 1103515245u + 12345u;
    for (const char* c = kWords[(seed >> 16) % 12]; *c && text.size() < kInflatedBytes; ++c)
      text.push_back(uint8_t(*c));
  }
  return text;
}

const std::vector<uint8_t>& compressedText() {
  static const std::vector<uint8_t> compressed = [] {
    const std::vector<uint8_t> text = wordsText();
    uLongf size = compressBound(uLong(text.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, text.data(), uLong(text.size()), 9);
    out.resize(size);
    return out;
  }();
  return compressed;
}

void BM_ByteArrayUncompress(benchmark::State& state) {
  const std::vector<uint8_t>& compressed = compressedText();
  velmora::CharsetCodePages charsets;
  for (auto _ : state) {
    // No top level: nothing here fails, so no error is ever raised.
    velmora::ByteArrayFile array(nullptr, charsets);
    array.write(compressed.data(), uint32_t(compressed.size()));
    array.uncompress(false);
    benchmark::DoNotOptimize(array.data());
    if (array.length() != kInflatedBytes) state.SkipWithError("wrong inflated length");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kInflatedBytes));
}

void BM_ZlibUncompress(benchmark::State& state) {
  const std::vector<uint8_t>& compressed = compressedText();
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> out(new uint8_t[kInflatedBytes]);
    uLongf size = kInflatedBytes;
    if (uncompress(out.get(), &size, compressed.data(), uLong(compressed.size())) != Z_OK ||
        size != kInflatedBytes)
      state.SkipWithError("zlib failed");
    benchmark::DoNotOptimize(out.get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kInflatedBytes));
}

BENCHMARK(BM_ByteArrayUncompress)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibUncompress)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("ByteArray uncompress time over zlib uncompress time (16 MiB):",
                                {{"BM_ByteArrayUncompress", "BM_ZlibUncompress"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
