// MovieClipObject, the native half of MovieClip: script control of the
// clip's timeline (the node's ScriptThread), the frame, label and scene
// queries with their Scene and FrameLabel objects, the frame scripts that
// addFrameScript registers and the deferred goto of a running one, and the
// classic flags enabled and trackAsMenu.
//
// Frames: the timeline counts them from 0 over all scenes, scripts from 1
// within the current scene (sceneFrameToTimeline, timelineFrameToScene).
// Targets are not range-checked: the timeline's seek stops at what it can
// reach, and nothing here indexes past the scene and label tables.
//
// Invariants: a refused navigation changes nothing (no seek, no pending
// request); while one of the clip's frame scripts runs, navigation only
// records the last request, which applyPendingGoto carries out once the
// script returned or threw; inFrameScript is set for exactly the length of
// one runFrameScript.
#pragma once

#include <cstdint>
#include <string>

#include "binding/display/SpriteClasses.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/display/InteractiveObject.h"
#include "library/player/playerAbc/display/NativeMenus.h"
#include "library/player/playerAbc/events/MouseEvents.h"
#include "vm/core/objects/AtomHashtable.h"

namespace player {
class ScriptThread;
}  // namespace player

namespace velmora {

class ArrayObject;

class MovieClipObject : public SpriteObject {
 public:
  static constexpr uint32_t kClassId = velmora::abc::player::cls::MovieClip;

  MovieClipObject(VTable* ivtable, ScriptObject* prototype);
  ~MovieClipObject() override;

  // ---- the natives ----
  void play();
  void stop();
  int32_t totalFrames();
  // The root timeline's loaded frames (capped at totalFrames), else totalFrames.
  int32_t framesLoaded();
  int32_t currentFrame();
  ScriptObject* currentScene();
  ArrayObject* scenes();
  String* currentLabel();
  String* currentFrameLabel();
  void nextFrame();
  void prevFrame();
  void nextScene();
  void prevScene();
  // ArgumentError #2108 for an unknown scene, #2109 for a label missing
  // from the chosen scene (with a scene table).
  void gotoAndPlay(Atom frame, String* scene);
  void gotoAndStop(Atom frame, String* scene);
  // Pairs of a 0-based frame and a value; ArgumentError #2001 for an odd
  // count or fewer than 2.
  void addFrameScript(const Atom* args, uint32_t count);
  AotBool enabled();
  void setEnabled(AotBool value);
  AotBool trackAsMenu();
  void setTrackAsMenu(AotBool value);

  // ---- the frame-script operations ----
  bool hasFrameScriptForCurrentFrame() override;
  bool hasFrameScript(int32_t frame) override;
  // Calls the frame's value with the global object as receiver; an error
  // stops the clip and is reported, never passed on.
  void runFrameScript(int32_t frame) override;
  void applyPendingGoto() override;

  bool inFrameScript() const { return m_inFrameScript; }
  int32_t pendingFrame() const { return m_pendingFrame; }

  // A scene's 1-based frame to the timeline's 0-based index and back.
  static int32_t sceneFrameToTimeline(int32_t sceneFirstFrame, int32_t frame) {
    return sceneFirstFrame + frame - 1;
  }
  static int32_t timelineFrameToScene(int32_t sceneFirstFrame, int32_t index) {
    return index + 1 - sceneFirstFrame;
  }

 private:
  player::ScriptThread* timeline() const;
  // The index of the current scene (0 without a scene table) and the
  // first frame of a scene (0 without a table).
  int32_t currentSceneIndex() const;
  int32_t sceneFirstFrame(int32_t scene) const;
  // The target frame of gotoAndPlay or gotoAndStop; throws before any change.
  int32_t resolveTarget(Atom frame, String* scene);
  // The navigation itself: recorded while a frame script runs, else the
  // seek, play when asked, and for version 10 and later the queued-scripts
  // pass.
  void navigate(int32_t target, bool playAfter);
  // Seeks, plays when asked, queues the frame's script and, for version 10
  // and later, runs the queued-scripts pass.
  void seekAndRun(int32_t target, bool playAfter);
  // Scene i as a new Scene object.
  ScriptObject* makeScene(int32_t scene);
  // The implicit scene's labels from the timeline's tags.
  ArrayObject* scanLabels();

  AtomHashtable m_frameScripts;  // frame index (int atom) to value; no array until the first call
  int32_t m_pendingFrame = -1;
  bool m_pendingPlay = false;
  bool m_inFrameScript = false;
};

class MovieClipClass : public InteractiveObjectClassBase {
 public:
  explicit MovieClipClass(VTable* cvtable) : InteractiveObjectClassBase(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
