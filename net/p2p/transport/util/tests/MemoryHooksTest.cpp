// The memory hooks: sizes served, zeroing, realloc keeping what both blocks
// hold, calloc products that do not fit, and the end of the process on a
// request the heap cannot serve (but not at the soft limit).
#include "net/p2p/transport/util/MemoryHooks.h"

#include <cstring>

#include "gc/alloc/FixedAlloc.h"
#include "gc/report/HeapLog.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace RTMFPUtil::test {
namespace {

using MemoryHooksTest = UtilTest;

bool allZero(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  for (size_t i = 0; i < n; ++i) {
    if (b[i]) return false;
  }
  return true;
}

TEST_F(MemoryHooksTest, CallocServesZeroedBlocksOfAtLeastTheProduct) {
  struct Row {
    size_t count, size;
  } rows[] = {{0, 16}, {16, 0}, {1, 1}, {3, 100}, {1, 2032}, {1, 2033}, {5, 4096}};
  for (const Row& row : rows) {
    // Dirty the class first, so zeroing is the hook's doing.
    size_t bytes = row.count * row.size;
    void* dirty = rtmfpMalloc(bytes);
    std::memset(dirty, 0xA5, rtmfpUsableSize(dirty));
    rtmfpFree(dirty);
    void* block = rtmfpCalloc(row.count, row.size);
    ASSERT_NE(block, nullptr);
    // A product of zero still has to yield a real block with at least one usable byte.
    size_t want = bytes ? bytes : 1;
    EXPECT_GE(rtmfpUsableSize(block), want) << row.count << " x " << row.size;
    EXPECT_TRUE(allZero(block, want)) << row.count << " x " << row.size;
    rtmfpFree(block);
  }
}

TEST_F(MemoryHooksTest, CallocRefusesProductsAbove32Bits) {
  // The first two products are exactly 2^32, the smallest that must be refused. The others wrap
  // even in 64 bits: SIZE_MAX times SIZE_MAX comes out as 1, so a check of the finished product
  // alone would let it pass.
  struct Row {
    size_t count, size;
  } rows[] = {{0x10000, 0x10000}, {0x80000000, 2}, {SIZE_MAX, 2}, {2, SIZE_MAX}, {SIZE_MAX, SIZE_MAX}};
  for (const Row& row : rows) EXPECT_EQ(rtmfpCalloc(row.count, row.size), nullptr) << row.count;
}

TEST_F(MemoryHooksTest, ReallocKeepsWhatBothBlocksHold) {
  // The rows shrink and grow blocks. The last asks for zero bytes, which must still return a
  // usable block and not null.
  struct Row {
    size_t from, to;
  } rows[] = {{100, 40}, {100, 4000}, {3000, 8200}, {9000, 10}, {16, 0}};
  for (const Row& row : rows) {
    auto* block = static_cast<uint8_t*>(rtmfpMalloc(row.from));
    // Since 7 is odd, the pattern repeats only after 256 bytes, so a copy shifted by less than
    // that is noticed.
    for (size_t i = 0; i < row.from; ++i) block[i] = uint8_t(i * 7 + 1);
    auto* moved = static_cast<uint8_t*>(rtmfpRealloc(block, row.to));
    ASSERT_NE(moved, nullptr);
    EXPECT_GE(rtmfpUsableSize(moved), row.to ? row.to : 1);
    // Only the smaller of the two sizes is compared: 100 to 4000 checks 100 bytes, and the
    // contents of the rest are left open.
    size_t kept = row.from < row.to ? row.from : row.to;
    for (size_t i = 0; i < kept; ++i) ASSERT_EQ(moved[i], uint8_t(i * 7 + 1)) << row.from << "->" << row.to;
    rtmfpFree(moved);
  }
  // With a null block, realloc acts as a plain allocation.
  void* fresh = rtmfpRealloc(nullptr, 24);
  EXPECT_GE(rtmfpUsableSize(fresh), 24u);
  rtmfpFree(fresh);
  rtmfpFree(nullptr);
}

class MemoryHooksLimitTest : public UtilTest {
 protected:
  // The gap between the soft limit of 40 blocks and the hard limit of 64 is where the heap reports
  // pressure but can still serve requests.
  gc::HeapConfig config() const override {
    gc::HeapConfig c;
    c.initialBlocks = 32;
    c.softLimitBlocks = 40;
    c.hardLimitBlocks = 64;
    return c;
  }
};

TEST_F(MemoryHooksLimitTest, ServesPastTheSoftLimit) {
  std::vector<void*> blocks;
  // The blocks are kept until the end of the test, because freeing them early could take the heap
  // back below the soft limit.
  for (int i = 0; i < 20; ++i) {
    blocks.push_back(rtmfpMalloc(2 * 4096));
    ASSERT_NE(blocks.back(), nullptr);
  }
  gc::GCHeap* heap = gc::heapInstance();
  EXPECT_EQ(heap->status.load(), gc::MemoryStatus::SoftLimitExceeded);
  // An optional request is refused here; the hooks' are not.
  EXPECT_EQ(gc::fixedLargeAlloc(&heap->fixedAllocs, 4096, gc::kFixedMayFail), nullptr);
  void* small = rtmfpCalloc(1, 24);
  EXPECT_NE(small, nullptr);
  rtmfpFree(small);
  for (void* b : blocks) rtmfpFree(b);
}

void logToStderr(const char* text) { std::fputs(text, stderr); }

TEST_F(MemoryHooksLimitTest, UnservableRequestEndsTheProcess) {
  // The threadsafe style runs the test binary anew for each death test, so the child does not
  // depend on threads or locks copied by a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The log hook is set inside the statement, so it changes only the child process. It sends the
  // heap's message to stderr, where EXPECT_DEATH looks for the text.
  EXPECT_DEATH(
      {
        gc::setHeapLogHook(logToStderr);
        rtmfpMalloc(size_t(1) << 20);
      },
      "error: out of memory");
  // The small malloc succeeds, so it is the realloc that ends the process here, where a caller
  // might expect null and an untouched old block.
  EXPECT_DEATH(
      {
        gc::setHeapLogHook(logToStderr);
        rtmfpRealloc(rtmfpMalloc(8), size_t(0xFFFFF000));
      },
      "error: out of memory");
}

}  // namespace
}  // namespace RTMFPUtil::test
