// The publishing send path: where one message of a publishing stream goes
// (its subscribers, the outgoing queue or the kind's channel), the
// stream-level messages a stream sends on itself (sample access, stream
// begin), and the transmit requests of a playing stream.
//
// Lock order: the subscriber walk holds the publisher's subscriber lock and
// may take each subscriber's outgoing-queue and channel locks, never the
// reverse.
#include <memory>

#include "media/messages/TCBuffer.h"
#include "net/media/stream/NetStream.h"

namespace net {

namespace {

constexpr uint16_t kUserControlStreamBegin = 0;

}  // namespace

void NetStream::sendMediaMessage(TCMessage* message, int kind, bool viaQueue) {
  if (!message) return;
  if (m_directPublish) return sendToSubscribers(message, kind);
  const bool queued = kind == kMediaAudio || kind == kMediaVideo;
  if (viaQueue && queued && m_outgoing.isOn()) return m_outgoing.push(message);
  NetMessageChannel* channel = channelForKind(kind);
  if (!channel) {
    delete message;
    return;
  }
  // The writer marked the video stream drained when it found it empty.
  if (kind == kMediaVideo && channel->chunkStream()) channel->chunkStream()->clearDrained();
  channel->send(message);
}

void NetStream::sendToSubscribers(TCMessage* message, int kind) {
  std::unique_ptr<TCMessage> owned(message);
  StreamScriptPeer* peer = scriptPeer();
  if (!peer) return;
  platform::CriticalSectionScope hold(m_subscriberLock);
  for (int32_t i = 0; i < peer->peerStreamCount(); ++i) {
    StreamScriptPeer* entry = peer->peerStreamAt(i);
    NetStream* subscriber = entry ? entry->nativeStream() : nullptr;
    if (!subscriber) continue;
    if (kind == kMediaAudio && !subscriber->m_fields.receiveAudio) continue;
    if (kind == kMediaVideo && !subscriber->m_fields.receiveVideo) continue;
    if (subscriber->m_fields.subscriberPaused) continue;
    if (kind == kMediaVideo) {
      // A full flow loses this frame, so the next that can be decoded is a
      // key frame.
      if (subscriber->m_peerFlow && !subscriber->m_peerFlow->canTakeData()) {
        subscriber->m_waitingForKeyFrame = true;
        continue;
      }
      if (subscriber->m_waitingForKeyFrame) {
        if (StreamOutgoingQueue::videoFrameType(*message) != StreamOutgoingQueue::kKeyFrame) continue;
        subscriber->m_waitingForKeyFrame = false;
      }
    }
    // The copy goes out on the subscriber's own stream, which the peer
    // path routes by its id.
    TCMessage* copy = message->copyTo(nullptr);
    if (copy) copy->setStreamId(subscriber->streamId());
    subscriber->sendMediaMessage(copy, kind, true);
  }
}

void NetStream::sendSampleAccess() {
  const bool amf3 = m_commands.peerWantsAmf3();
  TCBuffer out;
  if (amf3) out.writeU8(0);
  writeAmfString(out, "|RtmpSampleAccess");
  writeAmfBoolean(out, m_fields.audioSampleAccess);
  writeAmfBoolean(out, m_fields.videoSampleAccess);
  if (out.failed()) return;
  NetMessageChannel& channel = m_channels[kMediaData];
  sendMediaMessage(channel.makeMessage(amf3 ? kMessageDataAmf3 : kMessageDataAmf0, out.data(), out.position(),
                                       m_time.clock().position(nowMs())),
                   kMediaData, false);
}

void NetStream::sendStreamBegin() {
  sendSampleAccess();
  uint8_t payload[6];
  payload[0] = uint8_t(kUserControlStreamBegin >> 8);
  payload[1] = uint8_t(kUserControlStreamBegin);
  writeBigEndian32(payload + 2, m_streamId);
  sendMediaMessage(m_channels[kMediaData].makeMessage(kMessageUserControl, payload, 6, 0), kMediaData, false);
}

void NetStream::sendTransmitRequest(bool start) {
  double requested;
  {
    platform::CriticalSectionScope hold(m_buffer.lock());
    m_notTransmitting = !start;
    m_buffer.setKeepTimeHeld(true);
    requested = double(m_buffer.requestedTime());
  }
  if (!m_commands.commandsMayGo()) return;
  m_commands.sendCall(m_channels[kCommandChannel], start ? "startTransmit" : "stopTransmit", 0,
                      m_commands.peerWantsAmf3(), StreamCommands::Stamp::kClock, [&](TCBuffer& out) {
                        writeAmfBoolean(out, m_paused);
                        writeAmfNumber(out, requested);
                      });
}

}  // namespace net
