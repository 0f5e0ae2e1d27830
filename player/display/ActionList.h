// The player's queues of classic work (ActionList of ActionNode), the
// context that running classic code gets (ActionContext) and the stack of
// contexts (ActionContextStack). DoAction tags, button actions, clip-event
// handlers, text-field variable updates and host calls become nodes; the
// frame loop runs them at fixed points of a frame.
//
// Invariants: a list's tail is the last node reachable from its head (both
// none when empty); nodes are never unlinked by removeTimeline, only
// emptied (target none, actions none, handler -1), and the runner skips
// emptied nodes. Every pointer store goes through the collector's barriers.
#pragma once

#include <cstdint>

#include "gc/collector/GCObject.h"
#include "gc/barriers/WriteBarrier.h"
#include "player/display/DisplayRoles.h"

namespace player {

inline constexpr int32_t kActionBlock = -1;              // a node's handler for plain action bytes
inline constexpr int32_t kUnboundedLength = 0x7FFFFFFF;  // handler and construct nodes

struct ActionNode : gc::GCTracedObject {
  void init(const uint8_t* actionBytes, int32_t actionPosition, uint8_t sameDomain,
            ScriptThread* targetThread, int32_t handlerIndex, SecurityContext* context,
            gc::GCObject* functionObject, int32_t byteLength);
  void clear();
  bool isEmpty() const { return !actions && !target && handler == kActionBlock && !function; }

  int32_t position = 0;
  int32_t startPosition = 0;
  uint8_t contextFlag = 0;
  const uint8_t* actions = nullptr;
  int32_t offset = 0;
  ScriptThread* target = nullptr;
  int32_t handler = kActionBlock;
  SecurityContext* securityContext = nullptr;
  gc::GCObject* function = nullptr;
  ActionNode* next = nullptr;
  int32_t length = 0;
};

class ActionList : public gc::GCFinalizedTracedObject {
 public:
  ActionList() = default;
  // Empties and drops every node.
  ~ActionList() override;

  ActionNode* head() const { return m_head; }
  ActionNode* tail() const { return m_tail; }
  bool closed() const { return m_closed != 0; }
  void setClosed(bool closed) { m_closed = closed ? 1 : 0; }
  // Forgets head and tail without touching the nodes (player shutdown).
  void clear();
  // Empties every node and forgets them: the list's work is consumed.
  void dropAll();

  // Appends one node. Dropped when the list is closed, for a handler of a
  // timeline whose movie is of version 5 or below, and when no security
  // context is given and the target's script object has none.
  void queueAction(const uint8_t* actions, int32_t position, ScriptThread* target, int32_t handler,
                   SecurityContext* context, gc::GCObject* function, int32_t length);
  // Empties the timeline's nodes in place; keepLoadAndUnload leaves those
  // that run the timeline's load or unload handlers.
  void removeTimeline(ScriptThread* timeline, bool keepLoadAndUnload);
  // Moves every node of other in front of this list's first; other is then
  // empty.
  void prependList(ActionList* other);
  // Moves the timeline's nodes, in order, to the end of destination. With
  // skipFirst the source's first node stays, whatever its target.
  void moveTimelineNodes(ScriptThread* timeline, ActionList* destination, bool skipFirst);

 private:
  void append(ActionNode* node);
  void setHead(ActionNode* node) { gc::writeBarrier(&m_head, node); }
  void setTail(ActionNode* node) { gc::writeBarrier(&m_tail, node); }

  ActionNode* m_head = nullptr;
  ActionNode* m_tail = nullptr;
  uint8_t m_closed = 0;
};

class ActionContext : public gc::GCFinalizedTracedObject {
 public:
  // previous: the player's current context at creation.
  explicit ActionContext(ActionContext* previous);
  // Frees the owned buffers, deletes the private list unless the collector
  // is tearing down, releases the counted references.
  ~ActionContext() override;

  // Creates the classic script object on first use, when allowed.
  gc::RCObject* ensureScriptObject();
  void setTarget(ScriptThread* timeline) { gc::writeBarrier(&target, timeline); }
  void setOrigin(ScriptThread* timeline) { gc::writeBarrier(&origin, timeline); }
  // Takes ownership of the list.
  void setPrivateList(ActionList* list) { gc::writeBarrier(&privateList, list); }

  uintptr_t value = kUndefinedAtom;
  ActionContext* previous = nullptr;
  ActionList* privateList = nullptr;
  ScriptThread* target = nullptr;
  ScriptThread* origin = nullptr;
  gc::RCObject* scriptObject = nullptr;  // counted
  gc::RCObject* counted[2] = {nullptr, nullptr};
  uint8_t createScriptObject = 1;
  uint8_t ownsBuffers = 1;
  void* buffers[2] = {nullptr, nullptr};  // collector blocks
  uint8_t oldVersion = 0;
  uint8_t version = 0;
  uint8_t targetFlag = 0;
  // Classic scale and rotation reads under this context come from the
  // matrix rather than from the cached values; the action runner sets it.
  uint8_t matrixDerivedProperties = 0;

  static constexpr uintptr_t kUndefinedAtom = 2;
};

// The player's stack of running contexts and its nesting count. The player
// embeds it; it names the collector whose zero-count table is reaped when
// the last context goes.
class ActionContextStack {
 public:
  explicit ActionContextStack(gc::GC* gc) : m_gc(gc) {}

  ActionContext* current() const { return m_current; }
  uint16_t nesting() const { return m_nesting; }
  // A new context whose previous is the current one (not yet pushed).
  ActionContext* makeContext() { return new (m_gc) ActionContext(m_current); }
  void push(ActionContext* context);
  // The previous context becomes current and the popped one is destroyed;
  // with none left the zero-count table is reaped. Nothing without one.
  void pop();
  // Drops the timeline from every context down the chain: targets and
  // origins, and the nodes of private lists.
  void forgetTimeline(ScriptThread* timeline);

 private:
  gc::GC* m_gc;
  ActionContext* m_current = nullptr;
  uint16_t m_nesting = 0;
};

}  // namespace player
