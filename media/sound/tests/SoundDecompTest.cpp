// The sound decoders against their references. ADPCM: ffmpeg's adpcm_swf
// encoder makes 4-bit sounds, adpcm_encode.py writes 2-, 3- and 5-bit
// streams (saturating ones among them), each is wrapped in FLV audio tags and
// ffmpeg's decoder gives the samples every frame must equal; cut data, skips
// across blocks and a skip past the end. PCM's bounded copies, the factory
// and cache, the format rows and the sample-count clamp, the MP3 front end's
// silence when memory runs out, and a count of heap
// allocations over decompress.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "media/sound/CAdpcmDecomp.h"
#include "media/sound/CMp3Decomp.h"
#include "media/sound/CNellyDecomp.h"
#include "media/sound/CPCMDecomp.h"
#include "media/sound/CSoundDecomp.h"
#include "media/sound/SoundData.h"
#include "media/sound/tests/FlvAudioTags.h"
#include "media/sound/tests/Mp3Fixtures.h"
#include "media/sound/tests/SoundScratch.h"

namespace {
std::atomic<int64_t> gAllocations{0};
std::atomic<bool> gRefuseNothrow{false};
}  // namespace

// Every allocation of the test binary is counted, so a test can show that a
// stretch of decoding allocates nothing, and an allocation that may fail
// can be refused, as on a machine out of memory. Every form is replaced, so
// the sanitizers see one allocator on both sides.
void* operator new(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  return gRefuseNothrow.load() ? nullptr : std::malloc(size ? size : 1);
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }
void operator delete[](void* block) noexcept { std::free(block); }
void operator delete[](void* block, size_t) noexcept { std::free(block); }

namespace media {
namespace {

using test::Bytes;
using test::flvOf;
using test::flvPackets;
using test::Scratch;
using Samples = std::vector<int16_t>;

// The movie format's sound byte is also the FLV audio tag's first byte.
uint32_t adpcmFormat(int32_t channels) { return kSoundAdpcm | (2 << 2) | 2 | (channels == 2 ? 1 : 0); }

// What ffmpeg decodes from an FLV file: the samples of all packets and the
// frames of each.
struct Reference {
  Samples samples;
  std::vector<int32_t> frames;
};

Reference ffmpegDecode(const Scratch& scratch, const std::string& flvName) {
  Reference reference;
  scratch.run("ffmpeg -v error -y -i " + flvName + " -f s16le -c:a pcm_s16le decoded.raw");
  const Bytes raw = scratch.read("decoded.raw");
  reference.samples.resize(raw.size() / 2);
  for (size_t i = 0; i < reference.samples.size(); ++i)
    reference.samples[i] = int16_t(raw[2 * i] | raw[2 * i + 1] << 8);
  std::istringstream lines(
      scratch.run("ffprobe -v error -show_entries frame=nb_samples -of csv=p=0 " + flvName));
  for (int32_t n; lines >> n;) reference.frames.push_back(n);
  return reference;
}

Reference ffmpegDecodePackets(const Scratch& scratch, uint32_t format, const std::vector<Bytes>& packets) {
  scratch.write("stream.flv", flvOf(uint8_t(format), packets));
  return ffmpegDecode(scratch, "stream.flv");
}

// Our decoder over each packet in turn, as many frames as ffmpeg gives it.
Samples decodePackets(uint32_t format, const std::vector<Bytes>& packets,
                      const std::vector<int32_t>& frames) {
  const int32_t channels = soundIsStereo(format) ? 2 : 1;
  Samples all;
  CAdpcmDecomp decoder;
  for (size_t k = 0; k < packets.size() && k < frames.size(); ++k) {
    SoundData sound;
    sound.format = format;
    sound.data = packets[k].data();
    sound.length = uint32_t(packets[k].size());
    decoder.setup(&sound, true, 0);
    Samples out(size_t(frames[k] * channels));
    EXPECT_EQ(decoder.decompress(out.data(), frames[k]), frames[k]);
    all.insert(all.end(), out.begin(), out.end());
  }
  return all;
}

struct StreamSpec {
  int32_t bits;
  const char* mode;
};

// The encoder's streams, written side by side.
std::vector<Bytes> encodedStreams(const Scratch& scratch, int32_t channels, int32_t frames,
                                  const std::vector<StreamSpec>& specs) {
  // The script's path is relative to the test's build folder.
  const std::string script = std::filesystem::absolute(PLUMO_ADPCM_ENCODER).string();
  std::string commands = "{ ";
  for (size_t k = 0; k < specs.size(); ++k) {
    commands += "python3 '" + script + "' " + std::to_string(specs[k].bits) + " " + std::to_string(channels) +
                " " + std::to_string(frames) + " " + specs[k].mode + " 7 stream" + std::to_string(k) +
                ".bin & ";
  }
  scratch.run(commands + "wait; }");
  std::vector<Bytes> streams;
  for (size_t k = 0; k < specs.size(); ++k)
    streams.push_back(scratch.read("stream" + std::to_string(k) + ".bin"));
  return streams;
}

Bytes encodedStream(const Scratch& scratch, int32_t bits, int32_t channels, int32_t frames,
                    const char* mode) {
  return encodedStreams(scratch, channels, frames, {{bits, mode}})[0];
}

TEST(AdpcmDecomp, FourBitSoundsOfFfmpegsEncoderDecodeAsFfmpegDecodesThem) {
  for (int32_t channels : {1, 2}) {
    SCOPED_TRACE(channels);
    Scratch scratch;
    scratch.run(
        "ffmpeg -v error -f lavfi -i "
        "\"aevalsrc=0.9*sin(2*PI*440*t)+0.1*random(0)|0.5*sin(2*PI*97*t*t):s=22050:d=1.3\" -ac " +
        std::to_string(channels) + " -c:a adpcm_swf sound.flv");
    uint8_t format = 0;
    const std::vector<Bytes> packets = flvPackets(scratch.read("sound.flv"), &format);
    ASSERT_GT(packets.size(), 4u);
    EXPECT_EQ(format, adpcmFormat(channels));
    const Reference reference = ffmpegDecode(scratch, "sound.flv");
    ASSERT_EQ(reference.frames.size(), packets.size());
    const Samples ours = decodePackets(format, packets, reference.frames);
    ASSERT_EQ(ours.size(), reference.samples.size());
    EXPECT_TRUE(ours == reference.samples);
  }
}

TEST(AdpcmDecomp, EveryCodeWidthInMonoAndStereoDecodesAsFfmpegDecodesIt) {
  // One packet a stream, each with its own width field: three blocks, the
  // last one short. "random" streams saturate at both ends and start each
  // block at step index 63.
  for (int32_t channels : {1, 2}) {
    SCOPED_TRACE(channels);
    Scratch scratch;
    const std::vector<Bytes> packets = encodedStreams(scratch, channels, 8292,
                                                      {{2, "sine"},
                                                       {3, "sine"},
                                                       {4, "sine"},
                                                       {5, "sine"},
                                                       {2, "random"},
                                                       {3, "random"},
                                                       {4, "random"},
                                                       {5, "random"}});
    const Reference reference = ffmpegDecodePackets(scratch, adpcmFormat(channels), packets);
    // ffmpeg decodes one more frame where the last byte's padding holds a
    // whole code; so does the decoder.
    ASSERT_EQ(reference.frames.size(), packets.size());
    for (int32_t frames : reference.frames) EXPECT_GE(frames, 8292);
    const Samples ours = decodePackets(adpcmFormat(channels), packets, reference.frames);
    ASSERT_EQ(ours.size(), reference.samples.size());
    for (size_t at = 0, k = 0; k < packets.size(); at += size_t(reference.frames[k++] * channels)) {
      SCOPED_TRACE(k < 4 ? "sine, width " + std::to_string(k + 2) : "random, width " + std::to_string(k - 2));
      const auto from = ours.begin() + long(at), to = from + reference.frames[k] * channels;
      EXPECT_TRUE(std::equal(from, to, reference.samples.begin() + long(at)));
      if (k >= 4) {
        EXPECT_NE(std::find(from, to, int16_t(32767)), to);
        EXPECT_NE(std::find(from, to, int16_t(-32768)), to);
      }
    }
  }
}

TEST(AdpcmDecomp, DataEndingAtAndInsideACodeStopsAfterTheLastCodeItTouches) {
  // 3-bit mono: the data's bits are 2 + 22 + 3k. A cut at a code boundary
  // ends after the last whole code; a cut inside a code decodes that code
  // with zeros for its missing bits (what ffmpeg decodes from the data with a
  // zero byte added), and the rest of the output stays as it was. ffmpeg's
  // reader recognises no file this short, so the cut streams follow a whole
  // one in a file.
  Scratch scratch;
  const Bytes stream = encodedStream(scratch, 3, 1, 200, "sine");
  const size_t lengths[] = {6, 9, 7, 10};
  std::vector<Bytes> packets = {stream};
  for (size_t length : lengths) {
    packets.emplace_back(stream.begin(), stream.begin() + long(length));
    packets.push_back(packets.back());
    packets.back().push_back(0);
  }
  const Reference reference = ffmpegDecodePackets(scratch, adpcmFormat(1), packets);
  ASSERT_EQ(reference.frames.size(), packets.size());
  size_t at = size_t(reference.frames[0]);
  for (size_t k = 0; k < std::size(lengths); ++k) {
    SCOPED_TRACE(lengths[k]);
    const bool atBoundary = (lengths[k] * 8 - 24) % 3 == 0;
    const size_t expected = size_t(reference.frames[1 + 2 * k]) + (atBoundary ? 0 : 1);
    at += size_t(reference.frames[1 + 2 * k]);
    const auto zeroFilled = reference.samples.begin() + long(at);
    ASSERT_GT(size_t(reference.frames[2 + 2 * k]), expected);
    at += size_t(reference.frames[2 + 2 * k]);

    const Bytes& cut = packets[1 + 2 * k];
    SoundData sound{.format = adpcmFormat(1), .data = cut.data(), .length = uint32_t(cut.size())};
    CAdpcmDecomp decoder;
    decoder.setup(&sound, true, 0);
    Samples out(100, int16_t(0x5555));
    EXPECT_EQ(decoder.decompress(out.data(), 100), 100);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + long(expected), zeroFilled));
    EXPECT_EQ(std::count(out.begin() + long(expected), out.end(), int16_t(0x5555)), long(100 - expected));
  }
}

TEST(AdpcmDecomp, SkipsLandOnTheFrameTheyNameAcrossBlocks) {
  for (int32_t channels : {1, 2}) {
    Scratch scratch;
    const Bytes stream = encodedStream(scratch, 4, channels, 13000, "sine");
    const Reference reference = ffmpegDecodePackets(scratch, adpcmFormat(channels), {stream});
    ASSERT_GE(reference.samples.size(), size_t(13000 * channels));
    SoundData sound{
        .format = adpcmFormat(channels), .data = stream.data(), .length = uint32_t(stream.size())};
    // {frames decoded first, frames skipped}
    const int32_t cases[][2] = {{0, 1},    {0, 100},    {0, 4095},    {0, 4096},   {0, 4097},
                                {0, 8199}, {100, 5000}, {4096, 4096}, {4000, 200}, {5000, 7000}};
    for (const auto& [first, skipped] : cases) {
      SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(first) + " then skip " +
                   std::to_string(skipped));
      CAdpcmDecomp decoder;
      decoder.setup(&sound, true, 0);
      Samples head(size_t(std::max(first, 1) * channels));
      if (first) {
        EXPECT_EQ(decoder.decompress(head.data(), first), first);
      }
      EXPECT_EQ(decoder.decompress(nullptr, skipped), skipped);
      const int32_t from = first + skipped;
      const int32_t rest = 13000 - from;
      Samples out(size_t(rest * channels));
      EXPECT_EQ(decoder.decompress(out.data(), rest), rest);
      EXPECT_TRUE(out == Samples(reference.samples.begin() + long(from * channels),
                                 reference.samples.begin() + long(13000 * channels)));
    }
  }
}

TEST(AdpcmDecomp, ASkipPastTheDataLeavesNothingToDecode) {
  Scratch scratch;
  const Bytes stream = encodedStream(scratch, 5, 2, 5000, "sine");
  SoundData sound{.format = adpcmFormat(2), .data = stream.data(), .length = uint32_t(stream.size())};
  CAdpcmDecomp decoder;
  decoder.setup(&sound, true, 0);
  EXPECT_EQ(decoder.decompress(nullptr, 3 * 4096), 3 * 4096);
  Samples out(64, int16_t(0x5555));
  EXPECT_EQ(decoder.decompress(out.data(), 32), 0);
  EXPECT_EQ(std::count(out.begin(), out.end(), int16_t(0x5555)), 64);
  decoder.setup(&sound, true, 0);
  EXPECT_EQ(decoder.decompress(out.data(), 32), 32);
  EXPECT_NE(std::count(out.begin(), out.end(), int16_t(0x5555)), 64);
}

struct PcmCase {
  const char* name;
  uint32_t format;
  uint32_t sampleCount;
  uint32_t length;
  int32_t asked;
  int32_t answered;
  int32_t bytesCopied;
};

TEST(PCMDecomp, CopiesAtMostTheDataAndTheDeclaredFrames) {
  const PcmCase cases[] = {
      {"no count: every frame asked, only the bytes held", 0x0f, 0, 10, 4, 4, 10},
      {"count bounds the frames", 0x0f, 2, 40, 5, 2, 8},
      {"8-bit mono, little-endian code", 0x30, 0, 3, 8, 8, 3},
      {"16-bit mono", 0x02, 100, 6, 2, 2, 4},
  };
  Bytes data(64);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i + 1);
  for (const PcmCase& c : cases) {
    SCOPED_TRACE(c.name);
    SoundData sound{
        .format = c.format, .sampleCount = c.sampleCount, .data = data.data(), .length = c.length};
    CPCMDecomp decoder;
    decoder.setup(&sound, true, 0);
    Bytes out(64, 0xee);
    EXPECT_EQ(decoder.decompress(out.data(), c.asked), c.answered);
    EXPECT_TRUE(std::equal(out.begin(), out.begin() + c.bytesCopied, data.begin()));
    EXPECT_EQ(out[size_t(c.bytesCopied)], 0xee);
  }
}

TEST(PCMDecomp, PositionsCountSkipsAndTheEndOfTheDeclaredFrames) {
  Bytes data(16);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
  SoundData sound{.format = 0x02, .sampleCount = 6, .data = data.data(), .length = 16};
  CPCMDecomp decoder;
  decoder.setup(&sound, true, 0);
  EXPECT_EQ(decoder.decompress(nullptr, 3), 3);
  Bytes out(8, 0xee);
  EXPECT_EQ(decoder.decompress(out.data(), 4), 3);
  EXPECT_EQ(out, (Bytes{6, 7, 8, 9, 10, 11, 0xee, 0xee}));
  EXPECT_EQ(decoder.decompress(out.data(), 4), 0);
  decoder.setup(&sound, true, 0);
  EXPECT_EQ(decoder.decompress(out.data(), 1), 1);
  EXPECT_EQ(out[0], 0);

  SoundData empty{.format = 0x02};
  decoder.setup(&empty, true, 0);
  EXPECT_EQ(decoder.decompress(out.data(), 4), 0);
  EXPECT_EQ(decoder.decompress(nullptr, 4), 4);
}

TEST(SoundDecomp, TheFactoryAndTheCacheMakeOneDecoderPerFamily) {
  EXPECT_NE(dynamic_cast<CPCMDecomp*>(createSoundDecomp(0x00).get()), nullptr);
  EXPECT_NE(dynamic_cast<CPCMDecomp*>(createSoundDecomp(0x30).get()), nullptr);
  EXPECT_NE(dynamic_cast<CAdpcmDecomp*>(createSoundDecomp(0x10).get()), nullptr);
  EXPECT_NE(dynamic_cast<CMp3Decomp*>(createSoundDecomp(0x20).get()), nullptr);
  for (uint32_t code : {0x40u, 0x50u, 0x60u})
    EXPECT_NE(dynamic_cast<CNellyDecomp*>(createSoundDecomp(code).get()), nullptr);
  for (uint32_t code : {0x70u, 0xa0u}) EXPECT_EQ(createSoundDecomp(code), nullptr);

  SoundDecompCache cache;
  EXPECT_EQ(cache.get(0x30, false), nullptr);
  CSoundDecomp* pcm = cache.get(0x00, true);
  ASSERT_NE(pcm, nullptr);
  EXPECT_EQ(cache.get(0x30, true), pcm);
  CSoundDecomp* adpcm = cache.get(0x10, true);
  EXPECT_NE(adpcm, pcm);
  EXPECT_EQ(cache.get(0x100, true), nullptr) << "a script sound's ring is its own";
  CSoundDecomp* nelly = cache.get(0x40, true);
  EXPECT_EQ(cache.get(0x50, true), nelly);
  EXPECT_EQ(cache.get(0x60, true), nelly);
  EXPECT_TRUE(cache.holds(nelly));
  EXPECT_TRUE(cache.holds(pcm));
  EXPECT_TRUE(cache.holds(adpcm));
  EXPECT_FALSE(cache.holds(nullptr));
  std::unique_ptr<CSoundDecomp> other = createSoundDecomp(0x10);
  EXPECT_FALSE(cache.holds(other.get()));
  cache.clear();
  EXPECT_FALSE(cache.holds(pcm));
  delete pcm;
  delete adpcm;
  delete nelly;
}

TEST(SoundData, SupportedFormatsGoByTheCodecCode) {
  for (uint32_t format : {0x00u, 0x0fu, 0x1fu, 0x20u, 0x3fu, 0x40u, 0x5fu, 0x6fu, 0xa0u}) {
    EXPECT_TRUE(isSupportedSoundFormat(format)) << format;
  }
  for (uint32_t format : {0x70u, 0x80u, 0x90u, 0xb0u, 0x100u, 0x110u}) {
    EXPECT_FALSE(isSupportedSoundFormat(format)) << format;
  }
}

Bytes mp3Frames() {
  // A junk byte, then two MPEG-1 layer III frames of 128 kbit/s at 44,100 Hz
  // (417 bytes, 1152 samples each).
  Bytes bytes = {0x00};
  for (int frame = 0; frame < 2; ++frame) {
    const size_t at = bytes.size();
    bytes.resize(at + 417);
    bytes[at] = 0xff;
    bytes[at + 1] = 0xfb;
    bytes[at + 2] = 0x90;
  }
  return bytes;
}

TEST(SoundData, ClampLowersTheDeclaredCountToWhatTheDataHolds) {
  const Bytes mp3 = mp3Frames();
  const uint8_t adpcm3[] = {0x40, 0, 0};
  const uint8_t adpcm5[] = {0xc0, 0, 0};
  const Bytes zeros(64);
  struct Case {
    const char* name;
    uint32_t format;
    uint32_t count;
    const uint8_t* data;
    uint32_t length;
    double playable;
    uint32_t clamped;
  } cases[] = {
      {"16-bit stereo PCM", 0x0f, 100, zeros.data(), 10, 2, 2},
      {"never raised", 0x0f, 1, zeros.data(), 10, 2, 1},
      {"8-bit mono PCM", 0x30, 100, zeros.data(), 7, 7, 7},
      {"3-bit ADPCM mono", 0x1a, 100, adpcm3, 3, 8, 8},
      {"3-bit ADPCM stereo", 0x1b, 100, adpcm3, 3, 4, 4},
      {"5-bit ADPCM rounds to nearest", 0x1a, 100, adpcm5, 3, 4.8, 5},
      {"MP3 at half its frames' rate", 0x2a, 5000, mp3.data(), uint32_t(mp3.size()), 1152, 1152},
      {"Nellymoser", 0x62, 1000, zeros.data(), 64, 256, 256},
      {"other codes unchanged", 0x92, 1000, zeros.data(), 64, 0, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SoundData sound{.format = c.format, .sampleCount = c.count, .data = c.data, .length = c.length};
    sound.playableSamples = 123;
    clampSampleCount(&sound);
    EXPECT_DOUBLE_EQ(sound.playableSamples, c.playable);
    EXPECT_EQ(sound.sampleCount, c.clamped);
  }
}

// Status 4 from the stream decoder (here: no memory to carry the guard
// bytes after the last frame) ends the request: the MP3 front end answers
// the frames produced before it and fills the rest with silence; with the
// memory there, the rest is left as it was.
TEST(SoundDecomp, AnMp3DecoderOutOfMemoryFillsTheRestOfTheRequestWithSilence) {
  Scratch scratch;
  test::encodeMp3(scratch, "tone.mp3", 44100, 2, "128k");
  const Bytes data = test::withGuard(scratch.read("tone.mp3"));
  const Samples whole = test::decodeWhole(data).samples;
  const int32_t frames = int32_t(whole.size() / 2);
  ASSERT_GT(frames, 10000);
  for (const bool refused : {false, true}) {
    SCOPED_TRACE(refused ? "refused" : "supplied");
    SoundData sound{.format = kSoundMp3 | (3 << 2) | 2 | 1,
                    .sampleCount = 0x7FFFFFFF,
                    .data = data.data(),
                    .length = uint32_t(data.size())};
    CMp3Decomp decoder;
    decoder.setup(&sound, true, 0);
    Samples out(size_t(frames + 1000) * 2, 0x7777);
    gRefuseNothrow = refused;
    const int32_t got = decoder.decompress(out.data(), frames + 1000);
    gRefuseNothrow = false;
    EXPECT_EQ(got, frames);
    EXPECT_TRUE(std::equal(whole.begin(), whole.end(), out.begin()));
    const Samples rest(out.begin() + long(whole.size()), out.end());
    EXPECT_EQ(rest, Samples(rest.size(), refused ? 0 : 0x7777));
  }
}

TEST(SoundDecomp, DecompressAllocatesNothing) {
  Scratch scratch;
  const Bytes stream = encodedStream(scratch, 4, 2, 20000, "random");
  Bytes pcm(8192);
  SoundData adpcmSound{.format = adpcmFormat(2), .data = stream.data(), .length = uint32_t(stream.size())};
  SoundData pcmSound{.format = 0x0f, .data = pcm.data(), .length = uint32_t(pcm.size())};
  SoundData nellySound{.format = kSoundNelly | (2 << 2) | 2, .data = stream.data(), .length = 64 * 100 + 17};
  CAdpcmDecomp adpcm;
  CPCMDecomp plain;
  CNellyDecomp nelly;
  adpcm.setup(&adpcmSound, true, 0);
  plain.setup(&pcmSound, true, 0);
  nelly.setup(&nellySound, true, 0);
  Samples out(2048 * 2);
  const int64_t before = gAllocations.load();
  adpcm.decompress(nullptr, 5000);
  for (int i = 0; i < 6; ++i) adpcm.decompress(out.data(), 2048);
  adpcm.decompress(nullptr, 100);
  plain.decompress(out.data(), 2048);
  plain.decompress(nullptr, 10);
  nelly.decompress(nullptr, 1000);
  for (int i = 0; i < 14; ++i) nelly.decompress(out.data(), 2048);
  EXPECT_EQ(gAllocations.load(), before);
}

}  // namespace
}  // namespace media
