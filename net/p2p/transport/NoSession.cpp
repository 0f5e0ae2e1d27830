// The session-less handler's packet reading and its output queue.
#include "net/p2p/transport/NoSession.h"

#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/PacketFormat.h"

namespace RTMFP {

NoSession::NoSession(Instance* instance)
    : ISession(instance), m_queue(RTMFPUtil::retainObject, RTMFPUtil::releaseObject) {}

NoSession::~NoSession() { m_queue.removeAll(); }

SessionKey* NoSession::packetKey(uint32_t, bool) { return instance()->handshakeKey(); }

void NoSession::onPacket(const RTMFPUtil::Sockaddr*, uint32_t, int32_t) {
  Instance* endpoint = instance();
  if ((endpoint->receivedFlags() & kFlagModeMask) != kModeStartup) return;
  // Issue 280 answers IHello, IIKeying, RHello and Responder Redirect here;
  // until then every chunk of a startup packet is skipped.
  uint8_t type = 0;
  uint32_t length = 0;
  while (endpoint->readNextChunk(&type, &length)) {
  }
}

bool NoSession::sendChunk(uint8_t chunkType, const uint8_t* payload, uint32_t length, ISession* owner,
                          uint32_t sessionId, int32_t interfaceId, const RTMFPUtil::Sockaddr* destination,
                          uint32_t flags, uint32_t echo) {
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
  auto* item = new NoSessionItem();
  item->owner = static_cast<ISession*>(RTMFPUtil::retainObject(owner));
  item->sessionId = sessionId;
  item->interfaceId = interfaceId;
  item->chunkType = chunkType;
  item->echo = echo;
  item->flags = flags & 0x0F;
  item->hasDestination = destination && item->destination.copyFrom(destination);
  const bool queued = item->payload.appendBytes(payload, length) && m_queue.append(item) >= 0;
  item->release();
  return queued && instance()->scheduleSend(this, kPriority, interfaceId);
}

bool NoSession::sendItem(NoSessionItem* item, int32_t interfaceKind) {
  Instance* endpoint = instance();
  ISession* owner = item->owner ? item->owner : this;
  SessionKey* key = owner->packetKey(item->sessionId, false);
  if (!endpoint->startPacket(kStartupPacketLimit, item->flags & NoSessionItem::kStartup)) return false;
  if (item->flags & NoSessionItem::kEcho) endpoint->setEcho(uint16_t(item->echo));
  const bool built = (item->flags & NoSessionItem::kWholeChunks)
                         ? endpoint->appendBytes(item->payload.bytes(), item->payload.length())
                         : endpoint->startChunk(item->chunkType) &&
                               endpoint->appendChunkBytes(item->payload.bytes(), item->payload.length());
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
    m_queue.removeAt(index);
    sendItem(item, interfaceKind);
    item->release();
    answer = m_queue.count() == 0 ? 1 : 2;
    break;
  }
  if (m_queue.count() == 0 && endpoint->isClosing()) endpoint->checkShutdownComplete();
  return answer;
}

}  // namespace RTMFP
