// The groups controller: groups by ID, the neighbour registry, group flows
// classified and dispatched by kind, the join message, and the choke pass.
#include "net/p2p/groups/core/GroupsController.h"

#include "net/p2p/groups/core/JoinMessage.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/Session.h"

namespace RTMFP {

using RTMFPUtil::Data;
using RTMFPUtil::UINT256;

namespace {

// The kind of an incoming flow by its metadata type, and whether its owner
// is the neighbour its return flow names. 0 leaves the flow unaccepted.
struct IncomingKind {
  uint32_t metadataType;
  uint32_t kind;
};
constexpr IncomingKind kIncomingKinds[] = {
    {kGroupMetadataControl, kGroupFlowJoin},
    {kGroupMetadataDirected, kGroupFlowDirected},
    {kGroupMetadataReplication, kGroupFlowReplication},
    {kGroupMetadataStreamControl, kGroupFlowStreamControl},
    {kGroupMetadataStreamFragments, kGroupFlowStreamFragments},
    {kGroupMetadataPosting, kGroupFlowPosting},
    {kGroupMetadataPostingData, kGroupFlowPostingData},
};

uint32_t incomingKindOf(uint32_t metadataType) {
  for (const IncomingKind& entry : kIncomingKinds) {
    if (entry.metadataType == metadataType) return entry.kind;
  }
  // `classify` refuses a flow of this kind, so an unlisted metadata type is never accepted.
  return kGroupFlowNone;
}

// This relies on the numeric order of the kind constants: an owned kind numbered outside the range
// would have its messages and closings dropped.
bool isOwnedKind(uint32_t kind) { return kind >= kGroupFlowControl && kind <= kGroupFlowPostingData; }

// The kinds whose send-flow failures and writable reports reach the owner.
bool failureReachesOwner(uint32_t kind) { return isOwnedKind(kind) && kind != kGroupFlowStreamControl; }
bool writableReachesOwner(uint32_t kind) {
  return kind == kGroupFlowControl || kind == kGroupFlowReplication;
}

const Neighbor* neighborOf(const void* key) { return static_cast<const Neighbor*>(key); }

constexpr int32_t kServerAddressKind = 3;
// Milliseconds between the sessions a flow opens to its candidates.
constexpr uint32_t kCandidateStep = 1000;
// Sizes the stack arrays in `openFlow` and `addFlowCandidates`. Addresses beyond it are dropped,
// and since servers are added last they are the first to be left out.
constexpr int32_t kMaxFlowCandidates = 16;

// The candidate addresses (a list of `Sockaddr`) in the order a flow tries
// them: server addresses (kind 3) after the others. Their count.
int32_t orderFlowCandidates(const RTMFPUtil::List* addresses, const struct sockaddr** candidates) {
  int32_t count = 0;
  for (int32_t pass = 0; pass < 2 && addresses; ++pass) {
    for (int32_t index = addresses->next(0); index > 0 && count < kMaxFlowCandidates;
         index = addresses->next(index)) {
      auto* address = static_cast<RTMFPUtil::Sockaddr*>(addresses->objectAt(index));
      // Pass 0 takes the addresses of other origins and pass 1 the servers, each in list order.
      // Origins 3, 1, 3, 2 give the second, fourth, first and third address.
      if ((address->origin() == kServerAddressKind) == (pass == 1))
        candidates[count++] = address->getSockaddr();
    }
  }
  return count;
}

}  // namespace

bool GroupsController::RateOrderer::lessThan(const void* a, const void* b) {
  return neighborOf(a)->flowRate(m_which) < neighborOf(b)->flowRate(m_which);
}

bool GroupsController::OptimismRankOrderer::lessThan(const void* a, const void* b) {
  return neighborOf(a)->optimismRank() < neighborOf(b)->optimismRank();
}

// Groups are found by the contents of their ID, so a temporary `Data` over received bytes works as
// a key. Neighbours are found by the identity of the control flow object itself.
GroupsController::GroupsController(Instance* instance, INeighborMaker* neighborMaker)
    : m_instance(instance),
      m_neighborMaker(neighborMaker ? neighborMaker : &m_linkMaker),
      m_neighbors(RTMFPUtil::addressLess, RTMFPUtil::identityEqual),
      m_groups(RTMFPUtil::dataHashLess, RTMFPUtil::dataEqual) {
  ICryptoAdapter* crypto = instance->cryptoAdapter();
  // Without a local address, a join that names a target can never count as matched in
  // `onJoinMessage`.
  m_hasLocalAddress = crypto->getNearGroupAddress(&m_localAddress);
  uint8_t seed[4] = {};
  crypto->generateRandomBytes(seed, sizeof seed);
  // The four bytes are joined with the first one highest, so 1, 2, 3, 4 give 0x01020304. The
  // remainder then keeps the seed below `randomMax()`.
  m_random.setSeed((uint32_t(seed[0]) << 24 | uint32_t(seed[1]) << 16 | uint32_t(seed[2]) << 8 | seed[3]) %
                   randomMax());
}

GroupsController::~GroupsController() {
  // The timer is not owned here and its callback receives this controller, so it is cancelled
  // before the members are torn down.
  if (m_chokeTimer) m_chokeTimer->cancel();
  m_groups.removeAll();
  m_neighbors.removeAll();
}

bool GroupsController::start() {
  // A repeated start keeps the running timer, so there is never a second choke pass per period.
  if (m_chokeTimer) return true;
  m_chokeTimer = m_instance->setTimer(kChokeFirstDelay, kChokePeriod, onChokeTimer, this, false);
  return m_chokeTimer != nullptr;
}

RTMFPUtil::Object* GroupsController::openGroup(Data* groupId, Data* authorizationKey, void* groupAdapter,
                                               void* owner) {
  // The cast from `void*` is unchecked: the caller must have passed a pointer converted from
  // `IGroupAPIAdapter*` itself, not from another base of the same object.
  return openGroup(groupId, authorizationKey, static_cast<IGroupAPIAdapter*>(groupAdapter), owner);
}

Group* GroupsController::openGroup(Data* groupId, Data* authorizationKey, IGroupAPIAdapter* adapter,
                                   void* owner) {
  if (!groupId || !adapter || findGroup(groupId)) return nullptr;
  // The controller's own copy of the ID: the caller's buffer may change.
  RTMFPUtil::ReleasePool pool;
  auto* id = pool.autorelease(new Data(groupId->bytes(), groupId->length(), 0));
  auto* group = pool.autorelease(new Group(m_instance, this, id, authorizationKey, adapter, owner));
  // Filing comes before `start()`, so the group can be found by its ID while it starts. A failed
  // start takes the entry out again, which leaves the ID free for another attempt.
  if (!m_groups.setObjectForKey(group, id)) return nullptr;
  if (group->start()) return group;
  m_groups.removeObjectForKey(id);
  return nullptr;
}

Group* GroupsController::findGroup(const Data* groupId) {
  return groupId ? static_cast<Group*>(m_groups.objectForKey(groupId)) : nullptr;
}

void GroupsController::removeGroup(Group* group, const Data* groupId) {
  // The identity test keeps a group that closes late from removing a newer group opened under the
  // same ID.
  if (group && findGroup(groupId) == group) m_groups.removeObjectForKey(groupId);
}

void GroupsController::closeAll() {
  // Closing groups may drop the last outside reference to the controller, so it holds itself until
  // the walk is over.
  retain();
  // Each close removes its group from `m_groups` during the walk, which is why the safe form of
  // the iteration is used.
  m_groups.forEachKeyAndValueSafe(
      [](const void*, RTMFPUtil::Object* value, void*) {
        static_cast<Group*>(value)->closeNotifying();
        return true;
      },
      nullptr);
  release();
}

Neighbor* GroupsController::makeNeighbor(Group* group, Data* peerId) {
  return m_neighborMaker && group && peerId ? m_neighborMaker->makeNeighbor(group, peerId) : nullptr;
}

void GroupsController::addNeighbor(Neighbor* neighbor, SendFlow* controlFlow) {
  // From here on `classify` can match incoming flows that answer this control flow. Until then
  // they find no neighbour and stay unaccepted.
  if (neighbor && controlFlow) m_neighbors.setObjectForKey(neighbor, controlFlow);
}

void GroupsController::removeNeighbor(SendFlow* controlFlow) {
  if (controlFlow) m_neighbors.removeObjectForKey(controlFlow);
}

Neighbor* GroupsController::neighborForFlow(const SendFlow* controlFlow) {
  return controlFlow ? static_cast<Neighbor*>(m_neighbors.objectForKey(controlFlow)) : nullptr;
}

SendFlow* GroupsController::openFlow(uint32_t metadataType, Session* session, const uint8_t* peerId,
                                     uint32_t peerIdLength, uint32_t bufferCapacity, int32_t priority,
                                     IGroupFlowOwner* owner, const RTMFPUtil::List* addresses) {
  IMetadataAdapter* adapter = m_instance->metadataAdapter();
  RTMFPUtil::Object* metadata = nullptr;
  if (!adapter->makeGRMetadata(metadataType, &metadata)) return nullptr;
  SendFlow* flow = nullptr;
  // A session takes precedence and the addresses are then ignored. With neither a session nor a
  // peer ID no flow is opened, but the metadata is still released below.
  if (session) {
    flow = m_instance->openFlowOnSession(session, metadata, bufferCapacity, priority, flowContextOf(owner));
  } else if (peerId) {
    const struct sockaddr* candidates[kMaxFlowCandidates];
    const int32_t count = orderFlowCandidates(addresses, candidates);
    flow =
        m_instance->openFlowToEndpointDiscriminator(candidates, count, kCandidateStep, peerId, peerIdLength,
                                                    metadata, bufferCapacity, priority, flowContextOf(owner));
  }
  adapter->releaseMetadata(metadata);
  // The flow's events reach the owner in two steps: this adapter receives them, then passes them
  // on through the owner stored as the flow's user context.
  if (flow) flow->setAPIAdapter(this);
  return flow;
}

void GroupsController::addFlowCandidates(SendFlow* flow, const RTMFPUtil::List* addresses) {
  // A flow that already has its session has no use for further addresses, and an empty list would
  // add nothing.
  if (!flow || flow->session() || !addresses || addresses->count() == 0) return;
  const struct sockaddr* candidates[kMaxFlowCandidates];
  const int32_t count = orderFlowCandidates(addresses, candidates);
  // A waiting flow starts again with the new addresses: its opening session
  // adds those it does not try yet.
  flow->start(candidates, count, 0, kCandidateStep);
}

void GroupsController::setSlots(uint32_t rateSlots, uint32_t optimisticSlots) {
  // New slot counts take effect at the next choke pass. With both at zero that pass chokes every
  // registered neighbour.
  m_rateSlots = rateSlots;
  m_optimisticSlots = optimisticSlots;
}

// --- Flows.

bool GroupsController::classify(RecvFlow* flow, uint32_t* kind, IGroupFlowOwner** owner) {
  uint32_t type = 0;
  if (!m_instance->metadataAdapter()->getGRValue(flow->metadata(), &type)) return false;
  *kind = incomingKindOf(type);
  *owner = nullptr;
  if (*kind == kGroupFlowNone) return false;
  // A join needs neither an owner nor a return flow, since it is what leads to a neighbour being
  // accepted.
  if (*kind == kGroupFlowJoin) return true;
  SendFlow* associated = flow->returnFlow();
  if (!associated) return false;
  // The adapter and the kind are checked before the user context is read as an owner, because
  // under another adapter that pointer could be anything.
  if (*kind == kGroupFlowStreamFragments) {
    // Fragments belong to the multicast neighbour of the bound stream
    // control flow they answer.
    if (associated->apiAdapter() != this || associated->kind() != kGroupFlowBoundStreamControl) return false;
    *owner = flowOwnerOf(associated->userContext());
    return *owner != nullptr;
  }
  // The remaining kinds must answer a registered control flow; a return flow of any other sort
  // finds no neighbour and is refused.
  Neighbor* neighbor = neighborForFlow(associated);
  *owner = neighbor;
  return neighbor != nullptr;
}

void GroupsController::onRecvFlowOpened(RecvFlow* flow) {
  uint32_t kind = kGroupFlowNone;
  IGroupFlowOwner* owner = nullptr;
  if (!flow || !classify(flow, &kind, &owner)) return;
  // The kind is stored on the flow before it is accepted, because `onMessage` and
  // `onRecvFlowClosed` read it back to choose their path.
  flow->setKind(kind);
  if (kind == kGroupFlowJoin) {
    flow->accept(kJoinFlowBuffer, nullptr, RecvFlow::kInOrder);
    return;
  }
  // The owner accepts the flow itself. The context it sets must be readable by `flowOwnerOf`, as
  // later events are dispatched through it.
  owner->acceptGroupFlow(kind, flow);
}

void GroupsController::onMessage(RecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length,
                                 uint64_t, uint32_t) {
  const uint32_t kind = flow->kind();
  if (kind == kGroupFlowJoin) {
    onJoinMessage(flow, bytes, length);
    return;
  }
  // A message without a context has no owner to go to and is dropped.
  if (isOwnedKind(kind) && context) flowOwnerOf(context)->onGroupFlowMessage(kind, flow, bytes, length);
}

void GroupsController::onRecvFlowClosed(RecvFlow* flow, void* context, bool) {
  const uint32_t kind = flow->kind();
  // Join flows were accepted with a null context, so their closing is reported to nobody.
  if (isOwnedKind(kind) && context) flowOwnerOf(context)->onGroupRecvFlowEnded(kind, flow);
}

bool GroupsController::onWritable(SendFlow* flow, void* context) {
  const uint32_t kind = flow->kind();
  // For the other kinds, or without a context, the answer is false and the owner is not asked.
  return writableReachesOwner(kind) && context && flowOwnerOf(context)->onGroupFlowWritable(kind, flow);
}

void GroupsController::onSendFlowClosed(SendFlow* flow, void* context, uint32_t code) {
  const uint32_t kind = flow->kind();
  if (failureReachesOwner(kind) && context) flowOwnerOf(context)->onGroupSendFlowFailed(kind, flow, code);
}

void GroupsController::onJoinMessage(RecvFlow* flow, const uint8_t* bytes, uint32_t length) {
  RTMFPUtil::ReleasePool pool;
  // The extra reference keeps the flow alive to the end of this method, even if accepting or
  // refusing the neighbour lets go of it elsewhere.
  pool.autorelease(flow->retain());
  JoinMessage join;
  bool accepted = join.read(bytes, length);
  bool targetMatched = true;
  // The target is optional: a join without one counts as matched.
  if (accepted && join.target.present) {
    UINT256 target;
    // A target that cannot be hashed refuses the join. One that hashes to another address does
    // not: it only passes `targetMatched` as false, and the group decides what follows.
    accepted =
        m_instance->cryptoAdapter()->hashToGroupAddress(join.target.bytes, join.target.length, &target);
    targetMatched = accepted && m_hasLocalAddress && UINT256::isEqual(target, m_localAddress);
  }
  if (accepted) {
    Data id(join.groupId.bytes, join.groupId.length, RTMFPUtil::kDataRefer);
    Group* group = findGroup(&id);
    // The order matters: the group must exist and be open before the proof is checked, and
    // `acceptNeighbor`, which acts on the join, runs only after the proof holds.
    accepted = group && !group->isClosed() &&
               group->verifyJoinProof(flow, join.proof.bytes, join.proof.length) &&
               group->acceptNeighbor(flow, targetMatched);
  }
  if (!accepted) flow->close();
}

// --- The choke pass.

void GroupsController::onChokeTimer(RTMFPUtil::CallbackTimer*, uint32_t, RTMFPUtil::Object* user) {
  static_cast<GroupsController*>(user)->runChokePass();
}

bool GroupsController::anyGroupWantsObjects() {
  bool wants = false;
  m_groups.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* context) {
        *static_cast<bool*>(context) = static_cast<Group*>(value)->wantsObjects();
        // Returning false ends the walk, so the first group that wants objects settles the answer
        // and a later group cannot overwrite it.
        return !*static_cast<bool*>(context);
      },
      &wants);
  return wants;
}

void GroupsController::runChokePass() {
  // Choking and unchoking call into neighbours, which may release the controller, so it holds
  // itself for the whole pass.
  retain();
  // While any group still wants objects, neighbours are ranked by what they send to the local
  // peer; otherwise by what it sends to them.
  RTMFPUtil::IOrderer* rateOrderer = anyGroupWantsObjects() ? &m_recvRateOrderer : &m_sendRateOrderer;
  // The pass works on a retained snapshot, so a neighbour that unregisters while being choked
  // neither breaks the loops nor is freed under them.
  RTMFPUtil::List registered(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  m_neighbors.forEachKeyAndValue(
      [](const void*, RTMFPUtil::Object* value, void* list) {
        static_cast<RTMFPUtil::List*>(list)->append(value);
        return true;
      },
      &registered);
  RTMFPUtil::SortedCollection byRate(rateOrderer, false, RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  for (int32_t index = registered.next(0); index > 0; index = registered.next(index)) {
    auto* neighbor = static_cast<Neighbor*>(registered.objectAt(index));
    // Every neighbour draws a new random rank in each pass, so the optimistic slots move around
    // instead of staying with the same peers.
    neighbor->setOptimismRank(random());
    // A neighbour whose peer wants nothing takes no slot and ends the pass choked.
    if (neighbor->peerWantsObjects()) byRate.add(neighbor);
  }
  // The fastest candidates are served by rate: the collection ascends, so
  // they are its last members. (Serving the slowest would starve the peers
  // that give most.)
  RTMFPUtil::List candidates(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  byRate.copyToList(&candidates);
  RTMFPUtil::Set served(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                        RTMFPUtil::releaseObject);
  // With the default 3 rate slots and wanting neighbours at rates 10, 20, 30, 40 and 50, this
  // serves 50, 40 and 30 and leaves 10 and 20 for the optimistic slot. With fewer candidates than
  // slots, all are served.
  for (uint32_t taken = 0; taken < m_rateSlots && candidates.count() > 0; ++taken) {
    served.add(candidates.lastObject());
    candidates.removeLast();
  }
  RTMFPUtil::SortedCollection byRank(&m_optimismRankOrderer, false, RTMFPUtil::retainObject,
                                     RTMFPUtil::releaseObject);
  for (int32_t index = candidates.next(0); index > 0; index = candidates.next(index)) {
    byRank.add(candidates.objectAt(index));
  }
  // The lowest random ranks win whatever their rate, which gives a slow or new neighbour a chance
  // to be served.
  for (uint32_t taken = 0; taken < m_optimisticSlots && byRank.count() > 0; ++taken) {
    served.add(byRank.firstObject());
    byRank.removeFirst();
  }
  uint32_t count = 0;
  // The loop covers all registered neighbours, not just the candidates, so one that was served
  // before and has lost its slot is choked again.
  for (int32_t index = registered.next(0); index > 0; index = registered.next(index)) {
    auto* neighbor = static_cast<Neighbor*>(registered.objectAt(index));
    if (served.contains(neighbor)) {
      neighbor->unchokePeer();
      ++count;
    } else {
      neighbor->chokePeer();
    }
  }
  m_served = count;
  release();
}

}  // namespace RTMFP
