// The codec cores' colour conversion: the packed table against the
// conversion formula in floating point and against ffmpeg's conversion of
// the same planes, clamping, premultiplied alpha, the picture walk with its
// odd edges and bottom-up rows, and the fetches inside and outside the
// picture.
#include "media/video/VideoCodecHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "media/video/tests/YuvReference.h"

namespace media {
namespace {

// Checks the table-driven YUV to ARGB conversion and the pixel fetches of a codec handle on planes
// the tests own. TableHolder frees its table at the end of its scope, and CodecPicture points a
// handle at generated planes and answers the wanted pixel through yuvToArgb. The first two tests
// tie the conversion to outside references, a floating-point formula and ffmpeg. The later ones
// take yuvToArgb itself as the reference, so they check addressing, row order, alpha and bounds
// rather than colour.
struct TableHolder {
  YuvConversionTable* table = createYuvConversionTable();
  ~TableHolder() { destroyYuvConversionTable(table); }
};

// A picture of its own planes (any size, chroma rounded up) in a handle.
struct CodecPicture {
  // The initialisers follow the order of the members: cw must be set before u is sized, and u
  // before v. A 3 x 3 picture gets cw 2 and 2 * 2 = 4 samples in each chroma plane. The object
  // must not be copied, since handle points into it and holder frees the table in its destructor.
  CodecPicture(int32_t w, int32_t h, uint8_t seed = 0)
      : cw((w + 1) / 2), y(size_t(w * h)), u(size_t(cw * ((h + 1) / 2))), v(u.size()), a(y.size()) {
    // The steps 37, 53 and 71 are odd, so a byte value comes back only after 256 samples and a
    // read from a wrong nearby address shows up as a wrong colour.
    for (size_t i = 0; i < y.size(); ++i) y[i] = uint8_t(i * 37 + seed);
    for (size_t i = 0; i < u.size(); ++i)
      u[i] = uint8_t(i * 53 + 90 + seed), v[i] = uint8_t(i * 71 + 20 + seed);
    // Alpha stays unattached, so pictures are opaque until a test sets planes.a. Its stride is
    // already filled in below.
    planes = {y.data(), u.data(), v.data(), nullptr};
    handle.table = holder.table;
    handle.width = w;
    handle.height = h;
    handle.planes = &planes;
    handle.lumaStride = w;
    handle.chromaStride = cw;
    handle.alphaStride = w;
  }
  // Reads the vectors by width and cw, not the handle's planes and strides, so a test that
  // repoints the planes must keep the vectors in step. One chroma sample serves a 2 x 2 block: in
  // a 3 x 3 picture the pixel (2, 2) uses luma 8 and chroma 1 * 2 + 1 = 3.
  uint32_t expected(int32_t x, int32_t row) const {
    return yuvToArgb(*holder.table, y[size_t(row * handle.width + x)], u[size_t(row / 2 * cw + x / 2)],
                     v[size_t(row / 2 * cw + x / 2)]);
  }
  TableHolder holder;
  int32_t cw;
  std::vector<uint8_t> y, u, v, a;
  VideoPlanes planes;
  VideoCodecHandle handle;
};

// Shift 0 is blue, 8 green, 16 red and 24 alpha. The answer is signed so that two channels can be
// subtracted.
int channel(uint32_t argb, int shift) { return int(argb >> shift & 0xFF); }

// The conversion's formula in double precision, clamped.
uint32_t formulaArgb(int y, int u, int v) {
  // Stretches the 224 steps of video-range chroma to 255. With y 16, u 128 and v 255, cv is held
  // at 112 and red becomes 1.402 * 127.5, rounded to 179.
  const double scale = 255.0 / 224.0;
  const double yy = (std::clamp(y, 16, 235) - 16) * 255.0 / 219.0;
  const double cu = std::clamp(u - 128, -112, 112), cv = std::clamp(v - 128, -112, 112);
  // Rounds before clamping; the bounds are long because lround answers long and std::clamp takes a
  // single type.
  auto byte = [](double x) { return uint32_t(std::clamp(std::lround(x), 0L, 255L)); };
  const uint32_t r = byte(yy + 1.402 * scale * cv);
  const uint32_t g = byte(yy - 0.419198 * scale / 0.587 * cv - 0.202008 * scale / 0.587 * cu);
  const uint32_t b = byte(yy + 1.772 * scale * cu);
  return 0xFF000000u | r << 16 | g << 8 | b;
}

TEST(VideoCodecHandleTest, TablePixelsFollowTheFormulaAndClampEachChannel) {
  TableHolder h;
  ASSERT_NE(h.table, nullptr);
  EXPECT_EQ(yuvToArgb(*h.table, 16, 128, 128), 0xFF000000u);
  EXPECT_EQ(yuvToArgb(*h.table, 235, 128, 128), 0xFFFFFFFFu);
  EXPECT_EQ(yuvToArgb(*h.table, 0, 128, 128), 0xFF000000u);
  EXPECT_EQ(yuvToArgb(*h.table, 255, 128, 128), 0xFFFFFFFFu);
  int worst = 0;
  // 255 is a multiple of both 5 and 15, so the sweep reaches both ends of each range. Neutral
  // chroma, 128, is not among its steps and is covered by the fixed checks around it.
  for (int y = 0; y < 256; y += 5) {
    for (int u = 0; u < 256; u += 15) {
      for (int v = 0; v < 256; v += 15) {
        const uint32_t got = yuvToArgb(*h.table, uint8_t(y), uint8_t(u), uint8_t(v));
        const uint32_t want = formulaArgb(y, u, v);
        ASSERT_EQ(got >> 24, 0xFFu);
        for (int shift : {0, 8, 16})
          worst = std::max(worst, std::abs(channel(got, shift) - channel(want, shift)));
      }
    }
  }
  EXPECT_LE(worst, 1);
  // Saturated chroma: U moves only blue and green, V only red and green;
  // each clamps alone.
  for (int y : {16, 128, 235}) {
    SCOPED_TRACE(y);
    const uint32_t grey = yuvToArgb(*h.table, uint8_t(y), 128, 128);
    EXPECT_EQ(channel(yuvToArgb(*h.table, uint8_t(y), 255, 128), 16), channel(grey, 16));
    EXPECT_EQ(channel(yuvToArgb(*h.table, uint8_t(y), 0, 128), 16), channel(grey, 16));
    EXPECT_EQ(channel(yuvToArgb(*h.table, uint8_t(y), 128, 255), 0), channel(grey, 0));
    EXPECT_EQ(channel(yuvToArgb(*h.table, uint8_t(y), 128, 0), 0), channel(grey, 0));
  }
  // Sums past the range must stop at the channel's edge and not carry into the neighbour in the
  // packed pixel: blue here would be about 481, and the green of the last check about -135.
  EXPECT_EQ(channel(yuvToArgb(*h.table, 235, 255, 128), 0), 255);
  EXPECT_EQ(channel(yuvToArgb(*h.table, 16, 0, 128), 0), 0);
  EXPECT_EQ(channel(yuvToArgb(*h.table, 235, 128, 255), 16), 255);
  EXPECT_EQ(channel(yuvToArgb(*h.table, 16, 128, 0), 16), 0);
  EXPECT_EQ(channel(yuvToArgb(*h.table, 16, 255, 255), 8), 0);
}

TEST(VideoCodecHandleTest, PictureConversionMatchesFfmpeg) {
  TableHolder h;
  const int32_t w = 16, ht = 16;
  const std::pair<uint8_t, uint8_t> chroma[] = {{128, 128}, {60, 200}, {240, 16}, {16, 240}, {240, 240}};
  for (const auto& [u, v] : chroma) {
    SCOPED_TRACE(testing::Message() << "u " << int(u) << " v " << int(v));
    test::Planes planes(w, ht, u, v);
    // Luma within video range too: the table clamps it first, ffmpeg not.
    for (size_t i = 0; i < planes.y.size(); ++i) planes.y[i] = uint8_t(16 + i * 7 % 220);
    // Runs after the luma is rewritten, so that both converters see the same planes.
    const std::vector<uint8_t> expected = test::ffmpegBgra(planes);
    ASSERT_EQ(expected.size(), size_t(w * ht * 4));
    VideoPlanes p{planes.y.data(), planes.u.data(), planes.v.data(), nullptr};
    const VideoCodecHandle handle{nullptr, h.table, w, ht, &p, w, w / 2, 0};
    std::vector<uint32_t> pixels(size_t(w * ht));
    const FrameOutput out{kFrameOutputArgb32, w, ht, false, w * 4, reinterpret_cast<uint8_t*>(pixels.data())};
    ASSERT_EQ(convertCodecPicture(&handle, &out), 0);
    int worst = 0;
    // The reference bytes are in B, G, R, A order, so byte c matches the channel at shift 8 * c.
    // Alpha is not compared.
    for (size_t i = 0; i < pixels.size(); ++i)
      for (int c = 0; c < 3; ++c)
        worst = std::max(worst, std::abs(channel(pixels[i], 8 * c) - expected[4 * i + c]));
    EXPECT_LE(worst, 1);
  }
}

TEST(VideoCodecHandleTest, OddPicturesConvertEveryPixelTopDownAndBottomUp) {
  CodecPicture pic(3, 3);
  // The fill has alpha 0x12, which no opaque result can equal, so a pixel left unwritten fails the
  // comparison.
  std::vector<uint32_t> down(9, 0x12345678u), up(9, 0x12345678u);
  FrameOutput out{kFrameOutputArgb32, 3, 3, false, 12, reinterpret_cast<uint8_t*>(down.data())};
  ASSERT_EQ(convertCodecPicture(&pic.handle, &out), 0);
  out.bottomUp = true;
  out.pixels = reinterpret_cast<uint8_t*>(up.data());
  ASSERT_EQ(convertCodecPicture(&pic.handle, &out), 0);
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t x = 0; x < 3; ++x) {
      EXPECT_EQ(down[size_t(row * 3 + x)], pic.expected(x, row)) << x << "," << row;
      // Bottom-up output still takes the buffer's first byte as its pointer; picture row 0 lands
      // in buffer row 2.
      EXPECT_EQ(up[size_t((2 - row) * 3 + x)], pic.expected(x, row)) << x << "," << row;
    }
  }
  // Another format writes nothing; no output or no luma plane is no work.
  std::vector<uint32_t> untouched(9, 7);
  FrameOutput other{4, 3, 3, false, 12, reinterpret_cast<uint8_t*>(untouched.data())};
  EXPECT_EQ(convertCodecPicture(&pic.handle, &other), kVideoErrorFormat);
  EXPECT_EQ(untouched, std::vector<uint32_t>(9, 7));
  EXPECT_EQ(convertCodecPicture(&pic.handle, nullptr), 0);
  // The handle points at pic.planes, so this edit reaches it. The answer 0 is also that of a
  // successful conversion, so it does not tell a caller that pixels were written.
  pic.planes.y = nullptr;
  out.pixels = reinterpret_cast<uint8_t*>(untouched.data());
  EXPECT_EQ(convertCodecPicture(&pic.handle, &out), 0);
  EXPECT_EQ(untouched, std::vector<uint32_t>(9, 7));
}

TEST(VideoCodecHandleTest, AlphaPicturesArePremultiplied) {
  CodecPicture pic(4, 2);
  // Gives 0, 40, 80 and so on; the last, 280, wraps to 24.
  for (size_t i = 0; i < pic.a.size(); ++i) pic.a[i] = uint8_t(i * 40);  // 0 first
  // Chroma sample 0 is shared with pixels 0, 4 and 5. The later comparisons stay right because
  // expected() reads the same changed vectors.
  pic.y[1] = 235, pic.u[0] = 128, pic.v[0] = 128, pic.a[1] = 128;        // white at half alpha
  pic.planes.a = pic.a.data();
  std::vector<uint32_t> pixels(8);
  const FrameOutput out{kFrameOutputArgb32, 4, 2, false, 16, reinterpret_cast<uint8_t*>(pixels.data())};
  ASSERT_EQ(convertCodecPicture(&pic.handle, &out), 0);
  EXPECT_EQ(pixels[0], 0u);
  EXPECT_EQ(pixels[1], 0x80808080u);
  for (int32_t i = 2; i < 8; ++i) {
    const uint32_t opaque = pic.expected(i % 4, i / 4);
    const int a = pic.a[size_t(i)];
    EXPECT_EQ(channel(pixels[size_t(i)], 24), a);
    // The wanted colour is the smaller of alpha and the opaque channel, not their product: under
    // alpha 80 a channel of 200 becomes 80 and one of 50 stays 50.
    for (int shift : {0, 8, 16})
      EXPECT_EQ(channel(pixels[size_t(i)], shift), std::min(a, channel(opaque, shift)));
  }
}

TEST(VideoCodecHandleTest, FetchesInsideAndOutsideThePicture) {
  CodecPicture pic(6, 4);
  // Readable one past the right and bottom edges, as the cores' borders are.
  std::vector<uint8_t> y(7 * 5), uv(4 * 3);
  for (size_t i = 0; i < y.size(); ++i) y[i] = uint8_t(i * 37);
  for (size_t i = 0; i < uv.size(); ++i) uv[i] = uint8_t(i * 53 + 90);
  // Copies the inner 6 x 4 pixels into the tightly packed vectors that expected() reads; u and v
  // get equal bytes because one buffer serves both planes.
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t x = 0; x < 6; ++x) pic.y[size_t(row * 6 + x)] = y[size_t(row * 7 + x)];
  for (int32_t row = 0; row < 2; ++row)
    for (int32_t x = 0; x < 3; ++x)
      pic.u[size_t(row * 3 + x)] = pic.v[size_t(row * 3 + x)] = uv[size_t(row * 4 + x)];
  pic.planes = {y.data(), uv.data(), uv.data(), nullptr};
  // The strides must change together with the planes, or each row after the first would be read
  // from a shifted place.
  pic.handle.lumaStride = 7;
  pic.handle.chromaStride = 4;
  for (int32_t row = 0; row < 4; ++row) {
    for (int32_t x = 0; x < 6; ++x) {
      uint32_t argb = 0;
      uint16_t p555 = 1, p565 = 1;
      fetchPixelArgb(&pic.handle, x, row, &argb);
      fetchPixel16(&pic.handle, x, row, &p555, kFetchRgb555);
      fetchPixel16(&pic.handle, x, row, &p565, kFetchRgb565);
      const uint32_t want = pic.expected(x, row);
      EXPECT_EQ(argb, want);
      // Green is cut to five bits for both formats, so the lowest green bit in 565 is 0: a green
      // of 255 gives 31 << 6, not 63 << 5.
      const uint32_t r = want >> 19 & 31, g = want >> 11 & 31, b = want >> 3 & 31;
      EXPECT_EQ(p555, uint16_t(r << 10 | g << 5 | b));
      EXPECT_EQ(p565, uint16_t(r << 11 | g << 6 | b));
    }
    // Rows from an odd and an even column, 16.16 coordinates.
    for (int32_t x0 : {0, 1}) {
      uint32_t row32[6] = {};
      uint16_t row16[6] = {};
      // The fractions, a half across and a quarter down, must be dropped and not rounded. The
      // count stops one column short of the right edge: from column 1 it reads columns 1 to 4.
      fetchRowArgb(&pic.handle, x0 << 16 | 0x8000, row << 16 | 0x4000, 6 - x0 - 1, row32);
      fetchRow16(&pic.handle, x0 << 16, row << 16, 6 - x0 - 1, row16, kFetchRgb555);
      for (int32_t i = 0; i < 6 - x0 - 1; ++i) {
        EXPECT_EQ(row32[i], pic.expected(x0 + i, row));
        uint16_t single = 0;
        fetchPixel16(&pic.handle, x0 + i, row, &single, kFetchRgb555);
        EXPECT_EQ(row16[i], single);
      }
    }
  }
  // Outside: opaque black, or 0 in 16 bits, the whole row.
  struct Outside {
    int32_t x, y, count;
  };
  // Column 7 and row 5 lie beyond the extra column and row that single fetches serve. Four pixels
  // from column 3 reach column 6, and then the columns inside the picture turn black as well.
  for (const Outside& o : {Outside{7, 0, 1}, Outside{0, 5, 1}, Outside{-1, 0, 1}, Outside{3, 0, 4}}) {
    SCOPED_TRACE(testing::Message() << o.x << "," << o.y << " x" << o.count);
    uint32_t row32[4] = {1, 1, 1, 1};
    uint16_t row16[4] = {1, 1, 1, 1};
    // Multiplied instead of shifted because x can be -1, and shifting a negative value left is
    // undefined before C++20.
    fetchRowArgb(&pic.handle, o.x * 65536, o.y * 65536, o.count, row32);
    fetchRow16(&pic.handle, o.x * 65536, o.y * 65536, o.count, row16, kFetchRgb565);
    for (int32_t i = 0; i < o.count; ++i) {
      EXPECT_EQ(row32[i], 0xFF000000u);
      EXPECT_EQ(row16[i], 0);
    }
    // The longer span starts at a pixel inside the picture, which a single fetch would serve, so
    // it has no black answer to check.
    if (o.count != 1) continue;
    uint32_t argb = 1;
    uint16_t p16 = 1;
    fetchPixelArgb(&pic.handle, o.x, o.y, &argb);
    fetchPixel16(&pic.handle, o.x, o.y, &p16, kFetchRgb565);
    EXPECT_EQ(argb, 0xFF000000u);
    EXPECT_EQ(p16, 0);
  }
  // The column and row just past the picture are served.
  uint32_t edge = 0;
  // Column 6 of row 4 is the last sample of each buffer, luma 34 of 0 to 34 and chroma 11 of 0 to
  // 11. The packed vectors behind expected() do not hold it.
  fetchPixelArgb(&pic.handle, 6, 4, &edge);
  EXPECT_EQ(edge, yuvToArgb(*pic.holder.table, y[4 * 7 + 6], uv[2 * 4 + 3], uv[2 * 4 + 3]));
  uint32_t none = 1;
  fetchPixelArgb(nullptr, 0, 0, &none);
  EXPECT_EQ(none, 0xFF000000u);
}

}  // namespace
}  // namespace media
