// The member-record orderers of a group (ring position, latency, age) and the
// counted index set the group counts holders with.
#include "net/p2p/groups/core/GroupOrderers.h"

#include "net/p2p/groups/core/tests/GroupFixture.h"
#include "net/p2p/transport/util/CountedIndexSet.h"

namespace RTMFP::test {
namespace {

using RTMFPUtil::UINT256;

// Walks one step per unit of delta, so the cost grows with its size; the tests pass single-digit
// deltas. The arithmetic is modulo 2^256: from 2^256 - 2, a delta of 2 gives 0. A delta of 0
// returns the base unchanged.
UINT256 offset(const UINT256& base, int64_t delta) {
  UINT256 step;
  step.setOne();
  UINT256 result = base;
  for (int64_t i = 0; i < (delta < 0 ? -delta : delta); ++i) {
    if (delta < 0) {
      UINT256::subtract(result, step, result);
    } else {
      UINT256::add(result, step, result);
    }
  }
  return result;
}

// The names of the records in the collection's order.
std::string orderOf(RTMFPUtil::IOrderer* orderer, const std::vector<Group::Heard*>& records) {
  // The orderer alone sets the sequence, so the records can be given in any order. The collection
  // and the list hold their own references, and the caller keeps its own.
  RTMFPUtil::SortedCollection sorted(orderer, false, RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  for (Group::Heard* record : records) sorted.add(record);
  RTMFPUtil::List list(RTMFPUtil::retainObject, RTMFPUtil::releaseObject);
  sorted.copyToList(&list);
  std::string names;
  // List indexes start at 1: next(0) gives the first one, and a result of 0 or less ends the walk.
  for (int32_t index = list.next(0); index > 0; index = list.next(index)) {
    names += textOf(static_cast<Group::Heard*>(list.objectAt(index))->peerId());
  }
  return names;
}

class OrdererTest : public GroupTest {
 protected:
  // The returned pointer is borrowed: the reference from new stays in records until TearDown, so
  // tests must not release it.
  Group::Heard* record(const std::string& name, const UINT256& address, uint32_t lastHeard = 0) {
    RTMFPUtil::Data* id = newData(name);
    auto* heard = new Group::Heard(id, address, lastHeard);
    id->release();
    records.push_back(heard);
    return heard;
  }
  // The records go first because the base TearDown destroys the heap and expects nothing left in
  // it.
  void TearDown() override {
    for (Group::Heard* heard : records) heard->release();
    GroupTest::TearDown();
  }
  std::vector<Group::Heard*> records;
};

// Clockwise distances from R are r 0, b 1, c 2, d 2^255 and z 2^256 - 1, hence "rbcdz". Comparing
// the plain address values would give "cdzrb" instead, since c is 0 and d is 2^255 - 2.
TEST_F(OrdererTest, RingOrderRunsClockwiseFromTheReferenceAndWrapsAt2To256) {
  UINT256 top;
  top.setMaximum();
  const UINT256 reference = offset(top, -1);  // R = 2^256 - 2: R + 2 wraps to 0
  UINT256 half;
  half.setHalf();
  UINT256 opposite;
  UINT256::add(reference, half, opposite);
  struct Case {
    const char* name;
    UINT256 address;
  };
  const Case cases[] = {
      {"d", opposite},               // R + 2^255
      {"z", offset(reference, -1)},  // R - 1: the farthest clockwise
      {"b", offset(reference, 1)},   // 2^256 - 1
      {"r", reference},              // R itself comes first
      {"c", offset(reference, 2)},   // 0, after the wrap
  };
  std::vector<Group::Heard*> given;
  for (const Case& c : cases) given.push_back(record(c.name, c.address));
  Group::RingOrderer orderer(reference);
  EXPECT_EQ(orderOf(&orderer, given), "rbcdz");
}

// The tie at 50 ms is broken by the shorter way round the ring: f 9, m 5, n 1. Clockwise distance
// would put m, at 2^256 - 5, ahead of f, at 2^256 - 9.
TEST_F(OrdererTest, LatencyOrdersByRoundTripThenFartherFromTheReferenceFirst) {
  Group* group = openGroup("G");
  ASSERT_NE(group, nullptr);
  UINT256 reference;
  reference.setHalf();
  struct Case {
    const char* name;
    int64_t delta;  // from the reference
    uint32_t rtt;
  };
  const Case cases[] = {
      {"n", 1, 50},   // near, equally fast as f
      {"f", -9, 50},  // farther (ring distance 9): before n
      {"q", 3, 10},   // fastest
      {"s", 2, 400},  // slowest
      {"m", -5, 50},  // between n and f
  };
  std::vector<Group::Heard*> given;
  std::vector<ScriptedNeighbor*> neighbors;
  for (const Case& c : cases) {
    Group::Heard* heard = record(c.name, offset(reference, c.delta));
    RTMFPUtil::Data* id = newData(c.name);
    auto* neighbor = new ScriptedNeighbor(group, id, &maker.neighbors.log);
    id->release();
    neighbor->rtt = c.rtt;
    heard->setNeighbor(neighbor);
    // The record now keeps the neighbour alive, and the orderer reaches the round-trip time
    // through it.
    neighbor->release();
    given.push_back(heard);
  }
  Group::LatencyOrderer orderer(reference);
  EXPECT_EQ(orderOf(&orderer, given), "qfmns");
}

// Ages compare by wrapped difference: 5 - 0xFFFFFFF0 is 21 in 32 bits, so a was heard 21 ms before
// c. A plain unsigned comparison would give "cdab". The records share one address, so position
// cannot affect the result.
TEST_F(OrdererTest, LastHeardOrdersOldestFirstAcrossTheCounterWrap) {
  const UINT256 anywhere;
  const std::vector<Group::Heard*> given = {record("c", anywhere, 5), record("a", anywhere, 0xFFFFFFF0u),
                                            record("b", anywhere, 0xFFFFFFFFu), record("d", anywhere, 40)};
  Group::LastHeardOrderer orderer;
  EXPECT_EQ(orderOf(&orderer, given), "abcd");
}

// Both ends of a range are inclusive, and ranges split where the count changes: adding 5 to 14
// over 0 to 9 leaves 5 to 9 with two holders and one on either side.
TEST_F(OrdererTest, CountedRangesCountTheHoldersOfEachIndex) {
  struct Range {
    uint64_t first, last;
  };
  struct Counted {
    uint64_t first, last;
    int32_t count;
  };
  struct Case {
    std::vector<Range> added;
    std::vector<Counted> expected;
  };
  const Case cases[] = {
      {{{0, 9}, {5, 14}}, {{0, 4, 1}, {5, 9, 2}, {10, 14, 1}}},
      {{{0, 9}, {9, 0}}, {{0, 9, 1}}},  // a reversed range adds nothing
      {{{7, 3}}, {}},
  };
  for (const Case& c : cases) {
    RTMFPUtil::CountedIndexSet set;
    for (const Range& r : c.added) set.addCountedRange(r.first, r.last);
    std::vector<Counted> got;
    for (int32_t index = set.ranges().next(0); index > 0; index = set.ranges().next(index)) {
      auto* range = static_cast<RTMFPUtil::CountedRange*>(set.ranges().objectAt(index));
      got.push_back({range->start(), range->end(), range->count()});
    }
    // Stops the test on a mismatch, because the loop below indexes expected by the size of got.
    ASSERT_EQ(got.size(), c.expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].first, c.expected[i].first);
      EXPECT_EQ(got[i].last, c.expected[i].last);
      EXPECT_EQ(got[i].count, c.expected[i].count);
    }
  }
}

}  // namespace
}  // namespace RTMFP::test
