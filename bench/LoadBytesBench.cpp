// Loader.loadBytes of a 1024 x 1024 PNG and JPEG up to the content's first
// frame (the bytes copied into a fresh content movie, the file recognised,
// the image decoded into the made movie's bitmap, the Bitmap content made
// and shown, "init" and "complete" sent), against libpng and libjpeg-turbo
// decoding the same files from memory into 32-bit pixels, in one run (the
// ratios printed at the end).
//
// The pictures (bench/ImageBenchSupport.h: smooth colour fields with a fine
// texture) are encoded once by the libraries at their usual settings: JPEG
// quality 85 with 2x2 chroma subsampling, an opaque RGB PNG at zlib's
// default level.
// The loader runs on the display classes' tests' player core, as its own
// tests do.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ImageBenchSupport.h"
#include "bench/RatioReporter.h"
#include "library/player/playerAbc/display/BitmapData.h"
#include "library/player/playerAbc/display/Loaders.h"
#include "library/player/playerAbc/system/ByteArrays.h"
#include "binding/data/ByteArrayObject.h"
#include "binding/display/BitmapDataClasses.h"
#include "binding/display/tests/DisplayFixture.h"
#include "binding/loading/LoaderClasses.h"

namespace {

constexpr int kSide = 1024;

const std::vector<uint8_t>& jpegFile() {
  static const std::vector<uint8_t> bytes = bench::encodeSampleJpeg(kSide, kSide);
  return bytes;
}

const std::vector<uint8_t>& pngFile() {
  static const std::vector<uint8_t> bytes = bench::encodeSamplePng(kSide, kSide);
  return bytes;
}

// ---- The references: the libraries decoding into 32-bit words ----

bool decodeWithLibJpegTurbo(const std::vector<uint8_t>& jpeg) {
  return bench::libJpegTurboDecode(jpeg) == uint32_t(kSide);
}
bool decodeWithLibPng(const std::vector<uint8_t>& png) {
  return bench::libPngDecode<3>(png) == uint32_t(kSide);
}

// ---- The loader on the display tests' player core ----

struct LoaderBenchCore : velmora::test::DisplayTest {
  using DisplayTest::inCore;
  using DisplayTest::ownContext;
  using DisplayTest::runAs;
  using DisplayTest::SetUp;
  using DisplayTest::TearDown;
  void TestBody() override {}

  void prepare() {
    static_cast<velmora::BitmapDataClass*>(top->getClassById(velmora::abc::player::cls::BitmapData))
        ->setRasterPlayer(&host.raster);
    inCore([&] {
      auto code = runAs(ownContext);
      const std::string thrown = error([&] {
        velmora::Atom receiver[1] = {velmora::kNullObjectAtom};
        loader = pin(static_cast<velmora::LoaderObject*>(
            velmora::atomPtr(top->getClassById(velmora::abc::player::cls::Loader)->construct(0, receiver))));
      });
      if (!thrown.empty()) std::fprintf(stderr, "no loader: %s\n", thrown.c_str());
    });
  }
  velmora::ByteArrayObject* byteArray(const std::vector<uint8_t>& bytes) {
    auto* made = static_cast<velmora::ByteArrayObject*>(
        pin(top->constructWithSignature(top->getClassById(velmora::abc::player::cls::ByteArray))));
    made->file().write(bytes.data(), uint32_t(bytes.size()));
    return made;
  }
  // loader.loadBytes(bytes) through the property protocol; true when its
  // content came.
  bool loadBytes(velmora::ByteArrayObject* bytes) {
    bool shown = false;
    const std::string thrown = error([&] {
      top->callMethodWithSignature(loader->asAtom(), "loadBytes", static_cast<velmora::ScriptObject*>(bytes));
      shown = loader->content() != nullptr;
    });
    return thrown.empty() && shown;
  }

  velmora::LoaderObject* loader = nullptr;
};

LoaderBenchCore& benchCore() {
  static LoaderBenchCore* instance = [] {
    auto* made = new LoaderBenchCore;
    made->SetUp();
    made->prepare();
    return made;
  }();
  return *instance;
}

void loadBytesToFirstFrame(benchmark::State& state, const std::vector<uint8_t>& file) {
  LoaderBenchCore& c = benchCore();
  c.inCore([&] {
    auto code = c.runAs(c.ownContext);
    velmora::ByteArrayObject* bytes = c.byteArray(file);
    for (auto _ : state) {
      if (!c.loadBytes(bytes)) state.SkipWithError("loadBytes gave no content");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
  });
}

void BM_LoadBytesPng(benchmark::State& state) { loadBytesToFirstFrame(state, pngFile()); }
void BM_LoadBytesJpeg(benchmark::State& state) { loadBytesToFirstFrame(state, jpegFile()); }

void libraryDecode(benchmark::State& state, const std::vector<uint8_t>& file,
                   bool (*decode)(const std::vector<uint8_t>&), const char* failure) {
  for (auto _ : state) {
    if (!decode(file)) state.SkipWithError(failure);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void BM_LibPng(benchmark::State& state) {
  libraryDecode(state, pngFile(), decodeWithLibPng, "libpng failed");
}
void BM_LibJpegTurbo(benchmark::State& state) {
  libraryDecode(state, jpegFile(), decodeWithLibJpegTurbo, "libjpeg-turbo failed");
}

BENCHMARK(BM_LoadBytesPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBytesJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibJpegTurbo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv,
                              "1024 x 1024 loadBytes to the first frame over the libraries' decodes:",
                              {{"BM_LoadBytesPng", "BM_LibPng"}, {"BM_LoadBytesJpeg", "BM_LibJpegTurbo"}});
}
