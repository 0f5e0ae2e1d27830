// The "[mem]" report: the size format, the output hook catching every line,
// the collectors' statistics lines and the log lines of each phase.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gc/report/MemoryReport.h"
#include "gc/roots/GCWeakRef.h"
#include "gc/tests/GCFixture.h"

namespace gc::test {
namespace {

// The hook is given nothing but the text, so the list it appends to has to be reachable from a
// global. capture does not check for null: g_lines must point at a live list for as long as the
// hook is installed.
std::vector<std::string>* g_lines = nullptr;
void capture(const char* text) { g_lines->push_back(text); }

class MemoryReportTest : public GCTest {
 protected:
  MemoryReportTest() {
    mode = kGCModeIncremental;
    config.logCollections = true;
  }
  // The list and the hook are in place before the base SetUp, so lines logged while the collector
  // is created are recorded too. TearDown undoes this in reverse: the base logs its last lines
  // first, then the old hook returns, and only then is g_lines cleared.
  void SetUp() override {
    g_lines = &lines;
    previous = setHeapLogHook(capture);
    GCTest::SetUp();
  }
  void TearDown() override {
    GCTest::TearDown();
    setHeapLogHook(previous);
    g_lines = nullptr;
  }
  std::string all() const {
    std::string text;
    for (const std::string& l : lines) text += l;
    return text;
  }
  std::vector<std::string> lines;
  HeapLogHook previous = nullptr;
};

// The rows sit on the edges of the format. 1048576 bytes are 256 pages of 4096 and still print as
// 1024K; one page more, 1052672, prints as 1.0M. A whole of 0 must give 0% rather than divide by
// zero, and 6 GB checks that sizes beyond 32 bits survive.
TEST_F(MemoryReportTest, SizesUpTo1MBPrintInKilobytesAndAboveInMegabytes) {
  struct Case {
    uint64_t bytes, whole;
    const char* line;
  } cases[] = {
      {1048576, 2097152, "[mem] x 256 (1024K) 50%\n"},
      {1052672, 1052672, "[mem] x 257 (1.0M) 100%\n"},
      {0, 0, "[mem] x 0 (0K) 0%\n"},
      {uint64_t(6) << 30, uint64_t(12) << 30, "[mem] x 1572864 (6144.0M) 50%\n"},
  };
  for (const Case& c : cases) {
    lines.clear();
    reportSize("[mem] x", c.bytes, c.whole);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], c.line);
  }
}

// A counted object that nothing refers to: the collection's reap takes it.
struct Unreferenced : RCObject {
  Unreferenced() { startCounting(); }
};

TEST_F(MemoryReportTest, EveryPhaseLineIsFollowedByAReportThroughTheHook) {
  lines.clear();
  {
    GCScope scope(gc);
    (void)new (gc) Unreferenced;
    gc->collect(false);
  }
  // Searching the joined text keeps the checks independent of how a line is split over hook calls.
  std::string text = all();
  EXPECT_NE(text.find("[mem] DRC reaped 1 objects ("), std::string::npos);
  EXPECT_NE(text.find("[mem] mark(1)"), std::string::npos);
  EXPECT_NE(text.find("[mem] sweep(1) reclaimed"), std::string::npos);
  EXPECT_NE(text.find("[mem] ------- gross stats -----\n"), std::string::npos);
  EXPECT_NE(text.find("[mem] number of collectors 1\n"), std::string::npos);
  EXPECT_NE(text.find("[mem] -------- gross stats end -----\n"), std::string::npos);
  EXPECT_NE(text.find("[mem] \tsweeps 1 \n"), std::string::npos);
  // rfind with position 0 can match only at the start, so this demands the prefix on each piece
  // handed to the hook.
  for (const std::string& l : lines) EXPECT_EQ(l.rfind("[mem]", 0), 0u) << l;
}

// With logHeap a collector's section lists each allocator that has items
// in use, the counted set first, then the pointer set and the plain one.
class HeapLogReportTest : public MemoryReportTest {
 protected:
  HeapLogReportTest() { config.logHeap = true; }
};

TEST_F(HeapLogReportTest, EachAllocatorInUseHasALine) {
  GCScope scope(gc);
  (void)gc->alloc(24, 0);
  (void)gc->alloc(24, kGCContainsPointers);
  (void)gc->alloc(8, kGCContainsPointers | kGCReferenceCounted);
  lines.clear();
  gcReportStatistics(gc);
  std::vector<std::string> allocators;
  for (const std::string& l : lines)
    if (l.find(" allocator: ") != std::string::npos) allocators.push_back(l);
  const uint32_t perBlock8 = gcItemsPerBlock(8), perBlock24 = gcItemsPerBlock(24);
  // Builds the expected text for an allocator holding one block. All divisions truncate: 24 bytes
  // in use print as 0 kb, and one item of 100 would print as 1%.
  auto line = [](const char* kind, uint32_t size, uint32_t capacityItems, uint32_t used) {
    const uint32_t capacity = capacityItems * size;
    return "[mem] gc[" + std::to_string(size) + "] " + kind +
           " allocator:   " + std::to_string(uint64_t(used) * size * 100 / capacity) + "% efficiency " +
           std::to_string(used * size) + " bytes (" + std::to_string(used * size / 1024) +
           " kb) in use out of " + std::to_string(capacity) + " bytes (" + std::to_string(capacity / 1024) +
           " kb)\n";
  };
  // The plain set's first line is the collector's own empty weak reference.
  ASSERT_EQ(allocators.size(), 4u);
  EXPECT_EQ(allocators[0], line("rc", 8, perBlock8, 1));
  EXPECT_EQ(allocators[1], line("gc", 24, perBlock24, 1));
  // The line shows the size class, which may be larger than the object. Four lines also require
  // this class to differ from 24, or both plain items would share one allocator.
  const uint32_t weak = kGCItemSizes[gcSizeClass(sizeof(GCWeakRef))];
  EXPECT_EQ(allocators[2], line("opaque", weak, gcItemsPerBlock(weak), 1));
  EXPECT_EQ(allocators[3], line("opaque", 24, perBlock24, 1));
}

TEST_F(MemoryReportTest, LongTextIsCutNotOverrun) {
  lines.clear();
  std::string longText(6000, 'x');
  // The full text would be 6 + 6000 + 1 = 6007 characters; 4095 remain beside the terminating
  // zero, so the newline is lost as well.
  gcLog(gc, "[mem] %s\n", longText.c_str());
  std::string text;
  for (const std::string& l : lines) {
    // Statistics may follow the message, so counting stops at the first line that belongs to them.
    if (l.find("gross") != std::string::npos || l.rfind("[mem] GC", 0) == 0) break;
    text += l;
  }
  EXPECT_EQ(text.size(), 4095u) << "the 4096-byte buffer";
}

TEST_F(MemoryReportTest, WithoutAHookTextReachesStandardOutputUnchanged) {
  // The fixture's hook goes back before the check, so teardown is recorded as usual. The lone % in
  // the expected text shows that the formatted line is not used as a format again.
  HeapLogHook ours = setHeapLogHook(nullptr);
  testing::internal::CaptureStdout();
  heapLog("[mem] %s %d%%\n", "plain", 5);
  std::string out = testing::internal::GetCapturedStdout();
  setHeapLogHook(ours);
  EXPECT_EQ(out, "[mem] plain 5%\n");
}

TEST_F(MemoryReportTest, PrivatePagesAreKnown) { EXPECT_GT(processPrivatePages(), 0u); }

}  // namespace
}  // namespace gc::test
