// PlayerBindingOperations: the player core's operations as the class
// binding answers them. binding/core lies below the class packages and
// declares what it needs of them as abstract operations
// (PlayerCoreOperations); this class, above the packages, answers each
// with the packages' own: the loaders' uncaught-error offer, the display
// seams and frame scripts, the portable media manager, the insertion
// observer, the timers and classic movies at teardown, the dispatchers'
// events (the input's key, text and orientation events among them), the
// class aliases and the bitmap data of a Bitmap. Hosts and tests derive
// from it and replace single operations.
//
// Invariant: it outlives every core made with it and holds no script
// object.
#pragma once

#include <memory>

#include "binding/core/PlayerAvmCore.h"
#include "binding/display/DisplaySeams.h"
#include "binding/events/PendingRenderInsertions.h"

namespace velmora {

class PlayerBindingOperations : public PlayerCoreOperations {
 public:
  bool offerUncaughtError(PlayerAvmCore& core, PlayerToplevel* toplevel,
                          player::SecurityContext* securityContext, Atom value) override;
  // The binding's own seams (DisplayScriptSeams' base answers).
  DisplayScriptSeams& displaySeams(PlayerAvmCore&) override { return m_displaySeams; }
  std::unique_ptr<MediaManager> createMediaManager(PlayerAvmCore& core) override;
  bool hasFrameScript(PlayerAvmCore& core, ScriptObject* object) override;
  void runFrameScript(PlayerAvmCore& core, ScriptObject* object) override;
  // A root that no Loader shows: once its movie's first frame is in, its
  // LoaderInfo (when one was made: nothing else listens) hears "init", and
  // "complete" when the whole movie is in. A Loader's content completes
  // from its movie's own reports (LoaderObject).
  void completeLoadedRoot(PlayerAvmCore& core, player::SObject* root) override;

  player::SubtreeInsertionObserver& insertionObserver() override { return m_insertions; }
  void giveNodeSecurityContext(player::SObject* node, player::SecurityContext* context) override;
  void unbindNodeObject(player::SObject* node) override;
  void offerWaitingTimers(PlayerAvmCore& core) override;
  void releaseClassObjects(PlayerAvmCore& core) override;
  player::CharacterDefinition* scriptCharacter(PlayerAvmCore& core, player::ScriptPlayer* movie, uint16_t id,
                                               int32_t kind) override;
  bool isMovieClipInstance(ScriptObject* displayObject) override;
  bool dispatchSimpleEvent(ScriptObject* dispatcher, String* type, bool bubbles, bool cancelable) override;
  void dispatchBroadcastEvent(ScriptObject* dispatcher, String* type, ScriptObject* target) override;
  bool hasEventListener(ScriptObject* dispatcher, String* type) override;
  void registerPendingRenderListeners(ScriptObject* dispatcher, player::SObject* node) override;
  player::SecurityContext* creationSecurityContext(ScriptObject* dispatcher) override;
  player::SObject* renderNode(ScriptObject* dispatcher) override;
  bool isEventDispatcher(ScriptObject* object) override;
  bool dispatchKeyboardEvent(ScriptObject* dispatcher, String* type, bool cancelable, uint32_t charCode,
                             uint32_t keyCode, uint32_t keyLocation, bool* dispatched) override;
  bool dispatchTextEvent(ScriptObject* dispatcher, String* type, String* text) override;
  bool dispatchStageOrientationEvent(ScriptObject* dispatcher, String* type, bool cancelable, String* before,
                                     String* after) override;
  bool insertText(ScriptObject* object, std::u16string_view text) override;
  ClassAliases* createClassAliases(PlayerAvmCore& core) override;
  Atom bitmapDataOf(Atom value) override;
  bool bitmapDataHasContent(ScriptObject* bitmapData) override;

 private:
  DisplayScriptSeams m_displaySeams;
  PendingRenderInsertions m_insertions;
};

}  // namespace velmora
