// The fill-in state of one receiving multicast stream: the server's fill-in
// flow for it (the stream's server path), this node's reply flow, opened on
// first need, and what the statistics report counts (fragments received
// through the group and from the server).
//
// Invariant: the state holds its stream and both flows; it is each flow's
// user context while it is open, and `close` takes itself off both before
// closing them, so no flow event reaches a state that is gone. The request
// and report go out only on an open reply flow.
#pragma once

#include <cstdint>

#include "net/p2p/groups/api/ServerChannelMessages.h"
#include "net/p2p/transport/util/Object.h"

namespace RTMFP {

class IAPIAdapter;
class NativeMulticastStats;
class RecvCast;
class RecvFlow;
class SendFlow;

class GroupFillinState : public RTMFPUtil::Object {
 public:
  // The lifetimes of a fill-in request (before and after its first
  // transmission).
  static constexpr int32_t kRequestLifetime = 2000;
  // The reply flow's open arguments: its buffer and priority.
  static constexpr uint32_t kReplyFlowBuffer = 0x10000;
  static constexpr int32_t kReplyFlowPriority = 1;
  // The flow kinds of the server's flows, as their metadata names them.
  enum FlowKind : uint32_t { kServerChannelFlow = 2, kReplyFlow = 3, kFillinFlow = 4 };

  GroupFillinState(RecvCast* stream, RecvFlow* receiveFlow);
  ~GroupFillinState() override;

  RecvCast* stream() const { return m_stream; }
  RecvFlow* receiveFlow() const { return m_receiveFlow; }
  SendFlow* sendFlow() const { return m_sendFlow; }
  bool isClosed() const { return m_closed; }

  // A message of the stream reached the application through the group.
  void countGroupMessage(uint64_t firstSequence, uint32_t fragmentCount, uint32_t bytes);
  // A fragment from the server that the stream accepted.
  void countFillinFragment(uint32_t bytes);
  uint64_t highestSequence() const { return m_highestSequence; }
  uint64_t groupFragments() const { return m_groupFragments; }
  uint64_t groupBytes() const { return m_groupBytes; }
  uint64_t fillinFragments() const { return m_fillinFragments; }
  uint64_t fillinBytes() const { return m_fillinBytes; }

  // The reply flow, opened on first need as a return flow of the receive
  // flow; false when it cannot be had or is not open.
  bool ensureSendFlow();
  bool sendFillinRequest(uint64_t index);
  bool sendFragmentReply(uint64_t value);
  bool sendStatisticsReport(const NativeMulticastStats* native);
  FillinStatistics statistics(const NativeMulticastStats* native) const;

  // Closes the receive flow; with a reply flow, sends a final report and
  // closes it.
  void close(const NativeMulticastStats* native);

 private:
  bool write(const RTMFPUtil::Data& message, const int32_t* lifetime);

  RecvCast* m_stream;              // retained
  RecvFlow* m_receiveFlow;         // retained
  SendFlow* m_sendFlow = nullptr;  // retained
  uint64_t m_highestSequence = 0;
  uint64_t m_groupFragments = 0;
  uint64_t m_groupBytes = 0;
  uint64_t m_fillinFragments = 0;
  uint64_t m_fillinBytes = 0;
  bool m_closed = false;
};

}  // namespace RTMFP
