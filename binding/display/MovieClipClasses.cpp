/*
 * Gives script its view of a movie clip's timeline: scenes, labels, the frame position, gotos and
 * the functions attached to frames. Queries read the core node's ScriptThread, which counts frames
 * from 0 over the whole timeline, and convert to the numbers script uses. resolveTarget turns a
 * number or label into a timeline frame; navigate then seeks at once through seekAndRun or, while
 * a frame script runs, parks the target for applyPendingGoto. A clip without a timeline reports
 * zero frames and does not move.
 */
#include "binding/display/MovieClipClasses.h"

#include <algorithm>
#include <optional>
#include <string>

#include "library/player/playerAbc/display/DisplayObjects.h"
#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerErrorIds.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/core/UncaughtErrorReport.h"
#include "binding/core/SignatureArguments.h"
#include "player/display/SObject.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/util/SavedFlag.h"
#include "vm/builtins/ArrayClass.h"
#include "vm/builtins/ArrayObject.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/strings/String.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora {

namespace p = abc::player;

namespace {

// The whole text as a decimal integer (an optional minus sign, then
// digits), truncated to int; none for any other text.
std::optional<int32_t> decimalInteger(const std::string& text) {
  // For "-12" the digits start at 1 and the result is -12. A lone "-" leaves the start at 0, where
  // the digit test refuses it; empty text stops at the next line.
  size_t at = text.size() > 1 && text[0] == '-' ? 1 : 0;
  if (at == text.size()) return std::nullopt;
  // Summed as a double so that a long run of digits cannot overflow an int; the narrowing comes
  // once, at the end.
  double value = 0;
  for (; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9') return std::nullopt;
    value = value * 10 + (text[at] - '0');
  }
  return doubleToInt32(text[0] == '-' ? -value : value);
}

}  // namespace

MovieClipObject::MovieClipObject(VTable* ivtable, ScriptObject* prototype)
    : SpriteObject(ivtable, prototype) {}

MovieClipObject::~MovieClipObject() { m_frameScripts.destroy(); }

player::ScriptThread* MovieClipObject::timeline() const {
  return coreObject() ? coreObject()->timeline() : nullptr;
}

// ---- scenes ----

int32_t MovieClipObject::currentSceneIndex() const {
  player::ScriptThread* t = timeline();
  const player::SceneLabelData* table = t ? t->sceneLabels.get() : nullptr;
  if (!table) return 0;
  const auto& scenes = table->scenes;
  const int32_t n = int32_t(scenes.size());
  const int64_t current = t->currentFrame;
  // Needs at least one scene, with the scenes ordered by frameOffset. With offsets 0, 10 and 25,
  // frame 12 gives 1, because 25 is the first later offset beyond it; frame 30 passes the loop and
  // gives the last index, 2.
  if (n == 1 || current < int64_t(scenes[1].frameOffset)) return 0;
  for (int32_t i = 1; i + 1 < n; ++i) {
    if (int64_t(scenes[size_t(i + 1)].frameOffset) > current) return i;
  }
  return n - 1;
}

int32_t MovieClipObject::sceneFirstFrame(int32_t scene) const {
  player::ScriptThread* t = timeline();
  const player::SceneLabelData* table = t ? t->sceneLabels.get() : nullptr;
  return table ? int32_t(table->scenes[size_t(scene)].frameOffset) : 0;
}

// With a scene table the name, length and labels come from the chosen entry, whose index is not
// checked here. Without one the whole timeline passes as a single scene with an empty name, and
// the index is ignored.
ScriptObject* MovieClipObject::makeScene(int32_t scene) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  AvmCore* c = core();
  player::ScriptThread* t = timeline();
  const player::SceneLabelData* table = t ? t->sceneLabels.get() : nullptr;
  String* name = c->emptyString();
  ArrayObject* labels = nullptr;
  int32_t frames = t ? t->frameCount : 0;
  if (table) {
    const player::SceneLabelData::Scene& s = table->scenes[size_t(scene)];
    name = c->internString(c->newStringFromUtf8Z(s.name.c_str()));
    frames = s.frameCount;
    labels = top->arrayClass()->newArray();
    ClassClosure* labelClass = top->getClassById(p::cls::FrameLabel);
    const int64_t first = s.frameOffset, end = first + s.frameCount;
    uint32_t count = 0;
    for (const player::SceneLabelData::Label& label : table->labels) {
      // The span is half-open: a scene at offset 10 with 5 frames takes labels on 10 to 14 and
      // leaves out 15. Skipped labels do not advance count, so the array has no gaps.
      if (int64_t(label.frame) < first || int64_t(label.frame) >= end) continue;
      String* text = c->internString(c->newStringFromUtf8Z(label.name.c_str()));
      ScriptObject* made = top->constructWithSignature(
          labelClass, text, timelineFrameToScene(int32_t(first), int32_t(label.frame)));
      labels->setUintProperty(count++, made->asAtom());
    }
  } else {
    labels = scanLabels();
  }
  return top->constructWithSignature(top->getClassById(p::cls::Scene), name, AtomArgument{labels->asAtom()},
                                     frames);
}

ArrayObject* MovieClipObject::scanLabels() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  AvmCore* c = core();
  ArrayObject* labels = top->arrayClass()->newArray();
  player::ScriptThread* t = timeline();
  if (!t) return labels;
  ClassClosure* labelClass = top->getClassById(p::cls::FrameLabel);
  uint32_t count = 0;
  t->visitFrameLabels([&](int32_t frame, const char* text) {
    String* name = c->internString(c->newStringFromUtf8Z(text));
    // The visitor reports frames from 0 and script counts from 1, so a label on frame 0 is given
    // as 1.
    labels->setUintProperty(count++, top->constructWithSignature(labelClass, name, frame + 1)->asAtom());
    return true;
  });
  return labels;
}

ScriptObject* MovieClipObject::currentScene() { return makeScene(currentSceneIndex()); }

ArrayObject* MovieClipObject::scenes() {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  ArrayObject* list = top->arrayClass()->newArray();
  player::ScriptThread* t = timeline();
  const player::SceneLabelData* table = t ? t->sceneLabels.get() : nullptr;
  // Without a table the clip still reports one scene, so the list is not empty even when there is
  // no timeline.
  const int32_t n = table ? int32_t(table->scenes.size()) : 1;
  for (int32_t i = 0; i < n; ++i) list->setUintProperty(uint32_t(i), makeScene(i)->asAtom());
  return list;
}

// ---- frame and label queries ----

int32_t MovieClipObject::totalFrames() {
  player::ScriptThread* t = timeline();
  return t ? t->frameCount : 0;
}

int32_t MovieClipObject::framesLoaded() {
  player::ScriptThread* t = timeline();
  if (!t) return 0;
  // When isOwnTimeline is false the frames count as loaded in full. Otherwise lastLoadedFrame is
  // an index and one more is the count: 4 gives 5, limited to 0 through frameCount.
  if (!t->isOwnTimeline()) return t->frameCount;
  const int64_t loaded = int64_t(t->movie()->lastLoadedFrame) + 1;
  return int32_t(std::clamp<int64_t>(loaded, 0, t->frameCount));
}

int32_t MovieClipObject::currentFrame() {
  player::ScriptThread* t = timeline();
  return t ? timelineFrameToScene(sceneFirstFrame(currentSceneIndex()), t->currentFrame) : 0;
}

String* MovieClipObject::currentLabel() {
  player::ScriptThread* t = timeline();
  if (!t) return nullptr;
  AvmCore* c = core();
  if (const player::SceneLabelData* table = t->sceneLabels.get()) {
    const std::string* found = nullptr;
    for (const player::SceneLabelData::Label& label : table->labels) {
      // There is no early exit: the last entry in table order at or before the current frame wins.
      // With labels on 0, 5 and 9 in that order, frame 7 answers with the one on 5.
      if (int64_t(label.frame) <= int64_t(t->currentFrame)) found = &label.name;
    }
    return found ? c->internString(c->newStringFromUtf8Z(found->c_str())) : nullptr;
  }
  return t->labelText ? c->internString(c->newStringFromUtf8Z(t->labelText)) : nullptr;
}

String* MovieClipObject::currentFrameLabel() {
  player::ScriptThread* t = timeline();
  if (!t) return nullptr;
  const char* found = nullptr;
  t->visitFrameLabels([&](int32_t frame, const char* text) {
    // Relies on an ascending visit, since a later frame ends the search. Of two labels on the
    // current frame the first visited answers, because finding it ends the visit too.
    if (frame > t->currentFrame) return false;
    if (frame == t->currentFrame) found = text;
    return !found;
  });
  AvmCore* c = core();
  return found ? c->internString(c->newStringFromUtf8Z(found)) : nullptr;
}

// ---- navigation ----

int32_t MovieClipObject::resolveTarget(Atom frame, String* sceneName) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  AvmCore* c = core();
  player::ScriptThread* t = timeline();
  const player::SceneLabelData* table = t ? t->sceneLabels.get() : nullptr;
  // -1 stands for no scene table; numbers then count from the start of the timeline.
  int32_t scene = table ? currentSceneIndex() : -1;
  if (sceneName) {
    if (!table) top->throwArgumentErrorString(kSceneFoundError, sceneName);
    const std::string wanted = toUtf8String(sceneName);
    const auto& scenes = table->scenes;
    const auto found =
        std::find_if(scenes.begin(), scenes.end(), [&](const auto& s) { return s.name == wanted; });
    if (found == scenes.end()) top->throwArgumentErrorString(kSceneFoundError, sceneName);
    scene = int32_t(found - scenes.begin());
  }
  const int32_t first = scene >= 0 ? sceneFirstFrame(scene) : 0;
  if (atomIsInteger(frame)) return sceneFrameToTimeline(first, atomToInt32(frame));
  String* text = atomToString(c, frame);
  const std::string label = toUtf8String(text);
  // Digits in a string are taken as a frame number before labels are tried, so a label named "12"
  // cannot be reached by name. The number 2.5 becomes "2.5", which is no decimal integer and is
  // looked up as a label.
  if (const std::optional<int32_t> number = decimalInteger(label))
    return sceneFrameToTimeline(first, *number);
  if (!t) return -1;
  if (!table) return t->findLabelFrame(label.c_str(), first, true);
  const player::SceneLabelData::Scene& chosen = table->scenes[size_t(scene)];
  const int64_t end = int64_t(chosen.frameOffset) + chosen.frameCount;
  for (const player::SceneLabelData::Label& entry : table->labels) {
    // The search stays within the chosen scene: a label of that name in another scene is passed
    // over, and the call ends in the error below, which names the label and the scene.
    if (int64_t(entry.frame) >= first && int64_t(entry.frame) < end && entry.name == label)
      return int32_t(entry.frame);
  }
  String* name = c->internString(c->newStringFromUtf8Z(chosen.name.c_str()));
  top->throwErrorOfClass(ErrorClass::kArgumentError, kFrameLabelFoundSceneError, text, name);
}

void MovieClipObject::seekAndRun(int32_t target, bool playAfter) {
  player::ScriptThread* t = timeline();
  if (!t) return;
  // The seek leaves the timeline stopped, so play has to come after it.
  t->gotoFrameAndStop(target);
  if (playAfter) t->play(true);
  // The frame the seek entered offers its script to the next pass.
  if (hasFrameScriptForCurrentFrame()) playerCore()->enqueueFrameScripts(coreObject());
  // Movies of version 10 or later run the queue before the goto returns; for lower versions the
  // script queued above waits for a later pass.
  if (t->movie() && t->movie()->version >= 10) playerCore()->executeQueuedScripts();
}

void MovieClipObject::navigate(int32_t target, bool playAfter) {
  if (!timeline()) return;
  // A goto from inside a frame script is just noted, and a second one replaces the first. The
  // timeline has not moved meanwhile, so calling nextFrame twice on frame 4 notes frame 5 both
  // times.
  if (m_inFrameScript) {
    // Raised to at least 0, because -1 in m_pendingFrame means that nothing is pending.
    m_pendingFrame = std::max(target, 0);
    m_pendingPlay = playAfter;
    return;
  }
  seekAndRun(target, playAfter);
}

void MovieClipObject::play() {
  if (player::ScriptThread* t = timeline()) t->play(true);
}

void MovieClipObject::stop() {
  if (player::ScriptThread* t = timeline()) t->stopPlaying();
}

void MovieClipObject::nextFrame() {
  if (player::ScriptThread* t = timeline()) navigate(t->currentFrame + 1, false);
}

void MovieClipObject::prevFrame() {
  if (player::ScriptThread* t = timeline()) navigate(t->currentFrame - 1, false);
}

void MovieClipObject::nextScene() {
  player::ScriptThread* t = timeline();
  if (!t) return;
  const player::SceneLabelData* table = t->sceneLabels.get();
  const int32_t last = table ? int32_t(table->scenes.size()) - 1 : 0;
  // On the last scene the clamp keeps the index, so that scene starts over; without a table the
  // clip returns to frame 0.
  navigate(table ? sceneFirstFrame(std::min(currentSceneIndex() + 1, last)) : 0, true);
}

void MovieClipObject::prevScene() {
  player::ScriptThread* t = timeline();
  if (!t) return;
  navigate(t->sceneLabels ? sceneFirstFrame(std::max(currentSceneIndex() - 1, 0)) : 0, true);
}

void MovieClipObject::gotoAndPlay(Atom frame, String* scene) { navigate(resolveTarget(frame, scene), true); }

void MovieClipObject::gotoAndStop(Atom frame, String* scene) { navigate(resolveTarget(frame, scene), false); }

// ---- frame scripts ----

void MovieClipObject::addFrameScript(const Atom* args, uint32_t count) {
  auto* top = static_cast<PlayerToplevel*>(toplevel());
  AvmCore* c = core();
  // Arguments come in pairs of frame and function. Three arguments raise the error with 3 as the
  // count and 4 as the expected number.
  if (count < 2 || count % 2 != 0) {
    top->throwErrorOfClass(ErrorClass::kArgumentError, kArgumentCountError,
                           c->newStringFromUtf8Z(std::to_string(count).c_str()),
                           c->newStringFromUtf8Z(std::to_string(count + 1).c_str()));
  }
  if (!m_frameScripts.pairs()) atomHashtableInit(m_frameScripts, gc(), 2);
  for (uint32_t i = 0; i < count; i += 2) {
    // Keys are timeline frames counted from 0, matching the currentFrame value that
    // hasFrameScriptForCurrentFrame looks up.
    const Atom key = c->intToAtom(atomToInt32(args[i]));
    // A frame beyond the integer atoms' range can never be entered.
    if (atomIsInteger(key)) atomHashtableAdd(m_frameScripts, key, args[i + 1]);
  }
  // The clip may already stand on a frame that just got a script, and no seek will queue it, so it
  // is queued here.
  if (hasFrameScriptForCurrentFrame()) playerCore()->enqueueFrameScripts(coreObject());
}

bool MovieClipObject::hasFrameScript(int32_t frame) {
  if (!m_frameScripts.pairs() || frame < 0) return false;
  const Atom value = atomHashtableGet(m_frameScripts, core()->intToAtom(frame));
  return atomIsObject(value) && !atomIsNull(value);
}

bool MovieClipObject::hasFrameScriptForCurrentFrame() {
  player::ScriptThread* t = timeline();
  return t && hasFrameScript(t->currentFrame);
}

void MovieClipObject::runFrameScript(int32_t frame) {
  if (!m_frameScripts.pairs() || frame < 0) return;
  // Set before the script starts so that navigate defers its gotos; a seek in the middle would
  // move the timeline under the running script.
  const player::SavedFlag running(m_inFrameScript, true);
  const Atom value = atomHashtableGet(m_frameScripts, core()->intToAtom(frame));
  if (!atomIsObject(value) || atomIsNull(value)) return;
  auto* script = static_cast<ScriptObject*>(atomPtr(value));
  PlayerAvmCore* c = playerCore();
  runProtected(
      c,
      [&] {
        auto* context = static_cast<PlayerCodeContext*>(script->functionCodeContext());
        // Declared outside the if so that the function's code context stays entered until the call
        // has returned.
        std::optional<CodeContextScope> scope;
        if (context) scope.emplace(c, context);
        // Holds the receiver, the global object; the argument count passed with it is 0.
        Atom argv[1] = {toplevel()->global()->asAtom()};
        script->call(0, argv);
      },
      [&](Exception* exception) {
        // The clip is stopped before the error is reported, so it does not play on past the
        // failing frame.
        stop();
        // The terminal timeout ends the pass that ran the script.
        if (!exception->catchable()) c->endQueuedScriptsPass();
        reportUncaughtScriptError(c, exception, creationSecurityContext(),
                                  static_cast<PlayerToplevel*>(toplevel()));
      });
}

void MovieClipObject::applyPendingGoto() {
  if (m_pendingFrame == -1) return;
  const int32_t target = m_pendingFrame;
  // Cleared before the seek, because seekAndRun may run queued scripts; a goto noted by one of
  // them would be lost if the clearing came afterwards.
  m_pendingFrame = -1;
  seekAndRun(target, m_pendingPlay);
}

// ---- classic flags ----

AotBool MovieClipObject::enabled() { return readClassicFlag(this, ClassicFlag::kEnabled, true); }

void MovieClipObject::setEnabled(AotBool value) { writeClassicFlag(this, ClassicFlag::kEnabled, value); }

// The defaults differ: with no flag stored, enabled reads true and trackAsMenu reads false.
AotBool MovieClipObject::trackAsMenu() { return readClassicFlag(this, ClassicFlag::kTrackAsMenu, false); }

void MovieClipObject::setTrackAsMenu(AotBool value) {
  writeClassicFlag(this, ClassicFlag::kTrackAsMenu, value);
}

// ---- the class object ----

ScriptObject* MovieClipClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ScriptObject::createSized<MovieClipObject>(ivtable, ivtable, prototype);
}

}  // namespace velmora
