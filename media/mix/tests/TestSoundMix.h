// The mix's test platform: a platform output on a virtual clock. Opening
// takes the channel buffers and primes both output buffers with silence;
// `playBuffer` is one turn of the output's callback: the oldest queued
// buffer has sounded, so it is mixed again, queued, and reported played with
// the delay of the buffer queued before it. Every queued buffer is kept, so
// tests read exactly what would have sounded.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <deque>
#include <vector>

#include "media/mix/CoreSoundMix.h"

namespace media::test {

inline constexpr uint32_t kOutputFormat = 0xf;  // 44,100 Hz, 16-bit, stereo
inline constexpr int32_t kOutputBufferBytes = 8192;

class TestSoundMix : public CoreSoundMix {
 public:
  TestSoundMix() : CoreSoundMix(m_lock) { setOutputFormat(kOutputFormat, 2, kOutputBufferBytes); }
  ~TestSoundMix() override { shutdown(); }

  // One callback turn of the output, under the sound lock.
  void playBuffer() {
    platform::CriticalSectionScope scope(soundLock());
    if (!m_running || m_queue.empty()) return;
    const int32_t index = m_queue.front();
    m_queue.pop_front();
    m_nowMs += bufferMilliseconds();
    fillBuffer(index, false);
    bufferPlayed(index, int32_t(bufferMilliseconds()));
  }
  // The samples of the n-th buffer queued since opening (0 and 1: the
  // silent primes).
  const std::vector<int16_t>& queued(size_t n) const { return m_log[n]; }
  const std::vector<int16_t>& lastQueued() const { return m_log.back(); }
  size_t queuedCount() const { return m_log.size(); }

  void advanceClock(int64_t ms) { m_nowMs += ms; }
  int64_t bufferMilliseconds() const { return framesPerBufferOut() * 1000 / 44100; }
  void refuseToOpen(bool refuse) { m_refuse = refuse; }
  bool running() const { return m_running; }
  using CoreSoundMix::linkChannel;

 protected:
  bool outputRunning() const override { return m_running; }
  void openPlatformOutput() override {
    if (m_refuse) return;
    takeAllChannelBuffers();
    m_running = true;
    fillBuffer(0, true);
    fillBuffer(1, true);
  }
  void stopPlatformOutput() override {
    platform::CriticalSectionScope scope(soundLock());
    m_running = false;
    m_queue.clear();
  }
  void queueBuffer(SoundBufferRecord& record) override {
    m_queue.push_back(record.index);
    const auto* samples = reinterpret_cast<const int16_t*>(record.data);
    m_log.emplace_back(samples, samples + record.bytes / 2);
  }
  int64_t nowMilliseconds() const override { return m_nowMs; }

 private:
  platform::CriticalSection m_lock;
  bool m_running = false;
  bool m_refuse = false;
  std::atomic<int64_t> m_nowMs{1000};  // the pump thread moves it
  std::deque<int32_t> m_queue;
  std::vector<std::vector<int16_t>> m_log;
};

}  // namespace media::test
