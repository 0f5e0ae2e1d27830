// Test support of the filters' pixel work: a canvas that counts its locks
// and can refuse them, a filter host whose version, size rule and canvas
// factory a test sets, and pixel helpers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "render/filters/SurfaceFilter.h"
#include "render/raster/Canvas.h"

namespace render::test {

// Pixels in memory, top row first, with a count of open locks.
class CountingCanvas final : public Canvas {
 public:
  CountingCanvas(int32_t width, int32_t height, int32_t format = 8, int32_t bytes = 4)
      : m_width(width),
        m_height(height),
        m_format(format),
        m_rowBytes(width * bytes),
        m_pixels(size_t(m_rowBytes) * height) {}
  int32_t width() const override { return m_width; }
  int32_t height() const override { return m_height; }
  int32_t formatCode() const override { return m_format; }
  uint8_t* getBits() override { return m_pixels.data(); }
  int32_t getRowBytes() const override { return m_rowBytes; }
  bool mapBits() override {
    if (refuseLocks) return false;
    ++locks;
    return true;
  }
  void unmapBits(uint8_t, bool) override { --locks; }

  uint32_t& at(int32_t x, int32_t y) {
    return reinterpret_cast<uint32_t*>(m_pixels.data() + y * m_rowBytes)[x];
  }
  void fill(uint32_t word) {
    for (int32_t y = 0; y < m_height; ++y)
      for (int32_t x = 0; x < m_width; ++x) at(x, y) = word;
  }
  void fillRect(int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint32_t word) {
    for (int32_t y = y0; y < y1; ++y)
      for (int32_t x = x0; x < x1; ++x) at(x, y) = word;
  }
  std::vector<uint8_t> bytes() const { return m_pixels; }

  int32_t locks = 0;
  bool refuseLocks = false;

 private:
  int32_t m_width, m_height, m_format, m_rowBytes;
  std::vector<uint8_t> m_pixels;
};

struct FakeFilterHost final : FilterHost {
  int32_t effectiveMovieVersion() const override { return version; }
  bool isBitmapSizeAllowed(int64_t width, int64_t height) const override {
    return allowSizes && width <= 8191 && height <= 8191;
  }
  std::unique_ptr<Canvas> createCanvas(int32_t width, int32_t height, int32_t format) override {
    ++canvasesAsked;
    if (failCanvases) return nullptr;
    auto c = std::make_unique<CountingCanvas>(width, height, format);
    made.push_back(c.get());
    return c;
  }
  int32_t version = 10;
  bool allowSizes = true;
  bool failCanvases = false;
  int32_t canvasesAsked = 0;
  std::vector<CountingCanvas*> made;  // valid while the run holds them
};

// Seeded random premultiplied pixels: each colour channel at most alpha.
inline void randomImage(CountingCanvas& c, uint32_t seed) {
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < c.height(); ++y) {
    for (int32_t x = 0; x < c.width(); ++x) {
      const uint32_t a = rng() % 256, r = rng() % (a + 1), g = rng() % (a + 1), b = rng() % (a + 1);
      c.at(x, y) = a << 24 | r << 16 | g << 8 | b;
    }
  }
}

// The 8-bit channel of a pixel word at the shift.
inline int32_t channel(uint32_t word, int32_t shift) { return int32_t((word >> shift) & 0xFF); }

// ImageMagick's answer for an opaque image: the canvas's colours written
// as 8-bit RGB, `convert` run with the operation between reading and
// writing, and the result read back as opaque words of the same size
// (empty when convert failed).
inline std::vector<uint32_t> imageMagickRgb(CountingCanvas& c, const std::string& operation,
                                            const std::string& name) {
  const std::string in = base::test::scratchPath(name + "_in.rgb"),
                    out = base::test::scratchPath(name + "_out.rgb");
  const size_t n = size_t(c.width()) * size_t(c.height());
  std::vector<uint8_t> bytes;
  for (int32_t y = 0; y < c.height(); ++y)
    for (int32_t x = 0; x < c.width(); ++x)
      for (int32_t shift : {16, 8, 0}) bytes.push_back(uint8_t(c.at(x, y) >> shift));
  if (FILE* f = fopen(in.c_str(), "wb")) {
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  const std::string size = std::to_string(c.width()) + "x" + std::to_string(c.height());
  const std::string command =
      "convert -size " + size + " -depth 8 rgb:" + in + " " + operation + " -depth 8 rgb:" + out + " 2>&1";
  std::vector<uint32_t> words;
  if (!base::test::runToolLines(command).empty()) return words;
  std::vector<uint8_t> back(n * 3);
  if (FILE* f = fopen(out.c_str(), "rb")) {
    back.resize(fread(back.data(), 1, back.size(), f));
    fclose(f);
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  if (back.size() != n * 3) return words;
  for (size_t i = 0; i < n; ++i)
    words.push_back(0xFF000000u | uint32_t(back[3 * i]) << 16 | uint32_t(back[3 * i + 1]) << 8 |
                    back[3 * i + 2]);
  return words;
}

}  // namespace render::test
