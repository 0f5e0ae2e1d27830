// JPEGDecoder against djpeg (the same library's reference front end) pixel
// for pixel, CMYK against ImageMagick's samples, abbreviated streams with a
// shared tables decoder, the deblocking filter and the corrupt flag.
#include "media/image/JPEGDecoder.h"

#include <gtest/gtest.h>

#include <deque>

#include "media/image/JPEGDeblock.h"
#include "media/image/tests/JpegTestSupport.h"

namespace media::test {
namespace {

using namespace media::test;

class JPEGDecoderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = new ScratchFolder();
    s_folder->run("convert -size 100x100 -seed 7 plasma:fractal -depth 8 a.ppm");
    s_folder->run("convert a.ppm -flop -roll +13+5 b.ppm");
  }
  static void TearDownTestSuite() {
    delete s_folder;
    s_folder = nullptr;
  }
  // cjpeg's stream of a source with the given options.
  static Bytes cjpeg(const std::string& options, const std::string& source = "a.ppm") {
    s_folder->run("cjpeg " + options + " " + source + " > out.jpg");
    return s_folder->read("out.jpg");
  }
  static Picture djpeg(const Bytes& data, const std::string& options = "") {
    s_folder->write("in.jpg", data);
    s_folder->run("djpeg -pnm " + options + " in.jpg > out.pnm");
    return readPnm(s_folder->read("out.pnm"));
  }
  static inline ScratchFolder* s_folder = nullptr;
};

TEST_F(JPEGDecoderTest, DecodesLikeDjpeg) {
  struct Case {
    const char* name;
    const char* cjpegOptions;
    int32_t scale;
    int32_t side;
  };
  const Case cases[] = {
      {"baseline", "-quality 85", 1, 100},
      {"progressive", "-progressive", 1, 100},
      {"grey", "-grayscale", 1, 100},
      {"unsubsampled", "-sample 1x1 -quality 95", 1, 100},
      {"restart intervals", "-restart 1", 1, 100},
      {"eighth", "-quality 85", 8, 13},
      {"quarter progressive", "-progressive", 4, 25},
      {"half grey", "-grayscale", 2, 50},
  };
  for (const Case& c : cases) {
    const Bytes data = cjpeg(c.cjpegOptions);
    const JpegResult result = decodeJpeg(data, c.scale);
    EXPECT_TRUE(result.ok) << c.name;
    EXPECT_EQ(result.picture.width, c.side) << c.name;
    expectSamePicture(result.picture, djpeg(data, "-scale 1/" + std::to_string(c.scale)), c.name);
  }
}

// A bitmap that already has storage keeps its size: the image's rows land
// in its top left corner, cut to it, and the rest of it stays as it was.
TEST_F(JPEGDecoderTest, DecodesIntoStorageOfAnotherSize) {
  for (const char* options : {"-quality 85", "-grayscale"}) {
    const Bytes data = cjpeg(options);
    const Picture expected = djpeg(data);
    for (const auto& [width, height] : {std::pair{60, 120}, std::pair{130, 50}}) {
      const MoviePlayer player;
      MemoryByteSource source(data);
      JPEGDecoder decoder(player);
      ASSERT_TRUE(decoder.open(source));
      render::SBitmapCore bitmap;
      ASSERT_TRUE(bitmap.allocateBits(render::kBitmap32Bit, width, height, nullptr, false, false));
      uint8_t corrupt = 0;
      EXPECT_TRUE(decoder.decode(bitmap, &corrupt, 0, 1)) << options;
      const Picture actual = picture32(bitmap);
      for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
          const uint32_t want = x < 100 && y < 100 ? expected.pixels[size_t(y) * 100 + x] : 0;
          ASSERT_EQ(actual.pixels[size_t(y) * width + x], want)
              << options << ", " << width << " x " << height << " at (" << x << ", " << y << ")";
        }
      }
    }
  }
}

TEST_F(JPEGDecoderTest, CmykScalesEachInkByBlack) {
  s_folder->run(
      "convert a.ppm -colorspace CMYK -quality 90 cmyk.jpg && convert cmyk.jpg -depth 8 cmyk:cmyk.raw");
  const JpegResult result = decodeJpeg(s_folder->read("cmyk.jpg"));
  ASSERT_TRUE(result.ok);
  // ImageMagick gives plain ink values; the stream holds them inverted, as
  // the library delivers them to the decoder. The stream's standard APP14 segment
  // says YCCK: the colours only come out right when the library still reads
  // it beside the decoder's own APP14 segments.
  const Bytes inks = s_folder->read("cmyk.raw");
  ASSERT_EQ(inks.size(), 4u * 100 * 100);
  Picture expected{100, 100, {}};
  auto m = [](uint32_t a, uint32_t k) { return (a * k + 1 + ((a * k) >> 8)) >> 8; };
  for (size_t i = 0; i < inks.size(); i += 4) {
    const uint32_t c = 255 - inks[i], mg = 255 - inks[i + 1], y = 255 - inks[i + 2], k = 255 - inks[i + 3];
    expected.pixels.push_back(0xff000000u | m(c, k) << 16 | m(mg, k) << 8 | m(y, k));
  }
  expectSamePicture(result.picture, expected, "cmyk");
  // Four components are never deblocked, whatever the caller asks.
  expectSamePicture(decodeJpeg(s_folder->read("cmyk.jpg"), 1, 0x100).picture, expected,
                    "cmyk, deblocking asked");
}

TEST_F(JPEGDecoderTest, ALeadingEoiIsSkipped) {
  const Bytes data = cjpeg("-quality 80");
  Bytes prefixed = {0xff, 0xd9};
  prefixed.insert(prefixed.end(), data.begin(), data.end());
  const JpegResult result = decodeJpeg(prefixed);
  EXPECT_TRUE(result.ok);
  expectSamePicture(result.picture, djpeg(data), "FF D9 prefix");
}

TEST_F(JPEGDecoderTest, OneTablesDecoderServesSeveralImages) {
  const Bytes first = cjpeg("-quality 70"), second = cjpeg("-quality 70", "b.ppm");
  const AbbreviatedJpeg a = abbreviate(first), b = abbreviate(second);
  ASSERT_EQ(a.tables, b.tables);

  const MoviePlayer player;
  MemoryByteSource tables(a.tables);
  JPEGDecoder decoder(player);
  ASSERT_TRUE(decoder.open(tables));
  EXPECT_EQ(decoder.imageWidth(), 0);
  const std::pair<const Bytes*, const Bytes*> images[] = {
      {&a.image, &first}, {&b.image, &second}, {&a.image, &first}};
  for (const auto& [image, full] : images) {
    MemoryByteSource input(*image);
    decoder.setInput(input);
    render::SBitmapCore bitmap;
    uint8_t corrupt = 9;
    EXPECT_TRUE(decoder.decode(bitmap, &corrupt, 0, 1));
    EXPECT_EQ(corrupt, 0);
    expectSamePicture(picture32(bitmap), djpeg(*full), "abbreviated image");
  }

  // A tables stream followed by its image in one input.
  Bytes joined = a.tables;
  joined.insert(joined.end(), a.image.begin(), a.image.end());
  const JpegResult result = decodeJpeg(joined);
  EXPECT_TRUE(result.ok);
  expectSamePicture(result.picture, djpeg(first), "tables then image");
}

// A source over the same bytes that lends nothing, as a source whose bytes
// are not in memory: the decoder then reads it in 512-byte pieces.
class ReadingSource final : public ImageByteSource {
 public:
  explicit ReadingSource(std::span<const uint8_t> data) : m_bytes(data) {}
  size_t readImageBytes(uint8_t* into, size_t max) noexcept override {
    return m_bytes.readImageBytes(into, max);
  }

 private:
  MemoryByteSource m_bytes;
};

// The stream with a comment segment after its SOI that makes it `length`
// bytes long (at least 4 more than the stream).
Bytes paddedTo(const Bytes& data, size_t length) {
  const size_t comment = length - data.size() - 4;
  Bytes out(data.begin(), data.begin() + 2);
  out.insert(out.end(), {0xff, 0xfe, uint8_t((comment + 2) >> 8), uint8_t(comment + 2)});
  out.insert(out.end(), comment, 'c');
  out.insert(out.end(), data.begin() + 2, data.end());
  return out;
}

// Opens a decoder on `first`, then decodes once for each of `later`: after
// setInput on it, or from the same input when it is empty.
struct DecodeRun {
  std::vector<bool> decoded;  // open, then each decode
  std::vector<Picture> pictures;
};

template <typename Source>
DecodeRun runDecodes(const Bytes& first, const std::vector<Bytes>& later) {
  const MoviePlayer player;
  std::deque<Source> sources;
  sources.emplace_back(first);
  JPEGDecoder decoder(player);
  DecodeRun run{{decoder.open(sources.back())}, {}};
  for (const Bytes& next : later) {
    if (!next.empty()) {
      sources.emplace_back(next);
      decoder.setInput(sources.back());
    }
    render::SBitmapCore bitmap;
    uint8_t corrupt = 0;
    run.decoded.push_back(decoder.decode(bitmap, &corrupt, 0, 1));
    run.pictures.push_back(picture32(bitmap));
  }
  return run;
}

Bytes joined(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Where what is left after an image counts as buffered, a source that lends
// its bytes and one that is read in pieces give the same decodes: the
// leftover reaches to the end of the 512-byte piece the stream ended in, is
// consumed before the next input, and a failed decode drops it and goes on
// at the next piece.
TEST_F(JPEGDecoderTest, LentAndReadInputsDecodeAlike) {
  const Bytes a = cjpeg("-quality 70"), b = cjpeg("-quality 70", "b.ppm");
  const AbbreviatedJpeg parts = abbreviate(a);
  const Bytes junk(300, 0x55);
  Bytes badTable = a;
  for (const JpegSegment& s : jpegSegments(badTable))
    if (s.marker == 0xc4) std::fill(badTable.begin() + s.start + 5, badTable.begin() + s.start + 21, 0xff);
  badTable.resize(512);
  // Piece ends past the image and past the tables, with room for a comment.
  const size_t piece = (a.size() / 512 + 2) * 512, tablesPiece = (parts.tables.size() / 512 + 2) * 512;
  struct Case {
    const char* name;
    Bytes first;                // the input of open
    std::vector<Bytes> later;   // decoded in turn after setInput; empty: the input before goes on
    std::vector<bool> decoded;  // open, then each decode
  };
  const Case cases[] = {
      {"image, then another", a, {{}, b}, {true, true, true}},
      {"two images in one input", joined({a, b}), {{}, {}}, {true, true, true}},
      {"junk after an image ending a piece", joined({paddedTo(a, piece), junk}), {{}, b}, {true, true, true}},
      {"junk after an image ending a byte short",
       joined({paddedTo(a, piece - 1), junk}),
       {{}, b},
       {true, true, false}},
      {"junk after an image ending a byte over",
       joined({paddedTo(a, piece + 1), junk}),
       {{}, b},
       {true, true, false}},
      {"junk after tables ending a piece",
       joined({paddedTo(parts.tables, tablesPiece), junk}),
       {parts.image},
       {true, true}},
      {"junk after tables ending short",
       joined({paddedTo(parts.tables, tablesPiece - 12), junk}),
       {parts.image},
       {true, false}},
      {"a leading EOI on the next input", a, {{}, joined({{0xff, 0xd9}, b})}, {true, true, true}},
      {"a failed image, then the next piece", parts.tables, {joined({badTable, b}), {}}, {true, false, true}},
  };
  for (const Case& c : cases) {
    const DecodeRun read = runDecodes<ReadingSource>(c.first, c.later);
    const DecodeRun lent = runDecodes<MemoryByteSource>(c.first, c.later);
    EXPECT_EQ(read.decoded, c.decoded) << c.name << ", read";
    EXPECT_EQ(lent.decoded, c.decoded) << c.name << ", lent";
    for (size_t i = 0; i < read.pictures.size(); ++i)
      expectSamePicture(lent.pictures[i], read.pictures[i], std::string(c.name) + ", lent against read");
  }
}

TEST_F(JPEGDecoderTest, ReadsTheSizeWithoutDecoding) {
  const Bytes data = cjpeg("-progressive");
  const MoviePlayer player;
  MemoryByteSource source(data);
  JPEGDecoder decoder(player);
  ASSERT_TRUE(decoder.open(source));
  EXPECT_EQ(decoder.imageWidth(), 100);
  render::SBitmapCore bitmap;
  EXPECT_TRUE(decoder.readInfo(bitmap));
  EXPECT_EQ(bitmap.height, 100);
  EXPECT_EQ(bitmap.rowBytes, 400);
  EXPECT_EQ(bitmap.bits, nullptr);
}

// Deblocking on a grey image: a flat one stays as it is, a step at a block
// edge is softened, and only a version-0 segment or the caller turns it on.
TEST_F(JPEGDecoderTest, DeblockingSmoothsBlockEdgesOnly) {
  s_folder->run("convert -size 64x16 xc:gray50 -depth 8 flat.pgm");
  s_folder->run(
      "convert -size 32x16 xc:'rgb(60,60,60)' -size 32x16 xc:'rgb(190,190,190)' +append -depth 8 step.pgm");
  s_folder->run("convert -size 1x1 xc:'rgb(90,140,40)' -depth 8 one.ppm");
  const Bytes flat = cjpeg("-grayscale -quality 75", "flat.pgm"),
              step = cjpeg("-grayscale -quality 75", "step.pgm");
  const Bytes onePixel = cjpeg("-grayscale", "one.ppm");
  enum Segment { kNone, kVersion0, kVersion1 };
  struct Case {
    const char* name;
    const Bytes* data;
    Segment segment;
    uint16_t factor, parameter;
    bool smoothed;
  };
  const Case cases[] = {
      {"flat, segment", &flat, kVersion0, 256, 0, false},
      {"flat, caller", &flat, kNone, 0, 0x100, false},
      {"step, segment", &step, kVersion0, 256, 0, true},
      {"step, caller", &step, kNone, 0, 0x100, true},
      {"step, version 1", &step, kVersion1, 256, 0, false},
      {"step, factor 0", &step, kVersion0, 0, 0, false},
      {"step, no request", &step, kNone, 0, 0, false},
      {"step, saturated", &step, kVersion0, 0xffff, 0xffff, true},
      {"one pixel", &onePixel, kNone, 0, 0x100, false},
  };
  for (const Case& c : cases) {
    const Picture plain = decodeJpeg(*c.data).picture;
    const Bytes data =
        c.segment == kNone ? *c.data : withDeblockingSegment(*c.data, 0, c.segment == kVersion1, c.factor);
    const JpegResult result = decodeJpeg(data, 1, c.parameter);
    ASSERT_TRUE(result.ok) << c.name;
    if (!c.smoothed) {
      expectSamePicture(result.picture, plain, c.name);
      continue;
    }
    const auto grey = [](const Picture& p, int32_t x) { return int32_t(p.pixels[8 * p.width + x] & 0xff); };
    EXPECT_LT(grey(result.picture, 32) - grey(result.picture, 31), grey(plain, 32) - grey(plain, 31))
        << c.name;
    EXPECT_EQ(grey(result.picture, 4), grey(plain, 4)) << c.name;
    EXPECT_EQ(grey(result.picture, 60), grey(plain, 60)) << c.name;
  }
}

TEST(JPEGDeblockTest, OnlyFlatLinesChangeBelowTheRampStrength) {
  const int32_t side = deblockPlaneSide(17);
  ASSERT_EQ(side, 48);
  struct Case {
    const char* name;
    uint8_t (*pixel)(int32_t x, int32_t y);
    int32_t strength;
    bool changes;
  };
  const Case cases[] = {
      {"constant", [](int32_t, int32_t) { return uint8_t(77); }, 1000, false},
      {"texture, weak", [](int32_t x, int32_t y) { return uint8_t((x * 37 + y * 11) % 200); }, 3, false},
      {"texture, strong", [](int32_t x, int32_t y) { return uint8_t((x * 37 + y * 11) % 200); }, 400, true},
      {"step, weak", [](int32_t x, int32_t) { return uint8_t(x < 24 ? 10 : 250); }, 0, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> plane(size_t(side) * side), scratch(plane.size());
    for (int32_t y = 0; y < side; ++y)
      for (int32_t x = 0; x < side; ++x) plane[size_t(y) * side + x] = c.pixel(x, y);
    const std::vector<uint8_t> before = plane;
    deblockPlane(side, side / 8, side / 8, plane.data(), scratch.data(), c.strength);
    bool changed = false;
    for (int32_t y = 8; y < 8 + 17; ++y)
      for (int32_t x = 8; x < 8 + 17; ++x)
        changed |= plane[size_t(y) * side + x] != before[size_t(y) * side + x];
    EXPECT_EQ(changed, c.changes) << c.name;
  }
}

TEST_F(JPEGDecoderTest, CorruptFlagMarksBadTablesAndExhaustedMemory) {
  // Huffman counts that add up to more than 256 codes.
  Bytes badTable = cjpeg("-quality 80");
  for (const JpegSegment& s : jpegSegments(badTable))
    if (s.marker == 0xc4) std::fill(badTable.begin() + s.start + 5, badTable.begin() + s.start + 21, 0xff);
  JpegResult result = decodeJpeg(badTable);
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.corrupt, 1);

  // A progressive frame patched to 65500 x 65500 (the library's largest)
  // needs whole-image coefficient buffers beyond the decoder's memory cap.
  Bytes huge = cjpeg("-progressive");
  const size_t size = jpegFrameSizeOffset(huge);
  ASSERT_NE(size, 0u);
  for (size_t i : {size, size + 2}) huge[i] = 0xff, huge[i + 1] = 0xdc;
  result = decodeJpeg(huge, 8, 0, AnySizePlayer());
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.corrupt, 1);
  result = decodeJpeg(huge);  // the player refuses the size first
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.corrupt, 0);

  // Storage of another format is refused without the flag.
  const Bytes plain = cjpeg("-quality 80");
  const MoviePlayer player;
  MemoryByteSource source(plain);
  JPEGDecoder decoder(player);
  ASSERT_TRUE(decoder.open(source));
  render::SBitmapCore indexed;
  ASSERT_TRUE(indexed.allocateBits(render::kBitmap8Bit, 100, 100, nullptr, false, false));
  uint8_t corrupt = 9;
  EXPECT_FALSE(decoder.decode(indexed, &corrupt, 0, 1));
  EXPECT_EQ(corrupt, 0);
}

}  // namespace
}  // namespace media::test
