// The local peer's membership of one peer-to-peer group on one endpoint: the
// record of every member heard of (`Group::Heard`), the neighbours (connected
// or connecting) by peer ID, the ring of connected neighbours sorted
// clockwise from the local group address, the advertised socket addresses,
// the local coverage range, and the timers that age member records. The
// groups controller makes, files and delivers group flows to it; the user
// hears of events through its `IGroupAPIAdapter`.
//
// Invariant: the ring holds exactly the opened neighbours that the
// neighbours dictionary still files, nearest successor first; a member
// record links a neighbour only while that neighbour is filed; once closed,
// the group refuses or ignores every operation but its own teardown. Every
// call runs on the endpoint's thread.
#pragma once

#include <cstdint>

#include "net/p2p/groups/core/IGroupAPIAdapter.h"
#include "net/p2p/groups/core/Neighbor.h"
#include "net/p2p/transport/IMetadataAdapter.h"
#include "net/p2p/transport/Instance.h"
#include "net/p2p/transport/util/CountedIndexSet.h"
#include "net/p2p/transport/util/Dictionary.h"
#include "net/p2p/transport/util/IndexSet.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/SortedCollection.h"
#include "net/p2p/transport/util/Timer.h"
#include "net/p2p/transport/util/UINT256.h"

namespace RTMFP {

class GroupPosting;
class GroupsController;

class Group : public RTMFPUtil::Object {
 public:
  class Heard;
  class RingOrderer;
  class LatencyOrderer;
  class LastHeardOrderer;

  enum ReceiveMode : int32_t { kReceiveExact = 0, kReceiveNearest = 1 };
  // Member-record modes of `addPeer`.
  enum AddPeerMode : int32_t { kAddNeighbor = 0, kAddPinned = 1, kAddHint = 2 };

  static constexpr uint32_t kMaintenancePeriod = 15000;
  static constexpr uint32_t kPrunePeriod = 16381;
  static constexpr uint32_t kDefaultHeardLifetime = 3600000;
  static constexpr uint32_t kDefaultRandomNeighborTarget = 6;
  // Successors and predecessors kept around a centre, and the neighbours
  // wanted around another member's address.
  static constexpr int32_t kRingSide = 3;
  static constexpr uint32_t kRemoteWanted = 6;
  static constexpr uint32_t kStaleSeconds = 300;
  static constexpr uint32_t kTrimAfterSeconds = 45;
  static constexpr int32_t kEarlyConnectRounds = 2;
  // Ageing removes records at random only from this many unconnected ones.
  static constexpr int32_t kRandomPruneMinimum = 20;
  static constexpr double kRandomPruneChance = 0.25;

  // Only the groups controller makes groups.
  Group(Instance* instance, GroupsController* controller, RTMFPUtil::Data* groupId,
        RTMFPUtil::Data* authorizationKey, IGroupAPIAdapter* adapter, void* owner);
  ~Group() override;

  // Schedules maintenance and member ageing; false (no timer left) when
  // either cannot be scheduled.
  bool start();
  void close();
  // Tells the user (once) before closing.
  void closeNotifying();
  bool isClosed() const { return m_closed; }

  Instance* instance() const { return m_instance; }
  GroupsController* controller() const { return m_controller; }
  IGroupAPIAdapter* apiAdapter() const { return m_adapter; }
  void* owner() const { return m_owner; }
  void setOwner(void* owner) { m_owner = owner; }
  RTMFPUtil::Data* groupId() const { return m_groupId; }
  RTMFPUtil::Data* authorizationKey() const { return m_authorizationKey; }
  int32_t receiveMode() const { return m_receiveMode; }
  void setReceiveMode(int32_t mode);
  uint32_t heardLifetime() const { return m_heardLifetime; }
  void setHeardLifetime(uint32_t milliseconds) { m_heardLifetime = milliseconds; }
  IMetadataAdapter* streamMetadataAdapter() const { return m_streamMetadata; }
  void setStreamMetadataAdapter(IMetadataAdapter* adapter);
  void localAddress(RTMFPUtil::UINT256* address) const;
  int32_t neighborCount() const { return m_ring.count(); }
  const RTMFPUtil::List& ring() const { return m_ring; }
  uint32_t lastMaintenanceTime() const { return m_lastMaintenance; }
  // Seconds of the endpoint's second counter.
  uint32_t seconds() const { return m_instance->tickCount(); }

  // --- Members.
  // The record of the peer, made (and filed) with create when the crypto
  // adapter gives the peer's address; else null.
  Heard* heard(RTMFPUtil::Data* peerId, bool create);
  int32_t heardCount() const { return m_members.count(); }
  // The peer by its peer ID text, with raw socket addresses where it may be
  // reached: a hint (mode 2) only records it; modes 0 and 1 connect to it,
  // mode 1 pinning it.
  bool addPeer(const char* peerIdText, const struct sockaddr* const* addresses, int32_t count, int32_t mode);
  // The same for a peer ID in its encoded form (the crypto adapter's
  // encoding of a peer ID text).
  bool addPeerById(RTMFPUtil::Data* peerId, const struct sockaddr* const* addresses, int32_t count,
                   int32_t mode);
  // Every connected neighbour's socket address, then every advertised one.
  void advertisedAddresses(RTMFPUtil::Set* set) const;
  void addAdvertisedAddress(const struct sockaddr* address, int32_t kind);
  // The ageing pass of the timer.
  void pruneHeard();

  // --- Neighbours.
  Neighbor* neighbor(const RTMFPUtil::Data* peerId) const;
  bool connectNeighbor(RTMFPUtil::Data* peerId);
  // For a verified join: the neighbour of the flow's far end takes the flow
  // as its control flow when the target matched.
  bool acceptNeighbor(RecvFlow* flow, bool targetMatched);
  // A join proof: with an authorization key, the HMAC-SHA-256 under it of
  // the session's near nonce; any proof without a key.
  bool verifyJoinProof(RecvFlow* flow, const uint8_t* proof, uint32_t length);
  void neighborOpened(Neighbor* neighbor, RTMFPUtil::Data* peerId);
  void neighborClosed(Neighbor* neighbor, RTMFPUtil::Data* peerId, bool wasOpen);
  // A routed message for the local peer, from the sender's group address:
  // the user's `onRoutedMessage`, from-local false.
  void deliverRoutedMessage(const RTMFPUtil::UINT256& sender, const uint8_t* bytes, uint32_t length);

  // --- Ring selection and routing (GroupRing.cpp).
  // The member records to keep as neighbours around the centre, added to the
  // set (ordered by identity); connectedOnly takes only open neighbours.
  bool selectNeighbors(const RTMFPUtil::UINT256& centre, RTMFPUtil::Set* selected, bool connectedOnly);
  // The maintenance pass: connect, exchange with a random neighbour, trim.
  void maintain(uint32_t now);
  void connectRound();
  void trimNeighbors();
  void exchangeWithRandomNeighbor();
  // The walk that picks the connected neighbour at a 0-based position among
  // the connected ones, in the neighbour table's key order.
  struct NthNeighborWalk {
    uint32_t count = 0;  // connected neighbours seen so far
    uint32_t target = 0;
    Neighbor* chosen = nullptr;
  };
  // The `RTMFPUtil::Dictionary::forEachKeyAndValue` function over the
  // neighbour table (the key is not looked at): false, and the neighbour
  // chosen, at the target's connected neighbour.
  static bool selectNthConnectedNeighbor(const void* key, RTMFPUtil::Object* neighbor, void* walk);
  // The connected neighbour at the target's position, by that walk; null
  // when the target is not below the number of connected neighbours.
  Neighbor* nthConnectedNeighbor(uint32_t target);
  // Each member list that arrives; the first two run a connect round.
  void earlyConnect();
  // The destination nearest the target within from..to: a neighbour, or
  // null for the local peer; false without one.
  bool findNearest(const RTMFPUtil::UINT256& target, const RTMFPUtil::UINT256& from,
                   const RTMFPUtil::UINT256& to, Neighbor** neighbor);
  // 0 sent to a neighbour, 1 delivered locally, -1 no route, -2 error.
  int32_t sendToNearest(const RTMFPUtil::UINT256& target, const RTMFPUtil::UINT256& from,
                        const RTMFPUtil::UINT256& to, const uint8_t* bytes, uint32_t length,
                        const int32_t* lifetime);
  enum NeighborSendMode : int32_t { kNextIncreasing = 0, kNextDecreasing = 1, kAllNeighbors = 2 };
  // 0 sent, -1 no route, -2 error.
  int32_t sendToNeighbor(int32_t mode, const uint8_t* bytes, uint32_t length, const int32_t* lifetime);
  double estimatedMemberCount() const;
  Heard* nearestHeard(const RTMFPUtil::UINT256& target, bool withNeighborOnly);
  bool isOverConnected() const { return m_overConnected; }
  void setPinnedOnly(bool pinnedOnly) { m_pinnedOnly = pinnedOnly; }
  void setRandomNeighborTarget(uint32_t target) { m_randomNeighborTarget = target; }
  uint32_t earlyConnectCount() const { return m_earlyConnectCount; }

  // --- Postings (GroupPostings.cpp).
  static constexpr uint32_t kPostingLifetime = 300000;
  static constexpr uint32_t kFetchDelay = 350;
  static constexpr uint32_t kNotifyJitterBase = 100;
  // 0 when closed or for null bytes of a length; else `post` from here.
  int32_t postLocal(const uint8_t* bytes, uint32_t length, bool noRelay);
  // 1 when the message was filed, else 0.
  int32_t post(const uint8_t* bytes, uint32_t length, Neighbor* source, bool noRelay);
  GroupPosting* posting(RTMFPUtil::Data* id, bool create);
  GroupPosting* postingForBytes(const uint8_t* id, uint32_t length, bool create);
  // The identifier of a message: its digest's first 8 bytes; null when the
  // digest fails. The caller gets one reference.
  RTMFPUtil::Data* postingId(const uint8_t* bytes, uint32_t length) const;
  void queueFetch(GroupPosting* posting);
  int32_t postingCount() const { return m_postings.count(); }

  // --- Coverage.
  void computeCoverage(RTMFPUtil::UINT256* from, RTMFPUtil::UINT256* to) const;
  // Recomputes; a change is stored and reported (slot 5).
  void updateCoverage();
  const RTMFPUtil::UINT256& coverageFrom() const { return m_coverageFrom; }
  const RTMFPUtil::UINT256& coverageTo() const { return m_coverageTo; }

  // --- Object replication (GroupReplication.cpp).
  enum ReplicationStrategy : int32_t { kLowestFirst = 0, kRarestFirst = 2 };
  static constexpr uint32_t kRarityPeriod = 10000;
  bool wantsObjects() const { return !m_want.isEmpty(); }
  bool hasObjects() const { return !m_have.isEmpty(); }
  RTMFPUtil::IndexSet& wantSet() { return m_want; }
  RTMFPUtil::IndexSet& haveSet() { return m_have; }
  RTMFPUtil::IndexSet& requestedSet() { return m_requested; }
  const RTMFPUtil::CountedIndexSet& rarity() const { return m_rarity; }
  void setHave(uint64_t first, uint64_t last, bool add);
  void setWant(uint64_t first, uint64_t last, bool add);
  void requestArrived(SwarmRequest* request);
  // The user's answers; a request no longer pending is ignored.
  void denyRequest(SwarmRequest* request);
  void writeRequest(SwarmRequest* request, const uint8_t* bytes, uint32_t length);
  void objectArrived(uint64_t index, const uint8_t* bytes, uint32_t length);
  void fetchFailed(uint64_t index, Neighbor* neighbor);
  int32_t replicationStrategy() const { return m_strategy; }
  void setReplicationStrategy(int32_t strategy);
  void updateRarity();
  int32_t pendingRequestCount() const { return m_pendingRequests.count(); }

  // --- Multicast streams (GroupStreams.cpp), filed by name.
  static constexpr uint32_t kStreamKeyLength = 32;
  IGroupStream* findStream(const RTMFPUtil::Data* name);
  // The stream filed under the name bytes, or null.
  IGroupStream* streamByKey(const uint8_t* bytes, uint32_t length);
  bool addStream(RTMFPUtil::Data* name, IGroupStream* stream);
  // Only while the name maps to that very stream.
  void removeStream(const RTMFPUtil::Data* name, IGroupStream* stream);
  // Files the stream under 32 fresh random bytes: the name, or null.
  RTMFPUtil::Data* newStreamKey(IGroupStream* stream);
  // A new publishing stream for the stream name (given to the stream
  // metadata adapter), filed; null on failure. The group holds it.
  IGroupStream* publishStream(const RTMFPUtil::Data* name);
  // The stream the announcement names, made, filed and offered to the user
  // when there is none; null when refused. The group holds it.
  IGroupStream* openStream(const uint8_t* bytes, uint32_t length);
  // The same, answering only a receiving stream (null for the local
  // publisher's stream of that name).
  IGroupStream* openStreamHandle(const uint8_t* bytes, uint32_t length);
  int32_t streamCount() const { return m_streams.count(); }

  // The eight byte-rate sums of the player's statistics, over every filed
  // neighbour (`NeighborFlowRate` order).
  void statistics(double rates[kNeighborFlowRateCount]) const;

 private:
  static void onMaintenanceTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onPruneTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  // The ring index before which a neighbour at the address belongs.
  int32_t ringPositionFor(const RTMFPUtil::UINT256& address) const;
  void removeFromRing(Neighbor* neighbor);
  bool fileNeighbor(Neighbor* neighbor);
  Neighbor* makeNeighbor(RTMFPUtil::Data* peerId);
  void callNeighborEvent(Neighbor* neighbor, bool connected);
  void cancelTimers();
  // The ring candidates around the centre (records that are open neighbours,
  // or may connect), clockwise from it, into the collection.
  bool ringCandidates(const RTMFPUtil::UINT256& centre, bool connectedOnly, RTMFPUtil::List* list);
  bool latencyCandidates(const RTMFPUtil::UINT256& centre, RTMFPUtil::List* list);
  void removeStale(RTMFPUtil::List* list, bool own) const;
  bool isCandidate(const Heard* record, bool connectedOnly) const;
  static void onPostingAgeTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onFetchTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  static void onNotifyTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  void fetchPosting(GroupPosting* posting);
  uint32_t notifyDelay();
  void startNotifying();
  // A neighbour joins or leaves the posting lists; a leaving one is no
  // longer a holder or requester of any posting.
  void addPostingNeighbor(Neighbor* neighbor);
  void removePostingNeighbor(Neighbor* neighbor);
  void clearPostings();
  void closeStreams();
  // Every filed stream, into the list (retained).
  void collectStreams(RTMFPUtil::List* list);

  Instance* m_instance;
  GroupsController* m_controller;  // the owner
  IGroupAPIAdapter* m_adapter;
  void* m_owner;
  RTMFPUtil::Data* m_groupId;
  RTMFPUtil::Data* m_authorizationKey;
  RTMFPUtil::Dictionary m_neighbors;  // peer ID -> Neighbor
  RTMFPUtil::Dictionary m_members;    // peer ID -> Heard
  RTMFPUtil::List m_ring;
  RTMFPUtil::Set m_advertised;  // of Sockaddr
  uint32_t m_lastMaintenance;
  uint32_t m_earlyConnectCount = 0;
  uint32_t m_randomNeighborTarget = kDefaultRandomNeighborTarget;
  bool m_pinnedOnly = false;
  bool m_overConnected = false;
  uint32_t m_heardLifetime = kDefaultHeardLifetime;
  bool m_closed = false;
  int32_t m_receiveMode = kReceiveNearest;
  RTMFPUtil::UINT256 m_coverageFrom;
  RTMFPUtil::UINT256 m_coverageTo;
  RTMFPUtil::Dictionary m_postings;  // identifier -> GroupPosting
  RTMFPUtil::List m_postingAges;     // in creation order
  RTMFPUtil::List m_fetchQueue;
  RTMFPUtil::List m_fetchNeighbors;
  RTMFPUtil::List m_notifyNeighbors;
  RTMFPUtil::CallbackTimer* m_postingAgeTimer = nullptr;  // held by the endpoint's list
  RTMFPUtil::CallbackTimer* m_fetchTimer = nullptr;
  RTMFPUtil::CallbackTimer* m_notifyTimer = nullptr;
  RTMFPUtil::IndexSet m_have;
  RTMFPUtil::IndexSet m_want;
  RTMFPUtil::IndexSet m_requested;
  RTMFPUtil::List m_pendingRequests;  // of SwarmRequest
  int32_t m_strategy = kLowestFirst;
  RTMFPUtil::CountedIndexSet m_rarity;
  uint32_t m_lastRarityUpdate = 0;  // 0: never
  IMetadataAdapter* m_streamMetadata;
  RTMFPUtil::Dictionary m_streams;                         // name -> IGroupStream
  RTMFPUtil::CallbackTimer* m_maintenanceTimer = nullptr;  // held by the endpoint's list
  RTMFPUtil::CallbackTimer* m_pruneTimer = nullptr;
};

}  // namespace RTMFP
