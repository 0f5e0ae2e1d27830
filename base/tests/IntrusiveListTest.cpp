// IntrusiveList: seeded random pushes and removals against a std::deque
// model, with the links checked in both directions after every step; two
// lists through two links of the same items; the iteration's step rule.
#include "base/IntrusiveList.h"

#include <algorithm>
#include <deque>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace base::test {
namespace {

struct Item {
  int id = 0;
  ListLink<Item> link;
  ListLink<Item> other;
};

using List = IntrusiveList<Item, &Item::link>;
using OtherList = IntrusiveList<Item, &Item::other>;

// The list holds exactly the model's items in order, linked both ways, and
// contains() agrees for every item.
template <class L>
void expectMatches(const L& list, const std::deque<Item*>& model, std::vector<Item>& items) {
  std::vector<Item*> forward;
  for (Item* item : list) forward.push_back(item);
  ASSERT_EQ(forward, std::vector<Item*>(model.begin(), model.end()));
  std::vector<Item*> backward;
  for (Item* item = list.last(); item; item = L::prev(item)) backward.push_back(item);
  std::reverse(backward.begin(), backward.end());
  EXPECT_EQ(backward, forward);
  EXPECT_EQ(list.empty(), model.empty());
  EXPECT_EQ(list.first(), model.empty() ? nullptr : model.front());
  for (Item& item : items) {
    const bool listed = std::find(model.begin(), model.end(), &item) != model.end();
    EXPECT_EQ(list.contains(&item), listed) << item.id;
  }
}

TEST(IntrusiveListTest, RandomOperationsMatchAModel) {
  std::vector<Item> items(16);
  for (int i = 0; i < 16; ++i) items[i].id = i;
  List list;
  std::deque<Item*> model;
  std::mt19937 random(20241215);
  for (int step = 0; step < 2000; ++step) {
    Item* item = &items[random() % items.size()];
    const auto at = std::find(model.begin(), model.end(), item);
    if (at != model.end()) {
      if (random() % 4 == 0) {
        EXPECT_EQ(list.popFront(), model.front());
        model.pop_front();
      } else {
        list.remove(item);
        model.erase(at);
        EXPECT_EQ(item->link.next, nullptr);
        EXPECT_EQ(item->link.prev, nullptr);
      }
    } else if (random() % 2 == 0) {
      list.pushFront(item);
      model.push_front(item);
    } else {
      list.pushBack(item);
      model.push_back(item);
    }
    ASSERT_NO_FATAL_FAILURE(expectMatches(list, model, items)) << "step " << step;
  }
}

TEST(IntrusiveListTest, TwoLinksKeepTwoIndependentLists) {
  std::vector<Item> items(4);
  List list;
  OtherList other;
  for (Item& item : items) list.pushBack(&item);
  other.pushFront(&items[1]);
  other.pushFront(&items[3]);
  list.remove(&items[1]);
  expectMatches(list, {&items[0], &items[2], &items[3]}, items);
  expectMatches(other, {&items[3], &items[1]}, items);
  EXPECT_EQ(other.popFront(), &items[3]);
  EXPECT_EQ(other.popFront(), &items[1]);
  EXPECT_EQ(other.popFront(), nullptr);
  // Forgetting leaves the items untouched (their memory may be gone).
  list.forget();
  EXPECT_TRUE(list.empty());
  EXPECT_EQ(items[0].link.next, &items[2]);
}

TEST(IntrusiveListTest, IterationStepsAfterTheBodySoItMayUnlinkOthers) {
  std::vector<Item> items(5);
  List list;
  for (Item& item : items) list.pushBack(&item);
  std::vector<Item*> seen;
  for (Item* item : list) {
    seen.push_back(item);
    if (item == &items[1]) list.remove(&items[2]);  // the next one: skipped
    if (item == &items[3]) list.remove(&items[0]);  // behind: no effect on the walk
  }
  EXPECT_EQ(seen, (std::vector<Item*>{&items[0], &items[1], &items[3], &items[4]}));
  expectMatches(list, {&items[1], &items[3], &items[4]}, items);
}

}  // namespace
}  // namespace base::test
