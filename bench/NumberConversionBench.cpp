// Number conversion speed: doubleToString's shortest form against
// snprintf("%.17g"), and parseStringNumber against strtod, on the same
// doubles and texts (random bit patterns and everyday values).
#include <benchmark/benchmark.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "vm/builtins/NumberFormatting.h"
#include "vm/builtins/NumberParsing.h"

namespace {

using velmora::NumberText;

std::vector<double> sampleDoubles(bool everyday) {
  std::mt19937_64 random(20240611);
  std::vector<double> values;
  while (values.size() < 4096) {
    double x;
    if (everyday) {
      x = static_cast<double>(random() % 10000000) / 100.0;  // prices, coordinates
    } else {
      x = std::bit_cast<double>(random());
      if (!std::isfinite(x)) continue;
    }
    values.push_back(x);
  }
  return values;
}

std::vector<std::string> sampleTexts(bool everyday) {
  std::vector<std::string> texts;
  NumberText text;
  for (double x : sampleDoubles(everyday)) {
    velmora::doubleToString(x, velmora::DTOSTR_SHORTEST, 15, text);
    texts.emplace_back(text.view());
  }
  return texts;
}

void BM_DoubleToStringShortest(benchmark::State& state) {
  const auto values = sampleDoubles(state.range(0) != 0);
  NumberText text;
  size_t i = 0;
  for (auto _ : state) {
    velmora::doubleToString(values[i++ & 4095], velmora::DTOSTR_SHORTEST, 15, text);
    benchmark::DoNotOptimize(text.data());
  }
}

void BM_Snprintf17g(benchmark::State& state) {
  const auto values = sampleDoubles(state.range(0) != 0);
  char buffer[32];
  size_t i = 0;
  for (auto _ : state) {
    std::snprintf(buffer, sizeof(buffer), "%.17g", values[i++ & 4095]);
    benchmark::DoNotOptimize(buffer);
  }
}

void BM_ParseStringNumber(benchmark::State& state) {
  const auto texts = sampleTexts(state.range(0) != 0);
  size_t i = 0;
  for (auto _ : state) {
    const std::string& s = texts[i++ & 4095];
    double value = 0;
    velmora::parseStringNumber(velmora::TextView::latin1(s.data(), static_cast<uint32_t>(s.size())),
                               value, true);
    benchmark::DoNotOptimize(value);
  }
}

void BM_Strtod(benchmark::State& state) {
  const auto texts = sampleTexts(state.range(0) != 0);
  size_t i = 0;
  for (auto _ : state) {
    double value = std::strtod(texts[i++ & 4095].c_str(), nullptr);
    benchmark::DoNotOptimize(value);
  }
}

// Argument: 0 random bit patterns, 1 everyday values.
BENCHMARK(BM_DoubleToStringShortest)->Arg(0)->Arg(1);
BENCHMARK(BM_Snprintf17g)->Arg(0)->Arg(1);
BENCHMARK(BM_ParseStringNumber)->Arg(0)->Arg(1);
BENCHMARK(BM_Strtod)->Arg(0)->Arg(1);

}  // namespace

BENCHMARK_MAIN();
