// The image decoders against the libraries they are built on, each making
// the same 32-bit bitmap of a 1920 x 1080 image: JPEGDecoder against
// libjpeg-turbo decoding the same stream from memory straight into
// 0xFFRRGGBB words (its BGRA output), and PNGReader on an RGBA PNG against
// libpng's sequential reader whose rows are premultiplied (R x A >> 8) into
// 0xAARRGGBB words. Both sides allocate a zero-filled bitmap in every
// iteration, as a decode into a fresh bitmap does.
//
// The pictures (bench/ImageBenchSupport.h: smooth colour fields with a fine
// texture and, for the PNG, alpha that runs from clear through translucent
// to opaque) are encoded once by the libraries themselves at their usual
// settings: JPEG quality 85 with 2x2 chroma subsampling, PNG at zlib's
// default level with libpng's default filters.
//
// Run with --first_decode=BM_JPEGDecoder (or any other row's name), the
// binary makes only that row's picture, times the row's first decode in the
// fresh process, prints it and exits: run it several times to see what a
// first decode costs.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

#include "bench/ImageBenchSupport.h"
#include "bench/RatioReporter.h"
#include "media/image/ImageInput.h"
#include "media/image/JPEGDecoder.h"
#include "media/image/PNGReader.h"
#include "render/bitmap/SBitmapCore.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct AnySize final : media::ImagePlayer {
  bool isBitmapSizeAllowed(int64_t width, int64_t height) const noexcept override {
    return width > 0 && height > 0;
  }
};

// Alpha runs in bands across the picture: clear, rising, opaque, falling.
uint8_t alphaAt(int x, int y) {
  const int band = (x + y / 2) % 512;
  if (band < 64) return 0;
  if (band < 192) return uint8_t((band - 64) * 2);
  if (band < 384) return 255;
  return uint8_t((511 - band) * 2);
}

std::vector<uint8_t> encodeJpeg() { return bench::encodeSampleJpeg(kWidth, kHeight); }
std::vector<uint8_t> encodeRgbaPng() { return bench::encodeSamplePng(kWidth, kHeight, alphaAt); }

// ---- The project's decoders ----

bool decodeWithJpegDecoder(const std::vector<uint8_t>& jpeg) {
  const AnySize player;
  media::MemoryByteSource source(jpeg);
  media::JPEGDecoder decoder(player);
  render::SBitmapCore bitmap;
  uint8_t corrupt = 0;
  const bool ok = decoder.open(source) && decoder.decode(bitmap, &corrupt, 0, 1);
  benchmark::DoNotOptimize(bitmap.bits);
  return ok && bitmap.width == kWidth;
}

bool decodeWithPngReader(const std::vector<uint8_t>& png) {
  const AnySize player;
  render::SBitmapCore bitmap;
  media::PNGReader reader(png, &bitmap, player);
  const bool ok = reader.readHeader() && reader.decode();
  benchmark::DoNotOptimize(bitmap.bits);
  return ok && bitmap.bits != nullptr;
}

// ---- The references: the libraries decoding into the same words ----

bool decodeWithLibJpegTurbo(const std::vector<uint8_t>& jpeg) {
  return bench::libJpegTurboDecode(jpeg) == uint32_t(kWidth);
}
bool decodeWithLibPng(const std::vector<uint8_t>& png) {
  return bench::libPngDecode<4>(png) == uint32_t(kWidth);
}

using Decode = bool (*)(const std::vector<uint8_t>&);

void BM_Decode(benchmark::State& state, Decode decode, const std::vector<uint8_t>& bytes) {
  for (auto _ : state) {
    if (!decode(bytes)) {
      state.SkipWithError("the decode failed");
      break;
    }
  }
}

struct Row {
  const char* name;
  Decode decode;
  bool png;
};

constexpr Row kRows[] = {
    {"BM_JPEGDecoder", decodeWithJpegDecoder, false},
    {"BM_LibJpegTurbo", decodeWithLibJpegTurbo, false},
    {"BM_PNGReader", decodeWithPngReader, true},
    {"BM_LibPng", decodeWithLibPng, true},
};

long minorFaults() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_minflt;
}

// --first_decode=NAME: only that row's picture is made, then its first
// decode in the process is timed.
int timeFirstDecode(const char* name) {
  for (const Row& row : kRows) {
    if (std::strcmp(row.name, name) != 0) continue;
    const std::vector<uint8_t> bytes = row.png ? encodeRgbaPng() : encodeJpeg();
    const long faultsBefore = minorFaults();
    const auto start = std::chrono::steady_clock::now();
    const bool ok = row.decode(bytes);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("first decode of %s: %.1f ms, %ld page faults%s\n", name, ms, minorFaults() - faultsBefore,
                ok ? "" : " (failed)");
    return ok ? 0 : 1;
  }
  std::fprintf(stderr, "no benchmark named %s\n", name);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  constexpr std::string_view kFirstDecode = "--first_decode=";
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]).starts_with(kFirstDecode))
      return timeFirstDecode(argv[i] + kFirstDecode.size());
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;

  const std::vector<uint8_t> jpeg = encodeJpeg();
  const std::vector<uint8_t> png = encodeRgbaPng();
  for (const Row& row : kRows)
    benchmark::RegisterBenchmark(row.name, BM_Decode, row.decode, std::cref(row.png ? png : jpeg))
        ->Unit(benchmark::kMillisecond);

  bench::RatioReporter reporter("1920 x 1080 decodes over the libraries' own (below 1: faster):",
                                {{"BM_JPEGDecoder", "BM_LibJpegTurbo"}, {"BM_PNGReader", "BM_LibPng"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
}
