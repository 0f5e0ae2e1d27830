// The walk lists: removal of the current and the next entry during walks,
// compaction once the last walk ends, and the display-list cursor.
#include <gtest/gtest.h>

#include <vector>

#include "gc/tests/GCFixture.h"
#include "player/display/TimelineLists.h"

namespace player::test {
namespace {

class TimelineListsTest : public gc::test::GCTest {
 protected:
  TimelineListsTest() { mode = gc::kGCModeIncremental; }
};

std::vector<ListedScriptThread*> walk(NewScriptThreadList& list) {
  std::vector<ListedScriptThread*> seen;
  NewScriptThreadListIterator it(&list);
  while (ListedScriptThread* t = it.next()) seen.push_back(t);
  return seen;
}

TEST_F(TimelineListsTest, RemovalDuringBackwardWalk) {
  NewScriptThreadList list(gc);
  ListedScriptThread threads[6];
  for (ListedScriptThread& t : threads) list.add(&t);
  EXPECT_EQ(threads[3].listIndex, 3);
  {
    NewScriptThreadListIterator it(&list);
    EXPECT_EQ(it.next(), &threads[5]);
    list.remove(&threads[5]);  // the current entry
    list.remove(&threads[4]);  // the next entry
    EXPECT_EQ(it.next(), &threads[3]);
    {
      NewScriptThreadListIterator inner(&list);  // ends while the outer walk runs: no compaction
    }
    EXPECT_EQ(list.length(), 6u);
    EXPECT_EQ(list.at(4), nullptr);
    EXPECT_EQ(it.next(), &threads[2]);
    EXPECT_EQ(it.next(), &threads[1]);
    EXPECT_EQ(it.next(), &threads[0]);
    EXPECT_EQ(it.next(), nullptr);
  }
  EXPECT_EQ(list.length(), 4u);  // 2 holes in 6 compact once the last walk ends
  EXPECT_EQ(threads[5].listIndex, 0);
  EXPECT_EQ(walk(list),
            (std::vector<ListedScriptThread*>{&threads[3], &threads[2], &threads[1], &threads[0]}));
}

TEST_F(TimelineListsTest, CompactionThreshold) {
  struct Case {
    int holes;
    uint32_t lengthAfter;
  };
  for (const Case& c : {Case{3, 7}, Case{2, 10}}) {
    NewScriptThreadList list(gc);
    ListedScriptThread threads[10];
    for (ListedScriptThread& t : threads) list.add(&t);
    for (int i = 0; i < c.holes; ++i) list.remove(&threads[2 + 2 * i]);
    walk(list);
    EXPECT_EQ(list.length(), c.lengthAfter) << c.holes;
    EXPECT_EQ(list.count(), uint32_t(10 - c.holes));
    if (c.holes == 3) {
      EXPECT_EQ(threads[9].listIndex, 6);  // indexes follow the moved entries
      EXPECT_EQ(list.at(6), &threads[9]);
    }
  }
}

TEST_F(TimelineListsTest, IndexZeroIsNeverRemoved) {
  NewScriptThreadList list(gc);
  ListedScriptThread first, second, stranger;
  list.add(&first);
  list.add(&second);
  list.remove(&first);
  EXPECT_EQ(list.at(0), &first);
  EXPECT_EQ(list.count(), 2u);
  stranger.listIndex = 1;  // claims a position it does not hold
  list.remove(&stranger);
  EXPECT_EQ(list.at(1), &second);
  list.clear();
  EXPECT_EQ(list.length(), 0u);
  EXPECT_EQ(list.count(), 0u);
}

TEST_F(TimelineListsTest, GrowthFollowsTheListRule) {
  NewScriptThreadList list(gc);
  std::vector<ListedScriptThread> threads(200);
  for (ListedScriptThread& t : threads) list.add(&t);
  EXPECT_EQ(list.length(), 200u);
  EXPECT_EQ(threads[199].listIndex, 199);
}

TEST_F(TimelineListsTest, ElementRemovalMovesIterators) {
  ScriptThreadList list;
  ListedScriptThread a, b, c;
  list.add(&c);
  list.add(&b);
  list.add(&a);  // order a, b, c
  ScriptThreadListIterator first(&list);
  ScriptThreadListIterator second(&list);
  EXPECT_EQ(first.next(), &a);  // first stands on b
  list.remove(&b);              // the element first stands on
  EXPECT_EQ(first.next(), &c);
  EXPECT_EQ(first.next(), nullptr);
  list.remove(&a);  // second still stands on a
  EXPECT_EQ(second.next(), &c);
  EXPECT_EQ(second.next(), nullptr);
}

TEST_F(TimelineListsTest, DisplayListCursor) {
  DisplayListManager manager(gc);
  auto* one = reinterpret_cast<DisplayList*>(0x1000);
  auto* two = reinterpret_cast<DisplayList*>(0x2000);
  auto* three = reinterpret_cast<DisplayList*>(0x3000);
  manager.add(one);
  manager.add(two);
  manager.add(three);
  DisplayListManager::Cursor* cursor = manager.beginIteration();
  EXPECT_EQ(listCursorNext(cursor), three);
  manager.remove(two);  // resets the walk
  EXPECT_EQ(listCursorNext(cursor), nullptr);
  cursor = manager.beginIteration();
  EXPECT_EQ(listCursorNext(cursor), three);
  EXPECT_EQ(listCursorNext(cursor), one);
  EXPECT_EQ(listCursorNext(cursor), nullptr);
  manager.remove(three);  // the head
  cursor = manager.beginIteration();
  EXPECT_EQ(listCursorNext(cursor), one);
  manager.add(two);
  EXPECT_EQ(listCursorNext(cursor), nullptr);
  manager.clear();
}

}  // namespace
}  // namespace player::test
