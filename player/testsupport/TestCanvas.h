// TestCanvas: a headless canvas in memory for render and player tests, in
// pixel format 8 (32-bit premultiplied ARGB, one word a pixel, rows top
// down), with a PNG writer (libpng, straight RGBA) and image comparison:
// exact, within a per-channel tolerance, or above a PSNR. A failed
// comparison writes the actual, expected and diff images as PNGs.
//
// Invariant: pixels.size() == width * height; a PNG holds the canvas's
// colours un-premultiplied, so writing never loses a fully opaque pixel.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace player::test {

struct TestCanvas {
  static constexpr int32_t kPixelFormat = 8;

  TestCanvas(int32_t w, int32_t h, uint32_t fill = 0) : width(w), height(h), pixels(size_t(w) * h, fill) {}
  uint32_t& at(int32_t x, int32_t y) { return pixels[size_t(y) * width + x]; }
  uint32_t at(int32_t x, int32_t y) const { return pixels[size_t(y) * width + x]; }
  void fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb);

  int32_t width, height;
  std::vector<uint32_t> pixels;
};

// Writes the canvas as an 8-bit RGBA PNG; false with the reason in *error.
bool writePng(const TestCanvas& canvas, const std::string& path, std::string* error = nullptr);

enum class CompareMode { kExact, kTolerance, kPsnr };

struct ImageComparison {
  bool passed = false;
  int32_t maxChannelDifference = 0;
  int64_t differingPixels = 0;
  double psnr = 0;       // decibels; infinity for identical images
  std::string diffPath;  // the diff PNG written on failure
};

// Compares actual with expected: kExact needs every word equal, kTolerance
// every channel within `limit`, kPsnr a PSNR of at least `limit` dB. On
// failure (and on a size mismatch) writes NAME-actual.png, NAME-expected.png
// and NAME-diff.png into `folder` (the diff shows differing pixels in red over
// a dimmed copy of the expected image).
ImageComparison compareImages(const TestCanvas& actual, const TestCanvas& expected, CompareMode mode,
                              double limit, const std::string& folder, const std::string& name);

}  // namespace player::test
