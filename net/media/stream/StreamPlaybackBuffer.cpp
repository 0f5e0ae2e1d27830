// The playback buffer's queues, its buffer-length and buffer-full rules,
// the flush in its two forms and the truncation by time.
#include "net/media/stream/StreamPlaybackBuffer.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "media/sound/SoundData.h"
#include "net/media/stream/MessageLists.h"

namespace net {

namespace {

// Reads without a length check, so the message must not be empty; callers test length() > 0 first.
uint8_t firstByte(const TCMessage& message) { return message.payload()[0]; }

// The message type of media kind 3.
constexpr uint8_t kMessageKind3Type = 23;

}  // namespace

bool isAudioMessage(const TCMessage& message) {
  return message.type() == kMessageAudio || message.type() == kMessageAudioFlagged;
}

bool isVideoMessage(const TCMessage& message) {
  return message.type() == kMessageVideo || message.type() == kMessageVideoFlagged;
}

// The frame type is the high four bits and the codec the low four, so 0x57 is a command frame
// whatever its codec.
bool isVideoCommandFrame(const TCMessage& message) {
  return message.length() > 0 && (firstByte(message) & 0xF0) == 0x50;
}

// The command is the second byte; -1 means the message is too short to have one.
int32_t videoCommand(const TCMessage& message) { return message.length() > 1 ? message.payload()[1] : -1; }

bool isVideoKeyFrame(const TCMessage& message) {
  return message.length() > 0 && (firstByte(message) & 0xF0) == 0x10;
}

bool isDisposableFrame(const TCMessage& message) {
  return message.length() > 0 && (firstByte(message) & 0xF0) == 0x30;
}

// The codec is the low four bits: 0x17 (key frame) and 0x27 (inter frame) are both AVC.
bool isAvcVideoMessage(const TCMessage& message) {
  return message.length() > 0 && (firstByte(message) & 0x0F) == 7;
}

// Returns -1 for other codecs and for a packet of one byte, so the predicates built on it need no
// length check for the type byte.
int32_t avcPacketType(const TCMessage& message) {
  return isAvcVideoMessage(message) && message.length() > 1 ? message.payload()[1] : -1;
}

bool isAvcEndOfSequence(const TCMessage& message) { return avcPacketType(message) == 2; }

// appendLocked and uncountVideo both use this test. It reads the length and the first two bytes,
// so those must not change while a message is queued, or m_avcFrameCount drifts.
bool isCountedAvcFrame(const TCMessage& message) {
  return message.length() > 3 && avcPacketType(message) == 1;
}

bool isAvcSequenceBoundary(const TCMessage& message) {
  const int32_t type = avcPacketType(message);
  return type == 0 || type == 2;
}

bool isAvcCodedFrame(const TCMessage& message) {
  const int32_t type = avcPacketType(message);
  return type == 1 || type == 3;
}

bool isAvcPacketType4(const TCMessage& message) { return avcPacketType(message) == 4; }

// A type of -1 asks for a sequence boundary, that is type 0 or 2. A message without an AVC packet
// type matches nothing, not even -1.
bool avcPacketTypeIs(const TCMessage& message, int32_t type) {
  if (avcPacketType(message) < 0) return false;
  return type == -1 ? isAvcSequenceBoundary(message) : avcPacketType(message) == type;
}

// The format is the high four bits, 10 for AAC: 0xAF followed by 0 is a header, 0xAF followed by 1
// is not.
bool isAacSequenceHeader(const TCMessage& message) {
  return message.length() > 1 && (firstByte(message) & 0xF0) == 0xA0 && message.payload()[1] == 0;
}

// The bytes 00 01 02 give 258. With n above 4 the earliest bytes are shifted out.
uint32_t readBigEndian(const uint8_t* bytes, int n) {
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) value = value << 8 | bytes[i];
  return value;
}

// Fills from the last byte backwards: 300 in three bytes is 00 01 2C. Bytes beyond the value's 32
// bits are set to 0, since shifting by 32 or more is undefined.
void writeBigEndian(uint32_t value, uint8_t* bytes, int n) {
  for (int i = n - 1, shift = 0; i >= 0; --i, shift += 8) bytes[i] = shift < 32 ? uint8_t(value >> shift) : 0;
}

// The initial state comes from the same full reset that a later flush uses. Passing true for
// reportFlush leaves m_keepTimeHeld set, so admits starts out in its restricted mode.
StreamPlaybackBuffer::StreamPlaybackBuffer(platform::PlatformCriticalSection* soundLock)
    : m_soundLock(soundLock) {
  flush(true, false);
}

// The owner is cleared first, so that the flush below does not call back into it while the buffer
// is being destroyed.
StreamPlaybackBuffer::~StreamPlaybackBuffer() {
  {
    platform::CriticalSectionScope hold(m_lock);
    m_owner = nullptr;
  }
  flush(false, false);
}

// Reads 0 once the owner is gone.
uint32_t StreamPlaybackBuffer::now() { return m_owner ? m_owner->nowMilliseconds() : 0; }

// Without an owner no frames are asked for, and the frame count tests in isFull and keepTimeFlush
// pass.
uint32_t StreamPlaybackBuffer::framesNeeded() { return m_owner ? m_owner->decoderFramesNeeded() : 0; }

void StreamPlaybackBuffer::append(TCMessage* message) {
  platform::CriticalSectionScope hold(m_lock);
  appendLocked(message);
}

// Takes ownership of the message; m_lock must be held. Both links are cleared because a message
// may arrive with links from another list. The AVC counters rise here and fall in uncountVideo, by
// the same tests.
void StreamPlaybackBuffer::appendLocked(TCMessage* message) {
  const int kind = TCMessage::mediaKind(message->type());
  message->next = nullptr;
  message->streamLink = nullptr;
  if (kind == kMediaVideo) {
    if (isAvcEndOfSequence(*message)) ++m_avcEndOfSequenceCount;
    if (isCountedAvcFrame(*message)) ++m_avcFrameCount;
  }
  if (m_queueTail[kind]) {
    m_queueTail[kind]->next = message;
  } else {
    m_queueHead[kind] = message;
  }
  m_queueTail[kind] = message;
}

// Takes the message in every case: it ends in a queue, in m_pendingKind3 or in the garbage. The
// garbage is declared before the lock, so it is destroyed after the lock is released.
void StreamPlaybackBuffer::addMessage(TCMessage* message, bool force) {
  Garbage garbage;
  uint32_t follow = kNoStreamTime;
  bool followed = false;
  {
    platform::CriticalSectionScope hold(m_lock);
    // This has to precede noteRequestTime, because admits compares against the requested time that
    // noteRequestTime may overwrite.
    if (!admits(*message, force) || isStaleOrCopy(*message)) {
      garbage.add(message);
      return;
    }
    // Runs before the drops below, so a frame discarded while waiting for a key frame still moves
    // the request times.
    noteRequestTime(*message, force);
    // When passKind3 returns false it has already taken the message, either as the pending one or
    // as garbage, so nothing more is done with it here.
    if (message->type() == kMessageKind3Type && !passKind3(message, garbage, &follow)) {
      followed = follow != kNoStreamTime;
    } else if (isAudioMessage(*message) && message->length() > 0 &&
               !media::isSupportedSoundFormat(firstByte(*message))) {
      // A format no sound decoder plays goes. A supported one goes on to
      // its queue as it came: none of the decoders takes a message out
      // before it plays (the AAC configuration is read at play time).
      garbage.add(message);
    } else if (isVideoMessage(*message) && message->length() > 0 && m_waitingForKeyFrame &&
               !isVideoCommandFrame(*message) && !isVideoKeyFrame(*message)) {
      garbage.add(message);
    } else {
      followed = follow != kNoStreamTime;
      // Only a key frame can get here while the wait is on, apart from command frames and empty
      // messages, and those two do not end it.
      if (isVideoMessage(*message) && message->length() > 0 && !isVideoCommandFrame(*message))
        m_waitingForKeyFrame = false;
      // New media in an empty buffer means data flows again. The length is measured before the
      // append, while it still describes the old content.
      if (message->type() != kMessageKind3Type && m_endOfData && bufferLengthLocked() == 0)
        m_endOfData = false;
      appendLocked(message);
      noteBufferFull(message);
      if (isAudioMessage(*message)) m_audioPresent = true;
    }
  }
  // Called after the lock is released, so the owner does not run under it. The time is set for a
  // kind 3 message that arrives during a pause.
  if (followed && m_owner) m_owner->followMessageTime(follow);
}

// Unforced messages are refused while the buffer time is 0. While m_keepTimeHeld is set, file
// input is refused too, and other input passes only when stamped with exactly the requested time:
// with 4000 requested, 4000 enters and 4040 does not.
bool StreamPlaybackBuffer::admits(const TCMessage& message, bool force) const {
  if (force) return true;
  if (m_bufferTime == 0) return false;
  if (!m_keepTimeHeld) return true;
  const bool fileInput = m_owner && m_owner->playsFileInput();
  return !fileInput && message.timestamp() == uint32_t(m_request.requestedTime);
}

// Applies only when the owner can seek in the buffer. The signed difference survives the wrap of
// the 32-bit timestamps: after a tail of 0xFFFFFFF0, a message at 0x10 is 32 ms later, not stale.
// An equal timestamp is a copy only if length and payload match as well.
bool StreamPlaybackBuffer::isStaleOrCopy(const TCMessage& message) const {
  if (!m_owner || !m_owner->canSeekInBuffer()) return false;
  const TCMessage* tail = m_queueTail[TCMessage::mediaKind(message.type())];
  if (!tail) return false;
  if (int32_t(message.timestamp() - tail->timestamp()) < 0) return true;
  return message.timestamp() == tail->timestamp() && message.length() == tail->length() &&
         std::equal(message.payload(), message.payload() + message.length(), tail->payload());
}

// Unforced video that is not from a file sets both times. Everything else, including a command
// frame stamped 1, sets the requested time only while nextRequestTime is -1. So audio at 500 sets
// 500, video at 520 sets both to 520, and audio at 540 then changes nothing.
void StreamPlaybackBuffer::noteRequestTime(const TCMessage& message, bool force) {
  const bool fileInput = m_owner && m_owner->playsFileInput();
  const bool marker = isVideoCommandFrame(message) && message.timestamp() == 1;
  if (!force && !fileInput && isVideoMessage(message) && !marker) {
    m_request.requestedTime = int32_t(message.timestamp());
    m_request.nextRequestTime = int32_t(message.timestamp());
    return;
  }
  if (m_request.nextRequestTime == -1) m_request.requestedTime = int32_t(message.timestamp());
}

// True sends the message on to its queue; false means it has been taken here. Without an owner
// that can seek in the buffer, each message passes.
bool StreamPlaybackBuffer::passKind3(TCMessage* message, Garbage& garbage, uint32_t* follow) {
  if (!m_owner || !m_owner->canSeekInBuffer()) return true;
  // In this mode one message is held back, and a newer one replaces it.
  if (m_pendingKind3Replace) {
    if (m_pendingKind3) garbage.add(m_pendingKind3);
    m_pendingKind3 = message;
    return false;
  }
  if (m_owner->presentationMode() == 1 && m_catchUpReference != kNoStreamTime) {
    // With a reference of 1000, a message at 997 is dropped; one at 998 passes and ends the
    // catch-up.
    if (int32_t(message->timestamp() - (m_catchUpReference - 2)) < 0) {
      garbage.add(message);
      return false;
    }
    m_catchUpReference = kNoStreamTime;
  }
  if (m_pendingKind3 && m_pendingKind3 != message) garbage.add(m_pendingKind3);
  m_pendingKind3 = nullptr;
  // During a pause the arriving message counts as presented, and its time is handed to the caller
  // to pass on after unlocking.
  if (m_owner->isPaused()) {
    m_lastPresentedTimestamp = message->timestamp();
    *follow = message->timestamp();
  }
  return true;
}

// Owns the message either way: any type but AMF0 data is deleted at once.
void StreamPlaybackBuffer::appendDataMessage(TCMessage* message) {
  if (message->type() != kMessageDataAmf0) {
    delete message;
    return;
  }
  append(message);
}

// Needs m_lock. The caller owns the result. The tail is cleared with the last message, and next is
// cleared so that the removed message does not lead into the queue.
TCMessage* StreamPlaybackBuffer::unlinkHead(int kind) {
  TCMessage* head = m_queueHead[kind];
  if (!head) return nullptr;
  m_queueHead[kind] = head->next;
  if (!head->next) m_queueTail[kind] = nullptr;
  head->next = nullptr;
  if (kind == kMediaVideo) uncountVideo(*head);
  return head;
}

void StreamPlaybackBuffer::uncountVideo(const TCMessage& message) {
  if (isAvcEndOfSequence(message)) --m_avcEndOfSequenceCount;
  if (isCountedAvcFrame(message)) --m_avcFrameCount;
}

TCMessage* StreamPlaybackBuffer::takeHead(int kind) {
  platform::CriticalSectionScope hold(m_lock);
  return unlinkHead(kind);
}

// Returns the new head, which still belongs to the queue, or null when the queue is now empty.
TCMessage* StreamPlaybackBuffer::popAndDelete(int kind) {
  Garbage garbage;
  platform::CriticalSectionScope hold(m_lock);
  if (TCMessage* head = unlinkHead(kind)) garbage.add(head);
  return m_queueHead[kind];
}

void StreamPlaybackBuffer::appendToBackBuffer(TCMessage* message) {
  platform::CriticalSectionScope hold(m_lock);
  appendBackLocked(message);
}

void StreamPlaybackBuffer::setSaved(SavedSlot slot, TCMessage* message) {
  Garbage garbage;
  platform::CriticalSectionScope hold(m_lock);
  // Without this return, saving the same message again would discard it and keep a pointer to it.
  if (m_saved[slot] == message) return;
  // One that is also in the back buffer stays there.
  if (m_saved[slot] && !inBackBuffer(m_saved[slot])) garbage.add(m_saved[slot]);
  m_saved[slot] = message;
}

// Needs m_lock; walks the back buffers of all kinds.
bool StreamPlaybackBuffer::inBackBuffer(const TCMessage* message) const {
  for (const TCMessage* head : m_backHead) {
    for (const TCMessage* m = head; m; m = m->next)
      if (m == message) return true;
  }
  return false;
}

bool StreamPlaybackBuffer::hasSaved(SavedSlot slot) {
  platform::CriticalSectionScope hold(m_lock);
  return m_saved[slot] != nullptr;
}

uint32_t StreamPlaybackBuffer::bufferLengthLocked() const {
  return spanOfLists(m_queueHead, m_queueTail, kMediaKinds, true);
}

uint32_t StreamPlaybackBuffer::bufferLength() {
  platform::CriticalSectionScope hold(m_lock);
  return bufferLengthLocked();
}

// Answers whether buffering can end now, so it is false when the buffer is not buffering. End of
// data ends it at any length, since waiting would bring nothing more.
bool StreamPlaybackBuffer::isFull(const TCMessage* incoming) {
  platform::CriticalSectionScope hold(m_lock);
  if (!m_buffering) return false;
  if (m_endOfData) return true;
  const uint32_t length = bufferLengthLocked();
  if (length < m_bufferTime) {
    // An empty audio message lets 40 ms or more count as full, except in a
    // buffered play.
    const bool emptyAudio = incoming && isAudioMessage(*incoming) && incoming->length() == 0;
    if (!emptyAudio || length < 40 || m_bufferedPlay) return false;
  }
  const TCMessage* videoTail = m_queueTail[kMediaVideo];
  // Without AVC video at the tail, the length alone decides. With it, the decoder must also have
  // enough frames: 3 counted where 4 are needed keeps buffering on, unless the incoming message is
  // an end of sequence.
  if (!videoTail || !isAvcVideoMessage(*videoTail)) return true;
  if (incoming && isVideoMessage(*incoming) && isAvcEndOfSequence(*incoming)) return true;
  return m_avcFrameCount >= framesNeeded();
}

void StreamPlaybackBuffer::enterBuffering() {
  platform::CriticalSectionScope hold(m_lock);
  // A repeated call keeps the time at which the buffer first ran empty.
  if (m_buffering) return;
  m_bufferEmptyTime = now();
  m_buffering = true;
}

// Starts a stopped clock for starved audio, and only when audio is queued and video is not. The
// wall time and the head's timestamp form one base and are set together.
void StreamPlaybackBuffer::startClockForAudio() {
  platform::CriticalSectionScope hold(m_lock);
  if (!m_clockStopped || !m_audioStarved || !m_queueHead[kMediaAudio] || m_queueHead[kMediaVideo]) return;
  m_clockStopped = false;
  m_clockStartWall = now();
  m_clockStartTimestamp = m_queueHead[kMediaAudio]->timestamp();
}

// Moves the clock forward, not back. At 4200 with a position of 5000, the start moves 800 ms into
// the past, so the elapsed time grows by 800. Positions that are 0 or negative as signed values
// are ignored.
void StreamPlaybackBuffer::catchClockUpTo(uint32_t position) {
  platform::CriticalSectionScope hold(m_lock);
  const int32_t at = clock();
  if (int32_t(position) <= 0 || at <= 0 || at >= int32_t(position)) return;
  m_clockStartWall -= position - uint32_t(at);
  m_clockStopped = false;
}

// The first two marks are set in every case; the queue is reworked only when the presentation mode
// is not 0.
void StreamPlaybackBuffer::restoreSeekMarks() {
  Garbage garbage;
  platform::CriticalSectionScope hold(m_lock);
  m_lastPresentedTimestamp = kNoStreamTime;
  m_pendingKind3Replace = true;
  if (!m_owner || m_owner->presentationMode() == 0) return;
  m_owner->setPresentationMode(0);
  // Command frames go (they head the queue after a seek's catch-up);
  // unlinking through unlinkHead keeps the AVC counters.
  while (m_queueHead[kMediaVideo] && isVideoCommandFrame(*m_queueHead[kMediaVideo]))
    garbage.add(unlinkHead(kMediaVideo));
  TCMessage* previous = m_queueHead[kMediaVideo];
  // The head is no longer a command frame here, so previous names a message that stays. The
  // successor is read first, because a removed message leaves the list.
  for (TCMessage* message = previous; message;) {
    TCMessage* next = message->next;
    if (message != m_queueHead[kMediaVideo] && isVideoCommandFrame(*message)) {
      previous->next = next;
      if (m_queueTail[kMediaVideo] == message) m_queueTail[kMediaVideo] = previous;
      // Unlinked from the middle without unlinkHead, so the counters are adjusted by hand.
      uncountVideo(*message);
      garbage.add(message);
      message = next;
      continue;
    }
    // In both words -1 means nothing was saved. Resetting them keeps a later call from writing the
    // same value again.
    if (message->streamWord1 != -1) {
      message->setTimestamp(uint32_t(message->streamWord1));
      message->streamWord1 = -1;
    }
    // Bytes 2-4 exist only from a length of 5 on. A value of 40 is written as 00 00 28. The first
    // two bytes stay as they are, so the AVC counts still hold.
    if (message->streamWord2 != -1) {
      // The composition time of an AVC video packet, bytes 2-4.
      if (message->length() >= 5) writeBigEndian(uint32_t(message->streamWord2), message->payload() + 2, 3);
      message->streamWord2 = -1;
    }
    previous = message;
    message = next;
  }
}

bool StreamPlaybackBuffer::hasPendingKind3() {
  platform::CriticalSectionScope hold(m_lock);
  return m_pendingKind3 != nullptr;
}

// Called by addMessage with m_lock already held, so the lock must be re-entrant. The full time is
// stamped once per buffering phase, because isFull is false after it ends.
void StreamPlaybackBuffer::noteBufferFull(const TCMessage* incoming) {
  platform::CriticalSectionScope hold(m_lock);
  if (!isFull(incoming)) return;
  m_buffering = false;
  m_bufferFullTime = now();
}

void StreamPlaybackBuffer::setEndOfData() {
  platform::CriticalSectionScope hold(m_lock);
  // The flush is raised on the change to end of data, not on a repeated call.
  if (!m_endOfData) m_flushPending = true;
  m_endOfData = true;
}

// Resets the sound output and the clock in both forms. With keepTime the queued messages stay;
// without it the queues, back buffers and saved messages go too.
void StreamPlaybackBuffer::flush(bool reportFlush, bool keepTime) {
  Garbage garbage;
  // The sound lock is optional and is taken before m_lock. Code that needs both must keep this
  // order to avoid a deadlock.
  std::optional<platform::CriticalSectionScope> sound;
  if (m_soundLock) sound.emplace(*m_soundLock);
  platform::CriticalSectionScope hold(m_lock);
  // The sound channel leaves the mix; what it played, and the format
  // record, start again.
  dropSoundChannel(garbage);
  m_soundFormat = media::SoundData{};
  m_soundFormat.format = kFlushedSoundFormat;
  releasePlayedAudioLocked(true, true, garbage);
  releasePlayedAudioLocked(true, true, garbage);
  if (m_currentAudio) garbage.add(std::exchange(m_currentAudio, nullptr));
  garbage.addChain(std::exchange(m_playedAudio, nullptr));
  m_msFed = 0;
  m_msFedPending = 0;
  m_audioWanted = false;
  m_audioDriftOffset = 0;
  m_audioBaseTimestamp = kNoStreamTime;
  m_samplesSubmitted = 0;
  m_audioStarved = false;
  m_clockStopped = true;
  m_clockStartWall = 0;
  m_clockStartTimestamp = 0;
  // Has to follow the resets above, because keepTimeFlush sets m_audioStarved again.
  if (keepTime) {
    keepTimeFlush(reportFlush);
  } else {
    fullReset(reportFlush, garbage);
  }
}

void StreamPlaybackBuffer::keepTimeFlush(bool reportFlush) {
  m_audioStarved = true;
  if (reportFlush) {
    // When the buffer is already filled and holds enough frames, the full time is stamped anew,
    // except during a pause.
    m_flushPending = true;
  } else if (!m_buffering && m_avcFrameCount >= framesNeeded()) {
    m_bufferEmptyTime = kNoStreamTime;
    const bool paused = m_owner && m_owner->isPaused();
    if (!paused) m_bufferFullTime = now();
    // paused is true only with an owner, so m_owner is not tested again here.
    if (paused && m_owner->canSeekInBuffer()) m_flushPending = true;
  }
  if (m_owner && m_owner->effectiveMovieVersion() <= 9) m_owner->setClockFromVideo(false);
}

// Runs under the locks taken by flush. The buffer returns to buffering and waits for a key frame,
// as after construction.
void StreamPlaybackBuffer::fullReset(bool reportFlush, Garbage& garbage) {
  m_keepTimeHeld = reportFlush;
  m_bufferEmptyTime = kNoStreamTime;
  m_bufferFullTime = kNoStreamTime;
  m_buffering = true;
  m_awaitingFirstVideo = true;
  m_seekData = true;
  m_waitingForKeyFrame = true;
  m_endOfData = false;
  m_flushPending = false;
  m_lastPresentedTimestamp = kNoStreamTime;
  m_request.nextRequestTime = -1;
  // The owner is called with m_lock held, and before the queues are emptied.
  if (m_owner) m_owner->playbackBufferReset();
  // The queues are emptied through unlinkHead so that the AVC counters come down with them.
  for (int kind = 0; kind < kMediaKinds; ++kind) {
    while (TCMessage* head = unlinkHead(kind)) garbage.add(head);
    // A saved pointer may still name a back-buffer message: it goes with
    // the list, once.
    for (TCMessage* message = m_backHead[kind]; message; message = message->next) {
      for (TCMessage*& saved : m_saved)
        if (saved == message) saved = nullptr;
    }
    garbage.addChain(m_backHead[kind]);
    m_backHead[kind] = nullptr;
    m_backTail[kind] = nullptr;
  }
  // Saved messages that were also in a back buffer have been set to null above; those left here
  // belong to no back buffer.
  for (TCMessage*& saved : m_saved) {
    if (saved) garbage.add(saved);
    saved = nullptr;
  }
  m_sequenceEndPending = false;
  if (m_pendingKind3) garbage.add(m_pendingKind3);
  m_pendingKind3 = nullptr;
}

// Each queue keeps its messages up to the first one at or after the time: 100, 200, 300 cut at 250
// leaves 100, 200. A queue whose head is already at or after the time is left whole.
void StreamPlaybackBuffer::truncateFrom(uint32_t time, bool appendEndOfSequence) {
  // The packet is made before the lock and freed after it when unused.
  std::unique_ptr<TCMessage> endOfSequence;
  if (appendEndOfSequence) {
    static constexpr uint8_t kPacket[6] = {0x17, 0x02, 0, 0, 0, 0};
    endOfSequence = std::make_unique<TCMessage>(int32_t(sizeof kPacket));
    endOfSequence->setType(kMessageVideo);
    endOfSequence->setTimestamp(time);
    endOfSequence->appendPayload(kPacket, int32_t(sizeof kPacket));
  }
  Garbage garbage;
  platform::CriticalSectionScope hold(m_lock);
  for (int kind = 0; kind < kMediaKinds; ++kind) {
    TCMessage* head = m_queueHead[kind];
    if (!head || head->timestamp() >= time) continue;
    TCMessage* last = head;
    while (last->next && last->next->timestamp() < time) last = last->next;
    TCMessage* cut = last->next;
    if (!cut) continue;
    last->next = nullptr;
    m_queueTail[kind] = last;
    // The removed part bypasses unlinkHead, so its video is uncounted before the chain is
    // discarded.
    for (TCMessage* message = cut; message; message = message->next)
      if (kind == kMediaVideo) uncountVideo(*message);
    garbage.addChain(cut);
  }
  TCMessage* videoTail = m_queueTail[kMediaVideo];
  // The packet is added only behind AVC video. On this return it is still owned by the unique_ptr.
  if (!endOfSequence || !videoTail || !isAvcVideoMessage(*videoTail)) return;
  endOfSequence->setStreamId(videoTail->streamId());
  TCMessage* packet = endOfSequence.release();
  videoTail->next = packet;
  m_queueTail[kMediaVideo] = packet;
  // Linked without appendLocked, so the count is raised here; uncountVideo lowers it when the
  // packet leaves the queue.
  ++m_avcEndOfSequenceCount;
  m_request.nextRequestTime = -1;
}

int32_t StreamPlaybackBuffer::countOf(const TCMessage* list) const { return TCMessageQueue::count(list, -1); }

// An empty queue gives kNoStreamTime, because 0 is a valid timestamp.
uint32_t StreamPlaybackBuffer::headTimestamp(int kind) {
  platform::CriticalSectionScope hold(m_lock);
  return m_queueHead[kind] ? m_queueHead[kind]->timestamp() : kNoStreamTime;
}

uint32_t StreamPlaybackBuffer::tailTimestamp(int kind) {
  platform::CriticalSectionScope hold(m_lock);
  return m_queueTail[kind] ? m_queueTail[kind]->timestamp() : kNoStreamTime;
}

int32_t StreamPlaybackBuffer::queueLength(int kind) {
  platform::CriticalSectionScope hold(m_lock);
  return countOf(m_queueHead[kind]);
}

int32_t StreamPlaybackBuffer::longestQueue() {
  platform::CriticalSectionScope hold(m_lock);
  int32_t longest = 0;
  for (const TCMessage* head : m_queueHead) longest = std::max(longest, countOf(head));
  return longest;
}

int32_t StreamPlaybackBuffer::longestBackBuffer() {
  platform::CriticalSectionScope hold(m_lock);
  int32_t longest = 0;
  for (const TCMessage* head : m_backHead) longest = std::max(longest, countOf(head));
  return longest;
}

int32_t StreamPlaybackBuffer::backBufferLength(int kind) {
  platform::CriticalSectionScope hold(m_lock);
  return countOf(m_backHead[kind]);
}

double StreamPlaybackBuffer::queueBytes(int kind) {
  platform::CriticalSectionScope hold(m_lock);
  return bytesOfList(m_queueHead[kind]);
}

// 0 means empty, while a single message gives 1. With a command frame stamped 1, then 5000 and a
// tail of 7000, the span is 2000; with that command frame alone it is 1.
double StreamPlaybackBuffer::queueSpan(int kind) {
  platform::CriticalSectionScope hold(m_lock);
  const TCMessage* head = m_queueHead[kind];
  if (!head) return 0;
  const uint32_t end = m_queueTail[kind]->timestamp();
  uint32_t start = head->timestamp();
  // A seek's command frame stamped 1 does not start the span.
  if (isVideoMessage(*head) && isVideoCommandFrame(*head) && head->timestamp() == 1)
    start = head->next ? head->next->timestamp() : kNoStreamTime;
  if (start == end || start == kNoStreamTime) return 1.0;
  return double(end - start);
}

// Null for a negative index or one past the end. The message stays in the queue, and the lock is
// released on return, so the pointer is good only until the message is removed.
const TCMessage* StreamPlaybackBuffer::videoMessageAt(int32_t index) {
  platform::CriticalSectionScope hold(m_lock);
  const TCMessage* message = m_queueHead[kMediaVideo];
  for (int32_t i = 0; message && i < index; ++i) message = message->next;
  return index < 0 ? nullptr : message;
}

// Looks for command 1 or 3 and passes over other command frames. The index fits videoMessageAt as
// long as the queue has not changed in between.
int32_t StreamPlaybackBuffer::findVideoCommandFrame() {
  platform::CriticalSectionScope hold(m_lock);
  int32_t index = 0;
  for (const TCMessage* message = m_queueHead[kMediaVideo]; message; message = message->next, ++index) {
    if (!isVideoCommandFrame(*message)) continue;
    const int32_t command = videoCommand(*message);
    if (command == 1 || command == 3) return index;
  }
  return -1;
}

bool StreamPlaybackBuffer::videoCommandFrameNear() {
  platform::CriticalSectionScope hold(m_lock);
  const TCMessage* message = m_queueHead[kMediaVideo];
  // Only the first four queued video messages are examined.
  for (int i = 0; message && i < 4; ++i, message = message->next)
    if (isVideoCommandFrame(*message) && videoCommand(*message) == 4) return true;
  return false;
}

// A buffer of length 0 counts as ready. A queued end of sequence means not ready; otherwise the
// owner's decoder decides from the frame count.
bool StreamPlaybackBuffer::videoReady() {
  platform::CriticalSectionScope hold(m_lock);
  if (bufferLengthLocked() == 0) return true;
  if (m_avcEndOfSequenceCount != 0) return false;
  return m_owner && m_owner->decoderReady(m_avcFrameCount);
}

// Empties the queue alone; a message held in m_pendingKind3 stays.
void StreamPlaybackBuffer::dropKind3Queue(bool /*flushDecoder*/) {
  Garbage garbage;
  platform::CriticalSectionScope hold(m_lock);
  while (TCMessage* head = unlinkHead(kMediaKind3)) garbage.add(head);
}

// The flags and the time change under one hold of the lock, so no reader that takes it sees the
// request without its time.
void StreamPlaybackBuffer::requestSeekNotify(uint32_t time) {
  platform::CriticalSectionScope hold(m_lock);
  m_seekNotify = true;
  m_playStartNotify = true;
  m_seekNotifyTime = time;
}

void StreamPlaybackBuffer::requestStepNotify() {
  platform::CriticalSectionScope hold(m_lock);
  m_stepNotify = true;
  m_playStartNotify = true;
}

bool StreamPlaybackBuffer::isCatchingUp() {
  platform::CriticalSectionScope hold(m_lock);
  // passKind3 clears this reference when a message reaches it.
  return m_catchUpReference != kNoStreamTime;
}

uint32_t StreamPlaybackBuffer::liveDelayTarget() {
  platform::CriticalSectionScope hold(m_lock);
  return m_owner ? m_owner->liveDelayTarget() : 0;
}

void StreamPlaybackBuffer::resetRequestState() {
  // Under the lock as a whole: the receive thread's truncation writes
  // nextRequestTime.
  platform::CriticalSectionScope hold(m_lock);
  m_request.pauseWanted = false;
  m_request.pauseHold = false;
  // This takes m_lock a second time, which relies on the lock being re-entrant.
  setRequestedTime(-1);
  // With -1 here, noteRequestTime takes the requested time from the next message it sees, whatever
  // its kind.
  m_request.nextRequestTime = -1;
  m_request.stoppedMark = false;
  m_request.pauseSent = false;
  m_request.internalPauseCount = 0;
}

int32_t StreamPlaybackBuffer::requestedTime() {
  platform::CriticalSectionScope hold(m_lock);
  return m_request.requestedTime;
}

void StreamPlaybackBuffer::setRequestedTime(int32_t time) {
  platform::CriticalSectionScope hold(m_lock);
  m_request.requestedTime = time;
}

}  // namespace net
