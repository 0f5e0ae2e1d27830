// A presented frame's cost at 320 x 480 and 1280 x 720: the OpenGL ES
// display context (Mesa's software rasterizer on the surfaceless EGL
// platform here) with its read-back of the window's renderbuffer into the
// frame sink, the same without a sink (the GL work finished, nothing read
// back), and the software display context handing its main canvas to the
// same sink, each after the same two fills of the whole frame. A read-back
// row over the row without one is what the read-back costs a frame: the
// window's pixels in a BGRA texture read as BGRA where the context can
// (copied, the rows only flipped), in the RGBA renderbuffer read as BGRA
// (a context without BGRA textures: the driver converts every pixel), and
// read as RGBA and swizzled (a context without the read-format extension).
// The read-back rows time the presentation of a frame already drawn: the
// read-back and the sink alone. Where no OpenGL ES 1.1 context can be made
// the GL rows are skipped.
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

// How a GL row presents its frames.
struct GpuRoad {
  bool readBack;     // false: no sink, the GL work finished instead
  bool bgra;         // read as BGRA where the context can, else as RGBA
  bool drawn;        // every frame drawn; false: one frame presented again
  bool bgraStorage;  // the window in a BGRA texture where the context can
};

// The frame's halves filled in a render pass; false when it cannot begin.
bool drawGpuFrame(host::OpenGLESDisplayContext& display, int32_t w, int32_t h, int32_t n) {
  if (!display.beginRender(1)) return false;
  display.mainCanvas()->fillRect(0, 0, w, h / 2, upperColor(n), nullptr);
  display.mainCanvas()->fillRect(0, h / 2, w, h, lowerColor(n), nullptr);
  display.endRender();
  return true;
}

void BM_GpuPresent(benchmark::State& state, shell::GLESContext* gl, GpuRoad road) {
  const int32_t w = int32_t(state.range(0)), h = int32_t(state.range(1));
  const shell::PlistValue info = shell::PlistValue::dictionary();
  TouchingSink sink;
  host::OpenGLESDisplayContext display(nullptr, *gl, info, w, h, road.readBack ? &sink : nullptr, nullptr);
  if (!road.bgra) display.setBgraReadBack(false);
  if (!road.bgraStorage) display.setBgraUploads(false);
  if (road.readBack)
    state.SetLabel(std::string(display.bgraWindowStorage() ? "BGRA texture" : "RGBA renderbuffer") +
                   (display.bgraReadBack() ? ", read as BGRA" : ", read as RGBA"));
  if (!display.restoreResources() || (!road.drawn && !drawGpuFrame(display, w, h, 1))) {
    state.SkipWithError("the GL main canvas could not be made");
    return;
  }
  gl->gl().glFinish();
  const player::SRECT whole{0, w, 0, h};
  int32_t n = 0;
  for (auto _ : state) {
    if (road.drawn && !drawGpuFrame(display, w, h, ++n)) {
      state.SkipWithError("the render pass could not begin");
      break;
    }
    display.requestPresent(&whole, 0);
    display.present();
    // Without a read-back nothing waits for the GL work: finish it, so the
    // rows differ by the read-back alone.
    if (!road.readBack) gl->gl().glFinish();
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
  std::string reason;
  const std::unique_ptr<shell::GLESContext> gl = shell::GLESContext::create(&reason);
  benchmark::RegisterBenchmark("BM_SoftwarePresent", BM_SoftwarePresent)->Apply(sizes);
  if (gl) {
    const struct {
      const char* name;
      GpuRoad road;
    } rows[] = {{"BM_GpuPresentReadBack", {true, true, true, true}},
                {"BM_GpuPresentReadBackSwizzled", {true, false, true, true}},
                {"BM_GpuPresentNoReadBack", {false, true, true, true}},
                {"BM_GpuReadBack", {true, true, false, true}},
                {"BM_GpuReadBackRenderbuffer", {true, true, false, false}},
                {"BM_GpuReadBackSwizzled", {true, false, false, true}}};
    for (const auto& row : rows)
      benchmark::RegisterBenchmark(row.name, BM_GpuPresent, gl.get(), row.road)->Apply(sizes);
  } else {
    std::fprintf(stderr, "no OpenGL ES 1.1 context here (%s): only the software presentation is timed\n",
                 reason.c_str());
  }
  return bench::runWithRatios(argc, argv,
                              "The OpenGL ES presentation over the software one (the same frames):",
                              {{"BM_GpuPresentReadBack", "BM_SoftwarePresent"},
                               {"BM_GpuPresentReadBackSwizzled", "BM_SoftwarePresent"}});
}
