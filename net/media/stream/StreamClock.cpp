// The monotonic millisecond source and the stream clock's position.
#include "net/media/stream/StreamClock.h"

#include "platform/threads/TimeServices.h"

namespace net {

uint32_t streamTimeMilliseconds(const void*) { return uint32_t(platform::getMicroseconds() / 1000); }

uint32_t StreamClock::position(uint32_t wallTime) {
  platform::CriticalSectionScope hold(m_lock);
  // Started at stream time 2000 and wall time 10000, a clock reading of 10250 gives 2250.
  if (m_startStreamMs != kUnset) return uint32_t(m_startStreamMs) + (now() - uint32_t(m_startWallMs));
  if (m_firstA == kUnset) m_firstA = int32_t(wallTime);
  if (m_firstB == kUnset) m_firstB = int32_t(wallTime);
  return uint32_t(m_firstA) + wallTime - uint32_t(m_firstB);
}

// Both words change under one hold of the lock, so position() never pairs a new stream time with
// an old wall time.
void StreamClock::start(int32_t streamMs, int32_t wallMs) {
  platform::CriticalSectionScope hold(m_lock);
  m_startStreamMs = streamMs;
  m_startWallMs = wallMs;
}

// The first-seen anchors stay as they are, so position() goes back to following its argument.
void StreamClock::stop() { start(kUnset, kUnset); }

bool StreamClock::running() {
  platform::CriticalSectionScope hold(m_lock);
  return m_startStreamMs != kUnset;
}

}  // namespace net
