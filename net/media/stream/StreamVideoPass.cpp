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
bool marksHold(NetStream::PresentationMarks& marks, bool paused) {
  if (!paused) {
    marks = {};
    return false;
  }
  return !marks.first && !marks.second;
}

}  // namespace

bool NetStream::videoReadyToPresent() {
  if (m_presentationMode != 1) return true;
  platform::CriticalSectionScope hold(m_buffer.lock());
  const TCMessage* head = m_buffer.videoMessageAt(0);
  if (!head || m_buffer.bufferTime() == 0) return false;
  if (!isAvcVideoMessage(*head)) return true;
  if (m_buffer.findVideoCommandFrame() < 0) return false;
  if (m_paused) return true;
  return m_buffer.avcFrameCount() >= decoderFramesNeeded();
}

TCMessage* NetStream::decodeFromPlaybackBuffer(uint32_t passStart) {
  m_buffer.deliverNotifications(*this);
  m_soundOutput.manageSoundChannel();
  if (m_buffer.catchUpInterval() > 0) m_buffer.ensureSoundShifter();
  int32_t budget = m_paused && m_movieVersion >= 8 ? 0 : kLateFrames;
  if (!videoReadyToPresent()) return nullptr;
  const uint32_t clockStart = uint32_t(m_buffer.clock());
  for (;;) {
    const int32_t mode = m_presentationMode;
    std::unique_ptr<TCMessage> m(mode == 1 || m_paused ? m_buffer.takeForPresentation(kMediaVideo)
                                                       : m_buffer.nextDueMessage(kMediaVideo));
    if (!m) return nullptr;
    if (!isAvcVideoMessage(*m)) keepInBackBuffer(*m, false);
    if (handleVideoCommandFrame(*m, false)) return nullptr;
    if (budget <= 0 && mode != 1) return m.release();
    if (!isMarkerCommandFrame(*m)) updateTimeFromMessage(m->type(), m->timestamp());
    const bool hold = avcPacketTypeIs(*m, -1) || avcPacketTypeIs(*m, 255);
    const bool catchingUp = m_buffer.isCatchingUp();
    // A later frame due as well makes this one late.
    const bool late = m_buffer.videoFrameDue(clockStart, hold);
    if (!late && mode != 1) return m.release();
    if (late && mode != 1 && !catchingUp) {
      media::VideoDecompressor* decoder = m_video.decoder();
      const bool skip = decoder && decoder->skipsFrame({m->payload(), m->length(), m->timestamp()});
      if (m_buffer.keyFrameDueBefore(*m, clockStart, hold) || skip) {
        m_statistics.countPresentedVideo(m->length(), m->timestamp());
        m_fields.droppedFrames += 1.0;
        continue;
      }
    }
    // Decoded unseen; the last frame of a catch-up is drawn.
    bool noRedraw = isAvcVideoMessage(*m) ? !catchingUp : true;
    if (mode == 1 && endsCatchUp(m_buffer.videoMessageAt(0))) noRedraw = false;
    const uint32_t before = decodedFrameCount();
    presentVideoMessage(m.get(), false, noRedraw, noRedraw);
    if (mode != 1) m_fields.droppedFrames += double(decodedFrameCount() - before);
    --budget;
    if (nowMs() - passStart < kPassStreamTime || m_buffer.isCatchingUp()) continue;
    if (m_statistics.currentFrameRate() > kSlowFrameRate) return nullptr;
  }
}

TCMessage* NetStream::decodeFromFrameQueue() {
  // The sound output, while it plays, paces the video; without it all of
  // it is due.
  int32_t budget = kLateFrames;
  std::unique_ptr<TCMessage> kept;
  const uint32_t limit = m_soundOutput.playerPosition();
  if (limit != kNoStreamTime) m_buffer.catchClockUpTo(limit);
  for (;;) {
    std::unique_ptr<TCMessage> m(m_frameQueue.takeDue(kMediaVideo, limit));
    if (!m) return kept.release();
    if (kept) {
      const uint32_t before = decodedFrameCount();
      presentVideoMessage(kept.get(), false, true, true);
      m_fields.droppedFrames += double(decodedFrameCount() - before);
      kept.reset();
    }
    if (handleVideoCommandFrame(*m, false)) return nullptr;
    if (budget <= 0 || m->timestamp() == m_fields.liveDelayPosition) return m.release();
    const double span = m_frameQueue.queueDuration(kMediaVideo);
    if (span < 10 || m_frameQueue.frameCount() < 3) {
      m_fields.liveDelayPosition = m->timestamp();
      return m.release();
    }
    kept = std::move(m);
    --budget;
  }
}

bool NetStream::videoPass() {
  platform::CriticalSectionScope consumers(m_videoConsumers.lock());
  const uint32_t now = nowMs();
  if (m_fields.inputActive && marksHold(m_inputMarks, m_paused)) return false;
  if (hasFileInput() && marksHold(m_fileMarks, m_paused)) return false;
  std::unique_ptr<TCMessage> frame;
  if (!m_frameQueue.active()) {
    if (m_buffer.bufferTime() != 0) {
      frame.reset(decodeFromPlaybackBuffer(now));
      updateTimeFromClock(uint32_t(m_buffer.clock()));
      m_buffer.deliverNotifications(*this);
    }
  } else {
    frame.reset(decodeFromFrameQueue());
  }
  if (m_pendingBufferTimeSet) {
    m_pendingBufferTimeSet = false;
    setScriptBufferTime(m_fields.pendingBufferTime);
  }
  const uint32_t bufferTime = m_buffer.bufferTime();
  const uint32_t length = m_buffer.bufferLength();
  const uint32_t pauseLimit = std::min(m_maximumBufferTime, std::max(2 * bufferTime, 60000u));
  if (m_paused && m_buffer.requestState().pauseWanted && length >= pauseLimit) sendBufferPause(false);
  const uint32_t resumeLimit = std::max(2 * bufferTime, 60000u);
  if (canSeekInBuffer() && m_notTransmitting && length < resumeLimit && !m_paused && m_playRequested)
    sendTransmitRequest(true);
  m_outgoing.notifyBufferEvents(*this);
  if (!frame) {
    m_statistics.countFrame(false);
    return false;
  }
  if (!isMarkerCommandFrame(*frame)) updateTimeFromMessage(frame->type(), frame->timestamp());
  const uint32_t before = decodedFrameCount();
  const bool presented = presentVideoMessage(frame.get(), false, m_presentationMode != 0);
  if (!isAvcVideoMessage(*frame)) {
    // One shown frame, or one for each frame the decoder decoded.
    const uint32_t shown = std::max<uint32_t>(1, decodedFrameCount() - before);
    for (uint32_t i = 0; i < shown; ++i) m_statistics.countFrame(true);
  }
  PresentationMarks* marks = m_fileMarks.first                            ? &m_fileMarks
                             : m_fields.inputActive && m_inputMarks.first ? &m_inputMarks
                                                                          : nullptr;
  if (presented && marks) {
    // The clock restarts on the frame just shown.
    m_fields.liveDelayReference = now;
    m_buffer.restartClock(now - frame->timestamp());
    marks->first = false;
  }
  return presented;
}

}  // namespace net
