// The playback buffer's back buffer: copies of presented messages kept for
// a window of video behind the newest key frame, so a seek or a step back
// into it is served without the server; the seek set-ups that move its
// video back into the queue, and the targets of frame steps.
//
// Everything runs under the buffer's lock. A presented message's copy is
// made before the lock and freed after it when refused; played audio is
// moved, not copied. The seek set-ups copy configuration messages and make
// command frames while they also hold the sound mix's lock (taken first):
// no fill runs then, and the messages come from the system heap, not the
// collector's, so the receive thread's short appends only wait.
#include <algorithm>
#include <memory>
#include <optional>

#include "media/sound/CSoundDecomp.h"
#include "net/media/stream/MessageLists.h"
#include "net/media/stream/StreamPlaybackBuffer.h"
#include "net/media/stream/StreamSoundChannel.h"

namespace net {

namespace {

constexpr uint32_t kWindow = StreamPlaybackBuffer::kBackBufferWindow;

// Unsigned 32-bit times compared with wrap.
bool before(uint32_t a, uint32_t b) { return int32_t(a - b) < 0; }
bool atOrBefore(uint32_t a, uint32_t b) { return int32_t(a - b) <= 0; }

// Not a command frame of an AVC stream (0x57, command 0).
bool isAvcSequenceHeader(const TCMessage& message) {
  return avcPacketType(message) == 0 && !isVideoCommandFrame(message);
}

// A key frame a seek may start decoding at: not an AVC sequence header or
// end of sequence.
bool isStartFrame(const TCMessage& message) {
  return isVideoKeyFrame(message) && !isAvcSequenceBoundary(message);
}

// A data message whose first value is the text "onMetaData" (any case),
// read from its AMF0 bytes (behind the AMF3 lead byte).
bool isMetaDataPayload(const TCMessage& message) {
  static constexpr char kName[] = "onmetadata";
  const uint8_t* bytes = message.payload();
  uint32_t length = message.length();
  if (message.type() == kMessageDataAmf3 && length > 0) {
    ++bytes;
    --length;
  }
  if (length < 3 + 10 || bytes[0] != 0x02 || readBigEndian(bytes + 1, 2) != 10) return false;
  for (int i = 0; i < 10; ++i) {
    const uint8_t c = bytes[3 + i];
    if ((c >= 'A' && c <= 'Z' ? c + 32 : c) != uint8_t(kName[i])) return false;
  }
  return true;
}

// The composition time of an AVC packet (bytes 2-4, signed 24-bit).
int32_t compositionTime(const TCMessage& message) {
  const uint32_t raw = readBigEndian(message.payload() + 2, 3);
  return int32_t(raw << 8) >> 8;
}
void setCompositionTime(TCMessage& message, int32_t time) {
  writeBigEndian(uint32_t(time) & 0xFFFFFF, message.payload() + 2, 3);
}

// A message as the back buffer keeps it: its own timestamp and
// composition time back, the stream words clear.
void normalizeForBackBuffer(TCMessage& message) {
  if (message.streamWord1 != -1) message.setTimestamp(uint32_t(message.streamWord1));
  message.streamWord1 = -1;
  if (message.streamWord2 != -1 && isAvcVideoMessage(message) && message.length() >= 5)
    setCompositionTime(message, message.streamWord2);
  message.streamWord2 = -1;
}

TCMessage* copyMessage(const TCMessage& source) {
  TCMessage* copy = source.copyTo(nullptr);
  copy->next = nullptr;
  copy->streamLink = nullptr;
  copy->streamWord1 = -1;
  copy->streamWord2 = -1;
  return copy;
}

// A two-byte command frame of the video queue: 0x50 or'ed with the codec
// of the message it refers to (0x50 alone for none or an empty one).
TCMessage* commandFrame(uint8_t command, uint32_t timestamp, const TCMessage* reference) {
  auto* frame = new TCMessage(2);
  frame->setType(kMessageVideo);
  frame->setTimestamp(timestamp);
  const bool coded = reference && reference->length() > 0;
  const uint8_t bytes[2] = {uint8_t(0x50 | (coded ? reference->payload()[0] & 0x0F : 0)), command};
  frame->appendPayload(bytes, 2);
  if (reference) frame->setStreamId(reference->streamId());
  return frame;
}

}  // namespace

void StreamPlaybackBuffer::clearPendingKind3Replace() {
  platform::CriticalSectionScope hold(m_lock);
  m_pendingKind3Replace = false;
}

// --- Keeping presented messages ---

bool StreamPlaybackBuffer::keepsInBackBuffer(const TCMessage& message) const {
  if (isVideoMessage(message) && isVideoCommandFrame(message)) {
    const int32_t command = videoCommand(message);
    if (command == 2 || command == 3) return false;
  }
  if (isVideoMessage(message) && isAvcEndOfSequence(message)) return false;
  // A copy the seek re-stamped (its own time in the first stream word).
  const bool restamped = message.streamWord1 != -1 && uint32_t(message.streamWord1) != message.timestamp();
  if (isVideoMessage(message) && isAvcSequenceHeader(message) && restamped) return false;
  if (TCMessage::mediaKind(message.type()) == kMediaData && restamped) return false;
  return true;
}

void StreamPlaybackBuffer::keepInBackBuffer(const TCMessage& message, bool skipWindowTrim) {
  if (!keepsInBackBuffer(message)) return;
  TCMessage* copy = copyMessage(message);
  copy->setTimestamp(message.streamWord1 != -1 ? uint32_t(message.streamWord1) : message.timestamp());
  if (message.streamWord2 != -1 && isAvcVideoMessage(*copy) && copy->length() >= 5)
    setCompositionTime(*copy, message.streamWord2);
  Garbage garbage;
  platform::CriticalSectionScope hold(m_lock);
  keepLocked(copy, skipWindowTrim, garbage);
}

void StreamPlaybackBuffer::keepLocked(TCMessage* copy, bool skipWindowTrim, Garbage& garbage) {
  const int kind = TCMessage::mediaKind(copy->type());
  if (const TCMessage* tail = m_backTail[kind]) {
    const bool older = before(copy->timestamp(), tail->timestamp());
    // The same frame presented again; a different message of the same
    // time and length (an AVC header and its key frame) is kept.
    const bool repeated = copy->timestamp() == tail->timestamp() && copy->length() == tail->length() &&
                          std::equal(copy->payload(), copy->payload() + copy->length(), tail->payload());
    if (older || repeated) {
      garbage.add(copy);
      return;
    }
  }
  appendBackLocked(copy);
  if (kind == kMediaVideo && isVideoKeyFrame(*copy)) {
    trimBackBuffer(*copy, true, garbage);
  } else if (kind == kMediaAudio && !m_backHead[kMediaVideo] && !skipWindowTrim) {
    trimBackBuffer(*copy, false, garbage);
  }
}

void StreamPlaybackBuffer::appendBackLocked(TCMessage* message) {
  const int kind = TCMessage::mediaKind(message->type());
  message->next = nullptr;
  message->streamLink = m_backTail[kind];
  if (m_backTail[kind]) {
    m_backTail[kind]->next = message;
  } else {
    m_backHead[kind] = message;
  }
  m_backTail[kind] = message;
}

TCMessage* StreamPlaybackBuffer::unlinkBackHead(int kind) {
  TCMessage* head = m_backHead[kind];
  if (!head) return nullptr;
  m_backHead[kind] = head->next;
  if (head->next) {
    head->next->streamLink = nullptr;
  } else {
    m_backTail[kind] = nullptr;
  }
  head->next = nullptr;
  return head;
}

void StreamPlaybackBuffer::keepSaved(SavedSlot slot, TCMessage* message, Garbage& garbage) {
  if (m_saved[slot] && m_saved[slot] != message) garbage.add(m_saved[slot]);
  m_saved[slot] = message;
}

void StreamPlaybackBuffer::trimBackBuffer(const TCMessage& kept, bool byKeyFrame, Garbage& garbage) {
  const uint32_t now = kept.timestamp();
  const TCMessage* keyFrame = nullptr;
  if (byKeyFrame) {
    // K: the newest key frame more than the window behind the kept one.
    const TCMessage* m = m_backHead[kMediaVideo];
    while (m && !isVideoKeyFrame(*m)) m = m->next;
    keyFrame = m;
    for (; m && now - m->timestamp() >= kWindow && !before(now, m->timestamp()); m = m->next)
      if (isVideoKeyFrame(*m) && now - m->timestamp() > kWindow) keyFrame = m;
    if (!keyFrame || now - keyFrame->timestamp() < kWindow || before(now, keyFrame->timestamp())) return;
    if (keyFrame != m_backHead[kMediaVideo] &&
        before(m_backHead[kMediaVideo]->timestamp(), keyFrame->timestamp())) {
      while (m_backHead[kMediaVideo] != keyFrame) {
        TCMessage* removed = unlinkBackHead(kMediaVideo);
        if (isAvcSequenceHeader(*removed)) {
          keepSaved(kSavedVideoConfig, removed, garbage);
        } else {
          garbage.add(removed);
        }
      }
    }
  }
  // Audio, then data: up to K, or (audio alone) by the window.
  for (int kind : {int(kMediaAudio), int(kMediaData)}) {
    for (;;) {
      TCMessage* head = m_backHead[kind];
      if (!head) break;
      const bool beforeKey = keyFrame && before(head->timestamp(), keyFrame->timestamp());
      const bool beyondWindow = !keyFrame && isAudioMessage(kept) && !m_backHead[kMediaVideo] && head->next &&
                                int32_t(now - head->next->timestamp()) > int32_t(kWindow);
      if (!beforeKey && !beyondWindow) break;
      TCMessage* removed = unlinkBackHead(kind);
      if (kind == kMediaAudio && isAacSequenceHeader(*removed)) {
        keepSaved(kSavedAudioConfig, removed, garbage);
      } else if (kind == kMediaData && isMetaDataPayload(*removed)) {
        keepSaved(kSavedDataMessage, removed, garbage);
      } else {
        garbage.add(removed);
      }
    }
  }
}

void StreamPlaybackBuffer::releasePlayedAudio(bool includeCurrent, bool skipWindowTrim) {
  Garbage garbage;
  platform::CriticalSectionScope hold(m_lock);
  releasePlayedAudioLocked(includeCurrent, skipWindowTrim, garbage);
}

bool StreamPlaybackBuffer::decoderReads(const TCMessage& message) const {
  media::CSoundDecomp* decoder = m_soundChannel ? m_soundChannel->decoder.get() : nullptr;
  if (!decoder || message.length() <= 1) return false;
  return decoder->isUsingRange(message.payload() + 1, message.length() - 1);
}

void StreamPlaybackBuffer::releasePlayedAudioLocked(bool includeCurrent, bool skipWindowTrim,
                                                    Garbage& garbage) {
  const bool keep = m_owner && m_owner->canSeekInBuffer();
  while (TCMessage* played = m_playedAudio) {
    if (decoderReads(*played)) return;
    m_playedAudio = played->next;
    played->next = nullptr;
    // Moved, not copied: it goes from here anyway.
    if (keep && keepsInBackBuffer(*played)) {
      normalizeForBackBuffer(*played);
      keepLocked(played, skipWindowTrim, garbage);
    } else {
      garbage.add(played);
    }
  }
  if (!includeCurrent || !m_currentAudio || decoderReads(*m_currentAudio)) return;
  TCMessage* current = std::exchange(m_currentAudio, nullptr);
  current->next = nullptr;
  if (keepsInBackBuffer(*current)) {
    normalizeForBackBuffer(*current);
    keepLocked(current, false, garbage);
  } else {
    garbage.add(current);
  }
}

// --- Seeking into the back buffer ---

void StreamPlaybackBuffer::recountVideoLocked() {
  m_avcFrameCount = 0;
  m_avcEndOfSequenceCount = 0;
  TCMessage* last = nullptr;
  for (TCMessage* m = m_queueHead[kMediaVideo]; m; m = m->next) {
    if (isAvcEndOfSequence(*m)) ++m_avcEndOfSequenceCount;
    if (isCountedAvcFrame(*m)) ++m_avcFrameCount;
    last = m;
  }
  m_queueTail[kMediaVideo] = last;
}

TCMessage* StreamPlaybackBuffer::newestVideoConfigLocked() {
  for (TCMessage* m = m_backTail[kMediaVideo]; m; m = m->streamLink)
    if (isAvcSequenceHeader(*m)) return m;
  return m_saved[kSavedVideoConfig];
}

void StreamPlaybackBuffer::cutBackBufferBefore(int kind, TCMessage* first) {
  TCMessage* previous = first->streamLink;
  m_backTail[kind] = previous;
  if (previous) {
    previous->next = nullptr;
  } else {
    m_backHead[kind] = nullptr;
  }
  first->streamLink = nullptr;
}

void StreamPlaybackBuffer::dropQueuedUpTo(int kind, uint32_t time, Garbage& garbage) {
  while (m_queueHead[kind] && atOrBefore(m_queueHead[kind]->timestamp(), time)) garbage.add(unlinkHead(kind));
}

TCMessage* StreamPlaybackBuffer::markCatchUpFrames(TCMessage* start, uint32_t target,
                                                   const TCMessage* configCopy, bool inclusive,
                                                   Garbage& garbage) {
  // Every message whose successor is still at or before the target is
  // decoded unseen at the target time; the last one at or before it stays
  // outside the pair and is presented, unless inclusive.
  TCMessage* last = start;
  for (TCMessage* m = start; m;) {
    while (m->next && isVideoCommandFrame(*m->next) &&
           (videoCommand(*m->next) == 0 || videoCommand(*m->next) == 1)) {
      TCMessage* removed = m->next;
      m->next = removed->next;
      garbage.add(removed);
    }
    const bool visit =
        inclusive ? atOrBefore(m->timestamp(), target) : m->next && atOrBefore(m->next->timestamp(), target);
    if (!visit) break;
    if (atOrBefore(m->timestamp(), target)) {
      m->streamWord1 = int32_t(m->timestamp());
      if (isAvcVideoMessage(*m) && m->length() >= 5) {
        m->streamWord2 = compositionTime(*m);
        setCompositionTime(*m, compositionTime(*m) + int32_t(m->timestamp() - target));
      }
      const bool ownTime = isAvcSequenceHeader(*m) && m != configCopy;
      m->setTimestamp(ownTime ? uint32_t(m->streamWord1) : target);
    }
    last = m;
    m = m->next;
  }
  TCMessage* end = commandFrame(3, target, last->next);
  end->next = last->next;
  last->next = end;
  m_sequenceEndPending = false;
  recountVideoLocked();
  return end;
}

bool StreamPlaybackBuffer::seekInBackBuffer() {
  Garbage garbage;
  std::optional<platform::CriticalSectionScope> sound;
  if (m_soundLock) sound.emplace(*m_soundLock);
  platform::CriticalSectionScope hold(m_lock);
  TCMessage* head = m_queueHead[kMediaVideo];
  if (!m_owner || !m_owner->canSeekInBuffer() || !head) return false;
  const uint32_t target = head->timestamp();
  const bool avcHistory = m_backTail[kMediaVideo] && isAvcVideoMessage(*m_backTail[kMediaVideo]);
  TCMessage* start = isStartFrame(*head) ? head : nullptr;
  if (!start && avcHistory) {
    for (TCMessage* m = m_backTail[kMediaVideo]; m && !start; m = m->streamLink)
      if (isStartFrame(*m)) start = m;
  }
  // The history from the start frame on goes back in front of the queue,
  // whose messages it covers are deleted. A start frame in the queue
  // itself needs none of it.
  if (avcHistory && start && start != head) {
    dropQueuedUpTo(kMediaVideo, m_backTail[kMediaVideo]->timestamp(), garbage);
    joinHistory(kMediaVideo, start);
  }
  // An open client-side seek (command 0) at the history's end moves along.
  TCMessage* open = m_backTail[kMediaVideo];
  if (open && isAvcVideoMessage(*open)) open = open->streamLink;
  if (open && isVideoCommandFrame(*open) && videoCommand(*open) == 0) joinHistory(kMediaVideo, open);
  recountVideoLocked();
  if (!start) return false;
  TCMessage* configCopy = nullptr;
  if (const TCMessage* config = newestVideoConfigLocked()) {
    configCopy = copyMessage(*config);
    prependQueue(kMediaVideo, configCopy);
  }
  TCMessage* startFrame = commandFrame(2, target, m_queueHead[kMediaVideo]);
  prependQueue(kMediaVideo, startFrame);
  markCatchUpFrames(startFrame, target, configCopy, false, garbage);
  return true;
}

// --- Seeking to a time within the buffered media ---

void StreamPlaybackBuffer::prependQueue(int kind, TCMessage* message) {
  message->next = m_queueHead[kind];
  m_queueHead[kind] = message;
  if (!m_queueTail[kind]) m_queueTail[kind] = message;
}

TCMessage* StreamPlaybackBuffer::moveToBackBuffer(int kind, uint32_t target,
                                                  bool (*remember)(const TCMessage&), Garbage& garbage) {
  // Queued messages before the target go to the history; the newest one
  // the test picks is remembered (it stays in the history).
  TCMessage* remembered = nullptr;
  while (m_queueHead[kind] && before(m_queueHead[kind]->timestamp(), target)) {
    TCMessage* m = unlinkHead(kind);
    const bool picked = remember && remember(*m);
    if (!keepsInBackBuffer(*m)) {
      garbage.add(m);
      continue;
    }
    normalizeForBackBuffer(*m);
    const TCMessage* tail = m_backTail[kind];
    keepLocked(m, true, garbage);
    if (picked && m_backTail[kind] != tail) remembered = m;
  }
  return remembered;
}

void StreamPlaybackBuffer::joinHistory(int kind, TCMessage* first) {
  // The history from first on goes in front of the queue.
  TCMessage* last = m_backTail[kind];
  cutBackBufferBefore(kind, first);
  for (TCMessage* m = first; m; m = m->next) m->streamLink = nullptr;
  last->next = m_queueHead[kind];
  m_queueHead[kind] = first;
  if (!m_queueTail[kind]) m_queueTail[kind] = last;
}

bool StreamPlaybackBuffer::seekToTime(uint32_t target, bool forward, bool* moved, bool* openSeek) {
  *moved = false;
  *openSeek = false;
  Garbage garbage;
  std::optional<platform::CriticalSectionScope> sound;
  if (m_soundLock) sound.emplace(*m_soundLock);
  platform::CriticalSectionScope hold(m_lock);
  releasePlayedAudioLocked(false, true, garbage);
  if (forward) {
    const TCMessage* tail = m_queueTail[kMediaVideo];
    if (!tail || before(tail->timestamp(), target)) return false;
    // Everything before the last key frame at or before the target goes
    // to the history.
    const TCMessage* keyFrame = nullptr;
    for (const TCMessage* m = m_queueHead[kMediaVideo]; m && atOrBefore(m->timestamp(), target); m = m->next)
      if (isStartFrame(*m)) keyFrame = m;
    if (keyFrame) moveToBackBuffer(kMediaVideo, keyFrame->timestamp(), nullptr, garbage);
  } else {
    const TCMessage* head = m_backHead[kMediaVideo];
    if (!head || before(target, head->timestamp())) return false;
    TCMessage* keyFrame = nullptr;
    for (TCMessage* m = m_backTail[kMediaVideo]; m && !keyFrame; m = m->streamLink)
      if (isStartFrame(*m) && atOrBefore(m->timestamp(), target)) keyFrame = m;
    if (!keyFrame) return false;
    // An open client-side seek before the key frame moves along with it.
    TCMessage* first = keyFrame;
    if (first->streamLink && isVideoCommandFrame(*first->streamLink) && videoCommand(*first->streamLink) == 0)
      first = first->streamLink;
    dropQueuedUpTo(kMediaVideo, m_backTail[kMediaVideo]->timestamp(), garbage);
    joinHistory(kMediaVideo, first);
    recountVideoLocked();
  }
  int32_t serverSeeks = 0;
  for (const TCMessage* m = m_queueHead[kMediaVideo]; m; m = m->next)
    if (isVideoCommandFrame(*m)) serverSeeks += videoCommand(*m) == 0 ? 1 : videoCommand(*m) == 1 ? -1 : 0;
  const bool open = serverSeeks > 0;
  const bool paused = m_owner && m_owner->isPaused();
  const bool needsConfig =
      m_queueHead[kMediaVideo] && isAvcVideoMessage(*m_queueHead[kMediaVideo]) && (open || paused);
  TCMessage* startFrame = commandFrame(2, target, m_queueHead[kMediaVideo]);
  prependQueue(kMediaVideo, startFrame);
  TCMessage* end = markCatchUpFrames(startFrame, target, nullptr, true, garbage);
  // The header copy leads, ahead of the start frame, stamped the target
  // with its own time kept (so the history never takes it).
  if (const TCMessage* config = needsConfig ? newestVideoConfigLocked() : nullptr) {
    TCMessage* copy = copyMessage(*config);
    copy->streamWord1 = int32_t(copy->timestamp());
    copy->setTimestamp(target);
    prependQueue(kMediaVideo, copy);
    *moved = true;
  }
  const bool catchingUp = m_catchUpReference != kNoStreamTime;
  if (paused && (end->payload()[0] & 0x0F) == 7 && !catchingUp) {
    // A paused AVC stream closes the sequence at the target.
    static constexpr uint8_t kEndOfSequence[6] = {0x17, 0x02, 0, 0, 0, 0};
    auto* sequenceEnd = new TCMessage(int32_t(sizeof kEndOfSequence));
    sequenceEnd->setType(kMessageVideo);
    sequenceEnd->setTimestamp(target);
    sequenceEnd->setStreamId(end->streamId());
    sequenceEnd->appendPayload(kEndOfSequence, int32_t(sizeof kEndOfSequence));
    TCMessage* closed = commandFrame(4, target, end);
    closed->next = end->next;
    sequenceEnd->next = closed;
    end->next = sequenceEnd;
    m_sequenceEndPending = true;
  }
  recountVideoLocked();
  seekAudioTo(target, garbage);
  seekDataTo(target, garbage);
  *openSeek = open;
  return true;
}

void StreamPlaybackBuffer::seekAudioTo(uint32_t target, Garbage& garbage) {
  TCMessage* header = moveToBackBuffer(kMediaAudio, target, isAacSequenceHeader, garbage);
  const TCMessage* head = m_queueHead[kMediaAudio];
  if (!head || before(target, head->timestamp())) {
    TCMessage* first = nullptr;
    for (TCMessage* m = m_backTail[kMediaAudio]; m && !first; m = m->streamLink)
      if (atOrBefore(m->timestamp(), target)) first = m;
    if (first) {
      // Taken back from the history, so no longer remembered there.
      for (const TCMessage* m = first; m; m = m->next)
        if (m == header) header = nullptr;
      joinHistory(kMediaAudio, first);
    }
  }
  if (!header) header = m_saved[kSavedAudioConfig];
  head = m_queueHead[kMediaAudio];
  const bool aac = head && head->length() > 0 && (head->payload()[0] & 0xF0) == 0xA0;
  if (!header || !aac) return;
  TCMessage* copy = copyMessage(*header);
  copy->setTimestamp(target);
  prependQueue(kMediaAudio, copy);
}

void StreamPlaybackBuffer::seekDataTo(uint32_t target, Garbage& garbage) {
  const TCMessage* metadata = moveToBackBuffer(kMediaData, target, isMetaDataPayload, garbage);
  for (const TCMessage* m = m_backTail[kMediaData]; m && !metadata; m = m->streamLink)
    if (isMetaDataPayload(*m)) metadata = m;
  if (!metadata) metadata = m_saved[kSavedDataMessage];
  if (!metadata) return;
  TCMessage* copy = copyMessage(*metadata);
  copy->streamWord1 = int32_t(metadata->timestamp());
  copy->setTimestamp(target);
  prependQueue(kMediaData, copy);
}

void StreamPlaybackBuffer::restartClock(uint32_t wallStart) {
  platform::CriticalSectionScope hold(m_lock);
  m_clockStartWall = wallStart;
  m_clockStopped = false;
}

void StreamPlaybackBuffer::noteBufferFullOnNewest() {
  platform::CriticalSectionScope hold(m_lock);
  const TCMessage* newest = m_queueTail[kMediaVideo] ? m_queueTail[kMediaVideo] : m_queueTail[kMediaAudio];
  if (newest) noteBufferFull(newest);
}

// --- Step targets ---

int64_t StreamPlaybackBuffer::stepTargetTime(int32_t n) {
  platform::CriticalSectionScope hold(m_lock);
  const TCMessage* head = m_queueHead[kMediaVideo];
  const auto after = [](const TCMessage* m, int32_t count) {
    for (int32_t i = 0; m && i < count; ++i) m = m->next;
    return m;
  };
  if (n >= 0 && head) {
    if (n == 1) {
      m_stepRequest = m_stepPosition == -1 ? 0 : m_stepPosition + 3;
      return head->timestamp();
    }
    const TCMessage* frame = after(head, n == 0 ? 0 : n - 1);
    if (!frame) return -1;
    if (isAvcVideoMessage(*frame) && int64_t(m_stepPosition) >= int64_t(head->timestamp())) {
      int32_t earlier = 0;
      for (const TCMessage* m = head; m && int64_t(m->timestamp()) < int64_t(m_stepPosition); m = m->next)
        ++earlier;
      const TCMessage* requested = after(frame, earlier + 1);
      if (!requested) return -1;
      m_stepRequest = int32_t(requested->timestamp());
    }
    return frame->timestamp();
  }
  if (n < 0 && m_backTail[kMediaVideo]) {
    const TCMessage* reached = m_backTail[kMediaVideo];
    const bool avc = isAvcVideoMessage(*reached);
    const TCMessage* position = nullptr;
    if (avc) {
      for (position = reached; position && int64_t(position->timestamp()) > int64_t(m_stepPosition) + 2;
           position = position->streamLink) {
      }
      while (reached && head && !before(reached->timestamp(), head->timestamp()))
        reached = reached->streamLink;
    }
    for (int32_t i = 1; i < -int64_t(n) && reached; ++i) {
      reached = reached->streamLink;
      if (avc) position = position ? position->streamLink : nullptr;
    }
    if (!reached || (avc && !position)) return -1;
    if (avc) m_stepRequest = int32_t(position->timestamp()) - 5;
    return reached->timestamp();
  }
  // Without video, audio answers.
  if (n >= 0) {
    const TCMessage* sound = after(m_queueHead[kMediaAudio], n <= 1 ? 0 : n - 1);
    return sound ? int64_t(sound->timestamp()) : -1;
  }
  const TCMessage* sound = m_backTail[kMediaAudio];
  return sound ? int64_t(sound->timestamp()) : -1;
}

// --- Figures ---

double StreamPlaybackBuffer::backBufferSpan() {
  platform::CriticalSectionScope hold(m_lock);
  const TCMessage* heads[2] = {m_backHead[kMediaAudio], m_backHead[kMediaVideo]};
  const TCMessage* tails[2] = {m_backTail[kMediaAudio], m_backTail[kMediaVideo]};
  return double(spanOfLists(heads, tails, 2, true));
}

const TCMessage* StreamPlaybackBuffer::backBufferStart() {
  platform::CriticalSectionScope hold(m_lock);
  return m_backHead[kMediaVideo] ? m_backHead[kMediaVideo] : m_backHead[kMediaAudio];
}

const TCMessage* StreamPlaybackBuffer::backBufferAt(int kind, int32_t index) {
  platform::CriticalSectionScope hold(m_lock);
  const TCMessage* message = index < 0 ? nullptr : m_backHead[kind];
  for (int32_t i = 0; message && i < index; ++i) message = message->next;
  return message;
}

const TCMessage* StreamPlaybackBuffer::saved(SavedSlot slot) {
  platform::CriticalSectionScope hold(m_lock);
  return m_saved[slot];
}

}  // namespace net
