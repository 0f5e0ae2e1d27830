// Object replication: the index-range codec, and members on the test wire
// that copy numbered objects from a seeder (and from each other) through
// the choke passes, at most four requests outstanding with a neighbour, a
// peer that refuses three times choked.
#include "net/p2p/groups/core/IndexRanges.h"

#include <map>

#include "net/p2p/groups/core/SwarmRequest.h"
#include "net/p2p/groups/core/tests/GroupFixture.h"
#include "net/p2p/transport/testsupport/TestWire.h"
#include "net/p2p/transport/util/Vlu.h"

namespace RTMFP::test {
namespace {

std::vector<uint64_t> vlusOf(const RTMFPUtil::Data& data) {
  std::vector<uint64_t> values;
  const uint8_t* at = data.bytes();
  const uint8_t* end = at + data.length();
  uint64_t value = 0;
  while (at < end) {
    const int used = RTMFPUtil::vluDecode(at, &value, end);
    if (!used) break;
    values.push_back(value);
    at += used;
  }
  return values;
}

std::string rangesOf(const RTMFPUtil::IndexSet& set) {
  std::string text;
  set.forEachRange(
      [](uint64_t first, uint64_t last, void* context) {
        *static_cast<std::string*>(context) += std::to_string(first) + "-" + std::to_string(last) + " ";
        return true;
      },
      &text);
  return text;
}

class IndexRangesTest : public RTMFPUtil::test::UtilTest {};

TEST_F(IndexRangesTest, RangesEncodeAsStartLengthAndGap) {
  RTMFPUtil::IndexSet set;
  set.addRange(1, 5);
  set.addIndex(9);
  set.addRange(20, 21);
  RTMFPUtil::Data encoded;
  ASSERT_TRUE(appendIndexRanges(set, &encoded));
  EXPECT_EQ(vlusOf(encoded), (std::vector<uint64_t>{1, 4, 2, 0, 9, 1}));
  RTMFPUtil::IndexSet read;
  ASSERT_TRUE(readIndexRanges(encoded.bytes(), encoded.length(), &read));
  EXPECT_EQ(rangesOf(read), "1-5 9-9 20-21 ");

  struct Case {
    std::vector<uint8_t> bytes;
    bool read;
    const char* ranges;
  };
  const Case cases[] = {
      {{}, true, ""},                          // nothing changes
      {{0x07}, true, "7-7 "},                  // a start alone
      {{0x01, 0x04, 0x02}, true, "1-5 9-9 "},  // a gap alone: the single next start
      {{0x01, 0x84}, false, ""},               // a length cut short
      {{0x81}, false, ""},                     // a start cut short
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0x05}, false, ""},  // past 2^64 - 1
  };
  for (const Case& c : cases) {
    RTMFPUtil::IndexSet got;
    EXPECT_EQ(readIndexRanges(c.bytes.data(), uint32_t(c.bytes.size()), &got), c.read);
    EXPECT_EQ(rangesOf(got), c.ranges);
  }
  RTMFPUtil::Data single;
  ASSERT_TRUE(appendIndexRange(42, 42, &single));
  EXPECT_EQ(vlusOf(single), (std::vector<uint64_t>{42}));
}

// Members of one group on the test wire; each peer's user takes every object
// and offers it on; a seeder's user answers requests with the object's text.
class ReplicationWireTest : public RTMFPUtil::test::UtilTest {
 protected:
  class ObjectUser : public RecordingGroupUser {
   public:
    void onObjectRequested(Group* group, void*, uint64_t index, SwarmRequest* request) override {
      ++requests;
      if (refusing) {
        group->denyRequest(request);
        return;
      }
      const std::string text = "object " + std::to_string(index);
      group->writeRequest(request, reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
    }
    bool onObjectFetched(Group* group, void*, uint64_t index, const uint8_t* bytes,
                         uint32_t length) override {
      ++fetched[index];
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), length), "object " + std::to_string(index));
      group->setHave(index, index, true);
      return true;
    }
    bool onObjectFetchSent(Group*, void*, uint64_t index) override {
      sent.push_back(index);
      return true;
    }
    bool refusing = false;
    int32_t requests = 0;
    std::vector<uint64_t> sent;  // the indices this member asked for, in order
    std::map<uint64_t, int> fetched;
  };
  struct Member {
    Member(IPlatformAdapter* platform, const std::string& certificate) : crypto(certificate) {
      instance = new Instance(platform, &api, &crypto, &metadata);
      instance->setGroupsControllerMaker(&maker);
      maker.neighbors.clock = platform;
    }
    ~Member() { instance->release(); }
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
    ObjectUser user;
    Instance* instance;
    Group* group = nullptr;
  };

  void SetUp() override {
    UtilTest::SetUp();
    wire = std::make_unique<TestWire>(1260);
  }
  void TearDown() override {
    for (auto& member : members) member->instance->close(Session::kCloseAbort);
    wire->run(1000);
    for (TestWire::Station* station : stations) station->detach();
    members.clear();
    wire.reset();
    EXPECT_EQ(gc::heapDestroy(), 0u);
  }
  Member* addMember() {
    const int i = int(members.size());
    stations.push_back(wire->addStation());
    members.push_back(std::make_unique<Member>(stations.back(), "O" + std::to_string(i) + "-cert"));
    stations.back()->attach(members.back()->instance);
    Member* member = members.back().get();
    member->group = static_cast<Group*>(member->instance->openGroup(
        "objects", nullptr, static_cast<IGroupAPIAdapter*>(&member->user), nullptr));
    EXPECT_NE(member->group, nullptr);
    if (i > 0) {
      const struct sockaddr* bootstrap[] = {reinterpret_cast<const sockaddr*>(&stations[0]->address())};
      EXPECT_TRUE(member->group->addPeer("O0-cert", bootstrap, 1, Group::kAddNeighbor));
    }
    return member;
  }
  Neighbor* neighborFor(Member* member, const std::string& peer) {
    RTMFPUtil::Data id(peer.data(), uint32_t(peer.size()), 0);
    return member->group->neighbor(&id);
  }

  std::unique_ptr<TestWire> wire;
  std::vector<TestWire::Station*> stations;
  std::vector<std::unique_ptr<Member>> members;
};

TEST_F(ReplicationWireTest, TwoHundredObjectsReachSevenPeersOnceEach) {
  Member* seeder = addMember();
  for (int i = 0; i < 7; ++i) addMember();
  wire->run(30000);
  seeder->group->setHave(1, 200, true);
  for (size_t m = 1; m < members.size(); ++m) {
    members[m]->group->setReplicationStrategy(m % 2 ? Group::kRarestFirst : Group::kLowestFirst);
    members[m]->group->setWant(1, 200, true);
  }
  // At most four requests are outstanding with any neighbour.
  int32_t mostOutstanding = 0;
  for (int step = 0; step < 600; ++step) {
    wire->run(1000);
    for (size_t m = 1; m < members.size(); ++m) {
      for (int32_t index = members[m]->group->ring().next(0); index > 0;
           index = members[m]->group->ring().next(index)) {
        auto* neighbor = static_cast<Neighbor*>(members[m]->group->ring().objectAt(index));
        mostOutstanding = std::max(mostOutstanding, int32_t(neighbor->outstanding().indexCount()));
      }
    }
  }
  EXPECT_LE(mostOutstanding, Neighbor::kMaxOutstanding);
  for (size_t m = 1; m < members.size(); ++m) {
    SCOPED_TRACE(m);
    EXPECT_EQ(members[m]->user.fetched.size(), 200u);
    for (const auto& [index, count] : members[m]->user.fetched) EXPECT_EQ(count, 1) << index;
    EXPECT_FALSE(members[m]->group->wantsObjects());
    EXPECT_EQ(rangesOf(members[m]->group->haveSet()), "1-200 ");
  }
}

TEST_F(ReplicationWireTest, APeerWhoseRequestsAreRefusedThreeTimesIsChoked) {
  Member* seeder = addMember();
  Member* peer = addMember();
  wire->run(30000);
  seeder->user.refusing = true;
  seeder->group->setHave(1, 50, true);
  peer->group->setWant(1, 50, true);
  // Until the seeder's pass unchokes the peer, and its refusals choke it.
  Neighbor* toPeer = neighborFor(seeder, "id:O1-cert");
  ASSERT_NE(toPeer, nullptr);
  bool wasUnchoked = false;
  for (int step = 0; step < 40 && !(wasUnchoked && !toPeer->peerUnchoked()); ++step) {
    wire->run(500);
    wasUnchoked = wasUnchoked || toPeer->peerUnchoked();
  }
  EXPECT_TRUE(wasUnchoked);
  EXPECT_FALSE(toPeer->peerUnchoked()) << "choked after the third refusal";
  EXPECT_GE(seeder->user.requests, 3);
  EXPECT_TRUE(peer->user.fetched.empty());
  EXPECT_TRUE(peer->group->wantsObjects());
}

// A peer the seeder has not unchoked gets no object: its request is refused
// at once (0x19) and the seeder's user never sees it; once unchoked, the
// same kind of request is served.
TEST_F(ReplicationWireTest, AChokedPeerGetsNoAnswers) {
  Member* seeder = addMember();
  Member* peer = addMember();
  seeder->group->setHave(1, 10, true);
  wire->run(32000);
  Neighbor* toPeer = neighborFor(seeder, "id:O1-cert");
  ASSERT_NE(toPeer, nullptr);
  ASSERT_FALSE(toPeer->peerUnchoked()) << "an uninterested peer stays choked";
  peer->maker.neighbors.recording = true;

  struct Case {
    bool unchoked;
    uint64_t index;
    uint8_t answer;
    int32_t requests;  // what the seeder's user saw so far
  };
  const Case cases[] = {
      {false, 5, Neighbor::kObjectRefused, 0},
      {false, 6, Neighbor::kObjectRefused, 0},
      {true, 7, Neighbor::kObject, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    peer->maker.neighbors.received.clear();
    if (c.unchoked) toPeer->unchokePeer();
    ASSERT_EQ(toPeer->peerUnchoked(), c.unchoked);
    const uint8_t request[] = {Neighbor::kObjectRequest, uint8_t(c.index)};
    toPeer->onReplicationMessage(request, sizeof request);
    wire->run(2000);
    EXPECT_EQ(seeder->user.requests, c.requests);
    std::vector<Bytes> answers;
    for (uint8_t type : {Neighbor::kObject, Neighbor::kObjectRefused}) {
      for (const auto& got : peer->maker.neighbors.of(kGroupFlowReplication, type))
        answers.push_back(got.bytes);
    }
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0][0], c.answer);
    EXPECT_EQ(answers[0][1], c.index);
  }
  EXPECT_TRUE(peer->user.fetched.empty()) << "an object not asked for is dropped";
}

// Which object a peer asks for first: three seeders hold {1-3}, {1-2} and
// {1}, so 3 is the rarest and 1 the commonest. The seeder holding all three
// is started first, so its choke pass unchokes the peer ten seconds before
// the others' passes and its three objects are asked for in one go.
struct StrategyCase {
  int32_t strategy;
  std::vector<uint64_t> order;
};
class StrategyWireTest : public ReplicationWireTest, public ::testing::WithParamInterface<StrategyCase> {};

TEST_P(StrategyWireTest, TheStrategyPicksTheFirstObjectAskedFor) {
  Member* peer = addMember();
  Member* all = addMember();
  all->group->setHave(1, 3, true);
  wire->run(5000);
  Member* two = addMember();
  two->group->setHave(1, 2, true);
  Member* one = addMember();
  one->group->setHave(1, 1, true);
  // The later seeders' passes run at 6 s and every 10 s after, the first
  // seeder's at 1 s and every 10 s after: from 36.5 s the first seeder is next.
  wire->run(31500);
  ASSERT_EQ(peer->group->neighborCount(), 3);
  peer->group->setReplicationStrategy(GetParam().strategy);
  peer->group->setWant(1, 3, true);
  wire->run(4000);
  EXPECT_TRUE(peer->user.sent.empty()) << "no seeder has unchoked the peer yet";
  wire->run(1000);
  EXPECT_EQ(peer->user.sent, GetParam().order);
  EXPECT_EQ(all->user.requests, 3);
  EXPECT_EQ(two->user.requests + one->user.requests, 0);
  wire->run(5000);
  EXPECT_EQ(peer->user.fetched.size(), 3u);
}

INSTANTIATE_TEST_SUITE_P(Strategies, StrategyWireTest,
                         ::testing::Values(StrategyCase{Group::kRarestFirst, {3, 2, 1}},
                                           StrategyCase{Group::kLowestFirst, {1, 2, 3}}),
                         [](const ::testing::TestParamInfo<StrategyCase>& info) {
                           return std::string(info.param.strategy == Group::kRarestFirst ? "rarestFirst"
                                                                                         : "lowestFirst");
                         });

}  // namespace
}  // namespace RTMFP::test
