// A group's object replication: the have and want sets, requests from
// neighbours handed to the user and answered, objects that arrive or fail,
// and the rarity counts of the "rarestFirst" strategy.
#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/GroupsController.h"
#include "net/p2p/groups/core/SwarmRequest.h"

namespace RTMFP {

namespace {

// Each ring neighbour, over a snapshot (a call may close one).
template <typename Function>
void forEachRingNeighbor(const RTMFPUtil::List& ring, Function function) {
  // The snapshot retains its neighbours, so one that closes during the walk stays valid until the
  // walk ends.
  RTMFPUtil::List snapshot(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  snapshot.appendList(&ring);
  for (int32_t index = snapshot.next(0); index > 0; index = snapshot.next(index)) {
    function(static_cast<Neighbor*>(snapshot.objectAt(index)));
  }
}

}  // namespace

void Group::setHave(uint64_t first, uint64_t last, bool add) {
  if (m_closed || last < first) return;
  if (add) {
    m_have.addRange(first, last);
    setWant(first, last, false);
  } else {
    m_have.removeRange(first, last);
  }
  forEachRingNeighbor(m_ring, [&](Neighbor* neighbor) { neighbor->announceHave(first, last, add); });
}

void Group::setWant(uint64_t first, uint64_t last, bool add) {
  if (m_closed || last < first) return;
  if (add) {
    m_want.addRange(first, last);
    setHave(first, last, false);
  } else {
    m_want.removeRange(first, last);
  }
  // Runs after removals too, so each neighbour learns whether anything is still wanted.
  forEachRingNeighbor(m_ring, [this](Neighbor* neighbor) {
    neighbor->refreshReplication(wantsObjects());
    neighbor->scheduleFetches();
  });
}

void Group::requestArrived(SwarmRequest* request) {
  if (m_closed || !request) return;
  // The request is listed before the user hears of it, because denyRequest() and writeRequest()
  // act only on listed requests and may be called from within the callback.
  if (!m_have.containsIndex(request->index()) || m_pendingRequests.append(request) <= 0) {
    request->refuse();
    return;
  }
  m_adapter->onObjectRequested(this, m_owner, request->index(), request);
}

void Group::denyRequest(SwarmRequest* request) {
  // A request already answered or denied is no longer listed, so a second answer does nothing.
  const int32_t index = request ? m_pendingRequests.indexOf(request) : -1;
  if (index <= 0) return;
  RTMFPUtil::ReleasePool pool;
  // The list may hold the last reference to the request.
  pool.autorelease(request->retain());
  m_pendingRequests.removeAt(index);
  request->refuse();
}

void Group::writeRequest(SwarmRequest* request, const uint8_t* bytes, uint32_t length) {
  const int32_t index = request ? m_pendingRequests.indexOf(request) : -1;
  if (index <= 0) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(request->retain());
  m_pendingRequests.removeAt(index);
  request->answer(bytes, length);
}

void Group::objectArrived(uint64_t index, const uint8_t* bytes, uint32_t length) {
  // Objects not currently requested, such as a second copy, are dropped here.
  if (m_closed || !m_requested.containsIndex(index)) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  m_requested.removeIndex(index);
  // The index stops being wanted before the callback. If the user rejects the object, it is wanted
  // again, which also schedules new fetches.
  setWant(index, index, false);
  if (!m_adapter->onObjectFetched(this, m_owner, index, bytes, length)) setWant(index, index, true);
}

void Group::fetchFailed(uint64_t index, Neighbor* neighbor) {
  if (m_closed || !m_requested.containsIndex(index)) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  // Freed before anyone is rescheduled, so that the index can be requested again.
  m_requested.removeIndex(index);
  m_adapter->onObjectFetchFailed(this, m_owner, index);
  // The other neighbours choose first and the one that failed comes last, giving them the first
  // chance at the index.
  forEachRingNeighbor(m_ring, [neighbor](Neighbor* other) {
    if (other != neighbor) other->scheduleFetches();
  });
  if (neighbor) neighbor->scheduleFetches();
}

void Group::setReplicationStrategy(int32_t strategy) {
  m_strategy = strategy;
  updateRarity();
}

void Group::updateRarity() {
  if (m_strategy != kRarestFirst) return;
  const uint32_t now = m_instance->now();
  if (m_lastRarityUpdate != 0 && RTMFPUtil::timeBefore(now, m_lastRarityUpdate + kRarityPeriod)) return;
  // Rebuilt from nothing: an index that three ring neighbours have counts 3.
  m_rarity.clear();
  forEachRingNeighbor(m_ring,
                      [this](Neighbor* neighbor) { m_rarity.addCountedIndexSet(&neighbor->peerHave()); });
  // Zero means never updated, so a clock reading of 0 is stored as 1.
  m_lastRarityUpdate = now ? now : 1;
}

}  // namespace RTMFP
