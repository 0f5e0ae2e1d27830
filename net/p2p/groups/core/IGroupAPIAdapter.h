// The event sink of a group's user (the group API layer): the group calls it
// with itself and its owner pointer first. Each operation has the body that
// stands when the user does not override it; the order of the operations is
// the interface's slot order (two destructors, then closing, neighbour up
// and down, coverage, routed delivery, the object replication events, the
// multicast stream events and new postings).
//
// Invariant: a far identity handed to the neighbour events belongs to the
// group, which releases it through the crypto adapter after the call. The
// stream events are called by the multicast stream code with the stream and
// the stream's owner token in place of the group and its owner.
#pragma once

#include <cstdint>

#include "net/p2p/transport/ICryptoAdapter.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/UINT256.h"

namespace RTMFP {

class Group;
// A neighbour's request for an object the local peer has, waiting for the
// user's answer (`Group::writeRequest` or `Group::denyRequest`).
class SwarmRequest;

class Neighbor;
class RecvFlow;

// A multicast stream of a group: the user may end it; the group files it
// under its name, tells it of neighbours coming and going, hands it the
// control flows that neighbours open for it and closes it with itself. The
// multicast streams implement it (net/p2p/groups/multicast).
class IGroupStream : public RTMFPUtil::Object {
 public:
  virtual void end() = 0;
  virtual void close() {}
  virtual bool isClosed() const { return false; }
  // A member's receiving stream (made from an announcement), as opposed to
  // the local publisher's.
  virtual bool isReceiving() const { return false; }
  // The name the stream is filed under, or null.
  virtual RTMFPUtil::Data* streamName() const { return nullptr; }
  // A publishing stream takes the name the group drew for it.
  virtual bool setStreamName(RTMFPUtil::Data* name) {
    (void)name;
    return false;
  }
  virtual void addGroupNeighbor(Neighbor* neighbor) { (void)neighbor; }
  virtual void dropGroupNeighbor(Neighbor* neighbor) { (void)neighbor; }
  // The neighbour's control flow for this stream, its announcement read;
  // false when the stream does not take it (the neighbour closes it).
  virtual bool attachNeighborFlow(Neighbor* neighbor, RecvFlow* flow) {
    (void)neighbor, (void)flow;
    return false;
  }
  // Filed and handed to the user, who did not end it.
  virtual void opened() {}
};

// Makes the multicast streams of the groups of one controller.
class IGroupStreamMaker {
 public:
  virtual ~IGroupStreamMaker() = default;
  // A receiving stream set by the announcement, with one reference for the
  // caller; null when the announcement is refused.
  virtual IGroupStream* makeReceiver(Group* group, const uint8_t* announcement, uint32_t length) = 0;
  // A publishing stream whose announcement carries the metadata bytes (none
  // when null), with one reference for the caller; or null.
  virtual IGroupStream* makePublisher(Group* group, const RTMFPUtil::Data* metadata) = 0;
};

class IGroupAPIAdapter {
 public:
  // The largest posting the default body accepts.
  static constexpr uint32_t kMaxPostingLength = 16384;

  virtual ~IGroupAPIAdapter() = default;

  virtual void onGroupClosed(Group* group, void* owner) { (void)group, (void)owner; }
  virtual void onNeighborConnected(Group* group, void* owner, const RTMFPUtil::UINT256& address,
                                   CryptoIdentity* farIdentity) {
    (void)group, (void)owner, (void)address, (void)farIdentity;
  }
  virtual void onNeighborDisconnected(Group* group, void* owner, const RTMFPUtil::UINT256& address,
                                      CryptoIdentity* farIdentity) {
    (void)group, (void)owner, (void)address, (void)farIdentity;
  }
  virtual void onLocalCoverageChanged(Group* group, void* owner) { (void)group, (void)owner; }
  // fromLocal: the local peer sent the message and is itself the nearest.
  virtual void onRoutedMessage(Group* group, void* owner, const RTMFPUtil::UINT256& sender, bool fromLocal,
                               const uint8_t* bytes, uint32_t length) {
    (void)group, (void)owner, (void)sender, (void)fromLocal, (void)bytes, (void)length;
  }
  virtual bool onObjectFetchSent(Group* group, void* owner, uint64_t index) {
    (void)group, (void)owner, (void)index;
    return true;
  }
  virtual void onObjectFetchFailed(Group* group, void* owner, uint64_t index) {
    (void)group, (void)owner, (void)index;
  }
  // Defined in Group.cpp: denies the request.
  virtual void onObjectRequested(Group* group, void* owner, uint64_t index, SwarmRequest* request);
  // True when the user takes the object; false puts the index back into the
  // want set.
  virtual bool onObjectFetched(Group* group, void* owner, uint64_t index, const uint8_t* bytes,
                               uint32_t length) {
    (void)group, (void)owner, (void)index, (void)bytes, (void)length;
    return true;
  }
  // The default ends the stream, so that it is not played.
  virtual void onStreamOpened(Group* group, void* owner, IGroupStream* stream) {
    (void)group, (void)owner;
    if (stream) stream->end();
  }
  // A reassembled message: its first fragment number and fragment count.
  virtual void onStreamMessage(IGroupStream* stream, void* streamOwner, const uint8_t* bytes, uint32_t length,
                               uint64_t firstIndex, uint32_t fragmentCount) {
    (void)stream, (void)streamOwner, (void)bytes, (void)length, (void)firstIndex, (void)fragmentCount;
  }
  // timedOut: the publisher fell silent rather than ending the stream.
  virtual void onStreamEnded(IGroupStream* stream, void* streamOwner, bool timedOut) {
    (void)stream, (void)streamOwner, (void)timedOut;
  }
  virtual void onFragmentAvailable(IGroupStream* stream, void* streamOwner, uint64_t sequenceNumber) {
    (void)stream, (void)streamOwner, (void)sequenceNumber;
  }
  // Whether the fill-in request was sent.
  virtual bool onFillinRequest(IGroupStream* stream, void* streamOwner, uint64_t sequenceNumber) {
    (void)stream, (void)streamOwner, (void)sequenceNumber;
    return false;
  }
  // True accepts the posting and relays it.
  virtual bool onPosting(Group* group, void* owner, const uint8_t* bytes, uint32_t length) {
    (void)group, (void)owner, (void)bytes;
    return length <= kMaxPostingLength;
  }
};

}  // namespace RTMFP
