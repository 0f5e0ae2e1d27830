// The script sound's ring: the supply's conversion and capacity rule, and
// the mix's reads (see the header).
#include "media/sound/CScriptDecomp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace media {

namespace {

float bigEndianFloat(const uint8_t* b) {
  const uint32_t bits = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// x 32,768, rounded half to even, saturated; NaN becomes 0.
int16_t sampleOf(float value) {
  const double scaled = std::nearbyint(double(value) * 32768.0);
  if (!(scaled == scaled)) return 0;
  return int16_t(std::clamp(scaled, -32768.0, 32767.0));
}

}  // namespace

int32_t CScriptDecomp::bufferedLocked() const {
  return m_writeIndex >= m_readIndex ? m_writeIndex - m_readIndex : m_capacity - (m_readIndex - m_writeIndex);
}

int32_t CScriptDecomp::bufferedFrames() {
  std::lock_guard lock(m_lock);
  return bufferedLocked();
}

int32_t CScriptDecomp::capacity() {
  std::lock_guard lock(m_lock);
  return m_capacity;
}

int32_t CScriptDecomp::largestSupply() {
  std::lock_guard lock(m_lock);
  return m_largestSupply;
}

void CScriptDecomp::prepare(const SoundData* sound, bool /*reset*/) {
  std::lock_guard lock(m_lock);
  m_framesOut = 0;
  m_refillBase = bufferedLocked();
  if (sound) m_ended.store(false, std::memory_order_release);
}

int32_t CScriptDecomp::decompress(void* out, int32_t frames) {
  std::lock_guard lock(m_lock);
  const int32_t buffered = bufferedLocked();
  if (ended() && buffered == 0) return 0;
  if (!out) {
    m_framesOut += uint64_t(std::max(frames, 0));
    return frames;
  }
  int32_t done = frames;
  if (buffered > 0) {
    done = std::min(buffered, frames);
    auto* to = static_cast<int16_t(*)[2]>(out);
    const int32_t first = std::min(done, m_capacity - m_readIndex);
    std::memcpy(to, m_ring[m_readIndex], size_t(first) * sizeof m_ring[0]);
    std::memcpy(to + first, m_ring[0], size_t(done - first) * sizeof m_ring[0]);
    m_readIndex = (m_readIndex + done) % m_capacity;
  }
  m_framesOut += uint64_t(std::max(done, 0));
  return done;
}

// A later, larger wrap point while the buffered frames wrap at the old one:
// the frames before the write index move up behind the old end, so the
// frames keep their order and their count.
void CScriptDecomp::growTo(int32_t capacity) {
  const int32_t old = m_capacity;
  m_capacity = capacity;
  if (capacity <= old || m_writeIndex >= m_readIndex) return;
  const int32_t head = m_writeIndex;
  const int32_t moved = std::min(head, capacity - old);
  std::memmove(m_ring[old], m_ring[0], size_t(moved) * sizeof m_ring[0]);
  std::memmove(m_ring[0], m_ring[moved], size_t(head - moved) * sizeof m_ring[0]);
  m_writeIndex = head > moved ? head - moved : (old + moved) % capacity;
}

int64_t CScriptDecomp::eventPosition() {
  std::lock_guard lock(m_lock);
  return int64_t(m_framesOut) - std::max<int64_t>(m_refillBase, 0) + bufferedLocked();
}

void CScriptDecomp::consume(std::span<const uint8_t> bytes, int32_t outputFrames) {
  std::lock_guard lock(m_lock);
  const int32_t supply = int32_t(bytes.size() / 8);
  if (supply == 0) return;
  m_largestSupply = std::max(m_largestSupply, supply);
  const double excess = std::max(m_largestSupply - kFullSupplyFrames, 0);
  int64_t target = 2 * int64_t(m_largestSupply) + int64_t(std::nearbyint(std::pow(excess, 1.1727)));
  target = std::max<int64_t>(target, outputFrames);
  if (m_capacity == kInitialCapacity) {
    m_capacity = int32_t(std::min<int64_t>(target, kRingFrames));
  } else {
    growTo(int32_t(std::max<int64_t>(m_capacity, std::min<int64_t>(target, kRingFrames))));
  }
  // The indices stay below the wrap point (a smaller first capacity than
  // the initial one never holds frames yet).
  m_writeIndex %= m_capacity;
  m_readIndex %= m_capacity;
  for (int32_t i = 0; i < supply; ++i) {
    m_ring[m_writeIndex][0] = sampleOf(bigEndianFloat(&bytes[size_t(i) * 8]));
    m_ring[m_writeIndex][1] = sampleOf(bigEndianFloat(&bytes[size_t(i) * 8 + 4]));
    m_writeIndex = (m_writeIndex + 1) % m_capacity;
    --m_refillBase;
  }
}

}  // namespace media
