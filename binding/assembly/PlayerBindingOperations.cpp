// The binding's answers to the core's operations (see the header).
#include "binding/assembly/PlayerBindingOperations.h"

#include "library/player/playerAbc/events/Event.h"
#include "binding/display/BitmapClasses.h"
#include "binding/display/BitmapDataClasses.h"
#include "binding/display/DisplayObjectClasses.h"
#include "binding/display/InteractiveObjectClasses.h"
#include "binding/events/EventDispatcherClasses.h"
#include "binding/events/UncaughtErrorFlow.h"
#include "binding/loading/AVM1MovieClasses.h"
#include "binding/loading/LoaderErrorLinks.h"
#include "binding/media/MediaManager.h"
#include "binding/utils/ClassAliases.h"
#include "binding/utils/TimerClasses.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "render/bitmap/BitmapDataCore.h"

namespace velmora {

namespace {

// Every object the core hands over as a dispatcher is one of the binding's.
EventDispatcherObject* dispatcherOf(ScriptObject* object) {
  // The cast is unchecked, so the object must already be known to be a dispatcher; a caller that
  // is unsure asks isEventDispatcher first, which tests with dynamic_cast.
  return static_cast<EventDispatcherObject*>(object);
}

}  // namespace

bool PlayerBindingOperations::offerUncaughtError(PlayerAvmCore& core, PlayerToplevel* toplevel,
                                                 player::SecurityContext* securityContext, Atom value) {
  // The links are a local passed by reference, so they last for this one offer and end when the
  // call returns.
  LoaderErrorLinks links(core);
  return offerUncaughtErrorEvent(core, toplevel, securityContext, value, links);
}

std::unique_ptr<MediaManager> PlayerBindingOperations::createMediaManager(PlayerAvmCore& core) {
  return std::make_unique<MediaManager>(core.parts());
}

bool PlayerBindingOperations::hasFrameScript(PlayerAvmCore&, ScriptObject* object) {
  // dynamic_cast gives null for a null object as well as for one that is no DisplayObject, so both
  // answer false.
  auto* display = dynamic_cast<DisplayObject*>(object);
  return display && display->hasFrameScriptForCurrentFrame();
}

void PlayerBindingOperations::runFrameScript(PlayerAvmCore&, ScriptObject* object) {
  auto* display = dynamic_cast<DisplayObject*>(object);
  player::SObject* node = display ? display->coreObject() : nullptr;
  // An object with no core node, or whose node has no timeline, has no current frame to run, and
  // the call does nothing.
  if (!node || !node->timeline()) return;
  // The frame number is read as the script starts. The pending goto is applied only after the
  // script has returned, so the order of these two calls matters.
  display->runFrameScript(node->timeline()->currentFrame);
  display->applyPendingGoto();
}

void PlayerBindingOperations::completeLoadedRoot(PlayerAvmCore& core, player::SObject* root) {
  player::ScriptThread* timeline = root->timeline();
  player::ScriptPlayer* movie = timeline ? timeline->movie() : nullptr;
  if (!movie || movie->hasLoader) return;
  // Either sign is enough for a whole movie: the marker in lastLoadedFrame or the file being fully
  // present.
  const bool whole = movie->lastLoadedFrame == player::kAllFramesLoaded || movie->wholeFilePresent();
  // A negative lastLoadedFrame stops here unless the movie counts as whole. With 0 and the file
  // still arriving, the call goes on and sends only "init"; with kAllFramesLoaded it sends both
  // events.
  if (movie->lastLoadedFrame < 0 && !whole) return;
  DisplayObject* display = DisplayObject::ofNode(root);
  // madeLoaderInfo is only asked for, so a root without a display object or without a LoaderInfo
  // ends at the check below.
  auto* info = static_cast<EventDispatcherObject*>(display ? display->madeLoaderInfo() : nullptr);
  if (!info) return;
  // "init" must go out before "complete". This method keeps no record of having sent them, so the
  // caller decides how often a root is reported.
  info->dispatchSimpleEvent(abc::player::cls::Event, core.internLatin1("init"), false, false);
  if (whole) info->dispatchSimpleEvent(abc::player::cls::Event, core.internLatin1("complete"), false, false);
}

void PlayerBindingOperations::giveNodeSecurityContext(player::SObject* node,
                                                      player::SecurityContext* context) {
  // A node without a script object is passed over; the context is not kept for an object made
  // later.
  if (DisplayObject* object = DisplayObject::ofNode(node)) object->setSecurityContext(context);
}

void PlayerBindingOperations::unbindNodeObject(player::SObject* node) {
  // The object is unbound only while it still points back at this node. If it has since been bound
  // to another node, that newer binding must survive.
  if (DisplayObject* object = DisplayObject::ofNode(node); object && object->coreObject() == node)
    object->unbindCoreObject();
}

// The namespace qualifier is needed: inside the class the plain name finds this method, which
// would then call itself without end.
void PlayerBindingOperations::offerWaitingTimers(PlayerAvmCore& core) { velmora::offerWaitingTimers(core); }

void PlayerBindingOperations::releaseClassObjects(PlayerAvmCore& core) {
  releaseTimerIntervals(core);
  // Classic movies collected after the core unlink from nothing.
  AVM1MovieObject::forgetList(core.classicMovieList());
}

player::CharacterDefinition* PlayerBindingOperations::scriptCharacter(PlayerAvmCore& core,
                                                                      player::ScriptPlayer* movie,
                                                                      uint16_t id, int32_t kind) {
  // displaySeams is virtual, so a derived class that replaces the seams also changes the answer
  // here.
  return displaySeams(core).scriptCharacter(movie, id, kind);
}

bool PlayerBindingOperations::isMovieClipInstance(ScriptObject* displayObject) {
  // The cast is unchecked: the caller must pass a DisplayObject that is not null.
  return static_cast<DisplayObject*>(displayObject)->hasDisplayFlag(DisplayObject::kMovieClipInstance);
}

bool PlayerBindingOperations::dispatchSimpleEvent(ScriptObject* dispatcher, String* type, bool bubbles,
                                                  bool cancelable) {
  return dispatcherOf(dispatcher)->dispatchSimpleEvent(abc::player::cls::Event, type, bubbles, cancelable);
}

void PlayerBindingOperations::dispatchBroadcastEvent(ScriptObject* dispatcher, String* type,
                                                     ScriptObject* target) {
  dispatcherOf(dispatcher)->dispatchBroadcastEvent(type, target);
}

bool PlayerBindingOperations::hasEventListener(ScriptObject* dispatcher, String* type) {
  return dispatcherOf(dispatcher)->hasEventListener(type);
}

void PlayerBindingOperations::registerPendingRenderListeners(ScriptObject* dispatcher,
                                                             player::SObject* node) {
  EventDispatcherObject::registerPendingRenderListeners(dispatcherOf(dispatcher), node);
}

player::SecurityContext* PlayerBindingOperations::creationSecurityContext(ScriptObject* dispatcher) {
  return dispatcherOf(dispatcher)->creationSecurityContext();
}

player::SObject* PlayerBindingOperations::renderNode(ScriptObject* dispatcher) {
  return dispatcherOf(dispatcher)->renderNode();
}

bool PlayerBindingOperations::isEventDispatcher(ScriptObject* object) {
  return dynamic_cast<EventDispatcherObject*>(object) != nullptr;
}

bool PlayerBindingOperations::dispatchKeyboardEvent(ScriptObject* dispatcher, String* type, bool cancelable,
                                                    uint32_t charCode, uint32_t keyCode, uint32_t keyLocation,
                                                    bool* dispatched) {
  // Key events bubble whatever the caller asks; only cancelable is the caller's choice. The
  // dispatched pointer is handed through untouched.
  return dispatcherOf(dispatcher)
      ->dispatchKeyboardEvent(type, true, cancelable, charCode, keyCode, keyLocation, dispatched);
}

bool PlayerBindingOperations::dispatchTextEvent(ScriptObject* dispatcher, String* type, String* text) {
  // Text events are sent both bubbling and cancelable, so the caller has no say in either.
  return dispatcherOf(dispatcher)->dispatchTextEvent(type, true, true, text);
}

bool PlayerBindingOperations::dispatchStageOrientationEvent(ScriptObject* dispatcher, String* type,
                                                            bool cancelable, String* before, String* after) {
  // Unlike key and text events, an orientation event does not bubble.
  return dispatcherOf(dispatcher)->dispatchStageOrientationEvent(type, false, cancelable, before, after);
}

bool PlayerBindingOperations::insertText(ScriptObject* object, std::u16string_view text) {
  auto* interactive = dynamic_cast<InteractiveObject*>(object);
  // False means that the object cannot take text at all. True says only that the text was handed
  // over, not that it changed anything.
  if (!interactive) return false;
  interactive->insertText(text);
  return true;
}

ClassAliases* PlayerBindingOperations::createClassAliases(PlayerAvmCore& core) {
  // The aliases are allocated on the core's collector, so the caller must not delete the result.
  return new (core.gc()) ClassAliases(core.gc());
}

Atom PlayerBindingOperations::bitmapDataOf(Atom value) {
  // Atoms that hold no object, and null, go back unchanged; this check has to come before atomPtr,
  // whose result is used as an object.
  if (!atomIsObject(value) || atomIsNull(value)) return value;
  auto* bitmap = dynamic_cast<BitmapObject*>(static_cast<ScriptObject*>(atomPtr(value)));
  // An object that is not a Bitmap is returned as it came, so a BitmapData passed in directly
  // stays itself.
  if (!bitmap) return value;
  ScriptObject* data = bitmap->bitmapData();
  // A Bitmap with no data gives the null object, not the Bitmap, so the caller never mistakes the
  // Bitmap for its pixels.
  return data ? data->asAtom() : kNullObjectAtom;
}

bool PlayerBindingOperations::bitmapDataHasContent(ScriptObject* bitmapData) {
  render::BitmapDataCore* pixels = static_cast<BitmapDataObject*>(bitmapData)->bitmapCore();
  // A BitmapData that has no core counts as having no content. The cast above is unchecked, so the
  // argument must be a BitmapDataObject.
  return pixels && pixels->hasContent();
}

}  // namespace velmora
