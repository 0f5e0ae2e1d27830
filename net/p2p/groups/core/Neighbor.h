// The link between this member and one directly connected member of a
// group: its control flows in both directions (the join, the accept, the
// receive-mode announcements, member exchanges and keep-alives) and the
// directed-send flows. The link is open once both control flows exist, the
// join was sent and it is not closing. The group makes neighbours through an
// `INeighborMaker` (so tests can script them), files them and hears of their
// opening and closing; the groups controller hands them their flows' events.
//
// Invariant: a neighbour's peer ID and 256-bit address never change; the
// address is the crypto adapter's group address of the peer ID (when the
// adapter cannot make one, the group never files it). The group pointer is
// borrowed: the group outlives every neighbour it files, and a neighbour's
// close unfiles it. Every flow the neighbour holds is retained and closed by
// its close.
#pragma once

#include <cstdint>

#include "net/p2p/groups/core/GroupFlowKinds.h"
#include "net/p2p/transport/ICryptoAdapter.h"
#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/IndexSet.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/Sockaddr.h"
#include "net/p2p/transport/util/SortedCollection.h"
#include "net/p2p/transport/util/Timer.h"
#include "net/p2p/transport/util/UINT256.h"

namespace RTMFP {

class Group;
class GroupPosting;
class RecvFlow;
class SendFlow;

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
  enum State : uint8_t {
    kOpen = 0x01,
    kClosing = 0x02,
    kJoinSent = 0x04,
    kAcceptSent = 0x08,
    kPeerOverConnected = 0x10,
    kPeerNearest = 0x20,
    kWeWantObjects = 0x40,
    kPeerWantsObjects = 0x80,
  };
  // Control messages, the first byte of each.
  enum Message : uint8_t {
    kJoin = 0x01,
    kAccept = 0x02,
    kMemberExchange = 0x0a,
    kKeepAlive = 0x0c,
    kReceiveExact = 0x0e,
    kReceiveNearest = 0x0f,
  };
  static constexpr uint32_t kControlBuffer = 65536;
  static constexpr int32_t kControlPriority = 3;
  static constexpr int32_t kDirectedPriority = 2;
  static constexpr uint32_t kOpenTimeout = 120000;
  static constexpr uint32_t kKeepAliveSeconds = 90;
  // Addresses of this kind (the server's) are tried after this delay.
  static constexpr int32_t kServerAddressKind = 3;

  // Retains the peer ID and computes the address.
  Neighbor(Group* group, RTMFPUtil::Data* peerId);
  ~Neighbor() override;

  Group* group() const { return m_group; }
  RTMFPUtil::Data* peerId() const { return m_peerId; }
  const RTMFPUtil::UINT256& address() const { return m_address; }
  bool hasAddress() const { return m_hasAddress; }
  uint32_t optimismRank() const { return m_optimismRank; }
  void setOptimismRank(uint32_t rank) { m_optimismRank = rank; }
  uint8_t state() const { return m_state; }
  SendFlow* controlOut() const { return m_controlOut; }
  RecvFlow* controlIn() const { return m_controlIn; }
  const RTMFPUtil::Sockaddr& observedAddress() const { return m_observed; }

  // Opens the control flow towards the peer (on the session of the incoming
  // flow when given, else to the peer ID at its known addresses); false
  // closes the neighbour.
  virtual bool openControl(RecvFlow* incoming);
  // Takes the peer's control flow; false when it has one.
  virtual bool attachControl(RecvFlow* flow);
  // Once: closes every flow and tells the group.
  virtual void close();
  virtual bool isOpen() const { return (m_state & (kOpen | kClosing)) == kOpen; }
  // The peer receives routed messages for addresses near its own.
  virtual bool receivesNearest() const { return m_state & kPeerNearest; }
  // Candidate socket addresses (a list of `Sockaddr`): kept in the peer's
  // member record for the sessions the neighbour opens, and tried by its
  // control flow while that still waits for a session.
  virtual void addCandidateAddresses(const RTMFPUtil::List* addresses);
  // The peer's current socket address, when a session has one.
  virtual bool currentAddress(RTMFPUtil::Sockaddr* address) const;
  // The smoothed round-trip time of the neighbour's session in ms, 0
  // without one.
  virtual uint32_t roundTripTime() const;
  // The far identity (the crypto adapter's object, released through it), or
  // null.
  virtual CryptoIdentity* copyFarIdentity() const;
  // The byte rate of one of the neighbour's flows; 0 without that flow.
  virtual double flowRate(NeighborFlowRate which) const;
  // The peer declared itself interested in this member's objects.
  virtual bool peerWantsObjects() const { return m_state & kPeerWantsObjects; }
  // Serving the peer in object replication (the choke pass).
  virtual void unchokePeer();
  virtual void chokePeer();
  bool peerUnchoked() const { return m_replication & kWeUnchoked; }
  // Tells the peer the group's receive mode.
  virtual void sendReceiveMode();

  // The join (once) and then, with the peer's control flow, the accept.
  void sendJoin();
  // Opens the link once both control flows exist and the join was sent.
  bool tryOpen();
  void onControlMessage(const uint8_t* bytes, uint32_t length);
  // The one-byte keep-alive, at most once per 90 s while open.
  void keepAlive();
  // Let go by the trimming pass: closes once open for 45 s.
  void checkTrim();
  // A member exchange on the control flow: this member's view of itself and
  // a record for each member the group would choose around the peer.
  bool exchangeMembers(bool askReply);
  // --- Postings (NeighborPostings.cpp).
  enum PostingMessage : uint8_t {
    kPostingHeld = 0x30,
    kPostingNotHeld39 = 0x39,
    kPostingRequest = 0x3a,
    kPostingNotHeld = 0x3e
  };
  static constexpr uint32_t kPostingBuffer = 130048;
  static constexpr uint32_t kRequestGrace = 10000;
  // The posting is announced to the peer at the next announcement.
  void queueAnnouncement(GroupPosting* posting);
  // The queued announcements: identifiers on the posting flow, short
  // postings whole on the data flow. How many were announced or sent.
  int32_t announcePostings();
  // Asks the peer for the posting; true when the request was queued.
  virtual bool requestPosting(GroupPosting* posting);
  void onPostingMessage(const uint8_t* bytes, uint32_t length);
  void onPostingData(const uint8_t* bytes, uint32_t length);
  // The first message of a multicast control flow names its stream.
  void onStreamAnnouncement(RecvFlow* flow, const uint8_t* bytes, uint32_t length);

  // --- Object replication (NeighborReplication.cpp).
  enum ReplicationMessage : uint8_t {
    kHaveAdd = 0x10,
    kHaveRemove = 0x11,
    kInterested = 0x14,
    kNotInterested = 0x15,
    kChoke = 0x16,
    kUnchoke = 0x17,
    kObject = 0x18,
    kObjectRefused = 0x19,
    kObjectRequest = 0x1a,
  };
  enum ReplicationState : uint8_t { kWeUnchoked = 0x01, kPeerUnchokedUs = 0x02, kRequestWithUser = 0x04 };
  static constexpr int32_t kMaxOutstanding = 4;
  static constexpr uint32_t kMaxDenials = 2;
  static constexpr uint32_t kReplicationRateWindow = 30000;
  static constexpr double kMinimumEndingRate = 128;
  // The peer's queued requests at most; more are refused at once.
  static constexpr int32_t kMaxQueuedRequests = 64;
  // Opens the replication flow with the whole have map; true when it
  // opened one now.
  bool openReplication();
  void refreshReplication(bool wantState);
  void announceHave(uint64_t first, uint64_t last, bool add);
  void scheduleFetches();
  void sendObject(uint64_t index, const uint8_t* bytes, uint32_t length);
  void denyObject(uint64_t index);
  // Hands the next queued request to the group: its answered bit.
  bool nextRequest();
  void onReplicationMessage(const uint8_t* bytes, uint32_t length);
  const RTMFPUtil::IndexSet& peerHave() const { return m_peerHave; }
  const RTMFPUtil::IndexSet& outstanding() const { return m_outstanding; }
  uint8_t replicationState() const { return m_replication; }

  // A directed message with the caller's lifetime pair (or none); false
  // unless open.
  virtual bool sendTo(const uint8_t* bytes, uint32_t length, const int32_t* lifetime);

  // --- IGroupFlowOwner.
  bool acceptGroupFlow(uint32_t kind, RecvFlow* flow) override;
  void onGroupFlowMessage(uint32_t kind, RecvFlow* flow, const uint8_t* bytes, uint32_t length) override;
  void onGroupRecvFlowEnded(uint32_t kind, RecvFlow* flow) override;
  bool onGroupFlowWritable(uint32_t kind, SendFlow* flow) override;
  void onGroupSendFlowFailed(uint32_t kind, SendFlow* flow, uint32_t code) override;

 private:
  static void onOpenTimeout(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  bool writeControl(const uint8_t* bytes, uint32_t length);
  bool sendControlByte(uint8_t byte) { return writeControl(&byte, 1); }
  void receiveMemberExchange(const uint8_t* bytes, uint32_t length);
  // On a keep-alive: closes unless the group would keep the peer.
  void trimOnKeepAlive();
  bool appendMemberRecords(RTMFPUtil::Data* message);
  // A new outgoing group flow on the control flow's session, associated with
  // the peer's control flow; the controller hears its events.
  SendFlow* openReturnFlow(uint32_t metadataType, int32_t priority, uint32_t kind);
  uint32_t seconds() const;
  bool writePosting(uint8_t type, const RTMFPUtil::Data* id);
  bool writeReplication(uint8_t type, const RTMFPUtil::Data* rest);
  bool writeReplicationIndex(uint8_t type, uint64_t index, const uint8_t* bytes, uint32_t length);
  void evaluateInterest();
  void failOutstanding();
  // At the neighbour's close: the incoming replication flow ends now or
  // once nothing is outstanding or it has slowed down.
  void endReplication();
  static void onEndingTimer(RTMFPUtil::CallbackTimer* timer, uint32_t now, RTMFPUtil::Object* user);
  SendFlow* postingFlow(bool data);

  Group* m_group;
  RTMFPUtil::Data* m_peerId;
  RTMFPUtil::UINT256 m_address;
  bool m_hasAddress = false;
  uint32_t m_optimismRank = UINT32_MAX;
  SendFlow* m_controlOut = nullptr;  // retained
  RecvFlow* m_controlIn = nullptr;   // retained
  SendFlow* m_sendToOut = nullptr;   // retained
  SendFlow* m_postingOut = nullptr;  // retained
  RecvFlow* m_postingIn = nullptr;   // retained
  SendFlow* m_postingDataOut = nullptr;
  RecvFlow* m_postingDataIn = nullptr;
  RTMFPUtil::Set m_postingsToAnnounce;   // of GroupPosting
  SendFlow* m_replicationOut = nullptr;  // retained
  RecvFlow* m_replicationIn = nullptr;   // retained
  RTMFPUtil::IndexSet m_peerHave;
  RTMFPUtil::IndexSet m_outstanding;
  RTMFPUtil::List m_queuedRequests;  // of SwarmRequest
  RTMFPUtil::CallbackTimer* m_endingTimer = nullptr;
  uint32_t m_denials = 0;
  uint8_t m_replication = 0;
  RTMFPUtil::Set m_sendToIn;       // of RecvFlow
  RTMFPUtil::Set m_streamFlowsIn;  // of RecvFlow: multicast control flows before their announcement
  RTMFPUtil::Sockaddr m_observed;
  RTMFPUtil::CallbackTimer* m_openTimer = nullptr;  // held by the endpoint's list
  uint32_t m_lastKeepAlive;
  uint32_t m_openedAt;
  uint8_t m_state = 0;
};

// Makes the neighbours of the groups of one controller.
class INeighborMaker {
 public:
  virtual ~INeighborMaker() = default;
  // A new neighbour with one reference for the caller, or null.
  virtual Neighbor* makeNeighbor(Group* group, RTMFPUtil::Data* peerId) = 0;
};

// The maker of real neighbour links.
class NeighborMaker : public INeighborMaker {
 public:
  Neighbor* makeNeighbor(Group* group, RTMFPUtil::Data* peerId) override {
    return new Neighbor(group, peerId);
  }
};

}  // namespace RTMFP
