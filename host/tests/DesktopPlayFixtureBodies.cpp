// The bodies of the fixture block "desktopplayfixtures". Every heard event
// becomes one line of the document's String "log": "<who> <type>", then
// for an InvokeEvent its arguments joined by "," and whether its target is
// the application object ("app") or not ("other"). echo logs as "echo" and,
// once, dispatches the event again on NativeApplication.nativeApplication.
// parseXML is new XML(text).
#include <string>

#include "host/tests/desktopplayfixturesAbc.h"
#include "library/player/playerAbc/desktop/NativeApplication.h"
#include "library/player/playerAbc/events/ApplicationEvents.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/StringCopies.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::desktopplayfixtures {
namespace {

namespace pl = abc::player;

// The cast is unchecked, so self must belong to a PlayerToplevel; the methods below reach their
// properties and classes through it.
PlayerToplevel* topOf(ScriptObject* self) { return static_cast<PlayerToplevel*>(self->toplevel()); }
std::string textOf(AvmCore* core, Atom value) { return toUtf8String(atomToString(core, value)); }

// Reads the static property afresh on each call and keeps no pointer. The getter throws for
// content that may not reach the application object, and that error passes through to the caller.
Atom applicationOf(ScriptObject* self) {
  PlayerToplevel* top = topOf(self);
  return top->getPublicProperty(top->getClassById(pl::cls::NativeApplication)->asAtom(), "nativeApplication");
}

// Builds the whole line first, then reads the old log, appends and stores it back. An InvokeEvent
// with arguments ["one"] heard by A on the application gives "A invoke one app".
void logHeard(ScriptObject* document, const char* who, ScriptObject* event) {
  PlayerToplevel* top = topOf(document);
  AvmCore* core = document->core();
  std::string line = std::string(who) + " " + textOf(core, top->getPublicProperty(event->asAtom(), "type"));
  if (top->isInstanceOfClassId(event->asAtom(), pl::cls::InvokeEvent)) {
    const Atom arguments = top->getPublicProperty(event->asAtom(), "arguments");
    line += " " + textOf(core, arguments);
    const Atom target = top->getPublicProperty(event->asAtom(), "target");
    // Compares atoms, so this asks for the very same object, not an equal one.
    line += target == applicationOf(document) ? " app" : " other";
  }
  const Atom log = top->getPublicProperty(document->asAtom(), "log");
  // A null log must count as empty here, since converting it to a string would put the word "null"
  // before the first line.
  std::string text = atomIsNullOrUndefined(log) ? "" : textOf(core, log);
  top->setPublicProperty(document->asAtom(), "log",
                         core->newStringFromUtf8Z((text + line + "\n").c_str())->asAtom());
}

}  // namespace

Atom Methods::DesktopDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  // The super constructor runs first; the log is emptied after it, so lines logged during it are
  // lost.
  aotConstructSuper(env, argv, 1);
  topOf(self)->setPublicProperty(self->asAtom(), "log", self->core()->emptyString()->asAtom());
  return kAtomUndefined;
}

void Methods::DesktopDocument_heardA(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  logHeard(self, "A", atomObject(event));
}

void Methods::DesktopDocument_heardB(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  logHeard(self, "B", atomObject(event));
}

void Methods::DesktopDocument_heardC(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  logHeard(self, "C", atomObject(event));
}

void Methods::DesktopDocument_echo(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  // Logged before the second dispatch, so this line precedes those of the listeners it reaches.
  logHeard(self, "echo", atomObject(event));
  PlayerToplevel* top = topOf(self);
  if (top->getPublicProperty(self->asAtom(), "echoed") == kTrueAtom) return;
  // Must be set before dispatching: listeners run inside dispatchEvent, this one among them if it
  // is registered there. The nested call then logs its line and returns at the test above;
  // otherwise it would recurse without end. Nothing here clears the flag.
  top->setPublicProperty(self->asAtom(), "echoed", kTrueAtom);
  top->callMethodWithSignature(applicationOf(self), "dispatchEvent", atomObject(event));
}

// Malformed text makes the XML constructor throw, and the error goes on to the caller.
Atom Methods::DesktopDocument_parseXML(MethodEnv* env, ScriptObject* self, String* text) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  return top->constructWithSignature(top->xmlClass(), text)->asAtom();
}

}  // namespace velmora::abc::desktopplayfixtures
