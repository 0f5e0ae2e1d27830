// Number conversion speed: doubleToString's shortest form against
// std::to_chars (shortest), and parseStringNumber against std::from_chars,
// on the same doubles and texts (random bit patterns and everyday values).
// Compare the ratios within one run; absolute times vary with machine load.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "base/NumberFormatting.h"
#include "base/NumberParsing.h"

namespace {

using base::NumberText;

// The fixed seed gives the same 4096 values on every call, so the two sides of a pair convert
// equal input. The callers' index mask relies on that exact count.
std::vector<double> sampleDoubles(bool everyday) {
  std::mt19937_64 random(20240611);
  std::vector<double> values;
  while (values.size() < 4096) {
    double x;
    if (everyday) {
      // Gives 0 to 99999.99 in steps of a hundredth, for example 1234567 becomes 12345.67.
      x = static_cast<double>(random() % 10000000) / 100.0;  // prices, coordinates
    } else {
      x = std::bit_cast<double>(random());
      // Infinities and NaNs, about one pattern in 2048, are drawn again, so the count is still
      // reached with finite values.
      if (!std::isfinite(x)) continue;
    }
    values.push_back(x);
  }
  return values;
}

// The texts come from the project's own shortest form, and both parsers read them. Each is copied
// into a string because the next conversion reuses the same NumberText.
std::vector<std::string> sampleTexts(bool everyday) {
  std::vector<std::string> texts;
  NumberText text;
  for (double x : sampleDoubles(everyday)) {
    base::doubleToString(x, base::DTOSTR_SHORTEST, 15, text);
    texts.emplace_back(text.view());
  }
  return texts;
}

void BM_DoubleToStringShortest(benchmark::State& state) {
  const auto values = sampleDoubles(state.range(0) != 0);
  NumberText text;
  size_t i = 0;
  for (auto _ : state) {
    // The mask wraps the index without a division: 4095 is followed by 4096 & 4095, which is 0.
    base::doubleToString(values[i++ & 4095], base::DTOSTR_SHORTEST, 15, text);
    benchmark::DoNotOptimize(text.data());
  }
}

void BM_ToCharsShortest(benchmark::State& state) {
  const auto values = sampleDoubles(state.range(0) != 0);
  // The longest shortest form of a double has 24 characters, such as -2.2250738585072014e-308, so
  // 32 bytes are enough. No terminator is written.
  char buffer[32];
  size_t i = 0;
  for (auto _ : state) {
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), values[i++ & 4095]);
    benchmark::DoNotOptimize(result.ptr);
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_ParseStringNumber(benchmark::State& state) {
  const auto texts = sampleTexts(state.range(0) != 0);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& s = texts[i++ & 4095];
    double value = 0;
    // Both the call's result and the parsed value are kept alive, so the compiler cannot drop the
    // work on either.
    benchmark::DoNotOptimize(base::parseStringNumber(
        base::TextView::latin1(s.data(), static_cast<uint32_t>(s.size())), value, true));
    benchmark::DoNotOptimize(value);
  }
}

void BM_FromChars(benchmark::State& state) {
  const auto texts = sampleTexts(state.range(0) != 0);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& s = texts[i++ & 4095];
    double value = 0;
    std::from_chars(s.data(), s.data() + s.size(), value);
    benchmark::DoNotOptimize(value);
  }
}

// Argument: 0 random bit patterns, 1 everyday values.
BENCHMARK(BM_DoubleToStringShortest)->Arg(0)->Arg(1);
BENCHMARK(BM_ToCharsShortest)->Arg(0)->Arg(1);
BENCHMARK(BM_ParseStringNumber)->Arg(0)->Arg(1);
BENCHMARK(BM_FromChars)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
