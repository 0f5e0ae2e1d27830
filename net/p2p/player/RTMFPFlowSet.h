// The flows of one RTMFP connection: the control channel to the server,
// each stream's channel flows (audio, video, data and type 23, each with
// its priority), flows to a peer by ID or back to a peer that opened one,
// the stream message format, its reliability and the flow synchronisation
// message between a stream's channels.
//
// Invariant: runs on the network thread; every send flow it names holds
// one reference taken when it was opened, given back when the flow closes;
// a flow sits in the pending list from its opening until it reports open
// or ends. While the connection closes no flow is opened.
#pragma once

#include <netdb.h>
#include <netinet/in.h>

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "net/p2p/player/RTMFPConnectionHost.h"
#include "net/p2p/player/RTMFPStreamRecord.h"
#include "net/p2p/transport/BasicCryptoAdapter.h"
#include "net/p2p/transport/BasicCryptoIdentity.h"
#include "net/p2p/transport/Instance.h"

namespace net {

class TCMessage;

}  // namespace net

namespace RTMFP {
class PlumoGroup;
}

namespace net {

class RTMFPFlowSet {
 public:
  enum Channel : int { kAudio = 0, kVideo = 1, kData = 2, kChannel23 = 3 };
  static constexpr uint32_t kFlowCapacity = 131072;
  static constexpr uint32_t kMaxServerAddresses = 6;
  static constexpr uint32_t kFlowSyncLength = 15;

  RTMFPFlowSet(RTMFPConnectionHost* host, RTMFP::BasicCryptoAdapter* crypto)
      : m_host(host), m_crypto(crypto) {}
  ~RTMFPFlowSet();

  void setEndpoint(RTMFP::Instance* endpoint) { m_endpoint = endpoint; }
  void setServer(std::string host, int32_t port) {
    m_serverHost = std::move(host);
    m_serverPort = port;
  }
  void setClosing() { m_closing = true; }
  void setBaseTime(uint32_t milliseconds) { m_baseTime = milliseconds; }

  // A message type's channel; a channel's priority (the control channel:
  // channel 2 without a stream, stream id 0).
  static int channelOf(uint8_t messageType);
  static int32_t priorityOf(int channel, bool controlChannel);
  // The IPv4 addresses of a resolution, at most six, in order.
  static std::vector<sockaddr_in> serverCandidates(const addrinfo* found);
  // Whether a message on its channel goes partially reliable: AVC and
  // Sorenson video, and data, of a stream whose reliable flag for them is
  // clear. Audio, other codecs and messages without a stream go fully
  // reliable.
  static bool isPartiallyReliable(int channel, const TCMessage& message, const RTMFPStreamRecord* stream);

  // The group stream of a stream whose target is a group specifier (the
  // groups controller's join with the stream's adapter); null when the
  // group layer refuses it.
  using GroupStreamMaker = std::function<RTMFP::PlumoGroup*(RTMFPStreamRecord& stream)>;
  void setGroupStreamMaker(GroupStreamMaker maker) { m_groupStreamMaker = std::move(maker); }

  // 0 with the flow (null while closing), 1 on failure. A stream whose
  // target is a group gets its group stream instead of a flow (made on
  // first use), in group when asked for; without group such a stream has
  // no flow.
  int openFlow(uint32_t streamId, int channel, RTMFPStreamRecord* stream, const char* url,
               RTMFP::SendFlow** out, RTMFP::PlumoGroup** group = nullptr);
  // One outgoing message as a stream message on its channel's flow or
  // into the stream's group stream; false when neither could be had.
  bool sendMessage(const TCMessage& message, RTMFPStreamRecord* stream);
  void sendFlowSync(RTMFPStreamRecord* stream);
  void closeFlow(RTMFPBinding* binding);
  // Closes the control channel's flow and gives its reference back.
  void closeControlChannel();
  void closeStream(RTMFPStreamRecord* stream);
  // The stream's group stream closes (the stream is closed with it).
  static void closeGroupStream(RTMFPStreamRecord* stream);
  // Binds a flow a peer opened to the stream, or closes it without one;
  // the host's reference of it is given back either way.
  void claimIncomingFlow(RTMFPStreamRecord* stream, RTMFP::RecvFlow* flow, uint32_t streamId);

  void removePending(RTMFP::SendFlow* flow) { m_pending.remove(flow); }
  const std::list<RTMFP::SendFlow*>& pendingFlows() const { return m_pending; }
  RTMFP::SendFlow* serverFlow() const { return m_serverFlow; }
  void clearServerFlow() { m_serverFlow = nullptr; }
  RTMFP::RecvFlow* serverReceiveFlow() const { return m_serverReceiveFlow; }
  void setServerReceiveFlow(RTMFP::RecvFlow* flow) { m_serverReceiveFlow = flow; }
  RTMFPBinding& connectionBinding() { return m_connectionBinding; }
  RTMFP::Instance* endpoint() const { return m_endpoint; }
  RTMFPConnectionHost* host() const { return m_host; }
  RTMFP::BasicCryptoAdapter* crypto() const { return m_crypto; }
  uint32_t syncCounter() const { return m_syncCounter; }
  int32_t peerStreamCount = 0;
  uint32_t serverKeepalive = 90000;

 private:
  RTMFP::SendFlow* openNewFlow(uint32_t streamId, int channel, RTMFPStreamRecord* stream, const char* url);
  RTMFP::SendFlow* openControlChannel(RTMFPUtil::Object* metadata, const char* url, int32_t priority);
  // The two limits of a write: fully or partially reliable.
  void writeMessage(RTMFP::SendFlow* flow, const uint8_t* bytes, uint32_t length, bool partial);

  RTMFPConnectionHost* m_host;
  RTMFP::BasicCryptoAdapter* m_crypto;
  RTMFP::Instance* m_endpoint = nullptr;
  std::string m_serverHost;
  int32_t m_serverPort = 0;
  bool m_closing = false;
  uint32_t m_baseTime = 0;
  GroupStreamMaker m_groupStreamMaker;
  std::list<RTMFP::SendFlow*> m_pending;  // newest first
  RTMFP::SendFlow* m_serverFlow = nullptr;
  RTMFP::RecvFlow* m_serverReceiveFlow = nullptr;
  RTMFPBinding m_connectionBinding;
  int m_lastClass = 0;  // 1 data, 2 media, 0 none yet
  uint32_t m_syncCounter = 0;
};

}  // namespace net
