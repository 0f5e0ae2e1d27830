// The library's ordered container: a doubly linked list kept in one growable
// array of entries, so every object in it has a small index that stays valid
// while it is listed (callers keep it to remove or move the object in
// constant time). `SumList` keeps a running total of a size over its objects;
// `ReleasePool` releases its objects as they leave it.
//
// Layout: entry 0 heads the ring of entries in use (the list in order; index
// 0 stands for "the end" when inserting), entry 1 heads the ring of free
// entries; objects take indexes 2 and up. A freed entry joins the end of the
// free ring and new ones come from its front, so an index is reused only
// after every index freed before it. Entries at or above the prepared count
// were never linked and are never in use.
#pragma once

#include <cstdint>

#include "net/p2p/transport/util/Object.h"

namespace RTMFPUtil {

class List : public Object {
 public:
  // Called with the object and its index after an insert or a removal.
  using EntryFunction = ElementFunction;
  using Predicate = bool (*)(Object* object, void* first, void* second);

  explicit List(EntryFunction onAdd = nullptr, EntryFunction onRemove = nullptr);
  ~List() override;

  // The new index, or -1 when index is not in use or the storage cannot grow.
  virtual int32_t insert(Object* object, int32_t index, bool after);
  // False for index 0 and indexes not in use.
  virtual bool removeAt(int32_t index);

  bool isInUse(int32_t index) const {
    return index >= 0 && index < m_prepared && !(m_entries[index].flags & kFreeEntry);
  }
  int32_t count() const { return m_count; }
  // The neighbour of an index in use (0 past either end), else -1.
  int32_t next(int32_t index) const { return isInUse(index) ? m_entries[index].next : -1; }
  int32_t previous(int32_t index) const { return isInUse(index) ? m_entries[index].previous : -1; }
  Object* objectAt(int32_t index) const { return isInUse(index) ? m_entries[index].object : nullptr; }
  Object* firstObject() const { return m_entries[m_entries[0].next].object; }
  Object* lastObject() const { return m_entries[m_entries[0].previous].object; }

  int32_t find(Predicate predicate, void* first, void* second) const;
  int32_t indexOf(Object* object) const;

  int32_t insertAfter(Object* object, int32_t index) { return insert(object, index, true); }
  int32_t insertBefore(Object* object, int32_t index) { return insert(object, index, false); }
  int32_t append(Object* object) { return insertBefore(object, 0); }
  int32_t prepend(Object* object) { return insertAfter(object, 0); }
  // Stops at the first failed append; what was appended stays.
  bool appendList(const List* other);
  bool removeFirst() { return removeAt(m_entries[0].next); }
  bool removeLast() { return removeAt(m_entries[0].previous); }
  // First to last, so the on-remove function sees the objects in order.
  void removeAll();

  bool moveToFront(int32_t index);
  bool moveToBack(int32_t index);
  // Makes the entry the last one and its successor the first, the cyclic
  // order unchanged (serving entries in turn).
  bool rotateAfter(int32_t index);

  int32_t capacity() const { return m_capacity; }

 private:
  static constexpr uint32_t kFreeEntry = 1;
  static constexpr int32_t kInlineEntries = 4;
  static constexpr int32_t kPrepareStep = 16;

  struct Entry {
    int32_t next;
    int32_t previous;
    Object* object;
    uint32_t flags;
  };

  void unlink(int32_t index);
  void linkAfter(int32_t index, int32_t where);
  // Links up to kPrepareStep never-used entries at the end of the free ring.
  void prepareEntries();
  bool grow();

  int32_t m_capacity = kInlineEntries;
  int32_t m_prepared = 2;
  int32_t m_count = 0;
  EntryFunction m_onAdd;
  EntryFunction m_onRemove;
  Entry* m_entries;
  Entry m_inline[kInlineEntries];
};

// A list with a running sum of its objects' sizes. An object's size must not
// change while it is listed: it is asked again on removal.
class SumList : public List {
 public:
  using SizeFunction = int32_t (*)(Object* object);

  explicit SumList(SizeFunction size, EntryFunction onAdd = nullptr, EntryFunction onRemove = nullptr);

  int32_t sum() const { return m_sum; }
  int32_t insert(Object* object, int32_t index, bool after) override;
  bool removeAt(int32_t index) override;

 private:
  SizeFunction m_size;
  int32_t m_sum = 0;
};

// A scope-bound release pool: an object handed to `autorelease` (with one
// reference of the caller's) is released when the pool drops it, at the
// latest when the pool is destroyed, in the order the objects were added.
class ReleasePool : public List {
 public:
  ReleasePool() : List(nullptr, releaseObject) {}

  Object* autorelease(Object* object) {
    if (object) append(object);
    return object;
  }
  template <typename T>
  T* autorelease(T* object) {
    autorelease(static_cast<Object*>(object));
    return object;
  }
};

}  // namespace RTMFPUtil
