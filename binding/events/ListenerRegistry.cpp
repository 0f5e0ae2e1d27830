// The listener tables' records (see the header). Nodes and lists are
// collected, uncounted objects kept alive by the lists that hold them; what
// they reference that is counted (listeners, types) they count themselves.
#include "binding/events/ListenerRegistry.h"

#include "gc/barriers/WriteBarrier.h"
#include "binding/events/WeakListeners.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/strings/String.h"

namespace velmora {

namespace {

constexpr uintptr_t kMovieDisguise = uintptr_t(1) << (sizeof(uintptr_t) * 8 - 1);

uintptr_t disguise(const player::ScriptPlayer* movie) {
  return reinterpret_cast<uintptr_t>(movie) ^ kMovieDisguise;
}

// The side-index hash of a strong listener: a method closure bound to an
// object hashes as a weak method wrapper of the same method and receiver.
uintptr_t strongHash(ScriptObject* listener) {
  // Both kinds must hash alike because findListener looks only at nodes of equal hash; otherwise a
  // strong closure would miss its own weak registration.
  if (listener->isMethodClosure()) {
    const auto* closure = static_cast<MethodClosure*>(listener);
    const Atom receiver = closure->savedReceiver();
    if (atomIsObject(receiver) && !atomIsNull(receiver))
      return methodListenerHash(closure->functionEnvironment(), atomPtr(receiver));
  }
  return reinterpret_cast<uintptr_t>(listener) >> 3;
}

}  // namespace

// ---- ListenerNode ----

ListenerNode::ListenerNode(player::ScriptPlayer* movie, player::SecurityContext* securityContext)
    : m_securityContext(securityContext), m_movie(disguise(movie)) {}

ListenerNode::~ListenerNode() {
  gc::rcDecrement(heldObject());
  m_listener = kStrongTag;
}

void ListenerNode::setListener(ScriptObject* listener, bool weak) {
  // Counting the new listener before releasing the old one keeps it alive when both are the same
  // object.
  gc::rcIncrement(listener);
  gc::rcDecrement(heldObject());
  gc::GC::gcOf(this)->writeBarrierOn(this);
  // The tag takes the low three address bits, which must be zero: a wrapper at 0x1000 is stored as
  // 0x1002, and heldObject() masks the tag off again.
  m_listener = reinterpret_cast<uintptr_t>(listener) | (weak ? kWeakTag : kStrongTag);
  // Must follow the store, since wrapper() reads m_listener. A node already in a side index must
  // not get a new listener, as indexRemove looks it up by this hash.
  m_hash = weak ? wrapper()->hashCode() : strongHash(listener);
}

WeakClosureBase* ListenerNode::wrapper() const {
  return isWeak() ? static_cast<WeakClosureBase*>(heldObject()) : nullptr;
}

bool ListenerNode::matches(Atom listener) const {
  if (!atomIsObject(listener) || atomIsNull(listener) || !heldObject()) return false;
  if (isWeak()) return wrapper()->wrapsListener(listener);
  return heldObject()->asAtom() == listener;
}

ScriptObject* ListenerNode::liveListener() const {
  if (isWeak()) return wrapper()->isAlive() ? heldObject() : nullptr;
  return heldObject();
}

bool ListenerNode::sameListener(const ListenerNode* other) const {
  if (other == this) return true;
  if (!heldObject() || !other->heldObject()) return false;
  // Two strong nodes match by identity alone; a mixed pair is settled below by the weak node's
  // wrapper, whichever side it is on.
  if (!isWeak() && !other->isWeak()) return heldObject() == other->heldObject();
  if (isWeak() && other->isWeak()) return wrapper()->equalsWrapper(other->wrapper());
  const ListenerNode* weakNode = isWeak() ? this : other;
  const ListenerNode* strongNode = isWeak() ? other : this;
  return weakNode->wrapper()->wrapsListener(strongNode->heldObject()->asAtom());
}

bool ListenerNode::registeredBy(const player::ScriptPlayer* movie) const {
  return m_movie == disguise(movie);
}

// ---- ListenerNodeList ----

ListenerNodeList::ListenerNodeList(gc::GC* gc, String* type, uint32_t capacity)
    : m_type(type), m_nodes(gc, capacity) {
  gc::rcIncrement(type);
}

ListenerNodeList::~ListenerNodeList() {
  gc::rcDecrement(m_type);
  m_type = nullptr;
}

bool ListenerNodeList::findListener(const ListenerNode* newNode, Atom listener) {
  // The fiftieth node is the first to make this true. Once built, the index stays even if the list
  // shrinks again.
  if (count() > kLinearSearchLimit && !m_index) {
    m_index = std::make_unique<SideIndex>(kIndexBuckets);
    // Nodes already dead are left out, so indexRemove has to accept a node it cannot find.
    for (uint32_t i = 0; i < count(); ++i)
      if (node(i)->liveListener()) indexInsert(node(i));
  }
  if (m_index) {
    // Different listeners can share a hash, so sameListener decides. The new node must have its
    // listener set by now, or its hash is still 0.
    const auto [first, last] = m_index->equal_range(newNode->indexHash());
    for (auto it = first; it != last; ++it)
      if (it->second->sameListener(newNode)) return true;
    return false;
  }
  return indexOfListener(listener) >= 0;
}

int64_t ListenerNodeList::indexOfListener(Atom listener) const {
  for (uint32_t i = 0; i < count(); ++i)
    if (node(i)->matches(listener)) return i;
  return -1;
}

void ListenerNodeList::append(ListenerNode* node) {
  m_nodes.add(node);
  if (m_index) indexInsert(node);
}

// The index must be below count(); on an empty list the subtraction below would wrap.
void ListenerNodeList::removeAt(uint32_t index) {
  ListenerNode* removed = node(index);
  if (m_index) indexRemove(removed);
  ensureOwnStorage();
  const uint32_t last = count() - 1;
  for (uint32_t i = index; i < last; ++i) m_nodes.set(i, m_nodes[i + 1]);
  m_nodes.set(last, nullptr);
  m_nodes.truncate(last);
}

void ListenerNodeList::purgeDead(uint32_t stamp) {
  // Stamped before the early return, so a list with nothing dead is also passed over until the
  // stamp changes.
  m_purgeStamp = stamp;
  const uint32_t total = count();
  uint32_t kept = 0;
  while (kept < total && node(kept)->liveListener()) ++kept;
  // Returning before ensureOwnStorage spares a running walk's list a copy when nothing is dead.
  if (kept == total) return;
  ensureOwnStorage();
  // Live nodes slide down in order: with B dead in [A, B, C, D], kept starts at 1, C moves to 1
  // and D to 2, then slot 3 is cleared and the length becomes 3.
  for (uint32_t i = kept; i < total; ++i) {
    ListenerNode* n = node(i);
    if (!n->liveListener()) {
      if (m_index) indexRemove(n);
      continue;
    }
    if (kept != i) m_nodes.set(kept, n);
    ++kept;
  }
  for (uint32_t i = kept; i < total; ++i) m_nodes.set(i, nullptr);
  m_nodes.truncate(kept);
}

void ListenerNodeList::indexInsert(ListenerNode* node) { m_index->emplace(node->indexHash(), node); }

void ListenerNodeList::indexRemove(ListenerNode* node) {
  const auto [first, last] = m_index->equal_range(node->indexHash());
  for (auto it = first; it != last; ++it) {
    // Compares the node itself, since other nodes may share its hash. Returning right after the
    // erase matters because the iterator is no longer valid.
    if (it->second != node) continue;
    m_index->erase(it);
    return;
  }
}

// ---- ListenerPriorityEntry ----

ListenerNodeList* ListenerPriorityEntry::add(String* type) {
  gc::GC* gc = gc::GC::gcOf(this);
  // No check for an existing list: call find first, because it returns the first match and would
  // never reach a second list of the type.
  auto* list = new (gc) ListenerNodeList(gc, type);
  m_lists.add(list);
  return list;
}

}  // namespace velmora
