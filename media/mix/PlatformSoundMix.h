// PlatformSoundMix: the process's mix on the host's sound output. The mix's
// chunks (8,192 bytes of 44,100 Hz 16-bit stereo, 2,048 frames) go to one
// audio queue through two queue buffers; each buffer's mark says what it
// carries: -1 free, -2 free for the first (short, 128-byte) use, or the
// index of the chunk in it. A done buffer is refilled with the chunk it
// carried, so the queue holds at most two chunks.
//
// Thread rule: the done callback runs on the output's pump and takes the
// sound lock (the globals' general lock); `isOpen` is read and cleared
// under it, so a callback after a stop does nothing, and each tag carries
// the opening it was queued in, so one flushed by a stop does nothing after
// the next open either. The queue is removed
// only at destruction, outside the lock, which waits for a callback in
// flight.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "media/mix/CoreSoundMix.h"

namespace platform::audio {
class AudioOutput;
class AudioQueue;
}  // namespace platform::audio

namespace media {

inline constexpr int32_t kPlatformBufferBytes = 8192;
inline constexpr int32_t kFirstUseBytes = 128;
inline constexpr int32_t kBufferFree = -1;
inline constexpr int32_t kBufferFreeFirstUse = -2;

class PlatformSoundMix : public CoreSoundMix {
 public:
  using Clock = std::function<int64_t()>;  // milliseconds
  PlatformSoundMix(platform::PlatformCriticalSection& soundLock, platform::audio::AudioOutput& output,
                   Clock clock);
  ~PlatformSoundMix() override;

  // The queue's gain; read back as the queue's (1.0) while unset.
  void setVolume(float volume);
  float volume() const { return m_volume; }
  int32_t lastError() const { return m_lastError; }
  int32_t bufferMark(int32_t buffer) const { return m_marks[buffer]; }
  // The output's done callback for queue buffer 0 or 1 of the opening
  // numbered `opening` (a buffer flushed by a stop may come back after the
  // next open: it is ignored).
  void audioQueueBufferDone(int32_t buffer, uint32_t opening);
  uint32_t opening() const { return m_opening; }

 protected:
  bool outputRunning() const override { return m_isOpen.load(std::memory_order_acquire); }
  void openPlatformOutput() override;  // the queue opened, chunks 0 and 1 primed
  void stopPlatformOutput() override;
  void queueBuffer(SoundBufferRecord& record) override;  // one chunk enqueued
  int64_t nowMilliseconds() const override { return m_clock(); }

 private:
  platform::audio::AudioOutput& m_output;
  Clock m_clock;
  platform::audio::AudioQueue* m_queue = nullptr;
  int32_t m_marks[2] = {kBufferFree, kBufferFreeFirstUse};
  std::atomic<bool> m_isOpen{false};
  int32_t m_lastError = 0;
  uint32_t m_opening = 0;  // counts the opens; the done tags carry it
  float m_volume = -1.0f;
};

}  // namespace media
