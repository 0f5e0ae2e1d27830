// A movie's VP6 character played headless: DefineVideoStream of codec 5
// (VP6 with alpha) and one VideoFrame tag a frame, the video object moved
// to each frame's number over a black stage. Every frame the player draws
// is ffmpeg's vp6a decoding of the same frames (in an FLV), converted by
// the codec cores' table and premultiplied: over black, the same pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/tests/HeadlessPlayer.h"
#include "host/tests/PlayedObjects.h"
#include "host/tests/Vp6Clips.h"
#include "player/testsupport/FixtureMovies.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;

// The movie: the character, then a frame for each VP6 frame (a codec-5
// frame is the colour frame's 24-bit length, the colour and the alpha
// frame; a movie's frames carry no crop byte).
std::vector<uint8_t> vp6Movie(const Vp6Clip& clip) {
  mw::Movie m(8, mw::Rect{0, clip.width * 20, 0, clip.height * 20}, 10.0);
  m.add(mw::Tag(uint16_t(9), {0, 0, 0}));
  const uint16_t id = m.takeId();
  const uint16_t frames = uint16_t(clip.colour.size());
  m.add(mw::Tag(uint16_t(60),
                {uint8_t(id), uint8_t(id >> 8), uint8_t(frames), uint8_t(frames >> 8), uint8_t(clip.width),
                 uint8_t(clip.width >> 8), uint8_t(clip.height), uint8_t(clip.height >> 8), 0, 5}));
  for (uint16_t n = 0; n < frames; ++n) {
    const std::vector<uint8_t>& colour = clip.colour[n];
    const std::vector<uint8_t>& alpha = clip.alpha[n];
    std::vector<uint8_t> body = {uint8_t(id),
                                 uint8_t(id >> 8),
                                 uint8_t(n),
                                 uint8_t(n >> 8),
                                 uint8_t(colour.size() >> 16),
                                 uint8_t(colour.size() >> 8),
                                 uint8_t(colour.size())};
    body.insert(body.end(), colour.begin(), colour.end());
    body.insert(body.end(), alpha.begin(), alpha.end());
    m.add(mw::Tag(uint16_t(61), std::move(body)));
    if (n == 0) {
      m.frame().place(1, id).ratio(0);
    } else {
      m.frame().modify(1).ratio(n);
    }
    m.showFrame();
  }
  return m.fws();
}

TEST(Vp6MoviePlay, AnAlphaCharacterShowsFfmpegsDecodingFrameByFrame) {
  const std::string folder = makeTestFolder("vp6-movie");
  const Vp6Clip clip = makeVp6Clip(folder + "/alpha.flv", 5, 3, 8, true);
  ASSERT_EQ(clip.pictures.size(), clip.colour.size());
  // Pictures with colour and partial alpha, each unlike the one before.
  for (size_t n = 0; n < clip.pictures.size(); ++n) {
    const std::vector<uint32_t>& p = clip.pictures[n];
    EXPECT_GT(std::count_if(p.begin(), p.end(), [](uint32_t c) { return c >> 24 > 0 && c >> 24 < 255; }),
              100);
    if (n > 0) {
      EXPECT_NE(p, clip.pictures[n - 1]) << n;
    }
  }

  HeadlessPlayer played;
  std::string error;
  ASSERT_TRUE(played.load(vp6Movie(clip), &error)) << error;
  ASSERT_EQ(played.width(), clip.width);
  ASSERT_EQ(played.height(), clip.height);
  for (size_t n = 0; n < clip.pictures.size(); ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(played.playFrame());
    int differing = 0;
    for (int32_t y = 0; y < clip.height; ++y) {
      for (int32_t x = 0; x < clip.width; ++x) {
        const uint32_t want = clip.pictures[n][size_t(y * clip.width + x)] & 0xFFFFFF;
        const uint32_t got = pixelAt(*played.frame(), x, y) & 0xFFFFFF;
        if (want != got && differing++ == 0)
          ADD_FAILURE() << "first difference at (" << x << ", " << y << "): " << std::hex << got << " drawn, "
                        << want << " by ffmpeg";
      }
    }
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace
}  // namespace player::test
