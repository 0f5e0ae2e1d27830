// The test canvas: its PNG files read back through libpng, and the three
// comparison modes with the files a failure leaves.
#include "player/testsupport/TestCanvas.h"

#include <gtest/gtest.h>
#include <png.h>

#include <filesystem>

#include "player/testsupport/FixtureMovies.h"

namespace player::test {
namespace {

// Reads an RGBA PNG back as straight RGBA bytes.
std::vector<uint8_t> readPng(const std::string& path, int32_t* width, int32_t* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  // Failure returns an empty vector and leaves the width and height untouched.
  if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
  // Set between the two read calls: it selects the layout the pixels are converted to, and
  // PNG_IMAGE_SIZE below depends on it.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> bytes(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, bytes.data(), 0, nullptr)) return {};
  *width = static_cast<int32_t>(image.width);
  *height = static_cast<int32_t>(image.height);
  return bytes;
}

TEST(TestCanvas, PngHoldsStraightColoursOfPremultipliedPixels) {
  const std::string folder = makeTestFolder("canvas");
  TestCanvas canvas(3, 2);
  canvas.at(0, 0) = 0xFF102030;  // opaque
  // Straight red is 0x40 * 255 / 0x80 = 127.5, which is expected back as 0x80.
  canvas.at(1, 0) = 0x80400000;  // half alpha, red 0x40 premultiplied
  canvas.at(2, 1) = 0x00000000;  // transparent
  ASSERT_TRUE(writePng(canvas, folder + "/c.png"));
  int32_t w = 0, h = 0;
  const std::vector<uint8_t> rgba = readPng(folder + "/c.png", &w, &h);
  ASSERT_EQ(w, 3);
  ASSERT_EQ(h, 2);
  EXPECT_EQ(std::vector<uint8_t>(rgba.begin(), rgba.begin() + 8),
            (std::vector<uint8_t>{0x10, 0x20, 0x30, 0xFF, 0x80, 0, 0, 0x80}));
  // Pixel (2, 1) has index 1 * 3 + 2 = 5, and its fourth byte is the alpha.
  EXPECT_EQ(rgba[4 * 5 + 3], 0);
  std::string error;
  // The "missing" subfolder is never created, so the file cannot be opened and a reason must come
  // back.
  EXPECT_FALSE(writePng(canvas, folder + "/missing/c.png", &error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(folder);
}

TEST(TestCanvas, ComparisonModesAndTheFilesOfAFailure) {
  const std::string folder = makeTestFolder("compare");
  TestCanvas expected(8, 8, 0xFF808080);
  TestCanvas nudged = expected;
  nudged.at(3, 3) = 0xFF838080;  // one channel off by 3
  TestCanvas smaller(4, 8, 0xFF808080);
  // The nudged pixel differs by 3 in one of 256 channels. Tolerance 3 therefore passes and 2
  // fails, which shows the limit is inclusive, and its PSNR of about 62.7 dB lies between 40 and
  // 70. The smaller canvas fails even at 255, a limit no channel can exceed, so only its size can
  // be the cause.
  struct Case {
    const TestCanvas* actual;
    CompareMode mode;
    double limit;
    bool passes;
  } cases[] = {
      {&expected, CompareMode::kExact, 0, true},       {&nudged, CompareMode::kExact, 0, false},
      {&nudged, CompareMode::kTolerance, 3, true},     {&nudged, CompareMode::kTolerance, 2, false},
      {&nudged, CompareMode::kPsnr, 40, true},         {&nudged, CompareMode::kPsnr, 70, false},
      {&smaller, CompareMode::kTolerance, 255, false},
  };
  int index = 0;
  for (const Case& c : cases) {
    // A name of its own for each case keeps files left by an earlier failure from being taken for
    // this one's.
    const std::string name = "case" + std::to_string(index++);
    const ImageComparison result = compareImages(*c.actual, expected, c.mode, c.limit, folder, name);
    EXPECT_EQ(result.passed, c.passes) << name;
    const bool filesWritten = std::filesystem::exists(folder + "/" + name + "-diff.png") &&
                              std::filesystem::exists(folder + "/" + name + "-actual.png") &&
                              std::filesystem::exists(folder + "/" + name + "-expected.png");
    EXPECT_EQ(filesWritten, !c.passes) << name;
  }
  // The diff marks exactly the differing pixel in red.
  compareImages(nudged, expected, CompareMode::kExact, 0, folder, "marked");
  int32_t w = 0, h = 0;
  const std::vector<uint8_t> diff = readPng(folder + "/marked-diff.png", &w, &h);
  ASSERT_EQ(diff.size(), 8u * 8 * 4);
  for (int32_t i = 0; i < 64; ++i) {
    // Unchanged pixels are dimmed from 0x80 to an even grey of 32, so they cannot pass for red.
    const bool red = diff[i * 4] == 0xFF && diff[i * 4 + 1] == 0 && diff[i * 4 + 2] == 0;
    // Row 3, column 3 of an 8-pixel-wide image is index 27.
    EXPECT_EQ(red, i == 3 * 8 + 3) << i;
  }
  // A limit of 0 dB makes the comparison pass, yet the PSNR is still filled in.
  EXPECT_GT(compareImages(nudged, expected, CompareMode::kPsnr, 0, folder, "p").psnr, 60.0);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace player::test
