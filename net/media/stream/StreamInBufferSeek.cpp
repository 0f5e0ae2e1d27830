// The stream's side of its history: the back-buffer wrappers that answer
// only while the stream may seek inside its buffer, the seek within the
// buffered media and frame stepping.
#include <algorithm>
#include <memory>

#include "net/media/stream/NetStream.h"

namespace net {

void NetStream::keepInBackBuffer(const TCMessage& message, bool skipWindowTrim) {
  if (canSeekInBuffer()) m_buffer.keepInBackBuffer(message, skipWindowTrim);
}

double NetStream::backBufferSpan() { return canSeekInBuffer() ? m_buffer.backBufferSpan() : 0; }

const TCMessage* NetStream::backBufferStart() {
  return canSeekInBuffer() ? m_buffer.backBufferStart() : nullptr;
}

// Passed straight to the buffer, without the canSeekInBuffer test that the wrappers above make.
bool NetStream::seekInBackBuffer() { return m_buffer.seekInBackBuffer(); }

// Moves playback to a target inside the buffered media. False means that seeking in the buffer is
// not allowed or that the buffer could not reach the target; no seek command or notice has gone
// out then.
bool NetStream::seekInBuffer(uint32_t target, const CommandValues* arguments, bool forward, bool quiet) {
  if (!canSeekInBuffer()) return false;
  m_time.setClockFromVideo(true);
  bool moved = false;
  bool openSeek = false;
  if (!m_buffer.seekToTime(target, forward, &moved, &openSeek)) return false;
  m_buffer.flush(false, true);
  m_buffer.dropKind3Queue(moved);
  m_buffer.setSeekData(true);
  m_buffer.setAwaitingFirstVideo(true);
  m_time.setClockFromVideo(true);
  setPresentationMode(0);
  if (!quiet) m_buffer.requestSeekNotify(target);
  if (m_buffer.buffering()) m_buffer.noteBufferFullOnNewest();
  if (arguments) m_commands.sendSeekCommand(*arguments, true);
  const uint32_t length = m_buffer.bufferLength();
  // After a forward seek that leaves less than the buffer time, more data is requested. Otherwise
  // an unpaused stream holding far more than it needs sends the opposite request. The bar is three
  // buffer times but at least 90000: a buffer time of 10000 gives 90000, one of 40000 gives
  // 120000.
  if (forward && length < m_bufferTime && m_buffer.bufferedPlay() && !openSeek) {
    sendTransmitRequest(true);
  } else if (!m_paused && length > std::max<uint32_t>(3 * m_buffer.bufferTime(), 90000)) {
    sendTransmitRequest(false);
  }
  return true;
}

void NetStream::step(int32_t frames, const CommandValues* arguments, double* stepTime) {
  // Set first, so the early returns below report -1, as does the path that plays a pending message
  // without a seek.
  if (stepTime) *stepTime = -1;
  if (!canKeepBackBuffer() || m_presentationMode == 1) return;
  m_buffer.clearPendingKind3Replace();
  if (frames == 1) {
    if (TCMessage* pending = m_buffer.takePendingKind3()) {
      m_time.updateFromMessage(pending->type(), pending->timestamp());
      m_buffer.addMessage(pending, true);
      m_buffer.restoreSeekMarks();
      return;
    }
  }
  // A forward step may equal the longest queue, while a backward step must stay below the longest
  // back buffer: with 3 in each, 3 passes and -3 is refused. The negation is done in 64 bits
  // because the smallest int32_t has no positive counterpart.
  if (frames >= 1 && frames > m_buffer.longestQueue()) return;
  if (frames <= -1 && -int64_t(frames) >= m_buffer.longestBackBuffer()) return;
  const int64_t target = m_buffer.stepTargetTime(frames);
  if (target == -1) return;
  if (stepTime) *stepTime = double(target);
  // The quiet flag suppresses the seek notice, so a step is announced by its own notice alone, and
  // only once the seek has succeeded.
  if (!seekInBuffer(uint32_t(target), arguments, frames > 0, true)) return;
  m_buffer.setStepPosition(int32_t(target));
  m_buffer.requestStepNotify();
}

}  // namespace net
