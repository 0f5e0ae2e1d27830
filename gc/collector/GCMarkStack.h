// A mark stack of the collector: work items (a start address and a size
// word whose low 2 bits are flags) in a chain of 4096-byte heap pages.
//
// Each page holds a link to the page below and 255 entries of two
// pointer-sized words; every page below the top one is full. A page that
// empties becomes the spare (or goes back when a spare is kept already); a
// full page is followed by the spare or by a new page taken with may-fail
// and without notifications. The first page is kept for the stack's life,
// so a push succeeds while fewer than 255 entries are held, whatever the
// heap can give. The top page is reached through cursors of pointer type:
// marking's stores of 32-bit bit words cannot alias them, as they could a
// 32-bit entry count, so a push or pop does not wait for those stores.
#pragma once

#include <cstddef>
#include <cstdint>

namespace gc {

struct GCHeap;

// Size-word flags of a work item.
constexpr uintptr_t kWorkObject = 1;        // an object: its own bits are updated when scanned
constexpr uintptr_t kWorkConservative = 2;  // a word may point anywhere inside an object
// Both bits: exact pointers in a root's memory, which its owner may free as
// soon as the root is removed or moved; read under the root lock only, and
// only while a root still covers it.
constexpr uintptr_t kWorkRootRange = 3;
constexpr uintptr_t kWorkFlags = 3;
// Size words at or above this mark the end of a large object scanned in pieces.
constexpr uintptr_t kWorkEndMarker = ~uintptr_t(3);
// A small object that marking queues carries its item index + 1 from this
// bit up (0: not given), so that its bits are found without the index's
// multiplication when it is scanned. Sizes stay below it: no range or
// object exceeds the address space.
constexpr unsigned kWorkIndexShift = 48;
constexpr uintptr_t kWorkBytes = ((uintptr_t(1) << kWorkIndexShift) - 1) & ~kWorkFlags;
static_assert(sizeof(uintptr_t) == 8, "the index needs the size word's upper bits");

struct GCWorkItem {
  const void* ptr;
  uintptr_t size;  // bytes | flags, and a small object's index + 1 on top
  uintptr_t bytes() const { return size & kWorkBytes; }
  // The item index given with a small object, else none (UINT32_MAX).
  uint32_t index() const { return static_cast<uint32_t>(size >> kWorkIndexShift) - 1; }
  bool isObject() const { return (size & kWorkFlags) == kWorkObject; }
  bool isConservative() const { return (size & kWorkFlags) == kWorkConservative; }
  bool isRootRange() const { return (size & kWorkFlags) == kWorkRootRange; }
  bool isEndMarker() const { return size >= kWorkEndMarker; }
};

class GCMarkStack {
 public:
  static constexpr uint32_t kEntriesPerPage = 255;

  GCMarkStack() = default;
  GCMarkStack(const GCMarkStack&) = delete;
  GCMarkStack& operator=(const GCMarkStack&) = delete;

  // Takes the first page (the out-of-memory abort when none can be had).
  void init(GCHeap* heap);
  // Returns every page.
  void release();
  void abandon() {
    m_top = m_spare = nullptr;
    m_next = m_base = m_limit = nullptr;
    m_older = 0;
  }

  // False when a new page is needed and none can be had. Inline while the
  // top page has room (or entries), out of line at a page boundary.
  [[nodiscard]] bool push(const void* ptr, uintptr_t size) {
    if (m_next != m_limit) {
      *m_next++ = {ptr, size};
      return true;
    }
    return pushSlow(ptr, size);
  }
  [[nodiscard]] bool pop(GCWorkItem& item) {
    if (m_next != m_base) {
      // Two word loads, like the push's two word stores: an entry pushed a
      // moment ago is then forwarded from the store buffer rather than
      // stalling a wider load.
      const GCWorkItem& entry = *--m_next;
      item.ptr = entry.ptr;
      asm("" : : "r"(item.ptr));
      item.size = entry.size;
      return true;
    }
    return popSlow(item);
  }
  size_t count() const { return m_older + size_t(m_next - m_base); }
  bool empty() const { return count() == 0; }
  // Back to one page (entries dropped) and no spare.
  void shrink();

  // Tests: a push fails once the stack holds this many entries (0: no
  // limit), as when the heap has no page to give.
  void setEntryLimitForTesting(size_t entries) {
    m_entryLimit = entries;
    setLimit();
  }

 private:
  struct Page {
    Page* prev;
    uintptr_t unused;
    GCWorkItem items[kEntriesPerPage];
  };
  static_assert(sizeof(Page) == 4096);
  Page* newPage();
  // Makes page the top one, the cursor after its last entry when it is
  // full, else at its start.
  void enterPage(Page* page, bool full);
  // Where inline pushes stop: the page's end, or sooner under an entry limit.
  void setLimit();
  void freePage(Page* page);
  [[nodiscard]] bool pushSlow(const void* ptr, uintptr_t size);
  [[nodiscard]] bool popSlow(GCWorkItem& item);

  GCHeap* m_heap = nullptr;
  Page* m_top = nullptr;
  Page* m_spare = nullptr;
  GCWorkItem* m_next = nullptr;   // the top page's next free entry
  GCWorkItem* m_base = nullptr;   // the top page's first entry
  GCWorkItem* m_limit = nullptr;  // inline pushes stop here
  size_t m_older = 0;             // entries in the pages below the top one
  size_t m_entryLimit = 0;
};

}  // namespace gc
