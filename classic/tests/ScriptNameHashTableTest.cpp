// The classic name tables: lookups exact and ignoring case, removal inside
// probe chains, growth, iteration, and the counted form's references
// against the collector's zero-count table.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "classic/tests/ClassicFixture.h"
#include "classic/values/ScriptNameHashTable.h"
#include "gc/roots/GCRoot.h"
#include "gc/barriers/WriteBarrier.h"

namespace classic::test {
namespace {

struct ClassicFunction : gc::RCObject {
  explicit ClassicFunction(int* deaths = nullptr) : deaths(deaths) { startCounting(); }
  ~ClassicFunction() override {
    if (deaths) ++*deaths;
  }
  int references() const { return static_cast<int>(countWord() & gc::kRCCountMask) - 1; }
  bool inZeroCountTable() const { return (countWord() & gc::kRCInZCT) != 0; }
  int* deaths;
};

class ScriptNameHashTableTest : public test::ClassicTest {};

TEST_F(ScriptNameHashTableTest, ExactAndCaseInsensitiveLookups) {
  auto* table = new (gc) ScriptNameHashTable(16);
  StringRep16* foo = name(u"foo");
  StringRep16* Foo = name(u"Foo", foo);
  ASSERT_TRUE(table->insert(foo, 7, true));
  uintptr_t value = 0;
  EXPECT_FALSE(table->lookup(Foo, &value, true));
  EXPECT_TRUE(table->lookup(Foo, &value, false));
  EXPECT_EQ(value, 7u);
  // An insert ignoring case takes over the entry of the other spelling.
  table->insert(Foo, 8, false);
  EXPECT_TRUE(table->lookup(foo, &value, false));
  EXPECT_EQ(value, 8u);
  EXPECT_TRUE(table->lookup(Foo, &value, true));
  EXPECT_FALSE(table->lookup(foo, &value, true));
  // Exactly, the two spellings are two entries.
  table->insert(foo, 9, true);
  EXPECT_TRUE(table->lookup(foo, &value, true));
  EXPECT_EQ(value, 9u);
  EXPECT_TRUE(table->lookup(Foo, &value, true));
  EXPECT_EQ(value, 8u);
  delete table;
}

TEST_F(ScriptNameHashTableTest, ChainsSurviveRemovalAndGrowth) {
  auto* table = new (gc) ScriptNameHashTable(2);
  std::vector<StringRep16*> names;
  for (int i = 0; i < 200; ++i) {
    std::u16string text = u"n" + std::u16string(1, char16_t('a' + i % 26)) + char16_t('A' + i / 26);
    names.push_back(name(text.c_str()));
    table->insert(names.back(), static_cast<uintptr_t>(i + 100), true);
  }
  EXPECT_GE(table->capacity(), 256);
  for (int i = 0; i < 200; i += 2) EXPECT_TRUE(table->remove(names[i], true));
  EXPECT_FALSE(table->remove(names[0], true));
  for (int i = 0; i < 200; ++i) {
    uintptr_t value = 0;
    EXPECT_EQ(table->lookup(names[i], &value, true), i % 2 == 1) << i;
    if (i % 2 == 1) {
      EXPECT_EQ(value, static_cast<uintptr_t>(i + 100));
    }
  }
  // Iteration visits every live value once.
  ScriptNameHashTable::Iterator it{0, table};
  uintptr_t sum = 0;
  int count = 0;
  while (uintptr_t v = ScriptNameHashTable::nextValue(it)) sum += v, ++count;
  EXPECT_EQ(count, 100);
  EXPECT_EQ(it.index, table->capacity());
  uintptr_t expected = 0;
  for (int i = 1; i < 200; i += 2) expected += static_cast<uintptr_t>(i + 100);
  EXPECT_EQ(sum, expected);
  // Growth with many deleted slots keeps the capacity and drops them.
  int64_t capacity = table->capacity();
  for (int i = 0; i < 200; i += 2) table->insert(names[i], 1, true);
  EXPECT_EQ(table->capacity(), capacity);
  delete table;
}

TEST_F(ScriptNameHashTableTest, CountedValuesBalanceAgainstTheZeroCountTable) {
  auto* table = new (gc) RCObjectScriptNameHashTable();
  StringRep16* widget = name(u"widget");
  auto* first = new (gc) ClassicFunction();
  auto* second = new (gc) ClassicFunction();
  table->insert(widget, first, true);
  EXPECT_EQ(first->references(), 1);
  EXPECT_FALSE(first->inZeroCountTable());
  // Registering again under the name releases the first constructor.
  table->insert(widget, second, true);
  EXPECT_EQ(first->references(), 0);
  EXPECT_TRUE(first->inZeroCountTable());
  EXPECT_EQ(second->references(), 1);
  // Removal releases; a second registration of the same value keeps one reference.
  table->insert(widget, second, true);
  EXPECT_EQ(second->references(), 1);
  EXPECT_TRUE(table->remove(widget, true));
  EXPECT_TRUE(second->inZeroCountTable());
  // Destroying the table feeds its values to the zero-count table.
  auto* third = new (gc) ClassicFunction();
  table->insert(name(u"other"), third, true);
  EXPECT_FALSE(third->inZeroCountTable());
  delete table;
  EXPECT_EQ(third->references(), 0);
  EXPECT_TRUE(third->inZeroCountTable());
}

// The collector runs every destructor of a sweep before it reclaims any of
// the sweep's memory, so a collected table still reads its slot array and
// releases what it held: a value that outlives it drops to no references,
// one that dies with it is destroyed once.
__attribute__((noinline)) void dropTableHolding(gc::GC* gc, ClassicFunction* kept, ClassicFunction* dying) {
  auto* table = new (gc) RCObjectScriptNameHashTable();
  for (int i = 0; i < 40; ++i) {  // grown past its first slot array
    std::u16string text = u"name" + std::u16string(1, char16_t(u'a' + i));
    auto* key = new (gc) StringRep16(text.c_str(), -1, 0);
    key->setLowerTwin(key);
    table->insert(key, i == 0 ? kept : i == 1 ? dying : new (gc) ClassicFunction(), true);
  }
}

class CollectedTableTest : public test::ClassicTest {
 protected:
  CollectedTableTest() { mode = gc::kGCModeIncremental; }
};

TEST_F(CollectedTableTest, ACollectedTableReleasesItsValues) {
  int deaths = 0;
  void* roots[1] = {};
  gc::GCRoot root(gc, roots, sizeof roots);
  auto* kept = new (gc) ClassicFunction();
  roots[0] = kept;
  dropTableHolding(gc, kept, new (gc) ClassicFunction(&deaths));
  EXPECT_EQ(kept->references(), 1);
  gc->collect(false);  // the root alone keeps the kept value
  EXPECT_EQ(kept->references(), 0);
  EXPECT_EQ(deaths, 1);
}

}  // namespace
}  // namespace classic::test
