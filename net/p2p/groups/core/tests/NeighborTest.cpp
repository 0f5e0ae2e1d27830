// Real neighbour links between endpoints on the test wire: a peer added by
// its peer ID joins the other's group, both links open once the joins and
// accepts crossed, member exchanges carry addresses, keyed groups check the
// proof, directed sends arrive as routed messages and are routed on hop by
// hop by the members' users, and closing a group ends the link on both
// sides.
#include "net/p2p/groups/core/Neighbor.h"

#include <algorithm>
#include <set>

#include "net/p2p/groups/core/GroupPosting.h"
#include "net/p2p/groups/core/MemberExchange.h"
#include "net/p2p/groups/core/tests/GroupFixture.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/util/Vlu.h"
#include "net/p2p/transport/testsupport/TestWire.h"

namespace RTMFP::test {
namespace {

// The whole ring as a routing range.
void wholeRing(RTMFPUtil::UINT256* from, RTMFPUtil::UINT256* to) {
  from->setZero();
  to->setMaximum();
}

// Records routed messages. A forwarding user routes on what a neighbour
// handed it, as a group's script does: such a message begins with its
// destination address (32 bytes) and a hop count, and goes on towards the
// member nearest the destination until a member finds itself nearest and
// keeps it.
class RoutedUser : public RecordingGroupUser {
 public:
  static constexpr uint32_t kHopCountAt = RTMFPUtil::UINT256::kByteCount;
  static constexpr uint8_t kMaxHops = 64;

  void onRoutedMessage(Group* group, void*, const RTMFPUtil::UINT256& sender, bool fromLocal,
                       const uint8_t* bytes, uint32_t length) override {
    routed.emplace_back(bytes, bytes + length);
    lastSender.setZero();
    RTMFPUtil::UINT256::add(sender, RTMFPUtil::UINT256(), lastSender);
    lastFromLocal = fromLocal;
    if (!forwards || length <= kHopCountAt) return;
    if (fromLocal) {
      kept.emplace_back(bytes, bytes + length);
      return;
    }
    Bytes next(bytes, bytes + length);
    // A route that does not end is a fault, not a reason to spin.
    if (next[kHopCountAt]++ >= kMaxHops) {
      ++failed;
      return;
    }
    RTMFPUtil::UINT256 target, from, to;
    target.setBytes(next.data());
    wholeRing(&from, &to);
    if (group->sendToNearest(target, from, to, next.data(), uint32_t(next.size()), nullptr) < 0) ++failed;
  }
  std::vector<Bytes> routed;
  RTMFPUtil::UINT256 lastSender;
  bool lastFromLocal = true;
  bool forwards = false;
  std::vector<Bytes> kept;  // the forwarded messages this member was nearest to
  int32_t failed = 0;
};

struct LinkEndpoint {
  LinkEndpoint(IPlatformAdapter* platform, const std::string& certificate, const std::string& farCertificate)
      : crypto(certificate) {
    crypto.far = farCertificate;
    instance = new Instance(platform, &api, &crypto, &metadata);
    instance->setGroupsControllerMaker(&maker);
    maker.neighbors.clock = platform;
  }
  ~LinkEndpoint() { instance->release(); }
  Group* openGroup(const std::string& id, const char* key = nullptr) {
    return static_cast<Group*>(
        instance->openGroup(id.c_str(), key, static_cast<IGroupAPIAdapter*>(&user), nullptr));
  }
  Neighbor* neighborFor(Group* group, const std::string& peerId) {
    RTMFPUtil::Data id(peerId.data(), uint32_t(peerId.size()), 0);
    return group->neighbor(&id);
  }

  class RealLinks : public IGroupsControllerMaker {
   public:
    IGroupsController* makeGroupsController(Instance* instance) override {
      return new GroupsController(instance, &neighbors);
    }
    RecordingNeighborMaker neighbors;
  };

  GroupCrypto crypto;
  IAPIAdapter api;
  RTMPMetadataAdapter metadata{true};
  RealLinks maker;
  RoutedUser user;
  Instance* instance;
};

class NeighborWireTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    wire = std::make_unique<TestWire>(284);
    stationA = wire->addStation();
    stationB = wire->addStation();
    a = std::make_unique<LinkEndpoint>(stationA, "A-cert", "B-cert");
    b = std::make_unique<LinkEndpoint>(stationB, "B-cert", "A-cert");
    stationA->attach(a->instance);
    stationB->attach(b->instance);
  }
  void TearDown() override {
    a->instance->close(Session::kCloseAbort);
    b->instance->close(Session::kCloseAbort);
    wire->run(1000);
    stationA->detach();
    stationB->detach();
    a.reset();
    b.reset();
    wire.reset();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  // A adds B by its peer ID at B's station address.
  bool addB(Group* group) {
    const struct sockaddr* addresses[] = {reinterpret_cast<const sockaddr*>(&stationB->address())};
    return group->addPeer("B-cert", addresses, 1, Group::kAddNeighbor);
  }

  std::unique_ptr<TestWire> wire;
  TestWire::Station* stationA = nullptr;
  TestWire::Station* stationB = nullptr;
  std::unique_ptr<LinkEndpoint> a;
  std::unique_ptr<LinkEndpoint> b;
};

TEST_F(NeighborWireTest, TwoMembersJoinAndBothLinksOpen) {
  Group* groupA = a->openGroup("G");
  Group* groupB = b->openGroup("G");
  ASSERT_TRUE(groupA && groupB);
  ASSERT_TRUE(addB(groupA));
  wire->run(5000);
  // The peer's nearest receive mode moves each coverage to the midpoints.
  EXPECT_EQ(a->user.log, "up coverage ");
  EXPECT_EQ(b->user.log, "up coverage ");
  ASSERT_EQ(groupA->neighborCount(), 1);
  ASSERT_EQ(groupB->neighborCount(), 1);
  Neighbor* toB = a->neighborFor(groupA, "id:B-cert");
  Neighbor* toA = b->neighborFor(groupB, "id:A-cert");
  ASSERT_TRUE(toB && toA);
  EXPECT_TRUE(toB->isOpen());
  EXPECT_TRUE(toA->isOpen());
  EXPECT_TRUE(RTMFPUtil::UINT256::isEqual(toB->address(), addressOf("id:B-cert")));
  // Each announced nearest receive mode; each told the other its address.
  EXPECT_TRUE(toB->receivesNearest());
  EXPECT_EQ(toB->observedAddress().port(), ntohs(stationA->address().sin_port));
  EXPECT_EQ(toA->observedAddress().port(), ntohs(stationB->address().sin_port));

  // A directed send arrives as a routed message from the neighbour.
  const Bytes hello = {'h', 'i'};
  ASSERT_TRUE(toA->sendTo(hello.data(), uint32_t(hello.size()), nullptr));
  wire->run(1000);
  ASSERT_EQ(a->user.routed.size(), 1u);
  EXPECT_EQ(a->user.routed[0], hello);
  EXPECT_TRUE(RTMFPUtil::UINT256::isEqual(a->user.lastSender, addressOf("id:B-cert")));
  EXPECT_FALSE(a->user.lastFromLocal);

  // Closing A's group ends the link on B's side too.
  groupA->close();
  wire->run(3000);
  EXPECT_EQ(groupB->neighborCount(), 0);
  EXPECT_EQ(b->user.log, "up coverage down coverage ");
}

// A member exchange from a peer is bounded: eight addresses a list at most
// (the session's far address among them), records older than the member
// lifetime ignored, IPv6 link-local addresses left out.
TEST_F(NeighborWireTest, MemberExchangesFromAPeerAreBounded) {
  Group* groupA = a->openGroup("G");
  Group* groupB = b->openGroup("G");
  ASSERT_TRUE(groupA && groupB);
  groupB->setHeardLifetime(100000);  // 100 s
  ASSERT_TRUE(addB(groupA));
  wire->run(5000);
  Neighbor* toB = a->neighborFor(groupA, "id:B-cert");
  ASSERT_TRUE(toB && toB->isOpen());

  auto address = [](uint32_t host, uint16_t port) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(port);
    in.sin_addr.s_addr = htonl(host);
    RTMFPUtil::Sockaddr encoded;
    encoded.setSockaddr(reinterpret_cast<sockaddr*>(&in));
    uint8_t bytes[32];
    return Bytes(bytes, bytes + encoded.encodeAddress(bytes));
  };
  RTMFPUtil::Data message;
  const uint8_t type = MemberExchangeReader::kType;
  message.appendBytes(&type, 1);
  Bytes twelve;
  for (uint32_t i = 0; i < 12; ++i) {
    const Bytes one = address(0x0A000001 + i, uint16_t(5000 + i));
    twelve.insert(twelve.end(), one.begin(), one.end());
  }
  RTMFPUtil::appendOption(10, twelve.data(), uint32_t(twelve.size()), &message);
  RTMFPUtil::vluAppend(0, &message);
  auto record = [&](const std::string& peerId, uint32_t age, const Bytes& addresses) {
    RTMFPUtil::vluAppend(peerId.size(), &message);
    message.appendBytes(peerId.data(), uint32_t(peerId.size()));
    RTMFPUtil::vluAppend(age, &message);
    RTMFPUtil::appendOption(10, addresses.data(), uint32_t(addresses.size()), &message);
    RTMFPUtil::vluAppend(0, &message);
  };
  record("id:fresh", 10, twelve);
  record("id:stale", 101, twelve);
  ASSERT_TRUE(toB->controlOut()->write(message.bytes(), message.length()));
  wire->run(2000);

  RTMFPUtil::Data peer("id:A-cert", 9, 0);
  Group::Heard* heardA = groupB->heard(&peer, false);
  ASSERT_NE(heardA, nullptr);
  EXPECT_EQ(heardA->addresses().count(), MemberExchangeReader::kMaxAddresses);
  RTMFPUtil::Data fresh("id:fresh", 8, 0);
  Group::Heard* heardFresh = groupB->heard(&fresh, false);
  ASSERT_NE(heardFresh, nullptr);
  EXPECT_EQ(heardFresh->addresses().count(), MemberExchangeReader::kMaxAddresses);
  RTMFPUtil::Data stale("id:stale", 8, 0);
  EXPECT_EQ(groupB->heard(&stale, false), nullptr) << "older than the member lifetime";
}

TEST_F(NeighborWireTest, AKeyedGroupOpensOnlyWithTheProofOfItsKey) {
  Group* groupB = b->openGroup("K", "the-key");
  Group* groupA = a->openGroup("K", "another-key");
  ASSERT_TRUE(groupA && groupB);
  ASSERT_TRUE(addB(groupA));
  wire->run(5000);
  EXPECT_EQ(groupB->neighborCount(), 0) << "a wrong proof is refused";
  EXPECT_EQ(b->user.log, "");
  groupA->close();
  wire->run(1000);

  Group* keyed = a->openGroup("K", "the-key");
  ASSERT_NE(keyed, nullptr);
  ASSERT_TRUE(addB(keyed));
  wire->run(5000);
  EXPECT_EQ(keyed->neighborCount(), 1);
  EXPECT_EQ(groupB->neighborCount(), 1);
}

TEST_F(NeighborWireTest, ALinkThatNeverOpensClosesAfter120Seconds) {
  Group* groupA = a->openGroup("G");
  ASSERT_NE(groupA, nullptr);  // B has no such group: its join is refused
  ASSERT_TRUE(addB(groupA));
  wire->run(5000);
  RTMFPUtil::Data id("id:B-cert", 9, 0);
  EXPECT_EQ(groupA->neighbor(&id) == nullptr, true) << "the refused join closed the control flow";
  Group::Heard* record = groupA->heard(&id, false);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->backoff(), 128u) << "a failure before opening";
  EXPECT_EQ(a->user.log, "");
}

// A link opened while none of the peer's addresses is known waits; the
// addresses given later reach its opening, and it opens at once instead of
// giving up after 95 s.
TEST_F(NeighborWireTest, AWaitingLinkTriesTheAddressesGivenLater) {
  Group* groupA = a->openGroup("G");
  Group* groupB = b->openGroup("G");
  ASSERT_TRUE(groupA && groupB);
  ASSERT_TRUE(groupA->addPeer("B-cert", nullptr, 0, Group::kAddNeighbor));
  wire->run(5000);
  EXPECT_EQ(groupA->neighborCount(), 0);
  ASSERT_NE(a->neighborFor(groupA, "id:B-cert"), nullptr) << "still opening";
  ASSERT_TRUE(addB(groupA));
  wire->run(5000);
  EXPECT_EQ(groupA->neighborCount(), 1);
  EXPECT_EQ(groupB->neighborCount(), 1);
}

// A request (0x3a) for a posting the peer does not hold is answered "not
// held" (0x3e) with the identifier, once, and nothing comes on the data flow.
TEST_F(NeighborWireTest, AFetchOfAnUnknownPostingIsAnsweredNotHeld) {
  Group* groupA = a->openGroup("G");
  Group* groupB = b->openGroup("G");
  ASSERT_TRUE(groupA && groupB);
  ASSERT_TRUE(addB(groupA));
  wire->run(5000);
  Neighbor* toB = a->neighborFor(groupA, "id:B-cert");
  ASSERT_TRUE(toB && toB->isOpen());
  a->maker.neighbors.recording = true;
  b->maker.neighbors.recording = true;

  const uint8_t unknown[GroupPosting::kIdLength] = {0xde, 0xad, 0xbe, 0xef, 1, 2, 3, 4};
  GroupPosting* posting = groupA->postingForBytes(unknown, sizeof unknown, true);
  ASSERT_NE(posting, nullptr);
  ASSERT_TRUE(toB->requestPosting(posting));
  EXPECT_EQ(posting->requestedFrom(), toB);
  wire->run(3000);

  Bytes request = {Neighbor::kPostingRequest};
  request.insert(request.end(), unknown, unknown + sizeof unknown);
  const auto asked = b->maker.neighbors.of(kGroupFlowPosting, Neighbor::kPostingRequest);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].bytes, request);
  Bytes notHeld = request;
  notHeld[0] = Neighbor::kPostingNotHeld;
  const auto answers = a->maker.neighbors.of(kGroupFlowPosting, Neighbor::kPostingNotHeld);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].bytes, notHeld);
  for (const auto& message : a->maker.neighbors.received) EXPECT_NE(message.kind, kGroupFlowPostingData);
  EXPECT_EQ(posting->requestedFrom(), nullptr) << "the answer ends the request";
  EXPECT_EQ(groupB->postingCount(), 0) << "a request files nothing";
}

// Postings no longer than two identifiers (16 bytes) go whole on the data
// flow; longer ones are announced (0x30) and fetched. Each arrives once.
TEST_F(NeighborWireTest, ShortPostingsArePushedWholeAndLongerOnesAnnounced) {
  Group* groupA = a->openGroup("G");
  Group* groupB = b->openGroup("G");
  ASSERT_TRUE(groupA && groupB);
  ASSERT_TRUE(addB(groupA));
  wire->run(5000);
  a->maker.neighbors.recording = true;
  b->maker.neighbors.recording = true;

  struct Case {
    uint32_t length;
    bool whole;
  };
  const Case cases[] = {{1, true}, {10, true}, {16, true}, {17, false}, {300, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.length);
    a->maker.neighbors.received.clear();
    b->maker.neighbors.received.clear();
    const Bytes message(c.length, uint8_t('a' + c.length % 26));
    RTMFPUtil::Data* id = groupB->postingId(message.data(), uint32_t(message.size()));
    ASSERT_NE(id, nullptr);
    const Bytes idBytes(id->bytes(), id->bytes() + id->length());
    id->release();
    ASSERT_EQ(groupB->postLocal(message.data(), uint32_t(message.size()), false), 1);
    wire->run(5000);

    std::vector<Bytes> data;
    for (const auto& got : a->maker.neighbors.received) {
      if (got.kind == kGroupFlowPostingData) data.push_back(got.bytes);
    }
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(data[0], message);
    Bytes held = {Neighbor::kPostingHeld};
    held.insert(held.end(), idBytes.begin(), idBytes.end());
    const auto announced = a->maker.neighbors.of(kGroupFlowPosting, Neighbor::kPostingHeld);
    const auto asked = b->maker.neighbors.of(kGroupFlowPosting, Neighbor::kPostingRequest);
    if (c.whole) {
      EXPECT_TRUE(announced.empty());
      EXPECT_TRUE(asked.empty());
      continue;
    }
    ASSERT_EQ(announced.size(), 1u);
    EXPECT_EQ(announced[0].bytes, held);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(std::equal(idBytes.begin(), idBytes.end(), asked[0].bytes.begin() + 1));
  }
  EXPECT_EQ(groupA->postingCount(), int32_t(std::size(cases)));
}

// A member exchange that asks for a reply is answered exactly once, and the
// answer asks for none, so the two do not echo; of the twelve addresses the
// exchange names, eight are kept.
TEST_F(NeighborWireTest, AMemberExchangeAskingAReplyIsAnsweredOnce) {
  Group* groupA = a->openGroup("G");
  Group* groupB = b->openGroup("G");
  ASSERT_TRUE(groupA && groupB);
  ASSERT_TRUE(addB(groupA));
  wire->run(5000);
  Neighbor* toB = a->neighborFor(groupA, "id:B-cert");
  ASSERT_TRUE(toB && toB->isOpen());
  a->maker.neighbors.recording = true;
  b->maker.neighbors.recording = true;

  RTMFPUtil::Data message;
  const uint8_t type = MemberExchangeReader::kType;
  message.appendBytes(&type, 1);
  RTMFPUtil::appendOption(0, nullptr, 0, &message);  // a reply is asked for
  Bytes twelve;
  for (uint32_t i = 0; i < 12; ++i) {
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_port = htons(uint16_t(6000 + i));
    in.sin_addr.s_addr = htonl(0x0A000101 + i);
    RTMFPUtil::Sockaddr encoded;
    encoded.setSockaddr(reinterpret_cast<sockaddr*>(&in));
    uint8_t bytes[32];
    twelve.insert(twelve.end(), bytes, bytes + encoded.encodeAddress(bytes));
  }
  RTMFPUtil::appendOption(10, twelve.data(), uint32_t(twelve.size()), &message);
  RTMFPUtil::vluAppend(0, &message);
  ASSERT_TRUE(toB->controlOut()->write(message.bytes(), message.length()));
  wire->run(3000);

  auto replyRequested = [](const Bytes& bytes) {
    MemberExchangeReader reader(bytes.data(), uint32_t(bytes.size()));
    MemberExchangeReader::Header header;
    EXPECT_TRUE(reader.readHeader(&header));
    return header.replyRequested;
  };
  const auto atB = b->maker.neighbors.of(kGroupFlowControl, Neighbor::kMemberExchange);
  ASSERT_EQ(atB.size(), 1u);
  EXPECT_TRUE(replyRequested(atB[0].bytes));
  const auto atA = a->maker.neighbors.of(kGroupFlowControl, Neighbor::kMemberExchange);
  ASSERT_EQ(atA.size(), 1u) << "answered exactly once";
  EXPECT_FALSE(replyRequested(atA[0].bytes)) << "the answer asks for no answer";

  RTMFPUtil::Data peer("id:A-cert", 9, 0);
  Group::Heard* heardA = groupB->heard(&peer, false);
  ASSERT_NE(heardA, nullptr);
  EXPECT_EQ(heardA->addresses().count(), MemberExchangeReader::kMaxAddresses);
}

// However often the passes ask, the keep-alive (0x0c) goes at most once
// every 90 s.
TEST_F(NeighborWireTest, KeepAlivesGoAtMostOncePerNinetySeconds) {
  Group* groupA = a->openGroup("G");
  Group* groupB = b->openGroup("G");
  ASSERT_TRUE(groupA && groupB);
  ASSERT_TRUE(addB(groupA));
  wire->run(5000);
  Neighbor* toB = a->neighborFor(groupA, "id:B-cert");
  ASSERT_TRUE(toB && toB->isOpen());
  b->maker.neighbors.recording = true;
  for (int second = 0; second < 400; ++second) {
    toB->keepAlive();
    wire->run(1000);
  }
  ASSERT_TRUE(toB->isOpen());
  const auto keepAlives = b->maker.neighbors.of(kGroupFlowControl, Neighbor::kKeepAlive);
  ASSERT_GE(keepAlives.size(), 4u);
  EXPECT_LE(keepAlives.size(), 5u);
  for (size_t i = 1; i < keepAlives.size(); ++i) {
    EXPECT_GE(keepAlives[i].time - keepAlives[i - 1].time, Neighbor::kKeepAliveSeconds * 1000 - 1000) << i;
    EXPECT_EQ(keepAlives[i].bytes, Bytes{Neighbor::kKeepAlive});
  }
}

// Rings of members on the test wire, each started with one bootstrap
// member: after some maintenance passes every member's ring begins with its
// nearest clockwise member and ends with its nearest counter-clockwise one,
// its size estimate is the one the true ring gives, directed sends end at
// the member nearest their address, and the members' records name each
// member's own address.
struct RingCase {
  int members;
  double loss;  // with as much reordering
};
class RingWireTest : public RTMFPUtil::test::UtilTest, public ::testing::WithParamInterface<RingCase> {
 protected:
  void TearDown() override {
    for (auto& member : members) member->instance->close(Session::kCloseAbort);
    if (wire) wire->run(1000);
    for (TestWire::Station* station : stations) station->detach();
    members.clear();
    wire.reset();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  static std::string nameOf(int i) { return "P" + std::to_string(i) + "-cert"; }
  static Neighbor* neighborOf(Group* group, int i) {
    const std::string id = "id:" + nameOf(i);
    RTMFPUtil::Data peerId(id.data(), uint32_t(id.size()), 0);
    return group->neighbor(&peerId);
  }
  // The members not gone, ordered clockwise from the member i (i first).
  std::vector<int> clockwiseFrom(int i, const std::set<int>& gone) const;
  // Each member's ring begins with its nearest clockwise member and ends
  // with its nearest counter-clockwise one, of the members not gone; its
  // estimate is the true ring's, and its records name only their members'
  // stations.
  void checkRing(const std::vector<Group*>& groups, const std::set<int>& gone);
  // Whether every member's ring ends and estimate are what checkRing asks.
  bool ringIsTrue(const std::vector<Group*>& groups, const std::set<int>& gone) const;
  // Runs the wire for the time given, then, under loss, up to 30 s more in
  // steps of 1 s until the ring is true: a lost keep-alive can drop a
  // converged member's second neighbour for a moment, which the estimate's
  // exact check would otherwise catch at whatever instant the run ends.
  void runToRing(const std::vector<Group*>& groups, const std::set<int>& gone, uint32_t milliseconds);
  // Runs the wire in steps of 10 s until the ring is true or the time given
  // has passed.
  void runUntilRing(const std::vector<Group*>& groups, const std::set<int>& gone, uint32_t limit);
  // Directed sends to addresses around the ring, each from a member without
  // a link to the member nearest the address, reach that member only.
  void checkRouting(const std::vector<Group*>& groups);

  std::unique_ptr<TestWire> wire;
  std::vector<TestWire::Station*> stations;
  std::vector<std::unique_ptr<LinkEndpoint>> members;
  std::vector<RTMFPUtil::UINT256> addresses;
};

TEST_P(RingWireTest, MembersConvergeToTheirNearestRingNeighbours) {
  const int count = GetParam().members;
  wire = std::make_unique<TestWire>(284 + uint32_t(count));
  TestWire::LinkConditions conditions;
  conditions.loss = GetParam().loss;
  conditions.reordering = GetParam().loss;
  wire->setDefaultConditions(conditions);
  std::vector<Group*> groups;
  for (int i = 0; i < count; ++i) {
    stations.push_back(wire->addStation());
    members.push_back(std::make_unique<LinkEndpoint>(stations.back(), nameOf(i), ""));
    stations.back()->attach(members.back()->instance);
    groups.push_back(members.back()->openGroup("ring"));
    ASSERT_NE(groups.back(), nullptr);
    addresses.push_back(addressOf("id:" + nameOf(i)));
  }
  const struct sockaddr* bootstrap[] = {reinterpret_cast<const sockaddr*>(&stations[0]->address())};
  for (int i = 1; i < count; ++i) ASSERT_TRUE(groups[i]->addPeer(nameOf(0).c_str(), bootstrap, 1, 0));
  runToRing(groups, {}, 240000);

  checkRing(groups, {});
  if (count >= 16) checkRouting(groups);
  if (count < 3) return;
  // Member 1 goes silent: its link to everyone is cut, and the others' rings
  // close over the gap.
  for (int i = 0; i < count; ++i) {
    if (i == 1) continue;
    TestWire::LinkConditions cut;
    cut.loss = 1.0;
    wire->setLink(stations[i], stations[1], cut);
    wire->setLink(stations[1], stations[i], cut);
  }
  // A silent neighbour is found out by the traffic the passes send it once
  // its session gives up: a kept (nearest) neighbour gets no keep-alive, so
  // for most holders it is the member exchange that each pass (every 15 to
  // 30 s) sends to one neighbour drawn at random. A member with n neighbours
  // draws the silent one after n passes on average; of 64 members a few
  // dozen, of some 26 neighbours each, hold a link to it, and the last of
  // them may take an hour. So the wire runs until the ring is true, for at
  // most two hours.
  runUntilRing(groups, {1}, 7200000);
  checkRing(groups, {1});
}

std::vector<int> RingWireTest::clockwiseFrom(int i, const std::set<int>& gone) const {
  std::vector<RTMFPUtil::UINT256> distances;
  std::vector<int> order;
  for (int j = 0; j < int(addresses.size()); ++j) {
    distances.emplace_back();
    RTMFPUtil::UINT256::subtract(addresses[j], addresses[i], distances.back());
    if (!gone.count(j)) order.push_back(j);
  }
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return RTMFPUtil::UINT256::isLessThan(distances[a], distances[b]); });
  return order;
}

static double trueRingEstimate(Group* group, const std::vector<int>& ring,
                               const std::vector<RTMFPUtil::UINT256>& addresses, int alive) {
  // The arc from the second member counter-clockwise to the second
  // clockwise holds four of the gaps.
  if (alive <= 4) return group->neighborCount() + 1;
  RTMFPUtil::UINT256 arc;
  RTMFPUtil::UINT256::subtract(addresses[ring[2]], addresses[ring[ring.size() - 2]], arc);
  return 4 / arc.toFraction() + 1;
}

bool RingWireTest::ringIsTrue(const std::vector<Group*>& groups, const std::set<int>& gone) const {
  const int alive = int(groups.size() - gone.size());
  for (int i = 0; i < int(groups.size()); ++i) {
    if (gone.count(i)) continue;
    const std::vector<int> ring = clockwiseFrom(i, gone);
    auto* first = static_cast<Neighbor*>(groups[i]->ring().firstObject());
    auto* last = static_cast<Neighbor*>(groups[i]->ring().lastObject());
    if (!first || !last || textOf(first->peerId()) != "id:" + nameOf(ring[1]) ||
        textOf(last->peerId()) != "id:" + nameOf(ring.back()) ||
        groups[i]->estimatedMemberCount() != trueRingEstimate(groups[i], ring, addresses, alive))
      return false;
  }
  return true;
}

void RingWireTest::runToRing(const std::vector<Group*>& groups, const std::set<int>& gone,
                             uint32_t milliseconds) {
  wire->run(milliseconds);
  if (GetParam().loss == 0) return;
  for (int waited = 0; waited < 30000 && !ringIsTrue(groups, gone); waited += 1000) wire->run(1000);
}

void RingWireTest::runUntilRing(const std::vector<Group*>& groups, const std::set<int>& gone,
                                uint32_t limit) {
  for (uint32_t ran = 0; ran < limit && !ringIsTrue(groups, gone); ran += 10000) wire->run(10000);
}

void RingWireTest::checkRing(const std::vector<Group*>& groups, const std::set<int>& gone) {
  const int alive = int(groups.size() - gone.size());
  double estimates = 0;
  for (int i = 0; i < int(groups.size()); ++i) {
    if (gone.count(i)) continue;
    SCOPED_TRACE(nameOf(i));
    const std::vector<int> ring = clockwiseFrom(i, gone);
    ASSERT_GT(groups[i]->neighborCount(), 0);
    auto* first = static_cast<Neighbor*>(groups[i]->ring().firstObject());
    auto* last = static_cast<Neighbor*>(groups[i]->ring().lastObject());
    EXPECT_EQ(textOf(first->peerId()), "id:" + nameOf(ring[1]));
    EXPECT_EQ(textOf(last->peerId()), "id:" + nameOf(ring.back()));
    const double expected = trueRingEstimate(groups[i], ring, addresses, alive);
    const double estimate = groups[i]->estimatedMemberCount();
    EXPECT_DOUBLE_EQ(estimate, expected);
    estimates += estimate;
    // The estimate rests on four gaps and scatters: of the whole ring of 16
    // every member's is within a factor of two of the size, of the ring of
    // 15 after the cut one is not (30.9), nor are nine of the 64 (from 28.8
    // to 436.5); the mean of every ring is.
    if (gone.empty() && alive <= 16) {
      EXPECT_GE(estimate * 2, double(alive));
      EXPECT_LE(estimate, 2.0 * alive);
    }
    // Every member record names its member's own station only.
    for (int j = 0; j < int(groups.size()); ++j) {
      const std::string id = "id:" + nameOf(j);
      RTMFPUtil::Data peerId(id.data(), uint32_t(id.size()), 0);
      Group::Heard* record = j == i ? nullptr : groups[i]->heard(&peerId, false);
      if (!record) continue;
      RTMFPUtil::List known(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
      record->addresses().copyToList(&known);
      for (int32_t index = known.next(0); index > 0; index = known.next(index)) {
        EXPECT_EQ(static_cast<RTMFPUtil::Sockaddr*>(known.objectAt(index))->port(),
                  ntohs(stations[j]->address().sin_port))
            << "in the record of " << nameOf(j);
      }
    }
  }
  const double mean = estimates / alive;
  EXPECT_GE(mean * 2, double(alive)) << mean;
  EXPECT_LE(mean, 2.0 * alive) << mean;
}

void RingWireTest::checkRouting(const std::vector<Group*>& groups) {
  const int count = int(groups.size());
  for (auto& member : members) member->user.forwards = true;
  constexpr int kTargets = 12;
  std::vector<int> owners, senders;
  int unlinked = 0;
  for (int k = 0; k < kTargets; ++k) {
    const RTMFPUtil::UINT256 target = addressOf("target " + std::to_string(k));
    // The owner: the member nearest the target, from all addresses.
    int owner = 0;
    for (int j = 1; j < count; ++j) {
      RTMFPUtil::UINT256 distance, best;
      RTMFPUtil::UINT256::distance(target, addresses[j], distance);
      RTMFPUtil::UINT256::distance(target, addresses[owner], best);
      if (RTMFPUtil::UINT256::isLessThan(distance, best)) owner = j;
    }
    // The sender: a member without a link to the owner. Of 16 nearly all
    // are linked: then the member half the ring away and the owner let
    // their link go, on both sides and before anything is sent, so that no
    // message is queued on it.
    int sender = -1;
    for (int step = 1; step < count && sender < 0; ++step) {
      const int candidate = (owner + step + k) % count;
      if (candidate != owner && !neighborOf(groups[candidate], owner)) sender = candidate;
    }
    if (sender < 0) {
      sender = clockwiseFrom(owner, {})[size_t(count / 2)];
      neighborOf(groups[sender], owner)->close();
      if (Neighbor* back = neighborOf(groups[owner], sender)) back->close();
    } else {
      ++unlinked;
    }
    owners.push_back(owner);
    senders.push_back(sender);
  }
  for (int k = 0; k < kTargets; ++k) {
    ASSERT_EQ(neighborOf(groups[senders[k]], owners[k]), nullptr);
    Bytes message(RoutedUser::kHopCountAt + 2);
    addressOf("target " + std::to_string(k)).getBytes(message.data());
    message.back() = uint8_t(k);
    RTMFPUtil::UINT256 target, from, to;
    target.setBytes(message.data());
    wholeRing(&from, &to);
    EXPECT_EQ(groups[senders[k]]->sendToNearest(target, from, to, message.data(), uint32_t(message.size()),
                                                nullptr),
              0)
        << k;
  }
  // Most of 64 members have no link to each other.
  if (count >= 64) {
    EXPECT_EQ(unlinked, kTargets);
  }
  wire->run(10000);
  for (int k = 0; k < kTargets; ++k) {
    SCOPED_TRACE("target " + std::to_string(k) + " from " + nameOf(senders[k]));
    for (int i = 0; i < count; ++i) {
      const RoutedUser& user = members[i]->user;
      EXPECT_EQ(user.failed, 0) << nameOf(i);
      const auto isThis = [&](const Bytes& kept) { return kept.back() == uint8_t(k); };
      if (i != owners[k]) {
        EXPECT_EQ(std::count_if(user.kept.begin(), user.kept.end(), isThis), 0)
            << nameOf(i) << " kept it, not " << nameOf(owners[k]);
        continue;
      }
      const auto found = std::find_if(user.kept.begin(), user.kept.end(), isThis);
      ASSERT_NE(found, user.kept.end()) << "the owner " << nameOf(i) << " has not got it";
      EXPECT_EQ(std::count_if(user.kept.begin(), user.kept.end(), isThis), 1);
      // Without a link from the sender, a member between passed it on.
      EXPECT_GE((*found)[RoutedUser::kHopCountAt], 2);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RingWireTest,
                         ::testing::Values(RingCase{2, 0}, RingCase{3, 0}, RingCase{16, 0}, RingCase{64, 0},
                                           RingCase{16, 0.05}, RingCase{64, 0.05}));

}  // namespace
}  // namespace RTMFP::test
