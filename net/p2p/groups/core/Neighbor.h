// What the group and the groups controller ask of a group neighbour: the
// link between this member and one directly connected member, with its
// flows. The neighbour link of issue 284 implements it and its maker; the
// group layer here only makes neighbours through the maker, files them,
// orders them and hears of their opening and closing.
//
// Invariant: a neighbour's peer ID and 256-bit address never change; the
// address is the crypto adapter's group address of the peer ID (zero when
// the adapter cannot make one, in which case the group never files it).
// The group does not hold its neighbours' owner: a neighbour's group
// pointer is borrowed and outlives it while the neighbour is filed.
#pragma once

#include <cstdint>

#include "net/p2p/groups/core/GroupFlowKinds.h"
#include "net/p2p/transport/ICryptoAdapter.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/Sockaddr.h"
#include "net/p2p/transport/util/UINT256.h"

namespace RTMFP {

class Group;

// The neighbour flows whose byte rates the group sums, in the order the
// player's statistics read them.
enum NeighborFlowRate : int32_t {
  kRatePostingSendData = 0,
  kRatePostingSendControl,
  kRatePostingReceiveData,
  kRatePostingReceiveControl,
  kRateRoutingSend,
  kRateRoutingReceive,
  kRateReplicationSend,
  kRateReplicationReceive,
  kNeighborFlowRateCount,
};

class Neighbor : public RTMFPUtil::Object, public IGroupFlowOwner {
 public:
  // Retains the peer ID and computes the address.
  Neighbor(Group* group, RTMFPUtil::Data* peerId);
  ~Neighbor() override;

  Group* group() const { return m_group; }
  RTMFPUtil::Data* peerId() const { return m_peerId; }
  const RTMFPUtil::UINT256& address() const { return m_address; }
  bool hasAddress() const { return m_hasAddress; }
  uint32_t optimismRank() const { return m_optimismRank; }
  void setOptimismRank(uint32_t rank) { m_optimismRank = rank; }

  // Opens the control flow towards the peer (on the session of the incoming
  // flow when given); false closes the neighbour.
  virtual bool openControl(RecvFlow* incoming) = 0;
  // Takes the peer's control flow; false when it has one.
  virtual bool attachControl(RecvFlow* flow) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  // The peer receives routed messages for addresses near its own.
  virtual bool receivesNearest() const = 0;
  // Candidate socket addresses (a list of `Sockaddr`) for the session the
  // control flow opens.
  virtual void addCandidateAddresses(const RTMFPUtil::List* addresses) = 0;
  // The peer's current socket address, when a session has one.
  virtual bool currentAddress(RTMFPUtil::Sockaddr* address) const = 0;
  // The smoothed round-trip time of the neighbour's session in ms, 0
  // without one.
  virtual uint32_t roundTripTime() const = 0;
  // The far identity (the crypto adapter's object, released through it), or
  // null.
  virtual CryptoIdentity* copyFarIdentity() const = 0;
  // The byte rate of one of the neighbour's flows; 0 without that flow.
  virtual double flowRate(NeighborFlowRate which) const = 0;
  // The peer declared itself interested in this member's objects.
  virtual bool peerWantsObjects() const = 0;
  virtual void unchokePeer() = 0;
  virtual void chokePeer() = 0;
  // Asks the neighbour to tell its peer the group's receive mode.
  virtual void sendReceiveMode() = 0;

 private:
  Group* m_group;
  RTMFPUtil::Data* m_peerId;
  RTMFPUtil::UINT256 m_address;
  bool m_hasAddress = false;
  uint32_t m_optimismRank = UINT32_MAX;
};

// Makes the neighbours of the groups of one controller.
class INeighborMaker {
 public:
  virtual ~INeighborMaker() = default;
  // A new neighbour with one reference for the caller, or null.
  virtual Neighbor* makeNeighbor(Group* group, RTMFPUtil::Data* peerId) = 0;
};

}  // namespace RTMFP
