// The test canvas's PNG writer and image comparison.
#include "player/testsupport/TestCanvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "media/image/PNGWriter.h"

namespace player::test {

// The right and bottom edges are excluded and the rectangle is clipped: x from -5 to 3 fills
// columns 0 to 2. Words are overwritten without blending, so argb must already be premultiplied.
void TestCanvas::fillRect(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t argb) {
  for (int32_t y = std::max(0, y0); y < std::min(height, y1); ++y) {
    for (int32_t x = std::max(0, x0); x < std::min(width, x1); ++x) at(x, y) = argb;
  }
}

namespace {

uint8_t channel(uint32_t argb, int shift) { return static_cast<uint8_t>(argb >> shift); }

}  // namespace

bool writePng(const TestCanvas& canvas, const std::string& path, std::string* error) {
  return media::writePng(canvas.pixels.data(), canvas.width, canvas.height, canvas.width, path, error);
}

ImageComparison compareImages(const TestCanvas& actual, const TestCanvas& expected, CompareMode mode,
                              double limit, const std::string& folder, const std::string& name) {
  ImageComparison result;
  const bool sameSize = actual.width == expected.width && actual.height == expected.height;
  // On a size mismatch `passed` keeps its initial false in every mode, and control goes on to
  // write the images.
  if (sameSize) {
    double squared = 0;
    for (size_t i = 0; i < actual.pixels.size(); ++i) {
      const uint32_t a = actual.pixels[i], e = expected.pixels[i];
      if (a != e) ++result.differingPixels;
      for (int shift = 0; shift < 32; shift += 8) {
        const int d = std::abs(int(channel(a, shift)) - int(channel(e, shift)));
        result.maxChannelDifference = std::max(result.maxChannelDifference, d);
        squared += double(d) * d;
      }
    }
    // The mean runs over all four channels. One channel off by 3 in an 8x8 canvas gives 9 / 256,
    // about 0.035, and so a PSNR of about 62.7 dB.
    const double mse = actual.pixels.empty() ? 0 : squared / (double(actual.pixels.size()) * 4);
    // Equal images would divide by zero here; infinity passes any finite limit.
    result.psnr = mse == 0 ? std::numeric_limits<double>::infinity() : 10 * std::log10(255.0 * 255.0 / mse);
    switch (mode) {
      case CompareMode::kExact:
        result.passed = result.differingPixels == 0;
        break;
      case CompareMode::kTolerance:
        result.passed = result.maxChannelDifference <= limit;
        break;
      case CompareMode::kPsnr:
        result.passed = result.psnr >= limit;
        break;
    }
  }
  if (result.passed) return result;
  const std::string base = folder + "/" + name;
  writePng(actual, base + "-actual.png");
  writePng(expected, base + "-expected.png");
  // Takes the larger of each dimension, so the area only one image covers shows up as red.
  TestCanvas diff(std::max(actual.width, expected.width), std::max(actual.height, expected.height));
  for (int32_t y = 0; y < diff.height; ++y) {
    for (int32_t x = 0; x < diff.width; ++x) {
      const bool inActual = x < actual.width && y < actual.height;
      const bool inExpected = x < expected.width && y < expected.height;
      // The bounds tests must come first: at() checks nothing, and the short circuit keeps it from
      // reading outside the smaller image.
      const bool differs = !inActual || !inExpected || actual.at(x, y) != expected.at(x, y);
      if (differs) {
        diff.at(x, y) = 0xFFFF0000u;
      } else {
        const uint32_t e = expected.at(x, y);
        // Dividing the sum of three channels by 12 gives a quarter of their mean: 0x80 grey
        // becomes 32. The most it can reach is 63, so the shifted copies below never overlap.
        const uint32_t gray = (channel(e, 16) + channel(e, 8) + channel(e, 0)) / 12;
        diff.at(x, y) = 0xFF000000u | gray << 16 | gray << 8 | gray;
      }
    }
  }
  result.diffPath = base + "-diff.png";
  writePng(diff, result.diffPath);
  return result;
}

}  // namespace player::test
