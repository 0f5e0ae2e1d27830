// The PNG writer's un-premultiply against the division it replaces, over
// every (value, alpha) pair; its fast filter sums against the byte-by-byte
// rule; and its files against libpng writing the rows that division makes
// with libpng's own filter choice, byte for byte.
#include "media/image/PNGWriter.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <set>

#include "media/image/PNGRowFilter.h"
#include "media/image/tests/ImageTestSupport.h"

namespace media::test {
namespace {

// The writer's rounding as a plain division: round(value x 255 / alpha),
// at most 255, and 0 under alpha 0.
uint8_t dividedChannel(uint32_t value, uint32_t alpha) {
  if (alpha == 0) return 0;
  return uint8_t(std::min<uint32_t>(255, (value * 255 + alpha / 2) / alpha));
}

// Pixel (x, y) of a 256 x 256 picture puts value x in red, 255 - x in green
// and x ^ 0x5a in blue under alpha y: every pair, also values above their
// alpha, which no premultiplied pixel has but the writer must still keep.
uint32_t everyPairPixel(uint32_t x, uint32_t y) { return y << 24 | x << 16 | (255 - x) << 8 | (x ^ 0x5a); }

Bytes dividedRgba(const std::vector<uint32_t>& pixels) {
  Bytes rgba;
  for (uint32_t pixel : pixels) {
    const uint32_t a = pixel >> 24;
    rgba.insert(rgba.end(), {dividedChannel((pixel >> 16) & 0xff, a), dividedChannel((pixel >> 8) & 0xff, a),
                             dividedChannel(pixel & 0xff, a), uint8_t(a)});
  }
  return rgba;
}

// libpng writing straight RGBA rows with its defaults, as the writer does.
bool writeWithLibpng(const Bytes& rgba, uint32_t width, uint32_t height, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_init_io(png, file);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t y = 0; y < height; ++y) png_write_row(png, &rgba[size_t(y) * width * 4]);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return std::fclose(file) == 0;
}

TEST(PNGWriterTest, UnpremultipliesEveryPairAsTheDivisionDoes) {
  std::vector<uint32_t> row(256);
  Bytes rgba(256 * 4);
  for (uint32_t alpha = 0; alpha < 256; ++alpha) {
    for (uint32_t x = 0; x < 256; ++x) row[x] = everyPairPixel(x, alpha);
    unpremultiplyRow(row.data(), 256, rgba.data());
    ASSERT_EQ(rgba, dividedRgba(row)) << "alpha " << alpha;
    for (uint32_t x = 0; x < 256; ++x) {
      uint8_t one[4];
      unpremultiplyPixel(row[x], one);
      ASSERT_TRUE(std::equal(one, one + 4, &rgba[x * 4])) << "alpha " << alpha << ", value " << x;
    }
  }
}

// The filter type of each row of a written RGBA file, from its image data.
std::vector<int32_t> rowFilters(const Bytes& file, uint32_t width, uint32_t height) {
  Bytes compressed;
  for (size_t position = 8; position + 12 <= file.size();) {
    const uint32_t length = uint32_t(file[position]) << 24 | file[position + 1] << 16 |
                            file[position + 2] << 8 | file[position + 3];
    if (std::equal(&file[position + 4], &file[position + 8], "IDAT"))
      compressed.insert(compressed.end(), &file[position + 8], &file[position + 8] + length);
    position += 12 + size_t(length);
  }
  const size_t stride = 1 + size_t(width) * 4;
  Bytes raw(stride * height);
  uLongf size = uLongf(raw.size());
  if (uncompress(raw.data(), &size, compressed.data(), uLong(compressed.size())) != Z_OK ||
      size != raw.size())
    return {};
  std::vector<int32_t> filters;
  for (uint32_t y = 0; y < height; ++y) filters.push_back(raw[y * stride]);
  return filters;
}

// Pixels that make each filter the best for some rows: bands of noise,
// horizontal and vertical ramps, a field where each pixel is the mean of its
// left and upper neighbours, a smooth field and hard-edged blocks, under a
// seeded alpha of every kind (opaque in the mean band).
std::vector<uint32_t> bandedPixels(uint32_t width, uint32_t height) {
  std::mt19937 random(84);
  std::vector<uint32_t> pixels;
  std::vector<uint32_t> above(width * 3);  // the mean band's previous row
  for (uint32_t y = 0; y < height; ++y) {
    const uint32_t band = y * 6 / height;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t rgb[3] = {};
      for (uint32_t c = 0; c < 3; ++c) {
        const uint32_t k = 3 + 2 * c;
        switch (band) {
          case 0:
            rgb[c] = random() & 0xff;
            break;
          case 1:
            rgb[c] = x * k & 0xff;
            break;
          case 2:
            rgb[c] = y * k & 0xff;
            break;
          case 3: {
            const uint32_t left = x == 0 ? random() & 0xff : pixels.back() >> (16 - 8 * c) & 0xff;
            rgb[c] = ((left + above[x * 3 + c]) >> 1) ^ (random() % 3 == 0);
            above[x * 3 + c] = rgb[c];
            break;
          }
          case 4:
            rgb[c] = (x * k + y * (k + 1)) & 0xff;
            break;
          default:
            rgb[c] = ((x / 9 + y / 7) & 1) * 200 + (x / 5 % 3) * 18 * c;
            break;
        }
      }
      const uint32_t roll = random() % 8;
      const uint32_t a = band == 3 || roll < 5 ? 255 : roll == 5 ? 0 : random() & 0xff;
      pixels.push_back(a << 24 | (rgb[0] * a / 255) << 16 | (rgb[1] * a / 255) << 8 | (rgb[2] * a / 255));
    }
  }
  return pixels;
}

TEST(PNGWriterTest, FilterSumsMatchTheByteByByteRule) {
  std::mt19937 random(1384);
  // Byte makers: any byte, the extremes only (residues of 0x80 and 0x7f),
  // and a narrow range where the Paeth distances tie often.
  const std::function<uint8_t()> makers[] = {
      [&] { return uint8_t(random()); },
      [&] { return uint8_t(random() & 1 ? 0xff : 0); },
      [&] { return uint8_t(100 + random() % 3); },
  };
  for (const auto& make : makers) {
    for (size_t pixels : {1, 2, 3, 4, 5, 7, 8, 9, 31, 64, 65, 301, 1920}) {
      Bytes row(pixels * 4), previous(pixels * 4);
      for (size_t i = 0; i < row.size(); ++i) row[i] = make(), previous[i] = make();
      ASSERT_EQ(pngFilterSums(row, previous), pngFilterSumsReference(row, previous)) << pixels << " pixels";
    }
  }
}

TEST(PNGWriterTest, FilesAreLibpngsOfTheDividedRows) {
  ScratchFolder folder;
  std::vector<uint32_t> everyPair(256 * 256);
  for (uint32_t y = 0; y < 256; ++y)
    for (uint32_t x = 0; x < 256; ++x) everyPair[y * 256 + x] = everyPairPixel(x, y);
  struct Case {
    const char* name;
    int32_t width, height, stride;
    std::vector<uint32_t> pixels;
  };
  // Also a window of odd width inside longer rows, and the sizes for which
  // libpng narrows its filter choice (one pixel wide or high).
  const Case cases[] = {
      {"every pair", 256, 256, 256, everyPair},         {"window", 77, 200, 256, everyPair},
      {"bands", 301, 160, 301, bandedPixels(301, 160)}, {"one column", 1, 40, 1, bandedPixels(1, 40)},
      {"one row", 40, 1, 40, bandedPixels(40, 1)},      {"two by two", 2, 2, 2, bandedPixels(2, 2)},
  };
  std::set<int32_t> filtersSeen;
  for (const Case& c : cases) {
    std::vector<uint32_t> window;
    for (int32_t y = 0; y < c.height; ++y)
      window.insert(window.end(), &c.pixels[size_t(y) * c.stride], &c.pixels[size_t(y) * c.stride] + c.width);
    ASSERT_TRUE(writeWithLibpng(dividedRgba(window), c.width, c.height, folder.path("expected.png")))
        << c.name;
    std::string error;
    ASSERT_TRUE(writePng(c.pixels.data(), c.width, c.height, c.stride, folder.path("actual.png"), &error))
        << c.name << ": " << error;
    const Bytes actual = folder.read("actual.png");
    EXPECT_FALSE(actual.empty()) << c.name;
    EXPECT_EQ(actual, folder.read("expected.png")) << c.name;
    const std::vector<int32_t> filters = rowFilters(actual, c.width, c.height);
    EXPECT_EQ(filters.size(), size_t(c.height)) << c.name;
    filtersSeen.insert(filters.begin(), filters.end());
  }
  // Every filter was chosen for some row, so each one's sum was compared.
  EXPECT_EQ(filtersSeen, (std::set<int32_t>{0, 1, 2, 3, 4}));
}

}  // namespace
}  // namespace media::test
