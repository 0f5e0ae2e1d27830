// The speaker on an audio queue: the pending list, the lazy start at the
// second buffer, the refill of each played queue buffer with the next
// pending bytes converted to the queue's format, and the stop.
#include "media/mix/ZVSpeaker.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace media {

namespace {

// A done tag: the queue's generation above the queue buffer's index.
uintptr_t tagOf(uint32_t generation, uintptr_t index) { return uintptr_t(generation) << 1 | index; }

}  // namespace

ZVSpeaker::ZVSpeaker(StreamSoundPlayer& owner, platform::audio::AudioOutput& output)
    : PlatformSpeakerBase(owner), m_output(output) {}

ZVSpeaker::~ZVSpeaker() { closeOutput(); }

bool ZVSpeaker::running() const {
  platform::CriticalSectionScope lock(m_lock);
  return m_running;
}

int32_t ZVSpeaker::pendingCount() const {
  platform::CriticalSectionScope lock(m_lock);
  int32_t n = 0;
  for (const SoundBuffer* b = m_pending; b; b = b->queueLink) ++n;
  return n;
}

void ZVSpeaker::pause() {
  platform::CriticalSectionScope lock(m_lock);
  m_paused = true;
}

void ZVSpeaker::resume() {
  platform::CriticalSectionScope lock(m_lock);
  m_paused = false;
}

bool ZVSpeaker::isPaused() const {
  platform::CriticalSectionScope lock(m_lock);
  return m_paused;
}

void ZVSpeaker::enqueue(SoundBuffer* buffer) {
  platform::CriticalSectionScope lock(m_lock);
  buffer->queueLink = nullptr;
  SoundBuffer** tail = &m_pending;
  while (*tail) tail = &(*tail)->queueLink;
  *tail = buffer;
  ++m_handedIn;
  if (!m_running && m_handedIn >= 2) startQueue();
}

void ZVSpeaker::bufferFreed(SoundBuffer* buffer) {
  // The owner frees what it made; a buffer still pending leaves the list.
  platform::CriticalSectionScope lock(m_lock);
  for (SoundBuffer** link = &m_pending; *link; link = &(*link)->queueLink) {
    if (*link != buffer) continue;
    if (link == &m_pending) m_headOffset = 0;
    *link = buffer->queueLink;
    return;
  }
}

void ZVSpeaker::startQueue() {
  m_format = streamDecodedFormat(m_owner.sound().format);
  m_rate = streamSampleRate(m_format);
  m_bytesPerFrame = soundBytesPerFrame(m_format);
  m_queueBufferBytes = kBufferUnit / m_bytesPerFrame * 4;
  m_queue = m_output.createQueue([this](uintptr_t tag) { fill(tag); });
  if (!m_queue) return;  // the next buffer handed in tries again
  m_output.setVolume(m_queue, 1.0f);
  // The conversion's room: a queue buffer at the lowest rate, and a frame
  // either side of the interpolation.
  const int64_t frames =
      int64_t(m_queueBufferBytes / m_bytesPerFrame) * platform::audio::kOutputRate / m_rate + 4;
  const size_t samples = size_t(frames) * platform::audio::kOutputChannels;
  if (samples > m_convertedCapacity) {
    m_converted = std::make_unique<int16_t[]>(samples);
    m_convertedCapacity = samples;
  }
  m_phase = 0;
  m_previous[0] = m_previous[1] = 0;
  m_running = true;
  fill(tagOf(m_generation, 0));
  fill(tagOf(m_generation, 1));
}

size_t ZVSpeaker::convert(const uint8_t* in, int32_t frames) {
  const bool stereo = soundIsStereo(m_format);
  const bool wide = soundIs16Bit(m_format);
  const int32_t channels = stereo ? 2 : 1;
  auto sampleAt = [&](int32_t frame, int32_t channel) -> int32_t {
    if (frame < 0) return m_previous[channel];
    const int32_t k = frame * channels + (stereo ? channel : 0);
    if (wide) return int16_t(uint16_t(in[2 * k] | in[2 * k + 1] << 8));
    return (int32_t(in[k]) - 128) * 256;
  };
  const double step = double(m_rate) / platform::audio::kOutputRate;
  double t = m_phase;
  size_t out = 0;
  const size_t room = m_convertedCapacity;
  while (t < frames - 1 && out + 2 <= room) {
    const int32_t i = int32_t(std::floor(t));
    const double f = t - i;
    for (int32_t c = 0; c < 2; ++c) {
      const int32_t a = sampleAt(i, c), b = sampleAt(i + 1, c);
      m_converted[out++] = int16_t(a + int32_t(f * (b - a)));
    }
    t += step;
  }
  m_phase = t - frames;
  if (frames > 0) {
    m_previous[0] = int16_t(sampleAt(frames - 1, 0));
    m_previous[1] = int16_t(sampleAt(frames - 1, 1));
  }
  return out * sizeof(int16_t);
}

void ZVSpeaker::fill(uintptr_t tag) {
  platform::CriticalSectionScope lock(m_lock);
  if (!m_running || (tag >> 1) != uintptr_t(m_generation)) return;
  const uintptr_t index = tag & 1;
  SoundBuffer* head = m_paused ? nullptr : m_pending;
  size_t bytes;
  if (!head) {
    // Silence for as long as a full queue buffer plays.
    const int64_t frames =
        int64_t(m_queueBufferBytes / m_bytesPerFrame) * platform::audio::kOutputRate / m_rate;
    bytes = size_t(frames) * platform::audio::kBytesPerFrame;
    std::fill(m_converted.get(), m_converted.get() + bytes / 2, int16_t(0));
    m_previous[0] = m_previous[1] = 0;
  } else {
    const int32_t left = head->bytes - m_headOffset;
    const int32_t take = std::min(left, m_queueBufferBytes) / m_bytesPerFrame * m_bytesPerFrame;
    bytes = convert(head->samples.get() + m_headOffset, take / m_bytesPerFrame);
    m_headOffset += take;
    if (take == 0 || m_headOffset >= head->bytes) {
      m_pending = head->queueLink;
      head->queueLink = nullptr;
      m_headOffset = 0;
      m_owner.bufferDone(head);
    }
  }
  m_output.enqueue(m_queue,
                   std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(m_converted.get()), bytes),
                   tagOf(m_generation, index));
}

void ZVSpeaker::stop() {
  platform::audio::AudioQueue* gone = nullptr;
  {
    platform::CriticalSectionScope lock(m_lock);
    if (!m_running) return;
    m_running = false;
    m_handedIn = 0;
    ++m_generation;
    m_output.flush(m_queue);
    gone = std::exchange(m_queue, nullptr);
    while (SoundBuffer* buffer = m_pending) {
      m_pending = buffer->queueLink;
      buffer->queueLink = nullptr;
      m_owner.bufferDone(buffer);
    }
    m_headOffset = 0;
  }
  // Outside the lock: the removal waits for a refill in flight, which
  // takes the lock and finds the old generation.
  m_output.destroyQueue(gone);
}

}  // namespace media
