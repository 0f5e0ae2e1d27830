// The coverage row and the colour spans of every canvas format against
// their one-pixel reference loops on seeded rows.
#include "host/display/CoverageBlend.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace host {
namespace {

// Coverage in runs of four (blank, full, random), colours opaque, clear
// and translucent, destinations of any bytes; every length up to 37.
TEST(CoverageBlend, TheRowMatchesTheReferenceLoop) {
  std::mt19937 random(198);
  for (int32_t trial = 0; trial < 600; ++trial) {
    const int32_t count = trial % 38;
    const uint32_t alphas[] = {255, 0, uint32_t(random() % 256)};
    const player::SRGB colour =
        player::SRGB::fromWord(alphas[(trial / 38) % 3] << 24 | (uint32_t(random()) & 0xFFFFFFu));
    std::vector<uint8_t> coverage(static_cast<size_t>(count));
    std::vector<uint32_t> row(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const uint32_t kind = (uint32_t(i) / 4 + uint32_t(trial)) % 3;
      coverage[size_t(i)] = uint8_t(kind == 0 ? 0 : kind == 1 ? 255 : random() % 256);
      row[size_t(i)] = uint32_t(random());
    }
    std::vector<uint32_t> expected = row;
    blendCoverageRowReference(expected.data(), coverage.data(), count, colour);
    blendCoverageRow(row.data(), coverage.data(), count, colour);
    ASSERT_EQ(row, expected) << "trial " << trial;
  }
}

// A constant premultiplied colour (opaque, clear, translucent) on spans of
// every length up to 37 at every offset within a row of random bytes, in
// each canvas format: the span form leaves what the one-pixel loop leaves,
// and nothing beside the span.
TEST(CoverageBlend, TheColourSpanMatchesTheReferenceLoopInEveryFormat) {
  std::mt19937 random(1982);
  for (const int32_t format : {4, 6, 7, 8}) {
    SCOPED_TRACE(format);
    const int32_t bytes = contextBytesPerPixel(format);
    for (int32_t trial = 0; trial < 300; ++trial) {
      const int32_t count = trial % 38, offset = trial % 3;
      const uint32_t alpha = trial % 3 == 0 ? 255 : trial % 3 == 1 ? 0 : uint32_t(random() % 255);
      // Premultiplied: no channel above the alpha.
      const auto channel = [&] { return alpha ? uint32_t(random()) % (alpha + 1) : 0; };
      const uint32_t argb = alpha << 24 | channel() << 16 | channel() << 8 | channel();
      std::vector<uint8_t> row(size_t(count + 4) * size_t(bytes));
      for (uint8_t& byte : row) byte = uint8_t(random());
      std::vector<uint8_t> expected = row;
      blendColourSpanReference(expected.data() + offset * bytes, count, format, argb);
      blendColourSpan(row.data() + offset * bytes, count, format, argb);
      ASSERT_EQ(row, expected) << "trial " << trial << " colour " << std::hex << argb;
    }
  }
}

// A straight colour at random coverage in the formats other than 32-bit
// ARGB: each pixel is the colour premultiplied at its coverage over the
// pixel, as the one-pixel colour loop does it, and a coverage whose alpha
// rounds to 0 leaves the pixel, top byte and all.
TEST(CoverageBlend, TheCoverageSpanOfEachFormatIsThePremultipliedColourOver) {
  std::mt19937 random(1983);
  for (const int32_t format : {4, 6, 7}) {
    SCOPED_TRACE(format);
    const int32_t bytes = contextBytesPerPixel(format);
    for (int32_t trial = 0; trial < 100; ++trial) {
      const int32_t count = trial % 19;
      const player::SRGB colour = player::SRGB::fromWord(uint32_t(random()) | (trial % 2 ? 0xFF000000u : 0));
      std::vector<uint8_t> coverage(static_cast<size_t>(count));
      std::vector<uint8_t> row(static_cast<size_t>(count * bytes));
      for (uint8_t& c : coverage) c = uint8_t(random() % 3 == 0 ? 0 : random());
      for (uint8_t& byte : row) byte = uint8_t(random());
      std::vector<uint8_t> expected = row;
      for (int32_t i = 0; i < count; ++i) {
        const uint32_t alpha = (colour.alpha * uint32_t(coverage[size_t(i)]) + 127) / 255;
        if (alpha == 0) continue;
        const auto scaled = [&](uint32_t c) { return (c * alpha + 127) / 255; };
        blendColourSpanReference(
            expected.data() + i * bytes, 1, format,
            alpha << 24 | scaled(colour.red) << 16 | scaled(colour.green) << 8 | scaled(colour.blue));
      }
      blendCoverageSpan(row.data(), coverage.data(), count, format, colour);
      ASSERT_EQ(row, expected) << "trial " << trial;
    }
  }
}

// A whole mask in each format, its coverage rows wider than the mask and
// its pixel rows wider than it: each row as the span of its format leaves
// it, the bytes between rows untouched.
TEST(CoverageBlend, TheMaskIsItsRowsEachAsTheSpan) {
  std::mt19937 random(1984);
  for (const int32_t format : {4, 7, 8}) {
    SCOPED_TRACE(format);
    const int32_t bytes = contextBytesPerPixel(format);
    for (int32_t trial = 0; trial < 60; ++trial) {
      const int32_t width = 1 + trial % 13, rows = 1 + trial % 5, stride = width + 3;
      const int32_t rowBytes = (width + 2) * bytes;
      const player::SRGB colour = player::SRGB::fromWord(uint32_t(random()) | (trial % 2 ? 0xFF000000u : 0));
      std::vector<uint8_t> coverage(static_cast<size_t>(stride * rows));
      for (uint8_t& c : coverage) c = uint8_t(random() % 4 == 0 ? 0 : random() % 2 ? 255 : random());
      std::vector<uint8_t> pixels(static_cast<size_t>(rowBytes * rows));
      for (uint8_t& byte : pixels) byte = uint8_t(random());
      std::vector<uint8_t> expected = pixels;
      for (int32_t y = 0; y < rows; ++y)
        blendCoverageSpan(expected.data() + y * rowBytes, coverage.data() + y * stride, width, format,
                          colour);
      blendCoverageMask(pixels.data(), rowBytes, coverage.data(), stride, width, rows, format, colour);
      ASSERT_EQ(pixels, expected) << "trial " << trial;
    }
  }
}

}  // namespace
}  // namespace host
