// The heap's registration list (collectors, memory-status callbacks): a
// C-allocated array of pointers that may be iterated while entries are
// added or removed.
//
// Invariant: while an iteration is in progress entries never move (a removal
// leaves a null hole, an addition appends), so an iteration by index stays
// valid; holes are closed only when no iteration is running. Callers hold
// the heap lock around every operation.
#pragma once

#include <cstdint>

namespace gc {

class IterableList {
 public:
  IterableList() = default;
  ~IterableList() { release(); }
  IterableList(const IterableList&) = delete;
  IterableList& operator=(const IterableList&) = delete;

  // Appends; false when the array cannot grow.
  [[nodiscard]] bool add(void* item);
  void remove(void* item);
  uint32_t count() const { return m_count; }
  void release();

  // Calls visit(item) for every entry, starting at the cursor and wrapping
  // around once; stops early when visit returns false. With moveCursor the
  // cursor is left at the entry after the last one visited. Entries added
  // during the iteration are not visited. An exception thrown by visit (the
  // out-of-memory abort) leaves the list marked as being iterated; the heap
  // is final by then.
  template <class Visit>
  void forEachFromCursor(Visit&& visit, bool moveCursor) {
    ++m_iterating;
    uint32_t n = m_end;
    uint32_t start = m_cursor < n ? m_cursor : 0;
    for (uint32_t k = 0; k < n; ++k) {
      uint32_t i = (start + k) % n;
      void* item = m_items[i];
      if (!item) continue;
      bool goOn = visit(item);
      if (moveCursor) m_cursor = (i + 1) % n;
      if (!goOn) break;
    }
    if (--m_iterating == 0 && m_holes) compact();
  }

 private:
  void compact();

  void** m_items = nullptr;
  uint32_t m_count = 0;  // live entries
  uint32_t m_end = 0;    // slots in use, holes included
  uint32_t m_capacity = 0;
  uint32_t m_iterating = 0;
  bool m_holes = false;
  uint32_t m_cursor = 0;
};

// The typed face of IterableList.
template <class T>
class IterableListOf {
 public:
  [[nodiscard]] bool add(T* item) { return m_list.add(item); }
  void remove(T* item) { m_list.remove(item); }
  uint32_t count() const { return m_list.count(); }
  void release() { m_list.release(); }
  template <class Visit>
  void forEachFromCursor(Visit&& visit, bool moveCursor) {
    m_list.forEachFromCursor([&](void* item) { return visit(static_cast<T*>(item)); }, moveCursor);
  }

 private:
  IterableList m_list;
};

}  // namespace gc
