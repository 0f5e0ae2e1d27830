// IntrusiveList: a doubly-linked list threaded through a ListLink member of
// its items, for records that live in memory the list does not own (heap
// pages, objects on the stack, collected objects). Linking never allocates
// and an item unlinks in O(1), without a search.
//
// Invariants: an item is on at most one list through a given link member at
// a time; a linked item's prev is null exactly when it is the list's first,
// and an unlinked item's link is all null (remove and popFront clear it), so
// contains() needs no search. The list keeps its first and last item.
#pragma once

#include "base/Check.h"

namespace base {

template <class T>
struct ListLink {
  T* next = nullptr;
  T* prev = nullptr;
};

template <class T, ListLink<T> T::*Link>
class IntrusiveList {
 public:
  IntrusiveList() = default;
  IntrusiveList(const IntrusiveList&) = delete;
  IntrusiveList& operator=(const IntrusiveList&) = delete;

  T* first() const { return m_first; }
  T* last() const { return m_last; }
  bool empty() const { return m_first == nullptr; }
  static T* next(const T* item) { return (item->*Link).next; }
  static T* prev(const T* item) { return (item->*Link).prev; }
  // Whether the item is on this list, for an item that is on this list or
  // on none.
  bool contains(const T* item) const { return (item->*Link).prev != nullptr || m_first == item; }

  // The item must be on no list through this link.
  void pushFront(T* item) { linkBetween(item, nullptr, m_first); }
  void pushBack(T* item) { linkBetween(item, m_last, nullptr); }

  // The item must be on this list; its link is cleared.
  void remove(T* item) {
    ListLink<T>& link = item->*Link;
    PLUMO_DCHECK(contains(item));
    if (link.prev) (link.prev->*Link).next = link.next;
    else m_first = link.next;
    if (link.next) (link.next->*Link).prev = link.prev;
    else m_last = link.prev;
    link.next = link.prev = nullptr;
  }

  // Unlinks and returns the first item; null when empty.
  T* popFront() {
    T* item = m_first;
    if (item) remove(item);
    return item;
  }

  // Forgets every item without touching it: for items whose memory is
  // already gone.
  void forget() { m_first = m_last = nullptr; }

  // Forward iteration. The step reads the current item's next link after
  // the loop body, so the body may unlink items other than the current one;
  // to unlink the current one, walk with first() and next() instead.
  class Iterator {
   public:
    explicit Iterator(T* item) : m_item(item) {}
    T* operator*() const { return m_item; }
    Iterator& operator++() {
      m_item = (m_item->*Link).next;
      return *this;
    }
    bool operator==(const Iterator& other) const { return m_item == other.m_item; }

   private:
    T* m_item;
  };
  Iterator begin() const { return Iterator(m_first); }
  Iterator end() const { return Iterator(nullptr); }

 private:
  // Links the item between two neighbours, either of them null at an end.
  void linkBetween(T* item, T* before, T* after) {
    ListLink<T>& link = item->*Link;
    PLUMO_DCHECK(link.next == nullptr && link.prev == nullptr && m_first != item);
    link.prev = before;
    link.next = after;
    if (before) (before->*Link).next = item;
    else m_first = item;
    if (after) (after->*Link).prev = item;
    else m_last = item;
  }

  T* m_first = nullptr;
  T* m_last = nullptr;
};

}  // namespace base
