// Ranges, index sets, counted index sets and bit vectors: the merge and cut
// cases, the top of the 64-bit range, coverage counts, random operations
// against a std::set and a count array, and the last byte's mask.
#include "net/p2p/transport/util/IndexSet.h"

#include <random>
#include <set>
#include <vector>

#include "net/p2p/transport/util/BitVector.h"
#include "net/p2p/transport/util/CountedIndexSet.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFPUtil::test {
namespace {

using IndexSetTest = UtilTest;

// Range ends are inclusive, so a range can end at this index, and end + 1 then wraps to 0. Several
// cases below sit here for that reason.
constexpr uint64_t kTop = UINT64_MAX;

// A plain copy of a range with both ends included. The count stays 0 for sets that do not count,
// so {start, end} is enough in their expected lists.
struct Span {
  uint64_t start, end;
  int32_t count = 0;
  bool operator==(const Span& o) const { return start == o.start && end == o.end && count == o.count; }
};
// googletest prints spans through this operator when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Span& s) {
  return out << s.start << "-" << s.end << "(" << s.count << ")";
}

// The walk takes a plain function and a context pointer, so the lambda captures nothing and
// reaches the vector through the context. Returning true keeps the walk going.
std::vector<Span> spansOf(const IndexSet& set) {
  std::vector<Span> spans;
  set.forEachRange(
      [](uint64_t start, uint64_t end, void* context) {
        static_cast<std::vector<Span>*>(context)->push_back({start, end});
        return true;
      },
      &spans);
  return spans;
}

// List positions start above 0: next(0) gives the first, and a result of 0 or less ends the walk.
std::vector<Span> countedSpansOf(const List& list) {
  std::vector<Span> spans;
  for (int32_t i = list.next(0); i > 0; i = list.next(i)) {
    auto* r = static_cast<CountedRange*>(list.objectAt(i));
    spans.push_back({r->start(), r->end(), r->count()});
  }
  return spans;
}

// Ascending, disjoint and not touching.
void expectSetInvariant(const IndexSet& set) {
  // Touching ranges count as an error too: 1-3 followed by 4-6 fails, because 4 is not greater
  // than 3 + 1 and the two should have been joined into 1-6.
  const std::vector<Span> spans = spansOf(set);
  for (size_t i = 0; i < spans.size(); ++i) {
    ASSERT_LE(spans[i].start, spans[i].end);
    if (i) {
      ASSERT_GT(spans[i].start, spans[i - 1].end + 1) << "ranges " << i - 1 << " and " << i;
    }
  }
}

// intersects needs a shared index, and touches also accepts direct neighbours. For 10-20, a range
// from 20 does both, one from 21 only touches, and one from 22 does neither.
TEST_F(IndexSetTest, RangeOperations) {
  Range r(10, 20);
  EXPECT_TRUE(r.intersects(20, 30));
  EXPECT_FALSE(r.intersects(21, 30));
  EXPECT_TRUE(r.touches(21, 30));
  EXPECT_FALSE(r.touches(22, 30));
  EXPECT_FALSE(r.touches(30, 21)) << "no range";
  EXPECT_TRUE(r.contains(10, 20));
  EXPECT_FALSE(r.contains(9, 20));
  // A failed intersection must leave the range as it was, so the start is still 10.
  EXPECT_FALSE(r.intersectWith(30, 40));
  EXPECT_EQ(r.start(), 10u);
  EXPECT_TRUE(r.intersectWith(15, 40));
  EXPECT_EQ(r.start(), 15u);
  EXPECT_EQ(r.end(), 20u);
  // The range is 15-20 here. Its union with 30-31 is one range from 15 to 31, although 21 to 29
  // belonged to neither.
  EXPECT_TRUE(r.unionWith(30, 31));
  EXPECT_EQ(r.end(), 31u) << "the gap is covered";
  EXPECT_FALSE(r.unionWith(nullptr));
  Range top(kTop, kTop), bottom(0, 0);
  EXPECT_TRUE(top.touches(kTop - 1, kTop - 1));
  // kTop + 1 wraps to 0, so a careless neighbour test would call the two ends of the number line
  // adjacent.
  EXPECT_FALSE(top.touches(0, 0));
  EXPECT_TRUE(bottom.touches(1, 1));
}

TEST_F(IndexSetTest, AdditionsAndRemovals) {
  struct Op {
    bool add;
    uint64_t start, end;
  };
  // The operations run in order on an empty set, and the expected list is what remains. In "trim
  // both ends", removing 8-22 from 1-10 and 20-30 cuts both ranges and leaves 1-7 and 23-30. In
  // "the top index" the two pairs join into four indexes, and removing kTop leaves three.
  struct Case {
    const char* name;
    std::vector<Op> ops;
    std::vector<Span> expected;
  } const cases[] = {
      {"5, 7, 6 merge", {{true, 5, 5}, {true, 7, 7}, {true, 6, 6}}, {{5, 7}}},
      {"cut in the middle", {{true, 1, 10}, {false, 4, 6}}, {{1, 3}, {7, 10}}},
      {"cut everything", {{true, 1, 10}, {false, 4, 6}, {false, 0, 100}}, {}},
      {"adjacent ranges join", {{true, 1, 3}, {true, 4, 6}}, {{1, 6}}},
      {"one range swallows three", {{true, 1, 1}, {true, 3, 3}, {true, 5, 5}, {true, 0, 6}}, {{0, 6}}},
      {"front insertion", {{true, 10, 12}, {true, 1, 2}}, {{1, 2}, {10, 12}}},
      {"middle insertion", {{true, 1, 2}, {true, 10, 12}, {true, 5, 6}}, {{1, 2}, {5, 6}, {10, 12}}},
      {"trim both ends", {{true, 1, 10}, {true, 20, 30}, {false, 8, 22}}, {{1, 7}, {23, 30}}},
      {"no range does nothing", {{true, 1, 10}, {true, 30, 20}, {false, 9, 2}}, {{1, 10}}},
      {"the top index",
       {{true, kTop - 1, kTop}, {true, kTop - 3, kTop - 2}, {false, kTop, kTop}},
       {{kTop - 3, kTop - 1}}},
  };
  for (const Case& c : cases) {
    IndexSet set;
    // Ranges given backwards go through the same calls and must change nothing.
    for (const Op& op : c.ops) op.add ? set.addRange(op.start, op.end) : set.removeRange(op.start, op.end);
    EXPECT_EQ(spansOf(set), c.expected) << c.name;
  }
}

TEST_F(IndexSetTest, CountsComplementsAndIntersections) {
  IndexSet set;
  set.addRange(0, 9);
  set.addRange(20, 29);
  EXPECT_EQ(set.indexCount(), 20u);
  EXPECT_EQ(set.firstIndex(), 0u);
  EXPECT_EQ(set.lastIndex(), 29u);
  EXPECT_TRUE(set.containsIndex(25));
  EXPECT_FALSE(set.containsIndex(15));

  IndexSet empty, full;
  // An empty set answers 0 for both ends, as does a set holding only index 0, so these calls
  // cannot tell whether a set is empty.
  EXPECT_EQ(empty.firstIndex(), 0u);
  EXPECT_EQ(empty.lastIndex(), 0u);
  full.addComplementOf(&empty);
  // The full range has 2^64 indexes, one more than 64 bits can hold, so the count stops at kTop.
  EXPECT_EQ(full.indexCount(), kTop);
  EXPECT_EQ(spansOf(full), (std::vector<Span>{{0, kTop}}));

  IndexSet gaps;
  gaps.addComplementOf(&set);
  // The complement covers the gap 10-19 and everything from 30 to the top. Nothing stands before
  // 0, because the set starts there.
  EXPECT_EQ(spansOf(gaps), (std::vector<Span>{{10, 19}, {30, kTop}}));

  IndexSet narrowed;
  narrowed.addRange(1, 10);
  IndexSet other;
  other.addRange(5, 15);
  narrowed.intersectWith(&other);
  EXPECT_EQ(spansOf(narrowed), (std::vector<Span>{{5, 10}}));

  // A set given to itself is changed while it is also the source. Adding must leave the two ranges
  // alone, and removing must reach both and empty the set.
  set.addIndexSet(&set);
  EXPECT_EQ(set.rangeCount(), 2);
  set.removeIndexSet(&set);
  EXPECT_TRUE(set.isEmpty());
}

TEST_F(IndexSetTest, WalksStopWhenAskedAndAtTheTop) {
  IndexSet set;
  // The higher range is added first, yet the walk has to go in ascending order.
  set.addRange(kTop - 2, kTop);
  set.addRange(3, 4);
  std::vector<uint64_t> seen;
  set.forEachIndex(
      [](uint64_t index, void* context) {
        static_cast<std::vector<uint64_t>*>(context)->push_back(index);
        return true;
      },
      &seen);
  // After kTop the index would wrap to 0, so the walk must end by noticing the top and not by
  // passing it.
  EXPECT_EQ(seen, (std::vector<uint64_t>{3, 4, kTop - 2, kTop - 1, kTop}));
  seen.clear();
  set.forEachIndex(
      [](uint64_t index, void* context) {
        static_cast<std::vector<uint64_t>*>(context)->push_back(index);
        // The callback stores the index before it returns false, so 4 is still seen and the walk
        // stops there, inside the set and before the second range.
        return index < 4;
      },
      &seen);
  EXPECT_EQ(seen, (std::vector<uint64_t>{3, 4}));
  // A null callback is accepted and does nothing.
  set.forEachIndex(nullptr, nullptr);
  set.forEachRange(nullptr, nullptr);
}

TEST_F(IndexSetTest, RandomOperationsMatchStdSet) {
  std::mt19937 rng(4409);
  IndexSet set;
  std::set<uint64_t> model;
  for (int step = 0; step < 5000; ++step) {
    // Starts below 200 and lengths up to 8 keep the ranges crowded, so that joins, splits and
    // overlaps happen often.
    const uint64_t start = rng() % 200;
    const uint64_t end = start + rng() % 8;
    switch (rng() % 5) {
      case 0:
      case 1:
        set.addRange(start, end);
        for (uint64_t i = start; i <= end; ++i) model.insert(i);
        break;
      case 2:
        set.removeRange(start, end);
        for (uint64_t i = start; i <= end; ++i) model.erase(i);
        break;
      case 3: {
        IndexSet other;
        // The window reaches 40 past the end, so that an intersection does not empty the set
        // nearly every time. The model drops whatever lies outside the same window.
        other.addRange(start, end + 40);
        set.intersectWith(&other);
        for (auto it = model.begin(); it != model.end();) {
          it = (*it < start || *it > end + 40) ? model.erase(it) : std::next(it);
        }
        break;
      }
      default:
        ASSERT_EQ(set.containsIndex(start), model.count(start) == 1);
    }
    // Checked after every step, so a failure points at the operation that caused it. The wrapper
    // is needed because a failed ASSERT_ inside the helper returns only from the helper.
    ASSERT_NO_FATAL_FAILURE(expectSetInvariant(set));
    ASSERT_EQ(set.indexCount(), model.size());
  }
}

TEST_F(IndexSetTest, CountedRanges) {
  CountedIndexSet counted;
  counted.addCountedRange(1, 10);
  counted.addCountedRange(5, 15);
  // The overlap 5-10 belongs to both ranges and gets count 2, while the parts on either side keep
  // 1.
  EXPECT_EQ(countedSpansOf(counted.ranges()), (std::vector<Span>{{1, 4, 1}, {5, 10, 2}, {11, 15, 1}}));

  // The output covers exactly the wanted indexes, split where the count changes, with 0 where
  // nothing was counted. In the first case 0-2 splits into 0 with count 0 and 1-2 with count 1,
  // and 12-20 splits after 15, where the counted range ends.
  struct Case {
    std::vector<Span> counted;  // ranges added, in order
    std::vector<Span> wanted;   // the index set
    std::vector<Span> expected;
  } const cases[] = {
      {{{1, 10}, {5, 15}}, {{0, 2}, {12, 20}}, {{0, 0, 0}, {1, 2, 1}, {12, 15, 1}, {16, 20, 0}}},
      {{{10, 20}}, {{1, 2}, {15, 16}}, {{1, 2, 0}, {15, 16, 1}}},
      {{{10, 20}}, {{12, 13}, {15, 16}}, {{12, 13, 1}, {15, 16, 1}}},
      {{{5, 6}, {8, 9}}, {{0, 12}}, {{0, 4, 0}, {5, 6, 1}, {7, 7, 0}, {8, 9, 1}, {10, 12, 0}}},
      {{{kTop - 5, kTop}}, {{kTop - 9, kTop}}, {{kTop - 9, kTop - 6, 0}, {kTop - 5, kTop, 1}}},
  };
  for (const Case& c : cases) {
    CountedIndexSet set;
    for (const Span& s : c.counted) set.addCountedRange(s.start, s.end);
    IndexSet wanted;
    for (const Span& s : c.wanted) wanted.addRange(s.start, s.end);
    // The list retains and releases the ranges it holds through these two functions.
    List output(retainObject, releaseObject);
    set.countsForIndexSet(&wanted, &output);
    EXPECT_EQ(countedSpansOf(output), c.expected) << c.expected.size();
  }

  // A counted range ending at the top is counted once, nothing after it.
  CountedIndexSet top;
  top.addCountedRange(kTop - 1, kTop);
  top.addCountedRange(kTop - 3, kTop);
  EXPECT_EQ(countedSpansOf(top.ranges()), (std::vector<Span>{{kTop - 3, kTop - 2, 1}, {kTop - 1, kTop, 2}}));
}

TEST_F(IndexSetTest, RandomCountedRangesMatchACountArray) {
  std::mt19937 rng(5503);
  for (int round = 0; round < 200; ++round) {
    CountedIndexSet set;
    // One counter per index from 0 to 63. Ends are cut to 63 so that the model never goes out of
    // bounds.
    std::vector<int> model(64, 0);
    const int additions = 1 + int(rng() % 12);
    for (int a = 0; a < additions; ++a) {
      const uint64_t start = rng() % 60;
      const uint64_t end = start + rng() % 10;
      set.addCountedRange(start, std::min<uint64_t>(end, 63));
      for (uint64_t i = start; i <= std::min<uint64_t>(end, 63); ++i) ++model[i];
    }
    std::vector<int> counts(64, 0);
    uint64_t previousEnd = 0;
    // The first range may start at 0, which is not above the initial previousEnd, so it is exempt
    // from the overlap check.
    bool first = true;
    for (const Span& s : countedSpansOf(set.ranges())) {
      ASSERT_TRUE(first || s.start > previousEnd) << "overlap";
      // Indexes that were never counted have no range at all here. The zeros in counts are simply
      // the places no range filled.
      ASSERT_GE(s.count, 1);
      for (uint64_t i = s.start; i <= s.end; ++i) counts[i] = s.count;
      previousEnd = s.end;
      first = false;
    }
    ASSERT_EQ(counts, model) << "round " << round;

    // Coverage of a random index set: exact cover, counts from the model.
    IndexSet wanted;
    for (int k = 0; k < 4; ++k) {
      const uint64_t start = rng() % 64;
      wanted.addRange(start, std::min<uint64_t>(start + rng() % 12, 63));
    }
    List output(retainObject, releaseObject);
    set.countsForIndexSet(&wanted, &output);
    uint64_t covered = 0;
    for (const Span& s : countedSpansOf(output)) {
      for (uint64_t i = s.start; i <= s.end; ++i) {
        ASSERT_TRUE(wanted.containsIndex(i));
        ASSERT_EQ(s.count, model[i]) << "index " << i;
        ++covered;
      }
    }
    // Each span index was found in wanted above. This total catches an index that was left out.
    ASSERT_EQ(covered, wanted.indexCount());
  }
}

// Bits are numbered from the lowest bit of the first byte, so bit 8 is 0x01 in the second byte.
// With 9 bits, index 9 is outside: setting it is refused and reading it gives 0.
TEST_F(IndexSetTest, BitVectors) {
  BitVector bits(9);
  EXPECT_EQ(bits.byteLength(), 2u);
  for (uint32_t i = 0; i < 9; ++i) EXPECT_TRUE(bits.setBit(true, i));
  EXPECT_FALSE(bits.setBit(true, 9));
  EXPECT_EQ(bits.bit(9), 0);
  EXPECT_EQ(bits.bytes()[1], 0x01);
  // Cutting to 3 bits must clear the rest of the byte, which turns 0xFF into 0x07. Otherwise the
  // old bits would reappear when the vector grows to 20 bits.
  EXPECT_TRUE(bits.setBitCount(3));
  EXPECT_EQ(bits.byteLength(), 1u);
  EXPECT_EQ(bits.bytes()[0], 0x07);
  EXPECT_TRUE(bits.setBitCount(20));
  EXPECT_EQ(bits.bit(5), 0) << "bits past a cut come back as 0";
  EXPECT_EQ(bits.bytes()[2], 0);
  EXPECT_TRUE(bits.setBit(false, 1));
  // Clearing bit 1 of 0x07 leaves 0x05.
  EXPECT_EQ(bits.bytes()[0], 0x05);

  const uint8_t source[] = {0xA5, 0x3C};
  BitVector copied(source, 2);
  EXPECT_EQ(copied.bitCount(), 16u);
  // 0xA5 is 10100101 in binary; read from the low end, it starts with 1 and then 0.
  EXPECT_EQ(copied.bit(0), 1);
  EXPECT_EQ(copied.bit(1), 0);
  // The refused call keeps the 16 bits already there.
  EXPECT_FALSE(copied.setBytes(nullptr, 1));
  EXPECT_EQ(copied.bitCount(), 16u);
  EXPECT_TRUE(copied.setBitCount(0));
  EXPECT_EQ(copied.byteLength(), 0u);
  // The byte count rounds up, but 8 bits fill one byte exactly and must not ask for a second.
  EXPECT_EQ(bytesForBits(8), 1u);
  EXPECT_EQ(bytesForBits(0), 0u);
}

}  // namespace
}  // namespace RTMFPUtil::test
