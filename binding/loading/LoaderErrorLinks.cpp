// The uncaught-error flow's links over loaders and loader infos (see
// LoaderErrorLinks.h).
#include "binding/loading/LoaderErrorLinks.h"

#include "binding/core/PlayerAvmCore.h"
#include "binding/loading/LoaderClasses.h"
#include "binding/loading/LoaderInfoClasses.h"
#include "player/security/SecurityContext.h"

namespace velmora {

namespace {

EventDispatcherObject* asDispatcher(ScriptObject* object) {
  return dynamic_cast<EventDispatcherObject*>(object);
}

}  // namespace

EventDispatcherObject* LoaderErrorLinks::failingLoaderInfo(player::SecurityContext* failing) {
  if (!failing) return nullptr;
  player::ScriptPlayer* movie = failing->getScriptPlayer();
  // A loaded movie's LoaderInfo is its loader's, whatever its root shows.
  if (LoaderObject* loader = LoaderObject::ofContentMovie(movie))
    return asDispatcher(loader->contentLoaderInfo());
  DisplayObject* rootObject = DisplayObject::rootOfMovie(m_core, movie);
  if (!rootObject) rootObject = DisplayObject::ofNode(failing->displayRoot());
  if (!rootObject || !rootObject->creationSecurityContext()) return nullptr;
  // Made now if need be, under the movie's own code context: no code may
  // be running while an error is reported.
  return asDispatcher(rootObject->rootLoaderInfo(movie ? m_core.movieDomainEnv(movie) : nullptr));
}

EventDispatcherObject* LoaderErrorLinks::loaderOf(EventDispatcherObject* loaderInfo) {
  auto* info = dynamic_cast<LoaderInfoObject*>(loaderInfo);
  return info ? asDispatcher(info->owningLoader()) : nullptr;
}

EventDispatcherObject* LoaderErrorLinks::enclosingLoaderInfo(EventDispatcherObject* loader) {
  auto* object = dynamic_cast<LoaderObject*>(loader);
  return object ? asDispatcher(object->loaderInfo()) : nullptr;
}

player::SecurityContext* LoaderErrorLinks::creatorContext(EventDispatcherObject* object) {
  if (auto* info = dynamic_cast<LoaderInfoObject*>(object)) return info->contentCreatorContext();
  if (auto* loader = dynamic_cast<LoaderObject*>(object)) return loader->creationSecurityContext();
  return nullptr;
}

EventDispatcherObject* LoaderErrorLinks::uncaughtErrorEvents(EventDispatcherObject* object) {
  if (auto* info = dynamic_cast<LoaderInfoObject*>(object))
    return asDispatcher(info->getUncaughtErrorEvents());
  if (auto* loader = dynamic_cast<LoaderObject*>(object))
    return asDispatcher(loader->getUncaughtErrorEvents());
  return nullptr;
}

}  // namespace velmora
