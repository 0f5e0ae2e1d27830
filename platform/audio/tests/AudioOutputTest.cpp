// The audio queues: start delays from the queued bytes, the saturating sum
// of the queues, done buffers reported once each and in order, the null
// sink's pace on a fake clock, the WAV file's bytes, and SDL's disk driver
// playing the same frames.
#include "platform/audio/AudioOutput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "platform/audio/AudioSinks.h"
#include "platform/audio/SdlAudioOutput.h"

namespace platform::audio {
namespace {

std::vector<uint8_t> framesOf(int32_t frames, int16_t left, int16_t right) {
  std::vector<uint8_t> out;
  for (int32_t i = 0; i < frames; ++i) {
    for (int16_t s : {left, right}) {
      out.push_back(uint8_t(uint16_t(s)));
      out.push_back(uint8_t(uint16_t(s) >> 8));
    }
  }
  return out;
}

struct FakeClock {
  int64_t ns = 5'000'000'000;
  NullAudioOutput::Clock clock() {
    return [this] { return ns; };
  }
};

TEST(AudioQueue, EnqueueAnswersTheDelayOfTheBytesQueuedBeforeIt) {
  FakeClock time;
  NullAudioOutput output(time.clock());
  AudioQueue* q = output.createQueue([](uintptr_t) {});
  EXPECT_EQ(output.enqueue(q, framesOf(2048, 1, 1), 0), 0);
  EXPECT_EQ(output.enqueue(q, framesOf(2048, 1, 1), 1), 2048 * 1000 / 44100);
  EXPECT_EQ(output.enqueue(q, framesOf(10, 1, 1), 2), 4096 * 1000 / 44100);
  EXPECT_EQ(output.queuedBytes(q), (4096 + 10) * 4);
}

TEST(AudioQueue, QueuesAreSummedWithSaturationAndScaledByTheirGain) {
  FakeClock time;
  NullAudioOutput output(time.clock());
  AudioQueue* a = output.createQueue(nullptr);
  AudioQueue* b = output.createQueue(nullptr);
  EXPECT_FLOAT_EQ(output.volume(a), 1.0f);
  output.enqueue(a, framesOf(4, 30000, -30000), 0);
  output.enqueue(b, framesOf(2, 10000, -10000), 0);
  std::vector<int16_t> out(8);
  output.render(out.data(), 4);
  EXPECT_EQ(out, (std::vector<int16_t>{32767, -32768, 32767, -32768, 30000, -30000, 30000, -30000}));
  output.setVolume(a, 0.5f);
  output.enqueue(a, framesOf(1, 1000, -1000), 0);
  output.render(out.data(), 2);
  EXPECT_EQ(out[0], 500);
  EXPECT_EQ(out[1], -500);
  EXPECT_EQ(out[2], 0);  // an underrun plays silence
}

TEST(AudioQueue, EachBufferIsDoneOnceInOrderAndAFlushReturnsThePendingOnes) {
  FakeClock time;
  NullAudioOutput output(time.clock());
  std::vector<uintptr_t> done;
  AudioQueue* q = output.createQueue([&](uintptr_t tag) { done.push_back(tag); });
  for (uintptr_t tag : {7u, 8u, 9u}) output.enqueue(q, framesOf(100, 1, 1), tag);
  std::vector<int16_t> out(2 * 150);
  output.render(out.data(), 150);
  EXPECT_TRUE(done.empty());  // reported at delivery, not while rendering
  output.deliverDone();
  EXPECT_EQ(done, (std::vector<uintptr_t>{7}));
  output.flush(q);
  output.deliverDone();
  output.deliverDone();
  EXPECT_EQ(done, (std::vector<uintptr_t>{7, 8, 9}));
  EXPECT_EQ(output.queuedBytes(q), 0);
}

TEST(AudioQueue, ADestroyedQueueIsNeverCalledBack) {
  FakeClock time;
  NullAudioOutput output(time.clock());
  int calls = 0;
  AudioQueue* q = output.createQueue([&](uintptr_t) { ++calls; });
  output.enqueue(q, framesOf(10, 1, 1), 0);
  std::vector<int16_t> out(20);
  output.render(out.data(), 10);
  output.destroyQueue(q);
  output.deliverDone();
  EXPECT_EQ(calls, 0);
}

// The null sink plays 2,048 frames at its first pump, then the clock's
// frames; each done buffer is refilled before the frames after it play.
TEST(NullAudioOutput, PumpsAtTheClocksRateAndRefillsBetweenBuffers) {
  FakeClock time;
  NullAudioOutput output(time.clock());
  AudioQueue* q = nullptr;
  int refills = 0;
  q = output.createQueue([&](uintptr_t tag) {
    ++refills;
    output.enqueue(q, framesOf(1024, int16_t(tag + 1), 0), tag + 1);
  });
  output.enqueue(q, framesOf(1024, 0, 0), 0);
  output.pump();
  EXPECT_EQ(output.framesPlayed(), 2048);
  EXPECT_EQ(refills, 2);
  time.ns += 1'000'000'000;  // one second
  output.pump();
  EXPECT_EQ(output.framesPlayed(), 2048 + 44100);
  EXPECT_EQ(refills, 2 + 44100 / 1024);
  time.ns += 22'675;  // one frame (22.68 us) less a little: nothing due
  output.pump();
  EXPECT_EQ(output.framesPlayed(), 2048 + 44100);
}

std::vector<uint8_t> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(WavAudioOutput, WritesAHeaderAndEveryFramePlayed) {
  const std::string path = testing::TempDir() + "wav_sink_test_" + std::to_string(getpid()) + ".wav";
  FakeClock time;
  {
    WavAudioOutput output(path, time.clock());
    ASSERT_TRUE(output.isOpen());
    AudioQueue* q = output.createQueue(nullptr);
    output.enqueue(q, framesOf(3, 0x1234, -2), 0);
    output.pump();  // 2,048 frames: three of them, then silence
  }
  const std::vector<uint8_t> bytes = fileBytes(path);
  ASSERT_EQ(bytes.size(), 44u + 2048 * 4);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(bytes[4] | bytes[5] << 8 | bytes[6] << 16, 36 + 2048 * 4);
  EXPECT_EQ(bytes[22], 2);  // channels
  EXPECT_EQ(bytes[24] | bytes[25] << 8 | bytes[26] << 16, 44100);
  EXPECT_EQ(bytes[34], 16);  // bits
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 44, bytes.begin() + 56), framesOf(3, 0x1234, -2));
  EXPECT_EQ(bytes[56], 0);
  std::remove(path.c_str());
}

// SDL's disk driver writes what its callback renders to a raw file, one
// a process: test runs of other build trees may play at the same time.
TEST(SdlAudioOutput, TheDiskDriverPlaysTheQueuedFramesAndReportsThemDone) {
  const std::string path = testing::TempDir() + "sdl_disk_audio_" + std::to_string(getpid()) + ".raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  std::string error;
  sdl::SdlLibrary sdl;
  ASSERT_TRUE(sdl.open(&error)) << error;
  std::unique_ptr<SdlAudioOutput> output = SdlAudioOutput::open(sdl, &error);
  ASSERT_TRUE(output) << error;
  std::atomic<int> done{0};
  AudioQueue* q = output->createQueue([&](uintptr_t) { ++done; });
  std::vector<uint8_t> a = framesOf(2048, 1000, -1000), b = framesOf(2048, 2000, -2000);
  output->enqueue(q, a, 0);
  output->enqueue(q, b, 1);
  for (int i = 0; i < 500 && done.load() < 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(done.load(), 2);
  output->destroyQueue(q);
  output.reset();
  const std::vector<uint8_t> raw = fileBytes(path);
  // The device may have played silence before the first enqueue: the
  // frames follow in order from the first that sounds.
  size_t start = 0;
  while (start < raw.size() && raw[start] == 0) ++start;
  start -= start % 4;
  ASSERT_GE(raw.size(), start + a.size() + b.size());
  EXPECT_TRUE(std::equal(a.begin(), a.end(), raw.begin() + long(start)));
  EXPECT_TRUE(std::equal(b.begin(), b.end(), raw.begin() + long(start + a.size())));
  std::remove(path.c_str());
}

}  // namespace
}  // namespace platform::audio
