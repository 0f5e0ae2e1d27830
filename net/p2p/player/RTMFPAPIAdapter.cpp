// The endpoint's notifications as the connection's flows, messages and
// status: acceptance of flows, the stream message decoding with the two
// user controls read here, writability and the end of flows.
#include "net/p2p/player/RTMFPAPIAdapter.h"

#include <algorithm>
#include <vector>

#include "media/messages/TCMessage.h"
#include "net/p2p/transport/FlowSyncController.h"
#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"

namespace net {

namespace {

// Each byte is widened before its shift, so a first byte of 0x80 or more does not overflow a
// signed int. Nothing is bounds-checked: the caller must have four readable bytes.
uint32_t readFlowU32(const uint8_t* in) {
  return uint32_t(in[0]) << 24 | uint32_t(in[1]) << 16 | uint32_t(in[2]) << 8 | in[3];
}

// Brings a period sent by the far side into range: 1000 becomes 5000 and 400000 becomes 300000.
uint32_t clampKeepalive(uint32_t milliseconds) {
  return std::clamp(milliseconds, RTMFPAPIAdapter::kMinKeepalive, RTMFPAPIAdapter::kMaxKeepalive);
}

// A flow's metadata when it is TC with a stream ID, else null.
const RTMFP::RTMPMetadata* streamMetadata(const RTMFP::RecvFlow* flow) {
  const auto* metadata = static_cast<const RTMFP::RTMPMetadata*>(flow->metadata());
  if (!metadata || metadata->kind() != RTMFP::RTMPMetadata::kTC || !metadata->hasStreamId()) return nullptr;
  return metadata;
}

void removeReceiveFlow(RTMFPStreamRecord* stream, RTMFP::RecvFlow* flow) {
  auto& flows = stream->receiveFlows;
  flows.erase(std::remove(flows.begin(), flows.end(), flow), flows.end());
}

}  // namespace

// Sorts a new flow by its return flow. With none, it is queued for a stream to claim; with one,
// that flow's binding tells which stream or server connection it belongs to. Flows that return
// early are neither retained nor accepted.
void RTMFPAPIAdapter::onRecvFlowOpened(RTMFP::RecvFlow* flow) {
  const RTMFP::RTMPMetadata* metadata = streamMetadata(flow);
  if (!metadata) return;
  const auto mode = int32_t(metadata->streamFlag());
  RTMFP::SendFlow* related = flow->returnFlow();
  if (!related) {
    // A peer opened a flow to a stream of ours: it waits, held, until a
    // stream claims it.
    flow->retain();
    // Accepted with a null context, so until another is set the callbacks see no binding. The
    // reference taken above is the one given back when the flow closes; the one taken below goes
    // with the queue entry.
    flow->accept(kReceiveCapacity, nullptr, RTMFP::RecvFlow::kHeld);
    flow->retain();
    m_flows->host()->queueIncomingFlow(metadata->value(), flow);
    return;
  }
  auto* binding = static_cast<RTMFPBinding*>(related->userContext());
  if (!binding) return;
  if (!binding->stream) {
    // A binding without a stream stands for the server connection, so only flows answering the
    // server flow pass. The first with stream ID 0 becomes the server receive flow; later ones are
    // still accepted.
    if (related != m_flows->serverFlow()) return;
    if (!m_flows->serverReceiveFlow() && metadata->value() == 0) m_flows->setServerReceiveFlow(flow);
  }
  binding->bound = true;
  if (binding->stream) binding->stream->receiveFlows.insert(binding->stream->receiveFlows.begin(), flow);
  flow->retain();
  flow->accept(kReceiveCapacity, binding, mode);
}

bool RTMFPAPIAdapter::handleUserControl(const TCMessage& message, RTMFPBinding* binding,
                                        RTMFP::RecvFlow* flow) {
  const uint8_t* payload = message.payload();
  const uint32_t length = message.length();
  if (message.type() != 4 || length < 2 || payload[0] != 0) return false;
  // Ten bytes are needed: two for the event and four for each of two values. A shorter message of
  // either known event is still reported as consumed, so it is dropped and not delivered.
  const bool longEnough = length > 9;
  if (payload[1] == kSetKeepalive) {
    // Obeyed only outside a stream's flow; on a stream's flow the event is swallowed without
    // effect. The first value sets the server session's period, the second the endpoint's default.
    if (longEnough && (!binding || !binding->stream)) {
      m_flows->serverKeepalive = clampKeepalive(readFlowU32(payload + 2));
      flow->setSessionKeepalivePeriod(m_flows->serverKeepalive);
      if (RTMFP::Instance* endpoint = m_flows->endpoint())
        endpoint->setDefaultKeepalivePeriod(clampKeepalive(readFlowU32(payload + 6)));
    }
    return true;
  }
  if (payload[1] != kFlowSync) return false;
  if (!longEnough) return true;
  // The stream bound to the flow wins; the message's stream ID is looked up only when there is
  // none.
  RTMFPStreamRecord* stream =
      binding && binding->stream ? binding->stream : m_flows->host()->findStream(message.streamId());
  if (!stream) return true;
  if (!stream->flowSync) stream->flowSync = new RTMFP::FlowSyncController;
  stream->flowSync->synchronize(flow, readFlowU32(payload + 2), 0, readFlowU32(payload + 6));
  return true;
}

// The caller owns the result. Exactly five bytes give a message with an empty payload.
TCMessage* RTMFPAPIAdapter::makeStreamMessage(const uint8_t* bytes, uint32_t length, uint32_t streamId) {
  if (!bytes || length < 5) return nullptr;
  auto* message = new TCMessage(int32_t(length - 5));
  message->setType(bytes[0]);
  message->setTimestamp(readFlowU32(bytes + 1));
  message->setStreamId(streamId);
  message->appendPayload(bytes + 5, int32_t(length - 5));
  return message;
}

void RTMFPAPIAdapter::onMessage(RTMFP::RecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length,
                                uint64_t, uint32_t) {
  const RTMFP::RTMPMetadata* metadata = streamMetadata(flow);
  // The length test must precede the decoding, which returns null below five bytes, because the
  // result is dereferenced right after.
  if (!metadata || length < 5) return;
  auto* binding = static_cast<RTMFPBinding*>(context);
  uint32_t streamId = metadata->value();
  if (binding && binding->stream) {
    if (streamId == 0) return;
    // Messages on a stream's flow carry the local stream's ID, not the one in the flow's metadata.
    streamId = binding->stream->id;
  }
  TCMessage* message = makeStreamMessage(bytes, length, streamId);
  if (handleUserControl(*message, binding, flow)) {
    delete message;
    return;
  }
  m_flows->host()->deliverMessage(message, binding, flow);
}

void RTMFPAPIAdapter::onRecvFlowClosed(RTMFP::RecvFlow* flow, void* context, bool) {
  auto* binding = static_cast<RTMFPBinding*>(context);
  if (RTMFPStreamRecord* stream = binding ? binding->stream : nullptr) {
    removeReceiveFlow(stream, flow);
    if (stream->target.servedReceiveFlow == flow) stream->target.servedReceiveFlow = nullptr;
    // Only the end of the peer binding's flow can close the stream here, and only once no channel
    // flow is left. The stream is not touched after the host is told.
    if (binding == &stream->peerBinding && stream->channelFlowCount() == 0) {
      stream->closedForScripts = true;
      --m_flows->peerStreamCount;
      m_flows->host()->streamClosed(stream);
    }
  }
  flow->release();
}

bool RTMFPAPIAdapter::onWritable(RTMFP::SendFlow* flow, void* context) {
  setFlowsReady();
  if (flow == m_flows->serverFlow()) {
    if (RTMFP::CryptoCert* certificate = flow->copyFarCertificate()) {
      m_flows->crypto()->fillIdentityFromCertificate(certificate, &m_farIdentity);
      // The certificate was obtained for this call alone and goes back once the identity has been
      // read from it.
      m_flows->crypto()->releaseCertificate(certificate);
    }
  }
  if (auto* binding = static_cast<RTMFPBinding*>(context)) {
    if (RTMFPStreamRecord* stream = binding->stream) {
      // The nonces are read once: later writable calls skip this while the near nonce has text,
      // and try again if it came back empty.
      if (stream->nearNonce.length() == 0) {
        stream->nearNonce = nonceText(flow, true);
        stream->farNonce = nonceText(flow, false);
      }
    } else {
      flow->setSessionKeepalivePeriod(m_flows->serverKeepalive);
      flow->setSessionTimeout(kServerSessionTimeout);
    }
  }
  return m_flows->host()->sendQueuedMessage();
}

// A flow without a binding is only taken off the pending list and released. The server's flow ends
// the connection; a stream's flow ends its channel and perhaps the stream.
void RTMFPAPIAdapter::onSendFlowClosed(RTMFP::SendFlow* flow, void* context, uint32_t) {
  m_flows->removePending(flow);
  auto* binding = static_cast<RTMFPBinding*>(context);
  if (binding && !binding->stream) {
    m_flows->clearServerFlow();
    m_farIdentity.clear();
    m_flows->host()->setConnectionLost();
  } else if (binding) {
    RTMFPStreamRecord* stream = binding->stream;
    // A failed data channel takes the stream's other channels with it.
    if (binding == &stream->channels[RTMFPFlowSet::kData]) {
      for (int channel : {RTMFPFlowSet::kAudio, RTMFPFlowSet::kVideo, RTMFPFlowSet::kChannel23})
        m_flows->closeFlow(&stream->channels[channel]);
    }
    // Cleared before the count below and before the release at the end, so the binding does not
    // keep pointing at a flow whose reference was given back.
    binding->flow = nullptr;
    // The stream ends here only if a peer flow was bound to it and no flow remains in either
    // direction.
    if (stream->channelFlowCount() == 0 && stream->receiveFlows.empty() && stream->peerBinding.bound) {
      stream->closedForScripts = true;
      --m_flows->peerStreamCount;
      m_flows->host()->streamClosed(stream);
    }
  }
  flow->release();
}

player::PlumoString RTMFPAPIAdapter::nonceText(RTMFP::Flow* flow, bool near) {
  // The first call, with no buffer, only asks for the size; the second fills the bytes. If the two
  // sizes differ the text is empty, never partial. A nonce of 32 bytes gives 64 digits.
  const int32_t length = near ? flow->getNearNonce(nullptr, 0) : flow->getFarNonce(nullptr, 0);
  if (length <= 0) return {};
  std::vector<uint8_t> bytes(static_cast<size_t>(length));
  const int32_t again = near ? flow->getNearNonce(bytes.data(), uint32_t(length))
                             : flow->getFarNonce(bytes.data(), uint32_t(length));
  if (again != length) return {};
  return hexTextOfBytes(bytes.data(), uint32_t(length));
}

}  // namespace net
