// The one controller of peer groups of an RTMFP endpoint: it owns the
// endpoint's groups by group ID, holds the local peer's 256-bit group address
// and the random source of every group decision, is the API adapter of every
// group flow (it classifies incoming flows by their metadata type and hands
// each flow's events to its owner by kind), checks the join message that
// opens a neighbour connection, and every 10 seconds decides which
// neighbours the local peer serves in object replication.
//
// Invariant: a group is filed under its ID from its opening until it
// closes; the registry maps each neighbour's control send flow to the
// neighbour while it lives. Close paths break the cycles: a group's close
// removes it here, a neighbour's close unregisters its flow. Every call runs
// on the endpoint's thread.
#pragma once

#include <cstdint>

#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/Neighbor.h"
#include "net/p2p/transport/IAPIAdapter.h"
#include "net/p2p/transport/IGroupsController.h"
#include "net/p2p/transport/util/Dictionary.h"
#include "net/p2p/transport/util/Orderer.h"
#include "net/p2p/transport/util/RandomNumberGenerator.h"
#include "net/p2p/transport/util/UINT256.h"

namespace RTMFP {

class GroupsController : public IGroupsController, public IAPIAdapter {
 public:
  static constexpr uint32_t kChokeFirstDelay = 1000;
  static constexpr uint32_t kChokePeriod = 10000;
  static constexpr uint32_t kJoinFlowBuffer = 65536;
  static constexpr uint32_t kDefaultRateSlots = 3;
  static constexpr uint32_t kDefaultOptimisticSlots = 1;

  // Neighbours are made through the maker (borrowed; it outlives the
  // controller); without one they are real neighbour links.
  explicit GroupsController(Instance* instance, INeighborMaker* neighborMaker = nullptr);
  ~GroupsController() override;

  // --- IGroupsController.
  bool start() override;
  RTMFPUtil::Object* openGroup(RTMFPUtil::Data* groupId, RTMFPUtil::Data* authorizationKey,
                               void* groupAdapter, void* owner) override;
  void closeAll() override;
  IAPIAdapter* flowAdapter() override { return this; }

  Instance* instance() const { return m_instance; }
  // The new group (the controller holds it), or null: for an ID already
  // filed, a null adapter, or when filing or starting fails.
  Group* openGroup(RTMFPUtil::Data* groupId, RTMFPUtil::Data* authorizationKey, IGroupAPIAdapter* adapter,
                   void* owner);
  Group* findGroup(const RTMFPUtil::Data* groupId);
  // Only while the ID maps to that very group.
  void removeGroup(Group* group, const RTMFPUtil::Data* groupId);
  int32_t groupCount() const { return m_groups.count(); }
  const RTMFPUtil::UINT256& localAddress() const { return m_localAddress; }
  bool hasLocalAddress() const { return m_hasLocalAddress; }

  Neighbor* makeNeighbor(Group* group, RTMFPUtil::Data* peerId);
  void addNeighbor(Neighbor* neighbor, SendFlow* controlFlow);
  void removeNeighbor(SendFlow* controlFlow);
  Neighbor* neighborForFlow(const SendFlow* controlFlow);
  int32_t neighborRegistryCount() const { return m_neighbors.count(); }

  // The maker of multicast streams (borrowed; it outlives the controller);
  // without one the groups publish and play no streams.
  IGroupStreamMaker* streamMaker() const { return m_streamMaker; }
  void setStreamMaker(IGroupStreamMaker* maker) { m_streamMaker = maker; }

  uint32_t random() { return m_random.nextValue(); }
  static constexpr uint32_t randomMax() { return RTMFPUtil::JunkyRandomSource::maximumValue(); }
  double randomFraction() { return double(random()) / double(randomMax()); }

  // A send flow with group metadata of the type, on the session when given,
  // else towards the peer ID (at the candidate addresses, a list of
  // `Sockaddr`, when given); the controller hears its events, the owner is
  // its user context. Null on failure.
  SendFlow* openFlow(uint32_t metadataType, Session* session, const uint8_t* peerId, uint32_t peerIdLength,
                     uint32_t bufferCapacity, int32_t priority, IGroupFlowOwner* owner,
                     const RTMFPUtil::List* addresses = nullptr);
  // Addresses learnt after a flow towards a peer ID was opened: while the
  // flow still waits for its session, its opening tries them too.
  void addFlowCandidates(SendFlow* flow, const RTMFPUtil::List* addresses);

  // The replication pass (the timer's): which neighbours are served.
  void runChokePass();
  uint32_t servedCount() const { return m_served; }
  void setSlots(uint32_t rateSlots, uint32_t optimisticSlots);

  // --- IAPIAdapter.
  void onRecvFlowOpened(RecvFlow* flow) override;
  void onMessage(RecvFlow* flow, void* context, const uint8_t* bytes, uint32_t length,
                 uint64_t sequenceNumber, uint32_t fragmentCount) override;
  void onRecvFlowClosed(RecvFlow* flow, void* context, bool abnormal) override;
  bool onWritable(SendFlow* flow, void* context) override;
  void onSendFlowClosed(SendFlow* flow, void* context, uint32_t exceptionCode) override;

  // The join message on a flow of kind 256: accepted, or the flow closes.
  void onJoinMessage(RecvFlow* flow, const uint8_t* bytes, uint32_t length);

 private:
  // Rank neighbours by a flow's rate or by their optimism rank, ascending.
  class RateOrderer : public RTMFPUtil::IOrderer {
   public:
    explicit RateOrderer(NeighborFlowRate which) : m_which(which) {}
    bool lessThan(const void* a, const void* b) override;

   private:
    NeighborFlowRate m_which;
  };
  class OptimismRankOrderer : public RTMFPUtil::IOrderer {
   public:
    bool lessThan(const void* a, const void* b) override;
  };

  static void onChokeTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  bool anyGroupWantsObjects();
  // The kind of an incoming flow and its owner; false leaves it unaccepted.
  bool classify(RecvFlow* flow, uint32_t* kind, IGroupFlowOwner** owner);

  Instance* m_instance;
  NeighborMaker m_linkMaker;
  INeighborMaker* m_neighborMaker;
  IGroupStreamMaker* m_streamMaker = nullptr;
  uint32_t m_rateSlots = kDefaultRateSlots;
  uint32_t m_optimisticSlots = kDefaultOptimisticSlots;
  uint32_t m_served = 0;
  RTMFPUtil::UINT256 m_localAddress;
  bool m_hasLocalAddress = false;
  RTMFPUtil::Dictionary m_neighbors;  // control send flow -> Neighbor
  RTMFPUtil::Dictionary m_groups;     // group ID -> Group
  RTMFPUtil::JunkyRandomSource m_random;
  RateOrderer m_sendRateOrderer{kRateReplicationSend};
  RateOrderer m_recvRateOrderer{kRateReplicationReceive};
  OptimismRankOrderer m_optimismRankOrderer;
  RTMFPUtil::CallbackTimer* m_chokeTimer = nullptr;  // held by the endpoint's list
};

}  // namespace RTMFP
