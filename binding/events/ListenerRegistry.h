// The records of a dispatcher's listener tables: one ListenerNode per
// registration, ListenerNodeLists of the nodes of one type at one priority
// in registration order (with the hashed side index that duplicate tests
// use above 49 nodes), ListenerPriorityEntries mapping types to their lists
// at one priority, and EventListenerTables, the capture and target/bubble
// phase lists of priority entries with the broadcast counts.
//
// Invariants: a phase list is sorted by ascending priority, one entry per
// priority, and only grows; every node of a side index is in its list (a
// node leaves the index before it leaves the array); a node's listener
// word holds a counted function (tag 1) or a counted weak wrapper (tag 2).
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>

#include "gc/collector/GCObject.h"
#include "gc/containers/List.h"
#include "vm/core/values/Atom.h"

namespace player {
class ScriptPlayer;
class SecurityContext;
}  // namespace player

namespace velmora {

class ScriptObject;
class String;
class WeakClosureBase;

class ListenerNode final : public gc::GCFinalizedTracedObject {
 public:
  static constexpr uintptr_t kStrongTag = 1, kWeakTag = 2, kTagMask = 7;

  ListenerNode(player::ScriptPlayer* movie, player::SecurityContext* securityContext);
  // Releases the listener.
  ~ListenerNode() override;

  // Stores the listener, counted: a weak wrapper with tag 2, a function
  // with tag 1. The side-index hash is taken now, while it lives.
  void setListener(ScriptObject* listener, bool weak);
  bool isWeak() const { return (m_listener & kTagMask) == kWeakTag; }
  // The function or wrapper the node holds, whether alive or not.
  ScriptObject* heldObject() const { return reinterpret_cast<ScriptObject*>(m_listener & ~kTagMask); }
  WeakClosureBase* wrapper() const;
  // Whether the node holds this listener (a weak node asks its wrapper).
  bool matches(Atom listener) const;
  // The function, or the wrapper while its referents live; else null.
  ScriptObject* liveListener() const;
  // Side-index equality: the same node or the same listener.
  bool sameListener(const ListenerNode* other) const;
  uintptr_t indexHash() const { return m_hash; }
  bool registeredBy(const player::ScriptPlayer* movie) const;
  player::SecurityContext* securityContext() const { return m_securityContext; }

 private:
  uintptr_t m_listener = kStrongTag;
  player::SecurityContext* m_securityContext;
  // The movie's address with its top bit inverted: the collector never
  // takes it for a reference; it is only compared, never followed.
  uintptr_t m_movie;
  uintptr_t m_hash = 0;
};

class ListenerNodeList final : public gc::GCFinalizedTracedObject {
 public:
  // The nodes of the list as they were when the walk began, for the flow
  // that calls their listeners: a change to the list while any walk runs
  // first moves the list to new storage (ensureOwnStorage), so the walk
  // goes on over the storage it began with, where a node removed meanwhile
  // is still found and one added meanwhile is not. No copy is made while
  // no listener changes the list.
  class Walk {
   public:
    explicit Walk(ListenerNodeList* list)
        : m_list(list), m_nodes(list->m_nodes.data()), m_count(list->count()) {
      ++list->m_walks;
    }
    ~Walk() { --m_list->m_walks; }
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;
    uint32_t count() const { return m_count; }
    ListenerNode* operator[](uint32_t index) const { return m_nodes[index]; }

   private:
    ListenerNodeList* m_list;
    // The storage is a collected block that only this reference on the
    // stack may keep alive once the list has moved on.
    ListenerNode* const* m_nodes;
    uint32_t m_count;
  };

  // Nodes above this many get the side index at the next duplicate test.
  static constexpr uint32_t kLinearSearchLimit = 49;
  static constexpr size_t kIndexBuckets = 127;

  ListenerNodeList(gc::GC* gc, String* type, uint32_t capacity = 1);
  ~ListenerNodeList() override;

  String* type() const { return m_type; }
  uint32_t count() const { return m_nodes.length(); }
  uint32_t capacity() const { return m_nodes.capacity(); }
  ListenerNode* node(uint32_t index) const { return m_nodes[index]; }
  bool hasSideIndex() const { return m_index != nullptr; }
  uint32_t purgeStamp() const { return m_purgeStamp; }

  // The duplicate test before an append: builds the side index when the
  // list holds more than kLinearSearchLimit nodes and has none; answers
  // through the index when there is one, else by a scan.
  bool findListener(const ListenerNode* newNode, Atom listener);
  // The index of the first node that holds the listener, or -1.
  int64_t indexOfListener(Atom listener) const;
  void append(ListenerNode* node);
  // Removes the node at index (from the index first); later nodes move
  // down, order kept.
  void removeAt(uint32_t index);
  // Removes the nodes whose live listener is gone, at most once a stamp.
  void purgeDeadListeners(uint32_t stamp) {
    if (m_purgeStamp != stamp) purgeDead(stamp);
  }

 private:
  using SideIndex = std::unordered_multimap<uintptr_t, ListenerNode*>;
  void indexInsert(ListenerNode* node);
  void indexRemove(ListenerNode* node);
  void purgeDead(uint32_t stamp);
  // Before a change that moves or clears stored nodes: while a walk reads
  // the storage, the list goes on in a copy of its own. Appending needs
  // none: it writes past every walk's count.
  void ensureOwnStorage() {
    if (m_walks) m_nodes.moveToNewStorage();
  }

  String* m_type;  // counted, interned
  gc::PointerList<ListenerNode*> m_nodes;
  std::unique_ptr<SideIndex> m_index;
  uint32_t m_purgeStamp = 0;
  uint32_t m_walks = 0;  // the walks that read the current storage
};

// The lists of every type at one priority.
class ListenerPriorityEntry final : public gc::GCTracedObject {
 public:
  ListenerPriorityEntry(gc::GC* gc, int32_t priority) : m_priority(priority), m_lists(gc, 4) {}

  int32_t priority() const { return m_priority; }
  // The list of the interned type, or null. Inline: every listener call
  // of the flow looks its list up.
  ListenerNodeList* find(const String* type) const {
    for (uint32_t i = 0; i < m_lists.length(); ++i)
      if (m_lists[i]->type() == type) return m_lists[i];
    return nullptr;
  }
  ListenerNodeList* add(String* type);
  uint32_t listCount() const { return m_lists.length(); }
  ListenerNodeList* listAt(uint32_t index) const { return m_lists[index]; }

 private:
  int32_t m_priority;
  gc::PointerList<ListenerNodeList*> m_lists;
};

// One phase's priority entries, ascending; empty (no storage) until made.
using ListenerPhaseList = gc::PointerList<ListenerPriorityEntry*>;

class EventListenerTables final : public gc::GCTracedObject {
 public:
  explicit EventListenerTables(gc::GC* gc) : capture(gc), targetBubble(gc), pendingRenderContexts(gc) {}

  ListenerPhaseList& phase(bool useCapture) { return useCapture ? capture : targetBubble; }

  ListenerPhaseList capture;
  ListenerPhaseList targetBubble;
  uint32_t enterFrameCount = 0;
  uint32_t frameConstructedCount = 0;
  uint32_t exitFrameCount = 0;
  uint32_t activateCount = 0;
  uint32_t deactivateCount = 0;
  gc::PointerList<player::SecurityContext*> pendingRenderContexts;
};

}  // namespace velmora
