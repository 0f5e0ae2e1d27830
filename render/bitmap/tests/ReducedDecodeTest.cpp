// Reduced decoding from a character's tag: lossless tags of every format at
// 1/2, 1/4 and 1/8 equal halving the full image, without the full image
// being decoded; sizes that disagree with the level, truncated data and PNG
// data in a JPEG tag are refused; JPEG tags reach the core's decoder, and
// their alpha planes are averaged per block.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "render/bitmap/SBitmapCore.h"
#include "render/bitmap/tests/BitmapTestPixels.h"

namespace render::test {
namespace {

// Builds image tags byte by byte and checks what a smaller mip level decodes from them.
// losslessTag and jpegTag write the tags, reference() computes the wanted pixels by halving the
// full image, and FakeJpeg stands in for the JPEG decoder and records its calls. A core is given
// its format and size by hand, and its levels come from getMipLevel. The first test reaches the
// decoding through lockBits, while the others call decodeReduced to see whether it accepts the
// tag. On a refusal the level must be left without bits.
void put(std::vector<uint8_t>& out, uint32_t value, int bytes) {
  // Lowest byte first: put(out, 300, 2) appends 0x2C and then 0x01.
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
}

// The 0xAARRGGBB of pixel (x, y) of the test images, and its tag bytes.
uint32_t pixelOf(int32_t format, bool alpha, int32_t x, int32_t y) {
  // Depends on the position alone, so the tag writer and the reference arrive at the same pixel
  // independently.
  const uint32_t seed = uint32_t(x * 41 + y * 23 + x * y);
  if (format == kBitmap8Bit) return seed % 5;  // a palette index
  if (format == kBitmapRGB555) return seed * 2654435761u >> 17 & 0x7fff;
  const uint32_t a = alpha ? (seed * 9) & 0xff : 0xff;
  // The remainder by a + 1 keeps every colour channel at or below alpha, as premultiplied pixels
  // need. With alpha 0 all channels become 0.
  return a << 24 | ((seed * 7) % (a + 1)) << 16 | ((seed * 3) % (a + 1)) << 8 | (seed % (a + 1));
}

// Entry 3 is the one translucent colour, so it is where tag 36, which stores alpha, differs from
// tag 20, which does not.
const uint32_t kPalette[5] = {0xff000000, 0xffff0000, 0xff00ff00, 0x800000ff, 0xffffffff};

// A lossless tag (20, or 36 with alpha) of a w x h image of the format.
std::vector<uint8_t> losslessTag(int32_t format, bool alpha, int32_t w, int32_t h, int32_t claimedWidth) {
  std::vector<uint8_t> raw;
  // The palette goes in front of the pixels, inside the compressed data: three bytes a colour, or
  // four with alpha last.
  if (format == kBitmap8Bit)
    for (uint32_t c : kPalette) {
      raw.push_back(uint8_t(c >> 16)), raw.push_back(uint8_t(c >> 8)), raw.push_back(uint8_t(c));
      if (alpha) raw.push_back(uint8_t(c >> 24));
    }
  const int32_t rowBytes = int32_t(bitmapRowBytes(format, w, false));
  for (int32_t y = 0; y < h; ++y) {
    const size_t start = raw.size();
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t p = pixelOf(format, alpha, x, y);
      if (format == kBitmap8Bit) raw.push_back(uint8_t(p));
      if (format == kBitmapRGB555) raw.push_back(uint8_t(p >> 8)), raw.push_back(uint8_t(p));
      if (format == kBitmap32Bit)
        for (int s = 24; s >= 0; s -= 8) raw.push_back(uint8_t(p >> s));  // big-endian ARGB
    }
    // Pads the row with zeros to the stride that bitmapRowBytes gives.
    raw.resize(start + size_t(rowBytes), 0);
  }
  // compressBound gives room for the worst case. compress then replaces packedLength with the size
  // it used, and the buffer is cut to that.
  std::vector<uint8_t> packed(compressBound(uLong(raw.size())));
  uLongf packedLength = uLongf(packed.size());
  compress(packed.data(), &packedLength, raw.data(), uLong(raw.size()));
  packed.resize(packedLength);
  std::vector<uint8_t> body;
  put(body, 1, 2);
  put(body, uint32_t(format), 1);
  // The claimed width is separate from the real one, so that a test can make a header that
  // disagrees with the level.
  put(body, uint32_t(claimedWidth), 2);
  put(body, uint32_t(h), 2);
  // The field holds the number of colours less one: 4 for the five entries.
  if (format == kBitmap8Bit) put(body, 4, 1);
  body.insert(body.end(), packed.begin(), packed.end());
  std::vector<uint8_t> tag;
  // The tag code sits above six length bits. With all six set, a 4-byte length follows: tag 20
  // gives 20 * 64 + 63 = 0x053F, stored as 3F 05.
  put(tag, uint32_t((alpha ? 36 : 20) << 6 | 0x3f), 2);
  put(tag, uint32_t(body.size()), 4);
  tag.insert(tag.end(), body.begin(), body.end());
  return tag;
}

// The full image as 0xAARRGGBB, halved `halvings` times.
std::vector<uint32_t> reference(int32_t format, bool alpha, int32_t w, int32_t h, int halvings) {
  std::vector<uint32_t> img;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t p = pixelOf(format, alpha, x, y);
      if (format == kBitmap8Bit) p = alpha ? kPalette[p] : kPalette[p] | 0xff000000;  // tag 20: no alpha
      if (format == kBitmapRGB555) {
        // Five bits widen to 8 * v + 7, so 1 becomes 15 and 31 becomes 255. Three values are
        // exceptions: 0 stays 0, 12 gives 95 and not 103, and 28 gives 223 and not 231.
        const auto e = [](uint32_t v) { return v == 12 ? 95u : v == 28 ? 223u : v == 0 ? 0u : 8 * v + 7; };
        p = 0xff000000 | e(p >> 10 & 31) << 16 | e(p >> 5 & 31) << 8 | e(p & 31);
      }
      img.push_back(p);
    }
  // The sizes are halved after the body, so inside it w is still the row length of img.
  for (; halvings > 0; --halvings, w /= 2, h /= 2) {
    std::vector<uint32_t> half;
    // The division drops an odd last row or column, just as it does the size for the next pass.
    for (int32_t y = 0; y < h / 2; ++y)
      for (int32_t x = 0; x < w / 2; ++x)
        half.push_back(averageOfFour(img[size_t(2 * y) * w + 2 * x], img[size_t(2 * y) * w + 2 * x + 1],
                                     img[size_t(2 * y + 1) * w + 2 * x],
                                     img[size_t(2 * y + 1) * w + 2 * x + 1]));
    img = half;
  }
  return img;
}

TEST(ReducedDecodeTest, LosslessLevelsEqualHalvingTheFullImage) {
  struct Case {
    int32_t format;
    bool alpha;
    int32_t size;
    int halvings;
  };
  // Each size divides evenly at every halving: 12 goes to 6 and 3, 16 to 8, 4 and 2, and 10 to 5.
  const Case cases[] = {{kBitmap8Bit, false, 12, 2},
                        {kBitmap8Bit, true, 8, 1},
                        {kBitmapRGB555, false, 16, 3},
                        {kBitmap32Bit, false, 8, 2},
                        {kBitmap32Bit, true, 10, 1}};
  for (const Case& c : cases) {
    const std::vector<uint8_t> tag = losslessTag(c.format, c.alpha, c.size, c.size, c.size);
    SBitmapCore full(nullptr, tag.data(), int32_t(tag.size()));
    // The size is set by hand, so getMipLevel can work out the level sizes before anything is
    // decoded.
    full.format = c.format, full.width = full.height = c.size;
    SBitmapCore* level = &full;
    for (int i = 0; i < c.halvings; ++i) level = level->getMipLevel(nullptr);
    ASSERT_NE(level, nullptr);
    // The level has no pixels until it is locked.
    level->lockBits();
    ASSERT_NE(level->publishedBits, nullptr) << c.format;
    EXPECT_EQ(full.bits, nullptr);  // the full image was never decoded
    EXPECT_EQ(level->hasAlpha, c.alpha);
    const std::vector<uint32_t> expected = reference(c.format, c.alpha, c.size, c.size, c.halvings);
    for (int32_t y = 0; y < level->height; ++y)
      for (int32_t x = 0; x < level->width; ++x) {
        uint32_t got;
        // Steps by the level's own rowBytes, which need not be width * 4. memcpy reads the word
        // without an alignment or aliasing problem.
        std::memcpy(&got, level->bits + int64_t(y) * level->rowBytes + 4 * x, 4);
        ASSERT_EQ(got, expected[size_t(y) * level->width + x]) << c.format << " at " << x << "," << y;
      }
    level->unlockBits();
  }
}

// Fills the level with one colour, so what the tests see beyond that comes from the code around
// the decoder.
struct FakeJpeg final : BitmapReducedDecoder {
  bool decodeJpegReduced(SBitmapCore& level, const uint8_t* data, int32_t length, int32_t factor) override {
    // Recorded before the allocation, so a call counts even if it then fails.
    calls.push_back({data[0], length, factor});
    if (!level.allocateBits(kBitmap32Bit, level.width, level.height, nullptr, true, false)) return false;
    for (int32_t y = 0; y < level.height; ++y)
      for (int32_t x = 0; x < level.width; ++x)
        std::memcpy(level.bits + y * level.rowBytes + 4 * x, &colour, 4);
    return true;
  }
  // Opaque, with three different channels, so the alpha test can see each one lowered separately.
  uint32_t colour = 0xffc08040;
  // The first byte and the length show that the decoder got the image alone, without the tag's
  // fields or alpha data.
  struct Call {
    uint8_t first;
    int32_t length, factor;
  };
  std::vector<Call> calls;
};

std::vector<uint8_t> jpegTag(int32_t tag, std::vector<uint8_t> image, int32_t alphaBytes,
                             const std::vector<uint8_t>& alphaPlane = {}) {
  std::vector<uint8_t> body;
  put(body, 1, 2);
  // Tag 21 has no length field, and its image runs to the end of the body. The other tags need
  // one, because alpha data may follow.
  if (tag != 21) put(body, uint32_t(image.size()), 4);
  if (tag == 90) put(body, 0, 2);
  body.insert(body.end(), image.begin(), image.end());
  // Zero bytes do not form a valid zlib header, so they act as a broken alpha plane.
  body.insert(body.end(), size_t(alphaBytes), 0);
  body.insert(body.end(), alphaPlane.begin(), alphaPlane.end());
  std::vector<uint8_t> out;
  put(out, uint32_t(tag << 6 | 0x3f), 2);
  put(out, uint32_t(body.size()), 4);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

TEST(ReducedDecodeTest, RefusalsLeaveTheLevelToHalvingAndJpegGoesToTheDecoder) {
  const std::vector<uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xd9};
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0};
  std::vector<uint8_t> truncated = losslessTag(kBitmap32Bit, false, 8, 8, 8);
  // Takes off the 4-byte zlib checksum and the last 2 bytes of compressed data.
  truncated.resize(truncated.size() - 6);
  // The 6 header bytes are not part of the length. One byte is written and the other three are
  // cleared, so this suits bodies under 256 bytes.
  truncated[2] = uint8_t(truncated.size() - 6);  // a consistent tag length over short zlib data
  truncated[3] = truncated[4] = truncated[5] = 0;
  struct Case {
    const char* what;
    std::vector<uint8_t> tag;
    bool decoded;
    int jpegCalls;
  };
  // The alpha failures still expect one call, since the image is decoded before its alpha. The
  // last case reads as tag code 64 with a long length announced but no bytes to hold it.
  const Case cases[] = {
      {"lossless", losslessTag(kBitmap32Bit, false, 8, 8, 8), true, 0},
      {"width disagrees", losslessTag(kBitmap32Bit, false, 8, 8, 200), false, 0},
      {"short zlib data", truncated, false, 0},
      {"jpeg", jpegTag(21, jpeg, 0), true, 1},
      {"jpeg with deblocking", jpegTag(90, jpeg, 0), true, 1},
      {"png in a jpeg tag", jpegTag(21, png, 0), false, 0},
      {"jpeg with a broken alpha plane", jpegTag(35, jpeg, 5), false, 1},
      {"jpeg without its alpha plane", jpegTag(35, jpeg, 0), false, 1},
      {"unknown tag", {0x3f << 0, 0x10}, false, 0},
  };
  for (const Case& c : cases) {
    FakeJpeg decoder;
    SBitmapCore full(nullptr, c.tag.data(), int32_t(c.tag.size()));
    full.format = kBitmap32Bit, full.width = full.height = 8;
    full.reducedDecoder = &decoder;
    // Two steps down from 8 x 8 give the 2 x 2 level that factor 4 stands for.
    SBitmapCore* level = full.getMipLevel(nullptr)->getMipLevel(nullptr);
    EXPECT_EQ(SBitmapCore::decodeReduced(*level, full, 4), c.decoded) << c.what;
    // Also covers the broken alpha cases, where the decoder had allocated the bits and they have
    // to be gone after the refusal.
    EXPECT_EQ(level->bits != nullptr, c.decoded) << c.what;
    // An ASSERT, because the lines below read calls[0].
    ASSERT_EQ(decoder.calls.size(), size_t(c.jpegCalls)) << c.what;
    if (c.jpegCalls != 0) {
      EXPECT_EQ(decoder.calls[0].first, 0xff);
      EXPECT_EQ(decoder.calls[0].length, 4);
      EXPECT_EQ(decoder.calls[0].factor, 4);
    }
  }
}

std::vector<uint8_t> compressed(const std::vector<uint8_t>& raw) {
  // Holds the room available going in and the compressed size coming out.
  uLongf size = compressBound(uLong(raw.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

// The alpha plane of a JPEG tag: each level pixel takes the mean alpha of
// its block and its colour is lowered under it; a short plane is refused.
TEST(ReducedDecodeTest, JpegAlphaPlanesAreAveragedPerBlock) {
  const std::vector<uint8_t> jpeg = {0xff, 0xd8, 0xff, 0xd9};
  std::vector<uint8_t> plane(8 * 8);
  // 37 is odd, so the 64 values all differ and a block that reads the wrong bytes is likely to get
  // another mean.
  for (int32_t i = 0; i < 64; ++i) plane[size_t(i)] = uint8_t((i * 37) & 0xff);
  const std::vector<uint8_t> zplane = compressed(plane);
  // Valid zlib data that simply ends early, unlike the broken stream in the test above.
  std::vector<uint8_t> shortPlane = compressed(std::vector<uint8_t>(plane.begin(), plane.begin() + 40));
  for (int32_t factor : {2, 4, 8}) {
    for (int32_t tag : {35, 90}) {
      for (bool whole : {true, false}) {
        const std::vector<uint8_t> bytes = jpegTag(tag, jpeg, 0, whole ? zplane : shortPlane);
        FakeJpeg decoder;
        SBitmapCore full(nullptr, bytes.data(), int32_t(bytes.size()));
        full.format = kBitmap32Bit, full.width = full.height = 8;
        full.reducedDecoder = &decoder;
        SBitmapCore* level = full.getMipLevel(nullptr);
        // One step is taken already, and each doubling adds another: none more for factor 2, one
        // for 4 and two for 8.
        for (int32_t f = 2; f < factor; f *= 2) level = level->getMipLevel(nullptr);
        const bool decoded = SBitmapCore::decodeReduced(*level, full, factor);
        // A plane of 40 bytes covers 5 of the 8 rows: every level is refused.
        EXPECT_EQ(decoded, whole) << factor << " " << tag;
        if (!decoded) {
          EXPECT_EQ(level->bits, nullptr);
          continue;
        }
        EXPECT_TRUE(level->hasAlpha);
        for (int32_t y = 0; y < 8 / factor; ++y)
          for (int32_t x = 0; x < 8 / factor; ++x) {
            uint32_t sum = 0;
            for (int32_t r = 0; r < factor; ++r)
              for (int32_t c = 0; c < factor; ++c)
                sum += plane[size_t((y * factor + r) * 8 + x * factor + c)];
            // The mean is truncated. At factor 2 the first block holds 0, 37, 40 and 77, and 154 /
            // 4 gives 38.
            const uint32_t a = sum / uint32_t(factor * factor);
            // Each channel of the decoder's colour is capped at the alpha. With alpha 38 all of
            // them are capped, and the pixel is 0x26262626.
            const uint32_t want =
                a << 24 | std::min(0xc0u, a) << 16 | std::min(0x80u, a) << 8 | std::min(0x40u, a);
            uint32_t got;
            std::memcpy(&got, level->bits + y * level->rowBytes + 4 * x, 4);
            EXPECT_EQ(got, want) << factor << " " << tag << " " << x << "," << y;
          }
      }
    }
  }
  // Tag 90 without data after the image keeps the decoder's opaque pixels.
  const std::vector<uint8_t> bytes = jpegTag(90, jpeg, 0);
  FakeJpeg decoder;
  SBitmapCore full(nullptr, bytes.data(), int32_t(bytes.size()));
  full.format = kBitmap32Bit, full.width = full.height = 8;
  full.reducedDecoder = &decoder;
  SBitmapCore* level = full.getMipLevel(nullptr);
  // Tag 35 is refused in the same situation; for tag 90 the alpha plane is optional.
  ASSERT_TRUE(SBitmapCore::decodeReduced(*level, full, 2));
  EXPECT_FALSE(level->hasAlpha);
}

}  // namespace
}  // namespace render::test
