// The appended-bytes reader: its two segments, format detection, the
// timestamp rebasing and the three append actions.
#include "net/media/stream/StreamByteBuffer.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace net {

namespace {

// Turns bytes appended in pieces of any size into timestamped messages for the target. Unread
// bytes kept from earlier calls and the caller's new bytes form two segments that available, peek
// and consume treat as one stream. appendBytes calls readOne until it delivers nothing more, then
// saves the rest. The resets and endSequence build on the last adjusted timestamp, so the timeline
// continues across seeks.
constexpr uint8_t kAvcCodec = 7;

}  // namespace

StreamByteBuffer::StreamByteBuffer(AppendedMessageTarget& target) : m_target(target) {}

StreamByteBuffer::~StreamByteBuffer() {
  // The list owns its formats; next is read before the node is deleted.
  while (ByteStreamFormat* format = m_formats) {
    m_formats = format->next;
    delete format;
  }
}

// Adds at the tail, so detection asks the formats in the order they were added.
void StreamByteBuffer::addFormat(std::unique_ptr<ByteStreamFormat> format) {
  ByteStreamFormat** link = &m_formats;
  while (*link) link = &(*link)->next;
  *link = format.release();
}

uint32_t StreamByteBuffer::available() const {
  return (m_firstLength - m_firstPosition) + (m_secondLength - m_secondPosition);
}

// Leaves the positions alone; n must not exceed available(). With 3 bytes left in the first
// segment, a peek of 5 takes 3 there and 2 from the second.
void StreamByteBuffer::peek(uint32_t n, uint8_t* destination) const {
  const uint32_t first = std::min(n, m_firstLength - m_firstPosition);
  if (first) std::memcpy(destination, m_firstData + m_firstPosition, first);
  if (n > first) std::memcpy(destination + first, m_secondData + m_secondPosition, n - first);
}

void StreamByteBuffer::consume(uint32_t n) {
  const uint32_t first = m_firstLength - m_firstPosition;
  if (first > n) {
    m_firstPosition += n;
  } else {
    m_firstLength = 0;
    m_firstPosition = 0;
    m_secondPosition += n - first;
  }
  m_totalConsumed += n;
}

void StreamByteBuffer::appendBytes(std::span<const uint8_t> bytes) {
  // m_busy turns away a nested call, for instance from the target while a message is being
  // delivered.
  if (m_formatError || m_busy) return;
  m_busy = true;
  if (!bytes.empty()) {
    // Borrowed from the caller for this call only; the pointer is cleared before returning.
    m_secondData = bytes.data();
    m_secondLength = uint32_t(bytes.size());
    m_secondPosition = 0;
  }
  while (readOne()) {
  }
  const uint32_t rest = available();
  std::unique_ptr<uint8_t[]> kept;
  if (rest != 0) {
    kept.reset(new (std::nothrow) uint8_t[rest]);
    // Without room for the rest it is lost, and reading cannot go on.
    if (kept) {
      peek(rest, kept.get());
    } else {
      m_formatError = true;
    }
  }
  // Replaced only after peek has copied the rest, because m_firstData may still point into the old
  // block.
  m_owned = std::move(kept);
  m_firstData = m_owned.get();
  m_firstLength = m_owned ? rest : 0;
  m_firstPosition = 0;
  m_secondData = nullptr;
  m_secondLength = 0;
  m_secondPosition = 0;
  m_busy = false;
}

bool StreamByteBuffer::readOne() {
  if (m_detecting) {
    bool undecided = false;
    for (ByteStreamFormat* format = m_formats; format; format = format->next) {
      bool decided = false;
      bool isFormat = false;
      format->readHeader(&decided, &isFormat);
      if (decided && isFormat) {
        m_current = format;
        m_detecting = false;
        break;
      }
      // One undecided format keeps detection open for the next append; the error is set only once
      // none is left undecided.
      if (!decided) undecided = true;
    }
    if (m_detecting) {
      if (!undecided) m_formatError = true;
      return false;
    }
  }
  if (!m_current) return false;
  TCMessage* message = m_current->readMessage();
  if (!message) {
    if (m_current->failed()) m_formatError = true;
    return false;
  }
  const uint32_t timestamp = message->timestamp();
  if (m_rebasePending) {
    // With a base of 5000 and a first timestamp of 20000 the offset is 15000, so a later 20040
    // becomes 5040.
    m_timestampOffset = timestamp - m_baseTime;
    m_rebasePending = false;
  }
  // The signed comparison clamps times before the offset to 0: 14990 with an offset of 15000 gives
  // -10, hence 0.
  const uint32_t adjusted = int32_t(timestamp - m_timestampOffset) > 0 ? timestamp - m_timestampOffset : 0;
  m_lastAdjustedTimestamp = adjusted;
  if (m_timestampOffset != 0) message->setTimestamp(adjusted);
  if (message->type() == kMessageVideo || message->type() == kMessageVideoFlagged) {
    if (message->length() > 0) m_lastVideoCodec = message->payload()[0] & 0x0F;
    m_lastVideoStreamId = message->streamId();
  }
  m_target.addAppendedMessage(message);
  return true;
}

void StreamByteBuffer::addEmptyAudio(bool discontinuity) {
  auto* audio = new TCMessage(0);
  audio->setType(kMessageAudio);
  audio->setTimestamp(m_lastAdjustedTimestamp);
  audio->setStreamId(m_target.appendedStreamId());
  if (discontinuity) audio->streamFlag = kMessageDiscontinuity;
  m_target.addAppendedMessage(audio);
}

void StreamByteBuffer::endSequence() {
  if (m_formatError) return;
  if (m_lastVideoCodec == kAvcCodec) {
    static constexpr uint8_t kEndOfSequence[6] = {0x17, 0x02, 0, 0, 0, 0};
    auto* end = new TCMessage(6);
    end->setType(kMessageVideo);
    end->setTimestamp(m_lastAdjustedTimestamp);
    end->setStreamId(m_lastVideoStreamId);
    end->appendPayload(kEndOfSequence, 6);
    m_target.addAppendedMessage(end);
  }
  addEmptyAudio(false);
  if (m_current) m_current->reset();
}

void StreamByteBuffer::resetSeek() {
  // A second reset with nothing consumed in between keeps the base already set.
  if (m_totalConsumed != 0) {
    m_rebasePending = true;
    m_baseTime = m_lastAdjustedTimestamp;
  }
  if (m_current) m_current->reset();
  // Bytes kept from before the seek belong to the old position.
  if (!m_busy) {
    m_owned.reset();
    m_firstData = nullptr;
    m_firstLength = 0;
    m_firstPosition = 0;
  }
  m_totalConsumed = 0;
  m_formatError = false;
  addEmptyAudio(true);
}

void StreamByteBuffer::resetBegin() {
  // Runs before m_current is cleared, so the old format is still reset.
  resetSeek();
  m_detecting = true;
  m_current = nullptr;
}

}  // namespace net
