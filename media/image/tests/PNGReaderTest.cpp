// PNGReader against ImageMagick's own reading of every colour type, depth,
// interlace and transparency it writes, then the pixel and chunk rules on
// files written field by field, and 16-bit keys against libpng's reading of
// files python3 writes (png_sixteen_bit.py).
#include "media/image/PNGReader.h"

#include <gtest/gtest.h>
#include <png.h>

#include <random>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"

#include "media/image/tests/PngTestSupport.h"

namespace media::test {
namespace {

using namespace media::test;

// The caller owns the result, so the bitmap the reader was pointed at outlives the reader and its
// bits, format and hasAlpha can still be checked. The two flags tell a refused header from a
// decode that failed after the header was accepted.
struct PngResult {
  bool header = false, decoded = false;
  Picture picture;
  render::SBitmapCore bitmap;
};

// Fills a result the caller declares, since the reader gets the address of its bitmap.
void decodePng(const Bytes& data, PngResult& result, const ImagePlayer& player = MoviePlayer()) {
  PNGReader reader(data, &result.bitmap, player);
  result.header = reader.readHeader();
  // The short circuit keeps decode() from running on a refused header, so decoded implies header.
  result.decoded = result.header && reader.decode();
  // Taken whatever the outcome, so picture32 also runs on a bitmap that got no bits, as in the
  // tests of failing files.
  result.picture = picture32(result.bitmap);
}

// ImageMagick's RGBA at 16 bits, cut to high bytes and premultiplied as the
// reader stores pixels.
Picture premultipliedReference(const Bytes& rgba16, int32_t width, int32_t height) {
  Picture picture{width, height, {}};
  // Eight bytes make a pixel, four samples with the high byte first, so the even offsets are the
  // high bytes. The bound drops a cut last pixel, and a short reference then shows up as a pixel
  // count that does not fit width x height.
  for (size_t i = 0; i + 8 <= rgba16.size(); i += 8) {
    const uint32_t r = rgba16[i], g = rgba16[i + 2], b = rgba16[i + 4], a = rgba16[i + 6];
    uint32_t pixel = a << 24 | r << 16 | g << 8 | b;
    if (a == 0) pixel = 0;
    // Products are cut by a shift, not rounded: 255 at alpha 128 gives 32640 >> 8 = 127. Alpha 255
    // has to stay out of this formula, as 255 * 255 >> 8 is 254 and every opaque white would lose
    // a step.
    if (a != 0 && a != 255) pixel = a << 24 | (r * a >> 8) << 16 | (g * a >> 8) << 8 | (b * a >> 8);
    picture.pixels.push_back(pixel);
  }
  return picture;
}

TEST(PNGReaderTest, MatchesImageMagickForEveryTypeAndDepth) {
  ScratchFolder folder;
  // 13 x 11 is deliberately no multiple of 8: a 1-bit row ends inside its second byte, and the
  // interlace passes get uneven widths and heights. The gradient becomes the alpha channel, so
  // many alpha values between 0 and 255 occur.
  folder.run(
      "convert -size 13x11 -seed 3 plasma: \\( -size 13x11 gradient: \\) -alpha off -compose copy_opacity "
      "-composite -depth 8 src.png");
  const std::string gray = "-alpha off -colorspace Gray ";
  // transparency means that the file should carry a tRNS chunk; types 4 and 6 have an alpha
  // channel instead and leave it false.
  struct Case {
    const char* name;
    std::string options;
    uint8_t colorType, depth;
    bool transparency;
  };
  // The key cases first paint a 5 x 5 corner in the key colour, so that keyed pixels exist. For
  // the palette cases the colour count picks the depth: up to 2 colours fit 1 bit, 4 fit 2 bits,
  // 16 fit 4 bits, and more need 8.
  const Case cases[] = {
      {"grey 1", gray + "-posterize 2 -define png:bit-depth=1", 0, 1, false},
      {"grey 2", gray + "-posterize 4 -define png:bit-depth=2", 0, 2, false},
      {"grey 4", gray + "-posterize 16 -define png:bit-depth=4", 0, 4, false},
      {"grey 8", gray + "-define png:bit-depth=8", 0, 8, false},
      {"grey 16", gray + "-define png:bit-depth=16", 0, 16, false},
      {"grey 8 key",
       gray + "-depth 8 -fill 'gray(128)' -draw 'rectangle 0,0 4,4' -transparent 'gray(128)' "
              "-define png:color-type=0 -define png:bit-depth=8",
       0, 8, true},
      {"rgb 8", "-alpha off -define png:color-type=2 -define png:bit-depth=8", 2, 8, false},
      {"rgb 16", "-alpha off -define png:color-type=2 -define png:bit-depth=16", 2, 16, false},
      {"rgb 16 key",
       "-alpha off -depth 16 -fill 'rgb(10,200,30)' -draw 'rectangle 0,0 4,4' -transparent 'rgb(10,200,30)' "
       "-define png:color-type=2 -define png:bit-depth=16",
       2, 16, true},
      {"palette 1", "-alpha off +dither -colors 1 -type Palette", 3, 1, false},
      {"palette 2", "-alpha off +dither -colors 3 -type Palette", 3, 2, false},
      {"palette 4", "-alpha off +dither -colors 15 -type Palette", 3, 4, false},
      {"palette 8", "-alpha off +dither -colors 200 -type Palette", 3, 8, false},
      {"palette 8 alpha", "+dither -colors 16 -define png:format=png8", 3, 8, true},
      {"grey alpha 8", "-colorspace Gray -define png:color-type=4 -define png:bit-depth=8", 4, 8, false},
      {"grey alpha 16", "-colorspace Gray -define png:color-type=4 -define png:bit-depth=16", 4, 16, false},
      {"rgba 8", "-define png:color-type=6 -define png:bit-depth=8", 6, 8, false},
      {"rgba 16", "-define png:color-type=6 -define png:bit-depth=16", 6, 16, false},
  };
  for (const Case& c : cases) {
    for (const bool interlaced : {false, true}) {
      const std::string name = std::string(c.name) + (interlaced ? " interlaced" : "");
      // One run writes the file, then reads it back for the reference.
      folder.run("convert src.png " + c.options + (interlaced ? " -interlace PNG" : "") +
                 " -write x.png +delete x.png -depth 16 -endian MSB rgba:x.rgba");
      const Bytes data = folder.read("x.png");
      // The signature (8), the chunk length and type (8) and the IHDR data (13) make 29 bytes.
      // Depth, colour type and interlace lie at offsets 24, 25 and 28; checking them proves that
      // ImageMagick wrote the form the case is named for and did not choose another.
      ASSERT_GT(data.size(), 29u) << name;
      EXPECT_EQ(data[24], c.depth) << name;
      EXPECT_EQ(data[25], c.colorType) << name;
      EXPECT_EQ(data[28], interlaced) << name;
      // Built from the iterators, so zero bytes in the file do not end the string.
      const std::string text(data.begin(), data.end());
      EXPECT_EQ(text.find("tRNS") != std::string::npos, c.transparency) << name;
      PngResult result;
      decodePng(data, result);
      EXPECT_TRUE(result.decoded) << name;
      // Types 4 and 6 have alpha of their own; the lower types get it through a tRNS chunk, even
      // if that is a single key colour.
      EXPECT_EQ(result.bitmap.hasAlpha, c.colorType >= 4 || c.transparency) << name;
      expectSamePicture(result.picture, premultipliedReference(folder.read("x.rgba"), 13, 11), name);
    }
  }
}

// Rows of one pixel each: a filter byte and the pixel's bytes.
Bytes rowsOf(std::initializer_list<Bytes> rows) {
  Bytes raw;
  for (const Bytes& row : rows) {
    // Filter type 0 leaves the row's bytes as they are, so the table's numbers are the samples
    // themselves. A row may hold several pixels: {1, 3} is a palette row of width 2.
    raw.push_back(0);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  return raw;
}

TEST(PNGReaderTest, PixelsFollowTheStoreRules) {
  struct Case {
    const char* name;
    PngLayout layout;
    std::vector<uint32_t> pixels;
  };
  // A key is a two-byte sample, high byte first, even for 8-bit images: 00 80 is grey 128.
  const Bytes greyKey = pngChunk("tRNS", {0x00, 0x80});
  // Entry 0 is (1, 2, 3) and entry 1 is (4, 5, 6); index 3 has no entry and is expected as a clear
  // pixel.
  const Bytes twoColors = pngChunk("PLTE", {1, 2, 3, 4, 5, 6});
  // Worked values: grey 200 at alpha 64 is 12800 >> 8 = 50 (0x32); palette entry (1, 2, 3) at
  // alpha 128 becomes (0, 1, 1). The interlaced 1x1 file holds a single row, because the six later
  // passes are empty and have not even a filter byte.
  const Case cases[] = {
      {"16-bit rgb keeps high bytes",
       {1, 1, 16, 2, 0, {}, rowsOf({{0x12, 0x34, 0x56, 0x78, 0x9a, 0xbc}})},
       {0xff12569a}},
      {"grey key clears its grey only", {1, 2, 8, 0, 0, {greyKey}, rowsOf({{128}, {127}})}, {0, 0xff7f7f7f}},
      {"rgba premultiplies",
       {1, 2, 8, 6, 0, {}, rowsOf({{255, 255, 255, 128}, {9, 9, 9, 0}})},
       {0x807f7f7f, 0}},
      {"grey alpha premultiplies", {1, 1, 8, 4, 0, {}, rowsOf({{200, 64}})}, {0x40323232}},
      {"index past the palette", {2, 1, 8, 3, 0, {twoColors}, rowsOf({{1, 3}})}, {0xff040506, 0}},
      {"palette alpha", {1, 1, 8, 3, 0, {twoColors, pngChunk("tRNS", {0x80})}, rowsOf({{0}})}, {0x80000101}},
      {"interlaced 1x1", {1, 1, 8, 0, 1, {}, rowsOf({{77}})}, {0xff4d4d4d}},
  };
  for (const Case& c : cases) {
    PngResult result;
    decodePng(pngFile(c.layout), result);
    EXPECT_TRUE(result.decoded) << c.name;
    EXPECT_EQ(result.picture.pixels, c.pixels) << c.name;
  }
}

// Seeded 8-bit rows of each colour type and several widths, each pixel
// against the store rules worked out here one pixel at a time.
TEST(PNGReaderTest, WideRowsFollowTheStoreRulesPixelByPixel) {
  // The fixed seed makes each run draw the same data. All cases share this one sequence, so an
  // added draw or case changes the samples of everything after it.
  std::mt19937 random(2025);
  const auto premultiply = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) -> uint32_t {
    if (a == 0) return 0;
    if (a == 255) return 0xff000000u | r << 16 | g << 8 | b;
    return a << 24 | (r * a >> 8) << 16 | (g * a >> 8) << 8 | (b * a >> 8);
  };
  // 200 colours but 150 alphas split the indices in three: below 150 with an alpha from tRNS, 150
  // to 199 opaque, and from 200 on past the palette.
  Bytes palette, paletteAlpha;
  for (int32_t i = 0; i < 200 * 3; ++i) palette.push_back(uint8_t(random()));
  for (int32_t i = 0; i < 150; ++i) paletteAlpha.push_back(uint8_t(random() % 3 == 0 ? 255 : random()));
  struct Case {
    const char* name;
    uint8_t colorType, channels;
    std::vector<Bytes> chunks;
  };
  // Keys are grey 0x42 and rgb (0x42, 0x42, 0x42); samples come from a
  // narrow range so that keyed pixels occur.
  const Case cases[] = {
      {"grey key", 0, 1, {pngChunk("tRNS", {0, 0x42})}},
      {"rgb", 2, 3, {}},
      {"rgb key", 2, 3, {pngChunk("tRNS", {0, 0x42, 0, 0x42, 0, 0x42})}},
      {"palette alpha", 3, 1, {pngChunk("PLTE", palette), pngChunk("tRNS", paletteAlpha)}},
      {"grey alpha", 4, 2, {}},
      {"rgba", 6, 4, {}},
  };
  for (const Case& c : cases) {
    for (const uint32_t width : {1u, 7u, 64u, 301u}) {
      const uint32_t height = 3;
      // raw starts empty and grows in the same loop as expected, so file and expectation come from
      // the same draws.
      PngLayout layout{width, height, 8, c.colorType, 0, c.chunks, {}};
      std::vector<uint32_t> expected;
      for (uint32_t y = 0; y < height; ++y) {
        layout.raw.push_back(0);
        for (uint32_t x = 0; x < width; ++x) {
          uint8_t p[4];
          for (uint8_t k = 0; k < c.channels; ++k) {
            const bool alpha = (c.colorType == 4 && k == 1) || (c.colorType == 6 && k == 3);
            // Indices cover all 256 values to reach past the palette. Alpha is forced to 255 in a
            // quarter of the draws and to 0 in a quarter of the rest, so both special cases are
            // frequent. With a key, samples are 0x41 to 0x43: a grey pixel matches one time in
            // three, an rgb pixel one in 27. A type 0 or 2 case with chunks is taken to be keyed.
            p[k] = c.colorType == 3   ? uint8_t(random() % 256)
                   : alpha            ? uint8_t(random() % 4 == 0   ? 255
                                                : random() % 4 == 0 ? 0
                                                                    : random())
                   : c.chunks.empty() ? uint8_t(random())
                                      : uint8_t(0x41 + random() % 3);
            layout.raw.push_back(p[k]);
          }
          switch (c.colorType) {
            case 0:
              // Tests the key without looking at the chunks, as rgb does below, because the one
              // grey case has a key; a grey case without one would need that check here too. The
              // product repeats the grey: 0x41 gives 0x414141.
              expected.push_back(p[0] == 0x42 ? 0 : 0xff000000u | p[0] * 0x010101u);
              break;
            case 2:
              expected.push_back(!c.chunks.empty() && p[0] == 0x42 && p[1] == 0x42 && p[2] == 0x42
                                     ? 0
                                     : premultiply(255, p[0], p[1], p[2]));
              break;
            case 3:
              // The range test comes first, since palette holds 600 bytes and index 200 would read
              // beyond them; the test against 150 guards paletteAlpha the same way.
              expected.push_back(p[0] >= 200
                                     ? 0
                                     : premultiply(p[0] < 150 ? paletteAlpha[p[0]] : 255, palette[3 * p[0]],
                                                   palette[3 * p[0] + 1], palette[3 * p[0] + 2]));
              break;
            case 4:
              expected.push_back(premultiply(p[1], p[0], p[0], p[0]));
              break;
            default:
              expected.push_back(premultiply(p[3], p[0], p[1], p[2]));
              break;
          }
        }
      }
      PngResult result;
      decodePng(pngFile(layout), result);
      EXPECT_TRUE(result.decoded) << c.name << ", width " << width;
      expectSamePicture(result.picture, Picture{int32_t(width), int32_t(height), expected},
                        std::string(c.name) + ", width " + std::to_string(width));
    }
  }
}

TEST(PNGReaderTest, HeadersOutsideTheRulesAreRefused) {
  struct Case {
    const char* name;
    uint32_t width, height;
    uint8_t depth, colorType, interlace;
    bool accepted;
  };
  // 8192 x 1 is a valid PNG size, and it is the default player that turns it down. 0x80000000 is
  // negative as a signed 32-bit number.
  const Case cases[] = {
      {"plain", 4, 4, 8, 2, 0, true},
      {"zero width", 0, 4, 8, 2, 0, false},
      {"zero height", 4, 0, 8, 2, 0, false},
      {"negative", 0x80000000, 4, 8, 2, 0, false},
      {"largest side", 0x7fffffff, 1, 8, 2, 0, false},
      {"refused by the player", 8192, 1, 8, 0, 0, false},
      {"rgb 4-bit", 4, 4, 4, 2, 0, false},
      {"palette 16-bit", 4, 4, 16, 3, 0, false},
      {"type 5", 4, 4, 8, 5, 0, false},
      {"interlace 2", 4, 4, 8, 0, 2, false},
  };
  for (const Case& c : cases) {
    // The 16 zero bytes are not meant to fill the image; the plain case alone would need 52.
    // Therefore just the header's result is checked.
    PngLayout layout{c.width, c.height, c.depth, c.colorType, c.interlace, {}, Bytes(16, 0)};
    PngResult result;
    decodePng(pngFile(layout), result);
    EXPECT_EQ(result.header, c.accepted) << c.name;
  }
  // The default layout passes the header check, as AFileWithoutUsableImageDataFails shows, so the
  // one changed byte is what gets this file refused.
  Bytes badSignature = pngFile({});
  badSignature[1] = 'Q';
  PngResult result;
  decodePng(badSignature, result);
  EXPECT_FALSE(result.header);
}

TEST(PNGReaderTest, TheChunkSequenceEndsAtACutOrABadCrc) {
  // 64 grey rows of 16 pixels, row y of value y, in four IDAT chunks.
  PngLayout layout{16, 64, 8, 0, 0, {}, {}, 4};
  for (uint8_t y = 0; y < 64; ++y) {
    layout.raw.push_back(0);
    layout.raw.insert(layout.raw.end(), 16, y);
  }
  const Bytes whole = pngFile(layout);
  Bytes badCrc = whole;
  // With no chunk between, the first IDAT's type lies at 37, after the signature (8), the IHDR
  // chunk (25) and a length field (4). Searching from 40 passes it and finds the second.
  const size_t second = std::string(badCrc.begin(), badCrc.end()).find("IDAT", 40);
  // The type takes 4 bytes, so this changes the third data byte while the stored CRC stays the
  // same.
  badCrc[second + 6] ^= 0x55;
  // Ends right after the second chunk's length field, so a chunk is announced but neither its type
  // nor its data follow.
  const Bytes cut(whole.begin(), whole.begin() + second);
  // The cast gives both list elements one type; a Bytes* beside a const Bytes* would not compile.
  for (const Bytes* data : {static_cast<const Bytes*>(&badCrc), &cut}) {
    PngResult result;
    decodePng(*data, result);
    EXPECT_TRUE(result.decoded);
    ASSERT_EQ(result.picture.pixels.size(), 16u * 64);
    // Pixel 16 starts row 1, whose grey is 1. The last pixel would be 0xff3f3f3f had its row
    // arrived, so 0 shows that it was left clear, though the decode counts as a success.
    EXPECT_EQ(result.picture.pixels[16], 0xff010101u);  // from the first IDAT
    EXPECT_EQ(result.picture.pixels.back(), 0u);        // never inflated
  }
}

TEST(PNGReaderTest, ChunkRulesDecideTheDecode) {
  // decoded and drawn are separate because a decode can fail after the bitmap got its storage:
  // with filter byte 5 the first row is fine and the second has a type PNG does not define.
  struct Case {
    const char* name;
    PngLayout layout;
    bool decoded, drawn;
  };
  const Bytes one = rowsOf({{0}});
  const Case cases[] = {
      {"palette without PLTE", {1, 1, 8, 3, 0, {}, one}, false, false},
      {"PLTE of 7 bytes", {1, 1, 8, 3, 0, {pngChunk("PLTE", Bytes(7, 1))}, one}, false, false},
      {"grey tRNS of 3 bytes", {1, 1, 8, 0, 0, {pngChunk("tRNS", Bytes(3, 1))}, one}, false, false},
      {"gAMA of 5 bytes", {1, 1, 8, 0, 0, {pngChunk("gAMA", Bytes(5, 1))}, one}, false, false},
      {"unknown chunk skipped", {1, 1, 8, 0, 0, {pngChunk("zzZz", Bytes(9, 1))}, one}, true, true},
      {"rows past the image", {1, 1, 8, 0, 0, {}, rowsOf({{5}, {6}, {7}})}, true, true},
      {"filter byte 5", {1, 2, 8, 0, 0, {}, {0, 9, 5, 9}}, false, true},
  };
  for (const Case& c : cases) {
    PngResult result;
    decodePng(pngFile(c.layout), result);
    // Bad chunks do not fail the header: readHeader accepts each of these files and decode is what
    // refuses.
    EXPECT_TRUE(result.header) << c.name;
    EXPECT_EQ(result.decoded, c.decoded) << c.name;
    EXPECT_EQ(result.bitmap.bits != nullptr, c.drawn) << c.name;
  }
}

// A file with no image data to draw fails its decode and makes no pixels:
// no IDAT at all, or its only IDAT failing its CRC (which ends the chunk
// sequence before it).
TEST(PNGReaderTest, AFileWithoutUsableImageDataFails) {
  const Bytes whole = pngFile({});
  // Steps back from the type to the length field, where the chunk begins.
  const size_t idat = std::string(whole.begin(), whole.end()).find("IDAT") - 4;
  Bytes noImage = whole;
  // The last 12 bytes are the empty IEND chunk: length, type and CRC of 4 bytes each. They stay,
  // so the file still ends properly.
  noImage.erase(noImage.begin() + idat, noImage.end() - 12);
  Bytes badCrc = whole;
  // Length and type take 8 bytes, so this hits the first data byte.
  badCrc[idat + 8] ^= 0x55;
  const struct {
    const char* name;
    const Bytes& data;
  } cases[] = {{"no IDAT", noImage}, {"its only IDAT fails its CRC", badCrc}};
  for (const auto& c : cases) {
    PngResult result;
    decodePng(c.data, result);
    EXPECT_TRUE(result.header) << c.name;
    EXPECT_FALSE(result.decoded) << c.name;
    EXPECT_EQ(result.bitmap.bits, nullptr) << c.name;
  }
}

// Which pixels libpng itself makes transparent through a file's tRNS key
// (its simplified reader, 16-bit linear RGBA: alpha 0 or 65535).
std::vector<bool> libpngTransparency(const Bytes& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer's bytes from the format.
  image.format = PNG_FORMAT_LINEAR_RGB_ALPHA;
  std::vector<uint16_t> samples(PNG_IMAGE_SIZE(image) / sizeof(uint16_t));
  if (!png_image_finish_read(&image, nullptr, samples.data(), 0, nullptr)) return {};
  std::vector<bool> transparent;
  // Samples run R, G, B, A, so alpha is every fourth one from index 3.
  for (size_t i = 3; i < samples.size(); i += 4) transparent.push_back(samples[i] == 0);
  return transparent;
}

// The high bytes of samples written as four hex digits joined by commas.
std::vector<uint32_t> highBytes(const std::string& samples) {
  std::vector<uint32_t> high;
  for (size_t at = 0; at + 4 <= samples.size(); at += 5)
    high.push_back(std::stoul(samples.substr(at, 2), nullptr, 16));
  return high;
}

// 16-bit grey and RGB keys, plain and interlaced, in files that python3
// writes with zlib alone: a pixel is cleared exactly where libpng finds the
// key, and colours that share only the key's high bytes stay opaque.
TEST(PNGReaderTest, SixteenBitKeysClearWhatLibpngClears) {
  struct Case {
    uint8_t colorType;
    std::string key;
    std::vector<std::string> pixels;
  };
  // Each table mixes the key itself, colours with the same high bytes but other low bytes (8000
  // and 80ff beside 8001), and colours that differ in a high byte (8101).
  const Case cases[] = {
      {2,
       "1234,5678,9abc",
       {"1234,5678,9abc", "1235,5678,9abc", "1234,56ff,9abc", "1234,5678,9a00", "12ff,56ff,9aff",
        "1334,5678,9abc", "0000,0000,0000", "1234,5678,9abc"}},
      {0, "8001", {"8001", "8000", "80ff", "8101", "0001", "8001"}},
  };
  for (const Case& c : cases) {
    for (const int interlace : {0, 1}) {
      // The script folder macro must be a string literal, as it is joined to its neighbours at
      // compile time.
      std::string command = "/usr/bin/python3 " PLUMO_TEST_SCRIPTS "/png_sixteen_bit.py " +
                            std::to_string(c.colorType) + " " + std::to_string(interlace) + " " + c.key;
      for (const std::string& pixel : c.pixels) command += " " + pixel;
      const std::string name =
          "type " + std::to_string(c.colorType) + ", interlace " + std::to_string(interlace);
      const Bytes file = base::test::bytesFromHex(base::test::runToolLine(command));
      const std::vector<bool> transparent = libpngTransparency(file);
      // Has to stop the test here, because transparent is indexed by the table's positions below.
      ASSERT_EQ(transparent.size(), c.pixels.size()) << name;
      std::vector<uint32_t> expected;
      int32_t opaqueNearKey = 0;
      for (size_t i = 0; i < c.pixels.size(); ++i) {
        const std::vector<uint32_t> high = highBytes(c.pixels[i]);
        // Counts the pixels that a comparison of high bytes alone would clear wrongly.
        opaqueNearKey += high == highBytes(c.key) && !transparent[i];
        // The middle index serves both types: 3 / 2 = 1 is green, and 1 / 2 = 0 is the lone grey,
        // which then fills all three channels.
        const uint32_t r = high[0], g = high[high.size() / 2], b = high.back();
        // libpng decides just the transparency. Its colours are linear 16-bit values and cannot be
        // compared with the stored bytes, so these come from the table.
        expected.push_back(transparent[i] ? 0 : 0xff000000u | r << 16 | g << 8 | b);
      }
      // Without such a colour the test would also pass for a reader that compares high bytes only.
      EXPECT_GT(opaqueNearKey, 0) << name << ": the table holds colours libpng keeps beside the key";
      PngResult result;
      decodePng(file, result);
      EXPECT_TRUE(result.decoded) << name;
      EXPECT_TRUE(result.bitmap.hasAlpha) << name;
      expectSamePicture(result.picture, Picture{int32_t(c.pixels.size()), 1, expected}, name);
    }
  }
}

}  // namespace
}  // namespace media::test
