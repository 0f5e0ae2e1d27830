// The endpoint's session-less handler, session ID 0: it reads the startup
// packets sent to no session yet, and it is the output queue through which
// every handshake-time chunk leaves the endpoint, for sessions as well as
// for itself. A queued chunk becomes one packet of its own when its
// interface can send.
//
// Invariant: the queue is first in, first out and never holds more than
// kMaxQueuedChunks items; an item leaves it when it is sent, fails to be
// built, or its interface is gone. The handler holds one reference of each
// item and each item one of its owner.
#pragma once

#include <cstdint>

#include "net/p2p/transport/ISession.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/Sockaddr.h"

namespace RTMFP {

class NoSessionItem : public RTMFPUtil::Object {
 public:
  // Flags of a queued chunk.
  enum Flags : uint32_t {
    kStartup = 1,      // a startup packet
    kWholeChunks = 2,  // the payload holds whole chunks: no chunk header
    kEcho = 4,         // the packet carries the echo value
    kNotCountedAsSent = 8,
  };

  ISession* owner = nullptr;  // retained; null means the handler itself
  uint32_t sessionId = 0;
  int32_t interfaceId = 0;
  uint8_t chunkType = 0;
  uint32_t echo = 0;
  uint32_t flags = 0;
  bool hasDestination = false;
  RTMFPUtil::Sockaddr destination;
  RTMFPUtil::Data payload;

  ~NoSessionItem() override { RTMFPUtil::releaseObject(owner); }
};

class NoSession : public ISession {
 public:
  explicit NoSession(Instance* instance);
  ~NoSession() override;

  int32_t transmit(int32_t interfaceId, int32_t interfaceKind, int32_t priority) override;
  SessionKey* packetKey(uint32_t sessionId, bool decrypting) override;
  void onPacket(const RTMFPUtil::Sockaddr* source, uint32_t sessionId, int32_t interfaceId) override;

  // Queues one chunk and schedules the handler at priority 3 on the
  // interface; a negative interface ID queues it once for every interface.
  // False when nothing could be queued. A full queue refuses the chunk (it
  // is counted), as an allocation failure would: the older chunks keep
  // their turn and the initiator retries by its own timers.
  bool sendChunk(uint8_t chunkType, const uint8_t* payload, uint32_t length, ISession* owner,
                 uint32_t sessionId, int32_t interfaceId, const RTMFPUtil::Sockaddr* destination,
                 uint32_t flags, uint32_t echo);
  bool isIdle() const { return m_queue.count() == 0; }
  int32_t queuedChunks() const { return m_queue.count(); }
  // Chunks refused because the queue was full, since the endpoint began.
  uint32_t droppedChunks() const { return m_droppedChunks; }

  static constexpr int32_t kPriority = 3;
  // Bounds what a flood of handshake chunks (each IHello gets an RHello of
  // a few hundred bytes) can hold while the interface cannot send.
  static constexpr int32_t kMaxQueuedChunks = 256;

 private:
  // One received handshake chunk's payload and where it came from.
  struct HandshakeChunk {
    const uint8_t* begin;
    const uint8_t* end;
    const RTMFPUtil::Sockaddr* source;
    int32_t interfaceId;
  };
  // False ends the walk of the packet.
  bool handleChunk(uint8_t type, const HandshakeChunk& chunk);
  bool onIHelloChunk(const HandshakeChunk& chunk);
  bool onIIKeyingChunk(const HandshakeChunk& chunk);
  bool onRHelloChunk(const HandshakeChunk& chunk);
  bool onRedirectChunk(const HandshakeChunk& chunk);
  static bool readCounted(const uint8_t*& at, const uint8_t* end, const uint8_t** bytes, uint32_t* length);
  static bool setAddressEntry(RTMFPUtil::Sockaddr* address, const uint8_t* bytes, bool v6);

  bool queueChunk(uint8_t chunkType, const uint8_t* payload, uint32_t length, ISession* owner,
                  uint32_t sessionId, int32_t interfaceId, const RTMFPUtil::Sockaddr* destination,
                  uint32_t flags, uint32_t echo);
  // Builds and sends the item's packet; false when it could not be.
  bool sendItem(NoSessionItem* item, int32_t interfaceKind);

  RTMFPUtil::List m_queue;
  uint32_t m_droppedChunks = 0;
};

}  // namespace RTMFP
