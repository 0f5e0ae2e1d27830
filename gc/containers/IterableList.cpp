// Growth, removal and hole closing of the registration list. The array grows
// by four zero-filled entries at a time through the hookable C allocator.
#include "gc/containers/IterableList.h"

#include <cstdlib>
#include <cstring>

#include "gc/alloc/SystemMemory.h"

namespace gc {

// Keeps registered pointers in slots that stay put while an iteration runs: removal nulls a slot,
// addition appends, and compact() closes the nulls once no iteration is running. A grown array may
// replace the old one under a running iteration, which reads m_items afresh for each slot.
bool IterableList::add(void* item) {
  if (m_iterating == 0 && m_holes) compact();
  if (m_end == m_capacity) {
    uint32_t capacity = m_capacity + 4;
    auto grown = static_cast<void**>(systemMalloc(capacity * sizeof(void*)));
    if (!grown) return false;
    std::memset(grown, 0, capacity * sizeof(void*));
    if (m_items) std::memcpy(grown, m_items, m_end * sizeof(void*));
    std::free(m_items);
    m_items = grown;
    m_capacity = capacity;
  }
  m_items[m_end++] = item;
  ++m_count;
  return true;
}

void IterableList::remove(void* item) {
  for (uint32_t i = 0; i < m_end; ++i) {
    if (m_items[i] != item) continue;
    m_items[i] = nullptr;
    --m_count;
    // Removing the last slot also trims nulls before it: from [A, null, B], removing B takes m_end
    // from 3 to 1.
    if (i + 1 == m_end) {
      while (m_end > 0 && !m_items[m_end - 1]) --m_end;
    } else {
      m_holes = true;
    }
    return;
  }
}

void IterableList::compact() {
  uint32_t out = 0;
  uint32_t cursor = 0;
  for (uint32_t i = 0; i < m_end; ++i) {
    // The cursor follows its entry: with [A, null, B] and cursor 2, B moves to slot 1 and so does
    // the cursor.
    if (i == m_cursor) cursor = out;
    if (m_items[i]) m_items[out++] = m_items[i];
  }
  for (uint32_t i = out; i < m_end; ++i) m_items[i] = nullptr;
  m_cursor = m_cursor < m_end ? cursor : 0;
  m_end = out;
  m_holes = false;
}

void IterableList::release() {
  std::free(m_items);
  m_items = nullptr;
  m_count = m_end = m_capacity = m_cursor = 0;
  m_holes = false;
}

}  // namespace gc
