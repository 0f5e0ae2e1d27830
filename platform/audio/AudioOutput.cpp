/*
 * Mixes the 16-bit buffers of several queues into one output block and reports each finished
 * buffer by its tag. render and flush only note finished buffers in m_done; deliverDone later runs
 * the callbacks with m_lock released, so a callback can enqueue again. m_lock guards the queues
 * and the done list, while m_delivering spans a whole delivery and is taken before m_lock where
 * both are needed.
 */
#include "platform/audio/AudioOutput.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <limits>

namespace platform::audio {

// One queue: its pending buffers in play order, the head partly played.
class AudioQueue {
 public:
  struct Pending {
    std::vector<int16_t> samples;
    size_t offset = 0;  // samples already played
    uintptr_t tag = 0;
  };
  explicit AudioQueue(BufferDone d) : done(std::move(d)) {}
  // Counts only what is still unplayed: 1000 samples with 400 played give 1200 bytes. Callers hold
  // m_lock.
  int64_t queuedBytes() const {
    int64_t bytes = 0;
    for (const Pending& p : pending) bytes += int64_t(p.samples.size() - p.offset) * 2;
    return bytes;
  }
  BufferDone done;
  std::deque<Pending> pending;
  float volume = -1.0f;  // unset
};

AudioOutput::AudioOutput() = default;

AudioOutput::~AudioOutput() = default;

AudioQueue* AudioOutput::createQueue(BufferDone done) {
  std::lock_guard hold(m_lock);
  m_queues.push_back(std::make_unique<AudioQueue>(std::move(done)));
  return m_queues.back().get();
}

void AudioOutput::destroyQueue(AudioQueue* queue) {
  if (!queue) return;
  // Declared outside the locked block so that the queue and its callback are destroyed after both
  // locks are released.
  std::unique_ptr<AudioQueue> gone;
  {
    // A delivery in flight finishes first; one to come sees no entry.
    std::lock_guard wait(m_delivering);
    std::lock_guard hold(m_lock);
    auto it = std::find_if(m_queues.begin(), m_queues.end(), [&](const auto& q) { return q.get() == queue; });
    if (it == m_queues.end()) return;
    gone = std::move(*it);
    m_queues.erase(it);
    // Finished buffers not yet reported are dropped with the queue, as are its pending ones; their
    // tags get no callback.
    std::erase_if(m_done, [&](const Done& d) { return d.queue == queue; });
  }
}

int64_t AudioOutput::enqueue(AudioQueue* queue, std::span<const uint8_t> bytes, uintptr_t tag) {
  std::lock_guard hold(m_lock);
  // Measured before the new buffer is added: the result is the milliseconds of audio ahead of it,
  // 0 for an empty queue.
  const int64_t before = queue->queuedBytes();
  AudioQueue::Pending entry;
  // Rounds down to whole samples, so an odd last byte is left out.
  entry.samples.resize(bytes.size() / 2);
  std::memcpy(entry.samples.data(), bytes.data(), entry.samples.size() * 2);
  entry.tag = tag;
  queue->pending.push_back(std::move(entry));
  return before * 1000 / kBytesPerSecond;
}

void AudioOutput::flush(AudioQueue* queue) {
  std::lock_guard hold(m_lock);
  // Flushed buffers count as done, so their tags still reach the callback at the next deliverDone.
  for (const AudioQueue::Pending& p : queue->pending) m_done.push_back({queue, p.tag});
  queue->pending.clear();
}

void AudioOutput::setVolume(AudioQueue* queue, float volume) {
  std::lock_guard hold(m_lock);
  queue->volume = volume;
}

float AudioOutput::volume(AudioQueue* queue) {
  std::lock_guard hold(m_lock);
  // Any negative value reads as unset, which means full volume.
  return queue->volume < 0 ? 1.0f : queue->volume;
}

int64_t AudioOutput::queuedBytes(AudioQueue* queue) {
  std::lock_guard hold(m_lock);
  return queue->queuedBytes();
}

void AudioOutput::render(int16_t* out, int32_t frames) {
  const size_t samples = size_t(frames) * kOutputChannels;
  std::lock_guard hold(m_lock);
  // Sums are 32 bits wide so that loud queues can add up before the clamp: 30000 + 10000 gives
  // 40000, written as 32767. A queue that runs dry adds nothing to the rest of the block.
  m_sum.assign(samples, 0);
  for (const auto& q : m_queues) {
    const bool gained = q->volume >= 0 && q->volume != 1.0f;
    size_t k = 0;
    while (k < samples && !q->pending.empty()) {
      AudioQueue::Pending& head = q->pending.front();
      const size_t n = std::min(samples - k, head.samples.size() - head.offset);
      for (size_t i = 0; i < n; ++i) {
        const int32_t s = head.samples[head.offset + i];
        m_sum[k + i] += gained ? int32_t(float(s) * q->volume) : s;
      }
      k += n;
      head.offset += n;
      // Also true for a buffer without samples, which is finished without advancing k.
      if (head.offset == head.samples.size()) {
        m_done.push_back({q.get(), head.tag});
        q->pending.pop_front();
      }
    }
  }
  constexpr int32_t lo = std::numeric_limits<int16_t>::min(), hi = std::numeric_limits<int16_t>::max();
  for (size_t i = 0; i < samples; ++i) out[i] = int16_t(std::clamp(m_sum[i], lo, hi));
}

int32_t AudioOutput::framesToNextDone() {
  std::lock_guard hold(m_lock);
  size_t least = 0;
  for (const auto& q : m_queues) {
    if (q->pending.empty()) continue;
    const AudioQueue::Pending& head = q->pending.front();
    const size_t left = (head.samples.size() - head.offset) / kOutputChannels;
    // Zero stands for "none found yet", and is also the result when no queue has anything pending.
    if (least == 0 || left < least) least = left;
  }
  return int32_t(least);
}

void AudioOutput::deliverDone() {
  std::lock_guard delivering(m_delivering);
  std::vector<Done> done;
  {
    std::lock_guard hold(m_lock);
    // Taking the whole list at once leaves buffers that finish during the callbacks for the next
    // delivery.
    done.swap(m_done);
  }
  for (const Done& d : done) {
    BufferDone callback;
    {
      std::lock_guard hold(m_lock);
      // Looks the queue up again for each entry, comparing addresses only, since the noted pointer
      // may no longer be valid.
      for (const auto& q : m_queues) {
        if (q.get() == d.queue) callback = q->done;
      }
    }
    // A queue destroyed from an earlier callback of this delivery is gone;
    // the copy lets a callback destroy its own queue.
    if (callback) callback(d.tag);
  }
}

}  // namespace platform::audio
