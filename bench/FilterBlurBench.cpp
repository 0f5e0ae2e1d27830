// The blur filter and the glow on a 512 x 512 premultiplied image at
// several blur widths, against pixman's separable convolution with a box
// kernel of the same width in the same run. The box-blur pass keeps
// running sums, so its time stays flat as the width grows, where the
// convolution's grows with the kernel (pixman applies it as one b × b
// kernel, so it is measured up to 33 only).
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>

#include "bench/FilterBenchSupport.h"
#include "bench/RatioReporter.h"
#include "render/filters/Filters.h"
#include "render/raster/Canvas.h"

namespace {

using bench::timeFilter;

void BM_PlumoBlur(benchmark::State& state) {
  render::BlurFilter blur;
  blur.blurX = blur.blurY = double(state.range(0));
  timeFilter(state, blur);
}

void BM_PlumoGlow(benchmark::State& state) {
  render::GlowFilter glow;
  glow.blurX = glow.blurY = double(state.range(0));
  timeFilter(state, glow);
}

// The same image through pixman's separable convolution: a box sampling
// kernel b pixels wide (a scale of b: the kernel spans b source pixels)
// in both directions.
void BM_PixmanBoxBlur(benchmark::State& state) {
  const pixman_fixed_t scale = pixman_int_to_fixed(int(state.range(0)));
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, scale, scale, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX,
      PIXMAN_KERNEL_BOX, 0, 0);
  bench::timePixmanFilter(state, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
  std::free(params);
}

void widths(benchmark::internal::Benchmark* b) {
  for (int64_t w : {3, 9, 17, 33, 65, 129, 254}) b->Arg(w);
  b->ArgName("blur")->Unit(benchmark::kMillisecond);
}

void referenceWidths(benchmark::internal::Benchmark* b) {
  for (int64_t w : {3, 9, 17, 33}) b->Arg(w);
  b->ArgName("blur")->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PlumoBlur)->Apply(widths);
BENCHMARK(BM_PlumoGlow)->Apply(widths);
BENCHMARK(BM_PixmanBoxBlur)->Apply(referenceWidths);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv, "time / pixman's separable box convolution of the same width",
                              {{"BM_PlumoBlur", "BM_PixmanBoxBlur"}, {"BM_PlumoGlow", "BM_PixmanBoxBlur"}});
}
