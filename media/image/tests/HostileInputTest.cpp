// Hostile inputs for all three decoders: every truncation of each fixture,
// sizes patched to 0, 65535 and 2^31 - 1, decompression and scan bombs and
// seeded byte flips. They must end cleanly (the address sanitizer build
// checks every read and write) with bounded memory; where a result is
// defined it is checked too.
#include <gtest/gtest.h>

#include "media/image/tests/DecodeImageBytes.h"
#include "media/image/tests/GifTestSupport.h"
#include "media/image/tests/JpegTestSupport.h"
#include "media/image/tests/PngTestSupport.h"

namespace media::test {
namespace {

using namespace media::test;

struct Fixture {
  const char* name;
  ImageKind kind;
  Bytes data;
};

Bytes gifFixture() {
  Bytes data;
  putHeader(data, "GIF89a", 19, 13, 16, 3);
  putGraphicControl(data, 4, 5);
  GifImage image{2, 1, 17, 12, true, 32, {}};
  for (int32_t i = 0; i < 17 * 12; ++i) image.pixels.push_back(uint8_t(i * 7 % 32));
  putImage(data, image, 5);
  data.push_back(0x3b);
  return data;
}

Bytes pngFixture(uint8_t colorType, uint8_t depth, uint8_t interlace, std::vector<Bytes> chunks) {
  PngLayout layout{9, 7, depth, colorType, interlace, std::move(chunks), {}, 3};
  const size_t rowBytes = (9 * depth * (colorType == 6 ? 4 : 1) + 7) / 8;
  // Enough raw bytes for any pass layout; the excess is what a file that
  // inflates past its rows carries.
  for (size_t i = 0; i < 2 * 7 * (rowBytes + 1); ++i)
    layout.raw.push_back(uint8_t(i % 5 == 0 ? i % 4 : i * 29));
  return pngFile(layout);
}

const std::vector<Fixture>& fixtures() {
  static const std::vector<Fixture> all = [] {
    std::vector<Fixture> made;
    ScratchFolder folder;
    folder.run("convert -size 24x20 -seed 5 plasma:fractal -depth 8 a.ppm");
    for (const char* options : {"-quality 80", "-progressive -quality 60", "-grayscale -restart 1"}) {
      folder.run(std::string("cjpeg ") + options + " a.ppm > a.jpg");
      made.push_back({options, ImageKind::kJpeg, folder.read("a.jpg")});
    }
    made.push_back({"deblocked", ImageKind::kJpeg, withDeblockingSegment(made[0].data, 0, 0, 0x200)});
    made.push_back({"gif", ImageKind::kGif, gifFixture()});
    made.push_back({"png rgba interlaced", ImageKind::kPng, pngFixture(6, 8, 1, {})});
    made.push_back({"png palette", ImageKind::kPng,
                    pngFixture(3, 2, 0, {pngChunk("PLTE", Bytes(9, 200)), pngChunk("tRNS", {1, 2})})});
    return made;
  }();
  return all;
}

TEST(HostileInputTest, EveryTruncationEndsCleanly) {
  const MoviePlayer player;
  for (const Fixture& f : fixtures()) {
    EXPECT_TRUE(decodeImageBytes(f.kind, f.data, player)) << f.name;
    for (size_t length = 0; length < f.data.size(); ++length)
      decodeImageBytes(f.kind, std::span<const uint8_t>(f.data).first(length), player);
  }
}

void patchBigEndian(Bytes& data, size_t at, uint32_t value, size_t width) {
  for (size_t i = 0; i < width; ++i) data[at + i] = uint8_t(value >> (8 * (width - 1 - i)));
}

TEST(HostileInputTest, PatchedSizesEndCleanly) {
  const MoviePlayer moviePlayer;
  const AnySizePlayer anySize;
  for (const Fixture& f : fixtures()) {
    for (const uint32_t size : {0u, 65535u, 0x7fffffffu}) {
      for (int32_t field = 0; field < 2; ++field) {
        Bytes data = f.data;
        switch (f.kind) {
          case ImageKind::kJpeg:
            patchBigEndian(data, jpegFrameSizeOffset(data) + 2 * field, size, 2);
            break;
          case ImageKind::kGif:
            // The screen's side, then the image's (little-endian words).
            for (size_t at : {size_t(6 + 2 * field), size_t(13 + 48 + 8 + 5 + 2 * field)})
              data[at] = uint8_t(size), data[at + 1] = uint8_t(size >> 8);
            break;
          case ImageKind::kPng:
            patchBigEndian(data, 16 + 4 * field, size, 4);
            patchBigEndian(data, 29, uint32_t(crc32(0, &data[12], 17)), 4);
            break;
        }
        for (const ImagePlayer* player :
             {static_cast<const ImagePlayer*>(&moviePlayer), static_cast<const ImagePlayer*>(&anySize)}) {
          const bool made = decodeImageBytes(f.kind, data, *player);
          // No side of 0 makes pixels; 2^31 - 1 (65535 in the 16-bit fields of
          // JPEG and GIF) is beyond every byte limit except a GIF screen's.
          if (size == 0 || (size == 0x7fffffff && f.kind != ImageKind::kGif)) {
            EXPECT_FALSE(made) << f.name << " " << size;
          }
        }
      }
    }
  }
}

TEST(HostileInputTest, BombsStayBounded) {
  const MoviePlayer player;
  // A 1 x 1 PNG whose data inflates to 16 MB.
  PngLayout layout{1, 1, 8, 0, 0, {}, Bytes(16 << 20, 0)};
  layout.raw[1] = 42;
  const Bytes inflating = pngFile(layout);
  EXPECT_LT(inflating.size(), 100000u);
  render::SBitmapCore bitmap;
  PNGReader reader(inflating, &bitmap, player);
  ASSERT_TRUE(reader.readHeader());
  reader.decode();
  ASSERT_NE(bitmap.bits, nullptr);
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(bitmap.bits), 0xff2a2a2au);

  // A progressive JPEG that repeats its last scan thousands of times.
  const Bytes& progressive = fixtures()[1].data;
  const std::vector<JpegSegment> segments = jpegSegments(progressive);
  size_t lastScan = segments.back().start;
  for (size_t i = lastScan; i + 1 < progressive.size(); ++i)
    if (progressive[i] == 0xff && progressive[i + 1] == 0xda) lastScan = i;
  Bytes scans(progressive.begin(), progressive.end() - 2);
  for (int32_t i = 0; i < 5000; ++i)
    scans.insert(scans.end(), progressive.begin() + lastScan, progressive.end() - 2);
  scans.insert(scans.end(), {0xff, 0xd9});
  const JpegResult result = decodeJpeg(scans);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.corrupt, 0);

  // A GIF image of 65535 x 65535 in a 4 x 4 screen runs out of data.
  Bytes huge;
  putHeader(huge, "GIF89a", 4, 4, 4);
  putImage(huge, {0, 0, 65535, 65535, false, 0, Bytes(64, 1)}, 2);
  GIFReader gif(huge, &bitmap, player);
  ASSERT_TRUE(gif.readHeader());
  EXPECT_FALSE(gif.decodeFirstImage());
}

TEST(HostileInputTest, SeededByteFlipsEndCleanly) {
  const MoviePlayer player;
  uint32_t state = 12345;
  const auto next = [&state] { return state = state * 1664525u + 1013904223u; };
  for (const Fixture& f : fixtures()) {
    for (int32_t variant = 0; variant < 300; ++variant) {
      Bytes data = f.data;
      for (uint32_t flips = 1 + next() % 4; flips > 0; --flips)
        data[next() % data.size()] ^= uint8_t(1 + next() % 255);
      decodeImageBytes(f.kind, data, player);
    }
  }
}

}  // namespace
}  // namespace media::test
