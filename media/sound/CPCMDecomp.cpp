// Uncompressed PCM: a bounded copy from the frame position.
#include "media/sound/CPCMDecomp.h"

#include <algorithm>
#include <cstring>

namespace media {

void CPCMDecomp::prepare(const SoundData* sound, bool /*reset*/) {
  m_bytesPerFrame = soundBytesPerFrame(sound->format);
  m_position = 0;
  m_sampleCount = sound->sampleCount;
}

int32_t CPCMDecomp::decompress(void* out, int32_t frames) {
  int64_t n = std::max(frames, 0);
  // A count of 0 means no limit; otherwise, with 1000 frames counted and 900 passed, a request for
  // 200 answers 100.
  if (m_sampleCount != 0) n = std::min(n, std::max<int64_t>(0, int64_t(m_sampleCount) - m_position));
  if (out) {
    if (!m_sound || !m_sound->data) return 0;
    const int64_t from = m_position * m_bytesPerFrame;
    // Zero once the position lies past the data, which a skip can cause since it never looks at
    // the length.
    const int64_t present = std::max<int64_t>(0, int64_t(m_sound->length) - from);
    const int64_t bytes = std::min(n * m_bytesPerFrame, present);
    if (bytes > 0) std::memcpy(out, m_sound->data + from, size_t(bytes));
  }
  m_position += n;
  return int32_t(n);
}

}  // namespace media
