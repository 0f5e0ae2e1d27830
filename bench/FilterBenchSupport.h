// What the filter benchmarks share: a filter host over memory canvases, a
// random premultiplied image, and the timing of applyDirect, or of
// pixman's composite through one of its filters, over a whole 512 x 512
// image.
#pragma once

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstdint>
#include <memory>
#include <random>

#include "render/filters/SurfaceFilter.h"
#include "render/raster/Canvas.h"

namespace bench {

constexpr int32_t kFilterImageSize = 512;

struct FilterBenchHost final : render::FilterHost {
  int32_t effectiveMovieVersion() const override { return 10; }
  bool isBitmapSizeAllowed(int64_t width, int64_t height) const override {
    return width <= 8191 && height <= 8191;
  }
  std::unique_ptr<render::Canvas> createCanvas(int32_t width, int32_t height, int32_t format) override {
    return std::make_unique<render::MemoryCanvas>(width, height, format, 4);
  }
};

inline void fillFilterImage(render::Canvas& canvas) {
  std::mt19937 rng(512);
  auto* words = reinterpret_cast<uint32_t*>(canvas.getBits());
  for (int32_t i = 0; i < canvas.width() * canvas.height(); ++i) {
    const uint32_t a = rng() % 256, c = a ? rng() % (a + 1) : 0;
    words[i] = a << 24 | c << 16 | c << 8 | c;
  }
}

// applyDirect of the filter over the whole image, source to destination.
inline void timeFilter(benchmark::State& state, render::SurfaceFilter& filter) {
  constexpr int32_t size = kFilterImageSize;
  render::MemoryCanvas src(size, size, 8, 4), dst(size, size, 8, 4);
  fillFilterImage(src);
  FilterBenchHost host;
  const player::SRECT whole{0, size, 0, size};
  for (auto _ : state) {
    filter.applyDirect(&src, whole, &dst, whole, whole, {}, {}, host);
    benchmark::DoNotOptimize(dst.getBits());
  }
  state.SetItemsProcessed(state.iterations() * size * size);
}

// The same image copied through a pixman filter with its parameters, the
// edges padded.
inline void timePixmanFilter(benchmark::State& state, pixman_filter_t filter, const pixman_fixed_t* params,
                             int count) {
  constexpr int32_t size = kFilterImageSize;
  render::MemoryCanvas src(size, size, 8, 4), dst(size, size, 8, 4);
  fillFilterImage(src);
  pixman_image_t* from = pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size,
                                                  reinterpret_cast<uint32_t*>(src.getBits()), size * 4);
  pixman_image_t* to = pixman_image_create_bits(PIXMAN_a8r8g8b8, size, size,
                                                reinterpret_cast<uint32_t*>(dst.getBits()), size * 4);
  pixman_image_set_filter(from, filter, params, count);
  pixman_image_set_repeat(from, PIXMAN_REPEAT_PAD);
  for (auto _ : state) {
    pixman_image_composite32(PIXMAN_OP_SRC, from, nullptr, to, 0, 0, 0, 0, 0, 0, size, size);
    benchmark::DoNotOptimize(dst.getBits());
  }
  state.SetItemsProcessed(state.iterations() * size * size);
  pixman_image_unref(from);
  pixman_image_unref(to);
}

}  // namespace bench
