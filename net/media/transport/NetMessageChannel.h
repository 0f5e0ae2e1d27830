// NetMessageChannel: one producer and consumer of messages on the player
// side (the connection itself, or one media kind of a stream) joined to the
// transport: outgoing messages wait here until the chunk writer pulls them
// through the channel's chunk stream; received messages wait here for the
// player thread.
//
// Invariants: both queues change only under the channel's lock (rank
// kRankChannel, inside the writer's lock while pulled); a message is in at
// most one queue. The channel owns its chunk stream record until it is
// added to a chunk writer, which owns it from then on.
#pragma once

#include <cstdint>

#include "media/messages/TCMessage.h"
#include "net/media/rtmp/TCChunkStream.h"
#include "net/media/transport/MediaLockRank.h"
#include "net/media/transport/TransportSeams.h"

namespace net {

class NetMessageChannel {
 public:
  // The connection's channel (stream null) makes its chunk stream now; a
  // stream's gets one with attachChunkStream.
  NetMessageChannel(TransportConnection* connection, TransportStream* stream);
  ~NetMessageChannel();
  NetMessageChannel(const NetMessageChannel&) = delete;
  NetMessageChannel& operator=(const NetMessageChannel&) = delete;

  // The transport to wake on each send; set by whoever owns both.
  void setTransport(NetConnectionTransport* transport) { m_transport = transport; }
  // The connection a stream's channel serves, when the stream moves to
  // another.
  void setConnection(TransportConnection* connection) { m_connection = connection; }
  void attachChunkStream();
  // Forgets a chunk stream its writer closed (the writer frees it), so the
  // next attachChunkStream makes a new one.
  void forgetChunkStream() {
    if (!m_chunkStreamOwned) m_chunkStream = nullptr;
  }
  TCChunkStream* chunkStream() const { return m_chunkStream; }
  // The writer now owns the record.
  void chunkStreamAdded() { m_chunkStreamOwned = false; }

  // A new message of the channel's stream id, or null when the payload
  // cannot be stored.
  TCMessage* makeMessage(uint8_t type, const uint8_t* payload, int32_t length, uint32_t timestamp) const;
  // Queues the message (flagged media and media on stream 0 are deleted),
  // then wakes the transport in every case. Player thread.
  void send(TCMessage* message);
  // The chunk stream's pull function. Send thread, inside the writer's lock.
  static TCMessage* pull(void* context, uint32_t argument, uint32_t* streamId, uint32_t* timestamp);
  // The stream learnt its id: queued outgoing messages take it and the
  // transport's pending messages for it move in. Player thread.
  void retarget(uint32_t streamId);
  // Receive thread.
  void deliver(TCMessage* message);
  // The first received message of the type or its AMF3 twin (18 also takes
  // 15, 19 16, 20 17), or of any type for -1; null when none, or when it
  // arrived at or after the mark before.
  TCMessage* takeIncoming(int32_t type, uint64_t before = UINT64_MAX);
  void clearOutgoing();

  TransportStream* stream() const { return m_stream; }
  int32_t limit = -1;
  int32_t dropCount = 1;

 private:
  TCMessage* takeOutgoing();

  TCChunkStream* m_chunkStream = nullptr;
  bool m_chunkStreamOwned = false;
  TransportConnection* m_connection;
  TransportStream* m_stream;
  NetConnectionTransport* m_transport = nullptr;
  TCMessage* m_outgoing = nullptr;  // under m_lock
  TCMessage* m_incoming = nullptr;  // under m_lock
  RankedSection m_lock{kRankChannel};
};

// send(makeMessage(...)).
void sendConnectionMessage(NetMessageChannel& channel, uint8_t type, const uint8_t* payload, int32_t length,
                           uint32_t timestamp);

}  // namespace net
