// The group's accessors that the group API layer and the player's
// adapters use: the walk that picks the nth connected neighbour, the
// defaults of a new group's receive mode and heard lifetime, the owner
// (the user context) and the hand-off of a routed message. Listed last in
// the binary: its groups leave the ring tests' run as it was.
#include "net/p2p/groups/core/Group.h"
#include "net/p2p/groups/core/tests/GroupFixture.h"

namespace RTMFP::test {
namespace {

using RTMFPUtil::UINT256;

class GroupAccessorTest : public GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    group = openGroup("group-one");
    ASSERT_NE(group, nullptr);
  }
  ScriptedNeighbor* neighborOf(const std::string& peerIdText) {
    RTMFPUtil::Data* id = newData("id:" + peerIdText);
    auto* found = static_cast<ScriptedNeighbor*>(group->neighbor(id));
    id->release();
    return found;
  }
  Group* group = nullptr;
};

TEST_F(GroupAccessorTest, TheNthConnectedNeighbourCountsOnlyConnectedOnesInKeyOrder) {
  // Three neighbours in key order; the middle one never connects.
  for (const char* name : {"a", "b", "c"}) ASSERT_TRUE(group->addPeer(name, nullptr, 0, Group::kAddNeighbor));
  neighborOf("a")->open();
  neighborOf("c")->open();
  const struct {
    uint32_t target;
    const char* chosen;  // null: none
  } rows[] = {{0, "a"}, {1, "c"}, {2, nullptr}, {7, nullptr}};
  for (const auto& row : rows) {
    Neighbor* chosen = group->nthConnectedNeighbor(row.target);
    if (row.chosen) {
      EXPECT_EQ(chosen, neighborOf(row.chosen)) << "target " << row.target;
    } else {
      EXPECT_EQ(chosen, nullptr) << "target " << row.target;
    }
  }
  // The walk function itself stops at the choice and counts what it saw.
  Group::NthNeighborWalk walk;
  walk.target = 1;
  EXPECT_TRUE(Group::selectNthConnectedNeighbor(nullptr, neighborOf("a"), &walk));
  EXPECT_TRUE(Group::selectNthConnectedNeighbor(nullptr, neighborOf("b"), &walk)) << "not connected";
  EXPECT_FALSE(Group::selectNthConnectedNeighbor(nullptr, neighborOf("c"), &walk));
  EXPECT_EQ(walk.count, 2u);
  EXPECT_EQ(walk.chosen, neighborOf("c"));
}

// The user of a group that records routed messages.
class RoutedMessageUser : public RecordingGroupUser {
 public:
  void onRoutedMessage(Group* group, void* owner, const UINT256& sender, bool fromLocal, const uint8_t* bytes,
                       uint32_t length) override {
    seenGroup = group;
    seenOwner = owner;
    uint8_t bytes32[32];
    sender.getBytes(bytes32);
    seenSender.setBytes(bytes32);
    seenFromLocal = fromLocal;
    message.assign(bytes, bytes + length);
  }
  Group* seenGroup = nullptr;
  void* seenOwner = nullptr;
  UINT256 seenSender;
  bool seenFromLocal = true;
  Bytes message;
};

TEST_F(GroupAccessorTest, AccessorsOfANewGroupAndTheRoutedMessageHandOff) {
  EXPECT_EQ(group->instance(), instance);
  EXPECT_EQ(group->receiveMode(), Group::kReceiveNearest) << "nearest until the group layer sets it";
  EXPECT_EQ(group->heardLifetime(), 3600000u);
  group->setHeardLifetime(0);
  EXPECT_EQ(group->heardLifetime(), 0u) << "no check of the value";
  group->setReceiveMode(Group::kReceiveExact);
  EXPECT_EQ(group->receiveMode(), Group::kReceiveExact);

  RoutedMessageUser routed;
  int context = 0;
  Group* other = static_cast<Group*>(
      instance->openGroup("group-routed", nullptr, static_cast<IGroupAPIAdapter*>(&routed), nullptr));
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->owner(), nullptr);
  other->setOwner(&context);
  EXPECT_EQ(other->owner(), &context);
  const UINT256 sender = addressOf("id:sender");
  const uint8_t bytes[] = {1, 2, 3};
  other->deliverRoutedMessage(sender, bytes, sizeof bytes);
  EXPECT_EQ(routed.seenGroup, other);
  EXPECT_EQ(routed.seenOwner, &context);
  EXPECT_TRUE(UINT256::isEqual(routed.seenSender, sender));
  EXPECT_FALSE(routed.seenFromLocal);
  EXPECT_EQ(routed.message, Bytes(bytes, bytes + 3));
  other->close();
}

}  // namespace
}  // namespace RTMFP::test
