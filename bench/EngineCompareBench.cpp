// The sample movie's 48 frames and the composed sample's 24 played by the
// host's headless player with the OpenGL ES engine (Mesa's software
// rasterizer on the surfaceless EGL platform here) against the same player
// with the software engine, in one run. The sample (a clip layer, a
// multiply layer) is drawn in software into the GL canvas's mapped bits: a
// frame's cost over the software engine's is the upload of each redrawn
// region, its copy into the window's renderbuffer and the read-back of the
// presented frame. The composed sample is composited on the GPU: each
// batch painted into a mapped rectangle and blitted, its cached sprites
// copied from textures of their own. Where no OpenGL ES 1.1 context can be
// made the GL rows are skipped.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "host/HeadlessHostPlayer.h"
#include "host/shell/GLESContext.h"
#include "render/raster/Canvas.h"
#include "tools/samplemovie/ComposedSample.h"
#include "tools/samplemovie/Sample.h"

namespace {

void playWithEngine(benchmark::State& state, const std::vector<uint8_t>& movie, int32_t frames,
                    int32_t engine) {
  host::HeadlessHostPlayer player;
  player.setRenderingEngine(engine);
  std::string error;
  if (!player.load(movie, &error)) {
    state.SkipWithError(("the sample " + error).c_str());
    return;
  }
  for (auto _ : state) {
    const int32_t before = player.renderedFrames();
    for (int32_t i = 0; i < frames; ++i) player.playFrame();
    benchmark::DoNotOptimize(player.frame()->getBits());
    if (player.renderedFrames() - before != frames || player.quit()) {
      state.SkipWithError("the host player did not render every frame");
      break;
    }
  }
}

void BM_GpuEnginePlay(benchmark::State& state, const std::vector<uint8_t>& movie, int32_t frames) {
  playWithEngine(state, movie, frames, 2);
}

void BM_SoftwareEnginePlay(benchmark::State& state, const std::vector<uint8_t>& movie, int32_t frames) {
  playWithEngine(state, movie, frames, 1);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const samplemovie::Sample sample;
  const std::vector<uint8_t> movie = sample.movieBytes();
  const int32_t frames = int32_t(sample.mainStage().frames().size());
  const std::vector<uint8_t> composed = samplemovie::composedSampleMovie();
  const int32_t composedFrames = samplemovie::kComposedSampleFrames;
  benchmark::RegisterBenchmark("BM_SoftwareEnginePlay", BM_SoftwareEnginePlay, movie, frames)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("BM_SoftwareEngineComposedPlay", BM_SoftwareEnginePlay, composed,
                               composedFrames)
      ->Unit(benchmark::kMillisecond);
  if (shell::GLESContext::create()) {
    benchmark::RegisterBenchmark("BM_GpuEnginePlay", BM_GpuEnginePlay, movie, frames)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GpuEngineComposedPlay", BM_GpuEnginePlay, composed, composedFrames)
        ->Unit(benchmark::kMillisecond);
  } else {
    std::fprintf(stderr, "no OpenGL ES 1.1 context here: only the software engine is timed\n");
  }
  bench::RatioReporter reporter(
      "The OpenGL ES engine over the software engine (the sample's 48 frames, the composed sample's 24):",
      {{"BM_GpuEnginePlay", "BM_SoftwareEnginePlay"},
       {"BM_GpuEngineComposedPlay", "BM_SoftwareEngineComposedPlay"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
