// The endpoint's packet builder and chunk reader on its one packet buffer,
// and the reception of a datagram up to its session's packet handler.
//
// A packet is built at kPacketHeaderRoom in the buffer, so the header (flags,
// time stamp, echo) is written backwards in front of the chunks and the whole
// plain packet is handed to the cipher without a copy. A received packet is
// decrypted to offset 0; every length read from it is checked against its end.
#include <cstring>

#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/util/Sockaddr.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

// Builds one outgoing packet at a time in m_packet and reads incoming ones from the same buffer. A
// sender calls startPacket, then startChunk and the append methods for each chunk, then
// finishPacket, which adds the header, encrypts into m_datagram and scrambles the session ID, and
// last sendFinishedPacket. Incoming datagrams enter at onReceivePacket, which finds the session,
// decrypts with its key, has parsePlainPacket set the read range and calls the session, whose
// handler can draw chunks with readNextChunk. Since both directions share m_packet, building a
// packet overwrites received bytes that are still being read.
bool Instance::startPacket(uint32_t limit, bool startup) {
  m_length = 0;
  m_chunkStart = 0;
  m_open = true;
  m_echo = 0;
  m_flags = startup ? uint8_t(kFlagTimestamp | kModeStartup) : kFlagTimestamp;
  m_limit = startup ? kStartupPacketLimit : limit;
  // After the clamp, m_limit is the one bound that startChunk and appendBytes have to check.
  if (m_limit > kMaxPacketBody) m_limit = kMaxPacketBody;
  return true;
}

bool Instance::startChunk(uint32_t chunkType) {
  if (!m_open || chunkType > 0xFF || m_limit - m_length < kChunkHeaderLength || m_length > m_limit)
    return false;
  m_chunkStart = m_length;
  uint8_t* at = m_packet + kPacketHeaderRoom + m_length;
  at[0] = uint8_t(chunkType);
  at[1] = 0;
  at[2] = 0;
  m_length += kChunkHeaderLength;
  return true;
}

bool Instance::appendBytes(const void* bytes, uint32_t length) {
  // m_length stays at or below m_limit, so the subtraction can't wrap. A length of 0 passes even
  // with a null pointer.
  if (!m_open || (!bytes && length) || length > m_limit - m_length) return false;
  if (length) std::memcpy(m_packet + kPacketHeaderRoom + m_length, bytes, length);
  m_length += length;
  return true;
}

bool Instance::appendChunkBytes(const void* bytes, uint32_t length) {
  if (!appendBytes(bytes, length)) return false;
  // The header's length is rewritten after each append, so the chunk is complete at any point: 300
  // payload bytes give 0x01 and 0x2C. A refused append changes neither the payload nor the header.
  const uint32_t payload = chunkLength();
  uint8_t* header = m_packet + kPacketHeaderRoom + m_chunkStart;
  header[1] = uint8_t(payload >> 8);
  header[2] = uint8_t(payload);
  return true;
}

bool Instance::appendChunkVLU(uint64_t value) {
  uint8_t encoded[RTMFPUtil::kVluMaxLength];
  return appendChunkBytes(encoded, uint32_t(RTMFPUtil::vluEncode(value, encoded)));
}

// Drops the latest chunk, header included, and keeps the ones before it. With no chunk started
// since startPacket, it empties the body.
void Instance::abandonChunk() {
  if (m_open) m_length = m_chunkStart;
}

// Has to come after startPacket, which resets the flags and the echo, and before finishPacket,
// which writes them.
void Instance::setEcho(uint16_t echo) {
  m_flags |= kFlagTimestampEcho;
  m_echo = echo;
}

bool Instance::finishPacket(SessionKey* key, uint32_t sessionId) {
  if (!m_open) return false;
  uint32_t start = kPacketHeaderRoom;
  // Echo, time stamp and flags are written in that order, each in front of the last, so that they
  // read in the order parsePlainPacket expects. With both fields present, start ends 5 bytes
  // before kPacketHeaderRoom.
  if (m_flags & kFlagTimestampEcho) {
    start -= 2;
    m_packet[start] = uint8_t(m_echo >> 8);
    m_packet[start + 1] = uint8_t(m_echo);
  }
  if (m_flags & kFlagTimestamp) {
    const uint16_t stamp = timestampOf(now());
    start -= 2;
    m_packet[start] = uint8_t(stamp >> 8);
    m_packet[start + 1] = uint8_t(stamp);
  }
  m_packet[--start] = m_flags;
  // Closed before encryption, so even after a failure the next packet has to begin with
  // startPacket.
  m_open = false;

  uint32_t encrypted = 0;
  const uint32_t plainLength = kPacketHeaderRoom + m_length - start;
  if (!m_crypto->encryptPacket(key, m_packet + start, plainLength, m_datagram + kSessionIdFieldLength,
                               kEncryptedRoom, &encrypted) ||
      encrypted > kEncryptedRoom) {
    return false;
  }
  m_datagramLength = encrypted + kSessionIdFieldLength;
  // The scrambling reads kScrambleLength bytes; zeros after a short datagram keep leftovers of an
  // earlier one out of it. m_datagramLength doesn't count them.
  if (m_datagramLength < kScrambleLength) std::memset(m_datagram + m_datagramLength, 0, 8);
  const uint8_t id[4] = {uint8_t(sessionId), uint8_t(sessionId >> 8), uint8_t(sessionId >> 16),
                         uint8_t(sessionId >> 24)};
  std::memcpy(m_datagram, id, sizeof id);
  // The field over zeros unscrambles to the session ID scrambled with the
  // words after it.
  const uint32_t scrambled = unscrambleSessionId(m_datagram, kScrambleLength);
  for (uint32_t i = 0; i < 4; ++i) m_datagram[i] = uint8_t(scrambled >> (8 * i));
  return true;
}

bool Instance::sendFinishedPacket(const struct sockaddr* address, uint32_t addressLength,
                                  int32_t interfaceKind) {
  if (!m_platform->sendDatagram(m_datagram, m_datagramLength, address, addressLength, interfaceKind))
    return false;
  m_lastTransmission = now();
  return true;
}

const uint8_t* Instance::readNextChunk(uint8_t* type, uint32_t* length) {
  *type = 0;
  *length = 0;
  if (m_readPosition > m_readEnd || m_readEnd - m_readPosition < kChunkHeaderLength) return nullptr;
  const uint8_t* at = m_packet + m_readPosition;
  *type = at[0];
  *length = uint32_t(at[1]) << 8 | at[2];
  const uint32_t payload = m_readPosition + kChunkHeaderLength;
  // If 7 bytes follow the header, a stated length of 8 moves the reader to the end, so later calls
  // return null as well.
  if (*length > m_readEnd - payload) {
    m_readPosition = m_readEnd;
    return nullptr;
  }
  m_readPosition = payload + *length;
  return m_packet + payload;
}

bool Instance::parsePlainPacket(uint32_t length) {
  if (length == 0 || length > kPacketBufferSize) return false;
  uint32_t at = 0;
  m_receivedFlags = m_packet[at++];
  m_receivedTimestamp = 0;
  m_receivedEcho = 0;
  // A clear flag leaves the value 0, so only m_receivedFlags tells an absent field from a zero
  // one.
  if (m_receivedFlags & kFlagTimestamp) {
    if (length - at < 2) return false;
    m_receivedTimestamp = uint16_t(m_packet[at] << 8 | m_packet[at + 1]);
    at += 2;
  }
  if (m_receivedFlags & kFlagTimestampEcho) {
    if (length - at < 2) return false;
    m_receivedEcho = uint16_t(m_packet[at] << 8 | m_packet[at + 1]);
    at += 2;
  }
  m_bodyStart = at;
  m_readEnd = length;
  resetChunkReader();
  return true;
}

void Instance::onReceivePacket(const uint8_t* bytes, uint32_t length, const struct sockaddr* address,
                               uint32_t addressLength, int32_t interfaceId) {
  checkThread();
  if (!bytes || length < kMinimumDatagram) return;
  const uint32_t sessionId = unscrambleSessionId(bytes, length);
  ISession* session = sessionForID(sessionId);
  if (!session) return;
  RTMFPUtil::Sockaddr source;
  if (address && addressLength >= RTMFPUtil::systemSockaddrLength(address)) source.setSockaddr(address);
  // Held across the callbacks, during which the session's other references may go.
  session->retain();
  uint32_t plainLength = 0;
  // The session is looked up before decryption because it supplies the key. A failed decryption is
  // reported to it with the raw datagram; a packet that decrypts but has a truncated header is
  // dropped without a call.
  if (!m_crypto->decryptPacket(session->packetKey(sessionId, true), bytes + kSessionIdFieldLength,
                               length - kSessionIdFieldLength, m_packet, kPacketBufferSize, &plainLength) ||
      plainLength > kPacketBufferSize) {
    session->onUndecryptablePacket(&source, interfaceId, bytes, length);
  } else if (parsePlainPacket(plainLength)) {
    session->onPacket(&source, sessionId, interfaceId);
  }
  session->release();
}

}  // namespace RTMFP
