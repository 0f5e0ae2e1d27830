// HashTable and VarHashTable: random operations against a std::unordered_map
// model, the growth steps, replacement and release, owned keys (ASan sees a
// leak or a double free), the text hash and the walks.
#include "player/util/HashTable.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "gc/alloc/SystemMemory.h"

namespace player::test {
namespace {

// Records every released pair; a hash of key % 7 puts many keys in one chain.
class RecordingTable : public HashTable {
 public:
  explicit RecordingTable(int32_t chains) : HashTable(chains) {}
  // Removal has to happen in this destructor: once it has finished, virtual calls no longer reach
  // the releaseEntry override below, and `released` is gone too.
  ~RecordingTable() override { removeAll(); }
  std::vector<std::pair<uintptr_t, uintptr_t>> released;

 protected:
  // Keys that differ by a multiple of 7 collide, so 3 and 10 share a chain, as do 0, 7 and 14.
  uint32_t hashKey(uintptr_t key) const override { return static_cast<uint32_t>(key % 7); }
  void releaseEntry(uintptr_t key, uintptr_t value) override { released.emplace_back(key, value); }
};

TEST(HashTableTest, RandomOperationsMatchAModel) {
  // The fixed seed makes a failing sequence repeatable.
  std::mt19937 random(45);
  // One chain forces growth from the very first insert, while 127 starts with room for dozens of
  // keys.
  for (int32_t chains : {1, 15, 127}) {
    HashTable table(chains);
    std::unordered_map<uintptr_t, uintptr_t> model;
    std::uniform_int_distribution<uintptr_t> keys(0, 300);
    for (int i = 0; i < 20000; ++i) {
      const uintptr_t key = keys(random) * 0x100000001u;  // high bits matter for equality only
      switch (random() % 3) {
        case 0:
          // Insert reports true for a new key and for a replacement alike; with only 301 possible
          // keys in 20000 rounds, both happen often.
          ASSERT_TRUE(table.insert(key, i));
          model[key] = static_cast<uintptr_t>(i);
          break;
        case 1:
          ASSERT_EQ(table.remove(key), model.erase(key) == 1);
          break;
        default: {
          // 77 is a marker: a failed lookup must leave the caller's variable untouched.
          uintptr_t value = 77;
          const auto found = model.find(key);
          ASSERT_EQ(table.lookup(key, &value), found != model.end());
          ASSERT_EQ(value, found != model.end() ? found->second : 77u);
        }
      }
      ASSERT_EQ(table.count(), static_cast<int32_t>(model.size()));
      // Growth keeps the count at or below half the chains, rounded down.
      ASSERT_LT(table.count(), table.chainCount() / 2 + 1);
    }
    size_t walked = 0;
    // The two walks complement each other: this one shows that each stored pair is in the model
    // (at() throws for an unknown key), and the next counts the values so that a missing entry
    // shows up.
    table.forEachEntry(
        [](uintptr_t key, uintptr_t value, void* user) {
          auto* m = static_cast<std::unordered_map<uintptr_t, uintptr_t>*>(user);
          EXPECT_EQ(m->at(key), value);
          return true;
        },
        &model);
    table.forEachValue([](uintptr_t, void* user) { ++*static_cast<size_t*>(user); }, &walked);
    EXPECT_EQ(walked, model.size());
  }
}

TEST(HashTableTest, ZeroAndOneChains) {
  // With zero chains each operation fails cleanly instead of reducing a hash modulo zero, and the
  // failed lookup leaves value at 5.
  HashTable none(0);
  uintptr_t value = 5;
  EXPECT_FALSE(none.insert(1, 2));
  EXPECT_FALSE(none.lookup(1, &value));
  EXPECT_FALSE(none.remove(1));
  EXPECT_EQ(value, 5u);

  HashTable one(1);
  ASSERT_TRUE(one.insert(10, 1));
  // An insert doubles the chains once the new count reaches half of them, rounded down: 1 entry
  // against 1/2 = 0 gives 2 chains, then 2 entries against 2/2 = 1 give 4.
  EXPECT_EQ(one.chainCount(), 2);
  ASSERT_TRUE(one.insert(11, 2));
  EXPECT_EQ(one.chainCount(), 4);
  HashTable fifteen(15);
  // The seventh entry reaches 15/2 = 7, so the array doubles to 30.
  for (uintptr_t k = 0; k < 7; ++k) fifteen.insert(k, k);
  EXPECT_EQ(fifteen.chainCount(), 30);
  // freeAll drops the chain array itself but keeps the chain count, so a later insert is refused.
  // removeAll, by contrast, leaves the array in place and the table usable.
  fifteen.freeAll();
  EXPECT_FALSE(fifteen.hasArray());
  EXPECT_EQ(fifteen.chainCount(), 30);
  EXPECT_FALSE(fifteen.insert(1, 1));
}

TEST(HashTableTest, ReplacingReleasesTheOldPair) {
  RecordingTable table(15);
  table.insert(3, 30);
  table.insert(10, 100);  // same chain as 3
  ASSERT_TRUE(table.insert(3, 31));
  EXPECT_EQ(table.count(), 2);
  ASSERT_EQ(table.released.size(), 1u);
  // The released pair carries the old value 30, not the 31 that replaced it.
  EXPECT_EQ(table.released[0], std::make_pair(uintptr_t{3}, uintptr_t{30}));
  uintptr_t value = 0;
  ASSERT_TRUE(table.lookup(3, &value));
  EXPECT_EQ(value, 31u);
  ASSERT_TRUE(table.remove(10));
  EXPECT_EQ(table.released.back(), std::make_pair(uintptr_t{10}, uintptr_t{100}));
  table.removeAll();
  // One replacement, one removal and the last remaining pair (3, 31) make three releases.
  EXPECT_EQ(table.released.size(), 3u);
  EXPECT_EQ(table.count(), 0);
  EXPECT_TRUE(table.hasArray());
}

// A table whose chain arrays run out after construction.
class NoGrowthTable : public HashTable {
 public:
  // The first array is obtained even though refuse starts out true, because a virtual call made
  // while the base is being constructed cannot reach the override below.
  NoGrowthTable() : HashTable(2) {}
  bool refuse = true;

 protected:
  Bucket** newBucketArray(int32_t count) override {
    return refuse ? nullptr : HashTable::newBucketArray(count);
  }
};

TEST(HashTableTest, FailedGrowthKeepsTheTableAndTriesAgain) {
  NoGrowthTable table;
  // Inserts still succeed when growth is refused; the five entries just share two longer chains.
  for (uintptr_t key = 0; key < 5; ++key) ASSERT_TRUE(table.insert(key, key + 1));
  EXPECT_EQ(table.chainCount(), 2);
  for (uintptr_t key = 0; key < 5; ++key) {
    uintptr_t value = 0;
    ASSERT_TRUE(table.lookup(key, &value));
    EXPECT_EQ(value, key + 1);
  }
  table.refuse = false;
  ASSERT_TRUE(table.insert(5, 6));
  // One insert doubles the array only once, so the table has 4 chains although six entries are
  // well past half of that.
  EXPECT_EQ(table.chainCount(), 4);
  EXPECT_EQ(table.count(), 6);
}

TEST(HashTableTest, WalksFollowChainsAndForEachEntryStopsAtFalse) {
  RecordingTable table(15);  // 7 entries grow it to 30 chains; keys 0..3 hash to chains 0..3
  for (uintptr_t key : {0, 7, 14, 1, 2, 3}) table.insert(key, key * 10);
  std::vector<uintptr_t> order;
  table.forEachEntry(
      [](uintptr_t key, uintptr_t, void* user) {
        static_cast<std::vector<uintptr_t>*>(user)->push_back(key);
        return true;
      },
      &order);
  EXPECT_EQ(order, (std::vector<uintptr_t>{14, 7, 0, 1, 2, 3}));  // newest first within a chain
  order.clear();
  table.forEachEntry(
      [](uintptr_t key, uintptr_t, void* user) {
        auto* seen = static_cast<std::vector<uintptr_t>*>(user);
        seen->push_back(key);
        // The entry whose callback returns false has already been visited: the first call sees
        // size 1 and goes on, the second sees 2 and stops the walk.
        return seen->size() < 2;
      },
      &order);
  EXPECT_EQ(order.size(), 2u);
}

TEST(VarHashTableTest, TextHash) {
  // Letters are folded to upper case and the hash moves left 4 bits before each character: 'A' is
  // 0x41, shifted to 0x410, and combining it with 'B' (0x42) gives 0x452.
  EXPECT_EQ(hashTextIgnoreCase("ab"), 0x452u);
  EXPECT_EQ(hashTextIgnoreCase("AB"), 0x452u);
  EXPECT_EQ(hashTextIgnoreCase(""), 0u);
  // Nine bytes rotate the first one fully round (4 x 8 = 32 bits).
  EXPECT_EQ(hashTextIgnoreCase("a00000000") ^ hashTextIgnoreCase("\x01"
                                                                 "00000000"),
            uint32_t{'A' ^ 1});
}

TEST(VarHashTableTest, CaseOfKeys) {
  VarHashTable folding;
  folding.insert("Color", 1);
  folding.insert("COLOR", 2);
  // Keys that differ only in case are one key by default, so the second insert replaced the value
  // 1.
  EXPECT_EQ(folding.count(), 1);
  uintptr_t value = 0;
  ASSERT_TRUE(folding.lookup("color", &value));
  EXPECT_EQ(value, 2u);

  VarHashTable exact(15, VarHashTable::kCaseSensitive);
  exact.insert("Color", 1);
  exact.insert("COLOR", 2);
  EXPECT_EQ(exact.count(), 2);
  EXPECT_FALSE(exact.lookup("color", &value));
  ASSERT_TRUE(exact.lookup("Color", &value));
  EXPECT_EQ(value, 1u);
}

TEST(VarHashTableTest, OwnedKeysAreFreed) {
  // Under ASan, a key that is not freed leaks and one freed twice aborts.
  auto* table = new VarHashTable(1, VarHashTable::kOwnsKeys);
  table->insert(copyText("a"), 1);
  table->insert(copyText("A"), 2);  // replaces: the old key text goes
  table->insert(copyText("b"), 3);
  table->insert(copyText("c"), 4);
  EXPECT_EQ(table->count(), 3);
  // The literal serves only for the comparison; the key freed is the table's own copy.
  EXPECT_TRUE(table->remove("b"));
  table->insert(copyText("d"), 5);
  table->removeAll();
  table->insert(copyText("e"), 6);
  delete table;  // the destructor releases "e"
}

}  // namespace
}  // namespace player::test
