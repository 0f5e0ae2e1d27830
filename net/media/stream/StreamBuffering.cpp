// How a stream buffers (StreamBuffering.h): the script's buffer time and
// what changing it does (queued media moves between the playback buffer,
// any positive time, and the frame queue, 0; the buffer and the outgoing
// side take the value; the server hears it through the set-buffer-length
// user control event), the transport's buffer time, the buffer figures,
// and the history: the back-buffer wrappers that answer only while the
// stream may seek inside its buffer, the seek within the buffered media
// and frame stepping.
//
// Locks: each step takes the buffer's or the frame queue's lock for
// itself; none is held while another is taken (the transport's thread
// runs the buffer time change under the video consumer lock).
#include "net/media/stream/StreamBuffering.h"

#include <algorithm>
#include <array>
#include <memory>

#include "net/media/stream/NetStream.h"

namespace net {

// Applies buffer time changes, answers the buffer figures and moves playback within media already
// held, working on queues that belong to the stream. Script changes go through
// setScriptBufferTime, which moves queued messages around a call to setBufferTime; transport
// changes reach the same path at once or are left for the next video pass. The figures choose
// their queue by the stream's direction, then by buffer time and appended data. A step works out a
// target time and passes it to seekInBuffer, which re-checks canSeekInBuffer before it touches the
// queues.
void StreamBuffering::setLiveDelayTarget(uint32_t milliseconds) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  NetStreamFields& fields = m_stream.fields();
  if (buffer.bufferTime() == 0 || buffer.bufferedPlay() || m_stream.hasFileInput()) return;
  fields.liveDelayTarget = milliseconds;
}

// Worked out afresh on each call, so losing the connection, opening a file or setting the buffer
// time to 0 turns the history functions off without any reset here. The connection is tested first
// because the capability test dereferences it.
bool StreamBuffering::canKeepBackBuffer() {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  return m_stream.connection() &&
         (m_stream.connection()->serverCapabilities() & NetStream::kCapabilityInBufferSeek) != 0 &&
         !m_stream.hasFileInput() && buffer.bufferTime() != 0;
}

bool StreamBuffering::canSeekInBuffer() { return canKeepBackBuffer() && m_inBufferSeek; }

void StreamBuffering::truncateBuffer(uint32_t time, bool appendEndOfSequence) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  if (m_stream.hasFileInput() || buffer.bufferTime() == 0) return;
  buffer.truncateFrom(time, appendEndOfSequence);
}

void StreamBuffering::setBufferTime(uint32_t milliseconds, bool flushNow) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  StreamFrameQueue& queue = m_stream.frameQueue();
  StreamOutgoingQueue& outgoing = m_stream.outgoingQueue();
  // Overwrites the value setScriptBufferTime compares against, so that method has to read the old
  // time before it calls here.
  m_bufferTime = milliseconds;
  buffer.setBufferTime(milliseconds);
  outgoing.setBufferTime(milliseconds);
  if (flushNow || milliseconds == 0) {
    buffer.flush(true, false);
    outgoing.reset();
  }
  // A time of 0 ends here: the frame queue stays as it is, and so do the publishing channels'
  // queued messages.
  if (milliseconds == 0) return;
  if (m_stream.direction() == NetStream::kPlaying) {
    // Held only to the end of this block, after the buffer calls above have returned, which keeps
    // the two locks from nesting.
    platform::CriticalSectionScope frames(queue.lock());
    queue.setActive(false);
  } else if (m_stream.direction() == NetStream::kPublishing) {
    m_stream.channelForKind(kMediaAudio)->clearOutgoing();
    m_stream.channelForKind(kMediaVideo)->clearOutgoing();
  }
}

double StreamBuffering::bufferLengthMs() {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  StreamFrameQueue& queue = m_stream.frameQueue();
  StreamOutgoingQueue& outgoing = m_stream.outgoingQueue();
  if (m_stream.direction() == NetStream::kPublishing) return outgoing.bufferedTimeLocked();
  if (m_stream.direction() != NetStream::kPlaying) return 0;
  if (buffer.bufferTime() != 0) return buffer.bufferLength();
  if (m_stream.appendedData()) return queue.bufferedTime();
  return 0;
}

// The larger value counts, not the sum: 120 ms in the frame queue and 200 ms in the sound output
// give 200.
uint32_t StreamBuffering::liveDelayMs() {
  StreamFrameQueue& queue = m_stream.frameQueue();
  return std::max(queue.bufferedTime(), m_stream.soundOutput().playerQueuedMs());
}

// Divides by 1000.0 to keep fractions, so a span of 1500 gives 1.5. An outgoing queue that is
// switched off counts as 0.
double StreamBuffering::queueSpanSeconds(int kind) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  StreamFrameQueue& queue = m_stream.frameQueue();
  StreamOutgoingQueue& outgoing = m_stream.outgoingQueue();
  if (m_stream.direction() == NetStream::kPublishing)
    return outgoing.isOn() ? outgoing.queueDuration(kind) / 1000.0 : 0;
  if (m_stream.direction() != NetStream::kPlaying) return 0;
  // The appended-data source first here, the playback buffer first in the
  // other two figures: with both active they read different sources.
  if (m_stream.appendedData()) return queue.queueDuration(kind) / 1000.0;
  if (buffer.bufferTime() != 0) return buffer.queueSpan(kind) / 1000.0;
  return 0;
}

double StreamBuffering::queueBytes(int kind) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  StreamFrameQueue& queue = m_stream.frameQueue();
  StreamOutgoingQueue& outgoing = m_stream.outgoingQueue();
  if (m_stream.direction() == NetStream::kPublishing) return outgoing.isOn() ? outgoing.queueBytes(kind) : 0;
  if (m_stream.direction() != NetStream::kPlaying) return 0;
  if (buffer.bufferTime() != 0) return buffer.queueBytes(kind);
  if (m_stream.appendedData()) return queue.queueBytes(kind);
  return 0;
}

// Empties one kind before starting the next, data ahead of video. The flag is only ever set, never
// cleared, so the caller starts it at false and can gather the result of several calls in it.
void StreamBuffering::moveQueuedMediaToFrameQueue(bool* movedVideo) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  for (int kind : {int(kMediaData), int(kMediaVideo)}) {
    while (TCMessage* message = buffer.takeForPresentation(kind)) {
      if (kind == kMediaVideo) *movedVideo = true;
      m_stream.queueIncoming(message, kind == kMediaVideo);
    }
  }
}

// The ten bytes are a two-byte event type, the four-byte stream id and the four-byte time. A
// closed connection gives false as well; true means the message was handed on, not that the server
// acted on it.
bool StreamBuffering::sendSetBufferLength(uint32_t milliseconds) {
  if (!m_stream.connection() || m_stream.connection()->isClosed()) return false;
  const std::array<uint8_t, 10> body = NetStream::setBufferLengthEvent(m_stream.streamId(), milliseconds);
  sendConnectionMessage(m_stream.connection()->connectionChannel(), kMessageUserControl, body.data(),
                        int32_t(body.size()), m_stream.nowMs());
  return true;
}

// Works on t, which can end up different from the requested time. With an old time of 2000 and a
// request for 0, a paused stream that has pauseWanted, pauseHold and a buffered play gets t = 100.
// The later tests then see 100: setBufferTime receives it, a server that is told hears 100, and
// the sound output is not flushed.
void StreamBuffering::setScriptBufferTime(uint32_t milliseconds) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  StreamFrameQueue& queue = m_stream.frameQueue();
  NetStreamFields& fields = m_stream.fields();
  uint32_t t = milliseconds;
  const uint32_t old = m_bufferTime;
  StreamRequestState& request = buffer.requestState();
  bool movedVideo = false;
  if (old > 0 && t == 0 && !m_stream.hasFileInput() && buffer.bufferTime() != 0) {
    // Leaving buffered play: a paused stream waiting to pause the server
    // keeps a short buffer and pauses it now.
    if (m_stream.isPausedByScript() && request.pauseWanted) {
      if (request.pauseHold && buffer.bufferedPlay()) t = 100;
      m_stream.commands().sendBufferPause(false);
    }
    // Has to come before setBufferTime, whose full flush at 0 would discard the messages still in
    // the playback buffer.
    moveQueuedMediaToFrameQueue(&movedVideo);
  }
  if (t != old) {
    setBufferTime(t);
    // A peer-carried stream sends no event and adjusts its own buffer and pause state below. A
    // stream that publishes directly or is in a group, and is not peer-carried, does neither.
    if (m_stream.connection() && !fields.peerCarried && !m_stream.publishesDirectly() &&
        !m_stream.inGroup()) {
      sendSetBufferLength(t);
    } else if (m_stream.connection() && fields.peerCarried) {
      buffer.flush(false, false);
      if (t != 0 && request.pauseHold && request.pauseSent && !m_stream.hasFileInput()) {
        buffer.setKeepTimeHeld(false);
        request.pauseSent = false;
      }
      fields.audioSampleAccess = false;
      fields.videoSampleAccess = false;
    }
    if (m_stream.hasFileInput()) buffer.setEndOfData();
  }
  // Unbuffered, the sound output plays what arrives from now on: what it
  // still holds from before goes.
  if (t == 0) m_stream.soundOutput().flushPlayer();
  if (t == 0 && old > 0) moveQueuedMediaToFrameQueue(&movedVideo);
  if (t == 0 && movedVideo) m_stream.setPresentationMode(0);
  // Runs after setBufferTime, so the buffer already has its positive time when the messages
  // arrive. A change from 0 to 2000 comes through here; one from 1000 to 2000 does not, as the
  // media is already in the buffer.
  if (t != 0 && old == 0) {
    // Entering buffered play: the frame queue's data, then its video.
    for (int kind : {int(kMediaData), int(kMediaVideo)})
      while (TCMessage* message = queue.takeHead(kind)) buffer.addMessage(message, false);
  }
  m_stream.setPresentationMode(0);
}

void StreamBuffering::applyTransportBufferTime(uint32_t milliseconds) {
  NetStreamFields& fields = m_stream.fields();
  if (m_stream.effectiveMovieVersion() >= 8) {
    // Stays locked for the whole change, so code reached from setScriptBufferTime must not wait
    // for a thread that needs this lock.
    platform::CriticalSectionScope consumers(m_stream.videoConsumers().lock());
    setScriptBufferTime(milliseconds);
    return;
  }
  // Only the latest value is kept: 500 followed by 2000 before the next pass leaves 2000. It is
  // stored before the pass is marked, so the value is in place when the mark is seen.
  fields.pendingBufferTime = milliseconds;
  m_stream.videoPassState().deferBufferTime();
}

void StreamBuffering::keepInBackBuffer(const TCMessage& message, bool skipWindowTrim) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  if (canSeekInBuffer()) buffer.keepInBackBuffer(message, skipWindowTrim);
}

double StreamBuffering::backBufferSpan() {
  return canSeekInBuffer() ? m_stream.playbackBuffer().backBufferSpan() : 0;
}

const TCMessage* StreamBuffering::backBufferStart() {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  return canSeekInBuffer() ? buffer.backBufferStart() : nullptr;
}

bool StreamBuffering::seekInBackBuffer() { return m_stream.playbackBuffer().seekInBackBuffer(); }

bool StreamBuffering::seekInBuffer(uint32_t target, const CommandValues* arguments, bool forward,
                                   bool quiet) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  if (!canSeekInBuffer()) return false;
  m_stream.time().setClockFromVideo(true);
  bool moved = false;
  bool openSeek = false;
  // On false the method stops before the flush, the notification and the seek command. On true,
  // the two results steer the later steps: moved goes to dropKind3Queue, and openSeek holds back
  // the request for more data.
  if (!buffer.seekToTime(target, forward, &moved, &openSeek)) return false;
  buffer.flush(false, true);
  buffer.dropKind3Queue(moved);
  buffer.setSeekData(true);
  buffer.setAwaitingFirstVideo(true);
  m_stream.time().setClockFromVideo(true);
  m_stream.setPresentationMode(0);
  // step passes quiet because it reports through requestStepNotify instead.
  if (!quiet) buffer.requestSeekNotify(target);
  if (buffer.buffering()) buffer.noteBufferFullOnNewest();
  if (arguments) m_stream.commands().sendSeekCommand(*arguments, true);
  // Read after the queues were rebuilt, so it measures what is left from the new position. With a
  // script time of 2000 and 1200 left, a forward seek in a buffered play requests transmission,
  // unless the seek is open.
  const uint32_t length = buffer.bufferLength();
  if (forward && length < m_bufferTime && buffer.bufferedPlay() && !openSeek) {
    m_stream.sendTransmitRequest(true);
  } else if (!m_stream.isPausedByScript() && length > std::max<uint32_t>(3 * buffer.bufferTime(), 90000)) {
    // The limit is three buffer times but at least 90000 ms: a time of 10000 gives 90000, one of
    // 40000 gives 120000.
    m_stream.sendTransmitRequest(false);
  }
  return true;
}

void StreamBuffering::step(int32_t frames, const CommandValues* arguments, double* stepTime) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  // Set first, so that the early returns below leave -1 with the caller.
  if (stepTime) *stepTime = -1;
  if (!canKeepBackBuffer() || m_stream.presentationMode() == 1) return;
  buffer.clearPendingKind3Replace();
  // A held message answers a single forward step by itself: the clock takes its time and it goes
  // back into the buffer, with no seek, no command and stepTime still -1.
  if (frames == 1) {
    if (TCMessage* pending = buffer.takePendingKind3()) {
      m_stream.time().updateFromMessage(pending->type(), pending->timestamp());
      buffer.addMessage(pending, true);
      buffer.restoreSeekMarks();
      return;
    }
  }
  if (frames >= 1 && frames > buffer.longestQueue()) return;
  // Stricter than the forward test: with five entries, five steps forward pass but only four back.
  // Widening before the negation keeps the lowest int32_t value from overflowing.
  if (frames <= -1 && -int64_t(frames) >= buffer.longestBackBuffer()) return;
  const int64_t target = buffer.stepTargetTime(frames);
  if (target == -1) return;
  if (stepTime) *stepTime = double(target);
  if (!seekInBuffer(uint32_t(target), arguments, frames > 0, true)) return;
  buffer.setStepPosition(int32_t(target));
  buffer.requestStepNotify();
}

}  // namespace net
