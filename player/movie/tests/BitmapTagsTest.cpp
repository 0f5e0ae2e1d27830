// Bitmap characters: the DefineBits family decoded lazily against djpeg and
// ImageMagick, the alpha planes, the shared JPEG tables, and the purge and
// regeneration through the player's bitmap cache.
#include <gtest/gtest.h>

#include <filesystem>

#include "media/image/tests/ImageTestSupport.h"
#include "media/image/tests/JpegTestSupport.h"
#include "player/cache/BitmapCache.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/BitmapTags.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/tests/MovieFakes.h"
#include "player/testsupport/FixtureMovies.h"
#include "tools/moviewriter/BitWriter.h"
#include "tools/moviewriter/Movie.h"
#include "tools/moviewriter/TagEncoders.h"

namespace player::test {
namespace {

using media::test::Picture;
using media::test::ScratchFolder;
using moviewriter::Movie;
using moviewriter::Rect;
using moviewriter::Tag;
using Bytes = std::vector<uint8_t>;

// A movie wired to fake seams and a real bitmap cache. The movie is declared last, so it is
// destroyed first, while the cache and fakes it was given still exist.
struct PlayedBitmaps {
  PlayedBitmaps() {
    fakes.player.root = &movie;
    fakes.player.cache = &cache;
  }
  FakeSeams fakes;
  BitmapCache cache;
  ScriptPlayer movie{fakes.seams()};

  // ASSERT_EQ leaves just this helper on failure; the calling test runs on with the failure
  // recorded.
  void load(const Bytes& bytes) {
    movie.pushData(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_EQ(movie.loadState, 0);
    movie.setPosition(movie.firstTagPosition);
  }
  // The target lies far beyond the single frame, so dispatch runs until a tag result other than 0
  // ends it. By then every definition added to the movie has been read.
  void play(Movie& m) {
    m.showFrame();
    load(m.fws());
    movie.dispatchToFrame(1 << 20);
  }
  // Dispatching a definition tag leaves the pixels undecoded; this call decodes them, or just the
  // size and alpha flag with headerOnly. Null when the id has no bitmap core.
  render::SBitmapCore* decoded(uint16_t id, bool headerOnly = false) {
    render::SBitmapCore* core = bitmapCoreOf(movie.findCharacter(id));
    if (core) decodeBitmapCharacter(*core, movie, headerOnly);
    return core;
  }
};

Movie plainMovie() { return Movie(10, Rect{0, 2000, 0, 2000}, 12.0); }

Picture djpeg(const ScratchFolder& folder, const Bytes& jpeg) {
  folder.write("in.jpg", jpeg);
  if (!folder.run("djpeg -pnm in.jpg > out.pnm")) return {};
  return media::test::readPnm(folder.read("out.pnm"));
}

TEST(BitmapTags, FfmpegMjpegFramesRedefineTheirBitmapAndDecodeToDjpegsPixels) {
  const std::string folder = player::test::makeTestFolder("bitmaps");
  const auto made = player::test::makeFfmpegMovie(folder, {"mjpeg.swf", "mjpeg", 64, 48, 12, 1, false});
  ASSERT_TRUE(made);
  ScratchFolder scratch;
  PlayedBitmaps p;
  p.load(made->bytes);
  std::vector<const uint8_t*> windows;
  for (int32_t frame = 0; frame < made->videoFrames; ++frame) {
    // The counter starts at -1, so each pass dispatches one more frame.
    p.movie.dispatchToFrame(frame);
    for (uint16_t id = 0; id < 16; ++id) {
      CharacterDefinition* record = p.movie.findCharacter(id);
      if (!record || record->kind != kBitmapCharacter) continue;
      // The data pointer tells definitions apart: a record left from an earlier frame still points
      // at its old tag body, while a redefinition under the same id points at a new one. The ids
      // are scanned because the encoder chooses them.
      if (std::find(windows.begin(), windows.end(), record->data) != windows.end()) continue;
      windows.push_back(record->data);
      render::SBitmapCore* core = p.decoded(id);
      ASSERT_TRUE(core && core->bits) << frame;
      media::test::expectSamePicture(media::test::picture32(*core), djpeg(scratch, jpegOfWindow(record)),
                                     "frame " + std::to_string(frame));
    }
  }
  // FreeCharacter before each frame's DefineBitsJPEG2: a new record per frame.
  EXPECT_EQ(static_cast<int32_t>(windows.size()), made->videoFrames);
  EXPECT_FALSE(p.fakes.player.quitRequested);
  std::filesystem::remove_all(folder);
}

// ImageMagick's pixels of a small picture with varying alpha, as RGBA.
Bytes magickRgba(const ScratchFolder& folder, int32_t width, int32_t height) {
  const std::string size = std::to_string(width) + "x" + std::to_string(height);
  // Alpha runs from 0.2 to 1 down the picture, so rows differ in alpha as well as colour. The raw
  // output has no header, which is why the caller expects exactly 7 * 5 * 4 = 140 bytes.
  if (!folder.run("convert -size " + size +
                  " gradient:'rgba(255,0,0,0.2)'-'rgba(0,128,255,1)' -depth 8 rgba:px.raw"))
    return {};
  return folder.read("px.raw");
}

// Three lossless bitmaps go through one movie: id 1 with premultiplied alpha, id 2 with alpha
// switched off, and id 3 with a colour table. The first two are checked pixel by pixel, the third
// by its table and two indices.
TEST(BitmapTags, LosslessBitmapsMatchImageMagicksPixelsPremultiplied) {
  constexpr int32_t kWidth = 7, kHeight = 5;
  ScratchFolder scratch;
  const Bytes rgba = magickRgba(scratch, kWidth, kHeight);
  ASSERT_EQ(rgba.size(), size_t(kWidth * kHeight * 4));
  Bytes argb;
  std::vector<uint32_t> premultiplied, opaque;
  for (size_t i = 0; i < rgba.size(); i += 4) {
    const uint32_t a = rgba[i + 3];
    // Adding 127 rounds to the nearest value: colour 100 at alpha 130 gives 13127 / 255 = 51,
    // where plain division would give 50.
    auto pm = [&](uint32_t c) { return (c * a + 127) / 255; };
    argb.insert(argb.end(),
                {uint8_t(a), uint8_t(pm(rgba[i])), uint8_t(pm(rgba[i + 1])), uint8_t(pm(rgba[i + 2]))});
    premultiplied.push_back(a << 24 | pm(rgba[i]) << 16 | pm(rgba[i + 1]) << 8 | pm(rgba[i + 2]));
    opaque.push_back(0xFF000000u | uint32_t(rgba[i]) << 16 | uint32_t(rgba[i + 1]) << 8 | rgba[i + 2]);
  }
  Bytes rgbOpaque = argb;
  // Puts the unmultiplied colours back but leaves the varying alpha in each pixel's first byte.
  // The expected pixels of id 2 all carry 0xFF, so an alpha that leaked through would show.
  for (size_t i = 0; i < rgba.size(); i += 4) std::copy(&rgba[i], &rgba[i] + 3, &rgbOpaque[i + 1]);
  // Format 3: a colour table of two RGB entries, rows of 7 indices padded to 8 bytes.
  moviewriter::BitWriter format3;
  format3.u16(3);
  format3.u8(3);
  format3.u16(kWidth);
  format3.u16(kHeight);
  // The format stores the table size less one, so 1 announces two entries.
  format3.u8(1);
  Bytes plain = {10, 20, 30, 40, 50, 60};
  // The indices form a chessboard, including the padding column, so neighbouring pixels differ and
  // a wrong row stride shifts the pattern.
  for (int32_t y = 0; y < kHeight; ++y) {
    for (int32_t x = 0; x < 8; ++x) plain.push_back(uint8_t((x + y) & 1));
  }
  format3.bytes(moviewriter::zlibCompress(plain));
  Tag palette(moviewriter::TagCode::DefineBitsLossless, format3.take());
  palette.forceLong = true;

  Movie m = plainMovie();
  m.add(moviewriter::defineBitsLossless(1, kWidth, kHeight, argb, true));
  m.add(moviewriter::defineBitsLossless(2, kWidth, kHeight, rgbOpaque, false));
  m.add(palette);
  PlayedBitmaps p;
  p.play(m);

  const struct {
    uint16_t id;
    const std::vector<uint32_t>* expected;
    bool alpha;
  } cases[] = {{1, &premultiplied, true}, {2, &opaque, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The header-only decode has to come first: once the full decode has filled this same core,
    // its bits could no longer show that the header alone allocates none.
    render::SBitmapCore* header = p.decoded(c.id, true);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->bits, nullptr);
    EXPECT_EQ(header->width, kWidth);
    EXPECT_EQ(header->hasAlpha, c.alpha);
    render::SBitmapCore* core = p.decoded(c.id);
    ASSERT_TRUE(core->bits);
    EXPECT_EQ(core->format, render::kBitmap32Bit);
    EXPECT_EQ(media::test::picture32(*core).pixels, *c.expected);
  }
  render::SBitmapCore* indexed = p.decoded(3);
  ASSERT_TRUE(indexed && indexed->bits && indexed->colorTable);
  EXPECT_EQ(indexed->format, render::kBitmap8Bit);
  // The table bytes 10, 20, 30 become 0x0A141E and 40, 50, 60 become 0x28323C, both with full
  // alpha.
  EXPECT_EQ(indexed->colorTable->entries[0], 0xFF0A141Eu);
  EXPECT_EQ(indexed->colorTable->entries[1], 0xFF28323Cu);
  for (int32_t i = 2; i < 256; ++i) EXPECT_EQ(indexed->colorTable->entries[i], 0u) << i;
  // Row 2, column 3 holds (3 + 2) & 1 = 1 and column 4 holds (4 + 2) & 1 = 0. Rows are found
  // through rowBytes, which may exceed the width.
  EXPECT_EQ(indexed->bits[indexed->rowBytes * 2 + 3], 1);
  EXPECT_EQ(indexed->bits[indexed->rowBytes * 2 + 4], 0);
}

TEST(BitmapTags, JpegAlphaPlanesLowerTheColoursAndPngDataDecodesAsPng) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.run("convert -size 8x8 xc:'rgb(200,100,50)' -quality 100 c.jpg"));
  ASSERT_TRUE(scratch.run("convert -size 5x4 xc:'rgba(10,20,30,0.5)' c.png"));
  const Bytes jpeg = scratch.read("c.jpg"), png = scratch.read("c.png");
  Movie m = plainMovie();
  m.add(moviewriter::defineBitsJpeg2(1, jpeg));
  // One alpha byte for each of the 8 * 8 pixels, all 80.
  m.add(moviewriter::defineBitsJpeg3(2, jpeg, Bytes(64, 80)));
  m.add(moviewriter::defineBitsJpeg2(3, png));
  // DefineBitsJPEG4 whose alpha offset reaches the tag end: no alpha.
  moviewriter::BitWriter jpeg4;
  jpeg4.u16(4);
  // The offset counts from the start of the image data, so the picture's own size puts the alpha
  // exactly at the tag end.
  jpeg4.u32(uint32_t(jpeg.size()));
  jpeg4.u16(0);
  jpeg4.bytes(jpeg);
  Tag deblocked(90, jpeg4.take());
  deblocked.forceLong = true;
  m.add(deblocked);
  PlayedBitmaps p;
  p.play(m);
  const uint32_t colour = reinterpret_cast<const uint32_t*>(p.decoded(1)->bits)[9];
  const int32_t r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  // JPEG is lossy even at quality 100, so the three channels together may be off by 3.
  EXPECT_LE(std::abs(r - 200) + std::abs(g - 100) + std::abs(b - 50), 3);
  render::SBitmapCore* header = p.decoded(2, true);
  EXPECT_TRUE(header->hasAlpha);
  render::SBitmapCore* alpha = p.decoded(2);
  ASSERT_TRUE(alpha->bits);
  const uint32_t lowered = reinterpret_cast<const uint32_t*>(alpha->bits)[9];
  // Colours above the alpha are cut down to it, not multiplied: red near 200 and green near 100
  // both become 80, while blue near 50 stays as decoded. Multiplying would have brought red to
  // about 63.
  EXPECT_EQ(lowered, 80u << 24 | 80u << 16 | 80u << 8 | uint32_t(b));
  EXPECT_FALSE(p.decoded(4, true)->hasAlpha);
  render::SBitmapCore* opaque = p.decoded(4);
  ASSERT_TRUE(opaque->bits);
  EXPECT_FALSE(opaque->hasAlpha);
  // Without alpha the pixel must equal that of id 1, which holds the same JPEG.
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(opaque->bits)[9], colour);
  render::SBitmapCore* fromPng = p.decoded(3);
  ASSERT_TRUE(fromPng->bits);
  EXPECT_EQ(fromPng->width, 5);
  EXPECT_EQ(fromPng->height, 4);
  EXPECT_TRUE(fromPng->hasAlpha);
}

TEST(BitmapTags, PurgedLosslessBitmapsDecodeAgainAndSharedTableBitmapsAreNeverPurged) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.run("convert -size 16x8 gradient:red-blue -quality 80 g.jpg"));
  const media::test::AbbreviatedJpeg parts = media::test::abbreviate(scratch.read("g.jpg"));
  Movie m = plainMovie();
  // Two by two pixels of four bytes make the 16 bytes that byteSize and collect report below.
  m.add(moviewriter::defineBitsLossless(1, 2, 2, Bytes(16, 0x80), true));
  m.add(Tag(8, parts.tables));
  // The character id 2 in little-endian order, followed by a JPEG stream stripped of its tables;
  // those come from the tag 8 added before it.
  Bytes bits = {2, 0};
  bits.insert(bits.end(), parts.image.begin(), parts.image.end());
  Tag defineBits(6, bits);
  defineBits.forceLong = true;
  m.add(defineBits);
  PlayedBitmaps p;
  p.play(m);
  ASSERT_TRUE(p.movie.jpegState);

  render::SBitmapCore* lossless = p.decoded(1);
  ASSERT_TRUE(lossless->bits && lossless->cacheItem);
  // Copied out before the purge, which drops the core's bits.
  const std::vector<uint32_t> pixels = media::test::picture32(*lossless).pixels;
  EXPECT_TRUE(lossless->cacheItem->canPurge());
  EXPECT_EQ(lossless->cacheItem->byteSize(), 16u);
  lossless->cacheItem->purge();
  EXPECT_EQ(lossless->bits, nullptr);
  lossless->cacheItem->regenerate();
  ASSERT_TRUE(lossless->bits);
  EXPECT_EQ(media::test::picture32(*lossless).pixels, pixels);

  render::SBitmapCore* shared = p.decoded(2);
  ASSERT_TRUE(shared->bits);
  EXPECT_EQ(shared->width, 16);
  EXPECT_FALSE(shared->cacheItem->canPurge());
  // The request far exceeds what is cached, so whatever may be purged goes. The answer of 16 shows
  // that the shared-table bitmap was passed over.
  EXPECT_EQ(p.cache.collect(1u << 30), 16u);  // only the lossless bitmap goes
  EXPECT_TRUE(shared->bits);
  EXPECT_EQ(lossless->bits, nullptr);
}

// Bitmap tags cut short at each length, and sizes and alpha offsets beyond
// the data: no pixels and nothing read past the tag.
// The first JPEGTables tag gives the movie its tables; a later one, here
// the tables of a picture made at another quality, changes nothing.
TEST(BitmapTags, ALaterJpegTablesTagChangesNothing) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.run("convert -size 16x8 gradient:red-blue -quality 80 g.jpg"));
  ASSERT_TRUE(scratch.run("convert -size 16x8 gradient:red-blue -quality 10 other.jpg"));
  const media::test::AbbreviatedJpeg parts = media::test::abbreviate(scratch.read("g.jpg"));
  const media::test::AbbreviatedJpeg other = media::test::abbreviate(scratch.read("other.jpg"));
  Movie m = plainMovie();
  m.add(Tag(8, parts.tables));
  m.add(Tag(8, other.tables));
  Bytes bits = {1, 0};
  bits.insert(bits.end(), parts.image.begin(), parts.image.end());
  m.add(Tag(6, bits));
  PlayedBitmaps p;
  p.play(m);
  render::SBitmapCore* core = p.decoded(1);
  ASSERT_TRUE(core && core->bits);
  // The reference is the complete first picture. Coefficients scaled with the quality 10 tables
  // would give visibly different pixels, so a replaced table set fails here.
  media::test::expectSamePicture(media::test::picture32(*core), djpeg(scratch, scratch.read("g.jpg")),
                                 "the first tables");
}

TEST(BitmapTags, TruncatedAndHostileBitmapTagsDecodeNothing) {
  ScratchFolder scratch;
  ASSERT_TRUE(scratch.run("convert -size 8x8 xc:'rgb(200,100,50)' c.jpg"));
  const Bytes jpeg = scratch.read("c.jpg");
  // Claims 65535 by 65535 pixels at four bytes each, 17,179,344,900 bytes and more than 32 bits
  // can hold, while the data unpacks to only 65536.
  moviewriter::BitWriter huge;
  huge.u16(1);
  huge.u8(5);
  huge.u16(0xFFFF);
  huge.u16(0xFFFF);
  huge.bytes(moviewriter::zlibCompress(Bytes(1 << 16, 0)));
  const Tag tags[] = {
      moviewriter::defineBitsLossless(1, 3, 2, Bytes(24, 0x40), true),
      moviewriter::defineBitsJpeg3(1, jpeg, Bytes(64, 80)),
      Tag(moviewriter::TagCode::DefineBitsLossless, huge.take()),
  };
  for (const Tag& tag : tags) {
    // The step grows with the length: each cut from 0 to 8 bytes is tried, then 10, 12, 14, 16, 19
    // and so on. That covers the header fields closely without decoding at every length of the
    // pixel data.
    for (size_t length = 0; length <= tag.body.size(); length += 1 + length / 8) {
      SCOPED_TRACE(testing::Message() << "code " << tag.code << " cut to " << length);
      Tag cut = tag;
      cut.body.resize(length);
      cut.forceLong = length % 2 == 0;  // both header forms
      Movie m = plainMovie();
      m.add(cut);
      PlayedBitmaps p;
      p.play(m);
      // A cut that leaves no bitmap character gives null, which is accepted as well.
      if (render::SBitmapCore* core = p.decoded(1)) {
        // Pixel data cut short gives no pixels (a cut zlib checksum alone loses nothing).
        if (length + 4 < tag.body.size() || tag.code == 20) {
          // The last four bytes of the first two tags are the zlib checksum, so cuts within them
          // may still decode. Code 20 is the oversized bitmap, which must give no pixels even when
          // its tag is whole.
          EXPECT_EQ(core->bits, nullptr);
        }
      }
    }
  }
}

}  // namespace
}  // namespace player::test
