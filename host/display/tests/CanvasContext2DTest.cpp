// The 2D context of a memory canvas: its bottom-left origin and the flip
// to the rasterizer's top-left one, translations and scales, a clip at and
// beyond the canvas's edges, 1-pixel segments, source-over colours, glyph
// coverage masks and the state a caller saves and restores.
#include "host/display/CanvasContext2D.h"

#include "host/display/CoverageBlend.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace host::test {
namespace {

constexpr int32_t kWidth = 8, kHeight = 6, kRowBytes = kWidth * 4 + 16;

// A format-8 canvas of white pixels with 16 padding bytes of 0x55 a row.
struct Pixels {
  Pixels() : bytes(size_t(kRowBytes) * kHeight, 0x55) {
    for (int32_t y = 0; y < kHeight; ++y) std::memset(&bytes[size_t(y * kRowBytes)], 0xFF, kWidth * 4);
  }
  uint32_t at(int32_t x, int32_t y) const {
    uint32_t word;
    std::memcpy(&word, &bytes[size_t(y * kRowBytes + x * 4)], 4);
    return word;
  }
  // The rows top down, '#' where the pixel is the colour, '.' where white.
  std::string picture(uint32_t colour) const {
    std::string out;
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x)
        out += at(x, y) == colour ? '#' : at(x, y) == 0xFFFFFFFF ? '.' : '?';
      out += '\n';
    }
    return out;
  }
  bool paddingUntouched() const {
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t i = kWidth * 4; i < kRowBytes; ++i)
        if (bytes[size_t(y * kRowBytes + i)] != 0x55) return false;
    return true;
  }
  std::vector<uint8_t> bytes;
};

constexpr uint32_t kInk = 0xFF102030;

TEST(CanvasContext2D, OneTransformFromTheBottomLeftOriginToTheRows) {
  const struct {
    const char* what;
    void (*draw)(CanvasContext2D&);
    const char* picture;
  } cases[] = {
      {"the origin is at the bottom left", [](CanvasContext2D& c) { c.fillRect(0, 0, 3, 2); },
       "........\n"
       "........\n"
       "........\n"
       "........\n"
       "###.....\n"
       "###.....\n"},
      {"flipped: the origin at the top left",
       [](CanvasContext2D& c) {
         c.flip();
         c.fillRect(0, 0, 3, 2);
       },
       "###.....\n"
       "###.....\n"
       "........\n"
       "........\n"
       "........\n"
       "........\n"},
      {"scaled then translated in user units",
       [](CanvasContext2D& c) {
         c.scale(2, 2);
         c.translate(1, 1);
         c.fillRect(0, 0, 1, 1);
       },
       "........\n"
       "........\n"
       "..##....\n"
       "..##....\n"
       "........\n"
       "........\n"},
      {"a pixel is drawn when its centre is inside",
       [](CanvasContext2D& c) { c.fillRect(0.4, 0.6, 1.0, 1.0); },
       "........\n"
       "........\n"
       "........\n"
       "........\n"
       "#.......\n"
       "........\n"},
      {"a rectangle beyond the edges is clipped to the canvas",
       [](CanvasContext2D& c) {
         c.flip();
         c.fillRect(-4, 4, 20, 40);
       },
       "........\n"
       "........\n"
       "........\n"
       "........\n"
       "########\n"
       "########\n"},
      {"a clip at the edges bounds every drawing",
       [](CanvasContext2D& c) {
         c.flip();
         c.clipToRect(6, -3, 10, 5);
         c.fillRect(0, 0, 8, 6);
       },
       "......##\n"
       "......##\n"
       "........\n"
       "........\n"
       "........\n"
       "........\n"},
      {"the clip only narrows",
       [](CanvasContext2D& c) {
         c.clipToRect(0, 0, 4, 6);
         c.clipToRect(2, 0, 6, 6);
         c.fillRect(0, 0, 8, 1);
       },
       "........\n"
       "........\n"
       "........\n"
       "........\n"
       "........\n"
       "..##....\n"},
      {"horizontal and vertical segments a pixel wide",
       [](CanvasContext2D& c) {
         c.flip();
         c.strokeSegment(1, 0.5, 5, 0.5);
         c.strokeSegment(7.5, 2, 7.5, 6);
       },
       ".####...\n"
       "........\n"
       ".......#\n"
       ".......#\n"
       ".......#\n"
       ".......#\n"},
      {"a diagonal segment steps from end to end",
       [](CanvasContext2D& c) {
         c.flip();
         c.strokeSegment(0.5, 0.5, 3.5, 3.5);
         c.strokeSegment(7.5, 5.5, 9.5, 10.5);  // leaves the canvas: clipped
       },
       "#.......\n"
       ".#......\n"
       "..#.....\n"
       "...#....\n"
       "........\n"
       ".......#\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Pixels pixels;
    CanvasContext2D context(pixels.bytes.data(), kWidth, kHeight, kRowBytes, 8);
    context.setFillColor(kInk);
    context.setStrokeColor(kInk);
    c.draw(context);
    EXPECT_EQ(pixels.picture(kInk), c.picture);
    EXPECT_TRUE(pixels.paddingUntouched());
  }
}

// Premultiplied colours over white: s + d * (255 - a) / 255 a channel; the
// 555 canvas widens its fields before and narrows after.
TEST(CanvasContext2D, ColoursAreCompositedSourceOver) {
  Pixels pixels;
  CanvasContext2D context(pixels.bytes.data(), kWidth, kHeight, kRowBytes, 8);
  context.setFillColor(0x80400000);  // red 0x40 at alpha 0x80
  context.fillRect(0, 0, 1, 1);
  EXPECT_EQ(pixels.at(0, 5), 0xFFBF7F7Fu);

  std::vector<uint8_t> short16(kWidth * 2 * kHeight, 0xFF);
  CanvasContext2D rgb555(short16.data(), kWidth, kHeight, kWidth * 2, 4);
  rgb555.setFillColor(0xFF0000FF);
  rgb555.flip();
  rgb555.fillRect(1, 0, 1, 1);
  EXPECT_EQ(short16[2] | short16[3] << 8, 0x001F) << "opaque blue";
  EXPECT_EQ(short16[0] | short16[1] << 8, 0xFFFF) << "untouched";
  EXPECT_FALSE(CanvasContext2D::accepts(8, 2, 8, 2)) << "below 8 bits a pixel";
  EXPECT_FALSE(CanvasContext2D::accepts(8, 2, 16, 8)) << "rows shorter than the pixels";
}

// A coverage mask lands with its top-left pixel at the user point's device
// pixel, its rows down the device whatever the flip, blended as
// coverageOver does, inside the clip; outside the 32-bit ARGB format the
// premultiplied colour at the coverage goes over.
TEST(CanvasContext2D, CoverageMasksBlendTheStraightColourInsideTheClip) {
  const uint8_t mask[2 * 3] = {255, 128, 0, 64, 255, 255};  // 3 wide, 2 rows
  const player::SRGB ink = player::SRGB::fromWord(0xFF102030u);
  for (bool flipped : {false, true}) {
    Pixels pixels;
    CanvasContext2D context(pixels.bytes.data(), kWidth, kHeight, kRowBytes, 8);
    if (flipped) context.flip();
    // Device pixel (2, 1): user y 5 from the bottom, 1 from the top.
    context.fillCoverage(2, flipped ? 1 : 5, mask, 3, 2, 3, ink);
    for (int32_t row = 0; row < 2; ++row)
      for (int32_t col = 0; col < 3; ++col)
        EXPECT_EQ(pixels.at(2 + col, 1 + row), coverageOver(0xFFFFFFFFu, ink, mask[row * 3 + col]))
            << flipped << " " << col << "," << row;
    EXPECT_EQ(pixels.at(1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(pixels.at(5, 1), 0xFFFFFFFFu);
  }
  // Clipped to the canvas and to the clip: only the pixels inside change.
  Pixels pixels;
  CanvasContext2D context(pixels.bytes.data(), kWidth, kHeight, kRowBytes, 8);
  context.flip();
  context.clipToRect(0, 0, 7, 6);
  context.fillCoverage(6, 5, mask, 3, 2, 3, ink);
  context.fillCoverage(-2, -1, mask, 3, 2, 3, ink);
  EXPECT_EQ(pixels.at(6, 5), coverageOver(0xFFFFFFFFu, ink, 255));
  EXPECT_EQ(pixels.at(7, 5), 0xFFFFFFFFu) << "outside the clip";
  EXPECT_EQ(pixels.at(0, 0), coverageOver(0xFFFFFFFFu, ink, mask[5])) << "the mask's last pixel";
  EXPECT_EQ(pixels.at(1, 0), 0xFFFFFFFFu);
  EXPECT_TRUE(pixels.paddingUntouched());

  std::vector<uint8_t> short16(kWidth * 2 * kHeight, 0xFF);
  CanvasContext2D rgb555(short16.data(), kWidth, kHeight, kWidth * 2, 4);
  rgb555.flip();
  const uint8_t full = 255, none = 0;
  rgb555.fillCoverage(0, 0, &full, 1, 1, 1, player::SRGB::fromWord(0xFF0000FFu));
  rgb555.fillCoverage(1, 0, &none, 1, 1, 1, player::SRGB::fromWord(0xFF0000FFu));
  EXPECT_EQ(short16[0] | short16[1] << 8, 0x001F) << "opaque blue";
  EXPECT_EQ(short16[2] | short16[3] << 8, 0xFFFF) << "no coverage";
}

// The state is the transform and the clip: set back, the context draws as
// before the changes.
TEST(CanvasContext2D, AStateSetBackRestoresTheTransformAndTheClip) {
  Pixels pixels;
  CanvasContext2D context(pixels.bytes.data(), kWidth, kHeight, kRowBytes, 8);
  context.clipToRect(0, 0, 4, 6);
  const CanvasContext2D::State saved = context.state();
  context.flip();
  context.translate(1, 1);
  context.clipToRect(0, 0, 1, 1);
  context.setState(saved);
  EXPECT_EQ(context.deviceClip().xmax, 4);
  context.setFillColor(kInk);
  context.fillRect(0, 0, 8, 1);
  EXPECT_EQ(pixels.picture(kInk),
            "........\n"
            "........\n"
            "........\n"
            "........\n"
            "........\n"
            "####....\n");
}

}  // namespace
}  // namespace host::test
