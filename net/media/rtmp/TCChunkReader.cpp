// The chunk reader's state machine. Every field is read through the read
// function into its place; m_offset and m_remaining keep a partial field
// across calls, so any split of the incoming bytes gives the same messages.
#include "net/media/rtmp/TCChunkReader.h"

#include <algorithm>
#include <cstring>

#include "media/messages/TCMessage.h"

namespace net {

namespace {}  // namespace

// Assembles messages from a byte stream that may stop at any point, resuming where it left off on
// the next readMessage call. The handshake comes first, then a loop of states reads basic header,
// message header, extended timestamp and payload. Each chunk stream has a record holding its last
// header and its unfinished message, so chunks of different streams can interleave. Completed
// messages go to the caller, except those on chunk stream 2, which are acted on here and may raise
// events. m_bytesInProgress follows the capacity of unfinished messages.
TCChunkReader::TCChunkReader(TCChunkReadFunction read, void* readContext, TCChunkEventFunction event,
                             void* eventContext)
    : m_read(read),
      m_readContext(readContext),
      m_event(event),
      m_eventContext(eventContext),
      m_handshakeBuffer(new uint8_t[kHandshakePartSize]()) {}

TCChunkReader::~TCChunkReader() {
  m_read = nullptr;
  m_event = nullptr;
  while (TCChunkStream* record = m_streams) {
    // The head moves on before the delete, because the link lives in the record being freed.
    m_streams = record->next;
    delete record;
  }
  // Null once the handshake has completed, which delete[] accepts.
  delete[] m_handshakeBuffer;
}

void TCChunkReader::setClock(TCChunkClockFunction clock, void* context) {
  m_clock = clock;
  m_clockContext = context;
}

uint32_t TCChunkReader::now() const { return chunkClockNow(m_clock, m_clockContext); }

// True means the field is complete. An empty field completes without calling the read function,
// which is how an absent extended timestamp or a zero-length payload passes through its state.
// False is a partial read or a failure; a partial one resumes at m_offset.
bool TCChunkReader::readField(uint8_t* dest, int32_t* moreFlag) {
  if (m_remaining == 0) return true;
  int32_t got = m_read(m_readContext, dest + m_offset, m_remaining, moreFlag);
  // A count beyond what was asked for would push m_offset past the field, so it is an error, not
  // progress.
  if (got < 0 || got > m_remaining) {
    fail();
    return false;
  }
  // Handshake bytes pass through here as well, so they are part of the total that acknowledgements
  // report.
  m_received += uint32_t(got);
  m_offset += got;
  m_remaining -= got;
  return m_remaining == 0;
}

bool TCChunkReader::readHandshake(int32_t* moreFlag) {
  if (!m_versionRead) {
    m_offset = 0;
    m_remaining = 1;
    if (!readField(&m_version, moreFlag)) return false;
    m_versionRead = true;
    // The byte is compared as signed. 4 to 127 fail here, 3 continues, and 0x80 to 0xFF are
    // negative, so 0xFF counts as -1 and takes the old-version path below.
    if (int8_t(m_version) > 3) {
      fail();
      return false;
    }
    m_event(m_eventContext, kChunkEventVersion, nullptr, m_version);
    if (int8_t(m_version) <= 2) {
      // No S1 or S2 follows; the writer refuses the event and the transport
      // closes the connection.
      m_acknowledgementsOn = false;
      m_handshakeRemaining = 0;
      m_event(m_eventContext, kChunkEventOldVersion, nullptr, 0);
      return true;
    }
  }
  while (m_handshakeRemaining > 0) {
    // One counter covers both parts. With 2,072 bytes left the reader is in S1, 536 bytes short of
    // its end, and continues at offset 1,000.
    bool inS1 = m_handshakeRemaining > kHandshakePartSize;
    int32_t partLeft = inS1 ? m_handshakeRemaining - kHandshakePartSize : m_handshakeRemaining;
    // Holds while no byte of S1 has arrived, so the start time is renewed on each call until the
    // first one does.
    if (inS1 && partLeft == kHandshakePartSize) m_handshakeClock = now();
    m_offset = kHandshakePartSize - partLeft;
    m_remaining = partLeft;
    bool complete = readField(m_handshakeBuffer, moreFlag);
    // Updated before the completeness check, so the bytes of a partial read are not asked for
    // again.
    m_handshakeRemaining -= partLeft - m_remaining;
    if (!complete) return false;
    if (inS1) {
      m_handshakeClock = now() - m_handshakeClock;
      m_event(m_eventContext, kChunkEventS1, m_handshakeBuffer, m_handshakeClock);
    } else {
      m_event(m_eventContext, kChunkEventS2, m_handshakeBuffer, 0);
      // S2 was read over S1 in the same buffer, which is freed now. An event receiver that needs
      // either part later must copy it during the call.
      delete[] m_handshakeBuffer;
      m_handshakeBuffer = nullptr;
    }
  }
  m_offset = 0;
  m_remaining = 0;
  return true;
}

TCChunkStream* TCChunkReader::findOrCreate(uint32_t csid) {
  for (TCChunkStream* record = m_streams; record; record = record->next) {
    if (record->csid == csid) return record;
  }
  // A basic header can name tens of thousands of ids, and records last until the reader is
  // destroyed, so their number is capped. The caller treats null as a failure.
  if (m_records >= kMaxRecords) return nullptr;
  auto* record = new TCChunkStream;
  record->csid = csid;
  record->next = m_streams;
  m_streams = record;
  ++m_records;
  return record;
}

bool TCChunkReader::startMessage(TCChunkStream* record) {
  uint32_t length = record->headerLength();
  if (length > kMaxMessageLength) return false;
  // Starts with one chunk's worth instead of the announced length, so a large claim costs little
  // memory until bytes arrive.
  int32_t capacity = int32_t(std::min(length, m_chunkSize));
  if (m_bytesInProgress + capacity > kMaxBytesInProgress) return false;
  auto* message = new TCMessage(capacity);
  m_bytesInProgress += capacity;
  // Runs once per message, so continuation chunks do not advance the time. Format 0 has just reset
  // the sum to zero, making its value absolute: 1,000 gives 1,000, and a later delta of 20 gives
  // 1,020.
  record->timestamp += record->headerTimestamp();
  record->bytesDone = 0;
  record->message = message;
  message->setType(record->headerType());
  message->setTimestamp(record->timestamp);
  message->setStreamId(record->headerStreamId());
  message->setLengthField(length);
  return true;
}

bool TCChunkReader::growPayload(TCChunkStream* record, int64_t needed) {
  TCMessage* message = record->message;
  int64_t capacity = message->capacity();
  if (capacity >= needed) return true;
  // Doubles, but not beyond the announced length. For 1,000 bytes in chunks of 128 the capacity
  // goes 128, 256, 512, 1,000.
  int64_t grown = std::min<int64_t>(std::max<int64_t>(capacity * 2, needed), record->headerLength());
  if (grown < needed || m_bytesInProgress + grown - capacity > kMaxBytesInProgress) return false;
  if (!message->reserve(int32_t(grown))) return false;
  // Must match the change in capacity(), since that is the amount subtracted when the message is
  // finished or dropped.
  m_bytesInProgress += grown - capacity;
  return true;
}

// The record and its stored header stay, so later chunks with shortened headers can still be read.
// The stream's next chunk starts a new message.
void TCChunkReader::dropMessage(TCChunkStream* record) {
  if (!record->message) return;
  m_bytesInProgress -= record->message->capacity();
  delete record->message;
  record->message = nullptr;
  record->bytesDone = 0;
}

// Null means that more bytes are needed or that the reader has failed. A returned message has left
// its record and belongs to the caller.
TCMessage* TCChunkReader::readMessage(int32_t* moreFlag) {
  *moreFlag = 1;
  if (m_error) return nullptr;
  if (m_handshakeRemaining > 0 || !m_versionRead) {
    if (!readHandshake(moreFlag)) return nullptr;
  }
  while (!m_error) {
    switch (m_state) {
      case kBasicHeader: {
        if (m_current) {
          fail();
          return nullptr;
        }
        // The id formula below reads all three bytes, so a two-byte header needs the third to be
        // zero.
        std::memset(m_basicHeader, 0, sizeof m_basicHeader);
        m_offset = 0;
        m_remaining = 1;
        if (!readField(m_basicHeader, moreFlag)) return nullptr;
        uint8_t low = m_basicHeader[0] & 0x3F;
        // m_offset is 1 by now, so the extra bytes land behind the first one.
        m_remaining = low == 0 ? 1 : low == 1 ? 2 : 0;
        m_state = kBasicHeaderRest;
        break;
      }
      case kBasicHeaderRest: {
        if (!readField(m_basicHeader, moreFlag)) return nullptr;
        uint32_t csid = m_basicHeader[0] & 0x3F;
        // Bytes 0, 10 give 64 + 10 = 74; bytes 1, 10, 2 give 64 + 10 + 512 = 586.
        if (csid < 2) csid = m_basicHeader[1] + 64u + m_basicHeader[2] * 256u;
        TCChunkStream* record = findOrCreate(csid);
        if (!record) {
          fail();
          return nullptr;
        }
        int fmt = m_basicHeader[0] >> 6;
        if (fmt == 0) record->timestamp = 0;
        m_current = record;
        m_offset = 0;
        // Shorter formats overwrite just the front of the stored header; the fields they omit keep
        // their values from the stream's previous chunk.
        m_remaining = kChunkMessageHeaderLength[fmt];
        m_state = kMessageHeader;
        break;
      }
      case kMessageHeader:
        if (!readField(m_current->header, moreFlag)) return nullptr;
        // The extended timestamp is kept behind the 11 header bytes. Its presence is judged from
        // the stored header, so a chunk without header fields of its own follows the previous one.
        m_offset = 11;
        m_remaining = m_current->headerHasExtendedTimestamp() ? 4 : 0;
        m_state = kExtendedTimestamp;
        break;
      case kExtendedTimestamp: {
        if (!readField(m_current->header, moreFlag)) return nullptr;
        TCChunkStream* record = m_current;
        if (!record->message && !startMessage(record)) {
          fail();
          return nullptr;
        }
        // A later header may have announced a shorter length than the bytes
        // already assembled: the stream's bytes no longer make sense.
        uint32_t length = record->headerLength();
        if (length > kMaxMessageLength || uint32_t(record->bytesDone) > length) {
          fail();
          return nullptr;
        }
        m_offset = record->bytesDone;
        // The chunk ends at the chunk size or the message end, whichever is nearer: 1,000 bytes
        // with 896 done and a chunk size of 128 leaves 104.
        m_remaining = int32_t(std::min(length - uint32_t(record->bytesDone), m_chunkSize));
        if (!growPayload(record, int64_t(record->bytesDone) + m_remaining)) {
          fail();
          return nullptr;
        }
        m_state = kPayload;
        break;
      }
      case kPayload: {
        TCChunkStream* record = m_current;
        bool complete = readField(record->message->payload(), moreFlag);
        // Saved even for a partial read, so the record shows how much has arrived.
        record->bytesDone = m_offset;
        if (!complete) return nullptr;
        // The chunk is over even if its message is not, so the next basic header may name another
        // stream.
        m_current = nullptr;
        m_state = kBasicHeader;
        if (uint32_t(record->bytesDone) != record->headerLength()) break;
        TCMessage* message = record->message;
        // Set again because a later chunk's header may have changed the length since the message
        // was started.
        message->setLengthField(record->headerLength());
        m_bytesInProgress -= message->capacity();
        record->message = nullptr;
        record->bytesDone = 0;
        if (record->csid != 2) return message;
        handleControlMessage(message);
        break;
      }
    }
  }
  return nullptr;
}

void TCChunkReader::handleControlMessage(TCMessage* message) {
  uint32_t value = message->length() >= 4 ? readBigEndian32(message->payload()) : 0;
  // The remaining types, unknown ones included, must carry four bytes; otherwise a short message
  // would act as if its value were 0.
  bool needsValue = message->type() != kMessageAcknowledgement && message->type() != kMessageUserControl &&
                    message->type() != kMessageSetPeerBandwidth;
  if (needsValue && message->length() < 4) {
    fail();
    delete message;
    return;
  }
  switch (message->type()) {
    case kMessageSetChunkSize:
      // Zero or a size with the top bit set is no chunk size at all.
      if (value == 0 || value > 0x7FFFFFFF) {
        fail();
        break;
      }
      // Applies from the next chunk on, including further chunks of messages already begun on
      // other streams.
      m_chunkSize = value;
      break;
    case kMessageAbort:
      // The control message being handled has already been detached from its record, so an abort
      // naming id 2 does not free it.
      for (TCChunkStream* record = m_streams; record; record = record->next) {
        if (record->csid == value) dropMessage(record);
      }
      break;
    case kMessageAcknowledgement:
      m_event(m_eventContext, kChunkEventAcknowledgement, message, 0);
      break;
    case kMessageUserControl:
      m_event(m_eventContext, kChunkEventUserControl, message, 0);
      break;
    case kMessageWindowAcknowledgementSize:
      m_window = value;
      m_event(m_eventContext, kChunkEventWindowAckSize, nullptr, value);
      // A shift of 1 halves the window: with 2,500,000 announced, an acknowledgement goes out at
      // once if more than 1,250,000 bytes are unacknowledged.
      checkAcknowledgement(1);
      break;
    case kMessageSetPeerBandwidth:
      m_event(m_eventContext, kChunkEventSetPeerBandwidth, message, 0);
      break;
    default:
      fail();
      break;
  }
  delete message;
}

void TCChunkReader::checkAcknowledgement(uint32_t shift) {
  if (!m_acknowledgementsOn || m_error) return;
  // Shifting a 32-bit value by 32 or more is undefined in C++, so such a shift gives a threshold
  // of 0, where a single new byte is enough.
  uint32_t threshold = shift >= 32 ? 0 : m_window >> shift;
  // Counts wrap modulo 2^32, and so does the sequence number the server
  // compares against; the difference is taken modulo 2^32 as well.
  if (m_received - m_acknowledged <= threshold) return;
  m_acknowledged = m_received;
  auto* ack = new TCMessage(4);
  ack->setType(kMessageAcknowledgement);
  ack->setLength(4);
  // Carries the running total, not the bytes since the last acknowledgement.
  writeBigEndian32(ack->payload(), m_received);
  m_event(m_eventContext, kChunkEventAcknowledgementDue, ack, 0);
}

}  // namespace net
