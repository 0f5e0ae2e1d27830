// LoaderErrorLinks, the links the uncaught-error flow follows over the real
// display objects and loaders of a player core: the failing movie's root
// and its LoaderInfo, the Loader that owns a LoaderInfo, the LoaderInfo of
// the movie a Loader stands in, each one's creator context and its
// uncaughtErrorEvents dispatcher.
//
// Invariant: the links only read; nothing is made but the LoaderInfo a
// root object makes on first use, and no script runs.
#pragma once

#include "binding/events/UncaughtErrorFlow.h"

namespace velmora {

class LoaderErrorLinks final : public UncaughtErrorLinks {
 public:
  explicit LoaderErrorLinks(PlayerAvmCore& core) : m_core(core) {}

  // The context's movie's root (the node its timeline plays, else the
  // context's display root), that root object's LoaderInfo.
  EventDispatcherObject* failingLoaderInfo(player::SecurityContext* failing) override;
  EventDispatcherObject* loaderOf(EventDispatcherObject* loaderInfo) override;
  // The loaderInfo of the Loader itself: that of the nearest movie root
  // above its node.
  EventDispatcherObject* enclosingLoaderInfo(EventDispatcherObject* loader) override;
  player::SecurityContext* creatorContext(EventDispatcherObject* object) override;
  EventDispatcherObject* uncaughtErrorEvents(EventDispatcherObject* object) override;

 private:
  PlayerAvmCore& m_core;
};

}  // namespace velmora
