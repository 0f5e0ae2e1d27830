// What the image benchmarks share: their pictures (a smooth field of colour
// with a fine, deterministic texture) encoded once by the libraries at their
// usual settings (JPEG quality 85 with 2x2 chroma subsampling, PNG at zlib's
// default level with libpng's default filters), and the libraries decoding
// such files from memory into 32-bit 0xAARRGGBB words, the references the
// project's decoders are measured against.
//
// Only for the benchmarks' own files: libjpeg's default error handling ends
// the process on a bad one.
#pragma once

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace bench {

// A smooth field of colour with a fine, deterministic texture on top.
inline uint8_t imageSample(int x, int y, int channel) {
  const double field = 127 + 100 * std::sin(x * (0.004 + channel * 0.001) + y * 0.006 + channel * 2.1);
  const uint32_t hash =
      (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u) ^ (uint32_t(channel) * 83492791u);
  return uint8_t(std::lround(field) + int(hash % 23) - 11);
}

// The picture of width x height as an RGB JPEG.
inline std::vector<uint8_t> encodeSampleJpeg(int width, int height) {
  jpeg_compress_struct info;
  jpeg_error_mgr errors;
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* out = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = JDIMENSION(width);
  info.image_height = JDIMENSION(height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 85, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(width) * 3);
  while (info.next_scanline < info.image_height) {
    const int y = int(info.next_scanline);
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c) row[size_t(x) * 3 + c] = imageSample(x, y, c);
    JSAMPROW line = row.data();
    jpeg_write_scanlines(&info, &line, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes(out, out + size);
  std::free(out);
  return bytes;
}

inline void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + length);
}

// The picture of width x height as an opaque RGB PNG or, given alpha, an
// RGBA PNG whose alpha at (x, y) is alpha(x, y).
inline std::vector<uint8_t> encodeSamplePng(int width, int height, uint8_t (*alpha)(int x, int y) = nullptr) {
  const size_t channels = alpha ? 4 : 3;
  std::vector<uint8_t> bytes;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &bytes, appendPngBytes, nullptr);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8,
               alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<uint8_t> row(size_t(width) * channels);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      for (int c = 0; c < 3; ++c) row[size_t(x) * channels + c] = imageSample(x, y, c);
      if (alpha) row[size_t(x) * channels + 3] = alpha(x, y);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return bytes;
}

// libjpeg-turbo reading a JPEG from memory as 0xFFRRGGBB words (its BGRA
// output on this little-endian target): the header is read on construction,
// readRows writes the picture.
class LibJpegReader {
 public:
  explicit LibJpegReader(const std::vector<uint8_t>& bytes) {
    m_info.err = jpeg_std_error(&m_errors);
    jpeg_create_decompress(&m_info);
    jpeg_mem_src(&m_info, bytes.data(), bytes.size());
    jpeg_read_header(&m_info, TRUE);
    m_info.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&m_info);
  }
  ~LibJpegReader() { jpeg_destroy_decompress(&m_info); }
  LibJpegReader(const LibJpegReader&) = delete;
  LibJpegReader& operator=(const LibJpegReader&) = delete;

  uint32_t width() const { return m_info.output_width; }
  uint32_t height() const { return m_info.output_height; }

  // Every row of the picture at data, rows stride bytes apart, and the
  // decompression finished.
  void readRows(uint8_t* data, size_t stride) {
    while (m_info.output_scanline < m_info.output_height) {
      JSAMPROW line = data + size_t(m_info.output_scanline) * stride;
      jpeg_read_scanlines(&m_info, &line, 1);
    }
    jpeg_finish_decompress(&m_info);
  }

 private:
  jpeg_decompress_struct m_info;
  jpeg_error_mgr m_errors;
};

// libjpeg-turbo decoding a JPEG into a fresh bitmap of words; the width read.
inline uint32_t libJpegTurboDecode(const std::vector<uint8_t>& jpeg) {
  LibJpegReader reader(jpeg);
  std::vector<uint32_t> pixels(size_t(reader.width()) * reader.height());
  reader.readRows(reinterpret_cast<uint8_t*>(pixels.data()), size_t(reader.width()) * sizeof(uint32_t));
  benchmark::DoNotOptimize(pixels.data());
  return reader.width();
}

struct PngMemoryReader {
  const uint8_t* data;
  size_t left;
};

inline void readPngBytes(png_structp png, png_bytep into, png_size_t length) {
  auto* reader = static_cast<PngMemoryReader*>(png_get_io_ptr(png));
  if (length > reader->left) png_error(png, "read past the data");
  std::memcpy(into, reader->data, length);
  reader->data += length;
  reader->left -= length;
}

// libpng's sequential reader decoding an 8-bit RGB (kChannels 3) or RGBA
// (kChannels 4) PNG into a fresh bitmap of words, RGBA premultiplied
// (R x A >> 8); the width read.
template <int kChannels>
uint32_t libPngDecode(const std::vector<uint8_t>& bytes) {
  static_assert(kChannels == 3 || kChannels == 4);
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  PngMemoryReader reader{bytes.data(), bytes.size()};
  png_set_read_fn(png, &reader, readPngBytes);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  std::vector<uint32_t> pixels(size_t(width) * height);
  std::vector<uint8_t> row(size_t(width) * kChannels);
  for (png_uint_32 y = 0; y < height; ++y) {
    png_read_row(png, row.data(), nullptr);
    uint32_t* out = &pixels[size_t(y) * width];
    for (png_uint_32 x = 0; x < width; ++x) {
      const uint8_t* p = &row[size_t(x) * kChannels];
      if constexpr (kChannels == 3) {
        out[x] = 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
      } else {
        const uint32_t a = p[3];
        out[x] = a == 0     ? 0
                 : a == 255 ? 0xff000000u | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2]
                            : a << 24 | (p[0] * a >> 8) << 16 | (p[1] * a >> 8) << 8 | (p[2] * a >> 8);
      }
    }
  }
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  benchmark::DoNotOptimize(pixels.data());
  return width;
}

}  // namespace bench
