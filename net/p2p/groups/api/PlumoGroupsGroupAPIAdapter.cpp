// Group events to the manager of the reporting group.
#include "net/p2p/groups/api/PlumoGroupsGroupAPIAdapter.h"

#include "net/p2p/groups/api/PlumoGroupManager.h"
#include "net/p2p/groups/multicast/MulticastStream.h"

namespace RTMFP {

namespace {

// The group's manager, kept alive by the pool; null before it has one.
PlumoGroupManager* managerOfGroup(void* owner, RTMFPUtil::ReleasePool& pool) {
  // The cast has no check behind it: it is right only while each group's owner pointer was stored
  // as a PlumoGroupManager*. Null stays null.
  auto* manager = static_cast<PlumoGroupManager*>(owner);
  // This retain is balanced by the release the pool makes when it is destroyed, so the reference
  // count ends where it began. Without it, a handler that drops the last other reference would
  // destroy the manager while its own method is still running.
  if (manager) pool.autorelease(manager->retain());
  return manager;
}

// Walks from the stream to its group to the group's owner, and gives null when the stream, its
// group or that owner is null. The downcast is unchecked, so each stream reported here must be a
// MulticastStream.
PlumoGroupManager* managerOfStream(IGroupStream* stream, RTMFPUtil::ReleasePool& pool) {
  auto* multicast = static_cast<MulticastStream*>(stream);
  return multicast && multicast->group() ? managerOfGroup(multicast->group()->owner(), pool) : nullptr;
}

}  // namespace

void PlumoGroupsGroupAPIAdapter::onNeighborConnected(Group*, void* owner, const RTMFPUtil::UINT256& address,
                                                     CryptoIdentity*) {
  // The pool is declared before the manager is looked up and lives to the end of the function, so
  // its release comes after the handler returns. The other handlers keep the same order.
  RTMFPUtil::ReleasePool pool;
  if (PlumoGroupManager* manager = managerOfGroup(owner, pool)) manager->onNeighborConnected(address);
}

void PlumoGroupsGroupAPIAdapter::onNeighborDisconnected(Group*, void* owner,
                                                        const RTMFPUtil::UINT256& address, CryptoIdentity*) {
  RTMFPUtil::ReleasePool pool;
  if (PlumoGroupManager* manager = managerOfGroup(owner, pool)) manager->onNeighborDisconnected(address);
}

void PlumoGroupsGroupAPIAdapter::onLocalCoverageChanged(Group*, void* owner) {
  RTMFPUtil::ReleasePool pool;
  if (PlumoGroupManager* manager = managerOfGroup(owner, pool)) manager->onLocalCoverageChanged();
}

// The bytes are handed on as the caller's pointer and length, with no copy made here.
void PlumoGroupsGroupAPIAdapter::onRoutedMessage(Group*, void* owner, const RTMFPUtil::UINT256& sender,
                                                 bool fromLocal, const uint8_t* bytes, uint32_t length) {
  RTMFPUtil::ReleasePool pool;
  if (PlumoGroupManager* manager = managerOfGroup(owner, pool))
    manager->onRoutedMessage(sender, fromLocal, bytes, length);
}

// The answer is true with or without a manager, so it says nothing about whether the event was
// handled.
bool PlumoGroupsGroupAPIAdapter::onObjectFetchSent(Group*, void* owner, uint64_t index) {
  RTMFPUtil::ReleasePool pool;
  if (PlumoGroupManager* manager = managerOfGroup(owner, pool)) manager->onObjectFetchSent(index);
  return true;
}

void PlumoGroupsGroupAPIAdapter::onObjectFetchFailed(Group*, void* owner, uint64_t index) {
  RTMFPUtil::ReleasePool pool;
  if (PlumoGroupManager* manager = managerOfGroup(owner, pool)) manager->onObjectFetchFailed(index);
}

// The request goes to exactly one receiver: the interface's default body while the group has no
// manager, otherwise the manager. The early return keeps it from reaching both.
void PlumoGroupsGroupAPIAdapter::onObjectRequested(Group* group, void* owner, uint64_t index,
                                                   SwarmRequest* request) {
  RTMFPUtil::ReleasePool pool;
  PlumoGroupManager* manager = managerOfGroup(owner, pool);
  if (!manager) {
    IGroupAPIAdapter::onObjectRequested(group, owner, index, request);
    return;
  }
  manager->onObjectRequested(index, request);
}

// Returns true even when there is no manager to take the object; the bytes are then dropped.
bool PlumoGroupsGroupAPIAdapter::onObjectFetched(Group*, void* owner, uint64_t index, const uint8_t* bytes,
                                                 uint32_t length) {
  RTMFPUtil::ReleasePool pool;
  if (PlumoGroupManager* manager = managerOfGroup(owner, pool))
    manager->onObjectFetched(index, bytes, length);
  return true;
}

void PlumoGroupsGroupAPIAdapter::onStreamOpened(Group* group, void* owner, IGroupStream* stream) {
  RTMFPUtil::ReleasePool pool;
  PlumoGroupManager* manager = managerOfGroup(owner, pool);
  if (!manager) {
    IGroupAPIAdapter::onStreamOpened(group, owner, stream);
    return;
  }
  // The manager works with the concrete stream type, so the interface pointer is downcast here,
  // under the same unchecked assumption as in managerOfStream.
  manager->onStreamAnnounced(static_cast<MulticastStream*>(stream));
}

void PlumoGroupsGroupAPIAdapter::onStreamMessage(IGroupStream* stream, void* streamOwner,
                                                 const uint8_t* bytes, uint32_t length, uint64_t firstIndex,
                                                 uint32_t fragmentCount) {
  RTMFPUtil::ReleasePool pool;
  PlumoGroupManager* manager = managerOfStream(stream, pool);
  // Two owners are involved: the manager is the owner of the stream's group, while streamOwner is
  // the stream's own handle set. Messages of a stream with no handle set are dropped, so the
  // manager's handler is never given a null set.
  if (!manager || !streamOwner) return;
  manager->onStreamMessage(static_cast<MulticastStream*>(stream),
                           static_cast<PlumoStreamHandleSet*>(streamOwner), bytes, length, firstIndex,
                           fragmentCount);
}

// The timeout flag is not passed on, so the manager sees one kind of close whether or not the
// stream timed out.
void PlumoGroupsGroupAPIAdapter::onStreamEnded(IGroupStream* stream, void* streamOwner, bool) {
  RTMFPUtil::ReleasePool pool;
  PlumoGroupManager* manager = managerOfStream(stream, pool);
  if (!manager || !streamOwner) return;
  manager->onStreamClosed(static_cast<MulticastStream*>(stream),
                          static_cast<PlumoStreamHandleSet*>(streamOwner));
}

bool PlumoGroupsGroupAPIAdapter::onPosting(Group* group, void* owner, const uint8_t* bytes, uint32_t length) {
  RTMFPUtil::ReleasePool pool;
  PlumoGroupManager* manager = managerOfGroup(owner, pool);
  if (!manager) return IGroupAPIAdapter::onPosting(group, owner, bytes, length);
  // The manager is asked first, and && stops at a refusal: the default body sees only postings the
  // manager accepted, and the result is true only when both agree.
  return manager->onPosting(bytes, length) && IGroupAPIAdapter::onPosting(group, owner, bytes, length);
}

}  // namespace RTMFP
