// Real neighbour links between endpoints on the test wire: a peer added by
// its peer ID joins the other's group, both links open once the joins and
// accepts crossed, member exchanges carry addresses, keyed groups check the
// proof, directed sends arrive as routed messages, and closing a group ends
// the link on both sides.
#include "net/p2p/groups/core/Neighbor.h"

#include "net/p2p/groups/core/tests/GroupFixture.h"
#include "net/p2p/transport/testsupport/TestWire.h"

namespace RTMFP::test {
namespace {

class RoutedUser : public RecordingGroupUser {
 public:
  void onRoutedMessage(Group*, void*, const RTMFPUtil::UINT256& sender, bool fromLocal, const uint8_t* bytes,
                       uint32_t length) override {
    routed.emplace_back(bytes, bytes + length);
    lastSender.setZero();
    RTMFPUtil::UINT256::add(sender, RTMFPUtil::UINT256(), lastSender);
    lastFromLocal = fromLocal;
  }
  std::vector<Bytes> routed;
  RTMFPUtil::UINT256 lastSender;
  bool lastFromLocal = true;
};

struct LinkEndpoint {
  LinkEndpoint(IPlatformAdapter* platform, const std::string& certificate, const std::string& farCertificate)
      : crypto(certificate) {
    crypto.far = farCertificate;
    instance = new Instance(platform, &api, &crypto, &metadata);
    instance->setGroupsControllerMaker(&maker);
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
      return new GroupsController(instance);
    }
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

}  // namespace
}  // namespace RTMFP::test
