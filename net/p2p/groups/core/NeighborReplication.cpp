// The object replication exchange with one neighbour: have maps and their
// changes, interest, choking, requests with at most four outstanding, the
// answers, and the end of the incoming flow when the neighbour goes.
#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/IndexRanges.h"
#include "net/p2p/groups/core/Neighbor.h"
#include "net/p2p/groups/core/SwarmRequest.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP {

using RTMFPUtil::Data;
using RTMFPUtil::IndexSet;

namespace {

// The start of the candidate range held by the fewest neighbours (the first
// on ties), or the lowest candidate.
uint64_t rarestCandidate(const RTMFPUtil::CountedIndexSet& rarity, const IndexSet& candidates) {
  RTMFPUtil::List counts(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  rarity.countsForIndexSet(&candidates, &counts);
  const RTMFPUtil::CountedRange* best = nullptr;
  // List positions count from 1: `next(0)` gives the first, and a result of 0 or less ends the
  // walk.
  for (int32_t index = counts.next(0); index > 0; index = counts.next(index)) {
    auto* range = static_cast<RTMFPUtil::CountedRange*>(counts.objectAt(index));
    // The strict comparison keeps the earlier range on ties: with counts 3 for 5-9, 1 for 12-14
    // and 1 for 20, the result is 12.
    if (!best || range->count() < best->count()) best = range;
  }
  return best ? best->start() : candidates.firstIndex();
}

}  // namespace

// A null `rest` sends the type byte alone, as for choke, unchoke and interest. The flow is not
// opened here; without one the result is false.
bool Neighbor::writeReplication(uint8_t type, const Data* rest) {
  if (!m_replicationOut) return false;
  Data message;
  return message.appendBytes(&type, 1) && (!rest || message.appendData(rest)) &&
         m_replicationOut->write(message.bytes(), message.length());
}

// The message is the type byte, the index as a variable-length integer, then the optional bytes.
bool Neighbor::writeReplicationIndex(uint8_t type, uint64_t index, const uint8_t* bytes, uint32_t length) {
  if (!m_replicationOut) return false;
  Data rest;
  return RTMFPUtil::vluAppend(index, &rest) && (!length || rest.appendBytes(bytes, length)) &&
         writeReplication(type, &rest);
}

bool Neighbor::openReplication() {
  if (m_replicationOut || !isOpen()) return false;
  // The slot is filled before interest is evaluated, because `evaluateInterest` opens the flow
  // itself when the slot is empty.
  m_replicationOut = openReturnFlow(kGroupMetadataReplication, 0, kGroupFlowReplication);
  if (!m_replicationOut) return false;
  Data map;
  if (appendIndexRanges(m_group->haveSet(), &map)) writeReplication(kHaveAdd, &map);
  evaluateInterest();
  return true;
}

void Neighbor::refreshReplication(bool wantState) {
  if (!m_replicationOut) {
    // Opening already sends the have map and evaluates interest, so nothing is left to do.
    openReplication();
    return;
  }
  // `wantState` only decides whether to look again; the interest itself is worked out from the
  // sets.
  if (wantState != bool(m_state & kWeWantObjects)) evaluateInterest();
}

// The member is interested when the peer has at least one wanted index: a peer with 3-6 and wants
// of 6-8 share 6. The peer is told only when this changes.
void Neighbor::evaluateInterest() {
  IndexSet wanted;
  wanted.addIndexSet(&m_peerHave);
  wanted.intersectWith(&m_group->wantSet());
  const bool interested = !wanted.isEmpty();
  if (interested == bool(m_state & kWeWantObjects)) return;
  if (!m_replicationOut && !openReplication()) return;
  // The state bit changes only after a successful write, so a failed one is tried again at the
  // next evaluation.
  if (!writeReplication(interested ? kInterested : kNotInterested, nullptr)) return;
  m_state = interested ? uint8_t(m_state | kWeWantObjects) : uint8_t(m_state & ~kWeWantObjects);
}

void Neighbor::announceHave(uint64_t first, uint64_t last, bool add) {
  if (!m_replicationOut) {
    // A newly opened flow starts with the whole have map, so the single range is not sent
    // separately.
    openReplication();
    return;
  }
  Data range;
  if (appendIndexRange(first, last, &range)) writeReplication(add ? kHaveAdd : kHaveRemove, &range);
}

void Neighbor::scheduleFetches() {
  if (!(m_replication & kPeerUnchokedUs) || !m_replicationOut || (m_state & kClosing) ||
      !(m_state & kWeWantObjects)) {
    return;
  }
  if (int64_t(m_outstanding.indexCount()) >= kMaxOutstanding) return;
  RTMFPUtil::ReleasePool pool;
  // The adapter and group calls below may drop other references to this neighbour.
  pool.autorelease(retain());
  m_group->updateRarity();
  IndexSet candidates;
  candidates.addIndexSet(&m_group->wantSet());
  // The requested set belongs to the group, so an index already asked of another neighbour is not
  // asked for twice.
  candidates.removeIndexSet(&m_group->requestedSet());
  candidates.intersectWith(&m_peerHave);
  // Interest and the group's state are checked on each pass because the callbacks in the loop can
  // change them. With two requests outstanding, at most two more are sent.
  while ((m_state & kWeWantObjects) && !candidates.isEmpty() &&
         int64_t(m_outstanding.indexCount()) < kMaxOutstanding && !m_group->isClosed()) {
    const uint64_t index = m_group->replicationStrategy() == Group::kRarestFirst
                               ? rarestCandidate(m_group->rarity(), candidates)
                               : candidates.firstIndex();
    // The adapter may turn the fetch down; the group then stops wanting that index. An accepted
    // index counts as outstanding only once its request was written.
    if (m_group->apiAdapter()->onObjectFetchSent(m_group, m_group->owner(), index)) {
      if (writeReplicationIndex(kObjectRequest, index, nullptr, 0)) {
        m_outstanding.addIndex(index);
        m_group->requestedSet().addIndex(index);
      }
    } else {
      m_group->setWant(index, index, false);
    }
    // Removed whatever the outcome, so each index is tried once and the loop ends.
    candidates.removeIndex(index);
  }
}

void Neighbor::sendObject(uint64_t index, const uint8_t* bytes, uint32_t length) {
  writeReplicationIndex(kObject, index, bytes, length);
  // Requests that arrived while this one was with the user asked for no notification, so it is
  // asked for here to keep the queue moving.
  if (m_replicationOut) m_replicationOut->requestWritableNotification();
  m_replication &= uint8_t(~kRequestWithUser);
}

void Neighbor::denyObject(uint64_t index) {
  writeReplicationIndex(kObjectRefused, index, nullptr, 0);
  // Refusals are counted since the last unchoke: the first two are tolerated, the third chokes the
  // peer.
  if (++m_denials > kMaxDenials) chokePeer();
  if (m_replicationOut) m_replicationOut->requestWritableNotification();
  m_replication &= uint8_t(~kRequestWithUser);
}

bool Neighbor::nextRequest() {
  auto* request = static_cast<SwarmRequest*>(m_queuedRequests.firstObject());
  if (!request) {
    m_replication &= uint8_t(~kRequestWithUser);
    return false;
  }
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(request->retain());
  m_queuedRequests.removeFirst();
  // Set before the hand-over, because the group may answer during the call and the answer clears
  // the bit again.
  m_replication |= kRequestWithUser;
  m_group->requestArrived(request);
  if (request->isAnswered()) m_replication &= uint8_t(~kRequestWithUser);
  // True means the request was answered during the call; false means the queue was empty or the
  // answer is still to come.
  return request->isAnswered();
}

void Neighbor::unchokePeer() {
  if (m_replication & kWeUnchoked) return;
  if (!m_replicationOut) openReplication();
  // When the message cannot be written the peer stays choked, and the count of refusals is kept.
  if (!writeReplication(kUnchoke, nullptr)) return;
  m_denials = 0;
  m_replication |= kWeUnchoked;
}

void Neighbor::chokePeer() {
  if (!(m_replication & kWeUnchoked)) return;
  writeReplication(kChoke, nullptr);
  // Cleared before the queued requests are refused, so a further choke set off by those refusals
  // returns at once.
  m_replication &= uint8_t(~kWeUnchoked);
  RTMFPUtil::List queued(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  // The requests move to a local list, so refusing them cannot disturb the list being walked.
  queued.appendList(&m_queuedRequests);
  m_queuedRequests.removeAll();
  for (int32_t index = queued.next(0); index > 0; index = queued.next(index)) {
    static_cast<SwarmRequest*>(queued.objectAt(index))->refuse();
  }
}

void Neighbor::onReplicationMessage(const uint8_t* bytes, uint32_t length) {
  if (!bytes || length == 0) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  const uint8_t* rest = bytes + 1;
  const uint8_t* end = bytes + length;
  uint64_t index = 0;
  // Decoded for every type but used only by the object messages; a result of 0 marks an unreadable
  // index.
  const int indexBytes = RTMFPUtil::vluDecode(rest, &index, end);
  switch (bytes[0]) {
    case kHaveAdd:
    case kHaveRemove: {
      IndexSet ranges;
      readIndexRanges(rest, length - 1, &ranges);
      const bool interested = m_state & kWeWantObjects;
      if (bytes[0] == kHaveAdd) {
        m_peerHave.addIndexSet(&ranges);
        // Additions can only create interest and removals can only end it, so the other cases need
        // no evaluation.
        if (!interested) evaluateInterest();
      } else {
        m_peerHave.removeIndexSet(&ranges);
        if (interested) evaluateInterest();
      }
      scheduleFetches();
      break;
    }
    case kInterested:
      m_state |= kPeerWantsObjects;
      break;
    case kNotInterested:
      m_state &= uint8_t(~kPeerWantsObjects);
      break;
    case kChoke:
      // Stops new requests only; those outstanding can still be answered.
      m_replication &= uint8_t(~kPeerUnchokedUs);
      break;
    case kUnchoke:
      m_replication |= kPeerUnchokedUs;
      scheduleFetches();
      break;
    case kObject:
      // Drops an object that was not requested from this peer, or that arrives a second time.
      if (!indexBytes || !m_outstanding.containsIndex(index)) break;
      // Frees the place before the group hears of the object, so the next fetch can use it.
      m_outstanding.removeIndex(index);
      // The rest after the index is the object: a 1003-byte message with a 2-byte index carries
      // 1000 bytes.
      m_group->objectArrived(index, rest + indexBytes, uint32_t(end - rest - indexBytes));
      scheduleFetches();
      break;
    case kObjectRefused:
      if (!indexBytes || !m_outstanding.containsIndex(index)) break;
      m_outstanding.removeIndex(index);
      m_group->fetchFailed(index, this);
      break;
    case kObjectRequest: {
      if (!indexBytes) break;
      // A choked peer, or one with 64 requests already queued, is refused at once.
      if (!(m_replication & kWeUnchoked) || m_queuedRequests.count() >= kMaxQueuedRequests) {
        denyObject(index);
        break;
      }
      auto* request = new SwarmRequest(this, index);
      m_queuedRequests.append(request);
      request->release();
      // While a request is with the user, its answer asks for the notification instead.
      if (!(m_replication & kRequestWithUser) && m_replicationOut)
        m_replicationOut->requestWritableNotification();
      break;
    }
    default:
      break;
  }
}

void Neighbor::failOutstanding() {
  // Cleared first, so the failures reported below cannot send new requests to this neighbour.
  m_replication &= uint8_t(~kPeerUnchokedUs);
  IndexSet failed;
  // The callbacks walk a copy, with the outstanding set already empty.
  failed.addIndexSet(&m_outstanding);
  m_outstanding.removeAll();
  failed.forEachIndex(
      [](uint64_t index, void* context) {
        auto* self = static_cast<Neighbor*>(context);
        self->m_group->fetchFailed(index, self);
        return true;
      },
      this);
}

void Neighbor::endReplication() {
  if (!m_replicationIn) {
    failOutstanding();
    return;
  }
  if (m_outstanding.isEmpty()) {
    // The flow is detached from this neighbour before it closes.
    m_replicationIn->setUserContext(nullptr);
    m_replicationIn->close();
    failOutstanding();
    return;
  }
  // Objects are still on their way: the flow stays while they come.
  if (!m_endingTimer) {
    // The check repeats every 30 s until `onEndingTimer` finds the transfer finished.
    m_endingTimer = m_group->instance()->setTimer(kReplicationRateWindow, int32_t(kReplicationRateWindow),
                                                  onEndingTimer, this, true);
  }
}

void Neighbor::onEndingTimer(RTMFPUtil::CallbackTimer* timer, uint32_t, RTMFPUtil::Object* user) {
  auto* self = static_cast<Neighbor*>(user);
  RecvFlow* flow = self->m_replicationIn;
  const bool done =
      !flow || !flow->isOpen() || flow->currentRate() < kMinimumEndingRate || self->m_outstanding.isEmpty();
  // The timer keeps running while the flow is open, brings at least 128 and still has objects
  // outstanding.
  if (!done) return;
  self->m_endingTimer = nullptr;
  if (flow && flow->isOpen()) {
    flow->setUserContext(nullptr);
    flow->close();
  }
  if (flow) self->failOutstanding();
  // Cancelled last: nothing touches the neighbour after this.
  timer->cancel();
}

}  // namespace RTMFP
