// The 3 x 3 convolution filter on a 512 x 512 premultiplied image against
// pixman's convolution filter with the same kernel, and the colour matrix
// filter's fixed and float forms on the same image, in one run.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <random>

#include "bench/FilterBenchSupport.h"
#include "bench/RatioReporter.h"
#include "render/filters/Filters.h"
#include "render/raster/Canvas.h"

namespace {

constexpr float kKernel[9] = {0.0625f, 0.125f, 0.0625f, 0.125f, 0.25f, 0.125f, 0.0625f, 0.125f, 0.0625f};

using bench::timeFilter;

void BM_PlumoConvolution3x3(benchmark::State& state) {
  render::ConvolutionFilter f;
  f.setMatrixSize(3, 3);
  for (int32_t i = 0; i < 9; ++i) f.matrix[i] = kKernel[i];
  f.divisor = 1.0f;
  f.clamp = 1;
  timeFilter(state, f);
}

void BM_PixmanConvolution3x3(benchmark::State& state) {
  pixman_fixed_t params[2 + 9] = {pixman_int_to_fixed(3), pixman_int_to_fixed(3)};
  for (int32_t i = 0; i < 9; ++i) params[2 + i] = pixman_double_to_fixed(kKernel[i]);
  bench::timePixmanFilter(state, PIXMAN_FILTER_CONVOLUTION, params, 11);
}

// A sepia-like matrix with offsets, in the form that prepare chooses
// (fixed) or with the fixed form turned off (float).
void timeColorMatrix(benchmark::State& state, bool fixed) {
  render::ColorMatrixFilter f;
  const float m[20] = {0.393f, 0.769f, 0.189f, 0, 10, 0.349f, 0.686f, 0.168f, 0, 5,
                       0.272f, 0.534f, 0.131f, 0, 0,  0,      0,      0,      1, 0};
  for (int32_t k = 0; k < 20; ++k) f.matrix[k] = m[k];
  f.prepare();
  if (!f.fixedReady) state.SkipWithError("the matrix should allow the fixed form");
  if (!fixed) f.fixedReady = 0;
  timeFilter(state, f);
}

void BM_ColorMatrixFixed(benchmark::State& state) { timeColorMatrix(state, true); }
void BM_ColorMatrixFloat(benchmark::State& state) { timeColorMatrix(state, false); }

BENCHMARK(BM_PlumoConvolution3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PixmanConvolution3x3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorMatrixFixed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColorMatrixFloat)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv, "time / the reference in the same run",
                              {{"BM_PlumoConvolution3x3", "BM_PixmanConvolution3x3"},
                               {"BM_ColorMatrixFixed", "BM_ColorMatrixFloat"}});
}
