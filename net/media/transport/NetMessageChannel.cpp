// The channel's queues and the chunk writer's pull. The pull runs on the
// send thread inside the writer's lock and takes the channel's lock, then
// the connection's handoff lock: the order writer, channel, handoff.
#include "net/media/transport/NetMessageChannel.h"

#include "net/media/transport/NetConnectionTransport.h"

namespace net {

NetMessageChannel::NetMessageChannel(TransportConnection* connection, TransportStream* stream)
    : m_connection(connection), m_stream(stream) {
  if (!stream) attachChunkStream();
}

NetMessageChannel::~NetMessageChannel() {
  TCMessageQueue::deleteAll(&m_outgoing);
  TCMessageQueue::deleteAll(&m_incoming);
  if (m_chunkStreamOwned) delete m_chunkStream;
}

void NetMessageChannel::attachChunkStream() {
  if (m_chunkStream) return;
  m_chunkStream = new TCChunkStream;
  m_chunkStream->pull = &NetMessageChannel::pull;
  m_chunkStream->pullContext = this;
  m_chunkStreamOwned = true;
}

TCMessage* NetMessageChannel::makeMessage(uint8_t type, const uint8_t* payload, int32_t length,
                                          uint32_t timestamp) const {
  if (length < 0 || uint32_t(length) > TCMessage::kMaxLength) return nullptr;
  auto* message = new TCMessage(length);
  message->setType(type);
  message->setStreamId(m_stream ? m_stream->streamId() : 0);
  message->setTimestamp(timestamp);
  if (length > 0 && !message->appendPayload(payload, length)) {
    delete message;
    return nullptr;
  }
  if (length == 0) message->setLength(0);
  return message;
}

void NetMessageChannel::send(TCMessage* message) {
  if (message) {
    const uint8_t type = message->type();
    const bool flagged = type == kMessageAudioFlagged || type == kMessageVideoFlagged;
    const bool mediaOnStreamZero =
        (type == kMessageAudio || type == kMessageVideo) && message->streamId() == 0;
    if (flagged || mediaOnStreamZero) {
      delete message;
    } else {
      if (m_stream && type > kMessageWindowAcknowledgementSize)
        m_stream->countMessageBytes(message->length(), type);
      RankedScope hold(m_lock);
      TCMessageQueue::appendBounded(&m_outgoing, message, limit, dropCount);
    }
  }
  if (m_transport) m_transport->wake();
}

TCMessage* NetMessageChannel::takeOutgoing() {
  if (!m_stream) return TCMessageQueue::popFirst(&m_outgoing, false);
  // Until the stream has its id only messages that already carry one go,
  // unless the stream lets stream-0 messages through.
  const bool skipStreamZero = !m_stream->mayTakeStreamZeroMessages();
  TCMessage* message = TCMessageQueue::popFirst(&m_outgoing, skipStreamZero);
  if (message && m_stream->discardsOutgoing()) {
    delete message;
    return nullptr;
  }
  return message;
}

TCMessage* NetMessageChannel::pull(void* context, uint32_t, uint32_t* streamId, uint32_t* timestamp) {
  auto* self = static_cast<NetMessageChannel*>(context);
  RankedRegion writerHeld(kRankWriter, self->m_transport ? &self->m_transport->writer() : nullptr);
  RankedScope hold(self->m_lock);
  TCMessage* message = self->m_connection ? self->m_connection->takeConnectHandoff() : nullptr;
  // While the connect command is out and unanswered nothing else goes, so
  // that no message of the connection precedes its answer.
  if (message == kConnectHandoffTaken) return nullptr;
  if (!message) message = self->takeOutgoing();
  if (!message) return nullptr;
  *streamId = message->streamId();
  *timestamp = message->timestamp();
  return message;
}

void NetMessageChannel::retarget(uint32_t streamId) {
  {
    RankedScope hold(m_lock);
    for (TCMessage* message = m_outgoing; message; message = message->next) message->setStreamId(streamId);
  }
  // One at a time, so the transport's lock and the channel's are never
  // held together.
  if (m_transport) {
    while (TCMessage* pending = m_transport->takePendingForStream(streamId)) deliver(pending);
    m_transport->wake();
  }
}

void NetMessageChannel::deliver(TCMessage* message) {
  RankedScope hold(m_lock);
  TCMessageQueue::appendBounded(&m_incoming, message, limit, dropCount);
}

TCMessage* NetMessageChannel::takeIncoming(int32_t type, uint64_t before) {
  RankedScope hold(m_lock);
  for (TCMessage** link = &m_incoming; *link; link = &(*link)->next) {
    TCMessage* message = *link;
    const int32_t found = message->type();
    const bool twin = (type == kMessageDataAmf0 && found == kMessageDataAmf3) ||
                      (type == kMessageSharedObjectAmf0 && found == kMessageSharedObjectAmf3) ||
                      (type == kMessageCommandAmf0 && found == kMessageCommandAmf3);
    if (type != -1 && found != type && !twin) continue;
    if (message->arrival >= before) return nullptr;
    *link = message->next;
    message->next = nullptr;
    return message;
  }
  return nullptr;
}

void NetMessageChannel::clearOutgoing() {
  RankedScope hold(m_lock);
  TCMessageQueue::deleteAll(&m_outgoing);
}

void sendConnectionMessage(NetMessageChannel& channel, uint8_t type, const uint8_t* payload, int32_t length,
                           uint32_t timestamp) {
  channel.send(channel.makeMessage(type, payload, length, timestamp));
}

}  // namespace net
