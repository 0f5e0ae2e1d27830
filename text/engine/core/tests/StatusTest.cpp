// The status word keeps its first failure, a failed status names the script
// error it becomes, and the allocation helpers keep a block intact when the
// services fail.
#include "text/engine/core/Status.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

namespace cts {
namespace {

// Exercises the status word, its mapping to a script error and the block helpers. The first test
// packs two failures into one word and reads the parts of the survivor back. The second passes
// status values through layoutErrorId and raiseLayoutError, with a raiser that records what it is
// given. The last runs the helpers over a malloc-based service whose failures are switched on
// halfway, and counts live blocks to show that allocations and releases balance.
TEST(StatusTest, FirstFailureStays) {
  Status status = 0;
  setStatus(status, failureCode(7, kRunBufferComponent, kOutOfMemory));
  setStatus(status, failureCode(9, kLineProgramComponent, kInvalidInput));
  EXPECT_EQ(status, 0x71d01u);
  EXPECT_EQ(statusLocation(status), 7u);
  EXPECT_EQ(statusComponent(status), uint32_t(kRunBufferComponent));
  EXPECT_EQ(statusKind(status), uint32_t(kOutOfMemory));
}

// Keeps every id in call order, so a test can tell one raise from none or from two.
class RecordingRaiser : public LayoutErrorRaiser {
 public:
  void raiseError(int32_t errorId) override { ids.push_back(errorId); }
  std::vector<int32_t> ids;
};

TEST(StatusTest, KindOneIsOutOfMemoryWhateverTheRest) {
  struct Case {
    Status status;
    int32_t id;
  };
  const Case cases[] = {
      {0, 0},
      {failureCode(1, kFontCacheComponent, kOutOfMemory), 1000},
      {failureCode(0xffff, kEastAsianJustifierComponent, kOutOfMemory), 1000},
      {failureCode(0, 0, kOutOfMemory), 1000},
      {failureCode(3, kDeviceFontsComponent, kUnusableFont), 2161},
      {failureCode(4, kFamilyNameComponent, kNotFound), 2161},
      {failureCode(5, kAnalysisComponent, kInvalidInput), 2161},
      // A location and component without a kind is no failure to raise.
      {failureCode(5, kAnalysisComponent, 0), 0},
  };
  // A new raiser for each row keeps the ids of earlier rows out of the comparison.
  for (const Case& c : cases) {
    RecordingRaiser raiser;
    raiseLayoutError(c.status, raiser);
    EXPECT_EQ(layoutErrorId(c.status), c.id) << std::hex << c.status;
    if (c.id == 0) {
      EXPECT_TRUE(raiser.ids.empty()) << std::hex << c.status;
    } else {
      // Comparing the whole vector checks the number of calls as well as the id: exactly one raise
      // is accepted.
      EXPECT_EQ(raiser.ids, std::vector<int32_t>{c.id}) << std::hex << c.status;
    }
  }
}

// Services over malloc that can be told to fail.
struct FailingServices {
  // This must stay the first member: self() turns a pointer to it back into a pointer to the whole
  // object.
  MemoryServices services{&allocate, &reallocate, &release};
  bool fail = false;
  int live = 0;

  static FailingServices& self(MemoryServices* s) { return *reinterpret_cast<FailingServices*>(s); }
  static void* allocate(MemoryServices* s, size_t size) {
    // Failing before anything is touched leaves the caller's block valid, as a failed realloc
    // does.
    if (self(s).fail) return nullptr;
    ++self(s).live;
    return std::malloc(size);
  }
  static void* reallocate(MemoryServices* s, void* block, size_t size) {
    if (self(s).fail) return nullptr;
    // Only a reallocation from null makes a new block; resizing one leaves the count alone.
    if (block == nullptr) ++self(s).live;
    return std::realloc(block, size);
  }
  static void release(MemoryServices* s, void* block) {
    if (block == nullptr) return;
    --self(s).live;
    std::free(block);
  }
};

TEST(StatusTest, FailedReallocationKeepsTheOldBlock) {
  FailingServices memory;
  Status status = 0;
  void* block = allocateBlock(memory.services, 8, status, failureCode(1, kRunBufferComponent, kOutOfMemory));
  ASSERT_NE(block, nullptr);
  // The text is exactly eight characters, so the terminator is not copied and the comparisons
  // cover eight bytes.
  std::memcpy(block, "contents", 8);
  ASSERT_TRUE(reallocateBlock(memory.services, block, 64, status, failureCode(2, kRunBufferComponent, 1)));
  EXPECT_EQ(std::memcmp(block, "contents", 8), 0);
  EXPECT_EQ(status, 0u);

  memory.fail = true;
  // The copy shows whether the failing call leaves the caller's pointer alone rather than clearing
  // or replacing it.
  void* const before = block;
  EXPECT_FALSE(reallocateBlock(memory.services, block, 4096, status, failureCode(3, kRunBufferComponent, 1)));
  EXPECT_EQ(block, before);
  EXPECT_EQ(std::memcmp(block, "contents", 8), 0);
  EXPECT_EQ(status, failureCode(3, kRunBufferComponent, kOutOfMemory));
  EXPECT_EQ(allocateBlock(memory.services, 8, status, failureCode(4, kRunBufferComponent, 1)), nullptr);
  // The failure at site 4 must not replace the one already recorded at site 3.
  EXPECT_EQ(statusLocation(status), 3u);

  memory.services.release(&memory.services, block);
  memory.services.release(&memory.services, nullptr);
  // One block was allocated, resized and released, and the null release must not push the count
  // below zero.
  EXPECT_EQ(memory.live, 0);
}

}  // namespace
}  // namespace cts
