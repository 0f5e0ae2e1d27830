// The kinds of group flows: the tag the groups controller keeps on each flow
// it serves and dispatches on, and the metadata type codes that name the
// incoming ones. A flow's kind says who owns it and which of the owner's
// handlers hears its events.
//
// Invariant: kinds are multiples of 16 from 256 to 384; every kind but 256
// (a flow whose first message is the join) has an owner, an
// `IGroupFlowOwner`, kept as the flow's user context.
#pragma once

#include <cstdint>

namespace RTMFP {

class RecvFlow;
class SendFlow;

enum GroupFlowKind : uint32_t {
  kGroupFlowNone = 0,
  kGroupFlowJoin = 256,
  kGroupFlowControl = 272,
  kGroupFlowDirected = 288,
  kGroupFlowReplication = 304,
  kGroupFlowStreamControl = 320,
  kGroupFlowBoundStreamControl = 336,
  kGroupFlowStreamFragments = 352,
  kGroupFlowPosting = 368,
  kGroupFlowPostingData = 384,
};

// Metadata type codes of group flows (the GR value of the flow's metadata).
enum GroupMetadataType : uint32_t {
  kGroupMetadataStreamControl = 17,
  kGroupMetadataStreamFragments = 18,
  kGroupMetadataReplication = 21,
  kGroupMetadataPosting = 24,
  kGroupMetadataPostingData = 25,
  kGroupMetadataControl = 28,
  kGroupMetadataDirected = 29,
};

// The owner of group flows (a neighbour, a multicast neighbour): the
// controller hands it each flow's events with the flow's kind.
class IGroupFlowOwner {
 public:
  virtual ~IGroupFlowOwner() = default;

  // An incoming flow of the kind; false leaves it unaccepted (the endpoint
  // rejects it).
  virtual bool acceptGroupFlow(uint32_t kind, RecvFlow* flow) = 0;
  virtual void onGroupFlowMessage(uint32_t kind, RecvFlow* flow, const uint8_t* bytes, uint32_t length) = 0;
  virtual void onGroupRecvFlowEnded(uint32_t kind, RecvFlow* flow) = 0;
  // True while the owner wants to hear again.
  virtual bool onGroupFlowWritable(uint32_t kind, SendFlow* flow) = 0;
  virtual void onGroupSendFlowFailed(uint32_t kind, SendFlow* flow, uint32_t code) = 0;
};

// The owner kept as a flow's user context.
inline void* flowContextOf(IGroupFlowOwner* owner) { return owner; }
inline IGroupFlowOwner* flowOwnerOf(void* context) { return static_cast<IGroupFlowOwner*>(context); }

}  // namespace RTMFP
