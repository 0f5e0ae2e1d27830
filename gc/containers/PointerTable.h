// An open-addressing hash table of word pairs {key, value} in non-collected
// memory: the collector's weak-reference table, and the word-keyed table of
// the virtual machine's sampler and debugger.
//
// Invariants: the capacity counts words and is a power of two; a key of 0
// marks an empty slot and 1 a removed one, so keys are words above 1; the
// used count (live and removed pairs) stays at most three quarters of the
// pairs, so every probe meets an empty slot. Before its first array the
// table points at a shared static empty array and holds nothing. No lock:
// the owner serialises access.
#pragma once

#include <cstdint>

namespace gc {

class PointerTable {
 public:
  // capacity: words of the first array (a power of two; at least 8, so
  // that three quarters of the pairs leave one empty). No array is made
  // until the first put or rebuild.
  explicit PointerTable(uint32_t capacity = 32);
  ~PointerTable();
  PointerTable(const PointerTable&) = delete;
  PointerTable& operator=(const PointerTable&) = delete;

  // Stores or replaces the value under key (> 1). Grows at three quarters
  // load; that rebuild may not fail.
  void put(uintptr_t key, uintptr_t value);
  // The value word stored under key, or null.
  uintptr_t* find(uintptr_t key);
  const uintptr_t* find(uintptr_t key) const { return const_cast<PointerTable*>(this)->find(key); }
  // Marks the key's slot removed (value cleared); false when absent.
  [[nodiscard]] bool remove(uintptr_t key);
  // Rebuilds the array at a new capacity: doubled when below four times
  // the live pairs, halved when live × 10 is below it (above 16 words and
  // an array exists), else the same. Returns the new capacity, or 0 when
  // mayFail is set and the array cannot be had (the table is unchanged).
  uint32_t rebuild(bool mayFail);

  uint32_t capacity() const { return m_capacity; }
  uint32_t count() const { return m_count; }  // live and removed pairs
  uint32_t deleted() const { return m_deleted; }
  uint32_t live() const { return m_count - m_deleted; }

  // Calls visit(key, value) for every live pair.
  template <class Visit>
  void forEach(Visit&& visit) const {
    for (uint32_t i = 0; i < m_capacity && m_count; i += 2) {
      if (m_pairs[i] > 1) visit(m_pairs[i], m_pairs[i + 1]);
    }
  }

 private:
  // Word index of the key's pair, or of the empty slot where it would go.
  uint32_t probe(const uintptr_t* pairs, uint32_t capacity, uintptr_t key, uint32_t* firstRemoved) const;
  bool hasArray() const;

  uintptr_t* m_pairs;
  uint32_t m_capacity;
  uint32_t m_count = 0;
  uint32_t m_deleted = 0;
};

}  // namespace gc
