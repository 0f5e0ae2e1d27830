// The playback buffer's back buffer: copies of presented messages kept for
// a window of video behind the newest key frame, so a seek or a step back
// into it is served without the server; the seek set-ups that move its
// video back into the queue, and the targets of frame steps.
//
// Everything runs under the buffer's lock. Copies are made before the lock
// is taken and freed after it is left (nothing is allocated or freed under
// it), so an operation that may need a copy makes it first and drops it
// when unused.
#include <algorithm>
#include <memory>

#include "net/media/stream/StreamPlaybackBuffer.h"

namespace net {

void StreamPlaybackBuffer::clearPendingKind3Replace() {
  platform::CriticalSectionScope hold(m_lock);
  m_pendingKind3Replace = false;
}

TCMessage* StreamPlaybackBuffer::takePendingKind3() {
  platform::CriticalSectionScope hold(m_lock);
  return std::exchange(m_pendingKind3, nullptr);
}

void StreamPlaybackBuffer::setAwaitingFirstVideo(bool value) {
  platform::CriticalSectionScope hold(m_lock);
  m_awaitingFirstVideo = value;
}

int32_t StreamPlaybackBuffer::stepPosition() {
  platform::CriticalSectionScope hold(m_lock);
  return m_stepPosition;
}

void StreamPlaybackBuffer::setStepPosition(int32_t position) {
  platform::CriticalSectionScope hold(m_lock);
  m_stepPosition = position;
}

int32_t StreamPlaybackBuffer::stepRequest() {
  platform::CriticalSectionScope hold(m_lock);
  return m_stepRequest;
}

}  // namespace net
