// The calendar played as the application through many visits of its menu,
// with the collector pacing itself as in the program (no collection is
// forced): the menu's two component buttons are made again at each visit,
// so every visit leaves garbage, and what the collector holds, what its
// collections keep and what the C allocator holds (the buttons' label
// fields hold font faces until they are collected) must stop growing once
// the first visits have set the pace.
//
// Invariant: the figures are read on the player's thread between frames,
// the way the program's collector sees them, at each of the last hundred
// visits of a run; the visits are taps a quarter of a second apart on the
// virtual clock, as a person could make them. The collector's time slices
// and pace read a clock of the test's own that moves with the collector's
// work (WorkClock), so the figures are those of the visits, not of how
// busy the machine is: on the monotonic clock the heap's peak moved
// between about 7 and 16 MB from one run to the next (the rate the
// collector measures sets its step budget), which came within 0.3 MB of
// the bound below.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <malloc.h>

#include <cstdint>

#include "gc/collector/GC.h"
#include "gc/collector/GCClock.h"
#include "gc/heap/PageRun.h"
#include "host/tests/CalendarPlay.h"

namespace player::test {
// The file's own names, apart from those of the play tests built beside it.
namespace menu_visits_play {
namespace {

using namespace calendar;

// Frames between two taps: a quarter of a second at the movie's 24 a second.
constexpr int32_t kFramesBetweenTaps = 6;
constexpr uint64_t kMegabyte = 1048576;

struct Memory {
  uint64_t collectorHeap = 0;  // the collector's pages
  uint64_t kept = 0;           // what the last collection kept
  uint64_t allocator = 0;      // what the C allocator holds in use
  void takeLarger(const Memory& m) {
    collectorHeap = std::max(collectorHeap, m.collectorHeap);
    kept = std::max(kept, m.kept);
    allocator = std::max(allocator, m.allocator);
  }
};

// The collector's clock in these runs: each read moves it on by the same
// step. The collector reads it every hundred items it marks (and at each
// of its phases), so its time slices and the marking rate it paces itself
// by (about 1.4 GB a second, as this test's runs measured on the machine
// clock) follow the work it did, and every run sees the same collections.
class WorkClock final : public gc::GCClock {
 public:
  uint64_t nanos() override { return m_now.fetch_add(kStepNanos) + kStepNanos; }

 private:
  static constexpr uint64_t kStepNanos = 7000;
  std::atomic<uint64_t> m_now{0};
};

struct MenuVisits : CalendarWorld {
  MenuVisits() : CalendarWorld(&workClock) {}
  static inline WorkClock workClock;
  // Visits the menu count times (its button to the month list, then back)
  // and returns the largest figures of the last hundred visits: a reading
  // falls anywhere in a collection's cycle, the largest of a hundred falls
  // near its peak.
  Memory visit(int32_t count) {
    Memory peak;
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(tap(kMonthLists), 1);
      EXPECT_TRUE(movie.step(kFramesBetweenTaps - 1));
      EXPECT_EQ(tap(kBackToMenu), 1);
      EXPECT_TRUE(movie.step(kFramesBetweenTaps - 1));
      if (i >= count - 100) peak.takeLarger(memory());
    }
    return peak;
  }
  bool stressed() {
    bool on = false;
    movie.player.usePlayer(
        [&](CorePlayer& core) { on = core.collector()->heap()->config.gcStressInterval != 0; });
    return on;
  }
  Memory memory() {
    Memory m;
    movie.player.usePlayer([&](CorePlayer& core) {
      m.collectorHeap = uint64_t(core.collector()->pages()) * gc::kBlockSize;
      m.kept = core.collector()->statistics().bytesKept;
    });
    const struct mallinfo2 allocator = mallinfo2();
    m.allocator = allocator.uordblks + allocator.hblkhd;
    return m;
  }
};

// Visits 300 to 1,200 hold what the first 300 came to, within a few MB (a
// peak of the collector's heap falls anywhere between about 12 and 16 MB):
// the budget after a collection follows what survived it, not what the
// program allocated while the collection's sweep ran.
TEST(MenuVisitsPlay, ManyVisitsHoldTheMemoryOfAFew) {
  MenuVisits c;
  // Under collection stress the pace is the stress's and a visit costs a
  // hundred times as much: a tenth of the visits.
  const bool stressed = c.stressed();
  const int32_t few = stressed ? 30 : 300, many = stressed ? 120 : 1200;
  ASSERT_TRUE(c.movie.step(2));
  const Memory atFew = c.visit(few);
  const Memory atMany = c.visit(many - few);
  ASSERT_EQ(c.frame(), 1);
  EXPECT_EQ(c.movie.trace().find("Error"), std::string::npos) << c.movie.trace();
  const auto mb = [](uint64_t bytes) { return double(bytes) / double(kMegabyte); };
  EXPECT_LE(atMany.collectorHeap, atFew.collectorHeap + 6 * kMegabyte)
      << "the collector's heap: " << mb(atFew.collectorHeap) << " MB after " << few << " visits, "
      << mb(atMany.collectorHeap) << " MB after " << many;
  EXPECT_LE(atMany.kept, atFew.kept + 2 * kMegabyte)
      << "kept by a collection: " << mb(atFew.kept) << " MB after " << few << " visits, " << mb(atMany.kept)
      << " MB after " << many;
  EXPECT_LE(atMany.allocator, atFew.allocator + 4 * kMegabyte)
      << "the C allocator: " << mb(atFew.allocator) << " MB after " << few << " visits, "
      << mb(atMany.allocator) << " MB after " << many;
}

}  // namespace
}  // namespace menu_visits_play
}  // namespace player::test
