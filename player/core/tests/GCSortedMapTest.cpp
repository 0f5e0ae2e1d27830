// The touch points' sorted map: keys stay ascending whatever order they
// come in, a repeated key replaces its value, a removal shifts the later
// entries down, and a value lives while it is mapped (the map sits in a
// root) and is collected once it is removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "gc/roots/GCRoot.h"
#include "gc/tests/GCFixture.h"
#include "player/core/GCSortedMap.h"

namespace player::test {
namespace {

struct Value : gc::GCFinalizedPlainObject {
  Value(int32_t id, std::vector<int32_t>* dead) : id(id), dead(dead) {}
  ~Value() override { dead->push_back(id); }
  int32_t id;
  std::vector<int32_t>* dead;
};

class GCSortedMapTest : public gc::test::GCTest {
 protected:
  GCSortedMapTest() { mode = gc::kGCModeFull; }
  // The finalizers of the values still mapped at the end run when the
  // collector goes, after the test body: the record outlives it.
  std::vector<int32_t> dead;
};

TEST_F(GCSortedMapTest, KeysStayAscendingAndValuesLiveWhileMapped) {
  gc::GCScope scope(gc);
  auto map = std::make_unique<GCSortedMap<Value>>(gc);
  auto* root = new gc::GCRoot(gc, map.get(), sizeof *map);
  auto put = [&](int32_t key) { map->put(key, new (gc) Value(key, &dead)); };
  for (int32_t key : {5, -3, 9, 0, 7}) put(key);
  map->put(9, new (gc) Value(90, &dead));  // replaces 9's value
  gc::test::clobberStack();
  gc->collect(false);
  EXPECT_EQ(dead, (std::vector<int32_t>{9}));
  auto ids = [&] {
    std::vector<int32_t> ids;
    for (uint32_t i = 0; i < map->count(); ++i) ids.push_back(map->valueAt(i)->id);
    return ids;
  };
  EXPECT_EQ(ids(), (std::vector<int32_t>{-3, 0, 5, 7, 90}));
  const struct {
    int32_t key;
    bool present;
    std::vector<int32_t> left;
  } removals[] = {
      {0, true, {-3, 5, 7, 90}},
      {4, false, {-3, 5, 7, 90}},
      {9, true, {-3, 5, 7}},
      {-3, true, {5, 7}},
  };
  for (const auto& r : removals) {
    SCOPED_TRACE(r.key);
    EXPECT_EQ(map->remove(r.key) != nullptr, r.present);
    EXPECT_EQ(map->find(r.key), nullptr);
    EXPECT_EQ(ids(), r.left);
  }
  EXPECT_EQ(map->find(7)->id, 7);
  dead.clear();
  gc::test::clobberStack();
  gc->collect(false);
  std::sort(dead.begin(), dead.end());
  EXPECT_EQ(dead, (std::vector<int32_t>{-3, 0, 90}));
  delete root;
}

}  // namespace
}  // namespace player::test
