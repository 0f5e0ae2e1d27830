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

constexpr int32_t kSize = bench::kFilterImageSize;

using bench::fillFilterImage;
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
  render::MemoryCanvas src(kSize, kSize, 8, 4), dst(kSize, kSize, 8, 4);
  fillFilterImage(src);
  pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize,
                                                  reinterpret_cast<uint32_t*>(src.getBits()), kSize * 4);
  pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, kSize, kSize,
                                                reinterpret_cast<uint32_t*>(dst.getBits()), kSize * 4);
  const pixman_fixed_t scale = pixman_int_to_fixed(int(state.range(0)));
  int count = 0;
  pixman_fixed_t* params = pixman_filter_create_separable_convolution(
      &count, scale, scale, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_BOX,
      PIXMAN_KERNEL_BOX, 0, 0);
  pixman_image_set_filter(from, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
  pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, kSize, kSize);
    benchmark::DoNotOptimize(dst.getBits());
  }
  state.SetItemsProcessed(state.iterations() * kSize * kSize);
  std::free(params);
  pixman_image_unref(from);
  pixman_image_unref(to);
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
