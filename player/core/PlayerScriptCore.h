// PlayerScriptCore: the seam over the virtual machine's player core: the
// frame's script work and the input's script events.
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

#include <cstdint>
#include <string_view>

namespace player {

class ScriptPlayer;
class SecurityContext;
class DisplayList;
class SObject;

// The virtual machine's player core: the frame's script work and the
// input's script events (the view's input reaches them here).
class PlayerScriptCore {
 public:
  virtual ~PlayerScriptCore() = default;
  virtual bool exists() { return false; }
  virtual bool shuttingDown() { return false; }
  virtual bool hasSampler() { return false; }
  virtual void enterSampleFrame(const char* /*label*/) {}
  virtual void leaveSampleFrame() {}
  virtual void dispatchEnterFrame(DisplayList*) {}
  virtual void executeQueuedScripts() {}
  // The frame's timelines: the movie's script has run (its document's
  // object can be made), a node waits for its script object, a node's
  // frame script is offered to the queued-scripts pass.
  virtual bool movieHasScripts(ScriptPlayer*) { return false; }
  virtual void enqueueConstruction(SObject*) {}
  virtual void enqueueFrameScripts(SObject*) {}
  // Finishes the background jobs whose results are ready (the shader
  // jobs), on the main thread, once per frame pass.
  virtual void serviceBackgroundJobs() {}
  // The stage's "render" event for the list's pending requests (the list
  // has at least one); the requests are taken.
  virtual void dispatchRenderEvents(DisplayList&) {}
  // The root movie's security context, settled: the stage's script object
  // on the list (if any) takes it.
  virtual void giveStageSecurityContext(DisplayList*, SecurityContext*) {}
  // A node the program destroys: the script object bound to it, which
  // script may still hold, lets go of it.
  virtual void forgetNode(SObject*) {}
  // A further window's list goes: the objects registered for its frame
  // events, off the stage now, hear them as every object off a stage does.
  virtual void forgetDisplayList(DisplayList*) {}
  // The notices of a hold of the whole player and of its release.
  virtual void suspend() {}
  virtual void resume() {}
  virtual void destroy() {}

  // ---- the input's script events ----
  // A KeyboardEvent "keyDown" (cancelable) or "keyUp" to the script object
  // of the list's focus object, else the stage's, as the user's action;
  // the update a listener asked for is drawn on the list after it.
  // *prevented tells whether a listener prevented its default. Whether it
  // went out.
  virtual bool dispatchKeyboardEvent(DisplayList*, bool /*down*/, int32_t /*keyCode*/, int32_t /*charCode*/,
                                     uint32_t /*keyLocation*/, bool* /*prevented*/) {
    return false;
  }
  // The node's script object inserts one character (the input method's
  // insertText, with its "textInput" event); whether it has one.
  virtual bool dispatchTextEvent(SObject*, int32_t /*character*/) { return false; }
  // A cancelable "textInput" event with the text to the node's script
  // object; whether it was prevented (false without one).
  virtual bool dispatchTextInput(SObject*, std::string_view /*utf8*/) { return false; }
  // The stage's "orientationChanging" (cancelable) or "orientationChange"
  // with the orientation names before and after; whether a listener
  // prevented a cancelable one.
  virtual bool dispatchStageOrientation(bool /*changing*/, const char* /*before*/, const char* /*after*/) {
    return false;
  }
  // The stage's "resize", once the window's stage size changed.
  virtual void dispatchStageResize() {}
};

}  // namespace player
