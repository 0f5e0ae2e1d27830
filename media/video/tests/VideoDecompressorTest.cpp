// The decoders' base and factories: the count, the factory table of both
// factories with recording decoders, the scratch buffer, the picture
// outputs against ffmpeg's BT.601 conversion of the same planes, and the
// frame bitmap's sizing.
#include "media/video/VideoDecompressor.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "media/video/VideoDecompressorFactory.h"
#include "media/video/tests/RecordingVideoDecoders.h"
#include "media/video/tests/YuvReference.h"
#include "render/bitmap/SBitmapCore.h"

namespace media {
namespace {

using test::decoderLog;
using test::ffmpegBgra;
using test::Planes;
using test::RecordingDecoder;
using Log = std::vector<std::string>;

// Drives the decoder base and the factory with recording decoders, whose making and deletion go
// into a shared log. The empty player, context and owner only supply addresses that can be
// recognised after the factory has passed them on. A decoder from createForCodec starts with no
// reference, so a test adds one before use and its last release deletes the decoder. The
// conversion tests lend planes to such a decoder and read back pixels, while the bitmap tests need
// no decoder: they call prepareFrameBitmap on a recording target and look at its bitmap and
// events.
struct Player : VideoPlayer {};
struct Context : VideoContext {};
struct Owner : VideoDecompressorOwner {};

TEST(VideoDecompressorTest, TheLastReleaseDeletesTheDecoder) {
  // The log outlives a single test, so entries left by earlier ones must go first.
  decoderLog().clear();
  VideoDecompressorFactory factory(test::recordingMakers());
  Owner owner;
  VideoDecompressor* decoder = factory.createForCodec(2, nullptr, nullptr, &owner);
  ASSERT_NE(decoder, nullptr);
  // Nobody holds the new decoder yet. Two references and one release leave it alive, which the log
  // shows by having no deletion.
  EXPECT_EQ(decoder->refCount(), 0);
  EXPECT_EQ(decoder->owner(), &owner);
  decoder->addRef();
  decoder->addRef();
  decoder->release();
  EXPECT_EQ(decoderLog(), Log{"made sorenson owner"});
  decoder->clearOwner();
  EXPECT_EQ(decoder->owner(), nullptr);
  decoder->release();
  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ(decoderLog(), (Log{"made sorenson owner", "deleted sorenson"}));
}

TEST(VideoDecompressorTest, FactoryTable) {
  // The words after a decoder's name tell which of player and owner reached its maker. The screen
  // decoder gets no player even though one is passed in, and a movie's decoder gets neither. Codec
  // 6 is served for streams only.
  struct Row {
    int32_t codec;
    const char* stream;    // the stream's decoder, "" none
    const char* embedded;  // the movie's
  };
  const Row rows[] = {
      {0, "", ""},
      {1, "", ""},
      {2, "made sorenson player owner", "made sorenson"},
      {3, "made screen owner", "made screen"},
      {4, "made vp6 player owner", "made vp6"},
      {5, "made vp6 player owner", "made vp6"},
      {6, "made screen owner", ""},
      {7, "", ""},
      {8, "", ""},
      {15, "", ""},
  };
  VideoDecompressorFactory factory(test::recordingMakers());
  Player player;
  Context context;
  Owner owner;
  struct Embedded : EmbeddedVideoTarget {
    VideoDecompressor* decoder = nullptr;
    void attachVideoDecoder(VideoDecompressor* d) override { decoder = d; }
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.codec);
    decoderLog().clear();
    VideoDecompressor* decoder = factory.createForCodec(row.codec, &player, &context, &owner);
    EXPECT_EQ(decoder != nullptr, *row.stream != 0);
    EXPECT_EQ(decoderLog(), *row.stream ? Log{row.stream} : Log{});
    if (decoder) {
      EXPECT_EQ(decoder->context(), &context);
      // It decodes the codec it was made for.
      bool lists = false;
      // A negative answer ends the codec list. The match is kept while the walk goes on, so a
      // codec listed second counts as well.
      for (int32_t i = 0; decoder->codecAt(i) >= 0; ++i) lists = lists || decoder->codecAt(i) == row.codec;
      EXPECT_TRUE(lists);
      // The count is still 0 here, so this pair takes it to 1 and back, which deletes the decoder.
      decoder->addRef();
      decoder->release();
    }
    decoderLog().clear();
    // Made anew for each row, so a decoder found in it was attached by this row's call.
    Embedded embedded;
    EXPECT_EQ(factory.attachToEmbeddedVideo(embedded, row.codec, &context), *row.embedded != 0);
    EXPECT_EQ(decoderLog(), *row.embedded ? Log{row.embedded} : Log{});
    if (embedded.decoder) {
      // Unlike createForCodec, attaching leaves one reference already counted, so the release
      // below comes without an addRef.
      EXPECT_EQ(embedded.decoder->refCount(), 1);
      embedded.decoder->release();
    }
  }
  // A build without decoders makes none.
  EXPECT_EQ(VideoDecompressorFactory().createForCodec(2, &player, &context, &owner), nullptr);
}

TEST(VideoDecompressorTest, TheSpanCacheFetchesOnlyWhatItDoesNotHold) {
  VideoDecompressorFactory factory(test::recordingMakers());
  VideoDecompressor* decoder = factory.createForCodec(4, nullptr, nullptr, nullptr);
  decoder->addRef();
  // A new decoder holds no span: every key, -1 too, must be fetched.
  EXPECT_TRUE(decoder->updateSpanCache(-1, 0));
  // Puts the span in place that the first steps find. True means that the caller must fetch.
  EXPECT_TRUE(decoder->updateSpanCache(0x00050003, 10));
  struct Step {
    int32_t key, length;
    bool fetch;
    int32_t keyAfter, lengthAfter;
  };
  // The steps run in order on one decoder, each starting from the state the one before left.
  // Asking for 4 of the 10 held pixels is a hit and leaves the length at 10, so the next request,
  // for 12, is the one that misses.
  const Step steps[] = {
      {0x00050003, 10, false, 0x00050003, 10},  // the same span again
      {0x00050003, 4, false, 0x00050003, 10},   // a shorter one of it
      {0x00050003, 12, true, 0x00050003, 12},   // a longer one: fetched, kept longer
      {0x00060003, 3, true, 0x00060003, 3},     // another key, even shorter
      {-1, 3, true, -1, 3},                     // -1 is never held
      {-1, 3, true, -1, 3},
      {-1, 0, true, -1, 0},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(decoder->updateSpanCache(step.key, step.length), step.fetch) << step.key << " " << step.length;
    // pictureTag() answers the key of the span cache, so the same value is seen through both.
    EXPECT_EQ(decoder->pictureTag(), step.keyAfter);
    EXPECT_EQ(decoder->spanLength(), step.lengthAfter);
  }
  // A new buffer holds no span.
  decoder->updateSpanCache(7, 9);
  // The first request for a buffer allocates it, which must drop the key 7 and length 9 just
  // stored.
  ASSERT_NE(decoder->ensureScratchBuffer(64), nullptr);
  EXPECT_EQ(decoder->pictureTag(), -1);
  EXPECT_EQ(decoder->spanLength(), 0);
  decoder->release();
}

TEST(VideoDecompressorTest, TheScratchBufferGrowsOnlyWhenAskedForMore) {
  VideoDecompressorFactory factory(test::recordingMakers());
  VideoDecompressor* decoder = factory.createForCodec(4, nullptr, nullptr, nullptr);
  decoder->addRef();
  uint8_t* first = decoder->ensureScratchBuffer(1000);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(decoder->scratchCapacity(), 1000u);
  EXPECT_EQ(decoder->pictureTag(), -1);
  // The tag stands for what the buffer holds. Requests for the same or a smaller size must keep
  // pointer, capacity and tag; growth to 5000 puts the tag back to -1.
  decoder->setPictureTag(7);
  EXPECT_EQ(decoder->ensureScratchBuffer(1000), first);
  EXPECT_EQ(decoder->ensureScratchBuffer(10), first);
  EXPECT_EQ(decoder->scratchCapacity(), 1000u);
  EXPECT_EQ(decoder->pictureTag(), 7);
  // The result is not compared with the first pointer, since an allocator may hand out the same
  // address again. After a growth only the new pointer may be used.
  uint8_t* grown = decoder->ensureScratchBuffer(5000);
  ASSERT_NE(grown, nullptr);
  EXPECT_EQ(decoder->scratchCapacity(), 5000u);
  EXPECT_EQ(decoder->pictureTag(), -1);
  grown[4999] = 1;  // all of it is there (the address sanitizer checks)
  decoder->release();
}

TEST(VideoDecompressorTest, PictureOutputsMatchFfmpegsBt601Conversion) {
  VideoDecompressorFactory factory(test::recordingMakers());
  // The cast is valid because this factory was given the recording makers; it is needed to reach
  // the picture member.
  auto* decoder = static_cast<RecordingDecoder*>(factory.createForCodec(2, nullptr, nullptr, nullptr));
  decoder->addRef();
  const int32_t w = 16, h = 16;
  // Chroma within video range: past it (U 255 with bright luma) ffmpeg's
  // integer path wraps blue to 0 where this one saturates.
  const std::pair<uint8_t, uint8_t> chroma[] = {{128, 128}, {60, 200},  {240, 16},
                                                {16, 240},  {240, 240}, {16, 16}};
  for (const auto& [u, v] : chroma) {
    SCOPED_TRACE(testing::Message() << "u " << int(u) << " v " << int(v));
    Planes planes(w, h, u, v);
    const std::vector<uint8_t> expected = ffmpegBgra(planes);
    ASSERT_EQ(expected.size(), size_t(w * h * 4));
    // The decoder keeps only a pointer to this round's planes, which end with the round, so it
    // must be set again before another conversion.
    decoder->picture = &planes.picture;
    std::vector<uint32_t> pixels(size_t(w * h));
    ASSERT_TRUE(decoder->pictureTo32(w, h, pixels.data()));
    std::vector<uint16_t> pixels565(size_t(w * h)), pixels555(size_t(w * h));
    // The last argument picks the layout: true for 565, false for 555.
    ASSERT_TRUE(decoder->pictureTo16(w, h, pixels565.data(), true));
    ASSERT_TRUE(decoder->pictureTo16(w, h, pixels555.data(), false));
    int worst = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      const uint32_t p = pixels[i];
      const int b = int(p & 0xff), g = int(p >> 8 & 0xff), r = int(p >> 16 & 0xff);
      EXPECT_EQ(p >> 24, 0xffu);
      worst = std::max({worst, std::abs(b - expected[4 * i]), std::abs(g - expected[4 * i + 1]),
                        std::abs(r - expected[4 * i + 2])});
      // The 16-bit forms are the 32-bit one's top bits.
      EXPECT_EQ(pixels565[i], uint16_t((r >> 3) << 11 | (g >> 2) << 5 | b >> 3));
      EXPECT_EQ(pixels555[i], uint16_t((r >> 3) << 10 | (g >> 3) << 5 | b >> 3));
    }
    // One step per channel is allowed between the two converters; the largest difference over the
    // picture is what gets reported.
    EXPECT_LE(worst, 1);
  }
  // Rows further apart than the width: the padding is left alone.
  Planes planes(w, h, 90, 170);
  // Replaces the pointer to the last round's planes, which no longer exist.
  decoder->picture = &planes.picture;
  // Rows are 19 pixels apart for 16 pixels of picture. The distance is passed in bytes, 19 * 4 =
  // 76.
  std::vector<uint32_t> padded(size_t((w + 3) * h), 0x12345678u), tight(size_t(w * h));
  ASSERT_TRUE(decoder->pictureTo32Rows(w, h, padded.data(), (w + 3) * 4));
  ASSERT_TRUE(decoder->pictureTo32(w, h, tight.data()));
  for (int32_t row = 0; row < h; ++row) {
    for (int32_t x = 0; x < w; ++x) EXPECT_EQ(padded[size_t(row * (w + 3) + x)], tight[size_t(row * w + x)]);
    // The first padding pixel of each row, column 16, is the one a row written too long would hit
    // first.
    EXPECT_EQ(padded[size_t(row * (w + 3) + w)], 0x12345678u);
  }
  decoder->release();
}

TEST(VideoDecompressorTest, WithoutAPictureTheOutputsAnswerFalse) {
  VideoDecompressorFactory factory(test::recordingMakers());
  // This decoder has no picture to give, so both conversions must refuse and leave the caller's
  // pixels as they were.
  VideoDecompressor* screen = factory.createForCodec(3, nullptr, nullptr, nullptr);
  screen->addRef();
  uint32_t pixels[4] = {1, 2, 3, 4};
  uint16_t short16[4] = {};
  EXPECT_FALSE(screen->pictureTo32(2, 2, pixels));
  EXPECT_FALSE(screen->pictureTo16(2, 2, short16, true));
  EXPECT_EQ(pixels[0], 1u);
  screen->release();
}

TEST(VideoDecompressorTest, ColourConversionDefaultsToBt601AndTakesAnotherMatrix) {
  VideoDecompressorFactory factory(test::recordingMakers());
  auto* decoder = static_cast<RecordingDecoder*>(factory.createForCodec(2, nullptr, nullptr, nullptr));
  decoder->addRef();
  EXPECT_EQ(decoder->lumaOffset(), 16);
  // The matrix rows run blue, green, red and the columns Y, U, V: this entry is the share of U in
  // blue, and rows[2][2], checked at the end, that of V in red.
  EXPECT_FLOAT_EQ(decoder->colorMatrix().rows[0][1], 2.017230f);
  // A full-range grey matrix: every channel is Y.
  const YuvColorMatrix grey = {{{1, 0, 0}, {1, 0, 0}, {1, 0, 0}}};
  // With offset 0 the luma goes through unshifted.
  decoder->setColorConversion(&grey, 0);
  // Chroma far from neutral on both sides, so any share of it that leaked into a channel would
  // show.
  Planes planes(2, 2, 10, 250);
  decoder->picture = &planes.picture;
  uint32_t pixels[4];
  ASSERT_TRUE(decoder->pictureTo32(2, 2, pixels));
  // The multiplication copies the luma into all three channels: 0x20 becomes 0x202020.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(pixels[i], 0xff000000u | planes.y[size_t(i)] * 0x010101u);
  // A null matrix brings back both defaults, and the offset passed with it, 99, is ignored.
  decoder->setColorConversion(nullptr, 99);
  EXPECT_EQ(decoder->lumaOffset(), 16);
  EXPECT_FLOAT_EQ(decoder->colorMatrix().rows[2][2], 1.596027f);
  decoder->release();
}

// The display object side of the frame bitmap.
using FrameTarget = test::RecordingFrameTarget;

// The count starts at 1 for the test's own reference, and most keeps the highest count seen, so a
// reference that was taken and given back still leaves a trace.
struct RenderContext : VideoRenderContext {
  int32_t count = 1;
  int32_t most = 1;
  void addRef() override { most = std::max(most, ++count); }
  void release() override { --count; }
};

TEST(VideoDecompressorTest, FrameBitmapSizingTable) {
  // crossTerms is set on the target, the other flags are passed to the call. A row with made false
  // has no format to compare, hence its -1.
  struct Row {
    const char* name;
    int32_t width, height;
    bool direct, alpha, crossTerms, context;
    bool made;
    int32_t format;
  };
  // Only a direct, opaque frame without cross terms takes the pixel-source format; changing any
  // one of these gives a 32-bit bitmap. The size limit holds for width and height alike: 32,766
  // passes and 32,767 is refused.
  const Row rows[] = {
      {"32-bit without the direct flag", 64, 48, false, false, false, false, true, render::kBitmap32Bit},
      {"direct and opaque: the output's pixels", 64, 48, true, false, false, true, true,
       render::kBitmapPixelSource},
      {"direct with alpha", 64, 48, true, true, false, true, true, render::kBitmap32Bit},
      {"direct but rotated", 64, 48, true, false, true, true, true, render::kBitmap32Bit},
      {"32,766 wide", 32766, 1, false, false, false, false, true, render::kBitmap32Bit},
      {"32,767 wide", 32767, 1, false, false, false, false, false, -1},
      {"32,767 high", 1, 32767, false, false, false, false, false, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FrameTarget target;
    target.crossTerms = row.crossTerms;
    RenderContext context;
    // A frame of another size was there before.
    ASSERT_TRUE(VideoDecompressor::prepareFrameBitmap(nullptr, target, 8, 8, false, false));
    ASSERT_NE(target.bitmap.bits, nullptr);
    // Dirties the old 8 x 8 bitmap, so that the count of zero bytes below fails if its memory were
    // taken over without clearing.
    target.bitmap.bits[5] = 0x7f;
    EXPECT_EQ(VideoDecompressor::prepareFrameBitmap(row.context ? &context : nullptr, target, row.width,
                                                    row.height, row.direct, row.alpha),
              row.made);
    // A refused size still costs the target its earlier bitmap, so a caller cannot go on showing
    // the old frame after a false answer.
    if (!row.made) {
      EXPECT_EQ(target.bitmap.bits, nullptr);  // the old pixels are freed
      continue;
    }
    EXPECT_EQ(target.bitmap.format, row.format);
    EXPECT_EQ(target.bitmap.width, row.width);
    EXPECT_EQ(target.bitmap.height, row.height);
    EXPECT_EQ(target.bitmap.hasAlpha, row.alpha);
    if (row.format == render::kBitmap32Bit) {
      ASSERT_NE(target.bitmap.bits, nullptr);
      // Takes whole rows by rowBytes, so any padding must be zero too.
      const size_t bytes = size_t(target.bitmap.rowBytes) * size_t(row.height);
      EXPECT_EQ(std::count(target.bitmap.bits, target.bitmap.bits + bytes, 0), std::ptrdiff_t(bytes));
    }
    // The context must be bound for the 32-bit results as well, not just for the pixel-source one.
    // A highest count of 2 means one reference on top of the test's own.
    if (row.context) {
      EXPECT_EQ(target.bound, &context);
      EXPECT_EQ(context.count, 1);  // held only while it was bound again
      EXPECT_EQ(context.most, 2);
    }
  }
}

TEST(VideoDecompressorTest, AnUnchangedFrameKeepsItsBitmap) {
  FrameTarget target;
  ASSERT_TRUE(VideoDecompressor::prepareFrameBitmap(nullptr, target, 32, 16, false, true));
  uint8_t* bits = target.bitmap.bits;
  // A marker that survives only if the second call neither clears nor replaces the pixels.
  bits[0] = 9;
  // Drops the events of the first call, so the list shows just what the repeated one does.
  target.events.clear();
  ASSERT_TRUE(VideoDecompressor::prepareFrameBitmap(nullptr, target, 32, 16, false, true));
  EXPECT_EQ(target.bitmap.bits, bits);
  EXPECT_EQ(bits[0], 9);
  EXPECT_EQ(target.events, Log{});
  // The alpha flag changes: made again and cleared.
  ASSERT_TRUE(VideoDecompressor::prepareFrameBitmap(nullptr, target, 32, 16, false, false));
  // Size and format are unchanged here, so the alpha flag alone causes the rebuild. From this
  // point the pointer saved in bits is stale and the pixels are read through the target again.
  EXPECT_EQ(target.events, (Log{"free render data", "reset surface"}));
  EXPECT_EQ(target.bitmap.bits[0], 0);
  EXPECT_FALSE(target.bitmap.hasAlpha);
  // A direct, opaque frame binds a context it is not yet bound to, even
  // when nothing else changes.
  RenderContext context;
  target.events.clear();
  ASSERT_TRUE(VideoDecompressor::prepareFrameBitmap(&context, target, 32, 16, true, false));
  // Only the first event is fixed: the binding comes before anything else the call does to the
  // target.
  EXPECT_EQ(target.events.front(), "bind");
}

}  // namespace
}  // namespace media
