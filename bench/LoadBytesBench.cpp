// Loader.loadBytes of a 1024 x 1024 PNG and JPEG up to the content's first
// frame (the bytes copied into a fresh content movie, the file recognised,
// the image decoded into the made movie's bitmap, the Bitmap content made
// and shown, "init" and "complete" sent), against libpng and libjpeg-turbo
// decoding the same files from memory into 32-bit pixels, in one run (the
// ratios printed at the end).
//
// The pictures are drawn here (smooth colour fields with a fine texture)
// and encoded once by the libraries at their usual settings: JPEG quality
// 85 with 2x2 chroma subsampling, an opaque RGB PNG at zlib's default level.
// The loader runs on the display classes' tests' player core, as its own
// tests do.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/RatioReporter.h"
#include "library/player/playerAbc.h"
#include "net/media/data/ByteArrayObject.h"
#include "player/classes/display/BitmapDataClasses.h"
#include "player/classes/display/tests/DisplayFixture.h"
#include "player/classes/loading/LoaderClasses.h"

namespace {

constexpr int kSide = 1024;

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
  info.image_width = kSide;
  info.image_height = kSide;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(kSide * 3);
  while (info.next_scanline < info.image_height) {
    const int y = int(info.next_scanline);
    for (int x = 0; x < kSide; ++x)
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

std::vector<uint8_t> encodePng() {
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &bytes, appendBytes, nullptr);
  png_set_IHDR(png, info, kSide, kSide, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(kSide * 3);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x)
      for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = sample(x, y, c);
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

const std::vector<uint8_t>& jpegFile() {
  static const std::vector<uint8_t> bytes = encodeJpeg();
  return bytes;
}

const std::vector<uint8_t>& pngFile() {
  static const std::vector<uint8_t> bytes = encodePng();
  return bytes;
}

// ---- The references: the libraries decoding into 32-bit words ----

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
  return info.output_width == kSide;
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
  std::vector<uint8_t> row(size_t(width) * 3);
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    uint32_t* out = &pixels[size_t(y) * width];
    for (png_uint_32 x = 0; x < width; ++x) {
      const uint8_t* p = &row[size_t(x) * 3];
      out[x] = 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  benchmark::DoNotOptimize(pixels.data());
  return width == kSide;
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

void BM_LibPng(benchmark::State& state) {
  const std::vector<uint8_t>& file = pngFile();
  for (auto _ : state) {
    if (!decodeWithLibPng(file)) state.SkipWithError("libpng failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

void BM_LibJpegTurbo(benchmark::State& state) {
  const std::vector<uint8_t>& file = jpegFile();
  for (auto _ : state) {
    if (!decodeWithLibJpegTurbo(file)) state.SkipWithError("libjpeg-turbo failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.size()));
}

BENCHMARK(BM_LoadBytesPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibPng)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadBytesJpeg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibJpegTurbo)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("1024 x 1024 loadBytes to the first frame over the libraries' decodes:",
                                {{"BM_LoadBytesPng", "BM_LibPng"}, {"BM_LoadBytesJpeg", "BM_LibJpegTurbo"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
