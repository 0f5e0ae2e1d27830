// The sorted map of branch-target states: appends in ascending order,
// sorted insertion between keys, replacement of a key's state, removal.
#include <gtest/gtest.h>

#include "vm/abc/verifier/FrameState.h"

namespace velmora::test {
namespace {

std::vector<int64_t> keysOf(const FrameStateMap& map) {
  std::vector<int64_t> keys;
  for (uint32_t i = 0; i < map.size(); ++i) keys.push_back(map.keyAt(i));
  return keys;
}

TEST(FrameStateMapTest, KeepsKeysSortedAndValuesAligned) {
  FrameState s0(1, 0), s1(1, 1), s2(1, 2), s3(1, 3);
  FrameStateMap map;
  EXPECT_EQ(map.find(7), ~0);
  EXPECT_EQ(map.put(2, &s0), nullptr);
  EXPECT_EQ(map.put(9, &s1), nullptr);
  EXPECT_EQ(map.put(5, &s2), nullptr);  // between the two
  EXPECT_EQ(keysOf(map), (std::vector<int64_t>{2, 5, 9}));
  EXPECT_EQ(map.valueAt(1), &s2);
  EXPECT_EQ(map.find(9), 2);
  EXPECT_EQ(map.find(6), ~2);
  // An existing key's state is replaced and the old one handed back.
  EXPECT_EQ(map.put(5, &s3), &s2);
  EXPECT_EQ(map.valueAt(1), &s3);
  EXPECT_EQ(map.removeAt(0), &s0);
  EXPECT_EQ(keysOf(map), (std::vector<int64_t>{5, 9}));
  EXPECT_EQ(map.valueAt(0), &s3);
  EXPECT_EQ(map.valueAt(1), &s1);
}

TEST(FrameStateMapTest, CopyTakesDepthsWithBaseAndValues) {
  FrameState from(3, 4), to(3, 8);
  from.scopeDepth = 1, from.stackDepth = 2, from.withBase = 0;
  from.value(2).notNull = true;
  to.copyFrom(from);
  EXPECT_EQ(to.scopeDepth, 1);
  EXPECT_EQ(to.stackDepth, 2);
  EXPECT_EQ(to.withBase, 0);
  EXPECT_TRUE(to.value(2).notNull);
  EXPECT_EQ(to.offset, 8u);
}

}  // namespace
}  // namespace velmora::test
