// The activation listener lists (see ListenerLists.h) and the weak-list
// operations the player's binding shares for its own listener lists.
#include "player/core/ListenerLists.h"

#include "gc/collector/GC.h"
#include "gc/roots/GCWeakRef.h"
#include "player/core/PlayerScriptEvents.h"
#include "player/util/ListRemoval.h"

namespace player {

namespace {

// Works on lists of weak references, where an object's entry is found by comparing the reference
// the collector gives for it. A dead object's entry stays in place until snapshot compacts the
// list, and removal by movie takes a snapshot first so that entries and live objects line up.
gc::RCObject* liveObject(gc::GCWeakRef* ref) {
  return ref ? static_cast<gc::RCObject*>(ref->get()) : nullptr;
}

}  // namespace

ListenerLists::ListenerLists(gc::GC* gc, PlayerScriptEvents& events)
    : m_gc(gc), m_events(events), m_activate(gc), m_deactivate(gc) {}

// Duplicates are not checked: an object added twice has two entries, and each remove takes out
// one.
void ListenerLists::add(Refs& list, gc::RCObject* object) {
  if (object) list.add(gc::GC::getWeakRef(object));
}

gc::GCWeakRef* ListenerLists::remove(Refs& list, gc::RCObject* object) {
  if (!object) return nullptr;
  gc::GCWeakRef* ref = gc::GC::getWeakRef(object);
  for (uint32_t i = 0; i < list.length(); ++i) {
    if (list[i] != ref) continue;
    removeListEntry(list, i);
    return ref;
  }
  return nullptr;
}

void ListenerLists::snapshot(Refs& list, gc::PointerList<gc::RCObject*>& out) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < list.length(); ++i) {
    if (liveObject(list[i])) list.set(kept++, list[i]);
  }
  // With A, a dead entry and B, kept ends at 2 and the slots read A, B, B; the leftover third is
  // nulled before the cut.
  for (uint32_t i = kept; i < list.length(); ++i) list.set(i, nullptr);
  list.truncate(kept);
  for (uint32_t i = 0; i < list.length(); ++i) {
    if (gc::RCObject* object = liveObject(list[i])) out.add(object);
  }
}

void ListenerLists::clear(Refs& list) {
  for (uint32_t i = 0; i < list.length(); ++i) list.set(i, nullptr);
  list.truncate(0);
}

void ListenerLists::removeMovie(Refs& list, ScriptPlayer* movie) {
  gc::PointerList<gc::RCObject*> copy(m_gc);
  snapshot(list, copy);
  // The snapshot and the compacted list stand index for index.
  for (uint32_t i = copy.length(); i-- > 0;) {
    // Going from the end down, a removal does not disturb the pairing of the lower indices still
    // to visit.
    if (i < list.length() && m_events.displayObjectMovie(copy[i]) == movie) removeListEntry(list, i);
  }
}

void ListenerLists::removeMovie(ScriptPlayer* movie) {
  removeMovie(m_activate, movie);
  removeMovie(m_deactivate, movie);
}

void ListenerLists::clearAll() {
  clear(m_activate);
  clear(m_deactivate);
}

void ListenerLists::truncateAll() {
  m_activate.truncate(0);
  m_deactivate.truncate(0);
}

}  // namespace player
