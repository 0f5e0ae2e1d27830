// A group's member records (hints, pins, touching, ageing, back-off), its
// neighbours and ring, the local coverage, and the defaults of the group
// user's interface, the have and want sets and the rarity counts; the
// controller's filing of groups by ID.
#include "net/p2p/groups/core/Group.h"

#include "net/p2p/groups/core/SwarmRequest.h"
#include "net/p2p/groups/core/tests/GroupFixture.h"

namespace RTMFP::test {
namespace {

using RTMFPUtil::UINT256;

// Every test starts with one open, keyless group. Peers are added by bare text such as "P" but
// looked up under "id:P", the form in which the group files them.
class MemberTest : public GroupTest {
 protected:
  void SetUp() override {
    GroupTest::SetUp();
    group = openGroup("group-one");
    ASSERT_NE(group, nullptr);
  }
  // Looks up without creating: with false as its second argument heard() answers null for an
  // unknown peer, which the ageing test relies on. The group owns the record.
  Group::Heard* record(const std::string& peerIdText) {
    RTMFPUtil::Data* id = newData("id:" + peerIdText);
    Group::Heard* heard = group->heard(id, false);
    id->release();
    return heard;
  }
  // Null when no neighbour is filed under the ID. The cast is unchecked and needs the group's
  // neighbours to come from the scripted maker. The pointer is borrowed, so a test that reads it
  // after the group closes must retain it first.
  ScriptedNeighbor* neighborOf(const std::string& peerIdText) {
    RTMFPUtil::Data* id = newData("id:" + peerIdText);
    auto* found = static_cast<ScriptedNeighbor*>(group->neighbor(id));
    id->release();
    return found;
  }
  // Records heard of at the current second, none connected.
  void addHints(int32_t count, const std::string& prefix) {
    // Records are named prefix0, prefix1 and so on, so two calls need different prefixes to add
    // new records. A failed ASSERT here leaves only this helper; the calling test runs on.
    for (int32_t i = 0; i < count; ++i)
      ASSERT_TRUE(group->addPeer((prefix + std::to_string(i)).c_str(), nullptr, 0, 2));
  }
  Group* group = nullptr;
};

TEST_F(MemberTest, AHintForAnUnknownPeerIsFlaggedUntilItIsHeard) {
  ASSERT_TRUE(group->addPeer("P", nullptr, 0, Group::kAddHint));
  Group::Heard* heard = record("P");
  ASSERT_NE(heard, nullptr);
  // Compared as a whole rather than bit by bit, so no other flag may be set beside the hint. No
  // neighbour is made for a hint either.
  EXPECT_EQ(heard->flags(), Group::Heard::kHint);
  EXPECT_EQ(heard->neighbor(), nullptr);
  EXPECT_TRUE(maker.neighbors.made.empty());
  EXPECT_TRUE(UINT256::isEqual(heard->address(), addressOf("id:P")));

  // The first touch replaces kHint with kHeard and answers true; a second one in the same second
  // has nothing to change and answers false.
  EXPECT_TRUE(heard->touch(group->seconds()));
  EXPECT_EQ(heard->flags(), Group::Heard::kHeard);
  EXPECT_FALSE(heard->touch(group->seconds())) << "heard already at this second";
  // A hint for a peer heard of leaves the flags as they are.
  ASSERT_TRUE(group->addPeer("P", nullptr, 0, Group::kAddHint));
  EXPECT_EQ(heard->flags(), Group::Heard::kHeard);
}

TEST_F(MemberTest, PeersThatDoNotParseOrFailToConnectAreRefused) {
  EXPECT_FALSE(group->addPeer("", nullptr, 0, Group::kAddNeighbor));
  EXPECT_FALSE(group->addPeer(nullptr, nullptr, 0, Group::kAddNeighbor));
  EXPECT_FALSE(group->addPeer("P", nullptr, 2, Group::kAddNeighbor)) << "a count without addresses";
  maker.neighbors.opensControl = false;
  // Only the neighbour is dropped. As the back-off test shows, a record of the peer stays behind
  // to remember the failure.
  EXPECT_FALSE(group->addPeer("Q", nullptr, 0, Group::kAddNeighbor));
  EXPECT_EQ(neighborOf("Q"), nullptr) << "a neighbour that failed to open is not filed";
}

TEST_F(MemberTest, AgeingKeepsPinnedRecordsAndRemovesAtRandomOnlyFromTwentyOn) {
  group->setHeardLifetime(10000);
  ASSERT_TRUE(group->addPeer("pinned", nullptr, 0, Group::kAddPinned));
  ASSERT_NE(neighborOf("pinned"), nullptr);
  // Closing leaves the pin as the record's sole protection, since it now counts among the
  // unconnected ones.
  neighborOf("pinned")->close();  // unconnected, still pinned
  addHints(2, "old");
  advance(12000);         // past the lifetime, before the ageing timer's first pass
  // 1 pinned, 2 old and 16 fresh make 19, one short of the twenty at which random removal starts,
  // so only age can remove a record here.
  addHints(16, "fresh");  // 19 unconnected records, 3 of them old
  ASSERT_EQ(group->heardCount(), 19);
  // Many passes, so that a random removal happening below twenty would show as a count under 17.
  for (int pass = 0; pass < 40; ++pass) group->pruneHeard();
  EXPECT_EQ(group->heardCount(), 17) << "only the two records older than the lifetime go";
  EXPECT_NE(record("pinned"), nullptr) << "a pinned record never ages out";
  EXPECT_EQ(record("old0"), nullptr);

  // 17 left and 3 more make exactly 20, the smallest number at which random removal applies.
  addHints(3, "more");  // 20 unconnected: a quota of 2 a pass at random
  ASSERT_EQ(group->heardCount(), 20);
  for (int pass = 0; pass < 10; ++pass) group->pruneHeard();
  // Which records go is random, so the test asks only that some did, and that the pinned one was
  // not among them.
  EXPECT_LT(group->heardCount(), 20);
  EXPECT_NE(record("pinned"), nullptr);
}

TEST_F(MemberTest, BackoffDoublesOnEachFailureAndStopsAt900) {
  advance(3000);  // second 0 would read as no failure
  maker.neighbors.opensControl = false;
  // The back-off starts at 64 seconds and doubles before it is read: 128, 256, 512, then 1024 cut
  // to 900, where it stays.
  const uint32_t expected[] = {128, 256, 512, 900, 900};
  for (uint32_t backoff : expected) {
    // The clock stands still during the loop, so an explicit kAddNeighbor is tried at once even
    // while the back-off of the previous failure is still running.
    EXPECT_FALSE(group->addPeer("F", nullptr, 0, Group::kAddNeighbor));
    ASSERT_NE(record("F"), nullptr);
    EXPECT_EQ(record("F")->backoff(), backoff);
  }
  Group::Heard* heard = record("F");
  const uint32_t failedAt = heard->lastFailure();
  // The limit is inclusive: 899 seconds after the last failure is too early, 900 is enough.
  EXPECT_FALSE(heard->mayConnect(failedAt + 899));
  EXPECT_TRUE(heard->mayConnect(failedAt + 900));

  // A connection that opens resets it.
  maker.neighbors.opensControl = true;
  ASSERT_TRUE(group->addPeer("F", nullptr, 0, Group::kAddNeighbor));
  neighborOf("F")->open();
  EXPECT_EQ(heard->backoff(), 64u);
  EXPECT_TRUE(heard->hasFlag(Group::Heard::kConnected));
}

TEST_F(MemberTest, TheCloseOfAReplacedNeighbourChangesNothing) {
  ASSERT_TRUE(group->addPeer("R", nullptr, 0, Group::kAddNeighbor));
  ScriptedNeighbor* filed = neighborOf("R");
  ASSERT_NE(filed, nullptr);
  filed->open();
  ASSERT_EQ(group->neighborCount(), 1);
  user.log.clear();

  RTMFPUtil::Data* id = newData("id:R");
  // Made directly instead of by the maker, so the group never files it although it carries the
  // same peer ID as the filed neighbour.
  auto* stale = new ScriptedNeighbor(group, id, &maker.neighbors.log);
  // The group must compare the neighbour itself and not just its ID; otherwise this call would
  // unfile the live connection. Both values of the flag are tried.
  group->neighborClosed(stale, id, true);
  group->neighborClosed(stale, id, false);
  stale->release();
  id->release();
  EXPECT_EQ(neighborOf("R"), filed);
  EXPECT_EQ(group->neighborCount(), 1);
  EXPECT_EQ(record("R")->neighbor(), filed);
  // Still the starting value; a close counted as a failure would have made it 128.
  EXPECT_EQ(record("R")->backoff(), 64u);
  EXPECT_EQ(user.log, "");

  filed->close();
  EXPECT_EQ(group->neighborCount(), 0);
  EXPECT_EQ(record("R")->neighbor(), nullptr);
  EXPECT_EQ(user.log, "down ");
}

TEST_F(MemberTest, TheRingRunsClockwiseFromTheLocalAddress) {
  const char* names[] = {"a", "b", "c", "d", "e", "f"};
  for (const char* name : names) {
    ASSERT_TRUE(group->addPeer(name, nullptr, 0, Group::kAddNeighbor));
    neighborOf(name)->open();
  }
  ASSERT_EQ(group->neighborCount(), 6);
  UINT256 local;
  group->localAddress(&local);
  EXPECT_TRUE(UINT256::isEqual(local, addressOf("id:L-cert")));
  UINT256 previous;
  bool first = true;
  // Index 0 is no neighbour but the ring's start and end: next(0) gives the first entry, and a
  // result of 0 ends the walk.
  for (int32_t index = group->ring().next(0); index > 0; index = group->ring().next(index)) {
    UINT256 distance;
    // The subtraction wraps, which gives the clockwise distance even to a smaller address. On a
    // ring of 256, from 200 to 10 is 66. Comparing the addresses themselves would break the order
    // at the wrap.
    UINT256::subtract(static_cast<Neighbor*>(group->ring().objectAt(index))->address(), local, distance);
    if (!first) {
      EXPECT_TRUE(UINT256::isLessThan(previous, distance));
    }
    // Adding zero serves as a copy.
    UINT256::add(distance, UINT256(), previous);
    first = false;
  }
  EXPECT_EQ(user.log, "up up up up up up ");
}

TEST_F(MemberTest, CoverageIsTheWholeRingAloneAndTheLocalAddressWhenExact) {
  UINT256 local, half, from, to;
  group->localAddress(&local);
  // Alone, the group covers from the point opposite its address round to the one just before it.
  // On a ring of 256 with the local address 10, that is 138 to 137, which is every address.
  half.setHalf();
  UINT256::add(local, half, from);
  UINT256 one;
  one.setOne();
  UINT256::subtract(from, one, to);
  EXPECT_TRUE(UINT256::isEqual(group->coverageFrom(), from));
  EXPECT_TRUE(UINT256::isEqual(group->coverageTo(), to));

  group->setReceiveMode(Group::kReceiveExact);
  EXPECT_TRUE(UINT256::isEqual(group->coverageFrom(), local));
  EXPECT_TRUE(UINT256::isEqual(group->coverageTo(), local));
  // One notice for the change, though both ends moved.
  EXPECT_EQ(user.log, "coverage ");

  // Nearest again with one nearest-mode neighbour: the midpoints towards it.
  group->setReceiveMode(Group::kReceiveNearest);
  ASSERT_TRUE(group->addPeer("n", nullptr, 0, Group::kAddNeighbor));
  neighborOf("n")->open();
  group->updateCoverage();
  // A single neighbour is the nearest in both directions. On a ring of 256 with local 10 and
  // neighbour 50, the upper end is 10 + 40/2 = 30. Backwards the distance is 10 - 50 = 216, so the
  // lower end is 10 - 108 = 158.
  UINT256 toNeighbor, step, expectedTo, expectedFrom;
  UINT256::subtract(neighborOf("n")->address(), local, toNeighbor);
  toNeighbor.half(step);
  UINT256::add(local, step, expectedTo);
  UINT256::subtract(local, neighborOf("n")->address(), toNeighbor);
  toNeighbor.half(step);
  UINT256::subtract(local, step, expectedFrom);
  EXPECT_TRUE(UINT256::isEqual(group->coverageTo(), expectedTo));
  EXPECT_TRUE(UINT256::isEqual(group->coverageFrom(), expectedFrom));
}

TEST_F(MemberTest, AnotherOpenGroupWithTheSameIdIsNull) {
  // A different key makes no difference: groups are told apart by ID alone.
  EXPECT_EQ(openGroup("group-one", "key"), nullptr);
  EXPECT_EQ(controller->groupCount(), 1);
  RTMFPUtil::Data* id = newData("group-one");
  EXPECT_EQ(controller->findGroup(id), group);
  id->release();
  EXPECT_EQ(group->authorizationKey(), nullptr) << "the first group is untouched";
  EXPECT_FALSE(group->isClosed());
  EXPECT_EQ(instance->openGroup(nullptr, nullptr, &user, nullptr), nullptr);
  EXPECT_EQ(instance->openGroup("x", nullptr, nullptr, nullptr), nullptr);

  Group* second = openGroup("group-two", "key");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(textOf(second->authorizationKey()), "key");
  // Closing the instance closes both groups, each telling the user once.
  instance->close(Session::kCloseOrderly);
  EXPECT_EQ(user.log, "closed closed ");
  EXPECT_EQ(controller->groupCount(), 0);
  EXPECT_EQ(openGroup("group-three"), nullptr) << "refused while closing";
}

TEST_F(MemberTest, GroupsCloseTheirNeighboursAndAreUnfiled) {
  ASSERT_TRUE(group->addPeer("a", nullptr, 0, Group::kAddNeighbor));
  neighborOf("a")->open();
  // Left unopened, so that closing the group is tested on a connecting neighbour as well as a
  // connected one.
  ASSERT_TRUE(group->addPeer("b", nullptr, 0, Group::kAddNeighbor));
  ScriptedNeighbor* a = neighborOf("a");
  ScriptedNeighbor* b = neighborOf("b");
  // The group drops its references when it closes; without these the checks of closed below would
  // read freed objects.
  a->retain();
  b->retain();
  group->retain();  // the controller lets go of it
  group->close();
  EXPECT_TRUE(a->closed);
  EXPECT_TRUE(b->closed);
  EXPECT_EQ(controller->groupCount(), 0);
  EXPECT_FALSE(group->addPeer("c", nullptr, 0, Group::kAddNeighbor)) << "a closed group refuses";
  group->release();
  a->release();
  b->release();
}

// Counts the calls of end(), the one sign that the default handler turned a stream away.
class CountingStream : public IGroupStream {
 public:
  void end() override { ++ends; }
  int32_t ends = 0;
};

TEST_F(MemberTest, TheUserInterfaceDefaults) {
  IGroupAPIAdapter defaults;
  // One byte over the limit, so that the refused length of 16385 still lies within the buffer.
  std::vector<uint8_t> posting(IGroupAPIAdapter::kMaxPostingLength + 1, 0x55);
  EXPECT_TRUE(defaults.onPosting(group, nullptr, posting.data(), 16384));
  EXPECT_FALSE(defaults.onPosting(group, nullptr, posting.data(), 16385));
  EXPECT_TRUE(defaults.onObjectFetchSent(group, nullptr, 7));
  EXPECT_TRUE(defaults.onObjectFetched(group, nullptr, 7, posting.data(), 1));
  EXPECT_FALSE(defaults.onFillinRequest(nullptr, nullptr, 1));
  CountingStream stream;
  defaults.onStreamOpened(group, nullptr, &stream);
  EXPECT_EQ(stream.ends, 1) << "an unwanted stream is ended";
  // A request for an object held goes to the user, whose default denies it;
  // one no longer pending is ignored.
  RTMFPUtil::Data* id = newData("id:asker");
  auto* asker = new Neighbor(group, id);
  id->release();
  auto* request = new SwarmRequest(asker, 7);
  defaults.onObjectRequested(group, nullptr, 7, request);
  EXPECT_FALSE(request->isAnswered()) << "not pending";
  // Puts 7 within the have set and leaves 70 outside it, so the two requests below take different
  // paths: the first reaches the user, the second is refused by the group.
  group->setHave(5, 9, true);
  group->requestArrived(request);
  EXPECT_TRUE(request->isAnswered()) << "the default denied it";
  EXPECT_EQ(group->pendingRequestCount(), 0);
  auto* unheld = new SwarmRequest(asker, 70);
  group->requestArrived(unheld);
  EXPECT_TRUE(unheld->isAnswered()) << "refused: not in the have set";
  unheld->release();
  request->release();
  // An object nobody asked for is dropped without a word to the user.
  const uint8_t object[] = {Neighbor::kObject, 0x05, 'x'};
  asker->onReplicationMessage(object, sizeof object);
  const uint8_t refused[] = {Neighbor::kObjectRefused, 0x05};
  asker->onReplicationMessage(refused, sizeof refused);
  EXPECT_EQ(user.log, "");
  asker->close();
  asker->release();
}

TEST_F(MemberTest, HaveAndWantExcludeEachOtherAndRarityIsCountedOnlyWhenRarestFirst) {
  // Ranges include both ends. Having 4 to 6 takes those out of the wanted 1 to 10, and wanting 5
  // again takes it out of the have set, leaving 4 there.
  group->setWant(1, 10, true);
  group->setHave(4, 6, true);
  EXPECT_FALSE(group->wantSet().containsIndex(5)) << "had, so no longer wanted";
  EXPECT_TRUE(group->wantSet().containsIndex(3));
  group->setWant(5, 5, true);
  EXPECT_FALSE(group->haveSet().containsIndex(5)) << "wanted, so no longer offered";
  EXPECT_TRUE(group->haveSet().containsIndex(4));

  ASSERT_TRUE(group->addPeer("a", nullptr, 0, Group::kAddNeighbor));
  ScriptedNeighbor* a = neighborOf("a");
  a->open();
  // The second number counts the indexes after the first: 1 and 4 mean 1 to 5, and 20 and 0 below
  // mean 20 alone.
  const uint8_t haveOneToFive[] = {Neighbor::kHaveAdd, 1, 4};
  a->onReplicationMessage(haveOneToFive, sizeof haveOneToFive);
  auto rangesCounted = [&] { return group->rarity().ranges().count(); };
  group->updateRarity();
  EXPECT_EQ(rangesCounted(), 0) << "lowestFirst counts nothing";
  // Switching the strategy counts at once, without a call of updateRarity(), and starts the 10
  // seconds measured below.
  group->setReplicationStrategy(Group::kRarestFirst);
  EXPECT_EQ(rangesCounted(), 1);
  const uint8_t haveTwenty[] = {Neighbor::kHaveAdd, 20, 0};
  a->onReplicationMessage(haveTwenty, sizeof haveTwenty);
  advance(9000);
  group->updateRarity();
  EXPECT_EQ(rangesCounted(), 1) << "counted again only after 10 seconds";
  advance(1000);
  group->updateRarity();
  // 20 does not adjoin 1 to 5, so it forms a range of its own.
  EXPECT_EQ(rangesCounted(), 2);
}

TEST_F(MemberTest, StatisticsSumEachFlowOverTheNeighbours) {
  ASSERT_TRUE(group->addPeer("a", nullptr, 0, Group::kAddNeighbor));
  ASSERT_TRUE(group->addPeer("b", nullptr, 0, Group::kAddNeighbor));
  // Each flow gets its own value and the neighbours differ by a factor of 100, so a swapped flow
  // or a skipped neighbour changes a sum: flow 3 must give 3 + 300 = 303. Neither neighbour has
  // been opened, yet both count.
  for (int32_t i = 0; i < kNeighborFlowRateCount; ++i) {
    neighborOf("a")->rates[i] = i;
    neighborOf("b")->rates[i] = 100 * i;
  }
  double sums[kNeighborFlowRateCount];
  group->statistics(sums);
  for (int32_t i = 0; i < kNeighborFlowRateCount; ++i) EXPECT_EQ(sums[i], 101.0 * i);
}

}  // namespace
}  // namespace RTMFP::test
