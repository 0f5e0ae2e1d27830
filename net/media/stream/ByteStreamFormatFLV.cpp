// The FLV reader's header check, its resumable tag reading and the seek
// points it reports.
#include "net/media/stream/ByteStreamFormatFLV.h"

#include <algorithm>

#include "net/media/stream/StreamByteBuffer.h"

namespace net {

namespace {

constexpr uint32_t kPreviousTagSize = 4;
constexpr uint8_t kFlagVideo = 0x01;

// Most significant byte first: the three bytes 00 01 2C give 1 * 256 + 44 = 300.
uint32_t bigEndian(const uint8_t* bytes, int n) {
  uint32_t value = 0;
  for (int i = 0; i < n; ++i) value = value << 8 | bytes[i];
  return value;
}

}  // namespace

ByteStreamFormatFLV::ByteStreamFormatFLV(StreamByteBuffer& input, SeekPointListener* listener)
    : m_input(input), m_listener(listener) {}

ByteStreamFormatFLV::~ByteStreamFormatFLV() = default;

// With fewer than nine bytes the answer stays undecided, and a wrong signature is decided at once;
// either way nothing is consumed, so the bytes remain for another look. Either pointer may be
// null.
void ByteStreamFormatFLV::readHeader(bool* decided, bool* isFormat) {
  bool isDecided = false;
  bool isFlv = false;
  if (m_input.available() >= kFileHeaderSize) {
    uint8_t header[kFileHeaderSize];
    m_input.peek(kFileHeaderSize, header);
    isDecided = true;
    isFlv = header[0] == 'F' && header[1] == 'L' && header[2] == 'V';
    if (isFlv) {
      m_hasVideo = (header[4] & kFlagVideo) != 0;
      m_input.consume(kFileHeaderSize);
      // The header beyond its nine bytes, then the first previous-tag size.
      m_bytesToSkip = bigEndian(header + 5, 4) - (kFileHeaderSize - kPreviousTagSize);
    }
  }
  if (decided) *decided = isDecided;
  if (isFormat) *isFormat = isFlv;
}

TCMessage* ByteStreamFormatFLV::readMessage() {
  if (m_failed) return nullptr;
  if (m_bytesToSkip != 0) {
    if (m_input.available() < m_bytesToSkip) return nullptr;
    m_input.consume(m_bytesToSkip);
    m_bytesToSkip = 0;
  }
  // A pending tag has already had its header consumed, so a resumed call goes straight on to the
  // payload.
  if (!m_pending) {
    m_tagStartOffset = m_input.totalConsumed();
    if (m_input.available() < TCMessage::kHeaderSize) return nullptr;
    uint8_t header[TCMessage::kHeaderSize];
    m_input.peek(TCMessage::kHeaderSize, header);
    m_input.consume(TCMessage::kHeaderSize);
    m_pending = std::make_unique<TCMessage>(0);
    std::copy(header, header + TCMessage::kHeaderSize, m_pending->header());
    m_pendingSize = bigEndian(header + 1, 3);
    // The length field counts what arrived until the tag is whole.
    m_pending->setLengthField(0);
    m_payloadBytesRead = 0;
  }
  // An empty tag needs 0 bytes and so is returned in the same call as its header.
  const uint32_t need = m_pendingSize - m_payloadBytesRead;
  const uint32_t count = std::min(need, m_input.available());
  if (!takePayload(count)) {
    m_pending.reset();
    // The header and perhaps part of the payload are already consumed, so the input stands inside
    // a tag and reading on would take payload for a header.
    m_failed = true;
    return nullptr;
  }
  if (count < need) return nullptr;
  TCMessage* message = m_pending.release();
  m_payloadBytesRead = 0;
  // isSeekPoint runs first because it also records that the file has video, which must happen
  // without a listener too.
  if (isSeekPoint(*message) && m_listener)
    m_listener->reportSeekPoint(message->timestamp(), m_tagStartOffset);
  // Left to the next call, so a whole tag is returned without waiting for these four bytes.
  m_bytesToSkip = kPreviousTagSize;
  return message;
}

// The caller keeps count within both the available input and the rest of the tag.
bool ByteStreamFormatFLV::takePayload(uint32_t count) {
  if (count == 0) return true;
  const uint32_t length = m_payloadBytesRead + count;
  // For a 1000-byte tag, a capacity of 300 and a length of 350 grow to 600; from 600, a length of
  // 700 grows to 1000, not 1200.
  if (uint32_t(m_pending->capacity()) < length) {
    // Doubling keeps many small pieces linear, and the tag's size caps it.
    const uint32_t grown = std::min(m_pendingSize, std::max(length, 2 * uint32_t(m_pending->capacity())));
    if (!m_pending->reserve(int32_t(grown))) return false;
  }
  m_input.peek(count, m_pending->payload() + m_payloadBytesRead);
  m_input.consume(count);
  m_payloadBytesRead = length;
  m_pending->setLengthField(length);
  return true;
}

bool ByteStreamFormatFLV::isSeekPoint(const TCMessage& message) {
  const uint8_t type = message.type();
  // A video tag overrides a file header without the video flag: from then on only key frames
  // count, such as a first byte of 0x17, whose high four bits are 1.
  if (!m_hasVideo) {
    if (type != kMessageVideo && type != kMessageVideoFlagged) return true;
    m_hasVideo = true;
  }
  return type == kMessageVideo && message.length() > 0 && (message.payload()[0] >> 4) == 1;
}

// m_hasVideo survives, and the size and read count need no clearing because the next tag header
// sets both.
void ByteStreamFormatFLV::reset() {
  m_pending.reset();
  m_bytesToSkip = 0;
  m_failed = false;
}

}  // namespace net
