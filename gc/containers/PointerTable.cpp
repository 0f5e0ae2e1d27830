// The pointer table's probe, insertion and rebuild.
//
// The home pair of a key is the key rotated right by 3 bits (collected
// objects are 8-aligned), masked to an even word index; a collision moves on
// by 16 words, then 18, 20 and so on. Over any 2 × pairs steps that sequence
// meets every pair, so a probe of a table with an empty slot always ends.
#include "gc/containers/PointerTable.h"

#include <bit>
#include <cstring>

#include "gc/alloc/SystemMemory.h"

namespace gc {
namespace {

constexpr uintptr_t kEmptyKey = 0;
constexpr uintptr_t kRemovedKey = 1;

uintptr_t g_emptyPairs[2] = {0, 0};

}  // namespace

PointerTable::PointerTable(uint32_t capacity)
    : m_pairs(g_emptyPairs), m_capacity(capacity < 8 ? 8 : std::bit_ceil(capacity)) {}

PointerTable::~PointerTable() {
  if (hasArray()) systemDelete(m_pairs);
}

bool PointerTable::hasArray() const { return m_pairs != g_emptyPairs; }

uint32_t PointerTable::probe(const uintptr_t* pairs, uint32_t capacity, uintptr_t key,
                             uint32_t* firstRemoved) const {
  uint32_t mask = (capacity - 1) & ~1u;
  auto i = static_cast<uint32_t>(std::rotr(key, 3)) & mask;
  uint32_t step = 16;
  for (;;) {
    uintptr_t k = pairs[i];
    if (k == key || k == kEmptyKey) return i;
    if (k == kRemovedKey && firstRemoved && *firstRemoved == UINT32_MAX) *firstRemoved = i;
    i = (i + step) & mask;
    step += 2;
  }
}

uintptr_t* PointerTable::find(uintptr_t key) {
  if (m_count == 0) return nullptr;
  uint32_t i = probe(m_pairs, m_capacity, key, nullptr);
  return m_pairs[i] == key ? &m_pairs[i + 1] : nullptr;
}

bool PointerTable::remove(uintptr_t key) {
  uintptr_t* value = find(key);
  if (!value) return false;
  value[-1] = kRemovedKey;
  value[0] = 0;
  ++m_deleted;
  return true;
}

void PointerTable::put(uintptr_t key, uintptr_t value) {
  if (!hasArray()) rebuild(false);
  for (;;) {
    uint32_t removed = UINT32_MAX;
    uint32_t i = probe(m_pairs, m_capacity, key, &removed);
    if (m_pairs[i] == key) {
      m_pairs[i + 1] = value;
      return;
    }
    if (removed != UINT32_MAX) {
      i = removed;
      --m_deleted;
    } else if (uint64_t(m_count) * 8 >= uint64_t(m_capacity) * 3) {
      rebuild(false);
      continue;  // find the empty slot again in the new array
    } else {
      ++m_count;
    }
    m_pairs[i] = key;
    m_pairs[i + 1] = value;
    return;
  }
}

uint32_t PointerTable::rebuild(bool mayFail) {
  uint32_t live = m_count - m_deleted;
  uint32_t capacity = m_capacity;
  if (uint64_t(capacity) < uint64_t(live) * 4) {
    capacity *= 2;
  } else if (uint64_t(live) * 10 < capacity && capacity > 16 && hasArray()) {
    capacity /= 2;
  }
  auto pairs = static_cast<uintptr_t*>(
      systemNew(size_t(capacity) * sizeof(uintptr_t), kSystemZero | (mayFail ? kSystemMayFail : 0)));
  if (!pairs) return 0;
  uint32_t moved = 0;
  for (uint32_t i = 0; i < m_capacity && m_count; i += 2) {
    uintptr_t key = m_pairs[i];
    if (key <= kRemovedKey) continue;
    uint32_t j = probe(pairs, capacity, key, nullptr);
    pairs[j] = key;
    pairs[j + 1] = m_pairs[i + 1];
    ++moved;
  }
  if (hasArray()) systemDelete(m_pairs);
  m_pairs = pairs;
  m_capacity = capacity;
  m_count = moved;
  m_deleted = 0;
  return capacity;
}

}  // namespace gc
