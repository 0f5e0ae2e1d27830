// The player's walk lists: NewScriptThreadList (the timelines in play
// order), ScriptThreadList (timelines with streaming sound) and
// DisplayListManager (the display lists). A walk may run script that adds
// or removes entries, so the first two keep their live iterators and stay
// valid under removal.
//
// Invariants: a listed timeline's listIndex is its position in the array
// (0 means not listed, so position 0 is never removed); removed entries are
// null until compaction, which runs only when no iterator is registered.
#pragma once

#include <cstdint>

#include "gc/containers/List.h"

namespace gc {
class GC;
}

namespace player {

// What the lists need of a timeline: its position in the play-order list.
struct ListedScriptThread {
  int32_t listIndex = 0;
};
class DisplayList;

class NewScriptThreadListIterator;

class NewScriptThreadList {
 public:
  explicit NewScriptThreadList(gc::GC* gc) : threads(gc) {}

  void add(ListedScriptThread* thread);
  void remove(ListedScriptThread* thread);
  void clear();
  // Closes the holes when at least 30 percent of the entries are holes and
  // no walk is in progress.
  void compact();

  uint32_t count() const { return m_count; }
  uint32_t length() const { return threads.length(); }
  ListedScriptThread* at(uint32_t index) const { return threads[index]; }

 private:
  friend class NewScriptThreadListIterator;

  uint32_t m_count = 0;
  gc::PointerList<ListedScriptThread*> threads;
  NewScriptThreadListIterator* m_iters = nullptr;
};

// Walks from the last entry to the first, skipping holes.
class NewScriptThreadListIterator {
 public:
  explicit NewScriptThreadListIterator(NewScriptThreadList* list);
  ~NewScriptThreadListIterator();
  NewScriptThreadListIterator(const NewScriptThreadListIterator&) = delete;
  NewScriptThreadListIterator& operator=(const NewScriptThreadListIterator&) = delete;

  ListedScriptThread* next();

 private:
  friend class NewScriptThreadList;

  NewScriptThreadList* m_list;
  int32_t m_index;
  NewScriptThreadListIterator* m_next;
};

struct STElement {
  ListedScriptThread* thread;
  STElement* next;
};

class ScriptThreadListIterator;

class ScriptThreadList {
 public:
  ScriptThreadList() = default;
  ~ScriptThreadList();
  ScriptThreadList(const ScriptThreadList&) = delete;
  ScriptThreadList& operator=(const ScriptThreadList&) = delete;

  void add(ListedScriptThread* thread);
  // Unlinks the thread's first element; iterators standing on it move on.
  void remove(ListedScriptThread* thread);

 private:
  friend class ScriptThreadListIterator;

  STElement* m_head = nullptr;
  ScriptThreadListIterator* m_iters = nullptr;
};

class ScriptThreadListIterator {
 public:
  explicit ScriptThreadListIterator(ScriptThreadList* list);
  ~ScriptThreadListIterator();
  ScriptThreadListIterator(const ScriptThreadListIterator&) = delete;
  ScriptThreadListIterator& operator=(const ScriptThreadListIterator&) = delete;

  ListedScriptThread* next();

 private:
  friend class ScriptThreadList;

  ScriptThreadList* m_list;
  STElement* m_current;
  ScriptThreadListIterator* m_next;
};

// The display lists, newest first, in collected nodes. One cursor serves
// every walk: adding or removing a list resets it.
class DisplayListManager {
 public:
  struct Node {
    DisplayList* displayList;
    Node* next;
  };
  using Cursor = Node*;

  explicit DisplayListManager(gc::GC* gc) : m_gc(gc) {}

  void add(DisplayList* displayList);
  void remove(DisplayList* displayList);
  Cursor* beginIteration();
  // Frees the cursor and forgets the nodes (player shutdown).
  void clear();

 private:
  void setHead(Node* node);
  void resetCursor();

  Node* m_head = nullptr;
  gc::GC* m_gc;
  Cursor* m_cursor = nullptr;
};

// The display list the cursor stands on, moving it on; null at the end.
DisplayList* listCursorNext(DisplayListManager::Cursor* cursor);

}  // namespace player
