// The TURN client's messages: building Allocate, Refresh and Send, walking
// the attributes of what the server answers, and the two timers.
#include "net/p2p/transport/SimpleTURNClient.h"

#include <netinet/in.h>

#include <cstring>

#include "net/p2p/transport/Instance.h"

namespace RTMFP {

namespace {

void putTurnU16(uint8_t* out, uint32_t value) {
  out[0] = uint8_t(value >> 8);
  out[1] = uint8_t(value);
}

// Builds on the 16 bit form, upper half first, so the result is big-endian whatever the host's
// byte order.
void putTurnU32(uint8_t* out, uint32_t value) {
  putTurnU16(out, value >> 16);
  putTurnU16(out + 2, value);
}

uint32_t readTurnU16(const uint8_t* in) { return uint32_t(in[0]) << 8 | in[1]; }

uint32_t readTurnU32(const uint8_t* in) { return readTurnU16(in) << 16 | readTurnU16(in + 2); }

// Rounds up to a multiple of 4: 0 stays 0, 5 becomes 8 and 8 stays 8.
uint32_t turnPadded(uint32_t length) { return (length + 3) & ~3u; }

// One attribute: header, value, zero padding to a multiple of 4.
bool appendTurnAttribute(RTMFPUtil::Data& message, uint16_t type, const void* value, uint32_t length) {
  // The header carries the length without padding. A value of 5 bytes is written as length 5
  // followed by 3 zeros, 12 bytes in all.
  uint8_t header[4];
  putTurnU16(header, type);
  putTurnU16(header + 2, length);
  static const uint8_t kZeros[3] = {0, 0, 0};
  return message.appendBytes(header, 4) && (length == 0 || message.appendBytes(value, length)) &&
         message.appendBytes(kZeros, turnPadded(length) - length);
}

// XOR-PEER-ADDRESS and XOR-RELAYED-ADDRESS: the port against the cookie's
// upper half, the address against the 4 or 16 bytes from the cookie on
// (cookie and transaction ID).
bool appendTurnXorAddress(RTMFPUtil::Data& message, const RTMFPUtil::Sockaddr& address) {
  // Points into the message being built, so beginMessage must have written the cookie and
  // transaction ID already. The value is finished before the append below, which may move the
  // buffer.
  const uint8_t* xorBytes = message.bytes() + 4;
  const uint32_t addressLength = address.addressLength();
  uint8_t value[20] = {};
  value[1] = address.family() == AF_INET6 ? 2 : 1;
  putTurnU16(value + 2, address.port() ^ (SimpleTURNClient::kMagicCookie >> 16));
  const uint8_t* bytes = address.addressBytes();
  for (uint32_t i = 0; i < addressLength; ++i) value[4 + i] = bytes[i] ^ xorBytes[i];
  return appendTurnAttribute(message, SimpleTURNClient::kAttrXorPeerAddress, value, 4 + addressLength);
}

// The address of an XOR attribute's value, or false for a short value or an
// unknown family.
bool readTurnXorAddress(const uint8_t* message, const uint8_t* value, uint32_t length,
                        RTMFPUtil::Sockaddr& out) {
  if (length < 4) return false;
  const uint8_t* xorBytes = message + 4;
  const uint16_t port = uint16_t(readTurnU16(value + 2) ^ (SimpleTURNClient::kMagicCookie >> 16));
  // Family 1 needs 4 bytes of header and 4 of address, family 2 needs 4 and 16. A longer value is
  // accepted and the excess ignored.
  if (value[1] == 1 && length >= 8) {
    sockaddr_in in4{};
    in4.sin_family = AF_INET;
    in4.sin_port = htons(port);
    auto* bytes = reinterpret_cast<uint8_t*>(&in4.sin_addr);
    for (int i = 0; i < 4; ++i) bytes[i] = value[4 + i] ^ xorBytes[i];
    return out.setSockaddr(reinterpret_cast<const sockaddr*>(&in4));
  }
  if (value[1] == 2 && length >= 20) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    in6.sin6_port = htons(port);
    for (int i = 0; i < 16; ++i) in6.sin6_addr.s6_addr[i] = value[4 + i] ^ xorBytes[i];
    return out.setSockaddr(reinterpret_cast<const sockaddr*>(&in6));
  }
  return false;
}

}  // namespace

// What one answer carried; a later attribute of a type replaces an earlier.
struct SimpleTURNClient::Answer {
  // Stays 0 if the answer has no lifetime; refreshDelay then gives 1000, a refresh after one
  // second.
  uint32_t lifetime = 0;
  uint32_t errorCode = 0;
  bool hasPeer = false;
  bool hasRelayed = false;
  // Points into the received message, so it is valid only while receive is handling that message.
  const uint8_t* data = nullptr;
  uint32_t dataLength = 0;
  RTMFPUtil::Sockaddr peer;
  RTMFPUtil::Sockaddr relayed;
};

void ITURNClientAdapter::onTURNReceive(SimpleTURNClient* client, void*, const uint8_t* bytes, uint32_t length,
                                       const struct sockaddr* source, uint32_t sourceLength,
                                       int32_t interfaceId) {
  client->endpoint()->onReceivePacket(bytes, length, source, sourceLength, interfaceId);
}

SimpleTURNClient::SimpleTURNClient(Instance* endpoint, ITURNClientAdapter* adapter, void* context)
    : m_endpoint(endpoint), m_adapter(adapter), m_context(context) {
  PLUMO_CHECK(endpoint && adapter);
  uint8_t start[8] = {};
  endpoint->cryptoAdapter()->generateRandomBytes(start, sizeof start);
  // Packs the 8 random bytes into the starting transaction number, the first byte ending up
  // highest; beginMessage counts up from there.
  for (uint8_t byte : start) m_nextTransaction = m_nextTransaction << 8 | byte;
}

SimpleTURNClient::~SimpleTURNClient() {
  dropTimer(m_requestTimer);
  dropTimer(m_answerTimer);
  RTMFPUtil::releaseObject(m_server);
  RTMFPUtil::releaseObject(m_relayed);
  RTMFPUtil::releaseObject(m_software);
}

// The old text is dropped before the new one is checked, so a text that is too long returns false
// and leaves none set. Null just clears it.
bool SimpleTURNClient::setSoftware(const char* text) {
  RTMFPUtil::releaseObject(m_software);
  m_software = nullptr;
  if (!text) return true;
  const size_t length = strlen(text);
  if (length > kMaxSoftwareLength) return false;
  m_software = new RTMFPUtil::Data(text, uint32_t(length), 0);
  return true;
}

bool SimpleTURNClient::start(const struct sockaddr* server, int family) {
  if (m_closed || (family != AF_INET && family != AF_INET6)) return false;
  // Must come before m_server is replaced: ending a live allocation sends a Refresh, and that has
  // to reach the old server. With a null server, stopping is all that is done.
  stopAllocation();
  if (!server) return true;
  auto* address = new RTMFPUtil::Sockaddr();
  if (!address->setSockaddr(server)) {
    address->release();
    return false;
  }
  RTMFPUtil::releaseObject(m_server);
  m_server = address;
  m_serverFamily = family;
  // The first request goes out from the timer and not from this call. The extra reference taken
  // below is the one dropTimer gives back.
  m_requestTimer = m_endpoint->setTimer(0, kRequestInterval, onRequestTimer, this, false);
  if (m_requestTimer) m_requestTimer->retain();
  return m_requestTimer != nullptr;
}

void SimpleTURNClient::close() {
  stopAllocation();
  m_closed = true;
}

bool SimpleTURNClient::getRelayedAddress(struct sockaddr_storage* address, uint32_t* length) const {
  if (!m_relayed || !address || !length) return false;
  *length = m_relayed->sockaddrLength();
  memcpy(address, m_relayed->getSockaddr(), *length);
  return true;
}

// Refreshes after seven eighths of the lifetime plus a second, in milliseconds: 600 gives 525 + 1,
// so 526000. Above 3600 the result stays at the value for 3600, 3150 + 1 seconds. The 64 bit
// product keeps the multiplication from overflowing.
uint32_t SimpleTURNClient::refreshDelay(uint32_t lifetimeSeconds) {
  if (lifetimeSeconds > 3600) return 3151000;
  return (uint32_t(uint64_t(7) * lifetimeSeconds / 8) + 1) * 1000;
}

// --- Building and sending.

void SimpleTURNClient::beginMessage(RTMFPUtil::Data& message, uint16_t type) {
  // The 12 byte transaction ID is made from a 64 bit number by writing its upper half twice and
  // then its lower half. isLastRequest builds the same pattern, so the two must change together.
  const uint64_t number = m_nextTransaction++;
  uint8_t header[kHeaderLength];
  putTurnU16(header, type);
  // Zero for now; finishMessage writes the real length once the attributes are in.
  putTurnU16(header + 2, 0);
  putTurnU32(header + 4, kMagicCookie);
  putTurnU32(header + 8, uint32_t(number >> 32));
  putTurnU32(header + 12, uint32_t(number >> 32));
  putTurnU32(header + 16, uint32_t(number));
  message.appendBytes(header, kHeaderLength);
}

bool SimpleTURNClient::finishMessage(RTMFPUtil::Data& message) {
  const uint32_t total = message.length();
  if (total < kHeaderLength || total > kMaxMessageLength || total % 4 != 0) return false;
  // The top two bits of a STUN message type must be zero, which sets these messages apart from
  // other traffic on the same socket.
  if (readTurnU16(message.bytes()) > 0x3fff) return false;
  putTurnU16(message.bytes() + 2, total - kHeaderLength);
  return true;
}

void SimpleTURNClient::sendToServer(const RTMFPUtil::Data& message) {
  m_adapter->sendToTURNServer(this, m_context, message.bytes(), message.length(), m_server->getSockaddr(),
                              m_server->sockaddrLength());
}

void SimpleTURNClient::sendRequest() {
  // Started only if none is running, so repeated requests share one deadline, counted from the
  // first of them that went unanswered.
  if (!m_answerTimer) {
    m_answerTimer = m_endpoint->setTimer(kAnswerDeadline, 0, onAnswerDeadline, this, false);
    if (m_answerTimer) m_answerTimer->retain();
  }
  RTMFPUtil::Data message;
  static const uint8_t kUdpTransport[4] = {17, 0, 0, 0};
  static const uint8_t kIPv6Family[4] = {2, 0, 0, 0};
  // Read before beginMessage, which advances the counter. It becomes m_lastRequest only once the
  // message is complete, so a failed build does not disturb the matching of answers.
  const uint64_t number = m_nextTransaction;
  // The same timer drives both: it asks for an allocation until there is one and refreshes it from
  // then on.
  beginMessage(message, m_allocated ? kRefreshRequest : kAllocateRequest);
  bool built = true;
  if (!m_allocated) {
    built = appendTurnAttribute(message, kAttrRequestedTransport, kUdpTransport, 4) &&
            (m_serverFamily != AF_INET6 ||
             appendTurnAttribute(message, kAttrRequestedAddressFamily, kIPv6Family, 4)) &&
            (!m_software ||
             appendTurnAttribute(message, kAttrSoftware, m_software->bytes(), m_software->length()));
  }
  if (!built || !finishMessage(message)) return;
  m_lastRequest = number;
  m_requestSent = true;
  sendToServer(message);
}

bool SimpleTURNClient::sendToPeer(const uint8_t* bytes, uint32_t length, const struct sockaddr* peer) {
  // Peers can be reached only through an allocation. Null bytes are accepted for an empty datagram
  // and for nothing else.
  if (!m_allocated || (!bytes && length != 0) || length >= kMaxPeerDatagram) return false;
  RTMFPUtil::Sockaddr address;
  if (!address.setSockaddr(peer)) return false;
  RTMFPUtil::Data message;
  beginMessage(message, kSendIndication);
  if (!appendTurnXorAddress(message, address) || !appendTurnAttribute(message, kAttrData, bytes, length) ||
      !finishMessage(message))
    return false;
  sendToServer(message);
  return true;
}

// --- Timers and the allocation's end.

void SimpleTURNClient::dropTimer(RTMFPUtil::CallbackTimer*& timer) {
  // The member is cleared before the timer is cancelled, so the client no longer refers to it by
  // then. Null is accepted.
  RTMFPUtil::CallbackTimer* going = timer;
  timer = nullptr;
  if (!going) return;
  going->cancel();
  going->release();
}

// Ends both timers and forgets the relayed address. If an allocation exists, it also asks the
// server to free it with a Refresh of lifetime zero; the answer is not waited for, because receive
// ignores messages without a request timer.
void SimpleTURNClient::stopAllocation() {
  dropTimer(m_requestTimer);
  dropTimer(m_answerTimer);
  RTMFPUtil::releaseObject(m_relayed);
  m_relayed = nullptr;
  if (!m_allocated) return;
  m_allocated = false;
  static const uint8_t kZeroLifetime[4] = {0, 0, 0, 0};
  RTMFPUtil::Data message;
  const uint64_t number = m_nextTransaction;
  beginMessage(message, kRefreshRequest);
  if (!appendTurnAttribute(message, kAttrLifetime, kZeroLifetime, 4) || !finishMessage(message)) return;
  m_lastRequest = number;
  sendToServer(message);
}

void SimpleTURNClient::onRequestTimer(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  static_cast<SimpleTURNClient*>(user)->sendRequest();
}

void SimpleTURNClient::onAnswerDeadline(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  auto* self = static_cast<SimpleTURNClient*>(user);
  // The adapter may let go of the client in its callback; this reference keeps it alive until the
  // method is done.
  self->retain();
  // Cleared first so that stopAllocation only tidies up and sends no Refresh to a server that did
  // not answer.
  self->m_allocated = false;
  self->stopAllocation();
  self->m_adapter->onTURNAllocationFailed(self, self->m_context);
  self->release();
}

// Moves the next request to the refresh time and ends the answer deadline, as the server has just
// answered.
void SimpleTURNClient::reschedule(uint32_t lifetimeSeconds) {
  if (m_requestTimer) m_requestTimer->setFireTime(m_endpoint->now() + refreshDelay(lifetimeSeconds));
  dropTimer(m_answerTimer);
}

// --- Receiving.

bool SimpleTURNClient::isLastRequest(const uint8_t* message) const {
  // Before the first request m_lastRequest stands for nothing that was sent, so no answer may
  // match it.
  if (!m_requestSent) return false;
  uint8_t expected[12];
  putTurnU32(expected, uint32_t(m_lastRequest >> 32));
  putTurnU32(expected + 4, uint32_t(m_lastRequest >> 32));
  putTurnU32(expected + 8, uint32_t(m_lastRequest));
  return memcmp(message + 8, expected, sizeof expected) == 0;
}

bool SimpleTURNClient::parseAnswer(const uint8_t* message, uint32_t end, Answer& answer) const {
  uint32_t at = kHeaderLength;
  // The padded length is checked against the rest before the value is read, so at does not pass
  // end and the unsigned subtraction does not wrap. Up to 3 bytes left at the end are ignored.
  while (end - at >= 4) {
    const uint32_t type = readTurnU16(message + at);
    const uint32_t length = readTurnU16(message + at + 2);
    if (turnPadded(length) > end - at - 4) return false;
    const uint8_t* value = message + at + 4;
    switch (type) {
      case kAttrLifetime:
        if (length >= 4) answer.lifetime = readTurnU32(value);
        break;
      case kAttrErrorCode:
        // The hundreds are in the low three bits of the third byte and the remainder in the
        // fourth: 4 and 37 give 437.
        if (length >= 4) answer.errorCode = (value[2] & 7) * 100 + value[3];
        break;
      case kAttrXorPeerAddress:
        answer.hasPeer = readTurnXorAddress(message, value, length, answer.peer);
        break;
      case kAttrXorRelayedAddress:
        answer.hasRelayed = readTurnXorAddress(message, value, length, answer.relayed);
        break;
      case kAttrData:
        answer.data = value;
        answer.dataLength = length;
        break;
      default:
        break;
    }
    at += 4 + turnPadded(length);
  }
  return true;
}

void SimpleTURNClient::receive(const uint8_t* bytes, uint32_t length, const struct sockaddr* source,
                               uint32_t sourceLength, int32_t interfaceId) {
  // The type's top bits, the length's multiple of 4 and the cookie together tell STUN from other
  // traffic. What fails the test goes to the adapter unchanged, even after close.
  const bool isStun = bytes && length >= kHeaderLength && bytes[0] < 0x40 &&
                      readTurnU16(bytes + 2) % 4 == 0 && readTurnU32(bytes + 4) == kMagicCookie;
  if (!isStun) {
    m_adapter->onTURNReceive(this, m_context, bytes, length, source, sourceLength, interfaceId);
    return;
  }
  const uint32_t end = kHeaderLength + readTurnU16(bytes + 2);
  // Without a request timer the client is stopped, and late answers have nothing to act on. Bytes
  // beyond the stated length are tolerated, a message cut short is not.
  if (m_closed || !m_requestTimer || length < end) return;
  Answer answer;
  // An error answer does not end the attempt; requests go on until the answer deadline reports the
  // failure.
  if (!parseAnswer(bytes, end, answer) || answer.errorCode != 0) return;
  switch (readTurnU16(bytes)) {
    case kAllocateSuccess: {
      if (!isLastRequest(bytes)) return;
      retain();
      // A repeated success for an existing allocation skips the callback and just renews the
      // schedule.
      if (!m_allocated) {
        m_allocated = true;
        RTMFPUtil::releaseObject(m_relayed);
        m_relayed = nullptr;
        if (answer.hasRelayed) {
          m_relayed = new RTMFPUtil::Sockaddr();
          m_relayed->copyFrom(&answer.relayed);
        }
        dropTimer(m_answerTimer);
        m_adapter->onTURNAllocated(this, m_context);
      }
      // Asked again because the adapter may have stopped or closed the client in onTURNAllocated;
      // the references around this keep the object valid even if it was let go there.
      if (m_allocated) reschedule(answer.lifetime);
      release();
      return;
    }
    case kRefreshSuccess:
      if (isLastRequest(bytes) && m_allocated) reschedule(answer.lifetime);
      return;
    case kDataIndication:
      // Unlike the two successes this is not matched against a request, since the server sends it
      // unasked. The peer's address is passed as the source, so the receiver sees the datagram as
      // if it had come directly.
      if (answer.hasPeer && answer.data)
        m_adapter->onTURNReceive(this, m_context, answer.data, answer.dataLength, answer.peer.getSockaddr(),
                                 answer.peer.sockaddrLength(), interfaceId);
      return;
    default:
      return;
  }
}

}  // namespace RTMFP
