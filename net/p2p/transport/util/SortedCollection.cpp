// The skip list's search, insertion and removal, and the walks over it.
#include "net/p2p/transport/util/SortedCollection.h"

#include <cstddef>

#include "base/Check.h"
#include "net/p2p/transport/util/List.h"
#include "net/p2p/transport/util/MemoryHooks.h"

namespace RTMFPUtil {

namespace {

// One draw in three promotes a node: a third of the source's maximum, the
// remainder dropped.
constexpr uint32_t kPromotionBound = JunkyRandomSource::maximumValue() / 3;

}  // namespace

SortedCollection::SortedCollection(KeyFunction less, KeyFunction equal, ElementFunction retain,
                                   ElementFunction release)
    : m_orderer(nullptr), m_ownsOrderer(true), m_retain(retain), m_release(release) {
  if (!less || !equal) PLUMO_FATAL("sorted collection without its ordering functions");
  m_orderer = new FunctionOrderer(less, equal);
  // The header carries no member and has links for levels 0 to 20, all null at first.
  m_header = newNode(kMaxLevel + 1);
  if (!m_header) PLUMO_FATAL("sorted collection without storage");
}

SortedCollection::SortedCollection(IOrderer* orderer, bool retainOrderer, ElementFunction retain,
                                   ElementFunction release)
    : m_orderer(orderer), m_ownsOrderer(retainOrderer), m_retain(retain), m_release(release) {
  if (!orderer) PLUMO_FATAL("sorted collection without an orderer");
  if (retainOrderer) orderer->retain();
  m_header = newNode(kMaxLevel + 1);
  if (!m_header) PLUMO_FATAL("sorted collection without storage");
}

SortedCollection::~SortedCollection() {
  // Walks from the header, so it must run before the header is freed.
  removeAll();
  rtmfpFree(m_header);
  if (m_ownsOrderer) m_orderer->release();
}

SortedCollection::Node* SortedCollection::newNode(int32_t level) {
  // `Node` declares one link, so the size is counted from the offset of `next`: level 2 gets three
  // pointers. The zeroed memory makes them null.
  auto* node = static_cast<Node*>(rtmfpCalloc(1, offsetof(Node, next) + sizeof(Node*) * (size_t(level) + 1)));
  if (node) node->level = level;
  return node;
}

bool SortedCollection::accepts(Matcher matcher, Node* node, const void* key) {
  switch (matcher.kind) {
    case Matcher::kEqual:
      return m_orderer->isEqual(keyOf(node->member), key);
    case Matcher::kIdentical:
      // Compares pointers, so under the default `keyOf` only the very same object matches.
      return keyOf(node->member) == key;
    case Matcher::kFunction:
      return matcher.function(node->member, key, this);
  }
  PLUMO_UNREACHABLE("matcher kind");
}

// Goes down from the top level, stopping on each before the first member not below the key, and
// records that node as the predecessor. Predecessors above `m_topLevel` stay null, so callers must
// not use them unfilled.
void SortedCollection::search(const void* key, Matcher matcher, SearchResult& result) {
  Node* node = m_header;
  for (int32_t level = m_topLevel; level >= 0; --level) {
    while (node->next[level] && m_orderer->lessThan(keyOf(node->next[level]->member), key)) {
      node = node->next[level];
    }
    result.predecessors[level] = node;
  }
  for (Node* candidate = node->next[0]; candidate; candidate = candidate->next[0]) {
    // The first member above the key ends the run of equal-ordered ones, so nothing further on can
    // match.
    if (m_orderer->lessThan(key, keyOf(candidate->member))) return;
    if (accepts(matcher, candidate, key)) {
      result.found = candidate;
      return;
    }
    // This member is ordered equal but was not accepted, so the level 0 predecessor moves past it
    // while those above stay before the run.
    result.predecessors[0] = candidate;
    result.passedEqual = true;
  }
}

// Each further level needs another successful draw, so about one node in nine reaches level 2 or
// higher before the caller's cap.
int32_t SortedCollection::drawLevel() {
  int32_t level = 0;
  while (level < kMaxLevel && m_random.nextValue() < kPromotionBound) ++level;
  return level;
}

Object* SortedCollection::find(const void* key) {
  SearchResult result;
  search(key, {Matcher::kEqual, nullptr}, result);
  return result.found ? result.found->member : nullptr;
}

bool SortedCollection::insert(const void* key, Object* member) {
  SearchResult result;
  search(key, {Matcher::kEqual, nullptr}, result);
  if (result.found && m_replacesEqual) {
    Object* old = result.found->member;
    // The new member is retained before the old one is released, so replacing a member with itself
    // cannot drop its last reference.
    result.found->member = m_retain ? m_retain(member, 0) : member;
    if (m_release) m_release(old, 0);
    return true;
  }
  // After passing equal-ordered members the node stays on level 0: the upper predecessors stand
  // before that run, and linking there would put the node ahead of members it follows below.
  int32_t level = result.passedEqual ? 0 : drawLevel();
  // Growth is one level at a time: with the top at 2, a draw of 7 becomes 3. That leaves at most
  // one predecessor unset, filled in below with the header.
  if (level > m_topLevel) level = m_topLevel + 1;
  Node* node = newNode(level);
  if (!node) return false;
  if (level > m_topLevel) {
    result.predecessors[level] = m_header;
    m_topLevel = level;
  }
  // Retained only once the node exists, so a failed allocation leaves the member's count
  // untouched.
  node->member = m_retain ? m_retain(member, 0) : member;
  for (int32_t i = 0; i <= level; ++i) {
    node->next[i] = result.predecessors[i]->next[i];
    result.predecessors[i]->next[i] = node;
  }
  ++m_count;
  return true;
}

bool SortedCollection::removeWith(const void* key, Matcher matcher) {
  SearchResult result;
  search(key, matcher, result);
  Node* node = result.found;
  if (!node) return false;
  // Above level 0 the predecessor stands before the run of equal members,
  // and the node heads that run on its levels; walk to it all the same.
  for (int32_t level = 0; level <= node->level; ++level) {
    Node* before = result.predecessors[level];
    while (before->next[level] != node) before = before->next[level];
    before->next[level] = node->next[level];
  }
  // The key is not read after the search, so a caller may pass the member itself even if this
  // releases its last reference.
  if (m_release) m_release(node->member, 0);
  rtmfpFree(node);
  --m_count;
  while (m_topLevel > 0 && !m_header->next[m_topLevel]) --m_topLevel;
  return true;
}

bool SortedCollection::remove(const void* key) { return removeWith(key, {Matcher::kEqual, nullptr}); }
bool SortedCollection::removeIdentical(const void* key) {
  return removeWith(key, {Matcher::kIdentical, nullptr});
}
bool SortedCollection::removeMatching(const void* key, MatchFunction match) {
  return match && removeWith(key, {Matcher::kFunction, match});
}

bool SortedCollection::removeFirst() {
  Node* node = m_header->next[0];
  if (!node) return false;
  // The first node has the header as predecessor on each of its levels, so no search is needed.
  for (int32_t level = 0; level <= node->level; ++level) m_header->next[level] = node->next[level];
  if (m_release) m_release(node->member, 0);
  rtmfpFree(node);
  --m_count;
  while (m_topLevel > 0 && !m_header->next[m_topLevel]) --m_topLevel;
  return true;
}

void SortedCollection::removeAll() {
  Node* node = m_header->next[0];
  // The chain is detached and the counters reset before any release, so a release function that
  // looks at this collection finds it empty.
  for (int32_t level = 0; level <= kMaxLevel + 1; ++level) m_header->next[level] = nullptr;
  m_count = 0;
  m_topLevel = 0;
  while (node) {
    Node* next = node->next[0];
    if (m_release) m_release(node->member, 0);
    rtmfpFree(node);
    node = next;
  }
}

void SortedCollection::forEach(MemberFunction function, void* context) {
  if (!function) return;
  // The successor is read after the function returns, so the current node must still exist then.
  for (Node* node = m_header->next[0]; node; node = node->next[0]) {
    if (!function(node->member, context)) return;
  }
}

void SortedCollection::forEachSafe(MemberFunction function, void* context, ElementFunction retain,
                                   ElementFunction release) {
  if (!function) return;
  List snapshot(retain, release);
  for (Node* node = m_header->next[0]; node; node = node->next[0]) snapshot.append(node->member);
  while (snapshot.count() > 0) {
    // The member leaves the snapshot only after its call, so the snapshot's reference, if `retain`
    // takes one, covers the whole call. Members removed from the collection meanwhile are still
    // visited; added ones are not.
    if (!function(snapshot.firstObject(), context)) break;
    snapshot.removeFirst();
  }
}

bool SortedCollection::copyToList(List* list) const {
  if (!list) return false;
  const int32_t before = list->count();
  for (Node* node = m_header->next[0]; node; node = node->next[0]) list->append(node->member);
  // The list may have held members already, so the growth is compared: from 3 to 8 is right for a
  // count of 5.
  return list->count() - before == m_count;
}

bool SortedCollection::addAllFromList(const List* list) {
  if (!list) return false;
  // Position 0 both starts the walk and marks its end.
  for (int32_t i = list->next(0); i > 0; i = list->next(i)) {
    // Stops at the first failure; members added before it stay.
    if (!add(list->objectAt(i))) return false;
  }
  return true;
}

namespace {

struct AddAllState {
  SortedCollection* target;
  bool ok;
};

bool addMemberTo(Object* member, void* context) {
  auto* state = static_cast<AddAllState*>(context);
  // `forEachSafe` returns nothing, so the outcome is kept in the state; returning it as well stops
  // the walk at the first failure.
  state->ok = state->target->add(member);
  return state->ok;
}

}  // namespace

bool SortedCollection::addAllFromCollection(SortedCollection* other) {
  if (!other) return false;
  // Adding a collection to itself counts as done and changes nothing.
  if (other == this) return true;
  AddAllState state{this, true};
  other->forEachSafe(addMemberTo, &state, retainObject, releaseObject);
  return state.ok;
}

}  // namespace RTMFPUtil
