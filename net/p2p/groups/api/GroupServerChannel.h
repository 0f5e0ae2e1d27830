// The RTMFP server's side of a joined group: the server channel (the
// manager's flow to the server naming the group, and the server's flow back
// with peers to contact), and the fill-in flows the server opens for
// multicast streams, each becoming the stream's server path with its
// `GroupFillinState`. It is the API adapter of the manager's own flows:
// incoming flows, messages, ended receive flows and failed send flows.
//
// The manager holds one and gives it a small owner: closed, the group, the
// controller's server flow, the identity text, the manager's add peer and
// the IP multicast statistics of a stream. Invariant: everything runs on
// the endpoint's thread; a fill-in flow is pending from its arrival to its
// first message, then closed or the receive flow of exactly one state; a
// stream has at most one state; after the three close steps no flow of the
// manager is open, so no flow event reaches this object afterwards.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "net/p2p/groups/api/GroupFillinState.h"
#include "net/p2p/transport/IAPIAdapter.h"
#include "net/p2p/transport/util/Dictionary.h"

namespace RTMFP {

class Flow;
class Group;
class MulticastStream;
class NativeMulticastStats;

class IGroupServerOwner {
 public:
  virtual ~IGroupServerOwner() = default;

  virtual bool isClosed() const = 0;
  virtual Group* group() const = 0;
  // The controller's flow to its server, or null.
  virtual Flow* serverFlow() const = 0;
  // The manager's add peer (fails without a server flow).
  virtual bool addPeerThroughServer(std::span<const uint8_t> identity, int32_t mode) = 0;
  virtual const NativeMulticastStats* nativeStatsFor(const MulticastStream* stream) = 0;
};

class GroupServerChannel : public IAPIAdapter {
 public:
  // What incoming server flows are accepted with.
  static constexpr uint32_t kIncomingFlowBuffer = 130048;
  // The channel's open arguments: its buffer and priority.
  static constexpr uint32_t kChannelFlowBuffer = 0x10000;
  static constexpr int32_t kChannelFlowPriority = 3;
  // The serverMargin a stream gets with its server path.
  static constexpr uint32_t kServerMargin = 2000;

  explicit GroupServerChannel(IGroupServerOwner* owner);
  ~GroupServerChannel() override;
  GroupServerChannel(const GroupServerChannel&) = delete;
  GroupServerChannel& operator=(const GroupServerChannel&) = delete;

  // At join with the server channel option: once, and only with a server
  // flow; the open message names the group by its identity text. True when
  // the channel flow stands.
  bool openChannel(std::string_view identityText);
  SendFlow* channelFlow() const { return m_channelFlow; }
  RecvFlow* serverReceiveFlow() const { return m_serverReceiveFlow; }
  int32_t pendingFillinCount() const { return m_pending.count(); }
  GroupFillinState* fillinState(const MulticastStream* stream);

  // The group's fill-in request for a stream's fragment: 1 when sent, 0
  // without a state; a failed send gives the stream serverMargin 0 and the
  // setter's answer.
  int32_t requestFillin(MulticastStream* stream, uint64_t index);
  // A message of the stream reached the application through the group.
  void countStreamMessage(MulticastStream* stream, uint64_t firstSequence, uint32_t fragmentCount,
                          uint32_t bytes);
  // The stream closed: its state closes (a final report with a reply flow)
  // and goes.
  void streamClosed(MulticastStream* stream);

  // The manager's close, in its order: the channel's flows; the pending
  // fill-in flows; every state.
  void closeChannel();
  void closePendingFillins();
  void closeStates();

  // --- IAPIAdapter (the manager's flows).
  void onRecvFlowOpened(RecvFlow* flow) override;
  void onMessage(RecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length,
                 uint64_t sequenceNumber, uint32_t fragmentCount) override;
  void onRecvFlowClosed(RecvFlow* flow, void* context, bool abnormal) override;
  void onSendFlowClosed(SendFlow* flow, void* context, uint32_t exceptionCode) override;

 private:
  void onServerPeer(std::span<const uint8_t> message);
  void onFillinMessage(RecvFlow* flow, GroupFillinState* state, std::span<const uint8_t> message);
  void startFillin(RecvFlow* flow, std::span<const uint8_t> streamKey);
  void onFillinFragment(GroupFillinState* state, std::span<const uint8_t> fragment);
  void removeState(GroupFillinState* state);
  // Closes and drops every state, their final reports with the owner's IP
  // multicast statistics (none without an owner).
  void closeStatesOf(IGroupServerOwner* owner);

  IGroupServerOwner* m_owner;
  SendFlow* m_channelFlow = nullptr;        // retained
  RecvFlow* m_serverReceiveFlow = nullptr;  // retained
  RTMFPUtil::Set m_pending;                 // of RecvFlow, retained
  RTMFPUtil::Dictionary m_states;           // RecvCast -> GroupFillinState
};

}  // namespace RTMFP
