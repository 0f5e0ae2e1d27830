// An image loaded in place of a movie, played: ImageMagick's JPEG becomes a
// movie made by the player's converter, the headless host plays that movie,
// and its frame is djpeg's decode of the file, pixel for pixel inside the
// image (fill type 0x41 of version 7 and 0x43 of version 8 alike).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "host/tests/PlayedObjects.h"
#include "media/image/tests/ImageTestSupport.h"
#include "player/movie/ScriptPlayer.h"
#include "render/raster/Canvas.h"

namespace player::test {
namespace {

// The movie the converter makes of the file for a loading movie of the version.
std::vector<uint8_t> madeMovie(const std::vector<uint8_t>& file, int32_t loadingVersion) {
  ScriptPlayer made{MovieSeams{}};
  made.loadingMovieVersion = loadingVersion;
  made.deliverContent(file.data(), static_cast<int32_t>(file.size()));
  made.contentDone();
  if (!made.buffer()) return {};
  return {made.buffer(), made.buffer() + made.bytesReceived};
}

TEST(ImageMovies, AJpegLoadedAsAMovieDrawsAsDjpegDecodesIt) {
  media::test::ScratchFolder scratch;
  ASSERT_TRUE(scratch.run(
      "convert -size 64x48 plasma:fractal -seed 95 -quality 92 a.jpg && djpeg -pnm a.jpg > a.pnm"));
  const media::test::Picture reference = media::test::readPnm(scratch.read("a.pnm"));
  ASSERT_EQ(reference.width, 64);
  ASSERT_EQ(reference.height, 48);
  for (int32_t version : {7, 8}) {
    SCOPED_TRACE(version);
    const std::vector<uint8_t> movie = madeMovie(scratch.read("a.jpg"), version);
    ASSERT_FALSE(movie.empty());
    HeadlessPlayer played;
    std::string error;
    ASSERT_TRUE(played.load(movie, &error)) << error;
    EXPECT_EQ(played.width(), 64);
    EXPECT_EQ(played.height(), 48);
    ASSERT_TRUE(played.playFrame());
    EXPECT_FALSE(played.quit());
    int32_t mismatches = 0;
    for (int32_t y = 1; y < 47; ++y) {
      for (int32_t x = 1; x < 63; ++x) {
        const uint32_t got = pixelAt(*played.frame(), x, y), want = reference.pixels[size_t(y * 64 + x)];
        for (int shift = 0; shift < 32; shift += 8) {
          if (std::abs(int32_t(got >> shift & 255) - int32_t(want >> shift & 255)) > 1 && ++mismatches <= 8)
            ADD_FAILURE() << std::hex << got << " vs " << want << std::dec << " at " << x << "," << y;
        }
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

}  // namespace
}  // namespace player::test
