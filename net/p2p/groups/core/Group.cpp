// A group's construction and teardown, its member records and their ageing,
// its neighbours and ring, the join proof and the local coverage range.
#include "net/p2p/groups/core/Group.h"

#include "net/p2p/groups/core/GroupHeard.h"
#include "net/p2p/groups/core/GroupOrderers.h"
#include "net/p2p/groups/core/GroupsController.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/util/MemoryHooks.h"

namespace RTMFP {

using RTMFPUtil::Data;
using RTMFPUtil::UINT256;

// The base class's answer for an adapter that does not override this call: the request is denied,
// so it does not stay open waiting for an object. Without a group there is nothing to deny it
// through, and the call does nothing.
void IGroupAPIAdapter::onObjectRequested(Group* group, void*, uint64_t, SwarmRequest* request) {
  if (group) group->denyRequest(request);
}

namespace {

// Copies by way of the value's byte form. The bytes sit in a buffer of their own in between, so
// passing the same object twice leaves it unchanged.
void assign(UINT256& to, const UINT256& from) {
  uint8_t bytes[UINT256::kByteCount];
  from.getBytes(bytes);
  to.setBytes(bytes);
}

// Constant-time comparison of equal-length byte runs.
bool sameBytes(const uint8_t* a, const uint8_t* b, uint32_t length) {
  // Differing bits are gathered over the whole length and judged once at the end; leaving the loop
  // early would make the time tell where the first difference lies. A length of 0 compares equal,
  // so the caller has to rule that out, as verifyJoinProof does.
  uint8_t difference = 0;
  for (uint32_t i = 0; i < length; ++i) difference |= uint8_t(a[i] ^ b[i]);
  return difference == 0;
}

// The peer ID bytes of a flow's far end: the endpoint discriminator of its
// certificate. The caller gets one reference; null without one.
Data* farPeerIdOf(Instance* instance, RecvFlow* flow) {
  CryptoCert* certificate = flow->copyFarCertificate();
  if (!certificate) return nullptr;
  ICryptoAdapter* crypto = instance->cryptoAdapter();
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  const bool encoded = crypto->encodeCertificateEndpointDiscriminator(certificate, &bytes, &length);
  // The certificate is given back before the result is looked at, so the failing and the
  // succeeding path both drop the reference taken above.
  crypto->releaseCertificate(certificate);
  if (!encoded || !bytes) return nullptr;
  return new Data(bytes, length, RTMFPUtil::kDataRefer | RTMFPUtil::kDataOwned);
}

}  // namespace

// The group takes its own references on the ID and the key; the key may be null, which makes the
// group open to anyone in verifyJoinProof. No timer runs until start.
Group::Group(Instance* instance, GroupsController* controller, Data* groupId, Data* authorizationKey,
             IGroupAPIAdapter* adapter, void* owner)
    : m_instance(instance),
      m_controller(controller),
      m_adapter(adapter),
      m_owner(owner),
      m_groupId(groupId),
      m_authorizationKey(authorizationKey),
      m_neighbors(RTMFPUtil::dataHashLess, RTMFPUtil::dataEqual),
      m_members(RTMFPUtil::dataHashLess, RTMFPUtil::dataEqual),
      m_ring(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_advertised(RTMFPUtil::sockaddrHashLess, RTMFPUtil::sockaddrEqual, RTMFPUtil::retainObject,
                   RTMFPUtil::releaseObject),
      m_lastMaintenance(instance->now() - 1),
      m_postings(RTMFPUtil::dataHashLess, RTMFPUtil::dataEqual),
      m_postingAges(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_fetchQueue(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_fetchNeighbors(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_notifyNeighbors(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_pendingRequests(RTMFPUtil::retainObject, RTMFPUtil::releaseObject),
      m_streamMetadata(instance->metadataAdapter()),
      m_streams(RTMFPUtil::dataHashLess, RTMFPUtil::dataEqual) {
  m_groupId->retain();
  RTMFPUtil::retainObject(m_authorizationKey);
  // Computed directly instead of through updateCoverage, so the adapter is not called while the
  // group is still being built.
  computeCoverage(&m_coverageFrom, &m_coverageTo);
}

Group::~Group() {
  cancelTimers();
  clearPostings();
  m_pendingRequests.removeAll();
  m_ring.removeAll();
  m_neighbors.removeAll();
  m_members.removeAll();
  RTMFPUtil::releaseObject(m_authorizationKey);
  m_groupId->release();
}

// Either both timers run or neither does: if one cannot be set, the other is cancelled again and
// the caller gets false.
bool Group::start() {
  m_maintenanceTimer =
      m_instance->setTimer(kMaintenancePeriod, kMaintenancePeriod, onMaintenanceTimer, this, false);
  m_pruneTimer = m_instance->setTimer(kPrunePeriod, kPrunePeriod, onPruneTimer, this, false);
  if (m_maintenanceTimer && m_pruneTimer) return true;
  cancelTimers();
  return false;
}

// Clearing the pointers makes a second call harmless, which is needed because close and the
// destructor both come through here.
void Group::cancelTimers() {
  if (m_maintenanceTimer) m_maintenanceTimer->cancel();
  if (m_pruneTimer) m_pruneTimer->cancel();
  m_maintenanceTimer = nullptr;
  m_pruneTimer = nullptr;
}

// Moves the timer's next firing, then runs one maintenance pass. The delay is what remains of the
// period since the last pass plus a random share of a period. For example, a quarter period after
// the last pass with a random fraction of 0.5, the next firing is 0.75 + 0.5 = 1.25 periods away.
void Group::onMaintenanceTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user) {
  auto* group = static_cast<Group*>(user);
  if (group->m_closed) {
    timer->cancel();
    return;
  }
  // The next pass comes on average 15 s after this one, with jitter.
  const int32_t since = int32_t(now - group->m_lastMaintenance);
  // The signed difference stays right when the millisecond clock wraps. A last pass that appears
  // to lie at or after now counts as just done and gives a full period of rest.
  const uint32_t rest = since >= int32_t(kMaintenancePeriod) ? 0
                        : since <= 0                         ? kMaintenancePeriod
                                                             : kMaintenancePeriod - uint32_t(since);
  timer->setFireTime(now + rest + uint32_t(group->m_controller->randomFraction() * kMaintenancePeriod));
  RTMFPUtil::ReleasePool pool;
  // Holds the group until the pass is over, even if something during maintain gives up the last
  // other reference.
  pool.autorelease(group->retain());
  group->maintain(now);
}

void Group::onPruneTimer(RTMFPUtil::CallbackTimer* timer, uint32_t, RTMFPUtil::Object* user) {
  auto* group = static_cast<Group*>(user);
  if (group->m_closed) {
    timer->cancel();
    return;
  }
  group->pruneHeard();
}

// Closes the neighbours, then the streams, postings and pending requests, and leaves the
// controller last. The pool's reference keeps the group alive to the end, since removeGroup may
// drop the controller's.
void Group::close() {
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(retain());
  // Set before the neighbours close: their way back through neighborClosed then reports no
  // disconnections and no coverage changes, and no new neighbour can be connected or accepted
  // meanwhile.
  m_closed = true;
  cancelTimers();
  // Each neighbour's close comes back through neighborClosed, which unfiles
  // it: close a snapshot.
  RTMFPUtil::List snapshot(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  m_neighbors.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* list) {
        static_cast<RTMFPUtil::List*>(list)->append(value);
        return true;
      },
      &snapshot);
  for (int32_t index = snapshot.next(0); index > 0; index = snapshot.next(index)) {
    static_cast<Neighbor*>(snapshot.objectAt(index))->close();
  }
  closeStreams();
  clearPostings();
  m_pendingRequests.removeAll();
  m_controller->removeGroup(this, m_groupId);
}

// Tells the adapter at most once, and not at all after a plain close. The flag is set before the
// call so that an adapter coming back in here does not get a second notice.
void Group::closeNotifying() {
  if (!m_closed) {
    m_closed = true;
    m_adapter->onGroupClosed(this, m_owner);
  }
  close();
}

// Connected neighbours are told the new mode first; then our own range is worked out again,
// because exact mode narrows it to the local address.
void Group::setReceiveMode(int32_t mode) {
  if (mode == m_receiveMode) return;
  m_receiveMode = mode;
  for (int32_t index = m_ring.next(0); index > 0; index = m_ring.next(index)) {
    static_cast<Neighbor*>(m_ring.objectAt(index))->sendReceiveMode();
  }
  updateCoverage();
}

void Group::setStreamMetadataAdapter(IMetadataAdapter* adapter) {
  if (adapter) m_streamMetadata = adapter;
}

void Group::localAddress(UINT256* address) const {
  if (address) assign(*address, m_controller->localAddress());
}

// --- Members.

Group::Heard* Group::heard(Data* peerId, bool create) {
  // The result is borrowed: the member table holds the reference, so the pointer is good while the
  // record stays filed. Null comes back for an unknown peer without create, and also when the ID
  // cannot be hashed to a group address or filing fails.
  if (!peerId) return nullptr;
  auto* record = static_cast<Heard*>(m_members.objectForKey(peerId));
  if (record || !create) return record;
  UINT256 address;
  if (!m_instance->cryptoAdapter()->hashToGroupAddress(peerId->bytes(), peerId->length(), &address)) {
    return nullptr;
  }
  record = new Heard(peerId, address, seconds());
  const bool filed = m_members.setObjectForKey(record, peerId);
  record->release();
  return filed ? record : nullptr;
}

bool Group::addPeer(const char* peerIdText, const struct sockaddr* const* addresses, int32_t count,
                    int32_t mode) {
  if (m_closed || !peerIdText || count < 0 || (count > 0 && !addresses)) return false;
  uint8_t* bytes = nullptr;
  uint32_t length = 0;
  if (!m_instance->cryptoAdapter()->encodePeerIdText(peerIdText, &bytes, &length) || !bytes) return false;
  RTMFPUtil::ReleasePool pool;
  auto* peerId = pool.autorelease(new Data(bytes, length, RTMFPUtil::kDataRefer | RTMFPUtil::kDataOwned));
  return addPeerById(peerId, addresses, count, mode);
}

// Files a member record for the peer and, unless it is a mere hint, also connects to it. For a
// hint, true means the record was filed; for the other modes, that a neighbour exists or its
// opening was begun.
bool Group::addPeerById(Data* peerId, const struct sockaddr* const* addresses, int32_t count, int32_t mode) {
  if (m_closed || !peerId || peerId->length() == 0 || count < 0 || (count > 0 && !addresses)) return false;
  RTMFPUtil::ReleasePool pool;
  Heard* record = heard(peerId, true);
  if (!record) return false;
  RTMFPUtil::List given(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  for (int32_t i = 0; i < count; ++i) {
    // Null or unusable entries are passed over; they do not make the whole call fail.
    if (!addresses[i]) continue;
    auto* address = pool.autorelease(new RTMFPUtil::Sockaddr());
    if (address->setSockaddr(addresses[i])) given.append(address);
  }
  // The given addresses fill an empty record of an unconnected peer and do not add to ones it
  // already has.
  if (!record->neighbor() && record->addresses().count() == 0) record->addresses().addAllFromList(&given);
  // A peer already heard from is not turned into a hint. The pin, in contrast, follows the latest
  // call: adding a pinned peer again in another mode makes it prunable.
  if (!record->hasFlag(Heard::kHeard)) record->setFlag(Heard::kHint, mode == kAddHint);
  record->setFlag(Heard::kPinned, mode == kAddPinned);
  if (mode == kAddHint) return true;
  if (!connectNeighbor(peerId)) return false;
  // This lookup finds a neighbour that was there before as well as one just made, so new addresses
  // reach a connection attempt already under way.
  if (Neighbor* neighbor = this->neighbor(peerId)) neighbor->addCandidateAddresses(&given);
  return true;
}

void Group::advertisedAddresses(RTMFPUtil::Set* set) const {
  if (!set) return;
  // Our own address as each connected neighbour sees it (its member
  // exchanges report it; none before the first): the receiver files these
  // as ours, so a neighbour's own address here would send opens astray.
  for (int32_t index = m_ring.next(0); index > 0; index = m_ring.next(index)) {
    auto* address = new RTMFPUtil::Sockaddr();
    // A neighbour that has not yet reported our address has nothing to copy and contributes no
    // entry.
    if (address->copyFrom(&static_cast<Neighbor*>(m_ring.objectAt(index))->observedAddress()))
      set->add(address);
    address->release();
  }
  set->addAllFromCollection(const_cast<RTMFPUtil::Set*>(&m_advertised));
}

void Group::addAdvertisedAddress(const struct sockaddr* address, int32_t kind) {
  if (!address) return;
  auto* entry = new RTMFPUtil::Sockaddr();
  entry->setOrigin(kind);
  if (entry->setSockaddr(address)) m_advertised.add(entry);
  entry->release();
}

// Drops unconnected, unpinned records that have outlived their lifetime and, when there are many
// more records than neighbours, a random few of the others.
void Group::pruneHeard() {
  if (m_closed) return;
  // The lifetime in milliseconds is rounded up to whole seconds: 1500 gives (1500 + 999) / 1000 =
  // 2.
  const uint32_t cutoff = seconds() - (m_heardLifetime + 999) / 1000;
  LastHeardOrderer orderer;
  RTMFPUtil::SortedCollection unconnected(&orderer, false, RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  m_members.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* collection) {
        if (!static_cast<Heard*>(value)->neighbor())
          static_cast<RTMFPUtil::SortedCollection*>(collection)->add(value);
        return true;
      },
      &unconnected);
  const int32_t collected = unconnected.count();
  // Random pruning needs a minimum number of unconnected records and at least twice as many as
  // neighbours. If 80 records meet the minimum, 10 neighbours give a quota of 80 / 8 = 10, while
  // 50 neighbours give 0, as 80 is less than 100.
  const int32_t quota =
      collected >= kRandomPruneMinimum && collected >= 2 * m_neighbors.count() ? collected / 8 : 0;
  int32_t removed = 0;
  RTMFPUtil::List oldestFirst(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  // The walk goes over a retaining copy, so removing a member below disturbs neither the iteration
  // nor the record whose peer ID serves as the key.
  unconnected.copyToList(&oldestFirst);
  for (int32_t index = oldestFirst.next(0); index > 0; index = oldestFirst.next(index)) {
    auto* record = static_cast<Heard*>(oldestFirst.objectAt(index));
    if (record->hasFlag(Heard::kPinned)) continue;
    // Signed so that a wrap of the seconds does no harm. A record last heard at 100 with a cutoff
    // of 105 gives -5 and is expired; one heard exactly at the cutoff is kept.
    const bool expired = int32_t(record->lastHeard() - cutoff) < 0;
    // Expired records count towards the quota too: if 12 have expired and the quota is 10, no
    // younger record is dropped at random in this pass.
    if (!expired && (removed >= quota || m_controller->randomFraction() >= kRandomPruneChance)) continue;
    m_members.removeObjectForKey(record->peerId());
    ++removed;
  }
}

// --- Neighbours.

Neighbor* Group::neighbor(const Data* peerId) const {
  return peerId ? static_cast<Neighbor*>(const_cast<RTMFPUtil::Dictionary&>(m_neighbors).objectForKey(peerId))
                : nullptr;
}

// The caller gets a reference of its own besides the one the neighbour table holds. The neighbour
// is filed here but enters the ring only in neighborOpened, once it is connected.
Neighbor* Group::makeNeighbor(Data* peerId) {
  Neighbor* made = m_controller->makeNeighbor(this, peerId);
  if (!made) return nullptr;
  if (!made->hasAddress() || !fileNeighbor(made)) {
    made->release();
    return nullptr;
  }
  return made;
}

bool Group::fileNeighbor(Neighbor* neighbor) {
  return m_neighbors.setObjectForKey(neighbor, neighbor->peerId());
}

// True for a peer that is already filed, even if its connection is not open yet, so repeated calls
// do not start a second attempt.
bool Group::connectNeighbor(Data* peerId) {
  if (m_closed || !peerId) return false;
  if (neighbor(peerId)) return true;
  RTMFPUtil::ReleasePool pool;
  Neighbor* made = pool.autorelease(makeNeighbor(peerId));
  return made && made->openControl(nullptr);
}

// Finds or makes the neighbour for the peer at the flow's far end. A new one opens its own control
// flow in answer to this one; the arriving flow is attached only if its target matched, and false
// means it was not taken.
bool Group::acceptNeighbor(RecvFlow* flow, bool targetMatched) {
  if (m_closed || !flow) return false;
  RTMFPUtil::ReleasePool pool;
  Data* peerId = pool.autorelease(farPeerIdOf(m_instance, flow));
  if (!peerId) return false;
  Neighbor* found = neighbor(peerId);
  if (found) {
    pool.autorelease(found->retain());
  } else {
    found = pool.autorelease(makeNeighbor(peerId));
    if (!found || !found->openControl(flow)) return false;
  }
  return targetMatched && found->attachControl(flow);
}

// The proof must be the HMAC-SHA256 of this flow's near nonce under the group's authorization key,
// which ties it to the one session. A group without a key accepts any join.
bool Group::verifyJoinProof(RecvFlow* flow, const uint8_t* proof, uint32_t length) {
  if (!m_authorizationKey) return true;
  if (!flow || !proof) return false;
  ICryptoAdapter* crypto = m_instance->cryptoAdapter();
  // Called without a buffer to learn the nonce's size; the second call below must return the same
  // size or the proof fails.
  const int32_t size = flow->getNearNonce(nullptr, 0);
  const int32_t digestLength = crypto->getHashLength();
  // The proof has to be exactly one digest long, which also keeps the comparison inside both
  // buffers.
  if (size <= 0 || digestLength <= 0 || uint32_t(digestLength) != length) return false;
  auto* nonce = static_cast<uint8_t*>(rtmfpMalloc(uint32_t(size)));
  auto* digest = static_cast<uint8_t*>(rtmfpMalloc(uint32_t(digestLength)));
  const bool verified = flow->getNearNonce(nonce, uint32_t(size)) == size &&
                        crypto->computeHMACSHA256(m_authorizationKey->bytes(), m_authorizationKey->length(),
                                                  nonce, uint32_t(size), digest) &&
                        sameBytes(digest, proof, length);
  rtmfpFree(nonce);
  rtmfpFree(digest);
  return verified;
}

// The ring is ordered by clockwise distance from the local address. The result is the index,
// counted from 1, of the first entry at least as far away, or 0 if there is none. With the local
// address 100 and neighbours at 120 and 180, address 150 has distance 50, between 20 and 80, and
// gets 2.
int32_t Group::ringPositionFor(const UINT256& address) const {
  const UINT256& local = m_controller->localAddress();
  const UINT256 distance = clockwiseFrom(local, address);
  for (int32_t index = m_ring.next(0); index > 0; index = m_ring.next(index)) {
    const auto* entry = static_cast<Neighbor*>(m_ring.objectAt(index));
    if (UINT256::isLessOrEqual(distance, clockwiseFrom(local, entry->address()))) return index;
  }
  return 0;
}

void Group::removeFromRing(Neighbor* neighbor) {
  const int32_t index = m_ring.indexOf(neighbor);
  if (index > 0) m_ring.removeAt(index);
}

// The identity is a reference taken for this call and given back after it; the adapter may be
// handed null when the neighbour has none.
void Group::callNeighborEvent(Neighbor* neighbor, bool connected) {
  CryptoIdentity* identity = neighbor->copyFarIdentity();
  if (connected) {
    m_adapter->onNeighborConnected(this, m_owner, neighbor->address(), identity);
  } else {
    m_adapter->onNeighborDisconnected(this, m_owner, neighbor->address(), identity);
  }
  if (identity) m_instance->cryptoAdapter()->releaseCertificate(identity);
}

// Brings a newly connected neighbour into the member record, the ring, the postings and the
// streams. The record loses its hint mark, since the peer has now been reached directly.
void Group::neighborOpened(Neighbor* neighbor, Data* peerId) {
  if (!neighbor || !peerId) return;
  RTMFPUtil::ReleasePool pool;
  pool.autorelease(neighbor->retain());
  if (Heard* record = heard(peerId, true)) {
    record->recordConnected(seconds());
    record->touch(seconds());
    record->setFlag(Heard::kConnected, true);
    record->setFlag(Heard::kHint, false);
    record->setNeighbor(neighbor);
  }
  // The check keeps a neighbour from standing in the ring twice if it is reported open again.
  if (m_ring.indexOf(neighbor) <= 0) m_ring.insertBefore(neighbor, ringPositionFor(neighbor->address()));
  if (!m_closed) callNeighborEvent(neighbor, true);
  addPostingNeighbor(neighbor);
  // The streams are collected into a retaining list first, so a stream that goes away during the
  // calls does not upset the loop.
  RTMFPUtil::List streams(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  collectStreams(&streams);
  for (int32_t index = streams.next(0); index > 0; index = streams.next(index)) {
    static_cast<IGroupStream*>(streams.objectAt(index))->addGroupNeighbor(neighbor);
  }
  if (wantsObjects() || hasObjects()) neighbor->openReplication();
}

// Undoes what makeNeighbor and neighborOpened did. A neighbour that is not the one filed under
// this ID is ignored, so a second close report, or a late one from a neighbour since replaced,
// changes nothing.
void Group::neighborClosed(Neighbor* neighbor, Data* peerId, bool wasOpen) {
  if (!neighbor || !peerId || this->neighbor(peerId) != neighbor) return;
  RTMFPUtil::ReleasePool pool;
  // The table's reference goes with the next line and may be the last one, yet the neighbour is
  // still used below.
  pool.autorelease(neighbor->retain());
  m_neighbors.removeObjectForKey(peerId);
  Heard* record = heard(peerId, false);
  if (record && record->neighbor() == neighbor) {
    record->setNeighbor(nullptr);
    record->setFlag(Heard::kConnected, false);
  }
  // A connection that never opened counts as a failed attempt in the record; losing an open one
  // does not.
  if (!wasOpen && record) record->recordFailure(seconds());
  if (wasOpen) {
    RTMFPUtil::List streams(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
    collectStreams(&streams);
    for (int32_t index = streams.next(0); index > 0; index = streams.next(index)) {
      static_cast<IGroupStream*>(streams.objectAt(index))->dropGroupNeighbor(neighbor);
    }
    removePostingNeighbor(neighbor);
    removeFromRing(neighbor);
    if (!m_closed) callNeighborEvent(neighbor, false);
  }
  // Done after the neighbour has left the ring, because the range is measured to the nearest
  // entries still in it.
  updateCoverage();
}

void Group::deliverRoutedMessage(const UINT256& sender, const uint8_t* bytes, uint32_t length) {
  m_adapter->onRoutedMessage(this, m_owner, sender, false, bytes, length);
}

// --- Coverage.

void Group::computeCoverage(UINT256* from, UINT256* to) const {
  // The range reaches halfway to the nearest neighbour on either side, counting only neighbours
  // that receive as nearest. On a circle of 256 with the local address 10, predecessor 240 and
  // successor 30, the steps are 26 / 2 = 13 and 20 / 2 = 10, so the range runs from 253 across
  // zero to 20.
  const UINT256& local = m_controller->localAddress();
  if (m_receiveMode == kReceiveExact) {
    assign(*from, local);
    assign(*to, local);
    return;
  }
  const Neighbor* successor = nullptr;
  const Neighbor* predecessor = nullptr;
  for (int32_t index = m_ring.next(0); index > 0 && !successor; index = m_ring.next(index)) {
    const auto* entry = static_cast<Neighbor*>(m_ring.objectAt(index));
    if (entry->receivesNearest()) successor = entry;
  }
  // Searched backwards from the ring's end, the entry nearest on the other side. It tests the same
  // condition as the search above, so if there is a successor there is a predecessor too; with a
  // single such neighbour both are the same one.
  for (int32_t index = m_ring.previous(0); index > 0 && !predecessor; index = m_ring.previous(index)) {
    const auto* entry = static_cast<Neighbor*>(m_ring.objectAt(index));
    if (entry->receivesNearest()) predecessor = entry;
  }
  // Alone, the group covers the whole circle, both ends included: on a circle of 256 with the
  // local address 10, from is 138 and to is 137.
  if (!successor) {
    UINT256 half;
    half.setHalf();
    UINT256::add(local, half, *from);
    UINT256 one;
    one.setOne();
    UINT256::subtract(*from, one, *to);
    return;
  }
  UINT256 step;
  UINT256::subtract(local, predecessor->address(), step);
  step.half(step);
  UINT256::subtract(local, step, *from);
  UINT256::subtract(successor->address(), local, step);
  step.half(step);
  UINT256::add(local, step, *to);
}

void Group::updateCoverage() {
  if (m_closed) return;
  UINT256 from, to;
  computeCoverage(&from, &to);
  if (UINT256::isEqual(from, m_coverageFrom) && UINT256::isEqual(to, m_coverageTo)) return;
  // Stored before the adapter is called, so that it finds the new range if it asks for it from
  // within the call.
  assign(m_coverageFrom, from);
  assign(m_coverageTo, to);
  m_adapter->onLocalCoverageChanged(this, m_owner);
}

// Adds up the flow rates over all filed neighbours, including those still connecting and not yet
// in the ring. The sums are zeroed first, so a group without neighbours reports 0 for each rate.
void Group::statistics(double rates[kNeighborFlowRateCount]) const {
  for (int32_t i = 0; i < kNeighborFlowRateCount; ++i) rates[i] = 0;
  const_cast<RTMFPUtil::Dictionary&>(m_neighbors)
      .forEachKeyAndValue(
          [](const void*, RTMFPUtil::Object* value, void* context) {
            auto* sums = static_cast<double*>(context);
            for (int32_t i = 0; i < kNeighborFlowRateCount; ++i) {
              sums[i] += static_cast<Neighbor*>(value)->flowRate(NeighborFlowRate(i));
            }
            return true;
          },
          rates);
}

}  // namespace RTMFP
