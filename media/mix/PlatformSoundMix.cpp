#include "media/mix/PlatformSoundMix.h"

#include <algorithm>
#include <span>

#include "platform/audio/AudioOutput.h"

namespace media {

// The output format word of 44,100 Hz 16-bit stereo.
constexpr uint32_t kOutputFormatWord = 0xf;
// The queue could not be made.
constexpr int32_t kNoQueue = -1;

PlatformSoundMix::PlatformSoundMix(platform::PlatformCriticalSection& soundLock,
                                   platform::audio::AudioOutput& output, Clock clock)
    : CoreSoundMix(soundLock), m_output(output), m_clock(std::move(clock)) {
  setOutputFormat(kOutputFormatWord, 2, kPlatformBufferBytes);
}

PlatformSoundMix::~PlatformSoundMix() {
  shutdown();
  m_output.destroyQueue(m_queue);
}

void PlatformSoundMix::setVolume(float volume) {
  m_volume = volume;
  if (m_queue) m_output.setVolume(m_queue, volume);
}

void PlatformSoundMix::openPlatformOutput() {
  platform::CriticalSectionScope hold(soundLock());
  takeAllChannelBuffers();
  if (!m_queue) {
    m_queue = m_output.createQueue(
        [this](uintptr_t tag) { audioQueueBufferDone(int32_t(tag & 1), uint32_t(tag >> 1)); });
  }
  if (!m_queue) {
    m_lastError = kNoQueue;
    return;
  }
  m_lastError = 0;
  ++m_opening;
  m_marks[0] = kBufferFree;
  m_marks[1] = kBufferFreeFirstUse;
  m_isOpen.store(true, std::memory_order_release);
  fillBuffer(0, true);
  fillBuffer(1, true);
  if (m_volume >= 0) {
    m_output.setVolume(m_queue, m_volume);
  } else {
    m_volume = m_output.volume(m_queue);
  }
}

void PlatformSoundMix::stopPlatformOutput() {
  platform::CriticalSectionScope hold(soundLock());
  if (!m_isOpen.exchange(false, std::memory_order_acq_rel)) return;
  // The flushed buffers come back to a closed mix, which ignores them.
  m_output.flush(m_queue);
  m_marks[0] = kBufferFree;
  m_marks[1] = kBufferFreeFirstUse;
  m_lastError = 0;
}

void PlatformSoundMix::queueBuffer(SoundBufferRecord& record) {
  if (!m_isOpen.load(std::memory_order_acquire)) return;
  record.consumed = 0;
  record.platformSpare = 0;
  int32_t buffer = -1;
  for (int32_t b = 0; b < 2 && buffer < 0; ++b) {
    if (m_marks[b] == kBufferFree || m_marks[b] == kBufferFreeFirstUse) buffer = b;
  }
  if (buffer < 0) return;  // both are playing: the chunk stays for the mix to offer again
  const int32_t n = std::min(record.bytes, kPlatformBufferBytes);
  // The first use of the second buffer is short, so the first chunk is
  // heard soon after the output opens; the chunk still counts as consumed.
  const int32_t size = m_marks[buffer] == kBufferFreeFirstUse ? std::min(n, kFirstUseBytes) : n;
  record.consumed = n;
  m_marks[buffer] = record.index;
  const int64_t delay = m_output.enqueue(m_queue, std::span<const uint8_t>(record.data, size_t(size)),
                                         uintptr_t(m_opening) << 1 | uintptr_t(buffer));
  bufferPlayed(record.index, int32_t(std::max<int64_t>(delay, 0)));
}

void PlatformSoundMix::audioQueueBufferDone(int32_t buffer, uint32_t opening) {
  platform::CriticalSectionScope hold(soundLock());
  if (!m_isOpen.load(std::memory_order_acquire) || opening != m_opening || buffer < 0 || buffer > 1) return;
  const int32_t index = m_marks[buffer];
  m_marks[buffer] = kBufferFree;
  if (index >= 0) fillBuffer(index, false);
}

}  // namespace media
