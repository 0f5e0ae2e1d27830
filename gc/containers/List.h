// List: a growable array of one-word elements (pointers, integers, bytes)
// whose storage is either a collected block (when the list names a
// collector) or native memory from systemNew. The variants differ only in
// the allocation flags of their collected storage: plain data (0), storage
// that may hold pointers (kGCContainsPointers, scanned by marking) and
// zero-filled storage that may hold pointers (kGCZero | kGCContainsPointers).
//
// Invariants: capacity >= length; the first length elements are live. In a
// collected pointer list every element store and every move goes through the
// marking barrier of the storage block, and the storage pointer itself is
// stored through the barrier of the collected object that embeds the list
// (found from the list's own address, so a list on the stack or in native
// memory works as well). Old native storage is freed when the list grows;
// old collected storage is left to the collector. ensureCapacity grows to
// exactly the count asked for; only insert applies a growth factor.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "gc/collector/GC.h"
#include "gc/heap/GCHeap.h"
#include "gc/alloc/SystemMemory.h"

namespace gc {

// The allocation flags of a list's collected storage.
enum ListStorage : int {
  kListData = 0,
  kListPointers = kGCContainsPointers,
  kListZeroedPointers = kGCZero | kGCContainsPointers,
};

template <class T, int Storage>
class List {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= sizeof(void*),
                "list elements are single words copied word by word");
  static_assert(Storage == kListData || Storage == kListPointers || Storage == kListZeroedPointers);

 public:
  // A count of this many elements or more is the too-large abort, for
  // either storage (so no size or growth computation can overflow).
  static constexpr uint32_t kMaxCount = 1u << 30;

  // gc null: native storage. A capacity of 0 allocates nothing.
  explicit List(GC* gc, uint32_t capacity = 0) : m_gc(gc) { ensureCapacity(capacity); }
  ~List() {
    if (!m_gc) systemDelete(m_data);
  }
  List(const List&) = delete;
  List& operator=(const List&) = delete;

  // Makes the capacity at least count; the length does not change.
  void ensureCapacity(uint32_t count) {
    if (count <= m_capacity) return;
    if (count >= kMaxCount) abortTooLargeAllocation();
    const size_t bytes = size_t(count) * sizeof(T);
    T* grown;
    if (m_gc) {
      grown = static_cast<T*>(m_gc->alloc(bytes, Storage));
    } else {
      grown = static_cast<T*>(systemNew(bytes, Storage == kListZeroedPointers ? kSystemZero : 0));
    }
    if (m_length) std::memcpy(grown, m_data, size_t(m_length) * sizeof(T));
    if (m_gc) {
      m_gc->writeBarrierTrapAddress(this);
    } else {
      systemDelete(m_data);
    }
    m_data = grown;
    m_capacity = count;
  }

  // Copies the elements to new collected storage of the same capacity and
  // leaves the old storage unchanged to whoever still reads it; the
  // collector frees it once nothing refers to it. Collected storage only.
  void moveToNewStorage() {
    if (!m_gc || !m_capacity) return;
    T* fresh = static_cast<T*>(m_gc->alloc(size_t(m_capacity) * sizeof(T), Storage));
    if (m_length) std::memcpy(fresh, m_data, size_t(m_length) * sizeof(T));
    m_gc->writeBarrierTrapAddress(this);
    m_data = fresh;
  }

  // Inserts value before index; an index at or past the length appends.
  // A full list grows first: to 128 from nothing, doubled below 16, else by
  // half.
  void insert(uint32_t index, T value) {
    if (m_length == m_capacity) {
      const uint64_t c = m_capacity;
      const uint64_t next = c == 0 ? 128 : c < 16 ? c * 2 : c + c / 2;
      ensureCapacity(next >= kMaxCount ? kMaxCount : static_cast<uint32_t>(next));
    }
    if (index >= m_length) {
      index = m_length;
    } else {
      std::memmove(m_data + index + 1, m_data + index, size_t(m_length - index) * sizeof(T));
      if (holdsPointers()) m_gc->writeBarrierOn(m_data);  // moved words must be rescanned
    }
    ++m_length;
    set(index, value);
  }
  void add(T value) { insert(m_length, value); }

  // index < length.
  T operator[](uint32_t index) const { return m_data[index]; }
  void set(uint32_t index, T value) {
    if (holdsPointers()) m_gc->writeBarrierOn(m_data);
    m_data[index] = value;
  }

  // Drops the elements from count on (count <= length); the capacity stays.
  void truncate(uint32_t count) { m_length = count < m_length ? count : m_length; }

  uint32_t length() const { return m_length; }
  uint32_t capacity() const { return m_capacity; }
  const T* data() const { return m_data; }
  GC* collector() const { return m_gc; }

 private:
  bool holdsPointers() const { return m_gc && (Storage & kGCContainsPointers); }

  T* m_data = nullptr;
  uint32_t m_length = 0;
  uint32_t m_capacity = 0;
  GC* m_gc;
};

// The variants by what their collected storage holds.
template <class T>
using DataList = List<T, kListData>;
template <class T>
using PointerList = List<T, kListPointers>;
template <class T>
using ZeroedPointerList = List<T, kListZeroedPointers>;

template <class T>
void listEnsureCapacityData(DataList<T>& list, uint32_t count) {
  list.ensureCapacity(count);
}
template <class T, int Storage>
requires(Storage != kListData) void listEnsureCapacityPointers(List<T, Storage>& list, uint32_t count) {
  list.ensureCapacity(count);
}

}  // namespace gc
