// The stream time's one rule (StreamTime.h): the message, clock and wall
// updates all move it here, under the stream lock, after reading the
// playback buffer's state under the buffer's lock.
#include "net/media/stream/StreamTime.h"

#include <cmath>

#include "net/media/stream/NetStream.h"

namespace net {

StreamTime::StreamTime(NetStream& stream) : m_stream(stream), m_clock(NetStream::millisecondsOf, &stream) {}

void StreamTime::updateFromMessage(uint8_t type, uint32_t timestamp) {
  if (type != 23 && pausedOnAvcHead()) return;
  moveTo(timestamp / 1000.0);
}

void StreamTime::updateTime(bool countShown) {
  {
    platform::CriticalSectionScope hold(m_lock);
    m_seconds = m_stream.nowMs() / 1000.0 - m_stream.fields().timeOrigin;
  }
  if (countShown) m_stream.statistics().countFrame(true);
}

void StreamTime::moveTo(double seconds) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  bool buffered = false;
  bool keepTimeHeld = false;
  {
    platform::CriticalSectionScope hold(buffer.lock());
    buffered = buffer.bufferTime() != 0 && buffer.bufferedPlay();
    keepTimeHeld = buffer.keepTimeHeld();
  }
  platform::CriticalSectionScope hold(m_lock);
  if (!m_clockFromVideo && buffered) {
    // A buffered play driven by sound never goes back; a time that is not
    // a finite number is always replaced.
    if (std::isfinite(m_seconds) && seconds <= m_seconds) return;
    m_seconds = seconds;
    return;
  }
  m_seconds = seconds;
  if (!keepTimeHeld) m_clockFromVideo = false;
}

bool StreamTime::pausedOnAvcHead() {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  if (!m_stream.isPausedByScript() || !m_stream.canSeekInBuffer()) return false;
  platform::CriticalSectionScope hold(buffer.lock());
  const TCMessage* head = buffer.videoMessageAt(0);
  return head && isAvcVideoMessage(*head);
}

void StreamTime::updateFromClock(uint32_t milliseconds) {
  if (milliseconds == kNoStreamTime || pausedOnAvcHead()) return;
  moveTo(milliseconds / 1000.0);
}

}  // namespace net
