// Reference counts: when an object dies, the null-safe helpers, and the
// release pool that keeps an object alive across a call that releases it.
#include "net/p2p/transport/util/Object.h"

#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFPUtil::test {
namespace {

using ObjectTest = UtilTest;

TEST_F(ObjectTest, LastReleaseDestroys) {
  // Extra retains, then releases: which release returns null and destroys.
  struct Row {
    int retains;
  } rows[] = {{0}, {1}, {2}, {5}};
  for (const Row& row : rows) {
    std::string log;
    auto* probe = new Probe(&log, 'p');
    for (int i = 0; i < row.retains; ++i) EXPECT_EQ(probe->retain(), probe);
    for (int i = 0; i < row.retains; ++i) {
      EXPECT_EQ(probe->release(), probe) << row.retains;
      EXPECT_EQ(log, "") << "destroyed early, retains " << row.retains;
    }
    EXPECT_EQ(probe->release(), nullptr);
    EXPECT_EQ(log, "p");
  }
}

TEST_F(ObjectTest, HelpersPassNullThrough) {
  EXPECT_EQ(retainObject(nullptr), nullptr);
  EXPECT_EQ(releaseObject(nullptr), nullptr);
  std::string log;
  auto* probe = new Probe(&log, 'p');
  EXPECT_EQ(retainObject(probe, 7), probe);
  EXPECT_EQ(releaseObject(probe, 7), probe);
  EXPECT_EQ(releaseObject(probe), nullptr);
  EXPECT_EQ(log, "p");
}

// A callee that gives up the caller's object, as a delegate may.
void dropOwnerReference(Object* object) { object->release(); }

TEST_F(ObjectTest, PoolKeepsObjectAliveAcrossCallback) {
  std::string log;
  auto* probe = new Probe(&log, 'p');
  {
    ReleasePool pool;
    EXPECT_EQ(pool.autorelease(retainObject(probe)), probe);
    dropOwnerReference(probe);
    EXPECT_EQ(log, "") << "the pool's reference keeps it";
  }
  EXPECT_EQ(log, "p");
}

TEST_F(ObjectTest, PoolReleasesInOrderAdded) {
  std::string log;
  {
    ReleasePool pool;
    for (char name : {'A', 'B', 'C'}) pool.autorelease(new Probe(&log, name));
    EXPECT_EQ(pool.autorelease(static_cast<Object*>(nullptr)), nullptr);
    EXPECT_EQ(pool.count(), 3);
  }
  EXPECT_EQ(log, "ABC");
  ReleasePool pool;
  pool.autorelease(new Probe(&log, 'D'));
  pool.removeAll();
  EXPECT_EQ(log, "ABCD") << "removeAll drains early";
}

}  // namespace
}  // namespace RTMFPUtil::test
