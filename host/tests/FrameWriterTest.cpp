// The headless run's frame writer: every file holds exactly the bytes that
// writeFrame encodes for that frame's pixels, whether the writer encoded the
// frame or copied the last file because nothing had changed.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/HeadlessHost.h"
#include "player/testsupport/FixtureMovies.h"
#include "render/raster/Canvas.h"

namespace {

constexpr int32_t kWidth = 24, kHeight = 16;

// A canvas filled with premultiplied opaque grey of the level, one pixel
// at (x, y) marked in red.
void paint(render::MemoryCanvas& canvas, uint8_t level, int32_t x, int32_t y) {
  auto* pixels = reinterpret_cast<uint32_t*>(canvas.getBits());
  const int32_t stride = canvas.getRowBytes() / 4;
  for (int32_t row = 0; row < canvas.height(); ++row)
    for (int32_t column = 0; column < canvas.width(); ++column)
      pixels[row * stride + column] = 0xFF000000u | uint32_t(level) * 0x010101u;
  pixels[y * stride + x] = 0xFFFF0000u;
}

std::string frameFile(const std::string& folder, int32_t number) {
  char name[32];
  snprintf(name, sizeof name, "/frame-%04d.png", number);
  return folder + name;
}

TEST(FrameWriterTest, EveryFrameHoldsTheBytesItsOwnPixelsEncodeTo) {
  const std::string folder = player::test::makeTestFolder("frame-writer");
  const std::string written = folder + "/written", reference = folder + "/reference";
  std::filesystem::create_directories(written);
  std::filesystem::create_directories(reference);
  struct Step {
    const char* what;
    int32_t width;
    uint8_t level;
    int32_t x, y;
    bool redrawn;
  };
  // The marked pixel moves along the last row, where a comparison that
  // stops early would miss it.
  const Step steps[] = {
      {"the first frame", kWidth, 40, 0, kHeight - 1, true},
      {"a still frame, nothing redrawn", kWidth, 40, 0, kHeight - 1, false},
      {"a redrawn frame with the same pixels", kWidth, 40, 0, kHeight - 1, true},
      {"the pixel moved along the last row", kWidth, 40, kWidth - 1, kHeight - 1, true},
      {"still again", kWidth, 40, kWidth - 1, kHeight - 1, false},
      {"back to the first pixels", kWidth, 40, 0, kHeight - 1, true},
      {"a narrower canvas, not redrawn", kWidth - 4, 40, 0, kHeight - 1, false},
      {"another level", kWidth - 4, 41, 0, kHeight - 1, true},
  };
  plumohost::FrameWriter writer(written);
  int32_t number = 0;
  for (const Step& step : steps) {
    ++number;
    render::MemoryCanvas canvas(step.width, kHeight, 7, 4);
    paint(canvas, step.level, step.x, step.y);
    std::string error;
    ASSERT_TRUE(writer.write(canvas, number, step.redrawn, &error)) << step.what << ": " << error;
    ASSERT_TRUE(plumohost::writeFrame(canvas, reference, number, &error)) << step.what << ": " << error;
    EXPECT_EQ(player::test::readFileBytes(frameFile(written, number)),
              player::test::readFileBytes(frameFile(reference, number)))
        << step.what;
  }
  // A second run into the same folder, shorter and of other pixels: its
  // frames are its own, and the first run's later frames, which share their
  // data with frames this run replaced, keep theirs.
  const std::vector<uint8_t> firstRunLast = player::test::readFileBytes(frameFile(written, number));
  ASSERT_TRUE(std::filesystem::equivalent(frameFile(written, 1), frameFile(written, 3)));
  plumohost::FrameWriter again(written);
  for (int32_t n = 1; n <= 2; ++n) {
    render::MemoryCanvas canvas(kWidth, kHeight, 7, 4);
    paint(canvas, 90, 3, 3);
    std::string error;
    ASSERT_TRUE(again.write(canvas, n, n == 1, &error)) << error;
    ASSERT_TRUE(plumohost::writeFrame(canvas, reference, n, &error)) << error;
    EXPECT_EQ(player::test::readFileBytes(frameFile(written, n)),
              player::test::readFileBytes(frameFile(reference, n)))
        << "second run, frame " << n;
  }
  // Frames 2 and 3 of the first run were frame 1's data under their names.
  EXPECT_EQ(player::test::readFileBytes(frameFile(written, 3)),
            player::test::readFileBytes(frameFile(reference, 3)))
      << "the first run's frame 3";
  EXPECT_EQ(player::test::readFileBytes(frameFile(written, number)), firstRunLast);
  if (!HasFailure()) std::filesystem::remove_all(folder);
}

}  // namespace
