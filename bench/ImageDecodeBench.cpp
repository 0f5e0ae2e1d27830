// The image decoders against the libraries they are built on, each making
// the same 32-bit bitmap of a 1920 x 1080 image: JPEGDecoder against
// libjpeg-turbo decoding the same stream from memory straight into
// 0xFFRRGGBB words (its BGRA output), and PNGReader on an RGBA PNG against
// libpng's sequential reader whose rows are premultiplied (R x A >> 8) into
// 0xAARRGGBB words. Both sides allocate a zero-filled bitmap in every
// iteration, as a decode into a fresh bitmap does.
//
// The pictures are drawn here (smooth colour fields with a fine texture and,
// for the PNG, alpha that runs from clear through translucent to opaque) and
// encoded once by the libraries themselves at their usual settings: JPEG
// quality 85 with 2x2 chroma subsampling, PNG at zlib's default level with
// libpng's default filters.
//
// Run with --first_decode=BM_JPEGDecoder (or any other row's name), the
// binary makes only that row's picture, times the row's first decode in the
// fresh process, prints it and exits: run it several times to see what a
// first decode costs.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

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

// A smooth field of colour with a fine, deterministic texture on top.
uint8_t sample(int x, int y, int channel) {
  const double field = 127 + 100 * std::sin(x * (0.004 + channel * 0.001) + y * 0.006 + channel * 2.1);
  const uint32_t hash =
      (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (uint32_t(channel) * 83492791u);
  return uint8_t(std::lround(field) + int(hash % 23) - 11);
}

std::vector<uint8_t> encodeJpeg() {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = kWidth;
  info.image_height = kHeight;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(kWidth * 3);
  while (info.next_scanline < info.image_height) {
    const int y = int(info.next_scanline);
    for (int x = 0; x < kWidth; ++x)
      for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = sample(x, y, c);
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// Alpha runs in bands across the picture: clear, rising, opaque, falling.
uint8_t alphaAt(int x, int y) {
  const int band = (x + y / 2) % 512;
  if (band < 64) return 0;
  if (band < 192) return uint8_t((band - 64) * 2);
  if (band < 384) return 255;
  return uint8_t((511 - band) * 2);
}

std::vector<uint8_t> encodeRgbaPng() {
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &bytes, appendBytes, nullptr);
  png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(kWidth * 4);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      for (int c = 0; c < 3; ++c) row[size_t(x) * 4 + c] = sample(x, y, c);
      row[size_t(x) * 4 + 3] = alphaAt(x, y);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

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
  jpeg_decompress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, jpeg.data(), jpeg.size());
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  std::vector<uint32_t> pixels(size_t(info.output_width) * info.output_height);
  while (info.output_scanline < info.output_height) {
    JSAMPROW line = reinterpret_cast<JSAMPROW>(&pixels[size_t(info.output_scanline) * info.output_width]);
    jpeg_read_scanlines(&info, &line, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  benchmark::DoNotOptimize(pixels.data());
  return info.output_width == kWidth;
}

struct MemoryReader {
  const uint8_t* data;
  size_t left;
};

void readBytes(png_structp png, png_bytep into, png_size_t length) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (length > reader->left) png_error(png, "read past the data");
  std::memcpy(into, reader->data, length);
  reader->data += length;
  reader->left -= length;
}

bool decodeWithLibPng(const std::vector<uint8_t>& bytes) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  MemoryReader reader{bytes.data(), bytes.size()};
  png_set_read_fn(png, &reader, readBytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  std::vector<uint32_t> pixels(size_t(width) * height);
  std::vector<uint8_t> row(size_t(width) * 4);
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    uint32_t* out = &pixels[size_t(y) * width];
    for (png_uint_32 x = 0; x < width; ++x) {
      const uint8_t* p = &row[size_t(x) * 4];
      const uint32_t a = p[3];
      out[x] = a == 0     ? 0
               : a == 255 ? 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]
                          : a << 24 | (p[0] * a >> 8) << 16 | (p[1] * a >> 8) << 8 | (p[2] * a >> 8);
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  benchmark::DoNotOptimize(pixels.data());
  return width == kWidth;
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
