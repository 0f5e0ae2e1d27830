// The sound shifters: which frames the simple shifter keeps, the DSP
// shifter's block limit, pass-through before any factor, its processors'
// rate by format (the fixed Nellymoser rates), its room check, and its
// agreement with a time scaler run at n / (n - n / f).
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "media/sound/SoundData.h"
#include "media/sound/SoundShifter.h"

namespace media {
namespace {

using Samples = std::vector<int16_t>;

// The two format codes differ in the lowest bit, which marks stereo; the tests below expect 44,100
// Hz processors for both.
constexpr uint32_t kMono44k = 0xe;
constexpr uint32_t kStereo44k = 0xf;

// Here count is in frames and stride in samples per frame. Every channel of a frame gets the same
// value, which the stereo test at the end relies on.
Samples tone(int32_t count, int32_t stride = 1) {
  Samples out(size_t(count * stride));
  for (int32_t i = 0; i < count; ++i) {
    for (int32_t c = 0; c < stride; ++c) out[size_t(i * stride + c)] = int16_t(9000 * std::sin(0.05 * i));
  }
  return out;
}

// Frames whose index is a multiple of the factor are dropped: of 0 to 9, factor 4 drops 0, 4 and
// 8. Factor 1 therefore drops everything, 0 drops nothing, and 11, beyond the block, still drops
// frame 0.
TEST(SimpleSoundShifter, DropsEveryFthFrameFromTheFirst) {
  struct Case {
    int32_t factor;
    Samples kept;
  };
  for (const Case& c : {Case{4, {1, 2, 3, 5, 6, 7, 9}}, Case{1, {}}, Case{0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
                        Case{3, {1, 2, 4, 5, 7, 8}}, Case{11, {1, 2, 3, 4, 5, 6, 7, 8, 9}}}) {
    for (uint32_t format : {kMono44k, kStereo44k}) {
      const int32_t width = soundIsStereo(format) ? 2 : 1;
      Samples samples;
      for (int16_t i = 0; i < 10; ++i) {
        // The right channel lies 100 above the left, so swapped channels or a frame cut in half
        // would show.
        for (int32_t w = 0; w < width; ++w) samples.push_back(int16_t(i + 100 * w));
      }
      SimpleSoundShifter shifter;
      // The buffer's size is in bytes, while the 10 passed below and the result count frames, in
      // stereo too. The kept frames are moved to the front of the same samples.
      ShiftSampleBuffer buffer{samples.data(), int32_t(samples.size() * 2)};
      const int32_t n = shifter.shiftBuffer(buffer, 10, c.factor, &format);
      ASSERT_EQ(n, int32_t(c.kept.size())) << c.factor;
      for (int32_t i = 0; i < n; ++i) {
        for (int32_t w = 0; w < width; ++w)
          EXPECT_EQ(samples[size_t(i * width + w)], c.kept[size_t(i)] + 100 * w);
      }
    }
  }
}

TEST(DSPSoundShifter, FactorZeroBeforeAnyShiftLeavesTheBlock) {
  DSPSoundShifter shifter;
  Samples samples = tone(1000);
  const Samples before = samples;
  EXPECT_EQ(shifter.shift(samples.data(), 1000, 0, 2000, &kMono44k), 1000);
  EXPECT_EQ(samples, before);
  EXPECT_FALSE(shifter.hasProcessors());
  EXPECT_EQ(shifter.drainOutput(nullptr, 0), 0);
}

TEST(DSPSoundShifter, ABlockAbove4096FramesIsRefused) {
  DSPSoundShifter shifter;
  Samples samples = tone(4097);
  const Samples before = samples;
  // The 8194 bytes of room hold all 4097 samples, so the frame count alone causes the refusal. A
  // block of exactly 4096 is accepted in the next tests but one.
  EXPECT_EQ(shifter.shift(samples.data(), 4097, 4, 8194, &kMono44k), 0);
  EXPECT_EQ(samples, before);
}

TEST(DSPSoundShifter, NellymoserCodesFixTheProcessorsRate) {
  DSPSoundShifter shifter;
  Samples samples = tone(1024);
  const uint32_t nelly16k = 0x40 | 0xe;  // its rate code says 44,100 Hz
  shifter.shift(samples.data(), 1024, 4, 2048, &nelly16k);
  EXPECT_EQ(shifter.processorRate(), 16000);
  const uint32_t nelly8k = 0x50 | 0x2;
  shifter.shift(samples.data(), 1024, 4, 2048, &nelly8k);
  EXPECT_EQ(shifter.processorRate(), 8000);
  shifter.shift(samples.data(), 1024, 4, 2048, &kMono44k);
  EXPECT_EQ(shifter.processorRate(), 44100);
  // Each of the three calls changed the rate, and each change made the processors anew.
  EXPECT_EQ(shifter.processorResets(), 3);
  // A change of channel count makes them again; a new factor only re-rates.
  Samples stereo = tone(1024, 2);
  shifter.shift(stereo.data(), 1024, 4, 4096, &kStereo44k);
  EXPECT_TRUE(shifter.hasRightProcessor());
  shifter.shift(stereo.data(), 1024, 8, 4096, &kStereo44k);
  EXPECT_EQ(shifter.processorResets(), 4);
  // The ratio is n / (n - n / f): 1024 / 8 = 128 frames go, giving 1024 / 896, about 1.143.
  EXPECT_DOUBLE_EQ(shifter.processorRatio(), 1024.0 / (1024 - 128));
}

TEST(DSPSoundShifter, ShiftsAsATimeScalerAtTheFactorsSpeed) {
  DSPSoundShifter shifter;
  // Factor 4 on 4096 frames takes away 1024, hence 4096 / 3072.
  TimeScaler reference(4096.0 / 3072.0, 44100);
  Samples samples = tone(4096);
  Samples expected(4096);
  int32_t expectedCount = 4096;
  ASSERT_TRUE(reference.process(samples.data(), 4096, expected.data(), &expectedCount, false));
  const int32_t n = shifter.shift(samples.data(), 4096, 4, 8192, &kMono44k);
  ASSERT_EQ(n, expectedCount);
  // At 44,100 Hz a segment gives 1480 samples and takes 4/3 as many, about 1973. The 4096 samples
  // hold two such segments, and the rest stays pending.
  EXPECT_EQ(n, 2 * 1480);
  expected.resize(size_t(n));
  EXPECT_EQ(Samples(samples.begin(), samples.begin() + n), expected);
  // With no output buffer the drain only answers how much is waiting.
  EXPECT_EQ(shifter.drainOutput(nullptr, 0), reference.pendingCount());
}

TEST(DSPSoundShifter, StereoChannelsAreScaledAlikeAndTooLittleRoomChangesNothing) {
  DSPSoundShifter shifter;
  Samples samples = tone(4096, 2);
  const Samples before = samples;
  // The room is in bytes and the answer in frames: 2960 stereo frames need 11,840 bytes, far above
  // 100.
  const int32_t needed = shifter.shift(samples.data(), 4096, 4, 100, &kStereo44k);
  EXPECT_EQ(needed, 2 * 1480);
  EXPECT_EQ(samples, before);
  // The same count on the repeated call shows that the refused one consumed no input.
  EXPECT_EQ(shifter.shift(samples.data(), 4096, 4, 4096 * 4, &kStereo44k), needed);
  for (int32_t i = 0; i < needed; ++i) ASSERT_EQ(samples[size_t(2 * i)], samples[size_t(2 * i + 1)]) << i;
}

}  // namespace
}  // namespace media
