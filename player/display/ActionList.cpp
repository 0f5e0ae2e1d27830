// The classic work queues, their nodes, the running contexts and their
// stack.
#include "player/display/ActionList.h"

#include "gc/collector/GC.h"
#include "gc/barriers/WriteBarrier.h"

namespace player {

// Queued script work lives in a singly linked list: queueAction filters a request, fills a node
// through init and links it at the tail. Removing a timeline empties its nodes in place, while
// moving one relinks its nodes into another list. Running contexts form a second chain through
// previous, with the stack holding the innermost, and forgetting a timeline walks that chain and
// the private lists hanging off it. A list's head and tail are null together, which append relies
// on to tell an empty list.
void ActionNode::init(const uint8_t* actionBytes, int32_t actionPosition, uint8_t sameDomain,
                      ScriptThread* targetThread, int32_t handlerIndex, SecurityContext* context,
                      gc::GCObject* functionObject, int32_t byteLength) {
  position = actionPosition;
  startPosition = actionPosition;
  contextFlag = sameDomain;
  actions = actionBytes;
  offset = 0;
  gc::writeBarrier(&target, targetThread);
  handler = handlerIndex;
  gc::writeBarrier(&securityContext, context);
  gc::writeBarrier(&function, functionObject);
  length = byteLength;
}

// The link goes too, so a caller walking the list must read next beforehand.
void ActionNode::clear() {
  actions = nullptr;
  gc::writeBarrier(&target, static_cast<ScriptThread*>(nullptr));
  handler = kActionBlock;
  gc::writeBarrier(&next, static_cast<ActionNode*>(nullptr));
  gc::writeBarrier(&function, static_cast<gc::GCObject*>(nullptr));
}

ActionList::~ActionList() {
  // Finalized in a sweep, the nodes are unreachable with the list.
  if (!destroyedExplicitly(this)) {
    m_head = m_tail = nullptr;
    return;
  }
  dropAll();
}

void ActionList::dropAll() {
  for (ActionNode* node = m_head; node;) {
    ActionNode* next = node->next;
    node->clear();
    node = next;
  }
  clear();
}

void ActionList::clear() {
  setHead(nullptr);
  setTail(nullptr);
}

void ActionList::append(ActionNode* node) {
  // A node moved from another list still carries its old link, which would otherwise lead from
  // this tail back into that list.
  gc::writeBarrier(&node->next, static_cast<ActionNode*>(nullptr));
  if (m_tail) {
    gc::writeBarrier(&m_tail->next, node);
  } else {
    setHead(node);
  }
  setTail(node);
}

void ActionList::queueAction(const uint8_t* actions, int32_t position, ScriptThread* target, int32_t handler,
                             SecurityContext* context, gc::GCObject* function, int32_t length) {
  if (m_closed) return;
  DisplayRoles* player = playerOfGCObject(this);
  // Classic movies up to version 5 have no clip-event handlers.
  if (target && handler != kActionBlock && player->timelineRole().timelineMovieVersion(target) <= 5) return;
  // With neither a context nor a target to take one from, the request is dropped.
  if (!context) {
    context = target ? player->queueRole().timelineSecurityContext(target) : nullptr;
    if (!context) return;
  }
  // The flag is read before queueingContext may replace the context, so it describes the one the
  // request came with.
  const uint8_t sameDomain = player->queueRole().securityContextFlag(context);
  if (sameDomain) context = player->queueRole().queueingContext(context);
  auto* node = new (gc::GC::gcOf(this)) ActionNode();
  node->init(actions, position, sameDomain, target, handler, context, function, length);
  append(node);
}

void ActionList::removeTimeline(ScriptThread* timeline, bool keepLoadAndUnload) {
  DisplayRoles* player = playerOfGCObject(this);
  for (ActionNode* node = m_head; node; node = node->next) {
    if (node->target != timeline) continue;
    if (keepLoadAndUnload && player->queueRole().isLoadOrUnloadHandler(timeline, *node)) continue;
    // Emptied in place: the link to the next node stays.
    ActionNode* next = node->next;
    node->clear();
    gc::writeBarrier(&node->next, next);
  }
}

// Splices in constant time: X Y put before A B gives X Y A B and leaves other empty. The two must
// be different lists.
void ActionList::prependList(ActionList* other) {
  if (!other->m_head) return;
  if (m_head) {
    gc::writeBarrier(&other->m_tail->next, m_head);
  } else {
    setTail(other->m_tail);
  }
  setHead(other->m_head);
  other->clear();
}

// Order is kept on both sides: moving T out of T1 U T2 T3 appends T1 T2 T3 to destination and
// leaves U. With skipFirst, T1 stays at the head whatever its target.
void ActionList::moveTimelineNodes(ScriptThread* timeline, ActionList* destination, bool skipFirst) {
  if (!skipFirst) {
    while (m_head && m_head->target == timeline) {
      ActionNode* node = m_head;
      // The head must advance before append, which clears the node's link.
      setHead(node->next);
      if (!m_head) setTail(nullptr);
      destination->append(node);
    }
  }
  // The head is settled by now, so only successors are tested. After an unlink current stays put,
  // because its new successor may match as well.
  for (ActionNode* current = m_head; current && current->next;) {
    ActionNode* node = current->next;
    if (node->target != timeline) {
      current = node;
      continue;
    }
    gc::writeBarrier(&current->next, node->next);
    if (m_tail == node) setTail(current);
    destination->append(node);
  }
}

ActionContext::ActionContext(ActionContext* previousContext) { gc::writeBarrier(&previous, previousContext); }

ActionContext::~ActionContext() {
  // The buffers and the private list are freed here only when the context
  // is destroyed by its stack; in a sweep they are unreachable with it and
  // the collector frees them itself.
  const bool explicitDestroy = destroyedExplicitly(this);
  // Buffers the context does not own are merely forgotten.
  if (ownsBuffers && explicitDestroy) {
    for (void* buffer : buffers) {
      if (buffer) gc::GC::freeObject(buffer);
    }
  }
  buffers[0] = buffers[1] = nullptr;
  if (privateList && explicitDestroy) delete privateList;
  privateList = nullptr;
  // Counted references are given up on both paths, in a sweep as well.
  gc::releaseRCPointer(&scriptObject);
  for (gc::RCObject*& reference : counted) gc::releaseRCPointer(&reference);
  previous = nullptr;
  target = nullptr;
  origin = nullptr;
  value = kUndefinedAtom;
}

// Created on first use and then kept; the result is null while createScriptObject is unset and no
// object exists.
gc::RCObject* ActionContext::ensureScriptObject() {
  if (!scriptObject && createScriptObject) {
    gc::writeBarrierRCInit(&scriptObject, playerOfGCObject(this)->queueRole().newContextScriptObject());
  }
  return scriptObject;
}

void ActionContextStack::push(ActionContext* context) {
  // Plain stores: the player roots the stack, and roots are scanned again
  // when marking finishes.
  m_current = context;
  ++m_nesting;
}

void ActionContextStack::pop() {
  ActionContext* popped = m_current;
  if (!popped) return;
  // Read before the delete, since the destructor nulls previous.
  m_current = popped->previous;
  --m_nesting;
  delete popped;
  // Zero-count objects are reaped here only once the outermost context is gone; leaving a nested
  // one skips this.
  if (!m_current) m_gc->zctReap(false);
}

// Contexts stay on the stack with their references nulled, so the nesting count still holds.
// Passing false drops queued load and unload handlers too.
void ActionContextStack::forgetTimeline(ScriptThread* timeline) {
  for (ActionContext* context = m_current; context; context = context->previous) {
    if (context->target == timeline) {
      context->setTarget(nullptr);
      context->targetFlag = 0;
    }
    if (context->origin == timeline) context->setOrigin(nullptr);
    if (context->privateList) context->privateList->removeTimeline(timeline, false);
  }
}

}  // namespace player
