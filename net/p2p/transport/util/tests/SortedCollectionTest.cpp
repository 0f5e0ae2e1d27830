// The sorted collections: sets replacing equal members, runs of members
// ordered equal kept in arrival order, dictionaries and sparse arrays with
// their reference counts, the safe walk, and random operations against
// std::set, std::map and a stable model of equal runs.
#include "net/p2p/transport/util/SortedCollection.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <unordered_map>
#include <vector>

#include "net/p2p/transport/util/Data.h"
#include "net/p2p/transport/util/Dictionary.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/SparseArray.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFPUtil::test {
namespace {

using SortedCollectionTest = UtilTest;

// A counted integer that logs its destruction with its value.
class Number : public Object {
 public:
  // The log is borrowed and has to outlive the number, since the destructor writes to it. A new
  // Number starts with one reference, owned by its creator.
  Number(int value, std::string* log = nullptr) : m_value(value), m_log(log) {}
  ~Number() override {
    if (m_log) *m_log += std::to_string(m_value) + ";";
  }
  int value() const { return m_value; }

 private:
  int m_value;
  std::string* m_log;
};

// The collections hand their comparison functions untyped pointers, so probe keys must be Numbers
// just like the members.
int valueOf(const void* key) { return static_cast<const Number*>(key)->value(); }
bool valueLess(const void* a, const void* b) { return valueOf(a) < valueOf(b); }
bool valueEqual(const void* a, const void* b) { return valueOf(a) == valueOf(b); }
// Members whose values share a quarter are ordered equal; only the same
// object is equal.
bool quarterLess(const void* a, const void* b) { return valueOf(a) / 4 < valueOf(b) / 4; }

// The callback is a plain function pointer and cannot capture anything, so the vector travels
// through the context argument. Returning true lets the walk go on.
std::vector<int> valuesIn(SortedCollection& collection) {
  std::vector<int> values;
  collection.forEach(
      [](Object* member, void* context) {
        static_cast<std::vector<int>*>(context)->push_back(static_cast<Number*>(member)->value());
        return true;
      },
      &values);
  return values;
}

TEST_F(SortedCollectionTest, SetHoldsAMemberOnceAndKeepsOneReference) {
  std::string log;
  auto* a = new Number(1, &log);
  {
    // The inner scope destroys the set before the last check of the log.
    Set set(addressLess, identityEqual, retainObject, releaseObject);
    EXPECT_TRUE(set.add(a));
    EXPECT_TRUE(set.add(a));
    EXPECT_EQ(set.count(), 1);
    // Gives up the creator's reference, leaving the set as sole owner. Had the second add kept an
    // extra reference, the number would outlive the set and the log would stay empty.
    a->release();
    EXPECT_EQ(log, "") << "the set holds one reference";
  }
  EXPECT_EQ(log, "1;") << "and only one";
}

TEST_F(SortedCollectionTest, EqualOrderedMembersKeepArrivalOrder) {
  // A plain collection whose ordering calls 4, 5 and 6 equal keeps all three
  // where they came, around members of other quarters.
  SortedCollection collection(quarterLess, identityEqual, retainObject, releaseObject);
  // Divided by 4 the values fall into quarters 1, 2, 1, 0, 1. Sorting by quarter puts 1 first and
  // 9 last, and between them 5, 4, 6 stand as they arrived.
  for (int v : {5, 9, 4, 1, 6}) {
    auto* n = new Number(v);
    EXPECT_TRUE(collection.add(n));
    n->release();
  }
  EXPECT_EQ(valuesIn(collection), (std::vector<int>{1, 5, 4, 6, 9}));
  EXPECT_EQ(collection.count(), 5);
}

TEST_F(SortedCollectionTest, EmptyCollectionAnswers) {
  SortedCollection collection(valueLess, valueEqual, retainObject, releaseObject);
  // The key can live on the stack because these calls use it just for comparison.
  Number key(3);
  EXPECT_FALSE(collection.removeFirst());
  EXPECT_EQ(collection.firstObject(), nullptr);
  EXPECT_FALSE(collection.remove(&key));
  EXPECT_FALSE(collection.contains(&key));
  EXPECT_EQ(collection.find(&key), nullptr);
}

TEST_F(SortedCollectionTest, RemovalsByKeyIdentityAndMatch) {
  SortedCollection collection(quarterLess, identityEqual, retainObject, releaseObject);
  std::vector<Number*> members;
  // The test keeps its own reference to each member, so the pointers in the vector stay valid
  // after a removal; they are released at the end.
  for (int v : {4, 5, 6, 7, 8}) {
    members.push_back(new Number(v));
    collection.add(members.back());
  }
  // Identity: an equal-ordered member that is a different object is not it.
  Number stranger(5);
  // The stranger has value 5 and so falls in the quarter of 4, 5, 6 and 7, but its address is not
  // in the collection.
  EXPECT_FALSE(collection.removeIdentical(&stranger));
  // This is the 6, taken from the middle of its run; its neighbours must stay linked and in order.
  EXPECT_TRUE(collection.removeIdentical(members[2]));
  EXPECT_EQ(valuesIn(collection), (std::vector<int>{4, 5, 7, 8}));
  // A match function picks among the members ordered equal to the key.
  EXPECT_TRUE(collection.removeMatching(&stranger, [](Object* member, const void*, SortedCollection*) {
    // The key selects the run and this function selects the member within it. 5 / 4 is 1, so 4, 5
    // and 7 are candidates while 8, in quarter 2, is not.
    return static_cast<Number*>(member)->value() == 7;
  }));
  EXPECT_EQ(valuesIn(collection), (std::vector<int>{4, 5, 8}));
  EXPECT_FALSE(
      collection.removeMatching(&stranger, [](Object*, const void*, SortedCollection*) { return false; }));
  // Takes the 4, the earliest arrival in the lowest quarter.
  EXPECT_TRUE(collection.removeFirst());
  EXPECT_EQ(valuesIn(collection), (std::vector<int>{5, 8}));
  for (Number* n : members) n->release();
}

TEST_F(SortedCollectionTest, ListsAndOtherCollections) {
  SortedCollection source(valueLess, valueEqual, retainObject, releaseObject);
  for (int v : {3, 1, 2}) {
    auto* n = new Number(v);
    source.add(n);
    n->release();
  }
  List list(retainObject, releaseObject);
  EXPECT_TRUE(source.copyToList(&list));
  ASSERT_EQ(list.count(), 3);
  EXPECT_EQ(static_cast<Number*>(list.firstObject())->value(), 1);
  EXPECT_FALSE(source.copyToList(nullptr));

  Set fromList(valueLess, valueEqual, retainObject, releaseObject);
  // Adding the list twice succeeds both times but leaves three members, because the set replaces
  // equal ones.
  EXPECT_TRUE(fromList.addAllFromList(&list));
  EXPECT_TRUE(fromList.addAllFromList(&list));
  EXPECT_EQ(valuesIn(fromList), (std::vector<int>{1, 2, 3}));

  SortedCollection copy(valueLess, valueEqual, retainObject, releaseObject);
  EXPECT_TRUE(copy.addAllFromCollection(&source));
  // Adding a collection to itself reports success and must leave it with the same three members.
  EXPECT_TRUE(copy.addAllFromCollection(&copy));
  EXPECT_FALSE(copy.addAllFromCollection(nullptr));
  EXPECT_EQ(valuesIn(copy), (std::vector<int>{1, 2, 3}));
}

TEST_F(SortedCollectionTest, SafeWalkDeliversAMemberRemovedMeanwhile) {
  std::string log;
  SortedCollection collection(valueLess, valueEqual, retainObject, releaseObject);
  for (int v : {1, 2, 3}) {
    auto* n = new Number(v, &log);
    collection.add(n);
    n->release();
  }
  // Holds what the callback needs, including a copy of the log taken at the moment 2 is delivered;
  // looking at the log after the walk could not tell when 2 was destroyed.
  struct Walk {
    SortedCollection* collection;
    std::vector<int> seen;
    std::string* log;
    std::string logWhenTwoCame;
  } walk{&collection, {}, &log, {}};
  collection.forEachSafe(
      [](Object* member, void* context) {
        auto* w = static_cast<Walk*>(context);
        const int value = static_cast<Number*>(member)->value();
        w->seen.push_back(value);
        if (value == 1) {
          // A stack key of equal value is enough to remove the stored 2. The collection held its
          // last reference apart from the walk's, so without the latter the walk would go on to a
          // destroyed object.
          Number two(2);
          w->collection->remove(&two);  // the next member
        }
        if (value == 2) w->logWhenTwoCame = *w->log;
        return true;
      },
      &walk, retainObject, releaseObject);
  EXPECT_EQ(walk.seen, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(walk.logWhenTwoCame, "") << "the snapshot kept 2 alive";
  EXPECT_EQ(log, "2;") << "and released it after the walk passed it";
  EXPECT_EQ(collection.count(), 2);
}

// Two different byte strings of the same hash, found by a birthday search
// over random four-byte strings.
std::pair<std::vector<uint8_t>, std::vector<uint8_t>> collidingBuffers() {
  std::mt19937 rng(77);
  std::unordered_map<uint32_t, uint32_t> seen;
  // A collision is the sole way out. With a 32-bit hash that spreads evenly, one is expected after
  // some 80,000 words, but a hash that is one-to-one on four bytes would keep this loop running
  // forever.
  for (;;) {
    const uint32_t word = rng();
    uint8_t bytes[4];
    std::memcpy(bytes, &word, 4);
    const uint32_t hash = hashBytes(bytes, 4);
    auto [it, fresh] = seen.emplace(hash, word);
    // Drawing the same word again also repeats its hash but is no collision, hence the second
    // condition. When the hash is already present, emplace leaves the earlier word in place and
    // the iterator points to it.
    if (!fresh && it->second != word) {
      uint8_t other[4];
      std::memcpy(other, &it->second, 4);
      return {std::vector<uint8_t>(other, other + 4), std::vector<uint8_t>(bytes, bytes + 4)};
    }
  }
}

TEST_F(SortedCollectionTest, DictionaryByBufferHashTellsCollidingKeysApart) {
  auto [first, second] = collidingBuffers();
  ASSERT_NE(first, second);
  std::string log;
  // Ordering by hash makes the two colliding keys equal in order, so it falls to dataEqual to tell
  // them apart.
  Dictionary dictionary(dataHashLess, dataEqual);
  auto* keyA = new Data(first.data(), 4, 0);
  auto* keyB = new Data(second.data(), 4, 0);
  // Without equal hashes the rest of the test would pass on ordering alone and prove nothing about
  // collisions.
  ASSERT_EQ(keyA->hash(), keyB->hash());
  auto* valueA = new Number(1, &log);
  auto* valueB = new Number(2, &log);
  EXPECT_TRUE(dictionary.setObjectForKey(valueA, keyA));
  EXPECT_TRUE(dictionary.setObjectForKey(valueB, keyB));
  EXPECT_EQ(dictionary.count(), 2);
  // The probes are separate objects with the same bytes as the keys, so the lookups succeed by
  // content and not by address.
  Data probeA(first.data(), 4, 0), probeB(second.data(), 4, 0);
  EXPECT_EQ(dictionary.objectForKey(&probeA), valueA);
  EXPECT_EQ(dictionary.objectForKey(&probeB), valueB);

  // Replacing a value releases the old one once, and only the old one.
  auto* valueC = new Number(3, &log);
  // The dictionary now holds the last reference to the old value, so replacing it must destroy it
  // at once and log "1;".
  valueA->release();
  EXPECT_TRUE(dictionary.setObjectForKey(valueC, keyA));
  EXPECT_EQ(log, "1;");
  EXPECT_EQ(dictionary.count(), 2);
  EXPECT_EQ(dictionary.objectForKey(&probeA), valueC);
  EXPECT_TRUE(dictionary.removeObjectForKey(&probeB));
  EXPECT_FALSE(dictionary.removeObjectForKey(&probeB));
  EXPECT_EQ(dictionary.objectForKey(&probeB), nullptr);
  // The removal has already dropped the dictionary's reference, so this one is the last and the
  // log gains "2;".
  valueB->release();
  EXPECT_EQ(log, "1;2;");
  valueC->release();
  keyA->release();
  keyB->release();
  // Value and key are now owned by the dictionary alone, which has to destroy the value when it is
  // emptied.
  dictionary.removeAll();
  EXPECT_EQ(log, "1;2;3;");
}

TEST_F(SortedCollectionTest, SparseArrayOrdersSixtyFourBitIndexes) {
  SparseArray array;
  std::string log;
  // The indexes catch a comparison of low words alone: 1 << 32 has low word 0, like index 0, yet
  // must sort after 0xFFFFFFFF.
  const uint64_t indexes[] = {uint64_t(1) << 32, 0xFFFFFFFFu, 7, UINT64_MAX, 0};
  for (uint64_t index : indexes) {
    auto* n = new Number(int(index & 0xFF), &log);
    EXPECT_TRUE(array.setObjectForIndex(n, index));
    n->release();
  }
  std::vector<uint64_t> order;
  array.forEachIndexAndValue(
      [](uint64_t index, Object*, void* context) {
        static_cast<std::vector<uint64_t>*>(context)->push_back(index);
        return true;
      },
      &order);
  EXPECT_EQ(order, (std::vector<uint64_t>{0, 7, 0xFFFFFFFFu, uint64_t(1) << 32, UINT64_MAX}));
  EXPECT_EQ(array.objectForIndex(8), nullptr);
  // This index has the same low word as the stored 7 and differs from it in the high word.
  EXPECT_EQ(array.objectForIndex((uint64_t(7) << 32) | 7), nullptr) << "both words count";
  ASSERT_NE(array.objectForIndex(7), nullptr);
  EXPECT_EQ(static_cast<Number*>(array.objectForIndex(7))->value(), 7);
  EXPECT_TRUE(array.removeObjectForIndex(7));
  EXPECT_EQ(log, "7;");
  // The safe walk may remove what it is given.
  array.forEachIndexAndValueSafe(
      [](uint64_t index, Object*, void* context) {
        // Removes the entry being visited. The final count of 0 shows that the walk still reached
        // every other entry.
        static_cast<SparseArray*>(context)->removeObjectForIndex(index);
        return true;
      },
      &array);
  EXPECT_EQ(array.count(), 0);
}

TEST_F(SortedCollectionTest, RandomSetOperationsMatchStdSet) {
  std::mt19937 rng(1041);
  Set set(valueLess, valueEqual, retainObject, releaseObject);
  std::set<int> model;
  for (int step = 0; step < 20000; ++step) {
    // With 500 possible values over 20,000 steps, adds often meet a value already present and
    // removals meet both present and absent ones.
    const int value = int(rng() % 500);
    Number key(value);
    switch (rng() % 4) {
      case 0:
      case 1: {
        auto* n = new Number(value);
        ASSERT_TRUE(set.add(n));
        n->release();
        model.insert(value);
        break;
      }
      case 2:
        ASSERT_EQ(set.remove(&key), model.erase(value) == 1);
        break;
      default:
        ASSERT_EQ(set.contains(&key), model.count(value) == 1);
        // removeFirst returns false on an empty collection, so it is tried only while the model
        // has members.
        if (!model.empty()) {
          ASSERT_TRUE(set.removeFirst());
          model.erase(model.begin());
        }
    }
    ASSERT_EQ(set.count(), int32_t(model.size()));
  }
  EXPECT_EQ(valuesIn(set), std::vector<int>(model.begin(), model.end()));
}

TEST_F(SortedCollectionTest, RandomSparseArrayOperationsMatchStdMap) {
  std::mt19937_64 rng(2203);
  SparseArray array;
  std::map<uint64_t, int> model;
  for (int step = 0; step < 20000; ++step) {
    // Indexes that differ in either word and share the other.
    const uint64_t index = (rng() % 8) << 32 | (rng() % 64);
    // There are 8 * 64 = 512 possible indexes, so each is hit about 39 times on average and
    // replacing, removing and missing all occur.
    switch (rng() % 3) {
      case 0: {
        const int v = int(rng() % 1000);
        auto* n = new Number(v);
        ASSERT_TRUE(array.setObjectForIndex(n, index));
        n->release();
        model[index] = v;
        break;
      }
      case 1:
        ASSERT_EQ(array.removeObjectForIndex(index), model.erase(index) == 1);
        break;
      default: {
        Object* found = array.objectForIndex(index);
        auto it = model.find(index);
        ASSERT_EQ(found != nullptr, it != model.end());
        if (found) {
          ASSERT_EQ(static_cast<Number*>(found)->value(), it->second);
        }
      }
    }
  }
  std::vector<std::pair<uint64_t, int>> walked;
  array.forEachIndexAndValue(
      [](uint64_t index, Object* value, void* context) {
        static_cast<std::vector<std::pair<uint64_t, int>>*>(context)->emplace_back(
            index, static_cast<Number*>(value)->value());
        return true;
      },
      &walked);
  // std::map iterates in ascending key order, so this compares the order of the walk as well as
  // its contents.
  EXPECT_EQ(walked, (std::vector<std::pair<uint64_t, int>>(model.begin(), model.end())));
}

TEST_F(SortedCollectionTest, RandomEqualRunsMatchAStableModel) {
  // Many members per quarter, removed by identity from anywhere in a run:
  // the skip list's higher levels must stay linked through every removal.
  std::mt19937 rng(3307);
  SortedCollection collection(quarterLess, identityEqual, retainObject, releaseObject);
  std::vector<Number*> model;  // in the order the collection must hold them
  for (int step = 0; step < 6000; ++step) {
    // Two adds to one removal let the collection grow by about a third of the steps, to some 2,000
    // members. Spread over 16 quarters, that makes runs of more than a hundred.
    if (model.empty() || rng() % 3 != 0) {
      auto* n = new Number(int(rng() % 64));
      ASSERT_TRUE(collection.add(n));
      // upper_bound gives the place after the last member of the same quarter, which is where a
      // new arrival belongs.
      auto at = std::upper_bound(model.begin(), model.end(), n,
                                 [](Number* a, Number* b) { return a->value() / 4 < b->value() / 4; });
      model.insert(at, n);
      // From here the model's pointer is valid only as long as the collection keeps its reference.
      n->release();
    } else {
      const size_t which = rng() % model.size();
      ASSERT_TRUE(collection.removeIdentical(model[which]));
      // The removal above has destroyed the number, so its pointer is erased by position, without
      // being read, before anything else walks the model.
      model.erase(model.begin() + long(which));
    }
    ASSERT_EQ(collection.count(), int32_t(model.size()));
  }
  std::vector<Object*> held;
  collection.forEach(
      [](Object* member, void* context) {
        static_cast<std::vector<Object*>*>(context)->push_back(member);
        return true;
      },
      &held);
  // Compares addresses, not values, so two members of one quarter that changed places would be
  // noticed.
  EXPECT_TRUE(std::equal(held.begin(), held.end(), model.begin(), model.end()));
  for (Number* n : model) ASSERT_TRUE(collection.contains(n));
}

}  // namespace
}  // namespace RTMFPUtil::test
