// The host wrappers and the small core utilities: mantissa splitting, the
// clock arithmetic past the 32-bit millisecond range, the local zone's
// offset around every change since 1980 (python3's zoneinfo and the
// platform's time services agree with it), slot lookup by name
// through base classes, and the reset of the core's caches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/threads/TimeServices.h"
#include "platform/threads/tests/ZoneFacts.h"
#include "vm/abc/AbcParser.h"
#include "vm/core/runtime/Platform.h"
#include "vm/core/traits/QCache.h"
#include "vm/core/traits/VTable.h"
#include "base/tests/ExternalTool.h"
#include "vm/core/tests/ResolvedClass.h"
#include "vm/core/tests/TraitsFixture.h"
#include "vm/core/tests/RecordingStream.h"

namespace velmora::test {
namespace {

// Tables of known values check the number and clock wrappers without a core, and an external tool
// supplies the expected zone offsets. The later tests need a core: their fixture writes two class
// records into a block, finishes it and resolves the base before the derived class. The resulting
// traits then serve both the slot lookup and the filling of the caches that setCacheSize must
// empty.
TEST(PlatformTest, MathMantissaSplitsIntoA53BitInteger) {
  struct Case {
    double x;
    uint64_t mantissa;
    int32_t exponent;
  } cases[] = {{1.0, uint64_t(1) << 52, -52},
               {0.0, 0, -53},
               {-1.5, uint64_t(3) << 51, -52},
               {0.75, uint64_t(3) << 51, -53}};
  // The magnitude is mantissa x 2^exponent, with the sign dropped: -1.5 gives 3 x 2^51 and -52,
  // which is 1.5. Zero still gets an exponent, -53.
  for (const Case& c : cases) {
    // No case expects 1, so a call that left the exponent unwritten would fail.
    int32_t exponent = 1;
    EXPECT_EQ(mathMantissa(c.x, exponent), c.mantissa) << c.x;
    EXPECT_EQ(exponent, c.exponent) << c.x;
  }
  int32_t exponent = 1;
  EXPECT_EQ(mathMantissa(INFINITY, exponent), 0u);
}

TEST(PlatformTest, ClockArithmeticStaysRightBeyond32BitMilliseconds) {
  struct Case {
    int64_t seconds, microseconds;
    int64_t millis;
  } cases[] = {
      {4294967, 296999, 4294967296},        // the first millisecond past 2^32
      {1700000000, 123999, 1700000000123},  // a current date
      {4102444800, 999, 4102444800000},     // past the 32-bit seconds range
  };
  // Microseconds are cut to whole milliseconds, not rounded: 4294967 s and 296999 us give
  // 4294967000 + 296 = 2^32, and 999 us add nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(millisFromClock(c.seconds, c.microseconds), c.millis) << c.seconds;
    EXPECT_EQ(millisDoubleFromClock(c.seconds, c.microseconds), double(c.millis)) << c.seconds;
  }
  // Today is far beyond 2^32 ms; the two readings agree on the instant.
  const int64_t now = timeMillis();
  EXPECT_GT(now, int64_t(1) << 32);
  // The double is read second, so it may be later than the integer reading but not earlier.
  EXPECT_GE(timeMillisDouble(), double(now));
  // Floor goes towards negative infinity; plain truncation would give -1.
  EXPECT_EQ(mathFloor(-1.5), -2.0);
  EXPECT_EQ(mathAtan2(0.0, -1.0), std::atan2(0.0, -1.0));
}

TEST(PlatformTest, LocalTimeOffsetIsTheZoneOffsetPlusDaylightSaving) {
  using platform::test::ZoneFact;
  const std::string scripts = PLUMO_TEST_SCRIPTS "/../../../platform/threads/tests";
  int compared = 0;
  for (const std::string& line : base::test::runToolLines(platform::test::zoneTransitionsCommand(scripts))) {
    const ZoneFact fact = ZoneFact::parse(line);
    // The zone is set before any offset is asked for, and anew for each line, since neighbouring
    // lines may name different zones.
    platform::test::ZoneScope zone(fact.zone.c_str());
    const double t = fact.milliseconds();
    // The facts are in seconds and the offsets in milliseconds: 3600 becomes 3600000.
    EXPECT_EQ(localTimeOffset(t), double(fact.totalSeconds) * 1000.0) << line;
    EXPECT_EQ(localTimeOffset(t), platform::getTimeZoneOffset(t) + platform::getDaylightSavingOffset(t))
        << line;
    ++compared;
  }
  // If the tool printed nothing, the loop would pass without comparing anything; this count rules
  // that out.
  EXPECT_GT(compared, 100);
}

class CoreUtilitiesTest : public TraitsTestBase {
 protected:
  // Base declares a and y; Sub extends it with z.
  void declareClasses() {
    const uint32_t baseName = block.qname(publicNs, "Base");
    const uint32_t a = block.qname(publicNs, "a"), y = block.qname(publicNs, "y");
    const uint32_t baseRecord = block.instance(baseName, 0, 0, {});
    // The trait count closes the instance record and must match the slots written straight after
    // it.
    block.u30(2);
    block.slot(a, 0, 0);
    block.slot(y, 0, 0);
    const uint32_t subName = block.qname(publicNs, "Sub");
    const uint32_t z = block.qname(publicNs, "z");
    const uint32_t subRecord = block.instance(subName, baseName, 0, {});
    block.u30(1);
    block.slot(z, 0, 0);
    // The block must be finished before the records are resolved, because resolving reads them
    // through the pool.
    finish();
    base = hold(resolvedClass(pool, toplevel, baseName, baseRecord, nullptr, false));
    sub = hold(resolvedClass(pool, toplevel, subName, subRecord, base, false));
  }
  Traits* base = nullptr;
  Traits* sub = nullptr;
};

TEST_F(CoreUtilitiesTest, FindSlotOffsetByNameReachesBaseClassSlots) {
  declareClasses();
  VTable* vt = hold(VTable::create(gc, sub, nullptr, toplevel));
  const TraitsBindings* tb = base->getTraitsBindings();
  const uint32_t ySlot = bindingId(tb->findBindingByLocalName(core->internLatin1("y")));
  // The result packs the offset in 4-byte units above three bits of storage kind: offset 16 with
  // storage 2 would give 4 << 3 | 2 = 34. The value comes from Base's bindings, so Sub must keep
  // the inherited slot at the same place.
  const uint32_t expected = (tb->slotOffset(ySlot) / 4) << 3 | tb->slotStorage(ySlot);
  uint32_t found = 0, foundA = 0, foundZ = 0;
  ASSERT_TRUE(findSlotOffsetByName(found, vt, "y"));
  EXPECT_EQ(found, expected);
  ASSERT_TRUE(findSlotOffsetByName(foundA, vt, "a"));
  ASSERT_TRUE(findSlotOffsetByName(foundZ, vt, "z"));
  EXPECT_NE(foundA, found);
  EXPECT_NE(foundZ, found);
  EXPECT_FALSE(findSlotOffsetByName(found, vt, "absent"));
}

TEST_F(CoreUtilitiesTest, SetCacheSizeEmptiesTheCachesAndZeroMeansUnbounded) {
  declareClasses();
  TraitsBindings* held = sub->getTraitsBindings();
  // Asking for the bindings put them in the cache; without this check an empty cache afterwards
  // would prove nothing.
  ASSERT_GT(core->tbCache->count(), 0);
  RecordingStream sink;
  core->setConsoleStream(&sink);
  core->verbose = AvmCore::kVerboseCacheSize;
  core->setCacheSize({0, 5, 7});
  // The sink is local to the test and the core outlives it, so the stream is taken away again.
  core->setConsoleStream(nullptr);
  EXPECT_EQ(sink.text, "setCacheSize: bindings 0 metadata 5\n");
  EXPECT_EQ(core->tbCache->count(), 0);
  EXPECT_EQ(core->tbCache->head(), nullptr);
  // Emptying unlinks the records but leaves them usable by whoever holds them.
  EXPECT_EQ(held->cacheLink, nullptr);
  EXPECT_EQ(core->tbCache->max(), kQCacheUnbounded);
  EXPECT_EQ(core->tmCache->max(), 5);
  EXPECT_EQ(core->msCache->max(), 7);
  core->verbose = 0;
  // An unbounded cache can be given a bound again.
  core->setCacheSize({1, 1, 1});
  EXPECT_EQ(core->tbCache->max(), 1);
}

}  // namespace
}  // namespace velmora::test
