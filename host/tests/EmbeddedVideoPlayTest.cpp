// A movie's embedded video played headless: ffmpeg's swf muxer writes
// Sorenson H.263 video as a video stream with one frame tag a frame and the
// video object moved to each frame's number; every frame the player draws
// is ffmpeg's own decoding of the same movie, converted to RGB by the
// test's BT.601 formula.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "host/tests/PlayedObjects.h"
#include "player/testsupport/FixtureMovies.h"

namespace player::test {
namespace {

// 0xAARRGGBB of a video-range BT.601 sample, chroma taken from the 2 x 2
// block the pixel lies in.
uint32_t bt601(int32_t y, int32_t u, int32_t v) {
  const double l = 1.164383 * (y - 16), cb = u - 128, cr = v - 128;
  const auto channel = [](double c) { return uint32_t(std::clamp(std::lround(c), 0L, 255L)); };
  return 0xFF000000u | channel(l + 1.596027 * cr) << 16 | channel(l - 0.391762 * cb - 0.812969 * cr) << 8 |
         channel(l + 2.017230 * cb);
}

// The PSNR of the frame's colour channels against the reference picture.
double framePsnr(render::Canvas& frame, const uint8_t* yuv, int32_t width, int32_t height) {
  const uint8_t* u = yuv + width * height;
  const uint8_t* v = u + (width / 2) * (height / 2);
  double squares = 0;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      const int32_t c = (y / 2) * (width / 2) + x / 2;
      const uint32_t want = bt601(yuv[y * width + x], u[c], v[c]), got = pixelAt(frame, x, y);
      for (int shift = 0; shift < 24; shift += 8) {
        const double d = double(int32_t(got >> shift & 255) - int32_t(want >> shift & 255));
        squares += d * d;
      }
    }
  }
  const double mean = squares / (3.0 * width * height);
  return mean == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mean);
}

TEST(EmbeddedVideoPlay, AnFlv1MovieShowsFfmpegsDecodingFrameByFrame) {
  constexpr int32_t kWidth = 176, kHeight = 144;
  const std::string folder = makeTestFolder("embedded-video");
  const auto movie = makeFfmpegMovie(folder, {"v.swf", "flv1", kWidth, kHeight, 10, 2.0, false});
  ASSERT_TRUE(movie.has_value());
  ASSERT_EQ(movie->videoFrames, 20);
  const std::string raw = folder + "/v.yuv";
  ASSERT_EQ(
      std::system(
          ("ffmpeg -v error -y -i '" + movie->path + "' -f rawvideo -pix_fmt yuv420p '" + raw + "'").c_str()),
      0);
  const std::vector<uint8_t> decoded = readFileBytes(raw);
  std::remove(raw.c_str());
  const size_t frameBytes = size_t(kWidth * kHeight * 3 / 2);
  ASSERT_EQ(decoded.size(), frameBytes * size_t(movie->videoFrames));

  HeadlessPlayer played;
  std::string error;
  ASSERT_TRUE(played.load(movie->bytes, &error)) << error;
  ASSERT_EQ(played.width(), kWidth);
  ASSERT_EQ(played.height(), kHeight);
  double worst = 99;
  for (int32_t n = 0; n < movie->videoFrames; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(played.playFrame());
    ASSERT_FALSE(played.quit());
    const auto against = [&](int32_t k) {
      return framePsnr(*played.frame(), decoded.data() + frameBytes * size_t(k), kWidth, kHeight);
    };
    const double psnr = against(n);
    EXPECT_GE(psnr, 40.0);
    worst = std::min(worst, psnr);
    // Its own frame, not a neighbour: the picture moves with the timeline.
    if (n > 0) {
      EXPECT_GT(psnr, against(n - 1) + 3);
    }
    if (n + 1 < movie->videoFrames) {
      EXPECT_GT(psnr, against(n + 1) + 3);
    }
  }
  RecordProperty("worstPsnr", std::to_string(worst));
  std::printf("worst frame PSNR %.1f dB\n", worst);
}

}  // namespace
}  // namespace player::test
