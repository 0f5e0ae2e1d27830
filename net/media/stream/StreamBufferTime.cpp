// The script's buffer time and what changing it does: queued media moves
// between the playback buffer (any positive time) and the frame queue (0),
// the buffer and the outgoing side take the value, and the server hears it
// through the set-buffer-length user control event. Also the transport's
// buffer time and the stream's part after it moved to another connection.
//
// Locks: each step takes the buffer's or the frame queue's lock for
// itself; none is held while another is taken (the transport's thread
// runs this under the video consumer lock).
#include <array>
#include <memory>

#include "net/media/stream/NetStream.h"

namespace net {

void NetStream::moveQueuedMediaToFrameQueue(bool* movedVideo) {
  for (int kind : {int(kMediaData), int(kMediaVideo)}) {
    while (TCMessage* message = m_buffer.takeForPresentation(kind)) {
      if (kind == kMediaVideo) *movedVideo = true;
      queueIncoming(message, kind == kMediaVideo);
    }
  }
}

bool NetStream::sendSetBufferLength(uint32_t milliseconds) {
  if (!m_connection || m_connection->isClosed()) return false;
  const std::array<uint8_t, 10> body = setBufferLengthEvent(m_streamId, milliseconds);
  sendConnectionMessage(m_connection->connectionChannel(), kMessageUserControl, body.data(),
                        int32_t(body.size()), nowMs());
  return true;
}

void NetStream::setScriptBufferTime(uint32_t milliseconds) {
  uint32_t t = milliseconds;
  const uint32_t old = m_bufferTime;
  StreamRequestState& request = m_buffer.requestState();
  bool movedVideo = false;
  if (old > 0 && t == 0 && !hasFileInput() && m_buffer.bufferTime() != 0) {
    // Leaving buffered play: a paused stream waiting to pause the server
    // keeps a short buffer and pauses it now.
    if (m_paused && request.pauseWanted) {
      if (request.pauseHold && m_buffer.bufferedPlay()) t = 100;
      m_commands.sendBufferPause(false);
    }
    moveQueuedMediaToFrameQueue(&movedVideo);
  }
  if (t != old) {
    setBufferTime(t);
    if (m_connection && !m_fields.peerCarried && !m_directPublish && !inGroup()) {
      sendSetBufferLength(t);
    } else if (m_connection && m_fields.peerCarried) {
      m_buffer.flush(false, false);
      if (t != 0 && request.pauseHold && request.pauseSent && !hasFileInput()) {
        m_buffer.setKeepTimeHeld(false);
        request.pauseSent = false;
      }
      m_fields.audioSampleAccess = false;
      m_fields.videoSampleAccess = false;
    }
    if (hasFileInput()) m_buffer.setEndOfData();
  }
  // Unbuffered, the sound output plays what arrives from now on: what it
  // still holds from before goes.
  if (t == 0) m_soundOutput.flushPlayer();
  if (t == 0 && old > 0) moveQueuedMediaToFrameQueue(&movedVideo);
  if (t == 0 && movedVideo) setPresentationMode(0);
  if (t != 0 && old == 0) {
    // Entering buffered play: the frame queue's data, then its video.
    for (int kind : {int(kMediaData), int(kMediaVideo)})
      while (TCMessage* message = m_frameQueue.takeHead(kind)) m_buffer.addMessage(message, false);
  }
  setPresentationMode(0);
}

void NetStream::applyTransportBufferTime(uint32_t milliseconds) {
  if (m_movieVersion >= 8) {
    platform::CriticalSectionScope consumers(m_videoConsumers.lock());
    setScriptBufferTime(milliseconds);
    return;
  }
  m_fields.pendingBufferTime = milliseconds;
  m_videoPass.deferBufferTime();
}

void NetStream::rejoinConnection() {
  if (!m_connection || m_connection->isServerless() ||
      (m_connection->serverCapabilities() & NetConnection::kCapabilitySurvivesTransportLoss) == 0)
    return;
  // The channels' and the outgoing queue's new chunk streams, and the
  // queue's new connection, come with the move itself, which registers
  // them with the new connection's writer.
  setStreamId(0);
  const bool bufferless = m_buffer.bufferTime() == 0 || !m_buffer.requestState().pauseWanted;
  if (m_paused && bufferless) m_commands.sendBufferPause(true);
}

}  // namespace net
