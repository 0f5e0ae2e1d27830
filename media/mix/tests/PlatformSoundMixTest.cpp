// The mix on the host's audio queues, on the null sink and a fake clock:
// the two queue buffers primed at open (8,192 bytes, then a short 128),
// start delays from the queued bytes, each done buffer refilled with the
// chunk it carried so the mix's chunks play in order, an enqueue with both
// buffers playing refused, and a stop that leaves late callbacks nothing
// to do.
#include "media/mix/PlatformSoundMix.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <iterator>
#include <thread>
#include <vector>

#include "media/mix/tests/MixTestKit.h"
#include "platform/audio/AudioSinks.h"
#include "platform/audio/SdlAudioOutput.h"

namespace media::test {
namespace {

// The null sink, keeping every sample it plays.
class TappedOutput final : public platform::audio::NullAudioOutput {
 public:
  explicit TappedOutput(int64_t& ns) : NullAudioOutput([&ns] { return ns; }) {}
  std::vector<int16_t> samples;

 protected:
  void played(const int16_t* frames, int32_t count) override {
    samples.insert(samples.end(), frames, frames + 2 * count);
  }
};

class MixOnSink : public PlatformSoundMix {
 public:
  MixOnSink(platform::audio::AudioOutput& output, int64_t& ns)
      : PlatformSoundMix(m_lock, output, [&ns] { return ns / 1000000; }) {}
  ~MixOnSink() override { shutdown(); }
  // While false the mix's own enqueues stop here, so a test queues its own chunks.
  bool passChunks = true;
  void queue(SoundBufferRecord& record) { PlatformSoundMix::queueBuffer(record); }
  using PlatformSoundMix::outputRunning;

 protected:
  void queueBuffer(SoundBufferRecord& record) override {
    ++chunksOffered;
    if (passChunks) PlatformSoundMix::queueBuffer(record);
  }

 public:
  int32_t chunksOffered = 0;

 private:
  platform::CriticalSection m_lock;
};

struct Rig {
  int64_t ns = 2'000'000'000;
  TappedOutput output{ns};
  MixOnSink mix{output, ns};
  FakePlayer player;
};

int64_t queued(Rig& rig) {
  // The mix's queue is the output's only one: its bytes are what a render
  // of everything would play.
  return rig.output.framesToNextDone();
}

TEST(PlatformSoundMix, OpeningPrimesChunkZeroWholeAndChunkOneShort) {
  Rig rig;
  rig.mix.openOutput();
  ASSERT_TRUE(rig.mix.outputRunning());
  EXPECT_EQ(rig.mix.bufferMark(0), 0);
  EXPECT_EQ(rig.mix.bufferMark(1), 1);
  EXPECT_EQ(rig.mix.bufferRecord(0).consumed, 8192);
  EXPECT_EQ(rig.mix.bufferRecord(1).consumed, 8192);  // counted whole, 128 bytes sent
  EXPECT_EQ(queued(rig), 2048);                       // buffer 0 is at the head
  EXPECT_FLOAT_EQ(rig.mix.volume(), 1.0f);            // read back from the queue
  rig.output.pump();                                  // 2,048 frames: buffer 0
  rig.ns += 1'000'000;                                // 44 frames more: buffer 1's 32
  rig.output.pump();
  ASSERT_GE(rig.output.samples.size(), size_t(2 * (2048 + 32)));
  for (size_t i = 0; i < size_t(2 * (2048 + 32)); ++i) ASSERT_EQ(rig.output.samples[i], 0) << i;
}

TEST(PlatformSoundMix, TheChunksStartAfterTheQueuedBytesAndPlayInOrder) {
  Rig rig;
  TestSound sound = TestSound::constant(1000, 4096);
  CSoundChannel* channel = makeChannel(rig.player, sound);
  channel->addRef();
  ASSERT_TRUE(add(rig.mix, channel));
  for (int i = 0; i < 20; ++i) {
    rig.ns += 10'000'000;
    rig.output.pump();
  }
  // The last chunk went in behind the whole chunk before it: 46 ms.
  EXPECT_EQ(channel->lastBufferTime.load(), rig.ns / 1000000 + 8192 * 1000 / 176400);
  const std::vector<int16_t>& s = rig.output.samples;
  const size_t primes = 2 * (2048 + 32);
  ASSERT_GE(s.size(), primes + 2 * 4096 + 2);
  EXPECT_EQ(s[primes - 1], 0);
  for (size_t i = primes; i < primes + 2 * 4096; ++i) ASSERT_EQ(s[i], 1000) << i;
  EXPECT_EQ(s[primes + 2 * 4096], 0);  // the sound has ended
  channel->release();
}

TEST(PlatformSoundMix, AChunkGoesIntoAFreeBufferOrNowhere) {
  Rig rig;
  rig.mix.passChunks = false;
  rig.mix.openOutput();
  std::vector<uint8_t> bytes(5000, 7);
  SoundBufferRecord record;
  record.data = bytes.data();
  record.bytes = 5000;
  record.index = 1;
  rig.mix.queue(record);
  EXPECT_EQ(record.consumed, 5000);
  EXPECT_EQ(rig.mix.bufferMark(0), 1);
  EXPECT_EQ(queued(rig), 1250);
  record.index = 0;
  rig.mix.queue(record);  // the short first use: 128 bytes sent, 5,000 consumed
  EXPECT_EQ(record.consumed, 5000);
  EXPECT_EQ(rig.mix.bufferMark(1), 0);
  rig.mix.queue(record);  // both buffers play
  EXPECT_EQ(record.consumed, 0);
  rig.output.pump();
  EXPECT_EQ(rig.output.samples.size(), size_t(2 * 2048));
  EXPECT_EQ(rig.output.samples[2 * 1250 + 2 * 32 - 1], 0x0707);
  EXPECT_EQ(rig.output.samples[2 * 1250 + 2 * 32], 0);
}

TEST(PlatformSoundMix, StoppingTwiceIsHarmlessAndALateCallbackDoesNothing) {
  Rig rig;
  rig.mix.openOutput();
  rig.mix.closeOutput();
  rig.mix.closeOutput();
  EXPECT_FALSE(rig.mix.outputRunning());
  EXPECT_EQ(queued(rig), 0);
  rig.mix.audioQueueBufferDone(0, rig.mix.opening());
  EXPECT_EQ(queued(rig), 0);
  rig.mix.openOutput();  // the same queue serves again
  EXPECT_TRUE(rig.mix.outputRunning());
  EXPECT_EQ(queued(rig), 2048);
  // The first opening's buffers, flushed by the stop, come back now: they
  // refill nothing.
  const int32_t offered = rig.mix.chunksOffered;
  rig.output.deliverDone();
  EXPECT_EQ(rig.mix.chunksOffered, offered);
}

// SDL's disk driver writes what the device plays: the primes' silence,
// then the mix's chunks in order (a period a millisecond, so a busy
// machine can let the device run dry between chunks).
TEST(PlatformSoundMix, OnSdlsDiskDriverTheRawFileHoldsTheChunksInOrder) {
  // A file of this process: test runs side by side each write their own.
  const std::string path = testing::TempDir() + "platform_mix_disk_" + std::to_string(getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  std::string error;
  platform::sdl::SdlLibrary sdl;
  ASSERT_TRUE(sdl.open(&error)) << error;
  std::unique_ptr<platform::audio::SdlAudioOutput> output =
      platform::audio::SdlAudioOutput::open(sdl, &error);
  ASSERT_TRUE(output) << error;
  std::vector<int16_t> ramp(3 * 2048);
  for (size_t k = 0; k < ramp.size(); ++k) ramp[k] = int16_t(1 + k % 3000);
  TestSound sound(ramp);
  FakePlayer player;
  {
    platform::CriticalSection lock;
    int64_t ms = 0;
    PlatformSoundMix mix(lock, *output, [&ms] { return ms; });
    CSoundChannel* channel = makeChannel(player, sound);
    ASSERT_TRUE(add(mix, channel));
    // The driver plays a period a millisecond: half a second plays the
    // sound many times over.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    mix.shutdown();
  }
  output.reset();
  std::ifstream in(path, std::ios::binary);
  const std::vector<char> raw{std::istreambuf_iterator<char>(in), {}};
  std::vector<int16_t> left;
  for (size_t i = 0; i + 4 <= raw.size(); i += 4)
    left.push_back(int16_t(uint8_t(raw[i]) | uint8_t(raw[i + 1]) << 8));
  // The ramp has no zero sample: silence (the primes, or a gap where a
  // loaded machine let the device run dry) is left out, and what the mix
  // gave must follow in order.
  std::vector<int16_t> played;
  for (const int16_t sample : left)
    if (sample != 0) played.push_back(sample);
  ASSERT_GE(played.size(), ramp.size());
  for (size_t k = 0; k < ramp.size(); ++k) ASSERT_EQ(played[k], ramp[k]) << k;
  std::remove(path.c_str());
}

}  // namespace
}  // namespace media::test
