// The mixing pass through the test platform: silence and the idle count,
// rate conversion's share of a buffer, loops inside a buffer, the streaming
// fade-in, saturation, the channel beyond the pool, transforms and peaks,
// and the crediting of played buffers that streamFrame reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "media/mix/tests/MixTestKit.h"

namespace {
std::atomic<int64_t> gAllocations{0};
}  // namespace

// Every allocation of the test binary is counted, so a test can show that a
// pass allocates nothing.
void* operator new(size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* block = std::malloc(size ? size : 1)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { std::free(block); }
void operator delete(void* block, size_t) noexcept { std::free(block); }

namespace media::test {
namespace {

class FakeSource : public SoundStreamSource {
 public:
  int32_t timeScaleMode() const override { return mode; }
  int32_t mode = 0;
};

std::vector<int16_t> sineOf(int32_t frames, double step, double amplitude) {
  std::vector<int16_t> out(static_cast<size_t>(frames));
  for (int32_t i = 0; i < frames; ++i) out[size_t(i)] = int16_t(amplitude * std::sin(step * i));
  return out;
}

int16_t left(const std::vector<int16_t>& buffer, int32_t frame) { return buffer[size_t(2 * frame)]; }
int16_t right(const std::vector<int16_t>& buffer, int32_t frame) { return buffer[size_t(2 * frame + 1)]; }

TEST(CoreSoundMixPass, BuffersHold2048FramesOfTheOutput) {
  TestSoundMix mix;
  EXPECT_EQ(mix.framesPerBuffer44k(), 2048);
  mix.openOutput();
  ASSERT_TRUE(mix.running());
  EXPECT_EQ(mix.framesPerBufferOut(), 2048);
  EXPECT_EQ(mix.queuedCount(), 2u);  // the two silent primes
}

TEST(CoreSoundMixPass, NoChannelsIsSilenceTheIdleCountGrowsAndTheSnapshotIsZero) {
  TestSoundMix mix;
  FakePlayer player;
  FakeScript script;
  TestSound sound = TestSound::constant(12000, 100);
  CSoundChannel* channel = makeChannel(player, sound);
  channel->scriptObject = &script;
  ASSERT_TRUE(add(mix, channel));
  ASSERT_TRUE(mix.spectrumEnabled());
  mix.playBuffer();
  EXPECT_EQ(mix.spectrumLeft()[0], 12000);
  EXPECT_EQ(mix.spectrumRight()[99], 12000);
  EXPECT_EQ(mix.spectrumLeft()[100], 0);
  // It ended inside the buffer; the reap hands it to its player.
  mix.reap();
  ASSERT_EQ(player.finished.size(), 1u);
  player.releaseFinished();
  EXPECT_EQ(mix.channels(), nullptr);
  for (int n = 1; n <= 3; ++n) {
    mix.playBuffer();
    EXPECT_EQ(mix.idleBuffers(), n);
    const auto& out = mix.lastQueued();
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
    EXPECT_TRUE(std::all_of(mix.spectrumLeft(), mix.spectrumLeft() + kSpectrumFrames,
                            [](int16_t s) { return s == 0; }));
  }
}

TEST(CoreSoundMixPass, A5512HzSoundGives256FramesToEachBuffer) {
  TestSoundMix mix;
  FakePlayer player;
  std::vector<int16_t> ramp(1000);
  for (size_t k = 0; k < ramp.size(); ++k) ramp[k] = int16_t(16 * k);
  TestSound sound(ramp, kMono5k16);
  CSoundChannel* channel = makeChannel(player, sound);
  ASSERT_TRUE(add(mix, channel));
  mix.playBuffer();
  EXPECT_EQ(channel->position, 256);
  const auto& out = mix.lastQueued();
  // Three doublings put input frame k at output frame 8k + 7, midpoints
  // between; the mono sample plays on both sides.
  for (int32_t k = 1; k < 256; ++k) {
    ASSERT_EQ(left(out, 8 * k + 7), ramp[size_t(k)]) << k;
    ASSERT_EQ(right(out, 8 * k + 7), ramp[size_t(k)]) << k;
    ASSERT_EQ(left(out, 8 * k + 3), (ramp[size_t(k - 1)] + ramp[size_t(k)]) / 2) << k;
  }
  mix.playBuffer();
  EXPECT_EQ(channel->position, 512);
  // The first midpoint of the second buffer is against the first buffer's
  // last frame.
  EXPECT_EQ(left(mix.lastQueued(), 3), (ramp[255] + ramp[256]) / 2);
}

TEST(CoreSoundMixPass, ALoopEndingInsideABufferContinuesThere) {
  TestSoundMix mix;
  FakePlayer player;
  std::vector<int16_t> values(1000);
  for (size_t k = 0; k < values.size(); ++k) values[k] = int16_t(k + 1);
  TestSound sound(values);
  CSoundChannel* channel = makeChannel(player, sound, 2);
  ASSERT_TRUE(add(mix, channel));
  mix.playBuffer();
  const auto& out = mix.lastQueued();
  for (int32_t f = 0; f < 2000; ++f) ASSERT_EQ(left(out, f), values[size_t(f % 1000)]) << f;
  for (int32_t f = 2000; f < 2048; ++f) ASSERT_EQ(left(out, f), 0) << f;
  EXPECT_TRUE(channel->stopRequested);
  EXPECT_EQ(player.wakes, 1);
}

TEST(CoreSoundMixPass, AStreamingSoundFadesInOverItsFirstBuffer) {
  TestSoundMix mix;
  FakePlayer player;
  FakeFill fill(4096);
  TestSound sound = TestSound::constant(16000, 44100);
  CSoundChannel* channel = makeStreamChannel(player, sound, fill);
  ASSERT_TRUE(add(mix, channel));
  mix.playBuffer();
  const auto& first = mix.lastQueued();
  const int32_t step = (32768 << 15) / 2048;  // min(11025, 2048) frames
  for (int32_t f = 0; f < 2048; ++f) {
    const int32_t gain = f * step;
    ASSERT_EQ(left(first, f), (16000 * (gain >> 15)) >> 15) << f;
  }
  EXPECT_EQ(left(first, 0), 0);
  mix.playBuffer();
  const auto& second = mix.lastQueued();
  EXPECT_TRUE(std::all_of(second.begin(), second.end(), [](int16_t s) { return s == 16000; }));
}

TEST(CoreSoundMixPass, TwoFullScaleChannelsSaturateInsteadOfWrapping) {
  struct Case {
    int16_t value;
    int16_t mixed;
  };
  for (const Case& c : {Case{30000, 32767}, Case{-30000, -32768}, Case{-32768, -32768}, Case{100, 200}}) {
    TestSoundMix mix;
    FakePlayer player;
    TestSound sound = TestSound::constant(c.value, 4096);
    ASSERT_TRUE(add(mix, makeChannel(player, sound)));
    ASSERT_TRUE(add(mix, makeChannel(player, sound)));
    mix.playBuffer();
    const auto& out = mix.lastQueued();
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [&](int16_t s) { return s == c.mixed; })) << c.value;
  }
}

TEST(CoreSoundMixPass, ThreeOrMoreChannelsSumThroughTheAccumulator) {
  TestSoundMix mix;
  FakePlayer player;
  TestSound a = TestSound::constant(20000, 4096);
  TestSound b = TestSound::constant(20000, 4096);
  TestSound c = TestSound::constant(-15000, 4096);
  for (TestSound* s : {&a, &b, &c}) ASSERT_TRUE(add(mix, makeChannel(player, *s)));
  mix.playBuffer();
  const auto& out = mix.lastQueued();
  // 20000 + 20000 - 15000 = 25000: the partial sum's overflow is not clamped.
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 25000; }));
}

TEST(CoreSoundMixPass, The33rdChannelAdvancesUnheardAndItsEnvelopeClockMoves) {
  TestSoundMix mix;
  FakePlayer player;
  TestSound quiet = TestSound::constant(1, 8192);
  TestSound loud = TestSound::constant(1000, 8192);
  mix.openOutput();
  std::vector<CSoundChannel*> made;
  for (int i = 0; i < 33; ++i) {
    CSoundChannel* channel = makeChannel(player, i < 32 ? quiet : loud);
    if (i == 32) {
      channel->envelopeCount = 2;
      channel->envelope[0] = {0, 32768, 32768};
      channel->envelope[1] = {100000, 0, 0};
    }
    ASSERT_TRUE(mix.startChannel(channel));
    mix.linkChannel(channel);
    channel->release();
    made.push_back(channel);
  }
  mix.playBuffer();
  const auto& out = mix.lastQueued();
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 32; }));
  EXPECT_EQ(made[32]->position, 2048);
  EXPECT_EQ(made[32]->envelopeClock, 2048);
}

TEST(CoreSoundMixPass, ThePlayersTransformAtVolume50HalvesThePeaks) {
  std::vector<int16_t> square(4096);
  for (size_t k = 0; k < square.size(); ++k) square[k] = (k / 16) % 2 ? int16_t(20000) : int16_t(-20000);
  int32_t peaks[2] = {};
  for (int volume : {100, 50}) {
    TestSoundMix mix;
    FakePlayer player;
    player.global.volume = volume;
    TestSound sound(square);
    CSoundChannel* channel = makeChannel(player, sound);
    channel->wantsPeaks = true;
    ASSERT_TRUE(add(mix, channel));
    mix.playBuffer();
    peaks[volume == 50] = channel->leftPeak;
    const auto& out = mix.lastQueued();
    EXPECT_EQ(*std::max_element(out.begin(), out.end()), 20000 * volume / 100);
  }
  EXPECT_EQ(peaks[0], 40000);
  EXPECT_EQ(peaks[1], peaks[0] / 2);
}

TEST(CoreSoundMixPass, AChannelTransformAppliesAfterThePlayers) {
  TestSoundMix mix;
  FakePlayer player;
  player.global.volume = 50;
  std::vector<int16_t> stereo(8192);
  for (size_t k = 0; k < stereo.size(); k += 2) stereo[k] = 0, stereo[k + 1] = 10000;
  TestSound sound(stereo, kMono44k16 | 1);
  CSoundChannel* channel = makeChannel(player, sound);
  channel->setTransform({100, 0, 100, 0, 100});  // the right input on both sides
  ASSERT_TRUE(add(mix, channel));
  mix.playBuffer();
  EXPECT_EQ(left(mix.lastQueued(), 100), 5000);
  EXPECT_EQ(right(mix.lastQueued(), 100), 5000);
}

TEST(CoreSoundMixPass, SuspendedChannelsStandStillAndMutedOnesAdvanceInSilence) {
  TestSoundMix mix;
  FakePlayer player;
  TestSound sound = TestSound::constant(9000, 10000);
  CSoundChannel* channel = makeChannel(player, sound);
  ASSERT_TRUE(add(mix, channel));
  player.suspended = true;
  mix.playBuffer();
  EXPECT_EQ(channel->position, 0);
  player.suspended = false;
  player.muted = true;
  mix.playBuffer();
  EXPECT_EQ(channel->position, 2048);
  const auto& out = mix.lastQueued();
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
}

// A sound still loading: its decoder delivers only the frames that have
// arrived. The shortfall is silence that is neither played nor passed over,
// and once more data is there playing resumes at the first missing frame.
TEST(CoreSoundMixPass, ALoadingSoundThatRunsDryWaitsInSilenceAtItsFrame) {
  class ArrivingDecomp : public CSoundDecomp {
   public:
    int32_t decompress(void* out, int32_t frames) override {
      const int32_t n = std::clamp(arrived - read, 0, frames);
      if (out) std::memcpy(out, samples + read, size_t(n) * 2);
      read += n;
      return n;
    }
    const int16_t* samples = nullptr;
    int32_t arrived = 0;
    int32_t read = 0;
  };
  FakePlayer player;
  FakeScript script;
  std::vector<int16_t> values(4096);
  for (size_t k = 0; k < values.size(); ++k) values[k] = int16_t(k + 1);
  TestSound sound(values);
  // Made last, gone first: its shutdown reaps the channel, which names the
  // player, the script object and the sound.
  TestSoundMix mix;
  sound.data.complete = 0;
  CSoundChannel* channel = makeChannel(player, sound);
  channel->scriptObject = &script;
  ASSERT_TRUE(add(mix, channel));
  auto decoder = std::make_unique<ArrivingDecomp>();
  decoder->samples = values.data();
  decoder->arrived = 1000;
  ArrivingDecomp* arriving = decoder.get();
  channel->decoder = std::move(decoder);

  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    mix.playBuffer();
    const auto& out = mix.lastQueued();
    const int32_t heard = pass == 0 ? 1000 : 0;
    for (int32_t f = 0; f < 2048; ++f) ASSERT_EQ(left(out, f), f < heard ? values[size_t(f)] : 0) << f;
    EXPECT_EQ(sound.data.underrun, 1);
    EXPECT_EQ(channel->position, 1000);
    EXPECT_EQ(channel->framesPlayed.load(), 1000);
    EXPECT_FALSE(channel->stopRequested);
  }
  // The loader clears the underrun once enough has arrived.
  arriving->arrived = 4096;
  sound.data.underrun = 0;
  mix.playBuffer();
  const auto& out = mix.lastQueued();
  for (int32_t f = 0; f < 2048; ++f) ASSERT_EQ(left(out, f), values[size_t(1000 + f)]) << f;
  EXPECT_EQ(channel->position, 3048);
}

// A stream whose fill supplies nothing more: silence that does not count as
// played, and once a whole buffer went by without data the channel is idle,
// so the mix counts idle buffers again.
TEST(CoreSoundMixPass, AStarvedStreamPlaysSilenceThatIsNotPlayedAndGoesIdle) {
  TestSoundMix mix;
  FakePlayer player;
  FakeFill fill(4096);
  fill.blocks = 1;
  TestSound sound = TestSound::constant(16000, 44100);
  CSoundChannel* channel = makeStreamChannel(player, sound, fill);
  ASSERT_TRUE(add(mix, channel));
  mix.playBuffer();
  mix.playBuffer();
  EXPECT_EQ(channel->framesPlayed.load(), 4096);
  EXPECT_EQ(channel->idle, 0);
  mix.playBuffer();
  const auto& out = mix.lastQueued();
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](int16_t s) { return s == 0; }));
  EXPECT_EQ(channel->framesPlayed.load(), 4096);
  EXPECT_EQ(channel->idle, 1);
  EXPECT_EQ(mix.idleBuffers(), 0);
  mix.playBuffer();
  EXPECT_EQ(mix.idleBuffers(), 1);
}

TEST(CoreSoundMixPass, StreamFrameInterpolatesAtMost63Milliseconds) {
  struct Case {
    int64_t sinceMs;
    int32_t frame;
  };
  // After one credited buffer: p = 2048 + 1837 / 2 + (min(dt, 63) * 44).
  for (const Case& c : {Case{0, 1}, Case{10, 1}, Case{40, 2}, Case{63, 3}, Case{500, 3}, Case{60000, 3}}) {
    TestSoundMix mix;
    FakePlayer player;
    FakeFill fill(1837);
    TestSound sound = TestSound::constant(100, 100000);
    CSoundChannel* channel = makeStreamChannel(player, sound, fill);
    ASSERT_TRUE(add(mix, channel));
    mix.playBuffer();
    EXPECT_EQ(channel->framesPlayed, 2048);
    // The buffer sounds after its delay; measure from then.
    mix.advanceClock(mix.bufferMilliseconds() + c.sinceMs);
    double fraction = 0;
    EXPECT_EQ(mix.streamFrame(channel, &fraction), c.frame) << c.sinceMs;
    const int32_t p = 2048 + 918 + int32_t(std::min<int64_t>(c.sinceMs, 63) * 44);
    EXPECT_DOUBLE_EQ(fraction, 1.0 + (p - 1837 * c.frame) * 0.022675736961451247);
  }
}

TEST(CoreSoundMixPass, ATimeScaledStreamPlaysFasterAndKeepsItsSurplusInTheStore) {
  TestSoundMix mix;
  FakePlayer player;
  FakeFill fill(4096);
  FakeSource source;
  source.mode = 4;  // about one frame in four goes
  TestSound sound(sineOf(200000, 0.06, 10000));
  CSoundChannel* channel = makeStreamChannel(player, sound, fill);
  channel->streamSource = &source;
  channel->enableTimeScaling();
  ASSERT_TRUE(add(mix, channel));
  mix.playBuffer();
  // More than a buffer's frames were decoded for one buffer of output; what
  // did not fit waits in the store and starts the next buffer.
  EXPECT_GT(channel->framesPlayed, 2048 * 5 / 4);
  EXPECT_GT(channel->timeScaleFramesLeft, 0);
  const auto& out = mix.lastQueued();
  EXPECT_LT(std::count(out.begin() + 2048, out.end(), int16_t(0)), 40);
  mix.playBuffer();
  EXPECT_GT(channel->framesPlayed, 2 * 2048 * 5 / 4);
}

TEST(CoreSoundMixPass, APassAllocatesNothing) {
  TestSoundMix mix;
  FakePlayer player;
  FakeFill fill(4096);
  FakeSource source;
  source.mode = 4;
  TestSound stream(sineOf(400000, 0.06, 10000));
  stream.data.samplesPerFrame = 1837;
  TestSound low(sineOf(50000, 0.2, 8000), kMono5k16);
  CSoundChannel* scaled = makeChannel(player, stream);
  scaled->fill = &fill;
  scaled->streamSource = &source;
  scaled->enableTimeScaling();
  ASSERT_TRUE(add(mix, scaled));
  CSoundChannel* looped = makeChannel(player, low, 100);
  looped->envelopeCount = 2;
  looped->envelope[1] = {4000, 32768, 0};
  looped->wantsPeaks = true;
  ASSERT_TRUE(add(mix, looped));
  mix.playBuffer();  // the time scaler's processors are made
  platform::CriticalSectionScope lock(mix.soundLock());
  const int64_t before = gAllocations.load();
  for (int i = 0; i < 20; ++i) {
    mix.mixBuffer(i % 2);
    mix.bufferPlayed(i % 2, 0);
  }
  EXPECT_EQ(gAllocations.load(), before);
}

}  // namespace
}  // namespace media::test
