// A group's ring algorithms over scripted neighbours: the estimated member
// count, routing to the member nearest an address (exact and nearest receive
// modes, the range, the exact-address rule), sends to the ring neighbours,
// and neighbour selection with pinned members and stale records.
#include "net/p2p/groups/core/tests/GroupFixture.h"

namespace RTMFP::test {
namespace {

using RTMFPUtil::UINT256;

class RingTest : public GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    group = openGroup("ring");
    ASSERT_NE(group, nullptr);
    group->localAddress(&local);
  }
  // An open scripted neighbour for the peer ID text.
  ScriptedNeighbor* openNeighbor(const std::string& name, bool nearest = true) {
    EXPECT_TRUE(group->addPeer(name.c_str(), nullptr, 0, Group::kAddNeighbor));
    auto* neighbor = static_cast<ScriptedNeighbor*>(maker.neighbors.last());
    neighbor->nearest = nearest;
    neighbor->open();
    return neighbor;
  }
  UINT256 whole(const UINT256& from) {
    UINT256 one, to;
    one.setOne();
    UINT256::subtract(from, one, to);
    return to;
  }
  Group* group = nullptr;
  UINT256 local;
};

TEST_F(RingTest, TheEstimateIsTheEntryCountPlusOneBelowFour) {
  EXPECT_EQ(group->estimatedMemberCount(), 1.0);
  openNeighbor("a");
  openNeighbor("b");
  openNeighbor("c");
  EXPECT_EQ(group->estimatedMemberCount(), 4.0);
  openNeighbor("d");
  const double estimate = group->estimatedMemberCount();
  EXPECT_GT(estimate, 1.0);
  // Four uniformly placed neighbours: the arc between the second from each
  // end spans most of the ring, so the estimate stays small.
  EXPECT_LT(estimate, 200.0);
}

TEST_F(RingTest, RoutingFindsTheNearestMemberWithinTheRange) {
  const std::vector<uint8_t> message = {1, 2, 3};
  UINT256 from = local;
  const UINT256 to = whole(local);  // the whole ring
  // Alone in nearest mode: any target is delivered locally.
  EXPECT_EQ(group->sendToNearest(addressOf("id:x"), from, to, message.data(), 3, nullptr), 1);
  ScriptedNeighbor* a = openNeighbor("a");
  // The neighbour's own address goes to it.
  EXPECT_EQ(group->sendToNearest(a->address(), from, to, message.data(), 3, nullptr), 0);
  EXPECT_EQ(a->sent.size(), 1u);
  // Exact mode: only the local address is delivered locally.
  group->setReceiveMode(Group::kReceiveExact);
  EXPECT_EQ(group->sendToNearest(local, from, to, message.data(), 3, nullptr), 1);
  a->nearest = false;
  UINT256 besideA, one;
  one.setOne();
  UINT256::add(a->address(), one, besideA);
  EXPECT_EQ(group->sendToNearest(besideA, from, to, message.data(), 3, nullptr), -1)
      << "no nearest-mode member and not an exact address";
  // A neighbour without the nearest bit wins at its exact address even
  // over a nearer one.
  EXPECT_EQ(group->sendToNearest(a->address(), from, to, message.data(), 3, nullptr), 0);
  EXPECT_EQ(a->sent.size(), 2u);
  // A target outside the range with only the local peer: no route.
  group->setReceiveMode(Group::kReceiveNearest);
  a->close();
  UINT256 narrowFrom, narrowTo;
  UINT256::add(local, one, narrowFrom);
  UINT256::add(narrowFrom, one, narrowTo);
  EXPECT_EQ(group->sendToNearest(local, narrowFrom, narrowTo, message.data(), 3, nullptr), -1);
  group->retain();  // the controller lets go of it
  group->close();
  EXPECT_EQ(group->sendToNearest(local, from, to, message.data(), 3, nullptr), -2);
  group->release();
}

TEST_F(RingTest, SendsToTheRingNeighbours) {
  const std::vector<uint8_t> message = {9};
  EXPECT_EQ(group->sendToNeighbor(Group::kNextIncreasing, message.data(), 1, nullptr), -1);
  EXPECT_EQ(group->sendToNeighbor(Group::kAllNeighbors, message.data(), 1, nullptr), -1);
  ScriptedNeighbor* a = openNeighbor("a");
  ScriptedNeighbor* b = openNeighbor("b");
  auto* first = static_cast<ScriptedNeighbor*>(group->ring().firstObject());
  auto* last = static_cast<ScriptedNeighbor*>(group->ring().lastObject());
  EXPECT_EQ(group->sendToNeighbor(Group::kNextIncreasing, message.data(), 1, nullptr), 0);
  EXPECT_EQ(first->sent.size(), 1u);
  EXPECT_EQ(group->sendToNeighbor(7, message.data(), 1, nullptr), 0) << "other modes act as decreasing";
  EXPECT_EQ(last->sent.size(), 1u + (first == last));
  EXPECT_EQ(group->sendToNeighbor(Group::kAllNeighbors, message.data(), 1, nullptr), 0);
  EXPECT_EQ(a->sent.size() + b->sent.size(), 4u);
  a->sends = b->sends = false;
  EXPECT_EQ(group->sendToNeighbor(Group::kAllNeighbors, message.data(), 1, nullptr), -1);
  EXPECT_EQ(group->sendToNeighbor(Group::kNextDecreasing, message.data(), 1, nullptr), -2);
}

TEST_F(RingTest, SelectionKeepsPinnedMembersAndDropsStaleOnesAroundOthers) {
  ASSERT_TRUE(group->addPeer("pinned", nullptr, 0, Group::kAddPinned));
  maker.neighbors.last()->open();
  for (int i = 0; i < 10; ++i) openNeighbor("n" + std::to_string(i));
  group->setPinnedOnly(true);
  RTMFPUtil::Set selected(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                          RTMFPUtil::releaseObject);
  ASSERT_TRUE(group->selectNeighbors(local, &selected, true));
  ASSERT_EQ(selected.count(), 1);
  EXPECT_EQ(textOf(static_cast<Group::Heard*>(selected.firstObject())->peerId()), "id:pinned");

  // Around another member: hints and records not heard for 300 s go.
  group->setPinnedOnly(false);
  ASSERT_TRUE(group->addPeer("hint", nullptr, 0, Group::kAddHint));
  RTMFPUtil::Set around(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                        RTMFPUtil::releaseObject);
  ASSERT_TRUE(group->selectNeighbors(addressOf("id:elsewhere"), &around, false));
  RTMFPUtil::Data hintId("id:hint", 7, 0);
  EXPECT_FALSE(around.contains(group->heard(&hintId, false)));
  EXPECT_GE(around.count(), 6) << "three each side at least";
  // For the local address a hint may be chosen.
  RTMFPUtil::Set own(RTMFPUtil::addressLess, RTMFPUtil::identityEqual, RTMFPUtil::retainObject,
                     RTMFPUtil::releaseObject);
  ASSERT_TRUE(group->selectNeighbors(local, &own, false));
  EXPECT_GE(own.count(), 6);
}

}  // namespace
}  // namespace RTMFP::test
