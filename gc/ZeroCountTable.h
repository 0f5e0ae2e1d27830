// The zero-count table of one collector: the counted objects (RCObject)
// whose count of counted references is zero. A reap destroys every entry
// that the native stack and the auxiliary stack no longer refer to.
//
// Entries live in blocks of 1024 object pointers (two heap pages each on a
// 64-bit host), up to 1024 blocks: entry n is slot n % 1024 of block n / 1024,
// and an object in the table carries n in bits 8 to 27 of its count word, so
// removal clears its slot directly. A removed entry is nulled in place;
// entries move only when a reap rebuilds the table from the ones it keeps.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gc {

class GC;
class RCObject;

// Count-word bits.
constexpr uint32_t kRCCountMask = 0xFF;
constexpr uint32_t kRCIndexShift = 8;
constexpr uint32_t kRCIndexMask = 0x0FFFFF00;
constexpr uint32_t kRCCarried = 0x10000000;
constexpr uint32_t kRCPinned = 0x20000000;
constexpr uint32_t kRCSticky = 0x40000000;
constexpr uint32_t kRCInZCT = 0x80000000;
// Count, carried, pinned and sticky: what leaving the table keeps.
constexpr uint32_t kRCLeaveMask = 0x700000FF;
// As above without the pin: what entering the table keeps outside a reap.
constexpr uint32_t kRCEnterMask = 0x500000FF;

class ZeroCountTable {
 public:
  static constexpr uint32_t kEntriesPerBlock = 1024;
  static constexpr uint32_t kMaxBlocks = 1024;
  static constexpr uint32_t kCapacity = kEntriesPerBlock * kMaxBlocks;

  explicit ZeroCountTable(GC* gc) : m_gc(gc) {}
  ~ZeroCountTable();  // returns every block to the heap
  ZeroCountTable(const ZeroCountTable&) = delete;
  ZeroCountTable& operator=(const ZeroCountTable&) = delete;

  // Enters an object whose count fell to zero; it may stay out (table full,
  // no page, or a sweep that did not reach it).
  void add(RCObject* object) {
    if (m_main.count < m_limit) {
      store(m_main, object, m_reaping ? 0x700000FFu : kRCEnterMask);
      return;
    }
    addSlow(object);
  }
  // Clears the entry of an object that leaves the table (count rose, or
  // destroyed); the caller updates the count word.
  void remove(const RCObject* object, uint32_t word);
  // The reap: pins what the stacks refer to (when scanStack), destroys and
  // frees every other entry, keeps the pinned ones.
  void reap(bool scanStack);

  // While the collector sweeps, new entries go behind the main ones and
  // only objects the sweep keeps (marked) are entered.
  void openSweepArea();
  void closeSweepArea();
  // Returns the blocks no entry uses (spares) to the heap.
  void releaseSpareBlocks();
  // Returns every block (the collector's destruction); entries are dropped.
  void release();
  // Forgets every block (the heap that held them is gone).
  void abandon() { m_main = m_kept = Area{}; m_limit = 0; }
  // The out-of-memory abort's part: closes the sweep area, ends a reap.
  void abort();

  uint32_t count() const { return m_main.count; }
  bool reaping() const { return m_reaping; }
  // The object at entry n (null for a removed entry); tests read it.
  RCObject* entry(uint32_t n) const { return m_main.blocks[n / kEntriesPerBlock][n % kEntriesPerBlock]; }
  uint32_t blocks() const { return m_main.blockCount; }
  void setGrowthAllowance(int32_t blocks) { m_growthAllowance = blocks; }

  // What the last reap did (the log line reads them).
  struct ReapStats {
    uint32_t objects = 0;
    uint64_t bytes = 0;
  };
  const ReapStats& lastReap() const { return m_lastReap; }

 private:
  struct Area {
    RCObject*** blocks = nullptr;  // the block table: kMaxBlocks pointers
    uint32_t blockCount = 0;       // blocks allocated
    uint32_t count = 0;            // entries written, removed ones included
  };
  static void store(Area& area, RCObject* object, uint32_t keep);
  void addSlow(RCObject* object);
  bool grow(Area& area);
  void releaseArea(Area& area, uint32_t keepBlocks);
  void pinReferencedObjects();
  void reapObject(RCObject* object, ReapStats& stats);
  void updateLimit() { m_limit = m_sweepArea ? 0 : m_main.blockCount * kEntriesPerBlock; }

  GC* m_gc;
  Area m_main;
  Area m_kept;  // the entries a running reap keeps; its blocks are the spares
  uint32_t m_limit = 0;  // the fast path stores while count is below it
  bool m_reaping = false;
  bool m_sweepArea = false;
  int32_t m_growthAllowance = 1;
  ReapStats m_lastReap;
};

}  // namespace gc
