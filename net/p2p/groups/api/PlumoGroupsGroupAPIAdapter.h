// The group API adapter of every RTMFP group a groups controller opens: it
// finds the manager of the reporting group (the group's owner; for a
// stream's events, the owner of the stream's group) and calls the
// manager's handler. Until a group has a manager, the interface's default
// bodies answer.
//
// Invariant: it holds no state; a manager is kept alive by a release pool
// for the duration of each call, so a handler may close it.
#pragma once

#include "net/p2p/groups/core/IGroupAPIAdapter.h"

namespace RTMFP {

class PlumoGroupsGroupAPIAdapter : public RTMFPUtil::Object, public IGroupAPIAdapter {
 public:
  void onNeighborConnected(Group* group, void* owner, const RTMFPUtil::UINT256& address,
                           CryptoIdentity* farIdentity) override;
  void onNeighborDisconnected(Group* group, void* owner, const RTMFPUtil::UINT256& address,
                              CryptoIdentity* farIdentity) override;
  void onLocalCoverageChanged(Group* group, void* owner) override;
  void onRoutedMessage(Group* group, void* owner, const RTMFPUtil::UINT256& sender, bool fromLocal,
                       const uint8_t* bytes, uint32_t length) override;
  bool onObjectFetchSent(Group* group, void* owner, uint64_t index) override;
  void onObjectFetchFailed(Group* group, void* owner, uint64_t index) override;
  void onObjectRequested(Group* group, void* owner, uint64_t index, SwarmRequest* request) override;
  bool onObjectFetched(Group* group, void* owner, uint64_t index, const uint8_t* bytes,
                       uint32_t length) override;
  void onStreamOpened(Group* group, void* owner, IGroupStream* stream) override;
  void onStreamMessage(IGroupStream* stream, void* streamOwner, const uint8_t* bytes, uint32_t length,
                       uint64_t firstIndex, uint32_t fragmentCount) override;
  void onStreamEnded(IGroupStream* stream, void* streamOwner, bool timedOut) override;
  bool onPosting(Group* group, void* owner, const uint8_t* bytes, uint32_t length) override;
};

}  // namespace RTMFP
