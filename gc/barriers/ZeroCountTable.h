// The zero-count table of one collector: the counted objects (RCObject)
// whose count of counted references is zero. A reap destroys every entry
// that the native stack and the auxiliary stack no longer refer to.
//
// Entries live in blocks of 1024 object pointers (two heap pages each on a
// 64-bit host), up to 1024 blocks: entry n is slot n % 1024 of block n / 1024,
// and an object in the table carries n in bits 8 to 27 of its count word, so
// removal clears its slot directly. Outside a reap a removed entry joins the
// list of cleared entries (linked through the slots, a link has its low bit
// set) and the next object to enter takes it, so objects that leave and
// re-enter do not grow the table; during a reap it is nulled in place.
// Entries move only when a reap rebuilds the table from the ones it keeps.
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

// The count word of a counted object (or of a freed counted item) by
// address: it follows the vtable pointer.
inline uint32_t* rcCountWordAt(const void* object) {
  return reinterpret_cast<uint32_t*>(reinterpret_cast<uintptr_t>(object) + sizeof(void*));
}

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
    if (m_cleared != 0 && m_limit != 0) {  // no limit: a sweep decides what enters
      reuseCleared(object);
      return;
    }
    if (m_main.count < m_limit) {
      store(m_main, object, m_reaping ? kRCLeaveMask : kRCEnterMask);
      return;
    }
    addSlow(object);
  }
  // Clears the entry of an object that leaves the table (count rose, or
  // destroyed); the caller updates the count word.
  void remove(const RCObject* object, uint32_t word) {
    uint32_t n = (word & kRCIndexMask) >> kRCIndexShift;
    if (m_reaping) {
      removeWhileReaping(object, n);
      return;
    }
    if (n >= m_main.count) return;
    RCObject*& slot = slotOf(m_main.blocks, n);
    if (slot != object) return;
    slot = clearedLink(m_cleared);
    m_cleared = n + 1;
  }
  // The reap: pins what the stacks refer to (when scanStack), destroys and
  // frees every other entry, keeps the pinned ones. Between the steps of a
  // lazy sweep, the entries that sweep will finalise leave the table instead.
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
  void abandon() {
    m_main = m_kept = Area{};
    m_limit = 0;
    m_cleared = 0;
  }
  // The out-of-memory abort's part: closes the sweep area, ends a reap.
  void abort();

  uint32_t count() const { return m_main.count; }
  bool reaping() const { return m_reaping; }
  // The object at entry n (null for a removed entry); tests read it.
  RCObject* entry(uint32_t n) const {
    RCObject* object = slotOf(m_main.blocks, n);
    return isClearedLink(object) ? nullptr : object;
  }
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
  static RCObject*& slotOf(RCObject*** blocks, uint32_t n) {
    return blocks[n / kEntriesPerBlock][n % kEntriesPerBlock];
  }
  // A cleared slot holds the next cleared entry plus 1 (0: the last one),
  // shifted left with the low bit set: never an object's address.
  static RCObject* clearedLink(uint32_t next) {
    return reinterpret_cast<RCObject*>((uintptr_t(next) << 1) | 1);
  }
  static bool isClearedLink(const RCObject* slot) { return reinterpret_cast<uintptr_t>(slot) & 1; }
  static void setEntryWord(RCObject* object, uint32_t n, uint32_t keep) {
    uint32_t* word = rcCountWordAt(object);
    *word = (*word & keep) | (n << kRCIndexShift) | kRCInZCT;
  }
  // Outside a reap: the object takes the most recently cleared entry.
  void reuseCleared(RCObject* object) {
    uint32_t n = m_cleared - 1;
    RCObject*& slot = slotOf(m_main.blocks, n);
    m_cleared = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(slot) >> 1);
    slot = object;
    setEntryWord(object, n, kRCEnterMask);
  }
  void removeWhileReaping(const RCObject* object, uint32_t n);
  static void store(Area& area, RCObject* object, uint32_t keep);
  void addSlow(RCObject* object);
  bool grow(Area& area);
  void releaseArea(Area& area, uint32_t keepBlocks);
  void pinReferencedObjects();
  void reapObject(RCObject* object, ReapStats& stats);
  void updateLimit() { m_limit = m_sweepArea ? 0 : m_main.blockCount * kEntriesPerBlock; }

  GC* m_gc;
  Area m_main;
  Area m_kept;             // the entries a running reap keeps; its blocks are the spares
  uint32_t m_limit = 0;    // the fast path stores while count is below it
  uint32_t m_cleared = 0;  // the most recently cleared entry plus 1; 0: none
  bool m_reaping = false;
  bool m_sweepArea = false;
  int32_t m_growthAllowance = 1;
  ReapStats m_lastReap;
};

}  // namespace gc
