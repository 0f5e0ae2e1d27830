// StreamBuffering: how one stream buffers (StreamBuffering.cpp). It keeps
// the script's buffer time, the most a paused stream may hold, the history
// window and the stream's permission to seek inside its buffer; it
// changes buffer times (moving queued media between the playback buffer
// and the frame queue and telling the server), answers the buffer figures
// of the info object, and seeks and steps inside the buffered media.
//
// The queues themselves (playback buffer, frame queue, outgoing queue) are
// the stream's, shared with the receive path and the outputs; each step
// here takes the buffer's or the frame queue's lock for itself, none while
// another is held.
#pragma once

#include <cstdint>

#include "media/messages/TCMessage.h"

namespace net {

class CommandValues;
class NetStream;

class StreamBuffering {
 public:
  static constexpr uint32_t kMaximumBufferTime = 600000;
  static constexpr uint32_t kHistoryWindow = 3000;

  explicit StreamBuffering(NetStream& stream) : m_stream(stream) {}
  StreamBuffering(const StreamBuffering&) = delete;
  StreamBuffering& operator=(const StreamBuffering&) = delete;

  // --- Buffer times ---
  // Applies a buffer time to the playback buffer and the outgoing queue:
  // 0 (or flushNow) flushes the buffer fully and resets the outgoing
  // queue; a playing stream leaves the appended-data queue, a publishing
  // one drops its first two channels' queued messages. Also kept as the
  // script's value.
  void setBufferTime(uint32_t milliseconds, bool flushNow = false);
  uint32_t bufferTimeMilliseconds() const { return m_bufferTime; }
  // The script's buffer time: moves queued media between the playback
  // buffer and the frame queue and tells the server (the set-buffer-length
  // event).
  void setScriptBufferTime(uint32_t milliseconds);
  // The transport's buffer time: at once for movies of version 8 and
  // later, else at the next video pass.
  void applyTransportBufferTime(uint32_t milliseconds);
  // The set-buffer-length event on the connection's control path (event
  // 3, the stream id, the time); false when there is no connection.
  bool sendSetBufferLength(uint32_t milliseconds);
  // The most a paused stream's buffer may hold; reset sets it back.
  uint32_t maximumBufferTime() const { return m_maximumBufferTime; }
  void setMaximumBufferTime(uint32_t milliseconds) { m_maximumBufferTime = milliseconds; }
  // Methods 450 and 451: the played media kept for seeking back.
  uint32_t historyWindow() const { return m_historyWindow; }
  void setHistoryWindow(uint32_t milliseconds) { m_historyWindow = milliseconds; }
  // Only a buffered stream that is not in a buffered play and plays no
  // file takes a live-delay target.
  void setLiveDelayTarget(uint32_t milliseconds);
  // The truncation of the server's user control events: nothing while a
  // file plays or without a buffer time.
  void truncateBuffer(uint32_t time, bool appendEndOfSequence);

  // --- Figures ---
  // The figures of the info object: playing from the playback buffer or
  // the appended-data queue, or publishing from the outgoing queue; 0 in
  // any other direction.
  double bufferLengthMs();
  // The live delay: the larger of the frame queue's buffered time and the
  // time the sound output holds queued, in milliseconds.
  uint32_t liveDelayMs();
  double queueSpanSeconds(int kind);
  double queueBytes(int kind);

  // --- Seeking inside the buffer ---
  // Possible with a server that allows it (capability 0x40), no file, a
  // buffer time and the stream's own permission (method 455);
  // canKeepBackBuffer asks all but the last.
  void setInBufferSeek(bool allowed) { m_inBufferSeek = allowed; }
  bool canKeepBackBuffer();
  bool canSeekInBuffer();
  // The back buffer's span and first message; 0 and null unless the
  // stream can seek in its buffer.
  double backBufferSpan();
  const TCMessage* backBufferStart();
  // A presented message copied into the back buffer (nothing unless the
  // stream can seek in its buffer).
  void keepInBackBuffer(const TCMessage& message, bool skipWindowTrim);
  // The history kept for seeks without the server: seekInBackBuffer sets up
  // the queue's head as the target (false: not possible); seekInBuffer
  // rebuilds the queues around a target time, reports it (unless quiet)
  // and sends "seekRaw" with the script's arguments (none: no command).
  bool seekInBackBuffer();
  bool seekInBuffer(uint32_t target, const CommandValues* arguments, bool forward, bool quiet);
  // Steps by frames (negative: back); the target time goes to stepTime
  // when given (-1 when there was none).
  void step(int32_t frames, const CommandValues* arguments, double* stepTime = nullptr);

 private:
  // The playback buffer's data and video move to the frame queue.
  void moveQueuedMediaToFrameQueue(bool* movedVideo);

  NetStream& m_stream;
  uint32_t m_bufferTime = 0;
  uint32_t m_maximumBufferTime = kMaximumBufferTime;
  uint32_t m_historyWindow = kHistoryWindow;
  bool m_inBufferSeek = false;
};

}  // namespace net
