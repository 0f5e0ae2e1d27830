// The JPEG writer against djpeg: a picture written at quality 100 reads
// back within a small distance of its premultiplied colours (translucent
// pixels as over black); an existing file is never replaced; a folder that
// cannot take the file and sizes JPEG cannot hold fail with no file left.
#include "media/image/JPEGWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "media/image/tests/ImageTestSupport.h"

namespace media::test {
namespace {

int channelDistance(uint32_t a, uint32_t b) {
  int worst = 0;
  for (int shift : {0, 8, 16})
    worst = std::max(worst, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
  return worst;
}

TEST(JPEGWriter, DjpegReadsThePremultipliedColours) {
  ScratchFolder folder;
  // 24 x 16 with a row stride of 30: flat blocks of colour, the lower half
  // half transparent (premultiplied), so JPEG's blocks keep them near exact.
  constexpr int32_t kWidth = 24, kHeight = 16, kStride = 30;
  const uint32_t colours[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0x80404040, 0x80800000, 0x80008000};
  std::vector<uint32_t> pixels(size_t(kStride) * kHeight, 0xDEADBEEF);
  auto colourAt = [&](int32_t x, int32_t y) { return colours[(y / 8) * 3 + x / 8]; };
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 0; x < kWidth; ++x) pixels[size_t(y) * kStride + x] = colourAt(x, y);
  std::string error;
  ASSERT_TRUE(writeJpeg(pixels.data(), kWidth, kHeight, kStride, 100, folder.path("out.jpg"), &error))
      << error;
  ASSERT_TRUE(folder.run("djpeg -pnm out.jpg > out.pnm"));
  const Picture read = readPnm(folder.read("out.pnm"));
  ASSERT_EQ(read.width, kWidth);
  ASSERT_EQ(read.height, kHeight);
  int worst = 0;
  for (int32_t y = 0; y < kHeight; ++y)
    for (int32_t x = 2; x < kWidth - 2; ++x) {
      if (x % 8 < 2 || x % 8 > 5 || y % 8 < 2 || y % 8 > 5) continue;  // block centres only
      worst = std::max(worst, channelDistance(read.pixels[size_t(y) * kWidth + x], colourAt(x, y)));
    }
  EXPECT_LE(worst, 6);
}

TEST(JPEGWriter, ReplacesNothingAndLeavesNoFileOnFailure) {
  ScratchFolder folder;
  const uint32_t pixel = 0xFF123456;
  folder.write("taken.jpg", {1, 2, 3});
  std::string error;
  EXPECT_FALSE(writeJpeg(&pixel, 1, 1, 1, 90, folder.path("taken.jpg"), &error));
  EXPECT_NE(error.find("taken.jpg"), std::string::npos) << error;
  EXPECT_EQ(folder.read("taken.jpg"), (Bytes{1, 2, 3}));

  struct Case {
    const char* name;
    int32_t width, height, stride;
    std::string path;
  } cases[] = {
      {"no folder", 1, 1, 1, folder.path("missing/out.jpg")},
      {"zero width", 0, 1, 1, folder.path("zero.jpg")},
      {"stride below width", 2, 1, 1, folder.path("stride.jpg")},
      {"wider than JPEG holds", 70000, 1, 70000, folder.path("wide.jpg")},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(writeJpeg(&pixel, c.width, c.height, c.stride, 90, c.path)) << c.name;
    EXPECT_FALSE(std::filesystem::exists(c.path)) << c.name;
  }
}

}  // namespace
}  // namespace media::test
