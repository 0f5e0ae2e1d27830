// Postings: identifiers (the first 8 bytes of openssl's SHA-256), filing by
// identifier, the announcement messages a neighbour reads, and eight members
// on the test wire that each see every posting exactly once, a late joiner
// included.
#include "net/p2p/groups/core/GroupPosting.h"

#include <map>

#include "net/p2p/groups/core/tests/GroupFixture.h"
#include "net/p2p/transport/testsupport/TestWire.h"

namespace RTMFP::test {
namespace {

using RTMFPUtil::test::hexOf;
using RTMFPUtil::test::toolLines;

class PostingTest : public GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    group = openGroup("posts");
    ASSERT_NE(group, nullptr);
  }
  Group* group = nullptr;
};

TEST_F(PostingTest, IdentifiersAreTheFirstEightBytesOfTheDigest) {
  const std::string message = "a posting for everyone";
  RTMFPUtil::Data* id =
      group->postingId(reinterpret_cast<const uint8_t*>(message.data()), uint32_t(message.size()));
  ASSERT_NE(id, nullptr);
  // The shell expands the message inside double quotes, so its text must hold no quotes, dollar
  // signs or backticks. printf adds no newline, which would change the digest.
  const auto lines = toolLines("sh", "-c 'printf %s \"" + message + "\" | openssl dgst -sha256'");
  ASSERT_FALSE(lines.empty());
  const std::string digest = lines.back().substr(lines.back().rfind("= ") + 2);
  EXPECT_EQ(hexOf(id->bytes(), id->length()), digest.substr(0, 16));
  id->release();
}

TEST_F(PostingTest, PostingTheSameMessageTwiceFilesOnePosting) {
  const std::vector<uint8_t> message(40, 0x61);
  EXPECT_EQ(group->postLocal(message.data(), uint32_t(message.size()), false), 1);
  // Answers 1 again although nothing new is filed: equal bytes give an equal identifier, so the
  // count stays at one.
  EXPECT_EQ(group->postLocal(message.data(), uint32_t(message.size()), false), 1);
  EXPECT_EQ(group->postingCount(), 1);
  EXPECT_EQ(group->postLocal(nullptr, 3, false), 0);
  // Postings age out after five minutes.
  advance(Group::kPostingLifetime + 1000);
  EXPECT_EQ(group->postingCount(), 0);
}

TEST_F(PostingTest, APostingNobodyDeliveredIsFetchableFor120Seconds) {
  const uint8_t id[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  // With true, an unknown identifier gets a new posting; the lookups in the announcement test pass
  // false. No time passes before the clock is read below, so known is the moment of filing.
  GroupPosting* posting = group->postingForBytes(id, sizeof id, true);
  ASSERT_NE(posting, nullptr);
  const uint32_t known = group->instance()->now();
  // The window is half open: its last tick still counts, the tick at kFetchableFor does not.
  EXPECT_TRUE(posting->isFetchable(known + GroupPosting::kFetchableFor - 1));
  EXPECT_FALSE(posting->isFetchable(known + GroupPosting::kFetchableFor));
  // Holding the message ends fetchability at once, even at a time inside the window.
  posting->setMessage(id, sizeof id);
  EXPECT_FALSE(posting->isFetchable(known)) << "held";
}

TEST_F(PostingTest, AnAnnouncementOfSeventeenBytesNamesTwoPostings) {
  RTMFPUtil::Data* id = newData("id:N");
  auto* neighbor = new Neighbor(group, id);
  id->release();
  std::vector<uint8_t> message = {Neighbor::kPostingHeld};
  // After the type byte, offsets 1 to 8 carry the first identifier (values 0 to 7) and offsets 9
  // to 16 the second (8 to 15). Value 16 is left over and must not make a third posting.
  for (int i = 0; i < 17; ++i) message.push_back(uint8_t(i));
  neighbor->onPostingMessage(message.data(), uint32_t(message.size()));
  EXPECT_EQ(group->postingCount(), 2);
  GroupPosting* first = group->postingForBytes(message.data() + 1, 8, false);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->holders().contains(neighbor));
  EXPECT_TRUE(first->isQueued());
  EXPECT_NE(group->postingForBytes(message.data() + 9, 8, false), nullptr);
  // A "not held" from the holder takes it off the holders.
  std::vector<uint8_t> notHeld = {Neighbor::kPostingNotHeld};
  notHeld.insert(notHeld.end(), message.begin() + 1, message.begin() + 9);
  neighbor->onPostingMessage(notHeld.data(), uint32_t(notHeld.size()));
  EXPECT_FALSE(first->holders().contains(neighbor));
  neighbor->close();
  neighbor->release();
  // A posting first known more than 120 s ago is no longer fetchable.
  EXPECT_TRUE(first->isFetchable(platform.clock));
  EXPECT_FALSE(first->isFetchable(platform.clock + GroupPosting::kFetchableFor));
}

// Eight members on the test wire, each started with one bootstrap member.
class PostingWireTest : public RTMFPUtil::test::UtilTest, public ::testing::WithParamInterface<double> {
 protected:
  class CountingUser : public RecordingGroupUser {
   public:
    // Counts by whole content, so a repeated delivery shows as 2, then answers with the adapter's
    // version, bypassing RecordingGroupUser.
    bool onPosting(Group* group, void* owner, const uint8_t* bytes, uint32_t length) override {
      ++seen[std::string(reinterpret_cast<const char*>(bytes), length)];
      return IGroupAPIAdapter::onPosting(group, owner, bytes, length);
    }
    std::map<std::string, int> seen;
  };
  struct Member {
    Member(IPlatformAdapter* platform, const std::string& certificate) : crypto(certificate) {
      instance = new Instance(platform, &api, &crypto, &metadata);
      instance->setGroupsControllerMaker(&maker);
    }
    // The instance was given pointers to other fields, so it is released in the destructor's body,
    // before they are destroyed.
    ~Member() { instance->release(); }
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
    CountingUser user;
    Instance* instance;
    Group* group = nullptr;
  };

  void SetUp() override {
    UtilTest::SetUp();
    wire = std::make_unique<TestWire>(1250);
    TestWire::LinkConditions conditions;
    conditions.loss = GetParam();
    conditions.reordering = GetParam();
    wire->setDefaultConditions(conditions);
  }
  // Order matters: the instances close while the wire can still run, the stations are detached,
  // and only then are the members destroyed. The wire goes after them, and the heap check comes
  // last, when nothing should be left.
  void TearDown() override {
    for (auto& member : members) member->instance->close(Session::kCloseAbort);
    wire->run(1000);
    for (TestWire::Station* station : stations) station->detach();
    members.clear();
    wire.reset();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  // Station and member share an index. Member 0 starts alone; each later one gets member 0's name
  // and address as its bootstrap, so "M0-cert" must match the name built here. The checks are
  // EXPECT because gtest's ASSERT cannot be used in a function that returns a value.
  Member* addMember() {
    const int i = int(members.size());
    stations.push_back(wire->addStation());
    members.push_back(std::make_unique<Member>(stations.back(), "M" + std::to_string(i) + "-cert"));
    stations.back()->attach(members.back()->instance);
    Member* member = members.back().get();
    member->group = static_cast<Group*>(member->instance->openGroup(
        "posts", nullptr, static_cast<IGroupAPIAdapter*>(&member->user), nullptr));
    EXPECT_NE(member->group, nullptr);
    if (i > 0) {
      const struct sockaddr* bootstrap[] = {reinterpret_cast<const sockaddr*>(&stations[0]->address())};
      EXPECT_TRUE(member->group->addPeer("M0-cert", bootstrap, 1, Group::kAddNeighbor));
    }
    return member;
  }

  std::unique_ptr<TestWire> wire;
  std::vector<TestWire::Station*> stations;
  // Held by pointer so that a growing vector never moves a Member, whose field addresses were
  // handed to its instance.
  std::vector<std::unique_ptr<Member>> members;
};

TEST_P(PostingWireTest, EveryMemberSeesEveryPostingOnceAndALateJoinerTheEarlierOnes) {
  for (int i = 0; i < 7; ++i) addMember();
  wire->run(60000);
  // Postings from members in turn: short ones pushed whole, long ones
  // announced by identifier and fetched.
  std::vector<std::string> postings;
  for (int i = 0; i < 12; ++i) {
    std::string text = "posting " + std::to_string(i);
    if (i % 2) text += std::string(200, char('a' + i));
    postings.push_back(text);
    // Steps of 5 through seven members reach all of them before repeating: 0, 5, 3, 1, 6, 4, 2,
    // then 0 again.
    Member* poster = members[size_t(i * 5) % members.size()].get();
    ASSERT_EQ(
        poster->group->postLocal(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()), false),
        1);
    wire->run(500);
  }
  wire->run(30000);
  Member* late = addMember();
  // After this run the first posting is 96 s old (6 + 30 + 60), inside the five-minute lifetime.
  // Much longer waits would age postings out and break the count below.
  wire->run(60000);
  for (size_t m = 0; m < members.size(); ++m) {
    SCOPED_TRACE(m);
    for (size_t i = 0; i < postings.size(); ++i) {
      // 7 is the member count when the postings were made, not the present eight. A poster is not
      // shown its own posting: posting 1 came from member 5, which expects 0 for it.
      const bool ownPosting = (i * 5) % 7 == m && members[m].get() != late;
      EXPECT_EQ(members[m]->user.seen[postings[i]], ownPosting ? 0 : 1) << postings[i].substr(0, 12);
    }
    EXPECT_EQ(members[m]->group->postingCount(), int32_t(postings.size()));
  }
  int32_t lost = 0;
  for (const std::string& line : wire->trace()) lost += line.find("lost") != std::string::npos;
  // Guards the setup: the lossless run must trace no loss and the 5 % run at least one, or it
  // would prove nothing about recovery.
  EXPECT_EQ(lost > 0, GetParam() > 0) << lost << " of " << wire->trace().size();
}

// Without loss, and with 5 % loss and as much reordering.
INSTANTIATE_TEST_SUITE_P(Loss, PostingWireTest, ::testing::Values(0.0, 0.05));

}  // namespace
}  // namespace RTMFP::test
