// SortedWordMap: a map from signed 32-bit keys to word values in two parallel
// arrays, keys ascending, found by bisection. A movie keeps one keyed by the
// position of its byte-code and SymbolClass tags, so a tag met again after a
// seek is not run twice; the timeline's `abcTagsRun` and the movie's two
// character maps are the same type (`IntegerMap`).
//
// Invariant: keys[0..count) are strictly ascending; capacity >= count; both
// arrays are owned and freed together.
#pragma once

#include <cstdint>

namespace player {

class SortedWordMap {
 public:
  explicit SortedWordMap(int32_t capacity = 0);
  ~SortedWordMap() { clear(); }
  SortedWordMap(const SortedWordMap&) = delete;
  SortedWordMap& operator=(const SortedWordMap&) = delete;

  // Index of the key, or the complement (~) of its insertion point.
  int32_t search(int32_t key) const;
  bool contains(int32_t key) const { return search(key) >= 0; }
  // The value at an index; 0 outside 0..count-1.
  intptr_t valueAt(int32_t index) const;
  // Inserts or replaces; answers the replaced value (0 for a new key).
  intptr_t insert(int32_t key, intptr_t value);
  // Frees both arrays: count and capacity 0.
  void clear();
  int32_t count() const { return m_count; }
  int32_t capacity() const { return m_capacity; }

  // Copies n words, the last first, so a shift up inside one array is safe.
  static void copyBackward(const intptr_t* source, int32_t sourceIndex, intptr_t* target, int32_t targetIndex,
                           int32_t n);

 private:
  bool grow();

  intptr_t* m_keys = nullptr;
  intptr_t* m_values = nullptr;
  int32_t m_capacity = 0;
  int32_t m_count = 0;
};

using IntegerMap = SortedWordMap;

}  // namespace player
