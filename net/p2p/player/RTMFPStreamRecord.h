// What an RTMFP connection keeps of each of its streams: the four channel
// records with their send flows, the binding of flows to and from a peer,
// the receive flows, the target record, the reliability flags and the
// flow synchronisation of what arrives.
//
// Invariant: a binding belongs to its connection or stream, never to a
// flow; every flow a record names holds one reference of the connection's
// API adapter, given back when the flow ends. Only the network thread
// changes the flows of a record.
#pragma once

#include <cstdint>
#include <vector>

#include "net/p2p/player/GroupspecInfo.h"

namespace RTMFP {
class FlowSyncController;
class PlumoGroup;
class RecvFlow;
class SendFlow;
}  // namespace RTMFP

namespace net {

struct RTMFPStreamRecord;

// The user context of a flow: whose flow it is.
struct RTMFPBinding {
  RTMFPStreamRecord* stream = nullptr;  // null: the connection's control channel
  RTMFP::SendFlow* flow = nullptr;
  uint32_t streamId = 0;
  bool bound = false;  // a flow of the connection was bound to it
};

struct RTMFPStreamRecord {
  static constexpr int kChannelCount = 4;

  uint32_t id = 0;
  RTMFPBinding channels[kChannelCount];
  RTMFPBinding peerBinding;
  std::vector<RTMFP::RecvFlow*> receiveFlows;  // newest first
  GroupspecInfo target;
  RTMFP::FlowSyncController* flowSync = nullptr;  // made on first use
  // The group stream of a stream whose target is a group specifier: made
  // on its first flow, one reference, closed with the stream.
  RTMFP::PlumoGroup* groupStream = nullptr;
  bool videoReliable = false;
  bool dataReliable = false;
  bool closedForScripts = false;  // both closed flags of the stream
  double startTime = 0;           // seconds
  player::PlumoString nearNonce;
  player::PlumoString farNonce;

  int channelFlowCount() const {
    int count = 0;
    for (const RTMFPBinding& channel : channels) count += channel.flow != nullptr;
    return count;
  }
};

}  // namespace net
