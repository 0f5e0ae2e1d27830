// The MP3 stream decoder against mpg123, an independent decoder: files that
// ffmpeg's libmp3lame encodes at 8, 11.025, 22.05 and 44.1 kHz, mono and
// stereo, decoded in one piece and in random-sized pieces must give the same
// samples, and both within a small error of `mpg123 -s`. Then the stream's
// rules: the primed first decode (a file fed before it kept and decoded as
// mpg123 decodes it), the guard bytes of the last frame, the
// carry of cut frames and of junk, garbage after sync, the conversion, and
// the range query with its rebase.
#include "media/sound/Mp3StreamDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "media/sound/MP3FrameHeader.h"
#include "media/sound/tests/Mp3Fixtures.h"
#include "media/sound/tests/SoundScratch.h"

namespace media {
namespace {

using test::Bytes;
using test::Decoded;
using test::decodeInPieces;
using test::decodeWhole;
using test::encodeMp3;
using test::frames;
using test::kGuard;
using test::Scratch;
using test::withGuard;

// What `mpg123 -s` decodes from the file.
std::vector<int16_t> mpg123Samples(const Scratch& scratch, const std::string& name) {
  scratch.run("mpg123 -q -s " + name + " > " + name + ".raw");
  const Bytes raw = scratch.read(name + ".raw");
  std::vector<int16_t> reference(raw.size() / 2);
  std::memcpy(reference.data(), raw.data(), reference.size() * 2);
  return reference;
}

// As many samples as mpg123's, each within a small error of its own.
void expectNearMpg123(const std::vector<int16_t>& samples, const std::vector<int16_t>& reference) {
  ASSERT_EQ(samples.size(), reference.size());
  int32_t worst = 0;
  double squares = 0;
  for (size_t i = 0; i < reference.size(); ++i) {
    const int32_t error = std::abs(int32_t(samples[i]) - reference[i]);
    worst = std::max(worst, error);
    squares += double(error) * error;
  }
  EXPECT_LE(worst, 4);
  EXPECT_LE(squares / double(reference.size()), 1.0);
}

TEST(Mp3StreamDecoder, Libmp3lameFilesDecodeAsMpg123DoesWholeAndInPieces) {
  struct Case {
    int32_t rate, channels;
    const char* bitRate;
  } cases[] = {
      {8000, 1, "16k"},  {8000, 2, "24k"},  {11025, 1, "24k"}, {11025, 2, "32k"},
      {22050, 1, "48k"}, {22050, 2, "64k"}, {44100, 1, "96k"}, {44100, 2, "128k"},
  };
  Scratch scratch;
  std::mt19937 random(242);
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.rate) + "-" + std::to_string(c.channels) + ".mp3";
    SCOPED_TRACE(name);
    scratch.run(
        "ffmpeg -v error -f lavfi -i "
        "'aevalsrc=0.5*sin(2*PI*440*t)|0.4*sin(2*PI*697*t)+0.1*sin(2*PI*3100*t):d=1.2' "
        "-ar " +
        std::to_string(c.rate) + " -ac " + std::to_string(c.channels) + " -c:a libmp3lame -b:a " + c.bitRate +
        " -write_xing 0 -id3v2_version 0 " + name);
    const std::vector<int16_t> reference = mpg123Samples(scratch, name);
    const Bytes file = scratch.read(name);
    ASSERT_GT(file.size(), 1000u);

    const Bytes data = withGuard(file);
    const Decoded whole = decodeWhole(data);
    EXPECT_EQ(whole.sampleRate, c.rate);
    EXPECT_EQ(whole.channels, c.channels);
    EXPECT_EQ(whole.lastStatus, Mp3StreamDecoder::kNeedInput);
    expectNearMpg123(whole.samples, reference);

    for (int32_t round = 0; round < 3; ++round) {
      std::vector<size_t> pieces(64);
      for (size_t& p : pieces) p = 1 + random() % (round == 0 ? 7 : round == 1 ? 700 : 3000);
      Mp3StreamDecoder decoder;
      decoder.reset();
      const Decoded piecewise = decodeInPieces(decoder, data, pieces);
      EXPECT_EQ(piecewise.samples, whole.samples) << "round " << round;
    }
  }
}

// A whole file fed before the first decode: that decode answers "need
// input" as always, the owner's copy of the file is gone from then on, and
// after finish every frame decodes as mpg123 decodes the file.
TEST(Mp3StreamDecoder, AFileFedBeforeTheFirstDecodeIsKeptAndDecodesAsMpg123Does) {
  const struct {
    int32_t rate, channels;
    const char* bitRate;
  } cases[] = {{44100, 2, "128k"}, {22050, 1, "48k"}, {8000, 2, "24k"}};
  Scratch scratch;
  for (const auto& c : cases) {
    const std::string name = "fed-" + std::to_string(c.rate) + "-" + std::to_string(c.channels) + ".mp3";
    SCOPED_TRACE(name);
    encodeMp3(scratch, name, c.rate, c.channels, c.bitRate);
    const std::vector<int16_t> reference = mpg123Samples(scratch, name);
    ASSERT_GT(reference.size(), 10000u);
    Mp3StreamDecoder decoder;
    decoder.reset();
    std::vector<uint8_t> file = scratch.read(name);
    ASSERT_EQ(decoder.feed(int32_t(file.size()), file.data()), int32_t(file.size()));
    std::vector<uint8_t> pcm(10240);
    int32_t bytes = 0, rate = 0, channels = 0;
    ASSERT_EQ(decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels), Mp3StreamDecoder::kNeedInput);
    EXPECT_EQ(bytes, 0);
    EXPECT_FALSE(decoder.isUsingRange(file.data(), file.size()));
    EXPECT_EQ(decoder.unreadBytes(), int64_t(file.size()));
    std::fill(file.begin(), file.end(), 0xFF);
    std::vector<uint8_t>().swap(file);
    ASSERT_TRUE(decoder.finish());
    std::vector<int16_t> samples;
    int32_t status;
    while ((status = decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels)) ==
           Mp3StreamDecoder::kDecoded) {
      const size_t start = samples.size();
      samples.resize(start + size_t(bytes) / 2);
      std::memcpy(samples.data() + start, pcm.data(), size_t(bytes));
    }
    EXPECT_EQ(status, Mp3StreamDecoder::kNeedInput);
    EXPECT_EQ(rate, c.rate);
    EXPECT_EQ(channels, c.channels);
    expectNearMpg123(samples, reference);
  }
}

TEST(Mp3StreamDecoder, PrimedDecodeGuardBytesAndTheChannelsOfTheMode) {
  const Bytes data = frames(3);
  Mp3StreamDecoder decoder;
  decoder.reset();
  std::vector<uint8_t> pcm(10240, 0xAA);
  int32_t bytes = -1, rate = 0, channels = 0;
  ASSERT_EQ(decoder.feed(int32_t(data.size()), data.data()), int32_t(data.size()));
  // The first decode after a reset only primes, even with input there.
  EXPECT_EQ(decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels), Mp3StreamDecoder::kNeedInput);
  EXPECT_EQ(bytes, 0);
  EXPECT_EQ(pcm[0], 0xAA);
  // Two frames decode; the third has no 8 bytes after it and waits.
  for (int32_t i = 0; i < 2; ++i) {
    ASSERT_EQ(decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels), Mp3StreamDecoder::kDecoded);
    EXPECT_EQ(bytes, 1152 * 4);
    EXPECT_EQ(rate, 44100);
    EXPECT_EQ(channels, 2);
  }
  EXPECT_EQ(decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels), Mp3StreamDecoder::kNeedInput);
  const Bytes guard(kGuard.begin(), kGuard.begin() + 7);
  decoder.feed(int32_t(guard.size()), guard.data());
  EXPECT_EQ(decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels), Mp3StreamDecoder::kNeedInput);
  decoder.feed(1, kGuard.data() + 7);
  EXPECT_EQ(decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels), Mp3StreamDecoder::kDecoded);
  EXPECT_EQ(bytes, 1152 * 4);

  // Mode 3 gives two bytes a sample frame, joint stereo and dual channel four.
  for (const auto& [mode, width] : {std::pair{0xC0, 2}, std::pair{0x40, 4}, std::pair{0x80, 4}}) {
    const Decoded decoded = decodeWhole(withGuard(frames(2, uint8_t(mode))));
    EXPECT_EQ(decoded.channels, width / 2) << mode;
    EXPECT_EQ(decoded.samples.size(), size_t(2 * 1152 * width / 2)) << mode;
  }
  // A smaller output area takes the frame in turns.
  decoder.reset();
  const Bytes two = withGuard(frames(2));
  decoder.feed(int32_t(two.size()), two.data());
  decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels);
  int32_t total = 0;
  for (int32_t i = 0; i < 5; ++i) {
    ASSERT_EQ(decoder.decode(pcm.data(), 1000, &bytes, &rate, &channels), Mp3StreamDecoder::kDecoded);
    total += bytes;
  }
  EXPECT_EQ(total, 1152 * 4);
}

// The end of the input: finish lets the last frame, which waits for a sync
// word that never comes, decode; then nothing is left, without a break. A
// last frame cut short stays undecoded, and a reset takes the input again.
TEST(Mp3StreamDecoder, FinishDecodesTheLastFrameOnce) {
  std::vector<uint8_t> pcm(10240);
  int32_t bytes = 0, rate = 0, channels = 0;
  Mp3StreamDecoder decoder;
  const auto decode = [&] { return decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels); };
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "cut" : "whole");
    Bytes data = frames(3);
    if (cut) data.resize(data.size() - 100);
    decoder.reset();
    EXPECT_FALSE(decoder.finished());
    decoder.feed(int32_t(data.size()), data.data());
    EXPECT_EQ(decode(), Mp3StreamDecoder::kNeedInput);
    for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(decode(), Mp3StreamDecoder::kDecoded);
    EXPECT_EQ(decode(), Mp3StreamDecoder::kNeedInput);
    EXPECT_GT(decoder.unreadBytes(), 0);
    ASSERT_TRUE(decoder.finish());
    EXPECT_FALSE(decoder.finish()) << "once";
    if (!cut) {
      ASSERT_EQ(decode(), Mp3StreamDecoder::kDecoded);
      EXPECT_EQ(bytes, 1152 * 4);
      EXPECT_EQ(decoder.unreadBytes(), 0) << "the guard is none of the owner's";
    }
    for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(decode(), Mp3StreamDecoder::kNeedInput);
  }
}

TEST(Mp3StreamDecoder, GarbageAfterSyncBreaksAndJunkBeforeItIsSearchedThrough) {
  // Garbage where the next frame should start, in one input: status 3.
  Bytes broken = frames(2);
  broken.insert(broken.end(), 50, 0x21);
  const Bytes tail = withGuard(frames(2));
  broken.insert(broken.end(), tail.begin(), tail.end());
  const Decoded decoded = decodeWhole(broken);
  EXPECT_EQ(decoded.lastStatus, Mp3StreamDecoder::kBroken);
  EXPECT_EQ(decoded.samples.size(), size_t(2 * 1152 * 2));

  // False syncs with reserved fields before the first frame: searched on.
  Bytes junk;
  for (int32_t i = 0; i < 500; ++i)
    junk.insert(junk.end(), {0xFF, 0xFB, 0xF0, 0x00, 0xFF, 0xEB, 0x90, 0x12, 0x34});
  Bytes searched = junk;
  searched.insert(searched.end(), tail.begin(), tail.end());
  const Decoded found = decodeWhole(searched);
  EXPECT_EQ(found.lastStatus, Mp3StreamDecoder::kNeedInput);
  EXPECT_EQ(found.samples.size(), size_t(2 * 1152 * 2));

  // A megabyte without any sync word, in pieces of 1000 bytes, then frames
  // whose sync word is split across two pieces: the carry stays bounded and
  // the frames are still found.
  Bytes noSync(1000 * 1049 - 1, 0x5A);
  noSync.insert(noSync.end(), tail.begin(), tail.end());
  const std::vector<size_t> pieces = {1000};
  Mp3StreamDecoder decoder;
  decoder.reset();
  const Decoded late = decodeInPieces(decoder, noSync, pieces);
  EXPECT_EQ(late.samples.size(), size_t(2 * 1152 * 2));
  // Between the feeds of junk the carry never passes its bound.
  decoder.reset();
  std::vector<uint8_t> pcm(10240);
  int32_t bytes = 0, rate = 0, channels = 0, most = 0;
  for (size_t at = 0; at + 1000 <= noSync.size() - tail.size(); at += 1000) {
    while (decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels) == Mp3StreamDecoder::kDecoded) {
    }
    most = std::max(most, decoder.carriedBytes());
    ASSERT_EQ(decoder.feed(1000, noSync.data() + at), 1000);
  }
  EXPECT_GT(most, 0);
  EXPECT_LE(most, Mp3StreamDecoder::kCarryBound);
}

TEST(Mp3StreamDecoder, FixedPointSamplesRoundHalfUpAndSaturate) {
  struct Case {
    mad_fixed_t in;
    int16_t out;
  } cases[] = {
      {0, 0},
      {4095, 0},
      {4096, 1},
      {8191, 1},
      {12288, 2},
      {-4096, 0},
      {-4097, -1},
      {0x0FFFEFFF, 32767},
      {0x10000000, 32767},
      {0x7FFFFFFF, 32767},
      {-0x10000000, -32768},
      {-0x0FFFF000, -32767},
      {INT32_MIN, -32768},
  };
  for (const Case& c : cases) EXPECT_EQ(Mp3StreamDecoder::toPcm16(c.in), c.out) << c.in;
}

TEST(Mp3StreamDecoder, RangeQueryAndRebaseFollowTheOwnersBytes) {
  Bytes data = withGuard(frames(3));
  Bytes moved = data;
  Mp3StreamDecoder decoder;
  decoder.reset();
  std::vector<uint8_t> pcm(10240);
  int32_t bytes = 0, rate = 0, channels = 0;
  // Primed first, as the owner does: bytes fed before are copied.
  decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels);
  EXPECT_FALSE(decoder.isUsingRange(data.data(), data.size()));
  decoder.feed(int32_t(data.size()), data.data());
  EXPECT_TRUE(decoder.isUsingRange(data.data(), data.size()));
  EXPECT_FALSE(decoder.isUsingRange(data.data() + 1, data.size() - 1));
  EXPECT_FALSE(decoder.isUsingRange(data.data(), data.size() - 1));
  ASSERT_EQ(decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels), Mp3StreamDecoder::kDecoded);
  // A rebase from another address changes nothing.
  decoder.moveBuffer(moved.data() + 5, moved.data());
  EXPECT_TRUE(decoder.isUsingRange(data.data(), data.size()));
  decoder.moveBuffer(data.data(), moved.data());
  EXPECT_TRUE(decoder.isUsingRange(moved.data(), moved.size()));
  EXPECT_FALSE(decoder.isUsingRange(data.data(), data.size()));
  // The rest decodes from the new place.
  Bytes{}.swap(data);
  int32_t decoded = 0;
  while (decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels) == Mp3StreamDecoder::kDecoded) ++decoded;
  EXPECT_EQ(decoded, 2);
}

// A stream's pieces live only until the decoder asks for more: each piece
// here is copied into one buffer that is wiped once the decoder answers
// "need input" and asked again before the next feed, as an owner does that
// hands messages over one at a time. No frame is lost or read from the
// wiped bytes, and the answer stays "need input" with no bytes in use.
TEST(Mp3StreamDecoder, APieceIsFreeOnceTheDecoderAsksForMore) {
  const Bytes data = withGuard(frames(4));
  const Decoded whole = decodeWhole(data);
  Mp3StreamDecoder decoder;
  decoder.reset();
  std::vector<uint8_t> pcm(10240), piece;
  Bytes samples;
  int32_t bytes = 0, rate = 0, channels = 0;
  for (size_t at = 0; at < data.size();) {
    int32_t status;
    while ((status = decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels)) ==
           Mp3StreamDecoder::kDecoded)
      samples.insert(samples.end(), pcm.begin(), pcm.begin() + bytes);
    ASSERT_EQ(status, Mp3StreamDecoder::kNeedInput);
    std::fill(piece.begin(), piece.end(), 0xFF);
    if (!piece.empty()) {
      EXPECT_FALSE(decoder.isUsingRange(piece.data(), piece.size()));
    }
    EXPECT_EQ(decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels), Mp3StreamDecoder::kNeedInput);
    const size_t length = std::min<size_t>(600, data.size() - at);
    piece.assign(data.begin() + long(at), data.begin() + long(at + length));
    ASSERT_EQ(decoder.feed(int32_t(length), piece.data()), int32_t(length));
    at += length;
  }
  while (decoder.decode(pcm.data(), 10240, &bytes, &rate, &channels) == Mp3StreamDecoder::kDecoded)
    samples.insert(samples.end(), pcm.begin(), pcm.begin() + bytes);
  ASSERT_EQ(samples.size(), whole.samples.size() * 2);
  EXPECT_EQ(std::memcmp(samples.data(), whole.samples.data(), samples.size()), 0);
}

}  // namespace
}  // namespace media
