// A group's ring algorithms: which members it keeps as neighbours around an
// address (successors, predecessors, long links, the fastest and a few at
// random), the maintenance pass that connects and trims, the estimated
// member count, and directed routing to the member nearest an address or to
// the ring neighbours.
#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/GroupHeard.h"
#include "net/p2p/groups/core/GroupOrderers.h"
#include "net/p2p/groups/core/GroupsController.h"

namespace RTMFP {

using RTMFPUtil::UINT256;

namespace {

constexpr double kOverConnectedChance = 0.9;
constexpr double kTrimChance = 0.1;
constexpr double kOverConnectedRatio = 2.5;
constexpr double kTrimRatio = 3.0;

// Membership is by identity, so a record picked by several rules below is still held once.
RTMFPUtil::Set newIdentitySet() {
  return RTMFPUtil::Set(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                        RTMFPUtil::releaseObject);
}

bool hasOpenNeighbor(const Group::Heard* record) {
  return record->neighbor() && record->neighbor()->isOpen();
}

bool neighborOverConnected(const Group::Heard* record) {
  return record->neighbor() && (record->neighbor()->state() & Neighbor::kPeerOverConnected);
}

// x within from..to: (x - from) <= (to - from), modulo 2^256.
bool inRange(const UINT256& x, const UINT256& from, const UINT256& to) {
  // This form handles ranges that pass zero. On a ring of 256, from 250 to 5 spans 11, and 2 lies
  // 8 along, so it is inside. When from equals to, only that one position matches.
  return UINT256::isLessOrEqual(clockwiseFrom(from, x), clockwiseFrom(from, to));
}

UINT256 ringDistance(const UINT256& a, const UINT256& b) {
  UINT256 distance;
  UINT256::distance(a, b, distance);
  return distance;
}

}  // namespace

bool Group::isCandidate(const Heard* record, bool connectedOnly) const {
  // Without connectedOnly, a record whose neighbour is still opening counts too, since
  // mayConnect() accepts any record that has a neighbour.
  return connectedOnly ? hasOpenNeighbor(record) : record->mayConnect(seconds());
}

bool Group::ringCandidates(const UINT256& centre, bool connectedOnly, RTMFPUtil::List* list) {
  // Declared before the collection, which only borrows it, so it is destroyed after it.
  RingOrderer orderer(centre);
  RTMFPUtil::SortedCollection sorted(&orderer, false, RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  struct Walk {
    const Group* group;
    RTMFPUtil::SortedCollection* sorted;
    bool connectedOnly;
    bool failed;
  } walk{this, &sorted, connectedOnly, false};
  m_members.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* context) {
        auto* w = static_cast<Walk*>(context);
        auto* record = static_cast<Heard*>(value);
        // A failed insertion stops the walk and makes the result false, so the caller never works
        // with a partial ranking.
        if (w->group->isCandidate(record, w->connectedOnly) && !w->sorted->add(record)) w->failed = true;
        return !w->failed;
      },
      &walk);
  return !walk.failed && sorted.copyToList(list);
}

bool Group::latencyCandidates(const UINT256& centre, RTMFPUtil::List* list) {
  LatencyOrderer orderer(centre);
  RTMFPUtil::SortedCollection sorted(&orderer, false, RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  bool failed = false;
  struct Walk {
    RTMFPUtil::SortedCollection* sorted;
    bool* failed;
  } walk{&sorted, &failed};
  m_members.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* context) {
        auto* w = static_cast<Walk*>(context);
        // Only open neighbours enter, since the orderer compares their round-trip times.
        if (hasOpenNeighbor(static_cast<Heard*>(value)) && !w->sorted->add(value)) *w->failed = true;
        return !*w->failed;
      },
      &walk);
  return !failed && sorted.copyToList(list);
}

void Group::removeStale(RTMFPUtil::List* list, bool own) const {
  // Around the local address nothing is dropped. Around another centre, members without a
  // neighbour go when they were last heard too long ago or are known only as a hint.
  if (own) return;
  for (int32_t index = list->next(0); index > 0;) {
    // The next index is read first because removing the entry invalidates the current one.
    const int32_t next = list->next(index);
    const auto* record = static_cast<Heard*>(list->objectAt(index));
    const bool stale =
        !record->neighbor() &&
        (int32_t(seconds() - record->lastHeard()) > int32_t(kStaleSeconds) || record->hasFlag(Heard::kHint));
    if (stale) list->removeAt(index);
    index = next;
  }
}

// Scans every member and keeps the closest to the target; of equally close ones the first visited
// stays. Null means that no member was eligible.
Group::Heard* Group::nearestHeard(const UINT256& target, bool withNeighborOnly) {
  struct Walk {
    const Group* group;
    const UINT256* target;
    bool withNeighborOnly;
    Heard* best;
    UINT256 bestDistance;
  } walk{this, &target, withNeighborOnly, nullptr, UINT256()};
  m_members.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* context) {
        auto* w = static_cast<Walk*>(context);
        auto* record = static_cast<Heard*>(value);
        const bool eligible =
            record->neighbor() || (!w->withNeighborOnly && record->mayConnect(w->group->seconds()));
        if (!eligible) return true;
        const UINT256 distance = ringDistance(*w->target, record->address());
        if (!w->best || UINT256::isLessThan(distance, w->bestDistance)) {
          w->best = record;
          // Adding zero copies the distance into the result.
          UINT256::add(distance, UINT256(), w->bestDistance);
        }
        return true;
      },
      &walk);
  return walk.best;
}

// Fills the set in stages: pinned members (only around the local address), ring successors and
// predecessors, long links, the fastest neighbours, then random ones. A false return can leave the
// set partly filled, so callers discard it.
bool Group::selectNeighbors(const UINT256& centre, RTMFPUtil::Set* selected, bool connectedOnly) {
  if (!selected) return false;
  const bool own = UINT256::isEqual(centre, m_controller->localAddress());
  uint32_t wanted = kRemoteWanted;
  if (own) {
    struct Walk {
      const Group* group;
      RTMFPUtil::Set* selected;
      bool connectedOnly;
    } walk{this, selected, connectedOnly};
    m_members.forEachKeyAndValue(
        [](const void*, RTMFPUtil::Object* value, void* context) {
          auto* w = static_cast<Walk*>(context);
          auto* record = static_cast<Heard*>(value);
          if (record->hasFlag(Heard::kPinned) && w->group->isCandidate(record, w->connectedOnly)) {
            w->selected->add(record);
          }
          return true;
        },
        &walk);
    // A group limited to pinned members stops here, before any ring or random choice.
    if (m_pinnedOnly) return true;
    wanted = m_randomNeighborTarget;
  }
  RTMFPUtil::List candidates(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  if (!ringCandidates(centre, connectedOnly, &candidates)) return false;
  removeStale(&candidates, own);
  if (candidates.count() == 0) return true;
  // The next two stages consume the candidates; this copy keeps the full list for the random
  // stage.
  RTMFPUtil::List copy(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  copy.appendList(&candidates);
  // The first candidate clockwise marks where long links end. The copy above keeps it alive after
  // it leaves the candidates.
  Heard* nearestSuccessor = static_cast<Heard*>(candidates.firstObject());
  // Successors: the nearest clockwise, skipping the centre itself.
  for (int32_t taken = 0; taken < kRingSide && candidates.count() > 0;) {
    auto* record = static_cast<Heard*>(candidates.firstObject());
    // A record at the centre sorts first with distance 0; it is removed without using up a place.
    if (!UINT256::isEqual(record->address(), centre)) {
      selected->add(record);
      ++taken;
    }
    candidates.removeFirst();
  }
  // Predecessors: the nearest counter-clockwise.
  for (int32_t taken = 0; taken < kRingSide && candidates.count() > 0; ++taken) {
    // The end of the clockwise order is nearest the other way. On a ring of 256 with centre 100,
    // members 110, 150 and 90 are at distances 10, 50 and 246, so 90 is last and is the closest
    // predecessor.
    selected->add(candidates.lastObject());
    candidates.removeLast();
  }
  // Long links at half the ring, a quarter, an eighth, ...
  UINT256 step;
  step.setHalf();
  // On a ring of 256 with centre 0 the points are 128, 64, 32 and so on. Each point selects its
  // nearest member, until that is the first candidate again: shorter steps would stay in its
  // neighbourhood.
  for (int32_t k = 1; k <= 256 && !step.isZero(); ++k) {
    UINT256 point;
    UINT256::add(centre, step, point);
    Heard* record = nearestHeard(point, connectedOnly);
    if (!record || record == nearestSuccessor) break;
    selected->add(record);
    step.half(step);
  }
  // The fastest open neighbours.
  RTMFPUtil::List fastest(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  if (!latencyCandidates(centre, &fastest)) return false;
  uint32_t added = 0;
  for (int32_t index = fastest.next(0); index > 0 && added < wanted; index = fastest.next(index)) {
    auto* record = static_cast<Heard*>(fastest.objectAt(index));
    // Neighbours chosen by an earlier stage do not count towards the wanted number.
    if (selected->contains(record)) continue;
    // Around the local address an over-connected peer is still taken nine times in ten; around any
    // other centre it is always passed over.
    if (neighborOverConnected(record) && !(own && m_controller->randomFraction() < kOverConnectedChance))
      continue;
    selected->add(record);
    ++added;
  }
  // A few more at random.
  removeStale(&copy, false);
  const int32_t room = copy.count() - selected->count();
  if (room <= 0) return true;
  // The extra one leaves room for at least one random pick even when the fastest filled the quota.
  const int32_t need = int32_t(wanted) + 1 - int32_t(added);
  if (need <= 0) return true;
  // With 30 in the copy and 14 selected, room is 16; with 6 wanted and 4 added, need is 3. Each
  // remaining record then has a chance of 3/16, and the loop stops after 3.
  const double chance = double(need) / double(room);
  int32_t extra = 0;
  for (int32_t index = copy.next(0); index > 0 && extra < need; index = copy.next(index)) {
    auto* record = static_cast<Heard*>(copy.objectAt(index));
    if (selected->contains(record)) continue;
    if (m_controller->randomFraction() < chance && !neighborOverConnected(record)) {
      selected->add(record);
      ++extra;
    }
  }
  return true;
}

void Group::maintain(uint32_t now) {
  if (m_closed) return;
  m_lastMaintenance = now;
  connectRound();
  exchangeWithRandomNeighbor();
  trimNeighbors();
}

void Group::connectRound() {
  if (m_closed) return;
  RTMFPUtil::Set selected = newIdentitySet();
  // Unconnected members take part here, unlike in trimNeighbors(), so the selection names those
  // worth connecting to.
  if (!selectNeighbors(m_controller->localAddress(), &selected, false)) return;
  RTMFPUtil::List chosen(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  selected.copyToList(&chosen);
  for (int32_t index = chosen.next(0); index > 0; index = chosen.next(index)) {
    auto* record = static_cast<Heard*>(chosen.objectAt(index));
    // Selected members that already have a neighbour, open or opening, are left alone, and the
    // local peer never connects to itself.
    if (!record->neighbor() && !UINT256::isEqual(record->address(), m_controller->localAddress())) {
      connectNeighbor(record->peerId());
    }
  }
}

void Group::exchangeWithRandomNeighbor() {
  // With 5 in the ring and a fraction of 0.5 the target is 2, the third open neighbour. The result
  // is null when fewer are open.
  Neighbor* chosen = nthConnectedNeighbor(uint32_t(m_controller->randomFraction() * m_ring.count()));
  if (!chosen) return;
  RTMFPUtil::ReleasePool pool;
  // Holds the neighbour through the exchange, which could otherwise drop its last reference.
  pool.autorelease(chosen->retain());
  chosen->exchangeMembers(true);
}

Neighbor* Group::nthConnectedNeighbor(uint32_t target) {
  NthNeighborWalk walk;
  walk.target = target;
  m_neighbors.forEachKeyAndValue(selectNthConnectedNeighbor, &walk);
  return walk.chosen;
}

bool Group::selectNthConnectedNeighbor(const void*, RTMFPUtil::Object* neighbor, void* walk) {
  auto* state = static_cast<NthNeighborWalk*>(walk);
  if (!static_cast<Neighbor*>(neighbor)->isOpen()) return true;
  // The count rises before the comparison, so target 0 stops at the first open neighbour and
  // target 2 at the third.
  if (++state->count <= state->target) return true;
  state->chosen = static_cast<Neighbor*>(neighbor);
  return false;
}

// Repeats the selection among connected members only, keeps the neighbours it names, and considers
// the other open ones for trimming. If the selection fails nothing is trimmed.
void Group::trimNeighbors() {
  if (m_closed) return;
  RTMFPUtil::Set selected = newIdentitySet();
  if (!selectNeighbors(m_controller->localAddress(), &selected, true)) return;
  RTMFPUtil::Set keep = newIdentitySet();
  RTMFPUtil::List chosen(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  selected.copyToList(&chosen);
  for (int32_t index = chosen.next(0); index > 0; index = chosen.next(index)) {
    if (Neighbor* neighbor = static_cast<Heard*>(chosen.objectAt(index))->neighbor()) keep.add(neighbor);
  }
  const int32_t count = m_neighbors.count();
  const int32_t kept = keep.count();
  // With 10 kept, 26 neighbours mark this peer as over-connected but trim nothing; from 31 on,
  // each surplus neighbour is checked with a chance of 0.1 per pass.
  m_overConnected = count > kOverConnectedRatio * kept;
  const double chance = count > kTrimRatio * kept ? kTrimChance : 0.0;
  // Iterates over a retained copy, since a trimmed neighbour may leave the ring during the loop.
  RTMFPUtil::List open(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  open.appendList(&m_ring);
  for (int32_t index = open.next(0); index > 0; index = open.next(index)) {
    auto* neighbor = static_cast<Neighbor*>(open.objectAt(index));
    if (!neighbor->isOpen() || keep.contains(neighbor)) continue;
    if (m_controller->randomFraction() < chance) {
      neighbor->checkTrim();
    } else {
      // A surplus neighbour not drawn for trimming is kept alive instead.
      neighbor->keepAlive();
    }
  }
}

void Group::earlyConnect() {
  ++m_earlyConnectCount;
  // Only the first kEarlyConnectRounds calls connect at once; later ones just raise the count.
  if (m_earlyConnectCount <= uint32_t(kEarlyConnectRounds)) connectRound();
}

// There are three outcomes: true with a neighbour to forward to, true with a null neighbour when
// the local peer is the nearest, and false when nobody qualifies.
bool Group::findNearest(const UINT256& target, const UINT256& from, const UINT256& to, Neighbor** neighbor) {
  *neighbor = nullptr;
  const UINT256& local = m_controller->localAddress();
  UINT256 best;
  // Starting from the maximum lets the first eligible distance win.
  best.setMaximum();
  bool self = false;
  if (inRange(target, from, to) && (m_receiveMode == kReceiveNearest || UINT256::isEqual(target, local))) {
    UINT256::add(ringDistance(target, local), UINT256(), best);
    self = true;
  }
  for (int32_t index = m_ring.next(0); index > 0; index = m_ring.next(index)) {
    auto* entry = static_cast<Neighbor*>(m_ring.objectAt(index));
    if (!inRange(entry->address(), from, to)) continue;
    const UINT256 distance = ringDistance(target, entry->address());
    // A neighbour that does not receive for nearby addresses is chosen only when the target is
    // exactly its own. For the others the comparison is strict, so on a tie the local peer or the
    // earlier neighbour stays.
    const bool chosen = entry->receivesNearest() ? UINT256::isLessThan(distance, best) : distance.isZero();
    if (!chosen) continue;
    *neighbor = entry;
    UINT256::add(distance, UINT256(), best);
  }
  return *neighbor || self;
}

// Returns 0 when a neighbour took the message, 1 when it was delivered locally, -1 when no
// receiver was found, and -2 when the group is closed or the send failed.
int32_t Group::sendToNearest(const UINT256& target, const UINT256& from, const UINT256& to,
                             const uint8_t* bytes, uint32_t length, const int32_t* lifetime) {
  if (m_closed) return -2;
  Neighbor* neighbor = nullptr;
  if (!findNearest(target, from, to, &neighbor)) return -1;
  if (neighbor) return neighbor->sendTo(bytes, length, lifetime) ? 0 : -2;
  m_adapter->onRoutedMessage(this, m_owner, m_controller->localAddress(), true, bytes, length);
  return 1;
}

int32_t Group::sendToNeighbor(int32_t mode, const uint8_t* bytes, uint32_t length, const int32_t* lifetime) {
  if (m_closed) return -2;
  if (mode != kAllNeighbors) {
    auto* entry =
        static_cast<Neighbor*>(mode == kNextIncreasing ? m_ring.firstObject() : m_ring.lastObject());
    if (!entry) return -1;
    return entry->sendTo(bytes, length, lifetime) ? 0 : -2;
  }
  // Sending to all succeeds with 0 as soon as one neighbour took the message. An empty ring and a
  // failure at every neighbour both give -1, while a failed single send above gives -2.
  if (m_ring.count() == 0) return -1;
  bool sent = false;
  RTMFPUtil::List ring(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  ring.appendList(&m_ring);
  for (int32_t index = ring.next(0); index > 0; index = ring.next(index)) {
    if (static_cast<Neighbor*>(ring.objectAt(index))->sendTo(bytes, length, lifetime)) sent = true;
  }
  return sent ? 0 : -1;
}

double Group::estimatedMemberCount() const {
  const int32_t count = m_ring.count();
  // With three neighbours the second from each end is the same one and the arc would be empty, so
  // small rings just count themselves plus the local peer.
  if (count < 4) return count + 1;
  const auto* second = static_cast<Neighbor*>(m_ring.objectAt(m_ring.next(m_ring.next(0))));
  const auto* secondLast = static_cast<Neighbor*>(m_ring.objectAt(m_ring.previous(m_ring.previous(0))));
  // The arc from the second-last neighbour clockwise to the second passes the local peer and spans
  // four gaps. If it covers a tenth of the ring, the estimate is 4 / 0.1 + 1 = 41.
  const double fraction = clockwiseFrom(secondLast->address(), second->address()).toFraction();
  // A zero arc would divide by zero, so the plain count is used instead.
  return fraction > 0 ? 4 / fraction + 1 : count + 1;
}

}  // namespace RTMFP
