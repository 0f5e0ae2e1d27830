// The MP3 front end over libmp3lame files: output at the source's rate and
// channels is the stream decoder's PCM byte for byte, whatever the sizes of
// the requests; announced mono takes the left channel, announced stereo
// doubles a mono source, an announced rate twice the source's gives two
// equal frames a source frame (behind the 32-pair ring). The start-skip,
// skips with a null output and whole-frame seeking land where decoding from
// the start lands; counting stops at a change of rate; garbage after sync
// silences the sound for good.
#include "media/sound/CMp3Decomp.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "media/sound/MP3FrameHeader.h"
#include "media/sound/tests/Mp3Fixtures.h"
#include "media/sound/tests/SoundScratch.h"

namespace media {
namespace {

using test::Bytes;
using test::decodeWhole;
using test::encodeMp3;
using test::frames;
using test::Scratch;
using test::withGuard;

// Pulls frames in requests of the given sizes (in turn) until a request
// gives nothing.
std::vector<int16_t> pull(CMp3Decomp& decoder, int32_t channels, const std::vector<int32_t>& sizes) {
  std::vector<int16_t> out;
  std::vector<int16_t> buffer;
  for (size_t i = 0;; ++i) {
    const int32_t asked = sizes[i % sizes.size()];
    buffer.assign(size_t(asked * channels), 0x7777);
    const int32_t got = decoder.decompress(buffer.data(), asked);
    EXPECT_LE(got, asked);
    if (got <= 0) break;
    out.insert(out.end(), buffer.begin(), buffer.begin() + got * channels);
  }
  return out;
}

struct Fixture {
  Scratch scratch;
  Bytes stereo44, mono44, stereo22;
  std::vector<int16_t> stereo44Pcm, mono44Pcm, stereo22Pcm;
  Fixture() {
    encodeMp3(scratch, "s44.mp3", 44100, 2, "128k");
    encodeMp3(scratch, "m44.mp3", 44100, 1, "96k");
    encodeMp3(scratch, "s22.mp3", 22050, 2, "64k");
    stereo44 = withGuard(scratch.read("s44.mp3"));
    mono44 = withGuard(scratch.read("m44.mp3"));
    stereo22 = withGuard(scratch.read("s22.mp3"));
    stereo44Pcm = decodeWhole(stereo44).samples;
    mono44Pcm = decodeWhole(mono44).samples;
    stereo22Pcm = decodeWhole(stereo22).samples;
  }
};

const Fixture& fixture() {
  static const Fixture* shared = new Fixture;
  return *shared;
}

SoundData soundOf(const Bytes& data, uint32_t format) {
  return SoundData{
      .format = format, .sampleCount = 0x7FFFFFFF, .data = data.data(), .length = uint32_t(data.size())};
}

TEST(CMp3Decomp, OutputAtTheAnnouncedRateAndChannels) {
  const Fixture& f = fixture();
  std::mt19937 random(2042);
  std::vector<int32_t> sizes(50);
  for (int32_t& size : sizes) size = 1 + int32_t(random() % 3000);

  CMp3Decomp decoder;
  SoundData sound = soundOf(f.stereo44, 0x2F);
  decoder.setup(&sound, true, 0);
  EXPECT_EQ(pull(decoder, 2, sizes), f.stereo44Pcm);

  // Announced mono: the left channel of the stereo source.
  sound = soundOf(f.stereo44, 0x2E);
  decoder.setup(&sound, true, 0);
  const std::vector<int16_t> left = pull(decoder, 1, sizes);
  ASSERT_EQ(left.size() * 2, f.stereo44Pcm.size());
  for (size_t i = 0; i < left.size(); ++i) ASSERT_EQ(left[i], f.stereo44Pcm[2 * i]) << i;

  // A mono source announced as stereo: each sample twice.
  sound = soundOf(f.mono44, 0x2F);
  decoder.setup(&sound, true, 0);
  const std::vector<int16_t> doubled = pull(decoder, 2, sizes);
  ASSERT_EQ(doubled.size(), f.mono44Pcm.size() * 2);
  for (size_t i = 0; i < f.mono44Pcm.size(); ++i) {
    ASSERT_EQ(doubled[2 * i], f.mono44Pcm[i]) << i;
    ASSERT_EQ(doubled[2 * i + 1], f.mono44Pcm[i]) << i;
  }

  // 22,050 Hz announced at 44,100: two equal output frames a source frame,
  // taken from the oldest of the 32 ring pairs.
  CMp3Decomp other;
  sound = soundOf(f.stereo22, 0x2F);
  other.setup(&sound, true, 0);
  const std::vector<int16_t> twice = pull(other, 2, sizes);
  const size_t sourceFrames = f.stereo22Pcm.size() / 2;
  // The last source frame's second output frame waits for a source frame
  // that never comes.
  ASSERT_EQ(twice.size(), sourceFrames * 4 - 2);
  for (size_t k = 0; k + 1 < sourceFrames; ++k) {
    const int16_t l = k >= 31 ? f.stereo22Pcm[2 * (k - 31)] : 0,
                  r = k >= 31 ? f.stereo22Pcm[2 * (k - 31) + 1] : 0;
    ASSERT_EQ(twice[4 * k], l) << k;
    ASSERT_EQ(twice[4 * k + 1], r) << k;
    ASSERT_EQ(twice[4 * k + 2], l) << k;
    ASSERT_EQ(twice[4 * k + 3], r) << k;
  }
  EXPECT_EQ(other.sourceRate(), 22050.0);
}

TEST(CMp3Decomp, StartSkipNullOutputSkipsAndSeeksLandWhereDecodingLands) {
  const Fixture& f = fixture();
  const std::vector<int32_t> sizes = {777, 1500, 64};
  const size_t total = f.stereo44Pcm.size() / 2;
  for (const int32_t skip : {1, 1105, 3000, 10000, 30000}) {
    SCOPED_TRACE(skip);
    const std::vector<int16_t> expected(f.stereo44Pcm.begin() + 2 * skip, f.stereo44Pcm.end());
    // The descriptor's start-skip.
    CMp3Decomp decoder;
    SoundData sound = soundOf(f.stereo44, 0x2F);
    sound.seekSamples = skip;
    decoder.setup(&sound, true, 0);
    if (skip <= 3000) {  // within the seek's margin: decoded and dropped, exact
      EXPECT_EQ(pull(decoder, 2, sizes), expected);
    }
    // A skip with a null output answers at once and lands at the next call.
    sound.seekSamples = 0;
    decoder.setup(&sound, true, 0);
    EXPECT_EQ(decoder.decompress(nullptr, skip), skip);
    const std::vector<int16_t> after = pull(decoder, 2, sizes);
    ASSERT_EQ(after.size(), expected.size());
    // Past the margin the skip jumps whole frames without decoding them;
    // libmad then warms up over the last 4,608 samples before the target,
    // so what follows is sample for sample what decoding from the start gives.
    size_t differing = 0;
    for (size_t i = 0; i < after.size(); ++i) differing += after[i] != expected[i];
    EXPECT_EQ(differing, 0u) << "of " << total;
  }
}

TEST(CMp3Decomp, SkipsInTheMiddleOfASoundLandWhereDecodingLands) {
  const Fixture& f = fixture();
  struct Case {
    int32_t played, skipped;
  } cases[] = {{5000, 100}, {5000, 3000}, {1152, 20000}, {7000, 12345}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.played << " then " << c.skipped);
    CMp3Decomp decoder;
    SoundData sound = soundOf(f.stereo44, 0x2F);
    decoder.setup(&sound, true, 0);
    std::vector<int16_t> got(size_t(2 * c.played));
    ASSERT_EQ(decoder.decompress(got.data(), c.played), c.played);
    EXPECT_EQ(decoder.decompress(nullptr, c.skipped), c.skipped);
    const std::vector<int16_t> rest = pull(decoder, 2, {4000});
    const std::vector<int16_t> expected(f.stereo44Pcm.begin() + 2 * (c.played + c.skipped),
                                        f.stereo44Pcm.end());
    EXPECT_EQ(rest, expected);
  }
}

TEST(CMp3Decomp, CountingStopsAtARateChangeAndShortDataCountsNothing) {
  // Three frames at 44.1 kHz, a junk byte, two at 48 kHz, one at 44.1 kHz.
  Bytes data = frames(3);
  data.push_back(0x00);
  for (int32_t i = 0; i < 2; ++i) {
    Bytes frame(384, 0);
    frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x94;
    data.insert(data.end(), frame.begin(), frame.end());
  }
  const Bytes last = frames(1);
  data.insert(data.end(), last.begin(), last.end());
  struct Case {
    uint32_t format;
    uint8_t exact;
    uint32_t declared, counted;
  } cases[] = {
      {0x2F, 0, 0, 3 * 1152},
      {0x2B, 0, 0, 3 * 576},  // announced at 22,050 Hz
      {0x2F, 1, 5000, 5000},  // the format word holds: the declared count
      {0x23, 1, 5000, 5000 * 5512 / 5512},
  };
  for (const Case& c : cases) {
    CMp3Decomp decoder;
    SoundData sound = soundOf(data, c.format);
    sound.sampleCount = c.declared;
    sound.formatIsExact = c.exact;
    decoder.setup(&sound, true, 1);
    EXPECT_EQ(sound.sampleCount, c.counted) << std::hex << c.format;
  }
  CMp3Decomp decoder;
  const Bytes tiny = {0xFF, 0xFB, 0x90, 0x00};
  SoundData sound = soundOf(tiny, 0x2F);
  sound.sampleCount = 99;
  decoder.setup(&sound, true, 1);
  EXPECT_EQ(sound.sampleCount, 99u);
  EXPECT_EQ(decoder.sourceRate(), 44100.0);
}

TEST(CMp3Decomp, MovedDataIsRebasedAndReadFromItsNewPlace) {
  const Fixture& f = fixture();
  auto first = std::make_unique<Bytes>(f.stereo44);
  CMp3Decomp decoder;
  SoundData sound = soundOf(*first, 0x2F);
  sound.dataMayMove = 1;
  decoder.setup(&sound, true, 0);
  std::vector<int16_t> got(2 * 5000);
  ASSERT_EQ(decoder.decompress(got.data(), 5000), 5000);
  EXPECT_TRUE(decoder.isUsingRange(first->data(), first->size()));
  // The owner moves the bytes and frees the old block; the decoder follows.
  auto second = std::make_unique<Bytes>(*first);
  sound.data = second->data();
  first.reset();
  std::vector<int16_t> more(2 * 3000);
  ASSERT_EQ(decoder.decompress(more.data(), 3000), 3000);
  EXPECT_TRUE(decoder.isUsingRange(second->data(), second->size()));
  got.insert(got.end(), more.begin(), more.end());
  const std::vector<int16_t> rest = pull(decoder, 2, {3000});
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_EQ(got, f.stereo44Pcm);
  // At the end what is left is carried: the owner's bytes are free again.
  EXPECT_FALSE(decoder.isUsingRange(second->data(), second->size()));
}

TEST(CMp3Decomp, GarbageAfterSyncSilencesTheSoundForGood) {
  const Fixture& f = fixture();
  // Junk at the start of the tenth frame.
  int64_t at = 0;
  Mp3Frame frame;
  for (int32_t i = 0; i < 10; ++i) ASSERT_TRUE(nextMp3Frame(f.stereo44, &at, &frame));
  Bytes data(f.stereo44.begin(), f.stereo44.begin() + frame.offset);
  data.insert(data.end(), 300, 0x42);
  data.insert(data.end(), f.stereo44.begin() + frame.offset, f.stereo44.end());
  CMp3Decomp decoder;
  SoundData sound = soundOf(data, 0x2F);
  decoder.setup(&sound, true, 0);
  const std::vector<int16_t> got = pull(decoder, 2, {4096});
  EXPECT_FALSE(decoder.hasDecoder());
  EXPECT_LT(got.size(), f.stereo44Pcm.size() / 4);
  EXPECT_TRUE(std::equal(got.begin(), got.end(), f.stereo44Pcm.begin()));
  std::vector<int16_t> out(200, 1);
  EXPECT_EQ(decoder.decompress(out.data(), 100), 0);
  EXPECT_EQ(decoder.decompress(nullptr, 100), 100);
  EXPECT_EQ(decoder.decompress(out.data(), 100), 0);
  decoder.setup(&sound, true, 0);  // a later set-up does not bring it back
  EXPECT_EQ(decoder.decompress(out.data(), 100), 0);
}

}  // namespace
}  // namespace media
