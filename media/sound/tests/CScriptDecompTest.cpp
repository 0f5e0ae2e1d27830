// The script sound's ring: the capacity rule by the largest supply (2,048
// frames give 4,096, 4,096 give 15,834, 8,192 give 44,099), the wrap point
// never below what the output buffers, the float conversion (rounded half
// to even, clamped, NaN as 0), reads that return what is buffered or pass a
// gap, the end once empty, a wrap point that grows while the buffered
// frames wrap (they keep their order), and the position a request reports.
#include "media/sound/CScriptDecomp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "media/sound/SoundData.h"

namespace media {
namespace {

// Frames of two big-endian floats, as a script writes them.
std::vector<uint8_t> framesOf(const std::vector<std::pair<float, float>>& frames) {
  std::vector<uint8_t> bytes;
  for (const auto& [left, right] : frames) {
    for (float value : {left, right}) {
      uint32_t bits;
      std::memcpy(&bits, &value, sizeof bits);
      for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(uint8_t(bits >> shift));
    }
  }
  return bytes;
}

std::vector<uint8_t> silence(int32_t frames) {
  return framesOf(std::vector<std::pair<float, float>>(size_t(frames), {0.f, 0.f}));
}

struct ScriptRing {
  ScriptRing() {
    sound.format = 0x10f;
    sound.length = 0x7fffffff;
    sound.complete = 1;
    ring->setup(&sound, true, 0);
  }
  SoundData sound;
  std::unique_ptr<CScriptDecomp> ring = std::make_unique<CScriptDecomp>();
};

TEST(CScriptDecomp, TheFactoryMakesARingForEveryScriptSound) {
  auto first = createSoundDecomp(kSoundScript);
  auto second = createSoundDecomp(kSoundScript);
  ASSERT_NE(dynamic_cast<CScriptDecomp*>(first.get()), nullptr);
  EXPECT_NE(first.get(), second.get());
}

TEST(CScriptDecomp, TheCapacityFollowsTheLargestSupply) {
  const struct {
    int32_t supply;
    int32_t outputFrames;
    int32_t capacity;
  } cases[] = {
      {2048, 4096, 4096}, {2048, 0, 4096},      {4096, 0, 15834},
      {8192, 0, 44099},   {2048, 16384, 16384},  // never below what the output buffers
      {1000, 0, 2000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.supply);
    ScriptRing r;
    r.ring->consume(silence(c.supply), c.outputFrames);
    EXPECT_EQ(r.ring->capacity(), c.capacity);
    EXPECT_EQ(r.ring->largestSupply(), c.supply);
    EXPECT_EQ(r.ring->bufferedFrames(), c.supply);
  }
  // Later supplies only grow it, up to the ring's second.
  ScriptRing r;
  r.ring->consume(silence(2048), 0);
  int16_t out[4096][2];
  r.ring->decompress(out, 2048);
  r.ring->consume(silence(8192), 0);
  EXPECT_EQ(r.ring->capacity(), 44099);
  r.ring->decompress(out, 4096);
  r.ring->consume(silence(2048), 0);
  EXPECT_EQ(r.ring->capacity(), 44099);
}

TEST(CScriptDecomp, FloatsAreScaledRoundedHalfToEvenAndClamped) {
  ScriptRing r;
  const float nan = std::numeric_limits<float>::quiet_NaN();
  r.ring->consume(
      framesOf(
          {{0.5f, -0.5f}, {1.0f, -1.0f}, {2.0f, -2.0f}, {1.5f / 32768, 2.5f / 32768}, {nan, -0.5f / 32768}}),
      0);
  int16_t out[5][2] = {};
  ASSERT_EQ(r.ring->decompress(out, 5), 5);
  const int16_t expected[5][2] = {{16384, -16384}, {32767, -32768}, {32767, -32768}, {2, 2}, {0, 0}};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(out[i][0], expected[i][0]) << i;
    EXPECT_EQ(out[i][1], expected[i][1]) << i;
  }
}

TEST(CScriptDecomp, ReadsTakeWhatIsBufferedPassAGapAndEndOnceEmpty) {
  ScriptRing r;
  r.ring->consume(silence(100), 0);
  int16_t out[512][2];
  std::memset(out, 0x55, sizeof out);
  EXPECT_EQ(r.ring->decompress(out, 512), 100);
  EXPECT_EQ(out[99][0], 0);
  EXPECT_EQ(out[100][0], 0x5555) << "only the buffered frames are written";
  std::memset(out, 0x55, sizeof out);
  EXPECT_EQ(r.ring->decompress(out, 512), 512) << "a gap while the script may still supply";
  EXPECT_EQ(out[0][0], 0x5555);
  r.ring->consume(silence(10), 0);
  r.ring->setEnded();
  EXPECT_EQ(r.ring->decompress(out, 512), 10) << "what was buffered still plays";
  EXPECT_EQ(r.ring->decompress(out, 512), 0);
  EXPECT_EQ(r.ring->decompress(nullptr, 512), 0);
  // A set-up starts the sound again.
  r.ring->setup(&r.sound, true, 0);
  EXPECT_FALSE(r.ring->ended());
}

TEST(CScriptDecomp, TheWrapPointWrapsReadsAndWrites) {
  ScriptRing r;
  r.ring->consume(silence(2048), 4096);  // capacity 4096
  int16_t out[4096][2];
  ASSERT_EQ(r.ring->decompress(out, 2048), 2048);
  std::vector<std::pair<float, float>> ramp;
  for (int i = 0; i < 3000; ++i) ramp.push_back({float(i) / 32768, float(-i) / 32768});
  r.ring->consume(framesOf(ramp), 4096);
  EXPECT_EQ(r.ring->bufferedFrames(), 3000);
  ASSERT_EQ(r.ring->decompress(out, 4096), 3000);
  for (int i = 0; i < 3000; ++i) ASSERT_EQ(out[i][0], i) << i;
  EXPECT_EQ(r.ring->bufferedFrames(), 0);
}

// A larger supply grows the wrap point while the buffered frames wrap at
// the old one: they keep their order and count.
TEST(CScriptDecomp, AGrowingWrapPointKeepsWrappedFramesInOrder) {
  int32_t next = 0;  // the ramp's next value, so the order shows
  auto ramp = [&](int32_t frames) {
    std::vector<std::pair<float, float>> values;
    for (int32_t i = 0; i < frames; ++i, ++next) values.push_back({float(next % 30000) / 32768, 0.f});
    return framesOf(values);
  };
  for (const int32_t last : {4096, 12000}) {
    SCOPED_TRACE(last);
    ScriptRing r;
    next = 0;
    int16_t out[16384][2];
    r.ring->consume(ramp(2048), 4096);  // capacity 4096
    ASSERT_EQ(r.ring->decompress(out, 2048), 2048);
    r.ring->consume(ramp(2048), 4096);  // the write index wraps to 0
    ASSERT_EQ(r.ring->decompress(out, 1000), 1000);
    r.ring->consume(ramp(1500), 4096);  // 1,500 frames before the read index
    EXPECT_EQ(r.ring->bufferedFrames(), 2548);
    r.ring->consume(ramp(last), 4096);  // a larger wrap point
    EXPECT_GT(r.ring->capacity(), 4096);
    EXPECT_EQ(r.ring->bufferedFrames(), 2548 + last);
    const int32_t got = r.ring->decompress(out, 16384);
    ASSERT_EQ(got, 2548 + last);
    for (int32_t i = 0; i < got; ++i) ASSERT_EQ(out[i][0], (3048 + i) % 30000) << i;
  }
}

TEST(CScriptDecomp, TheEventPositionCountsFramesHandedOutAndBuffered) {
  ScriptRing r;
  EXPECT_EQ(r.ring->eventPosition(), 0);
  r.ring->consume(silence(4096), 0);
  r.ring->consume(silence(2048), 0);
  int16_t out[4096][2];
  ASSERT_EQ(r.ring->decompress(out, 4096), 4096);
  EXPECT_EQ(r.ring->bufferedFrames(), 2048);
  EXPECT_EQ(r.ring->eventPosition(), 6144);
  // Skips count as handed out.
  r.ring->decompress(nullptr, 100);
  EXPECT_EQ(r.ring->eventPosition(), 6244);
}

}  // namespace
}  // namespace media
