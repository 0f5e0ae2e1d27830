// The sorted word map: bisection, insertion by shifting, doubling growth.
#include "player/movie/SortedWordMap.h"

#include <new>

namespace player {

// A capacity of zero or less allocates nothing and leaves the first insert to grow the map; a
// failed allocation ends in that same empty state.
SortedWordMap::SortedWordMap(int32_t capacity) {
  if (capacity <= 0) return;
  m_keys = new (std::nothrow) intptr_t[capacity];
  m_values = new (std::nothrow) intptr_t[capacity];
  if (!m_keys || !m_values) {
    clear();
    return;
  }
  m_capacity = capacity;
}

int32_t SortedWordMap::search(int32_t key) const {
  int32_t lo = 0;
  int32_t hi = m_count - 1;
  while (lo <= hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (m_keys[mid] < key) {
      lo = mid + 1;
    } else if (m_keys[mid] > key) {
      hi = mid - 1;
    } else {
      return mid;
    }
  }
  // Here lo is the first index whose key is larger: with keys 10, 20, 30, a search for 25 ends at
  // lo = 2 and answers -3. The complement keeps a miss at index 0 negative (-1), distinct from a
  // hit there.
  return ~lo;
}

intptr_t SortedWordMap::valueAt(int32_t index) const {
  return index >= 0 && index < m_count ? m_values[index] : 0;
}

intptr_t SortedWordMap::insert(int32_t key, intptr_t value) {
  const int32_t found = search(key);
  if (found >= 0) {
    const intptr_t old = m_values[found];
    m_values[found] = value;
    return old;
  }
  // If growing fails, the map is unchanged and the answer is 0, as for a new key.
  if (m_count == m_capacity && !grow()) return 0;
  const int32_t at = ~found;
  // Both arrays shift by the same amount, so each value stays at its key's index.
  copyBackward(m_keys, at, m_keys, at + 1, m_count - at);
  copyBackward(m_values, at, m_values, at + 1, m_count - at);
  m_keys[at] = key;
  m_values[at] = value;
  ++m_count;
  return 0;
}

void SortedWordMap::clear() {
  delete[] m_keys;
  delete[] m_values;
  m_keys = m_values = nullptr;
  m_capacity = m_count = 0;
}

void SortedWordMap::copyBackward(const intptr_t* source, int32_t sourceIndex, intptr_t* target,
                                 int32_t targetIndex, int32_t n) {
  for (int32_t i = n - 1; i >= 0; --i) target[targetIndex + i] = source[sourceIndex + i];
}

bool SortedWordMap::grow() {
  const int32_t capacity = m_capacity == 0 ? 4 : m_capacity * 2;
  intptr_t* keys = new (std::nothrow) intptr_t[capacity];
  intptr_t* values = new (std::nothrow) intptr_t[capacity];
  // Either allocation can fail alone; the old arrays are freed only once both new ones are filled.
  if (!keys || !values) {
    delete[] keys;
    delete[] values;
    return false;
  }
  for (int32_t i = 0; i < m_count; ++i) {
    keys[i] = m_keys[i];
    values[i] = m_values[i];
  }
  delete[] m_keys;
  delete[] m_values;
  m_keys = keys;
  m_values = values;
  m_capacity = capacity;
  return true;
}

}  // namespace player
