// TreeHost: what the display list's tree asks as nodes are placed, named, unlinked
// and destroyed: names, display events and script errors, timelines made,
// entered, unloaded and released, and the player's pointer state that
// follows the tree.
// Every operation has an inert default (nothing happens, none, false), so a
// host overrides only what it answers.
#pragma once

#include "player/display/DisplayRoleTypes.h"

namespace player {

class TreeHost {
 public:
  virtual ~TreeHost() = default;

  // Corrupt movie data: the player sends its quit command once.
  virtual void requestQuit() {}

  // The player's name atom for a text (automatic instance names), and a
  // record's name as a string atom; none by default.
  virtual uintptr_t nameAtom(const char* /*text*/) { return kNoName; }
  virtual uintptr_t nameToStringAtom(uintptr_t name) { return name; }
  // A node took the name, or let it go (its name changed, or it went).
  virtual void holdName(uintptr_t /*name*/) {}
  virtual void dropName(uintptr_t /*name*/) {}

  // A display event ("added", "removed", "addedToStage", "removedFromStage")
  // sent to the node's script object; listeners may change the tree.
  virtual void dispatchDisplayEvent(SObject* /*object*/, const char* /*type*/, bool /*bubbles*/) {}

  // Throws the script error with this id (2094: "Event dispatch recursion
  // overflow.") through the script engine of the node's movie.
  virtual void throwErrorById(SObject* /*object*/, int32_t /*id*/) {}

  // The object with the keyboard focus, or none.
  virtual SObject* focusedObject() { return nullptr; }

  // The movie's version and language.
  virtual int32_t movieVersionOf(ScriptPlayer* /*movie*/) { return 10; }
  virtual bool movieRunsActionScript3(ScriptPlayer* /*movie*/) { return false; }

  // A construction started by script is running (script-placed clips are
  // then constructed at once).
  virtual bool scriptConstructionRunning() { return false; }

  // Runs the timeline's construct actions at once (classic clips).
  virtual void runConstructActions(ScriptThread* /*timeline*/) {}

  // Makes the timeline of a placed sprite, button, field or video: its
  // movie, window, root object, reader, clip actions with the initialize
  // and load events, init object (none for the record's absent parts).
  virtual ScriptThread* makeTimeline(SObject* /*object*/, const PlaceObjectRecord& /*record*/) {
    return nullptr;
  }

  // Seeks a new sprite's timeline to its first frame (dispatching its tags)
  // unless it has been entered already; its entered flag is then cleared.
  virtual void enterFirstFrame(ScriptThread* /*timeline*/) {}

  // The timeline's unloading flag (0x200).
  virtual bool timelineUnloading(ScriptThread* /*timeline*/) { return false; }
  virtual void setTimelineUnloading(ScriptThread* /*timeline*/) {}

  // Dispatches the unload clip event; true when a handler was queued.
  virtual bool dispatchUnload(ScriptThread* /*timeline*/) { return false; }

  // Frame scripts of the script engine are queued and not yet run.
  virtual bool frameScriptsPending() { return false; }

  // The node must outlive its unlinking (its script object is alive), and
  // the player is tearing its tree down.
  virtual bool outlivesUnlink(SObject* /*object*/) { return false; }
  virtual bool tearingDown() { return false; }

  // Forgets a node before it is destroyed: the player's focus, press and
  // drag targets, its text-field tables and the timeline's root link.
  virtual void forgetObject(SObject* /*object*/) {}
  // A classic node that is the root object of its own timeline is being
  // destroyed; when that timeline is its movie's main timeline (a loaded
  // movie's), the player drops the movie's security context.
  virtual void timelineRootDestroyed(ScriptThread* /*timeline*/) {}

  // A subtree leaves the tree: the player keeps the roll chain of its
  // mouse-over target when the subtree holds it.
  virtual void saveRollChain(SObject* /*removed*/) {}

  // A node takes a timeline (its own, its parent's or a movie's) and lets
  // go of it when it takes another or is destroyed. A timeline lives while
  // any node holds it: the owner's release (its root object's) ends its
  // play, the last holder's release deletes it.
  virtual void holdTimeline(ScriptThread* /*timeline*/) {}
  virtual void releaseTimeline(SObject* /*object*/, ScriptThread* /*timeline*/) {}
};

}  // namespace player
