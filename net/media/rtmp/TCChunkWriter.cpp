// The chunk writer: handshake, scheduling, header compression and flow
// control. Each call of writeChunks completes at most one chunk, so a large
// message never holds back the other streams; a chunk the write function
// took only in part is continued, byte for byte, on the next call.
#include "net/media/rtmp/TCChunkWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "media/messages/TCMessage.h"

namespace net {

namespace {

constexpr uint32_t kControlCsid = 2;
constexpr uint32_t kExtendedMark = 0xFFFFFF;

}  // namespace

TCChunkWriter::TCChunkWriter(TCChunkWriteFunction write, void* writeContext, TCChunkClockFunction clock,
                             void* clockContext)
    : m_write(write), m_writeContext(writeContext), m_clock(clock), m_clockContext(clockContext) {
  // The first acknowledgement measures its elapsed time from here, since there is no earlier one.
  m_lastAckTime = now();
  m_controlStream = new TCChunkStream;
  // The csid must be set before addStream, which would otherwise number this stream from 3. The
  // list then owns it, and the destructor deletes it with the others.
  m_controlStream->csid = kControlCsid;
  m_controlStream->pull = &TCChunkWriter::pullControl;
  m_controlStream->pullContext = this;
  addStream(m_controlStream, kControlStreamWeight, 0);
}

TCChunkWriter::~TCChunkWriter() {
  platform::CriticalSectionScope scope(m_lock);
  reapClosedStreams();
  m_write = nullptr;
  while (TCChunkStream* stream = m_streams) {
    m_streams = stream->next;
    delete stream;
  }
  // Comes last because reaping may just have queued abort messages, which reset deletes with the
  // rest of both queues.
  reset();
}

uint32_t TCChunkWriter::now() const { return chunkClockNow(m_clock, m_clockContext); }

// The reported count is clamped, so a negative result means nothing taken and the offset cannot
// pass length. With nothing left to send it returns true without a write, which lets writeChunks
// pass over a header already sent and resume in the payload.
bool TCChunkWriter::offer(const uint8_t* bytes, int32_t length, int32_t* offset, int32_t* progressFlag) {
  if (*offset >= length) return true;
  *progressFlag = 1;
  int32_t taken = m_write(m_writeContext, bytes + *offset, length - *offset);
  taken = std::clamp(taken, 0, length - *offset);
  *offset += taken;
  m_bytesWritten += taken;
  return *offset == length;
}

bool TCChunkWriter::writeHandshake(int32_t* progressFlag) {
  if (m_handshakeState == kStart) {
    // Built once and kept until fully taken: a retry has to continue the same bytes, and a second
    // clock reading would change C1 halfway.
    if (m_c0c1.empty()) {
      // C0, then for versions above 2 C1: the clock, four zero bytes and a
      // filler in the even bytes from 8 on.
      m_c0c1.push_back(m_versionToSend);
      if (m_versionToSend > 2) {
        m_c0c1.resize(1 + kHandshakePartSize, 0);
        uint8_t* c1 = m_c0c1.data() + 1;
        uint32_t clock = now();
        writeBigEndian32(c1, clock);
        // A filler byte is 117 times the previous one plus 1, cut to 8 bits. A clock of 1000 has
        // the low byte 232, which gives 9 here and 30 at offset 10.
        c1[8] = uint8_t((clock & 0xFF) * 117 + 1);
        for (int32_t i = 10; i < kHandshakePartSize; i += 2) c1[i] = uint8_t(c1[i - 2] * 117 + 1);
      }
    }
    m_handshakeWritten = offer(m_c0c1.data(), int32_t(m_c0c1.size()), &m_c0c1Offset, progressFlag);
    if (!m_handshakeWritten) return false;
    std::vector<uint8_t>().swap(m_c0c1);
    m_handshakeState = kC2;
  }
  // C2 is made from S1, so the handshake waits here until makeC2 has filled it.
  if (m_c2.empty()) return false;
  if (!offer(m_c2.data(), int32_t(m_c2.size()), &m_c2Offset, progressFlag)) return false;
  std::vector<uint8_t>().swap(m_c2);
  m_handshakeState = kChunks;
  return true;
}

TCMessage* TCChunkWriter::writeChunks(int32_t* progressFlag) {
  platform::CriticalSectionScope scope(m_lock);
  *progressFlag = 0;
  if (m_handshakeState != kChunks) {
    writeHandshake(progressFlag);
    return nullptr;
  }
  if (!m_current) {
    // Tested only between chunks; one already started is continued regardless. The slack is ten
    // windows: at the initial values sending stops above 250,000 * 10 + 250,000 = 2,750,000 bytes.
    // A queued acknowledgement lifts the limit until it is written, so the control stream can
    // still get its turn.
    if (windowLimitOn && !m_ackPending && m_bytesWritten > int64_t(m_outWindow) * 10 + m_sendLimit) {
      return nullptr;
    }
    TCChunkStream* stream = pickStream();
    if (!stream) return nullptr;
    m_current = stream;
  }
  TCChunkStream* stream = m_current;
  if (!offer(m_chunkHeader, m_chunkHeaderLength, &m_chunkHeaderOffset, progressFlag)) return nullptr;
  if (!offer(stream->message->payload(), m_payloadEnd, &stream->bytesDone, progressFlag)) return nullptr;
  return finishChunk(stream);
}

TCMessage* TCChunkWriter::nextMessage() {
  platform::CriticalSectionScope scope(m_lock);
  // A current stream means writeChunks has a chunk under way, and its message must stay in place
  // until that chunk is finished.
  if (m_current) return nullptr;
  TCChunkStream* stream = pickStream();
  if (!stream) return nullptr;
  // pickStream built a chunk header for it; a whole message needs none.
  m_chunkHeaderLength = 0;
  m_chunkHeaderOffset = 0;
  stream->bytesDone = 0;
  TCMessage* message = std::exchange(stream->message, nullptr);
  // The stream id the pull named is the message's, whatever it carried.
  message->setStreamId(stream->pulledStreamId);
  return message;
}

// Picks the shortest header the peer can complete from the previous one. On a new stream, messages
// of equal type, length and stream id at 1000, 1020 and 1040 get fmt 0, then fmt 2 (delta 20
// against the stored 1000), then fmt 3 (delta 20 again). A chunk that continues a message is not
// fresh and takes fmt 3.
void TCChunkWriter::buildChunkHeader(TCChunkStream* stream, bool fresh) {
  TCMessage* message = stream->message;
  uint8_t* header = stream->header;
  int fmt = 3;
  if (fresh) {
    uint32_t timestamp = stream->pulledTimestamp;
    uint32_t previous = stream->timestamp;
    uint32_t value = timestamp;
    // A previous timestamp of 0 includes the stream that has sent nothing, so its first message
    // gets a full header. A timestamp that goes back needs one too, as a delta is unsigned.
    if (stream->pulledStreamId != stream->headerStreamId() || previous == 0 || timestamp < previous) {
      fmt = 0;
    } else {
      value = timestamp - previous;
      if (message->length() != stream->headerLength() || message->type() != stream->headerType()) {
        fmt = 1;
      } else if (value != stream->headerTimestamp()) {
        fmt = 2;
      }
    }
    if (fmt != 3) {
      // From 0xFFFFFF on, the value moves to the extended field. 0xFFFFFF itself must go there as
      // well, because in the short field it would be read as the mark.
      writeBigEndian24(header, std::min(value, kExtendedMark));
      writeBigEndian32(header + 11, value >= kExtendedMark ? value : 0);
    }
    if (fmt <= 1) {
      writeBigEndian24(header + 3, message->length());
      header[6] = message->type();
    }
    if (fmt == 0) {
      for (int i = 0; i < 4; ++i) header[7 + i] = uint8_t(stream->pulledStreamId >> (8 * i));
    }
  }
  uint8_t* out = m_chunkHeader;
  uint32_t csid = stream->csid;
  // Apart from the fmt bits, csid 70 is written as 0, 6 and csid 400 as 1, 80, 1 (336 is 1 * 256 +
  // 80). Three bytes here, 11 of message header and 4 of extended timestamp fill the 18 bytes of
  // m_chunkHeader.
  uint8_t top = uint8_t(fmt << 6);
  if (csid <= 63) {
    *out++ = uint8_t(top | csid);
  } else if (csid <= 319) {
    *out++ = top;
    *out++ = uint8_t(csid - 64);
  } else {
    *out++ = uint8_t(top | 1);
    *out++ = uint8_t((csid - 64) & 0xFF);
    *out++ = uint8_t((csid - 64) >> 8);
  }
  std::memcpy(out, header, kChunkMessageHeaderLength[fmt]);
  out += kChunkMessageHeaderLength[fmt];
  // Judged by the stored header, not by fmt, so fmt 3 chunks repeat the extended timestamp too.
  if (stream->headerHasExtendedTimestamp()) {
    std::memcpy(out, header + 11, 4);
    out += 4;
  }
  m_chunkHeaderLength = int32_t(out - m_chunkHeader);
  m_chunkHeaderOffset = 0;
  // The slice is fixed with the chunk size of this moment: 300 bytes at size 128 end at 128, 256
  // and 300.
  m_payloadEnd =
      stream->bytesDone + int32_t(std::min(message->length() - uint32_t(stream->bytesDone), m_chunkSize));
}

TCMessage* TCChunkWriter::finishChunk(TCChunkStream* stream) {
  // With no current stream the next call schedules anew, which lets other streams in between the
  // chunks of a long message.
  m_current = nullptr;
  TCMessage* message = stream->message;
  if (uint32_t(stream->bytesDone) < message->length()) {
    // Audio goes out in chunks of up to 1,024 bytes: cutting it finer costs
    // a header every 128 bytes on the stream that suffers most from delay.
    uint32_t wanted = std::min<uint32_t>(message->length(), 1024);
    // The comparison with the queued size keeps later chunks from queueing the same request while
    // the first one still waits.
    if (TCMessage::mediaKind(message->type()) == 0 && wanted > m_chunkSize && wanted > m_queuedChunkSize) {
      sendSetChunkSize(wanted);
    }
    return nullptr;
  }
  stream->timestamp = stream->pulledTimestamp;
  stream->message = nullptr;
  stream->bytesDone = 0;
  // Control messages are consumed here, so writeChunks returns null for them although bytes went
  // out.
  if (stream->csid != kControlCsid) return message;
  onControlMessageSent(message);
  return nullptr;
}

void TCChunkWriter::onControlMessageSent(TCMessage* message) {
  if (message->type() == kMessageSetChunkSize) {
    // The new size counts only once its announcement is fully written, because the peer reads
    // chunks of the old size until then. If a different size has been queued meanwhile,
    // m_queuedChunkSize keeps it.
    m_chunkSize = readBigEndian32(message->payload());
    if (m_queuedChunkSize == m_chunkSize) m_queuedChunkSize = 0;
  } else if (message->type() == kMessageAcknowledgement) {
    m_ackPending = false;
  }
  delete message;
}

// Counts and history are cleared together, since a stream's count must equal its entries in
// m_history. After a removal this also keeps old entries from being charged to a new stream that
// gets the same csid.
void TCChunkWriter::resetFairness() {
  for (TCChunkStream* stream = m_streams; stream; stream = stream->next) stream->chunksInWindow = 0;
  std::fill(std::begin(m_history), std::end(m_history), 0u);
  m_historyPosition = 0;
}

void TCChunkWriter::reapClosedStreams() {
  bool removed = false;
  for (TCChunkStream** link = &m_streams; *link;) {
    TCChunkStream* stream = *link;
    // The stream of a chunk under way stays until finishChunk has let go of it; deleting it now
    // would free the payload still being offered.
    if (!stream->closing || stream == m_current) {
      link = &stream->next;
      continue;
    }
    // The peer has seen part of the message: tell it to drop the rest.
    if (stream->message && stream->bytesDone > 0) queueValue(kMessageAbort, stream->csid);
    m_totalWeight -= stream->weight;
    *link = stream->next;
    delete stream;
    removed = true;
  }
  if (removed) resetFairness();
}

// m_history is a ring: once 100 chunks are recorded, the next one overwrites the oldest entry and
// lowers the count of the stream it named.
void TCChunkWriter::countChunk(TCChunkStream* stream) {
  ++stream->chunksInWindow;
  uint32_t overwritten = m_history[m_historyPosition];
  if (overwritten != 0) {
    for (TCChunkStream* s = m_streams; s; s = s->next) {
      if (s->csid == overwritten) {
        --s->chunksInWindow;
        break;
      }
    }
  }
  m_history[m_historyPosition] = stream->csid;
  m_historyPosition = (m_historyPosition + 1) % kHistorySize;
}

// The lowest score wins: recent chunks divided by the stream's share of the total weight. With a
// total of 1004, 2 chunks at weight 1 score 2008 and 3 chunks at weight 3 score 1004, so the
// second stream goes first. On a tie the lower csid wins, being earlier in the list.
TCChunkStream* TCChunkWriter::pickStream() {
  reapClosedStreams();
  for (TCChunkStream* stream = m_streams; stream; stream = stream->next) stream->skipped = false;
  for (;;) {
    TCChunkStream* best = nullptr;
    float bestScore = 0;
    for (TCChunkStream* stream = m_streams; stream; stream = stream->next) {
      if (stream->skipped) continue;
      float score = float(stream->chunksInWindow) / (float(stream->weight) / float(m_totalWeight));
      if (!best || score < bestScore) {
        best = stream;
        bestScore = score;
      }
    }
    if (!best) return nullptr;
    bool fresh = false;
    if (!best->message) {
      uint32_t streamId = 0;
      uint32_t timestamp = 0;
      best->message = best->pull(best->pullContext, best->pullArgument, &streamId, &timestamp);
      // An empty stream sits out the rest of this pass, so the loop ends at the latest when all
      // are skipped.
      if (!best->message) {
        best->markDrained();
        best->skipped = true;
        continue;
      }
      best->pulledStreamId = streamId;
      best->pulledTimestamp = timestamp - timestampBase;
      best->bytesDone = 0;
      fresh = true;
    }
    countChunk(best);
    buildChunkHeader(best, fresh);
    return best;
  }
}

void TCChunkWriter::addStream(TCChunkStream* stream, uint32_t weight, uint32_t pullArgument) {
  platform::CriticalSectionScope scope(m_lock);
  stream->weight = std::max<uint32_t>(weight, 1);
  stream->pullArgument = pullArgument;
  TCChunkStream** link = &m_streams;
  if (stream->csid != kControlCsid) {
    uint32_t csid = 3;
    // The list is sorted, so the first gap is the lowest free csid: with 2, 3, 4 and 6 listed, the
    // new stream gets 5 and is linked before 6. A closed stream keeps its csid until it is reaped.
    while (*link && (*link)->csid <= csid) {
      if ((*link)->csid == csid) ++csid;
      link = &(*link)->next;
    }
    stream->csid = csid;
  }
  stream->next = *link;
  *link = stream;
  m_totalWeight += stream->weight;
  // Without this a newcomer with a count of 0 would win turn after turn until it caught up with
  // the older streams.
  resetFairness();
}

// Only marks the stream, so the call is allowed while its chunk is half written. The caller must
// not use the pointer afterwards, as the next scheduling pass may delete it.
void TCChunkWriter::closeStream(TCChunkStream* stream) {
  platform::CriticalSectionScope scope(m_lock);
  stream->closing = true;
}

void TCChunkWriter::queueControl(TCMessage** queue, uint8_t type, const uint8_t* bytes, int32_t length) {
  auto* message = new TCMessage(length);
  message->setType(type);
  message->setStreamId(0);
  message->setTimestamp(0);
  message->appendPayload(bytes, length);
  platform::CriticalSectionScope scope(m_lock);
  TCMessageQueue::appendBounded(queue, message, -1, 0);
}

void TCChunkWriter::queueValue(uint8_t type, uint32_t value) {
  uint8_t bytes[4];
  writeBigEndian32(bytes, value);
  queueControl(&m_controlQueue, type, bytes, 4);
}

void TCChunkWriter::sendSetChunkSize(uint32_t size) {
  platform::CriticalSectionScope scope(m_lock);
  // Recorded under the same lock as the queueing, so finishChunk sees both or neither. m_chunkSize
  // stays as it is until the message is out.
  m_queuedChunkSize = size;
  queueValue(kMessageSetChunkSize, size);
}

void TCChunkWriter::sendWindowAckSize(uint32_t size) { queueValue(kMessageWindowAcknowledgementSize, size); }

void TCChunkWriter::sendUserControl(const uint8_t* bytes, int32_t length) {
  queueControl(&m_userControlQueue, kMessageUserControl, bytes, length);
}

// Runs inside pickStream with the lock already held, which works because the lock is recursive.
// User control messages get a turn only when the other control queue is empty.
TCMessage* TCChunkWriter::pullControl(void* context, uint32_t, uint32_t* streamId, uint32_t* timestamp) {
  auto* self = static_cast<TCChunkWriter*>(context);
  platform::CriticalSectionScope scope(self->m_lock);
  TCMessage* message = TCMessageQueue::popFirst(&self->m_controlQueue, false);
  if (!message) message = TCMessageQueue::popFirst(&self->m_userControlQueue, false);
  if (!message) return nullptr;
  *streamId = message->streamId();
  *timestamp = message->timestamp();
  return message;
}

void TCChunkWriter::reset() {
  platform::CriticalSectionScope scope(m_lock);
  m_current = nullptr;
  m_chunkHeaderLength = m_chunkHeaderOffset = m_payloadEnd = 0;
  m_queuedChunkSize = 0;
  TCMessageQueue::deleteAll(&m_controlQueue);
  TCMessageQueue::deleteAll(&m_userControlQueue);
  resetFairness();
}

// What the argument points to depends on the code: a message for the acknowledgement and bandwidth
// events, raw bytes for S1 and S2. The cast pointer is therefore used only in the message cases.
// An acknowledgement that is due passes into the control queue; the other messages are only read.
bool TCChunkWriter::handleEvent(int32_t code, void* argument, uint32_t value) {
  auto* message = static_cast<TCMessage*>(argument);
  switch (code) {
    case kChunkEventAcknowledgementDue: {
      message->setType(kMessageAcknowledgement);
      platform::CriticalSectionScope scope(m_lock);
      TCMessageQueue::appendBounded(&m_controlQueue, message, -1, 0);
      m_ackPending = true;
      return true;
    }
    case kChunkEventAcknowledgement:
      if (message->length() < 4) return false;
      onAcknowledgement(readBigEndian32(message->payload()));
      return true;
    case kChunkEventVersion:
      // Compared as a signed byte: 3 is accepted, while 200 becomes -56 and is refused.
      return int8_t(value) > 2;
    case kChunkEventS1:
      makeC2(static_cast<const uint8_t*>(argument), value);
      return true;
    case kChunkEventS2:
      onHandshakeS2(static_cast<const uint8_t*>(argument));
      return true;
    case kChunkEventSetPeerBandwidth:
      if (message->length() < 5) return false;
      onSetPeerBandwidth(int32_t(readBigEndian32(message->payload())), message->payload()[4]);
      return true;
    case kChunkEventWindowAckSize:
      m_peerAckWindow = value;
      return true;
    default:
      return false;
  }
}

void TCChunkWriter::makeC2(const uint8_t* s1, uint32_t elapsedMilliseconds) {
  platform::CriticalSectionScope scope(m_lock);
  // A second S1 is ignored, because C2 may already be partly written and its bytes must not
  // change.
  if (!m_c2.empty() || m_handshakeState == kChunks) return;
  m_c2.assign(s1, s1 + kHandshakePartSize);
  writeBigEndian32(m_c2.data() + 4, elapsedMilliseconds);
  m_c2Offset = 0;
}

void TCChunkWriter::onHandshakeS2(const uint8_t* s2) {
  platform::CriticalSectionScope scope(m_lock);
  uint32_t t1 = readBigEndian32(s2);
  uint32_t t2 = readBigEndian32(s2 + 4);
  // S2 returns the clock sent in C1 and the peer's own delay, and what remains of the elapsed time
  // is the round trip. A t2 of 8 gives a rate of 192,000 bytes per second; with a round trip of 40
  // the estimate is 10 * 192 + 192,000 = 193,920.
  m_roundTrip = now() - t1 - t2;
  uint64_t rate = t2 == 0 ? 128000000 : uint64_t(1536.0 / t2 * 1000.0);
  uint64_t estimate = uint64_t(m_roundTrip / 4) * (rate / 1000) + rate;
  m_bandwidthEstimate = uint32_t(std::clamp<uint64_t>(estimate, 1000, UINT32_MAX));
}

void TCChunkWriter::onAcknowledgement(uint32_t sequence) {
  platform::CriticalSectionScope scope(m_lock);
  int64_t sent = m_bytesWritten - m_writtenAtLastAck;
  m_writtenAtLastAck = m_bytesWritten;
  uint32_t previous = m_lastAck;
  m_lastAck = sequence;
  if (previous > sequence) {
    // The server's 32-bit counter wrapped: count from the wrap on.
    m_bytesWritten -= previous;
    m_writtenAtLastAck -= previous;
    m_sendLimit = 0;
  }
  int64_t outWindow = m_outWindow;
  // Room is the window less the unacknowledged bytes, and the budget allows one window per second.
  // Take a window of 250,000, 400,000 bytes written, 380,000 acknowledged and 150,000 sent in 500
  // ms: room is 230,000, budget 125,000 and excess 25,000. The allowance is the larger of 225,000
  // and 105,001, so the limit becomes 625,000.
  int64_t room = outWindow - (m_bytesWritten - int64_t(sequence));
  uint32_t time = now();
  uint32_t elapsed = time - m_lastAckTime;
  m_lastAckTime = time;
  int64_t budget = int64_t(uint64_t(elapsed) * m_outWindow / 1000);
  int64_t excess = sent > budget ? sent - budget : 0;
  int64_t allowance = room < 0 ? 0 : std::max(outWindow - excess, room - outWindow / 2 + 1);
  m_sendLimit = allowance + m_bytesWritten;
}

void TCChunkWriter::onSetPeerBandwidth(int32_t window, uint8_t limitType) {
  // A size with its top bit set arrives as a negative number and is ignored like zero.
  if (window <= 0) return;
  uint32_t size = uint32_t(std::max(window, 1000));
  platform::CriticalSectionScope scope(m_lock);
  // Type 0 is a hard limit, type 1 a soft one; type 2 counts as hard after a hard limit and is
  // ignored after a soft one.
  bool hard = limitType == 0 || (limitType == 2 && m_lastLimitWasHard);
  if (limitType > 2 || (limitType == 2 && !hard)) return;
  if (limitType != 2) {
    m_lastPeerWindow = size;
    m_lastLimitWasHard = hard;
  }
  const uint32_t previous = m_outWindow;
  // A soft limit can only lower the window: at 250,000 a soft 500,000 changes nothing, while a
  // hard 500,000 is taken.
  if (!hard && size >= previous) return;
  m_outWindow = size;
  if (size == previous) return;
  m_sendLimit += size;
  sendWindowAckSize(size);
}

}  // namespace net
