// The recent-object cache: random replacement against a model driven by the
// same seeded generator (sizes 1 and 32), unlinking on destruction, and what
// survives a collection.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "gc/tests/GCFixture.h"
#include "vm/core/traits/QCache.h"

namespace velmora::test {
namespace {

struct Record : QCachedRecord {
  Record(std::vector<char>* dead, size_t id) : dead(dead), id(id) {}
  ~Record() override { (*dead)[id] = 1; }
  std::vector<char>* dead;
  size_t id;
};

// The chain from the head, newest first.
std::vector<QCachedRecord*> chainOf(const QCache* cache) {
  std::vector<QCachedRecord*> chain;
  for (QCachedRecord* r = cache->head(); r; r = r->cacheLink) chain.push_back(r);
  return chain;
}

// Collection stays off: the cases keep every record, dropped ones too, in
// vectors that marking does not see, and read them after the cache is gone
// (QCacheCollectionTest collects).
class QCacheTest : public gc::test::GCTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  Record* record() {
    dead.push_back(0);
    return new (gc) Record(&dead, dead.size() - 1);
  }
  std::vector<char> dead;  // outlives the collector, whose teardown kills every record
};

TEST_P(QCacheTest, DropsTheRecordAtARandomPositionWhenFull) {
  constexpr uint32_t kSeed = 12345;
  const int32_t max = GetParam();
  gc::GCScope scope(gc);
  auto cache = new (gc) QCache(gc, max, kSeed);
  base::RandomState model;
  model.seed(kSeed);
  std::vector<QCachedRecord*> expected;  // newest first
  std::vector<Record*> all;
  for (int i = 0; i < 3 * max + 5; ++i) {
    Record* r = all.emplace_back(record());
    QCachedRecord* dropped = cache->add(r);
    QCachedRecord* expectedDrop = nullptr;
    if (int32_t(expected.size()) == max) {
      auto at = expected.begin() + base::randomBelow(max, model);
      expectedDrop = *at;
      expected.erase(at);
    }
    expected.insert(expected.begin(), r);
    ASSERT_EQ(dropped, expectedDrop) << "add " << i;
    if (dropped) {
      ASSERT_EQ(dropped->cacheLink, nullptr);
    }
    ASSERT_EQ(chainOf(cache), expected) << "add " << i;
    ASSERT_EQ(cache->count(), int32_t(expected.size()));
  }
  delete cache;
  for (Record* r : all) EXPECT_EQ(r->cacheLink, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Sizes, QCacheTest, ::testing::Values(1, 32));

class QCacheCollectionTest : public QCacheTest {
 protected:
  QCacheCollectionTest() { mode = gc::kGCModeIncremental; }
};

TEST_F(QCacheCollectionTest, TheCacheKeepsItsRecordsAndDropsTheRest) {
  gc::GCScope scope(gc);
  void* roots[2] = {};
  gc::GCRoot root(gc, roots, sizeof roots);
  auto cache = new (gc) QCache(gc, kMethodSignatureCacheMax, 7);
  roots[0] = cache;
  for (int i = 0; i < kMethodSignatureCacheMax; ++i) EXPECT_EQ(cache->add(record()), nullptr);
  auto unreferenced = static_cast<Record*>(cache->add(record()));
  ASSERT_NE(unreferenced, nullptr);
  const size_t unreferencedId = unreferenced->id;
  auto held = static_cast<Record*>(cache->add(record()));
  ASSERT_NE(held, nullptr);
  roots[1] = held;
  gc->collect(false);  // no stack scan: only the roots keep anything
  EXPECT_TRUE(dead[unreferencedId]) << "dropped and referenced nowhere";
  EXPECT_FALSE(dead[held->id]) << "dropped but held elsewhere";
  EXPECT_EQ(held->cacheLink, nullptr);
  std::vector<QCachedRecord*> chain = chainOf(cache);
  ASSERT_EQ(chain.size(), size_t(kMethodSignatureCacheMax));
  for (QCachedRecord* r : chain) EXPECT_FALSE(dead[static_cast<Record*>(r)->id]);
  EXPECT_EQ(std::count(dead.begin(), dead.end(), 1), 1);
  roots[0] = roots[1] = nullptr;
}

}  // namespace
}  // namespace velmora::test
