// The per-stream video pass the connection's service runs once a tick:
// due video decoded and presented (from the playback buffer, or from the
// frame queue while appended data plays), late frames decoded unseen or
// dropped, then the buffer's internal pause and the request to transmit
// again, the outgoing side's buffer events and the frame counter.
//
// Bounds (so an exhausted pass never starves the sound thread, whose fill
// never waits on the consumer lock held here): at most 3 late frames a
// pass (none while paused in movies of version 8 and later) and about 300
// ms of stream time, unless the frame rate is at or below 3.3333 or a
// seek's frames are catching up.
#include <algorithm>
#include <memory>

#include "media/video/VideoDecompressor.h"
#include "net/media/stream/StreamVideoPass.h"

#include "net/media/stream/NetStream.h"

namespace net {

namespace {

constexpr int32_t kLateFrames = 3;
constexpr uint32_t kPassStreamTime = 301;
constexpr double kSlowFrameRate = 3.3333;

// A video command frame that ends a seek's catch-up (command 1 or 3).
bool endsCatchUp(const TCMessage* message) {
  if (!message || !isVideoCommandFrame(*message) || message->length() <= 1) return false;
  const int32_t command = videoCommand(*message);
  return command == 1 || command == 3;
}

// The marks of a source: cleared while playing; while paused a pass with
// neither set presents nothing.
bool marksHold(StreamVideoPass::PresentationMarks& marks, bool paused) {
  if (!paused) {
    marks = {};
    return false;
  }
  return !marks.first && !marks.second;
}

}  // namespace

bool StreamVideoPass::readyToPresent() {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  if (m_stream.presentationMode() != 1) return true;
  platform::CriticalSectionScope hold(buffer.lock());
  const TCMessage* head = buffer.videoMessageAt(0);
  if (!head || buffer.bufferTime() == 0) return false;
  if (!isAvcVideoMessage(*head)) return true;
  if (buffer.findVideoCommandFrame() < 0) return false;
  if (m_stream.isPausedByScript()) return true;
  return buffer.avcFrameCount() >= m_stream.decoderFramesNeeded();
}

TCMessage* StreamVideoPass::decodeFromPlaybackBuffer(uint32_t passStart) {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  NetStreamFields& fields = m_stream.fields();
  buffer.deliverNotifications(m_stream);
  m_stream.soundOutput().manageSoundChannel();
  if (buffer.catchUpInterval() > 0) buffer.ensureSoundShifter();
  int32_t budget = m_stream.isPausedByScript() && m_stream.effectiveMovieVersion() >= 8 ? 0 : kLateFrames;
  if (!readyToPresent()) return nullptr;
  const uint32_t clockStart = uint32_t(buffer.clock());
  for (;;) {
    const int32_t mode = m_stream.presentationMode();
    std::unique_ptr<TCMessage> m(mode == 1 || m_stream.isPausedByScript()
                                     ? buffer.takeForPresentation(kMediaVideo)
                                     : buffer.nextDueMessage(kMediaVideo));
    if (!m) return nullptr;
    if (!isAvcVideoMessage(*m)) m_stream.buffering().keepInBackBuffer(*m, false);
    if (m_stream.handleVideoCommandFrame(*m, false)) return nullptr;
    if (budget <= 0 && mode != 1) return m.release();
    if (!NetStream::isMarkerCommandFrame(*m)) m_stream.time().updateFromMessage(m->type(), m->timestamp());
    const bool hold = avcPacketTypeIs(*m, -1) || avcPacketTypeIs(*m, 255);
    const bool catchingUp = buffer.isCatchingUp();
    // A later frame due as well makes this one late.
    const bool late = buffer.videoFrameDue(clockStart, hold);
    if (!late && mode != 1) return m.release();
    if (late && mode != 1 && !catchingUp) {
      media::VideoDecompressor* decoder = m_stream.videoDecompressor();
      const bool skip = decoder && decoder->skipsFrame({m->payload(), m->length(), m->timestamp()});
      if (buffer.keyFrameDueBefore(*m, clockStart, hold) || skip) {
        m_stream.statistics().countPresentedVideo(m->length(), m->timestamp());
        fields.droppedFrames += 1.0;
        continue;
      }
    }
    // Decoded unseen; the last frame of a catch-up is drawn.
    bool noRedraw = isAvcVideoMessage(*m) ? !catchingUp : true;
    if (mode == 1 && endsCatchUp(buffer.videoMessageAt(0))) noRedraw = false;
    const uint32_t before = m_stream.decodedFrameCount();
    m_stream.presentVideoMessage(m.get(), false, noRedraw, noRedraw);
    if (mode != 1) fields.droppedFrames += double(m_stream.decodedFrameCount() - before);
    --budget;
    if (m_stream.nowMs() - passStart < kPassStreamTime || buffer.isCatchingUp()) continue;
    if (m_stream.statistics().currentFrameRate() > kSlowFrameRate) return nullptr;
  }
}

TCMessage* StreamVideoPass::decodeFromFrameQueue() {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  StreamFrameQueue& queue = m_stream.frameQueue();
  NetStreamFields& fields = m_stream.fields();
  // The sound output, while it plays, paces the video; without it all of
  // it is due.
  int32_t budget = kLateFrames;
  std::unique_ptr<TCMessage> kept;
  const uint32_t limit = m_stream.soundOutput().playerPosition();
  if (limit != kNoStreamTime) buffer.catchClockUpTo(limit);
  for (;;) {
    std::unique_ptr<TCMessage> m(queue.takeDue(kMediaVideo, limit));
    if (!m) return kept.release();
    if (kept) {
      const uint32_t before = m_stream.decodedFrameCount();
      m_stream.presentVideoMessage(kept.get(), false, true, true);
      fields.droppedFrames += double(m_stream.decodedFrameCount() - before);
      kept.reset();
    }
    if (m_stream.handleVideoCommandFrame(*m, false)) return nullptr;
    if (budget <= 0 || m->timestamp() == fields.liveDelayPosition) return m.release();
    const double span = queue.queueDuration(kMediaVideo);
    if (span < 10 || queue.frameCount() < 3) {
      fields.liveDelayPosition = m->timestamp();
      return m.release();
    }
    kept = std::move(m);
    --budget;
  }
}

bool StreamVideoPass::run() {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  StreamFrameQueue& queue = m_stream.frameQueue();
  NetStreamFields& fields = m_stream.fields();
  platform::CriticalSectionScope consumers(m_stream.videoConsumers().lock());
  const uint32_t now = m_stream.nowMs();
  if (fields.inputActive && marksHold(m_inputMarks, m_stream.isPausedByScript())) return false;
  if (m_stream.hasFileInput() && marksHold(m_fileMarks, m_stream.isPausedByScript())) return false;
  std::unique_ptr<TCMessage> frame;
  if (!queue.active()) {
    if (buffer.bufferTime() != 0) {
      frame.reset(decodeFromPlaybackBuffer(now));
      m_stream.time().updateFromClock(uint32_t(buffer.clock()));
      buffer.deliverNotifications(m_stream);
    }
  } else {
    frame.reset(decodeFromFrameQueue());
  }
  if (m_bufferTimePending) {
    m_bufferTimePending = false;
    m_stream.buffering().setScriptBufferTime(fields.pendingBufferTime);
  }
  const uint32_t bufferTime = buffer.bufferTime();
  const uint32_t length = buffer.bufferLength();
  const uint32_t pauseLimit =
      std::min(m_stream.buffering().maximumBufferTime(), std::max(2 * bufferTime, 60000u));
  if (m_stream.isPausedByScript() && buffer.requestState().pauseWanted && length >= pauseLimit)
    m_stream.commands().sendBufferPause(false);
  const uint32_t resumeLimit = std::max(2 * bufferTime, 60000u);
  if (m_stream.canSeekInBuffer() && m_stream.notTransmitting() && length < resumeLimit &&
      !m_stream.isPausedByScript() && m_stream.playRequested())
    m_stream.sendTransmitRequest(true);
  m_stream.outgoingQueue().notifyBufferEvents(m_stream);
  if (!frame) {
    m_stream.statistics().countFrame(false);
    return false;
  }
  if (!NetStream::isMarkerCommandFrame(*frame))
    m_stream.time().updateFromMessage(frame->type(), frame->timestamp());
  const uint32_t before = m_stream.decodedFrameCount();
  const bool presented = m_stream.presentVideoMessage(frame.get(), false, m_stream.presentationMode() != 0);
  if (!isAvcVideoMessage(*frame)) {
    // One shown frame, or one for each frame the decoder decoded.
    const uint32_t shown = std::max<uint32_t>(1, m_stream.decodedFrameCount() - before);
    for (uint32_t i = 0; i < shown; ++i) m_stream.statistics().countFrame(true);
  }
  PresentationMarks* marks = m_fileMarks.first                          ? &m_fileMarks
                             : fields.inputActive && m_inputMarks.first ? &m_inputMarks
                                                                        : nullptr;
  if (presented && marks) {
    // The clock restarts on the frame just shown.
    fields.liveDelayReference = now;
    buffer.restartClock(now - frame->timestamp());
    marks->first = false;
  }
  return presented;
}

void StreamVideoPass::clearPresentedMarks(bool file, bool input) {
  if (file) m_fileMarks.second = false;
  if (input) m_inputMarks.second = false;
}

}  // namespace net
