// StreamVideoPass: the per-tick pass that presents one stream's video
// (StreamVideoPass.cpp), and what it keeps between passes: the
// presentation marks of the file stream and of the input buffer, a frame
// step the script asked for, and a buffer time the transport delivered for
// an older movie.
//
// The pass runs on the main thread under the stream's video consumer lock,
// and reaches the stream only through the stream's own operations.
#pragma once

#include <cstdint>
#include <utility>

#include "media/messages/TCMessage.h"

namespace net {

class NetStream;

class StreamVideoPass {
 public:
  // The two marks of a source (first: restart the clock on the next
  // frame; second: a frame was presented).
  struct PresentationMarks {
    bool first = false;
    bool second = false;
  };

  explicit StreamVideoPass(NetStream& stream) : m_stream(stream) {}
  StreamVideoPass(const StreamVideoPass&) = delete;
  StreamVideoPass& operator=(const StreamVideoPass&) = delete;

  // One pass of the connection's service: due video decoded and
  // presented, late frames dropped, the internal pause and resume by
  // buffer. True when a frame was presented. Holds the video consumer lock
  // throughout.
  bool run();
  // Whether the pass may present: always outside a seek's catch-up (mode
  // 1); in it, not without queued video, and AVC only once the end of the
  // catch-up is queued and, unless paused, the decoder has its frames.
  bool readyToPresent();

  PresentationMarks& fileMarks() { return m_fileMarks; }
  PresentationMarks& inputMarks() { return m_inputMarks; }
  // A frame was presented from the file or the input buffer.
  void clearPresentedMarks(bool file, bool input);
  // Method 453: a step by frames, kept for the pass (which serves it and
  // takes it back).
  void stepFrames(int32_t frames) { m_requestedStep = frames; }
  int32_t takeRequestedStep() { return std::exchange(m_requestedStep, 0); }
  // The transport's buffer time of an older movie waits for the next pass.
  void deferBufferTime() { m_bufferTimePending = true; }

 private:
  // The pass's two sources; each answers the frame to present (the caller
  // owns it) or null.
  TCMessage* decodeFromPlaybackBuffer(uint32_t passStart);
  TCMessage* decodeFromFrameQueue();

  NetStream& m_stream;
  PresentationMarks m_fileMarks;
  PresentationMarks m_inputMarks;
  int32_t m_requestedStep = 0;
  bool m_bufferTimePending = false;
};

}  // namespace net
