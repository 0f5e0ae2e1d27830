// The in-place sample operations: rate doubling with midpoints carried
// across buffers and halving (mono dropping, stereo averaging), width and
// channel conversion, envelope ramps with a bend inside one buffer and held
// levels on both sides, and the transforms with their saturation.
#include "media/sound/SoundConversion.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace media {
namespace {

using Words = std::vector<int16_t>;
using Bytes = std::vector<uint8_t>;

// Format words: the rate code in bits 2-3, 16-bit in bit 1, stereo in bit 0.
constexpr uint32_t k5512Mono16 = 0x02;
constexpr uint32_t k22050Mono16 = 0x0a;
constexpr uint32_t k44100Mono16 = 0x0e;
constexpr uint32_t k44100Stereo16 = 0x0f;
constexpr uint32_t k22050Stereo16 = 0x0b;

TEST(SoundConversion, QuarterAndEighthRatesDoubleWithMidpointsAcrossBuffers) {
  // 5512 Hz mono to 44,100 Hz stereo: three doublings against the previous
  // buffer's last frame, then each sample on both sides. Steps of 800 become
  // a ramp of 100 a frame; the ADPCM codec bits of the source do not count.
  Words buffer(32);
  const int16_t silence[1] = {0};
  buffer[0] = 800;
  buffer[1] = 1600;
  convertSamples(buffer.data(), 16, 0x10 | k5512Mono16, k44100Stereo16, silence);
  for (int32_t i = 0; i < 16; ++i) {
    EXPECT_EQ(buffer[size_t(2 * i)], 100 * (i + 1)) << i;
    EXPECT_EQ(buffer[size_t(2 * i + 1)], 100 * (i + 1)) << i;
  }
  const int16_t last[1] = {1600};
  buffer[0] = 2400;
  buffer[1] = 3200;
  convertSamples(buffer.data(), 16, k5512Mono16, k44100Stereo16, last);
  for (int32_t i = 0; i < 16; ++i) EXPECT_EQ(buffer[size_t(2 * i)], 1600 + 100 * (i + 1)) << i;

  // Midpoints of 16-bit samples truncate toward zero.
  Words negative = {-3, 0};
  convertSamples(negative.data(), 2, k22050Mono16, k44100Mono16, silence);
  EXPECT_EQ(negative, (Words{-1, -3}));
}

TEST(SoundConversion, HalvingDropsMonoSamplesAndAveragesStereoFrames) {
  Words mono = {1, 2, 3, 4, 5, 6};
  convertSamples(mono.data(), 6, k44100Mono16, k22050Mono16, nullptr);
  EXPECT_EQ(Words(mono.begin(), mono.begin() + 3), (Words{1, 3, 5}));
  Words stereo = {1, 10, 3, 20, -5, 30, 2, 40};
  convertSamples(stereo.data(), 4, k44100Stereo16, k22050Stereo16, nullptr);
  EXPECT_EQ(Words(stereo.begin(), stereo.begin() + 4), (Words{2, 15, -1, 35}));
  Bytes eightBit = {10, 21, 200, 255};
  halveRate8(eightBit.data(), 2, true);
  EXPECT_EQ(Bytes(eightBit.begin(), eightBit.begin() + 2), (Bytes{105, 138}));
}

TEST(SoundConversion, WidthAndChannelsConvertAtTheTargetWidth) {
  // 8-bit mono to 16-bit stereo.
  Words wide(6);
  auto* bytes = reinterpret_cast<uint8_t*>(wide.data());
  bytes[0] = 0;
  bytes[1] = 128;
  bytes[2] = 255;
  convertSamples(wide.data(), 3, 0x0c, k44100Stereo16, nullptr);
  EXPECT_EQ(wide, (Words{-32768, -32768, 0, 0, 32512, 32512}));
  // 16-bit stereo to 8-bit mono: the high byte with its top bit flipped,
  // then the two sides shifted together.
  Words narrow = {-32768, -32768, 32767, 32767, 256, 0};
  convertSamples(narrow.data(), 3, k44100Stereo16, 0x0c, nullptr);
  const auto* out = reinterpret_cast<const uint8_t*>(narrow.data());
  EXPECT_EQ(Bytes(out, out + 3), (Bytes{0, 255, 128}));
}

TEST(SoundConversion, EnvelopesRampBetweenPointsAndHoldOutsideThem) {
  {
    // A rise and a fall inside one 8-frame buffer.
    const SoundEnvelopePoint points[] = {{0, 0, 0}, {4, 32768, 32768}, {8, 0, 0}};
    Words mono(8, 10000);
    applyEnvelope(k44100Mono16, mono.data(), 8, 0, points);
    EXPECT_EQ(mono, (Words{0, 2500, 5000, 7500, 10000, 7500, 5000, 2500}));
    // A buffer that starts inside a segment, and one at half the rate
    // (positions stay 44,100 Hz frames).
    Words later(6, 10000), halfRate(4, 10000);
    applyEnvelope(k44100Mono16, later.data(), 6, 2, points);
    applyEnvelope(k22050Mono16, halfRate.data(), 8, 0, points);
    EXPECT_EQ(later, (Words{5000, 7500, 10000, 7500, 5000, 2500}));
    EXPECT_EQ(halfRate, (Words{0, 5000, 10000, 5000}));
  }
  {
    // Before the first point its levels hold; after the last, the last's.
    const SoundEnvelopePoint points[] = {{100, 16384, 16384}, {200, 32768, 32768}};
    Words before(8, 10000), after(8, 10000);
    applyEnvelope(k44100Mono16, before.data(), 8, 0, points);
    applyEnvelope(k44100Mono16, after.data(), 8, 300, points);
    EXPECT_EQ(before, Words(8, 5000));
    EXPECT_EQ(after, Words(8, 10000));
  }
  {
    // Stereo takes each side's level; mono their mean. Positions count at
    // 44,100 Hz whatever the data's rate.
    const SoundEnvelopePoint points[] = {{0, 32768, 0}};
    Words stereo(4, 8000), mono(2, 8000);
    applyEnvelope(k44100Stereo16, stereo.data(), 2, 0, points);
    applyEnvelope(k22050Mono16, mono.data(), 4, 0, points);
    EXPECT_EQ(stereo, (Words{8000, 0, 8000, 0}));
    EXPECT_EQ(mono, (Words{4000, 4000}));
  }
  Bytes eightBit = {228, 28};
  rampGain8(eightBit.data(), 2, 1, 16384 << 15, 0);
  EXPECT_EQ(eightBit, (Bytes{178, 78}));
  Words silenced = {1234, -1234};
  rampGain16(silenced.data(), 2, 1, 0, 0);
  EXPECT_EQ(silenced, (Words{0, 0}));
}

TEST(SoundConversion, TransformsMixSidesSaturateAndCombineOuterAfterInner) {
  struct Case {
    const char* name;
    uint32_t format;
    SoundXform transform;
    Words in, out;
  } cases[] = {
      {"right input on both sides", k44100Stereo16, {100, 0, 100, 0, 100}, {1000, 2000}, {2000, 2000}},
      {"volume 200 saturates", k44100Stereo16, {200, 100, 0, 0, 100}, {30000, -30000}, {32767, -32768}},
      {"mono volume", k44100Mono16, {50, 100, 0, 0, 100}, {1001, -1001}, {500, -500}},
      {"mono volume 200 saturates", k44100Mono16, {200, 100, 0, 0, 100}, {20000, -20000}, {32767, -32768}},
      {"a sender's largest gains saturate",
       k44100Stereo16,
       {INT32_MAX, INT32_MAX, 0, 0, INT32_MAX},
       {32767, -32768},
       {32767, -32768}},
      {"8-bit data unchanged", 0x0d, {0, 0, 0, 0, 0}, {0x1234}, {0x1234}},
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.name);
    applyTransform(c.in.data(), (c.format & 1) ? int32_t(c.in.size() / 2) : int32_t(c.in.size()), c.format,
                   c.transform);
    EXPECT_EQ(c.in, c.out);
  }

  // Half of each side into the left, then the sides swapped.
  SoundXform inner{80, 50, 50, 0, 100};
  const SoundXform outer{50, 0, 100, 100, 0};
  combineTransforms(&inner, inner, outer);
  EXPECT_EQ(inner, (SoundXform{40, 0, 100, 50, 50}));
  // Products beyond 32 bits saturate.
  SoundXform huge{1000000, 1000000, -1000000, 0, 1000000};
  combineTransforms(&huge, huge, huge);
  EXPECT_EQ(huge, (SoundXform{INT32_MAX, INT32_MAX, INT32_MIN, 0, INT32_MAX}));
}

}  // namespace
}  // namespace media
