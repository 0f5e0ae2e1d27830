// The flow of an UncaughtErrorEvent over the loaders: an error that
// nobody handled where it happened is offered to the "uncaughtError"
// listeners of the failing movie's own LoaderInfo and of the loaders and
// loader infos of the movies that loaded it, outwards. Only each one's
// uncaughtErrorEvents dispatcher hears it; capture runs from the outermost
// pair in, the target is the failing movie's LoaderInfo, bubble runs back
// out.
//
// Invariant: an object whose creator code may not reach the failing
// movie's context is left out of the path (it never sees the event), and
// errors thrown by the uncaught-error listeners are dropped.
#pragma once

#include "vm/core/values/Atom.h"

namespace player {
class SecurityContext;
}

namespace velmora {

class EventDispatcherObject;
class EventObject;
class PlayerAvmCore;
class PlayerToplevel;

// What the flow asks of the loading classes: the links between a movie, its
// LoaderInfo, the Loader that loaded it and the movie above that Loader.
class UncaughtErrorLinks {
 public:
  // The LoaderInfo of the first movie the context lists (the event's
  // target), or null when the movie, its root or its LoaderInfo is missing.
  virtual EventDispatcherObject* failingLoaderInfo(player::SecurityContext* failing) = 0;
  // The Loader that loaded the LoaderInfo's movie, or null.
  virtual EventDispatcherObject* loaderOf(EventDispatcherObject* loaderInfo) = 0;
  // The LoaderInfo of the nearest loaded movie's root above the Loader's
  // display node, or null.
  virtual EventDispatcherObject* enclosingLoaderInfo(EventDispatcherObject* loader) = 0;
  // The creator context of a Loader, or of a LoaderInfo's movie; null when unknown.
  virtual player::SecurityContext* creatorContext(EventDispatcherObject* object) = 0;
  // The object's uncaughtErrorEvents dispatcher, or null.
  virtual EventDispatcherObject* uncaughtErrorEvents(EventDispatcherObject* object) = 0;

 protected:
  ~UncaughtErrorLinks() = default;
};

// Builds an UncaughtErrorEvent ("uncaughtError", bubbling, cancelable) with
// the value as its error and runs the flow; true while the error stays
// unhandled (no core listener count, no context, or no listener prevented
// the default).
bool offerUncaughtErrorEvent(PlayerAvmCore& core, PlayerToplevel* toplevel, player::SecurityContext* failing,
                             Atom value, UncaughtErrorLinks& links);
// The flow of the event for the failing context (nothing without one).
void dispatchUncaughtErrorEvent(PlayerAvmCore& core, player::SecurityContext* failing, EventObject* event,
                                UncaughtErrorLinks& links);

}  // namespace velmora
