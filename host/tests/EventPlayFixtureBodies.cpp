// The bodies of the fixture block "eventplayfixtures". Every heard event
// becomes one line of the document's String "log" (its event log):
//   EventDocument  "<who> <phase>" for each "ping" listener call, who being
//                  stage, document or child; the document's bubble listener
//                  adds the event's toString as a line of its own; "again
//                  <who> first|clone" for the event dispatched twice;
//                  "timer <currentCount>" for each tick of its Timer;
//                  "<type> <keyCode> <charCode> <Keyboard.isAccessible()>"
//                  for each key event the stage hears (after keyDown the
//                  listener calls updateAfterEvent); "menuItemSelect
//                  <owner> <mouse target>" (their names) for its menu item;
//                  "uncaughtError <phase> <the target is its loaderInfo>
//                  <the error as a String>" for each uncaught error its
//                  loaderInfo's uncaughtErrorEvents hear; "resize
//                  <stageWidth> <stageHeight>" for each "resize" the
//                  stage's listener hears, the size read in the listener.
//                  Its frame listener adds one bar a frame to a Shape: bar
//                  n (from 0) is a 20 x 40 rectangle at (10 + 30 n, 20), red,
//                  green and blue in turn.
//   NestDocument   "construct <class>" from each constructor once its
//                  base constructor returned, "<name> frame <n>" from each
//                  frame script (the document's name is "document"),
//                  "added <name>" for each "added" event the document
//                  hears.
//   TreeDocument   "<type> <target> <currentTarget>" for each event its
//                  onHeard hears, the objects named "document", "stage" or
//                  by their names.
//   LoadDocument   "<type>" for each event its LoaderInfo brings it.
#include <string>

#include "host/tests/eventplayfixturesAbc.h"
#include "host/tests/DocumentLog.h"
#include "library/player/playerAbc/display/DisplayObjects.h"
#include "library/player/playerAbc/events/Event.h"
#include "library/player/playerAbc/events/TextEvents.h"
#include "library/player/playerAbc/system/Intervals.h"
#include "library/player/playerAbc/system/Security.h"
#include "library/player/playerAbc/ui/ContextMenus.h"
#include "library/player/playerAbc/ui/Keyboard.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/core/PlayerToplevel.h"
#include "binding/display/MovieClipClasses.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::eventplayfixtures {
namespace {

namespace pl = abc::player;

// Indexed by the bar number modulo 3, so the colours repeat: bar 4 takes entry 1, the green one.
constexpr uint32_t kBarColors[3] = {0xCC0000, 0x00AA00, 0x0000CC};

using ::player::test::logLine;
using ::player::test::textOf;
using ::player::test::topOf;

// Adds a method of self, looked up by its name, as a listener on target. The closure is bound to
// self, so the handler logs to self even when another object, such as the stage or a timer,
// dispatches the event. With capture left false the handler hears the target and bubble phases;
// the capture phase needs a second call with capture set to true.
void listen(PlayerToplevel* top, Atom target, const char* type, ScriptObject* self, const char* method,
            bool capture = false) {
  top->callMethodWithSignature(target, "addEventListener", type, methodClosureByName(self, method), capture);
}

// The document of a clip's movie: its root.
ScriptObject* documentOf(ScriptObject* clip) {
  // root is read through the public property like any script would do it, so the answer depends on
  // where the clip is at the moment of the call. A clip outside a display list has a null root.
  const Atom root = topOf(clip)->getPublicProperty(clip->asAtom(), "root");
  // Null is tested apart from atomIsObject because the null object atom has the object tag too.
  // Callers must handle the nullptr: a clip that has no root yet has no log to write to.
  return atomIsObject(root) && !atomIsNull(root) ? static_cast<ScriptObject*>(atomPtr(root)) : nullptr;
}

// A clip's frame script for frames 1 and 2 (indexes 0 and 1).
void registerFrameScripts(ScriptObject* clip) {
  // One closure serves both frames. The script reads currentFrame when it runs, which is how the
  // log tells frame 1 from frame 2.
  const Atom script = methodClosureByName(clip, "frameScript")->asAtom();
  // addFrameScript takes alternating frame index and function. The indexes count from 0 while
  // currentFrame counts from 1, so the pair with index 1 logs "frame 2".
  const Atom frameScripts[] = {clip->core()->intToAtom(0), script, clip->core()->intToAtom(1), script};
  // The 4 counts atoms, not pairs, and must follow the length of the array. The cast is unchecked,
  // so the clip passed in has to be an instance of a MovieClip class.
  static_cast<MovieClipObject*>(clip)->addFrameScript(frameScripts, 4);
}

// Shared by the frame scripts of the nested clips: it reads the clip's name and current frame but
// writes to the document's log, so the lines of all clips stand in one sequence. For a clip named
// "outer" on its second frame the line is "outer frame 2". Without a document the line is dropped.
void logFrame(ScriptObject* clip, ScriptObject* document) {
  if (!document) return;
  PlayerToplevel* top = topOf(clip);
  const Atom name = top->getPublicProperty(clip->asAtom(), "name");
  const Atom frame = top->getPublicProperty(clip->asAtom(), "currentFrame");
  logLine(document, textOf(clip->core(), name) + " frame " + textOf(clip->core(), frame));
}

}  // namespace

// ---- EventDocument ----

Atom Methods::EventDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  // The base constructor runs before anything else touches the object, since the properties and
  // display list calls below need a constructed sprite. The count of 1 covers the receiver alone,
  // so no arguments are passed up.
  aotConstructSuper(env, argv, 1);
  PlayerToplevel* top = topOf(self);
  const Atom document = self->asAtom();
  // Set before the first listener is registered, so no handler can run while the document has no
  // log.
  top->setPublicProperty(document, "log", self->core()->emptyString()->asAtom());
  // sandboxType is a static property, so it is read from the class object and not from an
  // instance. The value is kept on the document, where it can be read after construction.
  const Atom security = top->getClassById(pl::cls::Security)->asAtom();
  top->setPublicProperty(document, "sandbox", top->getPublicProperty(security, "sandboxType"));

  ScriptObject* child = top->constructWithSignature(top->getClassById(pl::cls::Sprite));
  top->callMethodWithSignature(document, "addChild", child);
  top->setPublicProperty(document, "child", child->asAtom());
  // The document must already be on the stage when it is constructed, because the loop below
  // registers listeners on the stage itself.
  const Atom stage = top->getPublicProperty(document, "stage");
  // Each target gets the same handler twice, once for capture and once for target and bubble. A
  // ping sent to the child therefore logs "stage 1", "document 1", "child 2", "document 3" with
  // its toString line, and "stage 3". The child's capture listener stays silent, as the child is
  // the target and not an ancestor of it.
  for (const Atom target : {stage, document, child->asAtom()}) {
    listen(top, target, "ping", self, "onPing", true);
    listen(top, target, "ping", self, "onPing");
  }

  // The bars go into a Shape of their own, and onEnterFrame finds it again through the "bars"
  // property.
  ScriptObject* bars = top->constructWithSignature(top->getClassById(pl::cls::Shape));
  top->callMethodWithSignature(document, "addChild", bars);
  top->setPublicProperty(document, "bars", bars->asAtom());
  listen(top, document, "enterFrame", self, "onEnterFrame");

  ScriptObject* box = top->constructWithSignature(top->getClassById(pl::cls::Sprite));
  // Fixed names replace the generated instance names, so that handlers which log an object by its
  // name give the same text in every run.
  top->setPublicProperty(box->asAtom(), "name", self->core()->internLatin1("box")->asAtom());
  top->callMethodWithSignature(document, "addChild", box);
  ScriptObject* dot = top->constructWithSignature(top->getClassById(pl::cls::Shape));
  top->setPublicProperty(dot->asAtom(), "name", self->core()->internLatin1("dot")->asAtom());
  // dot lies inside box and not directly in the document, which gives a tree two levels deep: an
  // event that bubbles from dot passes box before it reaches the document.
  top->callMethodWithSignature(box->asAtom(), "addChild", dot);
  top->setPublicProperty(document, "box", box->asAtom());
  top->setPublicProperty(document, "dot", dot->asAtom());
  return kAtomUndefined;
}

// Tells its listeners apart by currentTarget, the object whose listener is being called. The
// event's target would be the child in every phase and could not do that.
void Methods::EventDocument_onPing(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom document = self->asAtom();
  const Atom current = top->getPublicProperty(event, "currentTarget");
  // Atoms of objects compare by identity, so these tests ask whether it is the very same object.
  // child and stage are read anew on each call.
  const char* who = current == document                                    ? "document"
                    : current == top->getPublicProperty(document, "child") ? "child"
                    : current == top->getPublicProperty(document, "stage") ? "stage"
                                                                           : "other";
  const std::string phase = textOf(self->core(), top->getPublicProperty(event, "eventPhase"));
  logLine(self, std::string(who) + " " + phase);
  // Phase 3 is bubbling. The toString line is limited to one object and one phase so that a ping
  // adds it once and not once for each listener.
  if (current == document && phase == "3")
    logLine(self, textOf(self->core(), top->callMethodWithSignature(event, "toString")));
}

// Hears the two dispatches made by twice. The identity test against "first" decides the last word:
// the event object that twice built is "first", and any other object is a clone made by the
// redispatch.
void Methods::EventDocument_onAgain(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom document = self->asAtom();
  const Atom target = top->getPublicProperty(event, "target");
  const bool first = event == top->getPublicProperty(document, "first");
  // The clone exists only inside the dispatch, so it is stored here to be compared with the first
  // event afterwards.
  if (!first) top->setPublicProperty(document, "second", event);
  logLine(self, std::string("again ") + (target == document ? "document" : "child") +
                    (first ? " first" : " clone"));
}

void Methods::EventDocument_onEnterFrame(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom document = self->asAtom();
  // The counter is both the bar's number and the count of frames heard. It is raised before
  // drawing, so the first event draws bar 0 at x 10 and leaves 1, and the fifth draws bar 4 at x
  // 130 and leaves 5.
  const int32_t bar = atomToInt32(top->getPublicProperty(document, "frames"));
  top->setPublicProperty(document, "frames", self->core()->intToAtom(bar + 1));
  const Atom graphics = top->getPublicProperty(top->getPublicProperty(document, "bars"), "graphics");
  // There is no clear call, so the earlier bars stay and the picture after n frames shows n bars
  // side by side. Each bar is 20 wide on a step of 30, which leaves a gap of 10.
  top->callMethodWithSignature(graphics, "beginFill", kBarColors[bar % 3]);
  top->callMethodWithSignature(graphics, "drawRect", 10.0 + 30.0 * bar, 20.0, 20.0, 40.0);
  top->callMethodWithSignature(graphics, "endFill");
}

// The event's target is the Timer itself, so its count can be read without the document's "timer"
// property. With a repeatCount of 3 the log gets "timer 1", "timer 2" and "timer 3".
void Methods::EventDocument_onTimer(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom timer = top->getPublicProperty(event, "target");
  logLine(self, "timer " + textOf(self->core(), top->getPublicProperty(timer, "currentCount")));
}

// Sends a bubbling event that cannot be cancelled from the child, which drives onPing through all
// three phases. The result is that of dispatchEvent, which reports whether the default was left
// unprevented.
AotBool Methods::EventDocument_ping(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  ScriptObject* ping = top->constructWithSignature(top->getClassById(pl::cls::Event), "ping", true, false);
  const Atom child = top->getPublicProperty(self->asAtom(), "child");
  return atomToBoolean(top->callMethodWithSignature(child, "dispatchEvent", ping));
}

// Dispatches one event object twice. The first dispatch gives it a target; an event that already
// has one is cloned by the next dispatchEvent. The log reads "again child first" and then "again
// document clone".
void Methods::EventDocument_twice(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom document = self->asAtom();
  const Atom child = top->getPublicProperty(document, "child");
  // The event does not bubble. If it did, the document's listener would also hear the dispatch on
  // the child and log a third line.
  ScriptObject* first = top->constructWithSignature(top->getClassById(pl::cls::Event), "again", false, false);
  // Stored before the dispatches, because onAgain compares the event it receives with this
  // property.
  top->setPublicProperty(document, "first", first->asAtom());
  listen(top, child, "again", self, "onAgain");
  listen(top, document, "again", self, "onAgain");
  top->callMethodWithSignature(child, "dispatchEvent", first);
  top->callMethodWithSignature(document, "dispatchEvent", first);
  // Read after the second dispatch to show which target the first event object kept. As the clone
  // carries the second dispatch, this is still the child.
  top->setPublicProperty(document, "firstTargetAfter", top->getPublicProperty(first->asAtom(), "target"));
}

// Dispatches an ErrorEvent for which this class registers no listener. Flash reports such an event
// as an unhandled error instead of dropping it silently. It does not bubble, so a listener on the
// stage would not count as handling it.
AotBool Methods::EventDocument_lostError(MethodEnv* env, ScriptObject* self, String* text) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  ScriptObject* error =
      top->constructWithSignature(top->getClassById(pl::cls::ErrorEvent), "error", false, false, text, 7);
  return atomToBoolean(top->callMethodWithSignature(self->asAtom(), "dispatchEvent", error));
}

// The delay is in milliseconds, and a repeatCount of 0 lets the timer run until it is stopped. The
// timer is kept in a property so that it can be reached after this call, and a second call
// replaces that reference without stopping the earlier timer.
void Methods::EventDocument_startTimer(MethodEnv* env, ScriptObject* self, double delay,
                                       int32_t repeatCount) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  ScriptObject* timer = top->constructWithSignature(top->getClassById(pl::cls::Timer), delay, repeatCount);
  top->setPublicProperty(self->asAtom(), "timer", timer->asAtom());
  listen(top, timer->asAtom(), "timer", self, "onTimer");
  top->callMethodWithSignature(timer->asAtom(), "start");
}

// The listeners go on the stage because key events bubble up to it whichever object has the focus.
// One handler serves both types and tells them apart by the event's type.
void Methods::EventDocument_listenForKeys(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom stage = top->getPublicProperty(self->asAtom(), "stage");
  listen(top, stage, "keyDown", self, "onKey");
  listen(top, stage, "keyUp", self, "onKey");
}

void Methods::EventDocument_onKey(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  AvmCore* core = self->core();
  const std::string type = textOf(core, top->getPublicProperty(event, "type"));
  const Atom keyboard = top->getClassById(pl::cls::Keyboard)->asAtom();
  // keyCode names the key and charCode the character, so pressing an unshifted A logs "keyDown 65
  // 97" followed by true or false. isAccessible is static and is called on the class object.
  logLine(self, type + " " + textOf(core, top->getPublicProperty(event, "keyCode")) + " " +
                    textOf(core, top->getPublicProperty(event, "charCode")) + " " +
                    textOf(core, top->callMethodWithSignature(keyboard, "isAccessible")));
  // Called after the line is logged and only for keyDown, so a keyUp shows the behaviour without
  // the request to redraw at once.
  if (type == "keyDown") top->callMethodWithSignature(event, "updateAfterEvent");
}

// Builds the item and attaches the listener, then hands the item back. Nothing here puts it into a
// menu; that is left to the caller.
Atom Methods::EventDocument_menuItem(MethodEnv* env, ScriptObject* self, String* caption) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  ScriptObject* item = top->constructWithSignature(top->getClassById(pl::cls::ContextMenuItem), caption);
  listen(top, item->asAtom(), "menuItemSelect", self, "onMenuItem");
  return item->asAtom();
}

void Methods::EventDocument_onMenuItem(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  AvmCore* core = self->core();
  auto nameOf = [&](const char* property) {
    const Atom object = top->getPublicProperty(event, property);
    // Either object may be missing from the event, and the name of null cannot be read, so the
    // word "null" stands in its place and the line keeps its three fields.
    return atomIsNullOrUndefined(object) ? std::string("null")
                                         : textOf(core, top->getPublicProperty(object, "name"));
  };
  logLine(self, "menuItemSelect " + nameOf("contextMenuOwner") + " " + nameOf("mouseTarget"));
}

// The flag is stored before the listener is added, so that the first uncaught error already finds
// the choice made by the caller.
void Methods::EventDocument_listenForUncaught(MethodEnv* env, ScriptObject* self, AotBool prevent) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  top->setPublicProperty(self->asAtom(), "preventUncaught", prevent ? kTrueAtom : kFalseAtom);
  const Atom info = top->getPublicProperty(self->asAtom(), "loaderInfo");
  listen(top, top->getPublicProperty(info, "uncaughtErrorEvents"), "uncaughtError", self, "onUncaught");
}

void Methods::EventDocument_onUncaught(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  AvmCore* core = self->core();
  const Atom document = self->asAtom();
  const Atom error = top->getPublicProperty(event, "error");
  // The listener sits on uncaughtErrorEvents, while this test records whether the event names the
  // document's loaderInfo as its target.
  const bool atInfo =
      top->getPublicProperty(event, "target") == top->getPublicProperty(document, "loaderInfo");
  // The error property holds whatever was thrown, which need not be an Error. Converting it to a
  // String works for both kinds: an Error with the message "boom" gives "Error: boom", and a
  // thrown number gives its digits.
  logLine(self, "uncaughtError " + textOf(core, top->getPublicProperty(event, "eventPhase")) + " " +
                    (atInfo ? "true " : "false ") + textOf(core, error));
  // Done after logging, so the line is written whether or not the default handling of the error is
  // suppressed.
  if (atomToBoolean(top->getPublicProperty(document, "preventUncaught")))
    top->callMethodWithSignature(event, "preventDefault");
}

// Listens to both the announcement of a turn and its completion, with one handler. The flag lets
// the caller choose whether the announced turn is refused.
void Methods::EventDocument_listenForOrientation(MethodEnv* env, ScriptObject* self, AotBool prevent) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  top->setPublicProperty(self->asAtom(), "preventOrientation", prevent ? kTrueAtom : kFalseAtom);
  const Atom stage = top->getPublicProperty(self->asAtom(), "stage");
  listen(top, stage, "orientationChanging", self, "onOrientation");
  listen(top, stage, "orientationChange", self, "onOrientation");
}

void Methods::EventDocument_onOrientation(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  AvmCore* core = self->core();
  const std::string type = textOf(core, top->getPublicProperty(event, "type"));
  // The line is "<type> <before> <after> <cancelable>", for example "orientationChanging default
  // rotatedRight true".
  logLine(self, type + " " + textOf(core, top->getPublicProperty(event, "beforeOrientation")) + " " +
                    textOf(core, top->getPublicProperty(event, "afterOrientation")) + " " +
                    textOf(core, top->getPublicProperty(event, "cancelable")));
  // Only the announcement can be refused; by the time of orientationChange the turn has taken
  // place. A refused turn is still logged, because the line is written first.
  if (type == "orientationChanging" &&
      atomToBoolean(top->getPublicProperty(self->asAtom(), "preventOrientation")))
    top->callMethodWithSignature(event, "preventDefault");
}

void Methods::EventDocument_listenForResize(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  listen(top, top->getPublicProperty(self->asAtom(), "stage"), "resize", self, "onResize");
}

void Methods::EventDocument_onResize(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  AvmCore* core = self->core();
  // The size comes from the stage and not from the event, which carries none. Reading it here
  // records what a listener sees at the moment of the event and not a size set later.
  const Atom stage = top->getPublicProperty(self->asAtom(), "stage");
  logLine(self, textOf(core, top->getPublicProperty(event, "type")) + " " +
                    textOf(core, top->getPublicProperty(stage, "stageWidth")) + " " +
                    textOf(core, top->getPublicProperty(stage, "stageHeight")));
}

// Arms a single failure. The text is both the message and the switch: a null text becomes the null
// atom, which onFailingFrame takes as nothing to do.
void Methods::EventDocument_failNextFrame(MethodEnv* env, ScriptObject* self, String* text) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  top->setPublicProperty(self->asAtom(), "failText", text ? text->asAtom() : kNullObjectAtom);
  listen(top, self->asAtom(), "enterFrame", self, "onFailingFrame");
}

// Stays registered after it has thrown, so it runs on each later frame and returns at once unless
// failText was set again. It is added after onEnterFrame with the same priority, so the frame's
// bar is already drawn when the error is thrown.
void Methods::EventDocument_onFailingFrame(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom document = self->asAtom();
  const Atom text = top->getPublicProperty(document, "failText");
  if (atomIsNullOrUndefined(text)) return;
  // Cleared before the throw, since nothing after throwAtom would run. Left set, the text would
  // raise the error again on each frame.
  top->setPublicProperty(document, "failText", kNullObjectAtom);
  ScriptObject* error = top->constructWithSignature(top->errorClass(), AtomArgument{text});
  throwAtom(self->core(), error->asAtom());
}

// ---- EarlyClip ----

Atom Methods::EarlyClip_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Before the base constructor: the object has no node, so no list yet.
  listen(topOf(self), self->asAtom(), "render", self, "onRender");
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  return kAtomUndefined;
}

void Methods::EarlyClip_onRender(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The clip logs through its root, so the line appears only while the clip is in a display list
  // at the time of the event.
  if (ScriptObject* document = documentOf(self)) logLine(document, "render early");
}

// ---- NestDocument and its clips ----

Atom Methods::NestDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  logLine(self, "construct NestDocument");
  // Added after the base constructor has returned, so "added" events sent during base construction
  // are not in the log. The event bubbles, which lets the document hear its descendants as well as
  // its direct children.
  listen(topOf(self), self->asAtom(), "added", self, "onAdded");
  registerFrameScripts(self);
  return kAtomUndefined;
}

void Methods::NestDocument_onAdded(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom target = top->getPublicProperty(event, "target");
  // The document is tested by identity first, so its line does not depend on the name the player
  // gives the root.
  const std::string name =
      target == self->asAtom() ? "document" : textOf(self->core(), top->getPublicProperty(target, "name"));
  logLine(self, "added " + name);
}

void Methods::NestDocument_frameScript(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  const Atom frame = topOf(self)->getPublicProperty(self->asAtom(), "currentFrame");
  logLine(self, "document frame " + textOf(self->core(), frame));
}

Atom Methods::OuterClip_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  // The root is looked up after the base constructor has returned. A clip that is created by
  // script and not yet added has no root, and its construction goes unlogged.
  if (ScriptObject* document = documentOf(self)) logLine(document, "construct OuterClip");
  registerFrameScripts(self);
  return kAtomUndefined;
}

// Runs on frames 1 and 2 alone, the ones given to registerFrameScripts. The document is looked up
// at each run, so a clip added after its construction can log from then on.
void Methods::OuterClip_frameScript(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  logFrame(self, documentOf(self));
}

Atom Methods::InnerClip_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  if (ScriptObject* document = documentOf(self)) logLine(document, "construct InnerClip");
  registerFrameScripts(self);
  return kAtomUndefined;
}

void Methods::InnerClip_frameScript(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  logFrame(self, documentOf(self));
}

// ---- TreeDocument ----

Atom Methods::TreeDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  return kAtomUndefined;
}

// Lets the caller choose the object and the event type at run time. The listener is not a capture
// one, so an ancestor of the target hears events that bubble and misses the others.
void Methods::TreeDocument_listen(MethodEnv* env, ScriptObject* self, Atom target, String* type) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // The copy is a named local because listen receives a bare pointer into it, which must stay
  // valid until the call returns.
  const Utf8StringCopy text(type);
  listen(topOf(self), target, text.c_str(), self, "onHeard");
}

// Logs where an event came from and where it is heard. An "added" event from a child named "box",
// heard on the document, gives "added box document".
void Methods::TreeDocument_onHeard(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  const Atom stage = top->getPublicProperty(self->asAtom(), "stage");
  auto label = [&](const char* which) -> std::string {
    const Atom object = top->getPublicProperty(event, which);
    // The document and the stage are recognised by identity before any name is read, so they get
    // fixed words in the log and the other objects their own names.
    if (object == self->asAtom()) return "document";
    if (object == stage) return "stage";
    return textOf(self->core(), top->getPublicProperty(object, "name"));
  };
  logLine(self, textOf(self->core(), top->getPublicProperty(event, "type")) + " " + label("target") + " " +
                    label("currentTarget"));
}

// ---- LoadDocument ----

Atom Methods::LoadDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  aotConstructSuper(env, argv, 1);
  PlayerToplevel* top = topOf(self);
  // The listeners go on the LoaderInfo, not on the document, since that is the object which
  // dispatches these events. Registering in the constructor is early enough: init follows the
  // construction of the document, and complete comes after init.
  const Atom info = top->getPublicProperty(self->asAtom(), "loaderInfo");
  for (const char* type : {"init", "complete"}) listen(top, info, type, self, "onLoad");
  return kAtomUndefined;
}

void Methods::LoadDocument_onLoad(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  logLine(self, textOf(self->core(), topOf(self)->getPublicProperty(event, "type")));
}

}  // namespace velmora::abc::eventplayfixtures
