// The timeline and display-list containers.
#include "player/display/TimelineLists.h"

#include "gc/collector/GC.h"

namespace player {

namespace {

// Unlinks it from a singly linked chain of iterators.
// nextOf gives an iterator's link field (private to each iterator type).
template <class Iterator, class NextOf>
void unregisterIterator(Iterator** chain, Iterator* it, NextOf nextOf) {
  // Walks the addresses of the links instead of the iterators, so unlinking the first needs no
  // special case. An iterator that is not in the chain changes nothing.
  for (Iterator** link = chain; *link; link = &nextOf(*link)) {
    if (*link == it) {
      *link = nextOf(it);
      return;
    }
  }
}

}  // namespace

void NewScriptThreadList::add(ListedScriptThread* thread) {
  thread->listIndex = static_cast<int32_t>(threads.length());
  threads.add(thread);  // grows 0 -> 128, doubling below 16, else by half
  ++m_count;
}

void NewScriptThreadList::remove(ListedScriptThread* thread) {
  const int32_t index = thread->listIndex;
  if (index == 0 || uint32_t(index) >= threads.length() || threads[index] != thread) return;
  // The slot is emptied rather than closed up, so the other threads' listIndex values and the
  // positions of running iterators stay valid. compact closes the gaps later.
  threads.set(index, nullptr);
  thread->listIndex = 0;
  --m_count;
}

void NewScriptThreadList::clear() {
  for (uint32_t i = 0; i < threads.length(); ++i) threads.set(i, nullptr);
  threads.truncate(0);
  m_count = 0;
}

void NewScriptThreadList::compact() {
  const uint32_t length = threads.length();
  // Moving threads would make a running iterator skip or repeat some, so nothing happens while one
  // is registered.
  if (m_iters || length == 0) return;
  const uint32_t holes = length - m_count;
  // The integer division means compaction starts at 30 percent holes: 2 of 10 leaves the list
  // alone, 3 of 10 compacts it, and 29 of 100 still does not.
  if (uint64_t(holes) * 10 / length <= 2) return;
  uint32_t live = 0;
  // live never exceeds i, so a thread moves only into a slot already read, and the order is kept.
  for (uint32_t i = 0; i < length; ++i) {
    ListedScriptThread* thread = threads[i];
    if (!thread) continue;
    thread->listIndex = static_cast<int32_t>(live);
    threads.set(live++, thread);
  }
  for (uint32_t i = live; i < length; ++i) threads.set(i, nullptr);
  threads.truncate(live);
}

// Starts at the last slot and runs backwards, so threads added meanwhile land behind the position
// and are not visited. Registering with the list holds off compact.
NewScriptThreadListIterator::NewScriptThreadListIterator(NewScriptThreadList* list)
    : m_list(list), m_index(static_cast<int32_t>(list->threads.length()) - 1), m_next(list->m_iters) {
  list->m_iters = this;
}

NewScriptThreadListIterator::~NewScriptThreadListIterator() {
  // Must precede compact, which does nothing while any iterator is registered. The last iterator
  // to go thus does the pending clean-up.
  unregisterIterator(
      &m_list->m_iters, this, [](auto* it) -> auto& { return it->m_next; });
  m_list->compact();
}

ListedScriptThread* NewScriptThreadListIterator::next() {
  while (m_index >= 0) {
    ListedScriptThread* thread = m_list->threads[uint32_t(m_index--)];
    if (thread) return thread;
  }
  return nullptr;
}

ScriptThreadList::~ScriptThreadList() {
  while (m_head) {
    STElement* next = m_head->next;
    delete m_head;
    m_head = next;
  }
}

// Adds at the front without looking for duplicates, and remove takes out one matching element per
// call, the latest added.
void ScriptThreadList::add(ListedScriptThread* thread) { m_head = new STElement{thread, m_head}; }

void ScriptThreadList::remove(ListedScriptThread* thread) {
  for (STElement** link = &m_head; *link; link = &(*link)->next) {
    STElement* element = *link;
    if (element->thread != thread) continue;
    *link = element->next;
    // Iterators standing on this element move to the one after it before it is deleted, otherwise
    // their next call would read freed memory.
    for (ScriptThreadListIterator* it = m_iters; it; it = it->m_next) {
      if (it->m_current == element) it->m_current = element->next;
    }
    delete element;
    return;
  }
}

ScriptThreadListIterator::ScriptThreadListIterator(ScriptThreadList* list)
    : m_list(list), m_current(list->m_head), m_next(list->m_iters) {
  list->m_iters = this;
}

ScriptThreadListIterator::~ScriptThreadListIterator() {
  unregisterIterator(
      &m_list->m_iters, this, [](auto* it) -> auto& { return it->m_next; });
}

ListedScriptThread* ScriptThreadListIterator::next() {
  if (!m_current) return nullptr;
  ListedScriptThread* thread = m_current->thread;
  // Steps on before the thread is returned, so the caller may remove that thread from the list
  // during the iteration.
  m_current = m_current->next;
  return thread;
}

// Stores into the collected nodes and cursor, and into the manager (which
// may itself sit in a collected object), go through the marking barrier.
void DisplayListManager::setHead(Node* node) {
  m_gc->writeBarrierTrapAddress(this);
  m_head = node;
}

// Emptying the shared cursor ends a running iteration: its next listCursorNext answers null.
void DisplayListManager::resetCursor() {
  if (!m_cursor) return;
  m_gc->writeBarrierOn(m_cursor);
  *m_cursor = nullptr;
}

void DisplayListManager::add(DisplayList* displayList) {
  Node* node = static_cast<Node*>(m_gc->alloc(sizeof(Node), gc::kGCContainsPointers));
  node->displayList = displayList;
  node->next = m_head;
  setHead(node);
  resetCursor();
}

void DisplayListManager::remove(DisplayList* displayList) {
  // Done before the search, so even a display list that is not found ends a running iteration. The
  // cursor could otherwise still point at the node freed below.
  resetCursor();
  if (!m_head) return;
  if (m_head->displayList == displayList) {
    setHead(m_head->next);  // the old head is left to the collector
    return;
  }
  for (Node* prev = m_head; prev->next; prev = prev->next) {
    Node* node = prev->next;
    if (node->displayList != displayList) continue;
    m_gc->writeBarrierOn(prev);
    prev->next = node->next;
    *node = {nullptr, nullptr};
    gc::GC::freeObject(node);
    return;
  }
}

DisplayListManager::Cursor* DisplayListManager::beginIteration() {
  // The manager has one cursor, allocated on first use and reused. Beginning a second iteration
  // therefore restarts the first, and nested iterations are not possible.
  if (!m_cursor) {
    m_gc->writeBarrierTrapAddress(this);
    m_cursor = static_cast<Cursor*>(m_gc->alloc(sizeof(Cursor), gc::kGCContainsPointers));
  }
  m_gc->writeBarrierOn(m_cursor);
  *m_cursor = m_head;
  return m_cursor;
}

void DisplayListManager::clear() {
  if (m_cursor) gc::GC::freeObject(m_cursor);
  m_cursor = nullptr;
  m_head = nullptr;
}

DisplayList* listCursorNext(DisplayListManager::Cursor* cursor) {
  // The cursor moves on before the list is returned. Null means the end of the chain or a cursor
  // reset by add or remove.
  DisplayListManager::Node* node = *cursor;
  if (!node) return nullptr;
  *cursor = node->next;  // a node the chain holds as well
  return node->displayList;
}

}  // namespace player
