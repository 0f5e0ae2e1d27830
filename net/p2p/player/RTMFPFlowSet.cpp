// Opening, finding and closing a connection's flows, and writing stream
// messages and flow synchronisation on them.
#include "net/p2p/player/RTMFPFlowSet.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "media/messages/TCMessage.h"
#include "net/p2p/groups/api/PlumoGroup.h"
#include "net/p2p/player/RTMFPAPIAdapter.h"
#include "net/p2p/transport/FlowSyncController.h"
#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/util/MemoryHooks.h"
#include "platform/sockets/PlatformSocketAddress.h"

namespace net {

namespace {

// Channel by message type: audio, video, type 23; everything else is data.
struct ChannelRule {
  uint8_t type;
  int channel;
};
// channelOf scans these rows in order and falls back to kData, so a type without a row, such as
// 18, travels on the data channel.
constexpr ChannelRule kChannelRules[] = {{8, RTMFPFlowSet::kAudio},
                                         {0x28, RTMFPFlowSet::kAudio},
                                         {9, RTMFPFlowSet::kVideo},
                                         {0x29, RTMFPFlowSet::kVideo},
                                         {23, RTMFPFlowSet::kChannel23}};
// Indexed by Channel, so the order must follow the enum: audio 6, video 4, data 5, type 23 gets 3.
constexpr int32_t kChannelPriorities[RTMFPStreamRecord::kChannelCount] = {6, 4, 5, 3};
constexpr int32_t kControlPriority = 7;
constexpr int32_t kFullyReliable[2] = {-2, -2};
constexpr uint32_t kMinimumLifetime = 1000;

void putFlowU32(uint8_t* out, uint32_t value) {
  out[0] = uint8_t(value >> 24);
  out[1] = uint8_t(value >> 16);
  out[2] = uint8_t(value >> 8);
  out[3] = uint8_t(value);
}

void releaseFlow(RTMFP::Flow* flow) {
  if (flow) flow->release();
}

}  // namespace

RTMFPFlowSet::~RTMFPFlowSet() = default;

int RTMFPFlowSet::channelOf(uint8_t messageType) {
  for (const ChannelRule& rule : kChannelRules)
    if (rule.type == messageType) return rule.channel;
  return kData;
}

int32_t RTMFPFlowSet::priorityOf(int channel, bool controlChannel) {
  return controlChannel && channel == kData ? kControlPriority : kChannelPriorities[channel];
}

std::vector<sockaddr_in> RTMFPFlowSet::serverCandidates(const addrinfo* found) {
  std::vector<sockaddr_in> candidates;
  for (const addrinfo* entry = found; entry && candidates.size() < kMaxServerAddresses;
       entry = entry->ai_next) {
    // Skipped entries do not count toward the limit of six, so IPv6 results ahead of the IPv4 ones
    // cannot crowd them out.
    if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in)) continue;
    sockaddr_in address;
    memcpy(&address, entry->ai_addr, sizeof address);
    candidates.push_back(address);
  }
  return candidates;
}

// --- Opening.

int RTMFPFlowSet::openFlow(uint32_t streamId, int channel, RTMFPStreamRecord* stream, const char* url,
                           RTMFP::SendFlow** out, RTMFP::PlumoGroup** group) {
  *out = nullptr;
  if (group) *group = nullptr;
  // While closing, the result is 0 with the outputs null, so a caller has to test the pointers as
  // well as the result, as sendMessage does.
  if (m_closing) return 0;
  if (stream) {
    if (stream->target.closed) return 1;
    // A group target is joined on the first call, and later calls reuse groupStream whatever the
    // channel. If the maker refuses, groupStream stays null and the next call tries again.
    if (!stream->groupStream && stream->target.isGroupSpecifier()) {
      if (!m_groupStreamMaker) return 1;
      stream->groupStream = m_groupStreamMaker(*stream);
      if (!stream->groupStream) return 1;
    }
    if (stream->groupStream) {
      if (group) *group = stream->groupStream;
      return 0;
    }
    RTMFPBinding& record = stream->channels[channel];
    if (!record.stream) record.stream = stream;
    if (record.flow) {
      *out = record.flow;
      return 0;
    }
  } else if (m_serverFlow) {
    *out = m_serverFlow;
    return 0;
  }
  *out = openNewFlow(streamId, channel, stream, url);
  return *out ? 0 : 1;
}

RTMFP::SendFlow* RTMFPFlowSet::openNewFlow(uint32_t streamId, int channel, RTMFPStreamRecord* stream,
                                           const char* url) {
  if (!m_endpoint) return nullptr;
  const int32_t priority = priorityOf(channel, !stream && streamId == 0);
  auto* metadata = new RTMFP::RTMPMetadata(0, streamId);
  RTMFP::SendFlow* flow = nullptr;
  RTMFPBinding* binding = nullptr;
  // The target decides the route: a served peer is answered inside the session of its own flow, a
  // peer known by ID gets a flow by identity, and other streams use the server's session. The
  // served flow is tested first, so it wins when peerTarget is set too.
  if (stream && stream->target.servedReceiveFlow) {
    RTMFP::RecvFlow* served = stream->target.servedReceiveFlow;
    flow = m_endpoint->openFlowInSession(served, metadata, kFlowCapacity, priority, nullptr);
    if (flow) flow->setReturnAssociation(served->flowId(), served->session());
    binding = &stream->channels[channel];
  } else if (stream && stream->target.peerTarget) {
    RTMFP::BasicCryptoIdentity identity;
    identity.setPeerIdFromText(stream->target.text.c_str());
    sockaddr_storage server{};
    uint32_t length = sizeof server;
    const sockaddr* addresses[1] = {reinterpret_cast<const sockaddr*>(&server)};
    // The server's address, when the control channel can tell it, is the one candidate address for
    // reaching the peer; otherwise the open goes out with the peer's identity alone.
    const bool viaServer = m_serverFlow && m_serverFlow->getPeerAddress(&server, &length);
    flow = m_endpoint->openFlow(viaServer ? addresses : nullptr, viaServer ? 1 : 0, 0, &identity, metadata,
                                kFlowCapacity, priority, nullptr);
    binding = &stream->peerBinding;
    binding->stream = stream;
  } else if (stream) {
    // A stream to the server joins the session of m_serverReceiveFlow. Until that flow is set, the
    // open fails and openFlow returns 1.
    flow = m_serverReceiveFlow ? m_endpoint->openFlowInSession(m_serverReceiveFlow, metadata, kFlowCapacity,
                                                               priority, nullptr)
                               : nullptr;
    if (flow) flow->setReturnAssociation(m_serverReceiveFlow->flowId(), m_serverReceiveFlow->session());
    binding = &stream->channels[channel];
  } else {
    flow = openControlChannel(metadata, url, priority);
    binding = &m_connectionBinding;
  }
  // Drops the creation reference on success and failure alike, so this has to come before the null
  // test.
  metadata->release();
  if (!flow) return nullptr;
  flow->retain();
  // The context is an address inside the stream record or this object, so the record has to stay
  // in its place while the flow can still use it.
  flow->setUserContext(binding);
  flow->requestWritableNotification();
  if (binding == &m_connectionBinding) {
    m_serverFlow = flow;
  } else if (stream && binding == &stream->channels[channel]) {
    binding->flow = flow;
    // The flow has to be in its binding first, because sendFlowSync writes to bound flows. The
    // first channel of a stream sends nothing; when the second opens, both flows get the message.
    sendFlowSync(stream);
  } else {
    binding->flow = flow;
  }
  m_pending.push_front(flow);
  return flow;
}

RTMFP::SendFlow* RTMFPFlowSet::openControlChannel(RTMFPUtil::Object* metadata, const char* url,
                                                  int32_t priority) {
  // sendMessage passes no url, so it can use the control channel but not open it; a message
  // without a stream fails until another caller has opened it.
  if (!url) return nullptr;
  addrinfo* found = nullptr;
  if (resolveAddresses(m_serverHost.c_str(), m_serverPort, 0, &found, false) != 0) return nullptr;
  const std::vector<sockaddr_in> candidates = serverCandidates(found);
  freeaddrinfo(found);
  std::vector<const sockaddr*> addresses;
  for (const sockaddr_in& candidate : candidates)
    addresses.push_back(reinterpret_cast<const sockaddr*>(&candidate));
  RTMFP::BasicCryptoIdentity identity;
  identity.setAncillaryData(reinterpret_cast<const uint8_t*>(url), uint32_t(strlen(url)));
  return m_endpoint->openFlow(addresses.data(), int32_t(addresses.size()), 0, &identity, metadata,
                              kFlowCapacity, priority, nullptr);
}

// --- Sending.

void RTMFPFlowSet::writeMessage(RTMFP::SendFlow* flow, const uint8_t* bytes, uint32_t length, bool partial) {
  if (!partial) {
    flow->write(bytes, length, kFullyReliable);
    return;
  }
  // The first limit follows the session's retransmission timeout but does not go below 1000: a
  // timeout of 300 gives 1000, one of 2500 gives 2500.
  const int32_t limits[2] = {int32_t(std::max(kMinimumLifetime, flow->sessionRetransmissionTimeout())), -1};
  flow->write(bytes, length, limits);
}

bool RTMFPFlowSet::sendMessage(const TCMessage& message, RTMFPStreamRecord* stream) {
  const int channel = channelOf(message.type());
  // sendFlowSync runs ahead of the first message after a switch between data and media. For audio,
  // video, data, audio it precedes the data and the last audio; the very first message has no
  // earlier class and causes none. Type 23 counts as media here.
  if (channel == kData && m_lastClass == 2) sendFlowSync(stream);
  if (channel == kData) m_lastClass = 1;
  if (channel != kData && m_lastClass == 1) sendFlowSync(stream);
  if (channel != kData) m_lastClass = 2;
  RTMFP::SendFlow* flow = nullptr;
  RTMFP::PlumoGroup* group = nullptr;
  if (openFlow(message.streamId() & 0xffffff, channel, stream, nullptr, &flow, &group) != 0) return false;
  if (!flow && !group) return false;
  const uint32_t length = message.length();
  const uint32_t total = length + 5;
  std::unique_ptr<uint8_t, void (*)(void*)> buffer(static_cast<uint8_t*>(rtmfpMalloc(total)), rtmfpFree);
  // Times are sent relative to the stream's start, or to m_baseTime without a stream. With
  // startTime 5 the base is 5000, and a timestamp of 5040 goes out as 40.
  const uint32_t base = stream ? uint32_t(uint64_t(stream->startTime * 1000)) : m_baseTime;
  buffer.get()[0] = message.type();
  putFlowU32(buffer.get() + 1, message.timestamp() - base);
  if (length) memcpy(buffer.get() + 5, message.payload(), length);
  if (group) group->sendStreamMessage(buffer.get(), total);
  else writeMessage(flow, buffer.get(), total, isPartiallyReliable(channel, message, stream));
  return true;
}

bool RTMFPFlowSet::isPartiallyReliable(int channel, const TCMessage& message,
                                       const RTMFPStreamRecord* stream) {
  if (!stream) return false;
  if (channel == kData || channel == kChannel23) return !stream->dataReliable;
  if (channel != kVideo || message.length() == 0) return false;
  // The codec is the low half of the first byte: 0x17 gives 7 and 0x22 gives 2, while 0x14 gives 4
  // and stays fully reliable.
  const uint8_t codec = message.payload()[0] & 0x0f;
  return (codec == 7 || codec == 2) && !stream->videoReliable;
}

void RTMFPFlowSet::sendFlowSync(RTMFPStreamRecord* stream) {
  if (!stream) return;
  const int count = stream->channelFlowCount();
  if (count < 2) return;
  uint8_t message[kFlowSyncLength] = {4, 0, 0, 0, 0, 0x00, 0x22};
  // The counter rises once per synchronisation, not per flow, so the copies on a stream's channels
  // carry the same number. With counter 7 and two flows, bytes 7 to 10 are 00 00 00 07 and bytes
  // 11 to 14 are 00 00 00 02.
  putFlowU32(message + 7, m_syncCounter++);
  putFlowU32(message + 11, uint32_t(count));
  for (RTMFPBinding& channel : stream->channels)
    if (channel.flow) writeMessage(channel.flow, message, kFlowSyncLength, false);
}

// --- Closing and claiming.

void RTMFPFlowSet::closeFlow(RTMFPBinding* binding) {
  // Clearing the binding before the close makes a second call do nothing, so the reference is
  // released once.
  RTMFP::SendFlow* flow = std::exchange(binding->flow, nullptr);
  if (!flow) return;
  // The pending list holds plain pointers, so the flow leaves it before its reference goes.
  removePending(flow);
  flow->close();
  releaseFlow(flow);
}

void RTMFPFlowSet::closeControlChannel() {
  RTMFP::SendFlow* flow = std::exchange(m_serverFlow, nullptr);
  if (!flow) return;
  removePending(flow);
  flow->close();
  releaseFlow(flow);
}

void RTMFPFlowSet::closeStream(RTMFPStreamRecord* stream) {
  delete std::exchange(stream->flowSync, nullptr);
  closeGroupStream(stream);
  for (RTMFP::RecvFlow* flow : stream->receiveFlows) {
    flow->close();
    releaseFlow(flow);
  }
  stream->receiveFlows.clear();
  for (RTMFPBinding& channel : stream->channels) closeFlow(&channel);
}

void RTMFPFlowSet::closeGroupStream(RTMFPStreamRecord* stream) {
  RTMFP::PlumoGroup* group = std::exchange(stream->groupStream, nullptr);
  if (!group) return;
  // Marking the target closed makes later openFlow calls fail instead of joining the group again.
  stream->target.closed = 1;
  group->close();
  group->release();
}

void RTMFPFlowSet::claimIncomingFlow(RTMFPStreamRecord* stream, RTMFP::RecvFlow* flow, uint32_t streamId) {
  if (stream) {
    ++peerStreamCount;
    stream->id = streamId;
    stream->peerBinding.stream = stream;
    stream->peerBinding.bound = true;
  }
  // An open flow keeps its acceptance reference in receiveFlows until closeStream gives it back;
  // without a stream that reference goes here at once.
  if (stream && flow->isOpen()) {
    stream->receiveFlows.insert(stream->receiveFlows.begin(), flow);
    RTMFP::CryptoCert* certificate = flow->copyFarCertificate();
    stream->target.setServedFlow(flow, certificate, m_crypto);
    if (certificate) m_crypto->releaseCertificate(certificate);
    flow->setUserContext(&stream->peerBinding);
    auto* metadata = static_cast<RTMFP::RTMPMetadata*>(flow->metadata());
    flow->setDeliveryMode(metadata ? int32_t(metadata->streamFlag()) : 0);
    stream->nearNonce = RTMFPAPIAdapter::nonceText(flow, true);
    stream->farNonce = RTMFPAPIAdapter::nonceText(flow, false);
  } else if (!stream) {
    flow->close();
    releaseFlow(flow);  // the reference of its acceptance
  }
  releaseFlow(flow);  // the reference the host's list held
}

}  // namespace net
