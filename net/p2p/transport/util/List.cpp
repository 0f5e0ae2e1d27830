// The list's rings, growth and moves, and the sum list's bookkeeping.
//
// Growth happens only when the free ring is empty: the array grows to
// capacity * 3 / 2 + 2 (at least 16) once every entry has been prepared, and
// at most 16 entries are prepared a time, so a large array is not touched all
// at once. Capacities run 4, 16, 26, 41, 63, 96, ...
#include "net/p2p/transport/util/List.h"

#include <cstring>

#include "net/p2p/transport/util/MemoryHooks.h"

namespace RTMFPUtil {

// Runs two rings, used and free entries, through one array, linking by index so that the array can
// move. Inserting takes the front of the free ring, growing it when empty, and links that entry
// into the used ring; removal sends it back to the free ring's end. The add and remove functions
// run once the links and count are settled. The sum list wraps both operations to keep its total.
List::List(EntryFunction onAdd, EntryFunction onRemove)
    : m_onAdd(onAdd), m_onRemove(onRemove), m_entries(m_inline) {
  // Each head starts linked to itself, an empty ring. Entry 0 is not flagged free, so it passes
  // `isInUse` as an insert position; entry 1 is flagged and can never be one.
  m_entries[0] = {0, 0, nullptr, 0};
  m_entries[1] = {1, 1, nullptr, kFreeEntry};
  prepareEntries();
}

List::~List() {
  // In a destructor the virtual `removeAt` resolves to this class's own, so a dying sum list no
  // longer asks for sizes.
  removeAll();
  if (m_entries != m_inline) rtmfpFree(m_entries);
}

// The entry's own links are left stale, so callers must relink it at once.
void List::unlink(int32_t index) {
  Entry& e = m_entries[index];
  m_entries[e.previous].next = e.next;
  m_entries[e.next].previous = e.previous;
}

void List::linkAfter(int32_t index, int32_t where) {
  Entry& e = m_entries[index];
  e.previous = where;
  e.next = m_entries[where].next;
  m_entries[e.next].previous = index;
  m_entries[where].next = index;
}

void List::prepareEntries() {
  const int32_t end = m_prepared + kPrepareStep < m_capacity ? m_prepared + kPrepareStep : m_capacity;
  for (int32_t i = m_prepared; i < end; ++i) {
    m_entries[i].object = nullptr;
    m_entries[i].flags = kFreeEntry;
    linkAfter(i, m_entries[1].previous);
  }
  m_prepared = end;
}

bool List::grow() {
  // With unprepared entries left, the array stays as it is and only the next batch is linked.
  if (m_prepared == m_capacity) {
    int32_t capacity = m_capacity * 3 / 2 + 2;
    if (capacity < 16) capacity = 16;
    Entry* entries;
    // The inline array is a member and cannot be reallocated, so the first growth copies it out.
    if (m_entries == m_inline) {
      entries = static_cast<Entry*>(rtmfpCalloc(size_t(capacity), sizeof(Entry)));
      if (entries) std::memcpy(entries, m_inline, sizeof m_inline);
    } else {
      entries = static_cast<Entry*>(rtmfpRealloc(m_entries, size_t(capacity) * sizeof(Entry)));
    }
    if (!entries) return false;
    m_entries = entries;
    m_capacity = capacity;
  }
  prepareEntries();
  return true;
}

int32_t List::insert(Object* object, int32_t index, bool after) {
  if (!isInUse(index)) return -1;
  // The free head pointing to itself means that no entry is free.
  if (m_entries[1].next == 1 && !grow()) return -1;
  const int32_t slot = m_entries[1].next;
  unlink(slot);
  // Taken only after `grow`, which may move the array and leave an earlier reference dangling.
  Entry& e = m_entries[slot];
  e.flags &= ~kFreeEntry;
  e.object = object;
  // Before index 0 means after the current last entry, which is how `append` works.
  linkAfter(slot, after ? index : m_entries[index].previous);
  ++m_count;
  if (m_onAdd) m_onAdd(object, slot);
  return slot;
}

bool List::removeAt(int32_t index) {
  if (index == 0 || !isInUse(index)) return false;
  unlink(index);
  --m_count;
  Entry& e = m_entries[index];
  // Saved before the entry is cleared, for the remove function, which may destroy the object.
  Object* object = e.object;
  e.object = nullptr;
  e.flags |= kFreeEntry;
  linkAfter(index, m_entries[1].previous);
  if (m_onRemove) m_onRemove(object, index);
  return true;
}

int32_t List::find(Predicate predicate, void* first, void* second) const {
  if (!predicate) return -1;
  for (int32_t i = m_entries[0].next; i > 0; i = m_entries[i].next) {
    if (predicate(m_entries[i].object, first, second)) return i;
  }
  return -1;
}

int32_t List::indexOf(Object* object) const {
  return find([](Object* listed, void* wanted, void*) { return listed == wanted; }, object, nullptr);
}

bool List::appendList(const List* other) {
  if (!other) return false;
  // Appending a list to itself stops at its old last entry.
  const int32_t last = other->m_entries[0].previous;
  // Entries are reached through `other` on each step because, when a list is appended to itself,
  // `append` may move the array.
  for (int32_t i = other->m_entries[0].next; i > 0; i = other->m_entries[i].next) {
    if (append(other->m_entries[i].object) < 0) return false;
    if (i == last) break;
  }
  return true;
}

void List::removeAll() {
  while (m_entries[0].next != 0) removeAt(m_entries[0].next);
}

bool List::moveToFront(int32_t index) {
  if (index == 0) return true;
  if (!isInUse(index)) return false;
  unlink(index);
  linkAfter(index, 0);
  return true;
}

bool List::moveToBack(int32_t index) {
  if (index == 0) return true;
  if (!isInUse(index)) return false;
  unlink(index);
  linkAfter(index, m_entries[0].previous);
  return true;
}

bool List::rotateAfter(int32_t index) {
  if (index == 0) return true;
  if (!isInUse(index)) return false;
  // Moves the ring's head instead of the objects: with a, b, c listed, rotating after b gives c,
  // a, b.
  unlink(0);
  linkAfter(0, index);
  return true;
}

SumList::SumList(SizeFunction size, EntryFunction onAdd, EntryFunction onRemove)
    : List(onAdd, onRemove), m_size(size) {}

int32_t SumList::insert(Object* object, int32_t index, bool after) {
  const int32_t slot = List::insert(object, index, after);
  // Added in unsigned arithmetic, where overflow wraps instead of being undefined; a failed insert
  // returns -1 and leaves the sum alone.
  if (slot > 0) m_sum = static_cast<int32_t>(uint32_t(m_sum) + uint32_t(m_size(object)));
  return slot;
}

bool SumList::removeAt(int32_t index) {
  if (index != 0 && isInUse(index)) {
    // The size is asked before the removal, since the remove function may release the last
    // reference.
    m_sum = static_cast<int32_t>(uint32_t(m_sum) - uint32_t(m_size(objectAt(index))));
  }
  return List::removeAt(index);
}

}  // namespace RTMFPUtil
