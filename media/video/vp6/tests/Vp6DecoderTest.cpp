// The decoder core on whole frames written by the test encoder: key frames
// of flat blocks decode to the picture they describe, inter frames add
// their residuals to the previous frame, headers give sizes and fail as
// they should, buffers are rebuilt only for a new size, and a fetched
// picture converts through the handle's table.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "media/video/vp6/Vp6Coefficients.h"
#include "media/video/vp6/Vp6Decoder.h"
#include "media/video/vp6/tests/Vp6FrameWriter.h"
#include "media/video/vp6/tests/Vp6TestTables.h"

namespace media::vp6 {
namespace {

using test::FrameLayout;
using test::madeUpVp6FormatTables;
using test::offsetsA;
using test::offsetsB;
using test::writeFrame;

struct Core {
  VideoCodecHandle* handle = createVp6Core(madeUpVp6FormatTables());
  ~Core() { destroyVp6Core(handle); }
  int32_t decode(const std::vector<uint8_t>& frame) {
    return decodeVp6Frame(handle, frame.data(), frame.size());
  }
  int32_t fetch(int width, int height) { return getVp6Picture(handle, nullptr, width, height); }
};

// Every sample of each plane's blocks against the expected block values.
void expectPicture(const VideoCodecHandle* handle, int mbColumns, int mbRows,
                   const std::function<int(int, int, int)>& value) {
  for (int plane = 0; plane < 3; ++plane) {
    const uint8_t* origin = plane == 0   ? handle->planes->y
                            : plane == 1 ? handle->planes->u
                                         : handle->planes->v;
    const int stride = plane == 0 ? handle->lumaStride : handle->chromaStride;
    const int columns = plane == 0 ? mbColumns * 16 : mbColumns * 8;
    const int rows = plane == 0 ? mbRows * 16 : mbRows * 8;
    for (int y = 0; y < rows; ++y) {
      for (int x = 0; x < columns; ++x) {
        ASSERT_EQ(origin[y * stride + x], value(plane, x / 8, y / 8)) << plane << " " << x << "," << y;
      }
    }
  }
}

int clampSample(int value) { return std::clamp(value, 0, 255); }

TEST(Vp6DecoderTest, AKeyFrameDecodesToItsDescribedPicture) {
  Core core;
  FrameLayout layout;
  layout.offsets = offsetsA;
  ASSERT_EQ(core.decode(writeFrame(layout)), 0);
  ASSERT_EQ(core.fetch(48, 32), 0);
  EXPECT_EQ(core.handle->width, 48);
  EXPECT_EQ(core.handle->height, 32);
  expectPicture(core.handle, 3, 2, [](int p, int bx, int by) { return 128 + offsetsA(p, bx, by); });
  // The borders repeat the edges.
  const uint8_t* y = core.handle->planes->y;
  const int stride = core.handle->lumaStride;
  EXPECT_EQ(y[-48], y[0]);
  EXPECT_EQ(y[-48 * stride - 48], y[0]);
  EXPECT_EQ(y[31 * stride + 47 + 48], y[31 * stride + 47]);
  EXPECT_EQ(y[(31 + 48) * stride + 47 + 48], y[31 * stride + 47]);
  const uint8_t* v = core.handle->planes->v;
  EXPECT_EQ(v[-24 * core.handle->chromaStride - 24], v[0]);
}

TEST(Vp6DecoderTest, InterFramesAddTheirResidualsToThePreviousFrame) {
  Core core;
  FrameLayout key;
  key.offsets = offsetsA;
  ASSERT_EQ(core.decode(writeFrame(key)), 0);
  FrameLayout inter;
  inter.key = false;
  inter.offsets = offsetsB;
  ASSERT_EQ(core.decode(writeFrame(inter)), 0);
  ASSERT_EQ(core.fetch(48, 32), 0);
  expectPicture(core.handle, 3, 2, [](int p, int bx, int by) {
    return clampSample(128 + offsetsA(p, bx, by) + offsetsB(p, bx, by));
  });
  // A second inter frame builds on the first.
  ASSERT_EQ(core.decode(writeFrame(inter)), 0);
  ASSERT_EQ(core.fetch(48, 32), 0);
  expectPicture(core.handle, 3, 2, [](int p, int bx, int by) {
    return clampSample(clampSample(128 + offsetsA(p, bx, by) + offsetsB(p, bx, by)) + offsetsB(p, bx, by));
  });
}

TEST(Vp6DecoderTest, HeadersGiveSizesAndFailAsTheyShould) {
  Core core;
  FrameLayout big;
  big.mbRows = 15;
  big.mbColumns = 20;
  const std::vector<uint8_t> frame = writeFrame(big);
  int32_t width = 0, height = 0;
  EXPECT_EQ(readVp6Header(core.handle, frame.data(), frame.size(), &width, &height), 0);
  EXPECT_EQ(width, 320);
  EXPECT_EQ(height, 240);

  struct Case {
    const char* name;
    FrameLayout layout;
  } failures[] = {{"inter first", {false}}, {"sub-version 9", {true, 2, 3, 9}}, {"no rows", {true, 0, 3}}};
  for (const Case& c : failures) {
    Core fresh;
    EXPECT_EQ(fresh.decode(writeFrame(c.layout)), kVp6ErrorFrame) << c.name;
    EXPECT_EQ(fresh.fetch(0, 0), kVp6ErrorFrame) << c.name;
  }
  // Interlaced frames are invalid too.
  std::vector<uint8_t> interlaced = writeFrame({});
  interlaced[1] |= 1;
  EXPECT_EQ(core.decode(interlaced), kVp6ErrorFrame);
}

TEST(Vp6DecoderTest, TheErrorFlagHoldsUntilAFrameDecodes) {
  Core core;
  ASSERT_EQ(core.decode(writeFrame({})), 0);
  EXPECT_EQ(core.fetch(48, 32), 0);
  EXPECT_EQ(core.fetch(49, 32), kVp6ErrorFrame) << "display larger than the picture";
  std::vector<uint8_t> bad = writeFrame({});
  bad[1] = 9 << 3;
  EXPECT_EQ(core.decode(bad), kVp6ErrorFrame);
  EXPECT_EQ(core.fetch(48, 32), kVp6ErrorFrame);
  EXPECT_EQ(core.decode(writeFrame({false})), 0) << "the buffers still follow the last key frame";
  EXPECT_EQ(core.fetch(48, 32), 0);
}

TEST(Vp6DecoderTest, BuffersAreRebuiltOnlyForANewSize) {
  Core core;
  VP6Decoder& decoder = *vp6DecoderOf(core.handle);
  ASSERT_EQ(core.decode(writeFrame({})), 0);
  EXPECT_EQ(vp6BufferBuilds(decoder), 1);
  ASSERT_EQ(core.decode(writeFrame({})), 0);
  ASSERT_EQ(core.decode(writeFrame({false})), 0);
  EXPECT_EQ(vp6BufferBuilds(decoder), 1);
  FrameLayout other;
  other.mbRows = 3;
  other.mbColumns = 2;
  other.offsets = offsetsB;
  ASSERT_EQ(core.decode(writeFrame(other)), 0);
  EXPECT_EQ(vp6BufferBuilds(decoder), 2);
  ASSERT_EQ(core.fetch(32, 48), 0);
  expectPicture(core.handle, 2, 3, [](int p, int bx, int by) { return 128 + offsetsB(p, bx, by); });
}

TEST(Vp6DecoderTest, TheShippedRecordFailsFramesThatNeedAbsentValues) {
  VideoCodecHandle* handle = createVp6Core();
  const std::vector<uint8_t> frame = writeFrame({});
  EXPECT_EQ(decodeVp6Frame(handle, frame.data(), frame.size()), kVp6ErrorFrame);
  EXPECT_EQ(getVp6Picture(handle, nullptr, 0, 0), kVp6ErrorFrame);
  destroyVp6Core(handle);
  EXPECT_EQ(destroyVp6Core(nullptr), 0);
}

TEST(Vp6DecoderTest, AFetchedPictureConvertsThroughTheTable) {
  Core core;
  FrameLayout layout;
  layout.offsets = offsetsA;
  ASSERT_EQ(core.decode(writeFrame(layout)), 0);
  std::vector<uint32_t> pixels(40 * 30);
  FrameOutput output{kFrameOutputArgb32, 40, 30, false, 40 * 4, reinterpret_cast<uint8_t*>(pixels.data())};
  ASSERT_EQ(getVp6Picture(core.handle, &output, 40, 30), 0);
  for (int y : {0, 13, 29}) {
    for (int x : {0, 17, 39}) {
      const uint32_t expected =
          yuvToArgb(*core.handle->table, uint8_t(128 + offsetsA(0, x / 8, y / 8)),
                    uint8_t(128 + offsetsA(1, x / 16, y / 16)), uint8_t(128 + offsetsA(2, x / 16, y / 16)));
      EXPECT_EQ(pixels[size_t(y * 40 + x)], expected) << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace media::vp6
