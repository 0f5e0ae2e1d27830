// AudioOutput: the process's sound output and its audio queues. Every queue
// plays 44,100 Hz 16-bit stereo frames; the output sums the queues' frames
// with saturation into what it plays. A queue holds the buffers enqueued on
// it, each copied at enqueue, and reports each one back ("buffer done") once
// all its frames have been played, by the tag it was enqueued with.
//
// Thread rule (the invariant): rendering (`render`) only copies from the
// queues' pending buffers under the output's own small lock; it never calls
// a queue's owner. The done callbacks run in `deliverDone`, outside that
// lock, on the output's pump (the caller of `pump` for the sinks, a thread of
// the device's own for SDL). `destroyQueue` waits for a delivery in flight,
// so no callback reaches an owner once its queue is gone.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace platform::audio {

inline constexpr int32_t kOutputRate = 44100;
inline constexpr int32_t kOutputChannels = 2;
inline constexpr int32_t kBytesPerFrame = 4;
inline constexpr int32_t kBytesPerSecond = kOutputRate * kBytesPerFrame;

class AudioQueue;

// The owner's callback for a played buffer: the tag it was enqueued with.
using BufferDone = std::function<void(uintptr_t tag)>;

class AudioOutput {
 public:
  AudioOutput();
  virtual ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // A new queue with its done callback (null when the output cannot make
  // one); it plays from its first enqueue.
  AudioQueue* createQueue(BufferDone done);
  // Removes the queue; waits for a done callback in flight on another
  // thread. Pending buffers are dropped unreported.
  void destroyQueue(AudioQueue* queue);
  // Copies the bytes (whole frames) to the end of the queue; the answer is
  // the delay in milliseconds until they start to sound: the bytes queued
  // before them over the output's byte rate.
  int64_t enqueue(AudioQueue* queue, std::span<const uint8_t> bytes, uintptr_t tag);
  // Drops the queue's pending buffers; each is reported done once, at the
  // next delivery.
  void flush(AudioQueue* queue);
  // The queue's gain, 1.0 while unset.
  void setVolume(AudioQueue* queue, float volume);
  float volume(AudioQueue* queue);
  int64_t queuedBytes(AudioQueue* queue);

  // Sums `frames` frames of every queue into out (zeroed first), with
  // saturation; buffers played to their end are listed for delivery.
  void render(int16_t* out, int32_t frames);
  // Frames until the first queue's head buffer ends (0: nothing queued).
  int32_t framesToNextDone();
  // Calls the done callbacks listed since the last delivery, in order.
  void deliverDone();
  // The owner's part of a tick for an output without a device: plays the
  // frames its clock says are due. Nothing for a device output.
  virtual void pump() {}

 private:
  std::mutex m_lock;  // the queues' buffers and the done list
  std::recursive_mutex m_delivering;
  std::vector<std::unique_ptr<AudioQueue>> m_queues;
  struct Done {
    AudioQueue* queue;
    uintptr_t tag;
  };
  std::vector<Done> m_done;
  std::vector<int32_t> m_sum;
};

}  // namespace platform::audio
