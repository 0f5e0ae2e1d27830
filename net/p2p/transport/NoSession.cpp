// The session-less handler's packet reading (the handshake chunks, each
// checked against its chunk's end) and its output queue.
#include "net/p2p/transport/NoSession.h"

#include <netinet/in.h>

#include <cstring>

#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/PacketFormat.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

// Carries handshake chunks in both directions without an established session, by default under the
// endpoint's handshake key. onPacket splits an incoming startup packet into chunks, and a parser
// for each known type checks the fields and calls the Instance. Outgoing chunks enter through
// sendChunk, wait in m_queue as NoSessionItem objects and leave one per transmit call, with
// sendItem building the packet. An item may name an owner session, which then supplies the key and
// fills the packet header in place of this object.
NoSession::NoSession(Instance* instance)
    : ISession(instance), m_queue(RTMFPUtil::retainObject, RTMFPUtil::releaseObject) {}

NoSession::~NoSession() { m_queue.removeAll(); }

SessionKey* NoSession::packetKey(uint32_t, bool) { return instance()->handshakeKey(); }

void NoSession::onPacket(const RTMFPUtil::Sockaddr* source, uint32_t, int32_t interfaceId) {
  Instance* endpoint = instance();
  // A packet in any other mode is ignored as a whole.
  if ((endpoint->receivedFlags() & kFlagModeMask) != kModeStartup) return;
  uint8_t type = 0;
  uint32_t length = 0;
  while (const uint8_t* payload = endpoint->readNextChunk(&type, &length)) {
    const HandshakeChunk chunk{payload, payload + length, source, interfaceId};
    // A handler that returns false ends the packet, and the chunks after it are not read.
    if (!handleChunk(type, chunk)) return;
  }
}

bool NoSession::handleChunk(uint8_t type, const HandshakeChunk& chunk) {
  switch (type) {
    case kChunkIHello:
      return onIHelloChunk(chunk);
    case kChunkIIKeying:
      return onIIKeyingChunk(chunk);
    case kChunkRHello:
      return onRHelloChunk(chunk);
    case kChunkRedirect:
      return onRedirectChunk(chunk);
    // Unknown types count as handled, so the chunks behind them are still read.
    default:
      return true;
  }
}

// A VLU count and that many bytes; false when either runs past the end.
bool NoSession::readCounted(const uint8_t*& at, const uint8_t* end, const uint8_t** bytes, uint32_t* length) {
  const int used = RTMFPUtil::vluDecodeCount(at, length, end);
  if (used <= 0) return false;
  *bytes = at + used;
  // Moves past the count and its bytes, so that calls can be chained: for 03 61 62 63, used is 1,
  // *length is 3 and at advances by 4. On failure at stays where it was.
  at += used + *length;
  return true;
}

bool NoSession::onIHelloChunk(const HandshakeChunk& chunk) {
  const uint8_t* at = chunk.begin;
  const uint8_t* discriminator = nullptr;
  uint32_t discriminatorLength = 0;
  if (!readCounted(at, chunk.end, &discriminator, &discriminatorLength)) return false;
  // Whatever follows the discriminator is passed on as one block, which may be empty.
  return instance()->onIHello(discriminator, discriminatorLength, at, uint32_t(chunk.end - at), chunk.source,
                              chunk.interfaceId, false);
}

bool NoSession::onIIKeyingChunk(const HandshakeChunk& chunk) {
  const uint32_t length = uint32_t(chunk.end - chunk.begin);
  // Four ID bytes are read below, so anything shorter is refused first.
  if (length <= 3) return false;
  const uint8_t* at = chunk.begin;
  // Least significant byte first, the order finishPacket uses for the session ID: 01 02 00 00
  // gives 0x0201.
  const uint32_t initiatorSessionId =
      uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
  if (initiatorSessionId == 0) return false;
  at += 4;
  const uint8_t* fields[3] = {};
  uint32_t lengths[3] = {};
  // The three fields lie back to back, and one that overruns the chunk rejects it before the
  // Instance is called.
  for (uint32_t i = 0; i < 3; ++i) {
    if (!readCounted(at, chunk.end, &fields[i], &lengths[i])) return false;
  }
  return instance()->onIIKeying(chunk.begin, length, initiatorSessionId, fields[0], lengths[0], fields[1],
                                lengths[1], fields[2], lengths[2], at, uint32_t(chunk.end - at), chunk.source,
                                chunk.interfaceId);
}

bool NoSession::onRHelloChunk(const HandshakeChunk& chunk) {
  const uint8_t* at = chunk.begin;
  const uint8_t* tag = nullptr;
  const uint8_t* cookie = nullptr;
  uint32_t tagLength = 0;
  uint32_t cookieLength = 0;
  // The order matters: the cookie's count starts where the tag ended, and a failed tag stops the
  // second read.
  if (!readCounted(at, chunk.end, &tag, &tagLength) || !readCounted(at, chunk.end, &cookie, &cookieLength))
    return false;
  return instance()->onRHello(tag, tagLength, cookie, cookieLength, at, uint32_t(chunk.end - at),
                              chunk.source, chunk.interfaceId);
}

bool NoSession::onRedirectChunk(const HandshakeChunk& chunk) {
  const uint8_t* at = chunk.begin;
  const uint8_t* tag = nullptr;
  uint32_t tagLength = 0;
  if (!readCounted(at, chunk.end, &tag, &tagLength)) return false;
  RTMFPUtil::List addresses(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  // An entry is a flag byte, an address and a port: 7 bytes for IPv4, or 19 for IPv6 when the top
  // bit is set. A truncated last entry rejects the whole chunk, while a chunk with no entries
  // passes on an empty list.
  while (at < chunk.end) {
    const bool v6 = at[0] & 0x80;
    const uint32_t entry = 1 + (v6 ? 18 : 6);
    if (uint32_t(chunk.end - at) < entry) return false;
    auto* address = new RTMFPUtil::Sockaddr();
    const bool listed = setAddressEntry(address, at + 1, v6) && addresses.append(address) > 0;
    // The list holds its own reference, so this one is given up whether or not the append worked.
    address->release();
    if (!listed) return false;
    at += entry;
  }
  return instance()->onRedirect(tag, tagLength, chunk.source, &addresses);
}

// An address entry's address and port bytes, the port in network order.
bool NoSession::setAddressEntry(RTMFPUtil::Sockaddr* address, const uint8_t* bytes, bool v6) {
  if (v6) {
    sockaddr_in6 in6{};
    in6.sin6_family = AF_INET6;
    std::memcpy(&in6.sin6_addr, bytes, 16);
    // Copied without a byte swap, because the sockaddr fields are in network order as well.
    std::memcpy(&in6.sin6_port, bytes + 16, 2);
    return address->setSockaddr(reinterpret_cast<const sockaddr*>(&in6));
  }
  sockaddr_in in4{};
  in4.sin_family = AF_INET;
  std::memcpy(&in4.sin_addr, bytes, 4);
  std::memcpy(&in4.sin_port, bytes + 4, 2);
  return address->setSockaddr(reinterpret_cast<const sockaddr*>(&in4));
}

bool NoSession::sendChunk(uint8_t chunkType, const uint8_t* payload, uint32_t length, ISession* owner,
                          uint32_t sessionId, int32_t interfaceId, const RTMFPUtil::Sockaddr* destination,
                          uint32_t flags, uint32_t echo) {
  // A negative interface ID means every interface. Each one then gets its own item, which counts
  // separately against kMaxQueuedChunks, and the result is true if at least one was queued and
  // scheduled.
  if (interfaceId >= 0) {
    return queueChunk(chunkType, payload, length, owner, sessionId, interfaceId, destination, flags, echo);
  }
  bool queued = false;
  Instance* endpoint = instance();
  for (int32_t id = endpoint->firstInterfaceId(); id > 0; id = endpoint->nextInterfaceId(id)) {
    queued |= queueChunk(chunkType, payload, length, owner, sessionId, id, destination, flags, echo);
  }
  return queued;
}

bool NoSession::queueChunk(uint8_t chunkType, const uint8_t* payload, uint32_t length, ISession* owner,
                           uint32_t sessionId, int32_t interfaceId, const RTMFPUtil::Sockaddr* destination,
                           uint32_t flags, uint32_t echo) {
  if ((!payload && length) || !instance()->interfaceExists(interfaceId)) return false;
  // A full queue refuses the new chunk and counts it; the chunks already waiting stay.
  if (m_queue.count() >= kMaxQueuedChunks) {
    ++m_droppedChunks;
    return false;
  }
  auto* item = new NoSessionItem();
  // The chunk goes out after this call has returned, so the item needs its own reference to the
  // owner.
  item->owner = static_cast<ISession*>(RTMFPUtil::retainObject(owner));
  item->sessionId = sessionId;
  item->interfaceId = interfaceId;
  item->chunkType = chunkType;
  item->echo = echo;
  item->flags = flags & 0x0F;
  // With no destination, or one that can't be copied, sendItem passes a null address and length 0.
  item->hasDestination = destination && item->destination.copyFrom(destination);
  const bool queued = item->payload.appendBytes(payload, length) && m_queue.append(item) >= 0;
  // Drops the creating reference; a queued item lives on through the list's reference.
  item->release();
  return queued && instance()->scheduleSend(this, kPriority, interfaceId);
}

bool NoSession::sendItem(NoSessionItem* item, int32_t interfaceKind) {
  Instance* endpoint = instance();
  ISession* owner = item->owner ? item->owner : this;
  SessionKey* key = owner->packetKey(item->sessionId, false);
  if (!endpoint->startPacket(kStartupPacketLimit, item->flags & NoSessionItem::kStartup)) return false;
  if (item->flags & NoSessionItem::kEcho) endpoint->setEcho(uint16_t(item->echo));
  // A kWholeChunks payload goes in as it is, with no chunk header added; any other becomes the
  // payload of a single chunk of the item's type.
  const bool built = (item->flags & NoSessionItem::kWholeChunks)
                         ? endpoint->appendBytes(item->payload.bytes(), item->payload.length())
                         : endpoint->startChunk(item->chunkType) &&
                               endpoint->appendChunkBytes(item->payload.bytes(), item->payload.length());
  // Has to come before finishPacket, which writes out the header and closes the packet.
  if (!built || !owner->fillPacketHeader(!(item->flags & NoSessionItem::kNotCountedAsSent))) return false;
  if (!endpoint->finishPacket(key, item->sessionId)) return false;
  const struct sockaddr* address = item->hasDestination ? item->destination.getSockaddr() : nullptr;
  const uint32_t addressLength = item->hasDestination ? item->destination.sockaddrLength() : 0;
  return endpoint->sendFinishedPacket(address, addressLength, interfaceKind);
}

int32_t NoSession::transmit(int32_t interfaceId, int32_t interfaceKind, int32_t) {
  Instance* endpoint = instance();
  int32_t answer = 0;
  for (int32_t index = m_queue.next(0); index > 0;) {
    auto* item = static_cast<NoSessionItem*>(m_queue.objectAt(index));
    // An item whose interface has gone is discarded. The scan then starts again from the front, as
    // the removed index can't be used to find the next one.
    if (!endpoint->interfaceExists(item->interfaceId)) {
      m_queue.removeAt(index);
      index = m_queue.next(0);
      continue;
    }
    if (item->interfaceId != interfaceId) {
      index = m_queue.next(index);
      continue;
    }
    item->retain();
    // Taken out before it is sent, so an item gets one try: if sendItem fails, it is not queued
    // again.
    m_queue.removeAt(index);
    sendItem(item, interfaceKind);
    item->release();
    // The count covers all interfaces, so the answer can be 2 when only items for another one are
    // left; the next call here then finds nothing and answers 0.
    answer = m_queue.count() == 0 ? 1 : 2;
    break;
  }
  // An emptied queue may be what a closing endpoint is waiting for, so this runs even when the
  // call sent nothing.
  if (m_queue.count() == 0 && endpoint->isClosing()) endpoint->checkShutdownComplete();
  return answer;
}

}  // namespace RTMFP
