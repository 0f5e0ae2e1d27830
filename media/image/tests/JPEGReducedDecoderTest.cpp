// Mip levels of a JPEG character decoded reduced, straight from its tag:
// each level equals djpeg's scaled decode of the ImageMagick-made file, and
// the full image is never decoded.
#include "media/image/JPEGReducedDecoder.h"

#include <gtest/gtest.h>

#include "media/image/tests/JpegTestSupport.h"

namespace media::test {
namespace {

using namespace media::test;

TEST(JPEGReducedDecoderTest, LevelsEqualDjpegScaledDecodes) {
  ScratchFolder folder;
  ASSERT_TRUE(folder.run("convert -size 64x48 -seed 3 plasma:fractal -quality 90 a.jpg"));
  const Bytes jpeg = folder.read("a.jpg");
  Bytes tag = {uint8_t((21 << 6 | 0x3f) & 0xff), uint8_t((21 << 6 | 0x3f) >> 8)};
  const uint32_t bodyLength = uint32_t(jpeg.size() + 2);
  for (int i = 0; i < 4; ++i) tag.push_back(uint8_t(bodyLength >> (8 * i)));
  tag.push_back(1), tag.push_back(0);  // character id
  tag.insert(tag.end(), jpeg.begin(), jpeg.end());

  const MoviePlayer player;
  JPEGReducedDecoder decoder(player);
  render::SBitmapCore full(nullptr, tag.data(), int32_t(tag.size()));
  full.format = render::kBitmap32Bit, full.width = 64, full.height = 48;
  full.reducedDecoder = &decoder;
  render::SBitmapCore* level = &full;
  for (int32_t factor = 2; factor <= 8; factor *= 2) {
    level = level->getMipLevel(nullptr);
    ASSERT_NE(level, nullptr);
    ASSERT_TRUE(render::SBitmapCore::decodeReduced(*level, full, factor)) << factor;
    folder.run("djpeg -pnm -scale 1/" + std::to_string(factor) + " a.jpg > out.pnm");
    expectSamePicture(picture32(*level), readPnm(folder.read("out.pnm")), "1/" + std::to_string(factor));
  }
  EXPECT_EQ(full.bits, nullptr);
  // A level whose size the scaled decode cannot give stays without pixels.
  render::SBitmapCore odd(&full);
  odd.format = render::kBitmap32Bit, odd.width = 31, odd.height = 24;
  EXPECT_FALSE(render::SBitmapCore::decodeReduced(odd, full, 2));
  EXPECT_EQ(odd.bits, nullptr);
}

}  // namespace
}  // namespace media::test
