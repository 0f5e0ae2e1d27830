// ScriptCoreSlot: the player's script core as a player is made with it.
// The core that answers (the binding's script core host) needs the player
// it serves, so it is made after the player and set into this slot, which
// hands every call of the frame and of the input on to it.
//
// Invariant: until a core is set, and after it is cleared, the slot answers
// as a player without a script core (PlayerScriptCore's base); the core
// set outlives its time in the slot.
#pragma once

#include "player/core/PlayerScriptCore.h"
#include "player/display/DisplayList.h"

namespace player {

class ScriptCoreSlot final : public PlayerScriptCore {
 public:
  bool exists() override { return target && target->exists(); }
  bool shuttingDown() override { return target && target->shuttingDown(); }
  bool hasSampler() override { return target && target->hasSampler(); }
  void enterSampleFrame(const char* label) override {
    if (target) target->enterSampleFrame(label);
  }
  void leaveSampleFrame() override {
    if (target) target->leaveSampleFrame();
  }
  void dispatchEnterFrame(DisplayList* list) override {
    if (target) target->dispatchEnterFrame(list);
  }
  // Without a core the list's render requests are only taken.
  void dispatchRenderEvents(DisplayList& list) override {
    if (target) target->dispatchRenderEvents(list);
    else list.clearRenderRequests();
  }
  void executeQueuedScripts() override {
    if (target) target->executeQueuedScripts();
  }
  void serviceBackgroundJobs() override {
    if (target) target->serviceBackgroundJobs();
  }
  bool movieHasScripts(ScriptPlayer* movie) override { return target && target->movieHasScripts(movie); }
  void enqueueConstruction(SObject* node) override {
    if (target) target->enqueueConstruction(node);
  }
  void enqueueFrameScripts(SObject* node) override {
    if (target) target->enqueueFrameScripts(node);
  }
  void giveStageSecurityContext(DisplayList* list, SecurityContext* context) override {
    if (target) target->giveStageSecurityContext(list, context);
  }
  void forgetNode(SObject* node) override {
    if (target) target->forgetNode(node);
  }
  void forgetDisplayList(DisplayList* list) override {
    if (target) target->forgetDisplayList(list);
  }
  void suspend() override {
    if (target) target->suspend();
  }
  void resume() override {
    if (target) target->resume();
  }
  void destroy() override {
    if (target) target->destroy();
  }

  bool dispatchKeyboardEvent(DisplayList* list, bool down, int32_t keyCode, int32_t charCode,
                             uint32_t keyLocation, bool* prevented) override {
    return target && target->dispatchKeyboardEvent(list, down, keyCode, charCode, keyLocation, prevented);
  }
  bool dispatchTextEvent(SObject* node, int32_t character) override {
    return target && target->dispatchTextEvent(node, character);
  }
  bool dispatchTextInput(SObject* node, std::string_view utf8) override {
    return target && target->dispatchTextInput(node, utf8);
  }
  bool dispatchStageOrientation(bool changing, const char* before, const char* after) override {
    return target && target->dispatchStageOrientation(changing, before, after);
  }
  void dispatchStageResize() override {
    if (target) target->dispatchStageResize();
  }

  // The core the calls go to (null: none).
  PlayerScriptCore* target = nullptr;
};

}  // namespace player
