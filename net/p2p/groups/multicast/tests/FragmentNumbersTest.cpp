// Fragment numbers in wrap order: the comparisons and the set helpers on
// both sides of the wrap.
#include "net/p2p/groups/multicast/FragmentNumbers.h"

#include <gtest/gtest.h>

#include <vector>

namespace RTMFP {
namespace {

// Checks the fragment-number helpers around UINT64_MAX, after which the numbering goes on at 0.
// One test runs pairs of numbers through the comparisons; the other builds a set that lies on both
// sides of the wrap, cuts it down and reads it back through descending() after each cut.
constexpr uint64_t kTop = UINT64_MAX;

TEST(FragmentNumbersTest, ComparisonsHoldAcrossTheWrap) {
  struct Case {
    uint64_t a, b;
    bool before;
  };
  const Case cases[] = {
      {1, 2, true},        {2, 1, false},        {5, 5, false},    {kTop, 0, true},
      {kTop - 3, 4, true}, {4, kTop - 3, false}, {0, kTop, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fragmentBefore(c.a, c.b), c.before) << c.a << " " << c.b;
    EXPECT_EQ(fragmentAtOrBefore(c.a, c.b), c.before || c.a == c.b);
  }
  EXPECT_EQ(fragmentLater(kTop - 1, 3), 3u);
  // Forward from kTop - 1 to 3 is five steps (kTop, 0, 1, 2, 3). With the later number first the
  // result is 0, not a huge unsigned difference.
  EXPECT_EQ(fragmentDistance(kTop - 1, 3), 5u);
  EXPECT_EQ(fragmentDistance(3, kTop - 1), 0u);
}

std::vector<uint64_t> descending(const RTMFPUtil::IndexSet& set) {
  std::vector<uint64_t> numbers;
  forEachFragmentDescending(
      set,
      [](uint64_t index, void* context) {
        static_cast<std::vector<uint64_t>*>(context)->push_back(index);
        return true;
      },
      &numbers);
  return numbers;
}

TEST(FragmentNumbersTest, SetsAreReadAndCutInWrapOrder) {
  RTMFPUtil::IndexSet set;
  set.addRange(kTop - 2, kTop);
  set.addRange(0, 1);
  uint64_t highest = 0;
  ASSERT_TRUE(highestFragment(set, &highest));
  EXPECT_EQ(highest, 1u) << "the numbers after the wrap are the newest";
  EXPECT_EQ(descending(set), (std::vector<uint64_t>{1, 0, kTop, kTop - 1, kTop - 2}));
  // kTop - 2 and kTop - 1 go, while 0 and 1 stay although they are numerically smaller than the
  // bound.
  removeFragmentsBefore(&set, kTop);
  EXPECT_EQ(descending(set), (std::vector<uint64_t>{1, 0, kTop}));
  keepFragments(&set, 0, 0);
  EXPECT_EQ(descending(set), (std::vector<uint64_t>{0}));
  RTMFPUtil::IndexSet empty;
  EXPECT_FALSE(highestFragment(empty, &highest));
  // Away from the wrap the helpers are the plain ones.
  RTMFPUtil::IndexSet plain;
  plain.addRange(10, 20);
  // The bound itself goes too, hence 15 as the first index.
  removeFragmentsThrough(&plain, 14);
  ASSERT_TRUE(highestFragment(plain, &highest));
  EXPECT_EQ(highest, 20u);
  EXPECT_EQ(plain.firstIndex(), 15u);
}

}  // namespace
}  // namespace RTMFP
