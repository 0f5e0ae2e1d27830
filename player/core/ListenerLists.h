// ListenerLists: the player's part that keeps the weak lists of the objects
// with an "activate" or "deactivate" listener, in registration order, and
// the list operations that other weak listener lists of the player's
// binding share. Collected objects stay in a list until its next snapshot;
// emptied slots are cleared so no stale reference is scanned. The lists are
// collected lists that grow as the player's do.
#pragma once

#include "gc/containers/List.h"

namespace gc {
class GC;
class GCWeakRef;
class RCObject;
}  // namespace gc

namespace player {

class PlayerScriptEvents;
class ScriptPlayer;

class ListenerLists {
 public:
  using Refs = gc::PointerList<gc::GCWeakRef*>;

  ListenerLists(gc::GC* gc, PlayerScriptEvents& events);
  ListenerLists(const ListenerLists&) = delete;
  ListenerLists& operator=(const ListenerLists&) = delete;

  Refs& activate() { return m_activate; }
  Refs& deactivate() { return m_deactivate; }

  static void add(Refs& list, gc::RCObject* object);
  // The removed entry, or null when the object had none.
  static gc::GCWeakRef* remove(Refs& list, gc::RCObject* object);
  // Drops the entries of collected objects (the order kept), then appends
  // every live object to out.
  static void snapshot(Refs& list, gc::PointerList<gc::RCObject*>& out);
  // Empties the list, its slots cleared so no stale reference is scanned.
  static void clear(Refs& list);

  // A movie is unloaded: the entries of its display objects leave both lists.
  void removeMovie(ScriptPlayer* movie);
  // The reset's step: both lists emptied, their slots cleared.
  void clearAll();
  // The shutdown's step: both lists emptied.
  void truncateAll();

 private:
  void removeMovie(Refs& list, ScriptPlayer* movie);

  gc::GC* m_gc;
  PlayerScriptEvents& m_events;
  Refs m_activate;
  Refs m_deactivate;
};

}  // namespace player
