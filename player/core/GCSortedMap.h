// GCSortedMap: a map from int32 keys to collected objects, the keys
// ascending in one collected array and the values in a parallel one, found
// by bisection. It lives inside a root (the player), so both arrays and the
// values they hold stay alive while they are in the map.
//
// Invariant: keys[0..length) are strictly ascending and values has the same
// length; every value store goes through the list's barrier.
#pragma once

#include <cstdint>

#include "gc/containers/List.h"

namespace player {

template <class T>
class GCSortedMap {
 public:
  explicit GCSortedMap(gc::GC* gc) : m_keys(gc), m_values(gc) {}
  GCSortedMap(const GCSortedMap&) = delete;
  GCSortedMap& operator=(const GCSortedMap&) = delete;

  T* find(int32_t key) const {
    const int32_t index = search(key);
    return index >= 0 ? m_values[uint32_t(index)] : nullptr;
  }
  // Inserts the key or replaces its value.
  void put(int32_t key, T* value) {
    const int32_t index = search(key);
    if (index >= 0) {
      m_values.set(uint32_t(index), value);
      return;
    }
    m_keys.insert(uint32_t(~index), key);
    m_values.insert(uint32_t(~index), value);
  }
  // Takes the key out, the later keys and values shifted down; the value
  // it had, or null.
  T* remove(int32_t key) {
    const int32_t index = search(key);
    if (index < 0) return nullptr;
    T* value = m_values[uint32_t(index)];
    const uint32_t last = m_keys.length() - 1;
    for (uint32_t i = uint32_t(index); i < last; ++i) {
      m_keys.set(i, m_keys[i + 1]);
      m_values.set(i, m_values[i + 1]);
    }
    m_keys.truncate(last);
    m_values.set(last, nullptr);
    m_values.truncate(last);
    return value;
  }
  uint32_t count() const { return m_keys.length(); }
  T* valueAt(uint32_t index) const { return m_values[index]; }

 private:
  // The key's index, or the complement of its insertion point.
  int32_t search(int32_t key) const {
    int32_t low = 0, high = int32_t(m_keys.length()) - 1;
    while (low <= high) {
      const int32_t middle = low + (high - low) / 2;
      const int32_t at = m_keys[uint32_t(middle)];
      if (at == key) return middle;
      if (at < key) low = middle + 1;
      else high = middle - 1;
    }
    return ~low;
  }

  gc::DataList<int32_t> m_keys;
  gc::PointerList<T*> m_values;
};

}  // namespace player
