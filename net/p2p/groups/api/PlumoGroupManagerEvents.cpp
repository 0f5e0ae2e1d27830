// The manager's group events: what each records, and the fan-out that
// delivers it to every handle in the order they were added. A handle that
// is not open receives nothing (its forwarding operations check); slots 2
// and 5 wait until a handle is ready.
#include "net/p2p/groups/api/GroupAddressText.h"
#include "net/p2p/groups/api/PlumoGroup.h"
#include "net/p2p/groups/api/PlumoGroupManager.h"
#include "net/p2p/groups/multicast/RecvCast.h"
#include "net/p2p/transport/util/MemoryHooks.h"

namespace RTMFP {

// The copy is taken in full before the first call, so the function may remove handles from the
// source list, or add to it, without upsetting the walk; a handle added meanwhile is not visited.
// List indexes start at 1, and next() gives 0 or less at the end.
template <typename Deliver>
void PlumoGroupManager::forEachOf(const RTMFPUtil::List& handles, Deliver deliver) {
  RTMFPUtil::List snapshot(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  snapshot.appendList(&handles);
  for (int32_t index = snapshot.next(0); index > 0; index = snapshot.next(index)) {
    deliver(static_cast<PlumoGroup*>(snapshot.objectAt(index)));
  }
}

// The caller must record the event in the manager before calling this, because a handle made ready
// here learns of it only through replayTo. Delivering as well would report the same neighbour or
// stream name twice, hence the return after makeReady.
template <typename Deliver>
void PlumoGroupManager::deliverOnceReady(Deliver deliver) {
  forEachHandle([&](PlumoGroup* handle) {
    if (!handle->isOpen()) return;
    if (!handle->isReady()) {
      handle->makeReady();
      return;
    }
    deliver(handle);
  });
}

// Neighbours and names are copied first, since the notifications run handle code that can change
// both tables. The open check is repeated before each call so that a handle closed by one
// notification gets no more of the replay.
void PlumoGroupManager::replayTo(PlumoGroup* handle) {
  const std::vector<NeighborEntry> neighbors = m_neighbors;
  for (const NeighborEntry& entry : neighbors) {
    if (!handle->isOpen()) return;
    handle->notifyNeighborConnected(entry.address.c_str(), entry.peerId.c_str());
  }
  std::vector<std::string> names;
  // Only the keys are gathered during the walk, and the notifying waits until it is over. Two
  // streams that share the name "a" sit under one key, so the handle hears of "a" once.
  m_streamsByName.forEachKeyAndValue(
      [](const void* key, RTMFPUtil::Object*, void* all) {
        auto* name = static_cast<const RTMFPUtil::Data*>(key);
        static_cast<std::vector<std::string>*>(all)->emplace_back(
            reinterpret_cast<const char*>(name->bytes()), name->length());
        return true;
      },
      &names);
  for (const std::string& name : names) {
    if (!handle->isOpen()) return;
    handle->notifyStreamPublished(name.c_str());
  }
}

std::string PlumoGroupManager::neighborPeerId(const RTMFPUtil::UINT256& address) const {
  const RTMFPUtil::List& ring = m_group->ring();
  for (int32_t index = ring.next(0); index > 0; index = ring.next(index)) {
    auto* neighbor = static_cast<Neighbor*>(ring.objectAt(index));
    // A neighbour whose peer ID is not known is passed over like a wrong address, so the result is
    // then the empty text.
    if (!RTMFPUtil::UINT256::isEqual(neighbor->address(), address) || !neighbor->peerId()) continue;
    char* text = nullptr;
    const RTMFPUtil::Data* id = neighbor->peerId();
    if (!m_group->instance()->cryptoAdapter()->decodePeerIdText(id->bytes(), id->length(), &text) || !text)
      return std::string();
    // The decoded text is a separate allocation that this method must free, so it is copied into
    // the string first.
    std::string peerId(text);
    rtmfpFree(text);
    return peerId;
  }
  return std::string();
}

void PlumoGroupManager::onNeighborConnected(const RTMFPUtil::UINT256& address) {
  if (isClosed()) return;
  // The peer ID text is looked up once and stored with the address, so that the disconnect can
  // report it without searching the ring. The handles are given this local entry rather than the
  // vector's element, which could move if the list changed during the calls.
  const NeighborEntry entry{groupAddressText(address), neighborPeerId(address)};
  m_neighbors.push_back(entry);
  deliverOnceReady([&](PlumoGroup* handle) {
    handle->notifyNeighborConnected(entry.address.c_str(), entry.peerId.c_str());
  });
}

// The entry is removed even when the manager is closed, which keeps neighborCount right. For an
// address not in the list the handles are still notified, with an empty peer ID.
void PlumoGroupManager::onNeighborDisconnected(const RTMFPUtil::UINT256& address) {
  const std::string text = groupAddressText(address);
  std::string peerId;
  for (auto entry = m_neighbors.begin(); entry != m_neighbors.end(); ++entry) {
    if (entry->address != text) continue;
    peerId = entry->peerId;
    m_neighbors.erase(entry);
    // The erase has invalidated the iterator, so the loop must stop here.
    break;
  }
  if (isClosed()) return;
  // No handle is made ready for this event: the entry is already gone, so a later replay simply
  // leaves the neighbour out.
  forEachHandle(
      [&](PlumoGroup* handle) { handle->notifyNeighborDisconnected(text.c_str(), peerId.c_str()); });
}

// Both texts are stored before the handles are told, because the notification carries no range and
// a handler has to read it from the manager.
void PlumoGroupManager::onLocalCoverageChanged() {
  RTMFPUtil::UINT256 from, to;
  m_group->computeCoverage(&from, &to);
  m_coverageFrom = groupAddressText(from);
  m_coverageTo = groupAddressText(to);
  if (isClosed()) return;
  forEachHandle([](PlumoGroup* handle) { handle->notifyLocalCoverageChanged(); });
}

void PlumoGroupManager::onRoutedMessage(const RTMFPUtil::UINT256& sender, bool fromLocal,
                                        const uint8_t* bytes, uint32_t length) {
  // The routing flag comes from the join that opened the manager, so it holds for all its handles
  // alike.
  if (isClosed() || !hasFlag(kRouting)) return;
  const std::string text = groupAddressText(sender);
  forEachHandle(
      [&](PlumoGroup* handle) { handle->notifyRoutedMessage(text.c_str(), fromLocal, bytes, length); });
}

void PlumoGroupManager::onObjectFetchSent(uint64_t index) {
  if (isClosed()) return;
  forEachHandle([&](PlumoGroup* handle) { handle->notifyObjectFetchSent(index); });
}

void PlumoGroupManager::onObjectFetchFailed(uint64_t index) {
  if (isClosed()) return;
  forEachHandle([&](PlumoGroup* handle) { handle->notifyObjectFetchFailed(index); });
}

void PlumoGroupManager::onObjectRequested(uint64_t index, SwarmRequest* request) {
  if (isClosed()) return;
  forEachHandle([&](PlumoGroup* handle) { handle->notifyObjectRequested(index, request); });
}

void PlumoGroupManager::onObjectFetched(uint64_t index, const uint8_t* bytes, uint32_t length) {
  if (isClosed()) return;
  forEachHandle([&](PlumoGroup* handle) { handle->notifyObjectFetched(index, bytes, length); });
}

// The result depends on the manager's state and posting flag alone; what the handles do with the
// posting does not change it.
bool PlumoGroupManager::onPosting(const uint8_t* bytes, uint32_t length) {
  if (isClosed() || !hasFlag(kPosting)) return false;
  forEachHandle([&](PlumoGroup* handle) { handle->notifyPostingReceived(bytes, length); });
  return true;
}

// --- Multicast streams.

std::string PlumoGroupManager::streamNameOf(const MulticastStream* stream) {
  // A null stream, one that is not a receiver and one with empty metadata all give the empty name,
  // which onStreamAnnounced refuses.
  RecvCast* receiver = stream ? const_cast<MulticastStream*>(stream)->asRecvCast() : nullptr;
  auto* metadata = receiver ? static_cast<const RTMFPUtil::Data*>(receiver->metadata()) : nullptr;
  if (!metadata || metadata->length() == 0) return std::string();
  return std::string(reinterpret_cast<const char*>(metadata->bytes()), metadata->length());
}

RTMFPUtil::List* PlumoGroupManager::streamsNamed(const std::string& name, bool create) {
  // The lookup key only refers to the caller's characters, which is enough for the length of this
  // call. The key stored further down is made without kDataRefer, as it has to outlive that
  // string.
  const RTMFPUtil::Data key(name.data(), uint32_t(name.size()), RTMFPUtil::kDataRefer);
  auto* streams = static_cast<RTMFPUtil::List*>(m_streamsByName.objectForKey(&key));
  if (streams || !create) return streams;
  RTMFPUtil::ReleasePool pool;
  streams = pool.autorelease(new RTMFPUtil::List(RTMFPUtil::retainObject, RTMFPUtil::releaseObject));
  RTMFPUtil::Data* ownKey = pool.autorelease(new RTMFPUtil::Data(name.data(), uint32_t(name.size()), 0));
  // The pool gives up the creating references on return, so the list lives on only if the table
  // took it; after a failed store null is returned instead of a dying pointer.
  return m_streamsByName.setObjectForKey(streams, ownKey) ? streams : nullptr;
}

void PlumoGroupManager::onStreamAnnounced(MulticastStream* stream) {
  if (!stream) return;
  RecvCast* receiver = stream->asRecvCast();
  const std::string name = streamNameOf(stream);
  if (!receiver || isClosed() || !hasFlag(kMulticast) || name.empty()) {
    stream->end();
    return;
  }
  if (stream->ownerToken()) return;  // attached already
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  // This must be read before the list is created, since afterwards the name is always found. A
  // first stream called "a" is announced to the handles; a second "a" only raises the stream
  // count.
  const bool newName = streamsNamed(name, false) == nullptr;
  RTMFPUtil::List* streams = streamsNamed(name, true);
  auto* handles = pool.autorelease(new PlumoStreamHandleSet(stream));
  if (!streams || streams->append(handles) <= 0) {
    // An empty list left behind would make the next stream of this name look like a later one, and
    // replayTo would report a name that has no stream.
    if (newName && streams) {
      const RTMFPUtil::Data key(name.data(), uint32_t(name.size()), RTMFPUtil::kDataRefer);
      m_streamsByName.removeObjectForKey(&key);
    }
    stream->end();
    return;
  }
  // The set is filed before it becomes the owner token, because onStreamClosed ignores a set that
  // it cannot find under the name.
  receiver->accept(handles, RecvCast::kInOrder);
  ++m_streamCount;
  m_native->addStream(stream);
  if (!newName || !stream->isActive() || isClosed()) return;
  deliverOnceReady([&](PlumoGroup* handle) { handle->notifyStreamPublished(name.c_str()); });
}

// Runs when a message arrives, not at the announcement, so of two streams called "a" a waiting
// handle takes the one whose message comes first. Removing it from the waiting list inside the
// loop is possible because forEachOf walks a copy.
void PlumoGroupManager::attachWaiting(MulticastStream* stream, PlumoStreamHandleSet* handles) {
  const std::string name = streamNameOf(stream);
  forEachOf(m_waiting, [&](PlumoGroup* handle) {
    const char* wanted = handle->playName();
    if (!wanted || name != wanted) return;
    handle->takePlayStream(stream);
    // Index 0 or less means absent; a handle listed twice would be given each message twice.
    if (handles->handles().indexOf(handle) <= 0) handles->handles().append(handle);
    removeWaiting(handle);
  });
}

void PlumoGroupManager::onStreamMessage(MulticastStream* stream, PlumoStreamHandleSet* handles,
                                        const uint8_t* bytes, uint32_t length, uint64_t firstSequence,
                                        uint32_t fragmentCount) {
  // A handler may close the last handle, and with it the manager, so both the manager and the set
  // are held until the method returns.
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  pool.autorelease(handles->retain());
  // Counted before the fan-out, so messages that no handle plays are counted too.
  m_server.countStreamMessage(stream, firstSequence, fragmentCount, length);
  // Waiting handles are attached before the delivery, so that they receive this very message.
  if (m_waiting.count() > 0) attachWaiting(stream, handles);
  forEachOf(handles->handles(), [&](PlumoGroup* handle) {
    // A handle can still be in the set after it has moved to another stream or lost this one.
    if (handle->playStream() != stream) return;
    handle->deliverStreamMessage(bytes, length, firstSequence, fragmentCount);
  });
}

void PlumoGroupManager::onStreamClosed(MulticastStream* stream, PlumoStreamHandleSet* handles) {
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  pool.autorelease(handles->retain());
  pool.autorelease(stream->retain());
  // With the slot test below this makes a repeated close harmless: the first run clears the token
  // and takes the set out of its list, so the stream count drops once.
  if (stream->ownerToken() != handles) return;
  const std::string name = streamNameOf(stream);
  RTMFPUtil::List* streams = streamsNamed(name, false);
  const int32_t slot = streams ? streams->indexOf(handles) : -1;
  if (slot <= 0) return;
  --m_streamCount;
  m_server.streamClosed(stream);
  m_native->removeStream(stream);
  streams->removeAt(slot);
  // This goes over all the manager's handles, not just the set's, and matches on the stream
  // actually played.
  forEachHandle([&](PlumoGroup* handle) {
    if (handle->playStream() == stream) handle->losePlayStream();
  });
  handles->handles().removeAll();
  stream->setOwnerToken(nullptr);
  // With two streams called "a", closing one leaves a count of 1 and ends here; closing the other
  // removes the name and reports it unpublished.
  if (streams->count() > 0) return;
  const RTMFPUtil::Data key(name.data(), uint32_t(name.size()), RTMFPUtil::kDataRefer);
  // The key goes before the notification, so a replay started from a handler no longer lists the
  // name.
  m_streamsByName.removeObjectForKey(&key);
  if (isClosed()) return;
  forEachHandle([&](PlumoGroup* handle) { handle->notifyStreamUnpublished(name.c_str()); });
}

}  // namespace RTMFP
