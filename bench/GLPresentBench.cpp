// A presented frame's cost at 320 x 480 and 1280 x 720: the OpenGL ES
// display context (Mesa's software rasterizer on the surfaceless EGL
// platform here) with its read-back of the window's renderbuffer into the
// frame sink, the same without a sink (the GL work finished, nothing read
// back), and the software display context handing its main canvas to the
// same sink, each after the same two fills of the whole frame. A read-back
// row over the row without one is what the read-back costs a frame: read
// as BGRA where the context can (the rows only flipped), and read as RGBA
// and swizzled (the road of a context without the read-format extension).
// The read-back rows time the presentation of a frame already drawn: the
// read-back and the sink alone. Where no OpenGL ES
// 1.1 context can be made the GL rows are skipped.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "bench/RatioReporter.h"
#include "host/display/OpenGLESDisplayContext.h"
#include "host/display/ZVCanvas.h"
#include "host/display/ZVDisplayContext.h"
#include "host/shell/GLESContext.h"
#include "host/shell/PropertyList.h"
#include "render/raster/Canvas.h"

namespace {

// Touches the frame as a window's sink would see it: its first and last
// words.
class TouchingSink final : public host::FrameSink {
 public:
  void presentFrame(render::Canvas& canvas, const player::SRECT*, int32_t) override {
    const uint8_t* bits = canvas.getBits();
    seen += *reinterpret_cast<const uint32_t*>(bits) +
            *reinterpret_cast<const uint32_t*>(bits + (canvas.height() - 1) * canvas.getRowBytes());
  }
  uint32_t seen = 0;
};

// The frame's two halves, a colour each that changes every frame.
uint32_t upperColor(int32_t n) { return 0xFF0000FF | uint32_t(n & 0x7F) << 8; }
uint32_t lowerColor(int32_t n) { return 0xFF00FF00 | uint32_t(n & 0x7F); }

void fillRows(render::Canvas& canvas, int32_t y0, int32_t y1, uint32_t word) {
  for (int32_t y = y0; y < y1; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(canvas.getBits() + y * canvas.getRowBytes());
    std::fill(row, row + canvas.width(), word);
  }
}

// readBack 0: no sink; 1: read back as the context allows (BGRA with the
// read-format extension); 2: read back as RGBA and swizzled.
void BM_GpuPresent(benchmark::State& state, shell::GLESContext* gl, int32_t road) {
  const bool readBack = road != 0;
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  const shell::PlistValue info = shell::PlistValue::dictionary();
  TouchingSink sink;
  host::OpenGLESDisplayContext display(nullptr, *gl, info, w, h, readBack ? &sink : nullptr, nullptr);
  if (road == 2) display.setBgraReadBack(false);
  if (readBack) state.SetLabel(display.bgraReadBack() ? "read as BGRA" : "read as RGBA");
  if (!display.restoreResources()) {
    state.SkipWithError("the GL main canvas could not be made");
    return;
  }
  const player::SRECT whole{0, w, 0, h};
  int32_t n = 0;
  for (auto _ : state) {
    if (!display.beginRender(1)) {
      state.SkipWithError("the render pass could not begin");
      break;
    }
    ++n;
    display.mainCanvas()->fillRect(0, 0, w, h / 2, upperColor(n), nullptr);
    display.mainCanvas()->fillRect(0, h / 2, w, h, lowerColor(n), nullptr);
    display.endRender();
    display.requestPresent(&whole, 0);
    display.present();
    // Without a read-back nothing waits for the GL work: finish it, so the
    // two rows differ by the read-back alone.
    if (!readBack) gl->gl().glFinish();
  }
  benchmark::DoNotOptimize(sink.seen);
}

// The read-back alone: one frame drawn and finished, then presented again
// and again (each presentation reads the window back into the sink).
void BM_GpuReadBack(benchmark::State& state, shell::GLESContext* gl, bool bgra) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  const shell::PlistValue info = shell::PlistValue::dictionary();
  TouchingSink sink;
  host::OpenGLESDisplayContext display(nullptr, *gl, info, w, h, &sink, nullptr);
  if (!bgra) display.setBgraReadBack(false);
  state.SetLabel(display.bgraReadBack() ? "read as BGRA" : "read as RGBA");
  if (!display.restoreResources() || !display.beginRender(1)) {
    state.SkipWithError("the GL main canvas could not be made");
    return;
  }
  display.mainCanvas()->fillRect(0, 0, w, h / 2, upperColor(1), nullptr);
  display.mainCanvas()->fillRect(0, h / 2, w, h, lowerColor(1), nullptr);
  display.endRender();
  gl->gl().glFinish();
  const player::SRECT whole{0, w, 0, h};
  for (auto _ : state) {
    display.requestPresent(&whole, 0);
    display.present();
  }
  benchmark::DoNotOptimize(sink.seen);
}

void BM_SoftwarePresent(benchmark::State& state) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  TouchingSink sink;
  host::ZVCoreGraphicsDisplayContext display(nullptr, w, h, 8, &sink);
  if (!display.restoreResources()) {
    state.SkipWithError("the main canvas could not be made");
    return;
  }
  const player::SRECT whole{0, w, 0, h};
  int32_t n = 0;
  for (auto _ : state) {
    display.beginRender(1);
    render::Canvas& canvas = *display.mainCanvas();
    canvas.lockBits();
    ++n;
    fillRows(canvas, 0, h / 2, upperColor(n));
    fillRows(canvas, h / 2, h, lowerColor(n));
    canvas.unlockBits();
    display.endRender();
    display.requestPresent(&whole, 0);
    display.present();
  }
  benchmark::DoNotOptimize(sink.seen);
}

void sizes(benchmark::internal::Benchmark* b) {
  b->Args({320, 480})->Args({1280, 720})->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string reason;
  const std::unique_ptr<shell::GLESContext> gl = shell::GLESContext::create(&reason);
  benchmark::RegisterBenchmark("BM_SoftwarePresent", BM_SoftwarePresent)->Apply(sizes);
  if (gl) {
    benchmark::RegisterBenchmark("BM_GpuPresentReadBack", BM_GpuPresent, gl.get(), 1)->Apply(sizes);
    benchmark::RegisterBenchmark("BM_GpuPresentReadBackSwizzled", BM_GpuPresent, gl.get(), 2)->Apply(sizes);
    benchmark::RegisterBenchmark("BM_GpuPresentNoReadBack", BM_GpuPresent, gl.get(), 0)->Apply(sizes);
    benchmark::RegisterBenchmark("BM_GpuReadBack", BM_GpuReadBack, gl.get(), true)->Apply(sizes);
    benchmark::RegisterBenchmark("BM_GpuReadBackSwizzled", BM_GpuReadBack, gl.get(), false)->Apply(sizes);
  } else {
    std::fprintf(stderr, "no OpenGL ES 1.1 context here (%s): only the software presentation is timed\n",
                 reason.c_str());
  }
  bench::RatioReporter reporter("The OpenGL ES presentation over the software one (the same frames):",
                                {{"BM_GpuPresentReadBack", "BM_SoftwarePresent"},
                                 {"BM_GpuPresentReadBackSwizzled", "BM_SoftwarePresent"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
