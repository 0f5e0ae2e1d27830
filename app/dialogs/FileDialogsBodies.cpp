// The bodies of the file-dialog movie's document class (FileDialogs.as).
// The document listens for clicks on the stage; "saving" says whether the
// next click saves (else it browses) and "nextText" what that save writes.
#include <initializer_list>
#include <string>
#include <utility>

#include "app/appAbc.h"
#include "binding/core/PlayerClassClosure.h"
#include "binding/core/PlayerToplevel.h"
#include "library/player/playerAbc/net/FileReference.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/aot/convention/AotCompiled.h"
#include "vm/abc/aot/helpers/AotConstructHelpers.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/Utf8Text.h"
#include "vm/core/values/AtomConversions.h"

namespace velmora::abc::app {
namespace {

namespace pl = abc::player;

// What the first save writes; later saves write the text that onPickedLoaded or onBrowseCancelled
// sets.
constexpr const char* kNote = "A note saved by the file-dialog movie.\n";

PlayerToplevel* topOf(ScriptObject* self) { return static_cast<PlayerToplevel*>(self->toplevel()); }

// Only the pointer is passed on, so a value with a NUL byte in it ends there.
Atom text(ScriptObject* self, const std::string& value) {
  return self->core()->newStringFromUtf8Z(value.c_str())->asAtom();
}

// The handler is looked up by name on the document, so the name must match one of its methods; the
// target may be the stage or a FileReference.
void listen(ScriptObject* self, Atom target, const char* type, const char* method) {
  topOf(self)->callMethodWithSignature(target, "addEventListener",
                                       atomToString(self->core(), text(self, type)),
                                       static_cast<ScriptObject*>(methodClosureByName(self, method)));
}

// A new FileReference, kept as the document's "reference" while its dialog
// is open, with the document's handlers for its events.
Atom newReference(ScriptObject* self, std::initializer_list<std::pair<const char*, const char*>> handlers) {
  PlayerToplevel* top = topOf(self);
  const Atom reference = top->constructWithSignature(top->getClassById(pl::cls::FileReference))->asAtom();
  // Each call overwrites the property, so the document holds just the latest reference.
  top->setPublicProperty(self->asAtom(), "reference", reference);
  for (const auto& [type, method] : handlers) listen(self, reference, type, method);
  return reference;
}

// What the next save writes, and whether the next click saves.
void setNext(ScriptObject* self, const std::string& nextText, bool saving) {
  PlayerToplevel* top = topOf(self);
  top->setPublicProperty(self->asAtom(), "nextText", text(self, nextText));
  top->setPublicProperty(self->asAtom(), "saving", saving ? kTrueAtom : kFalseAtom);
}

}  // namespace

Atom Methods::FileDialogsDocument_ctor(MethodEnv* env, ScriptObject* self) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  Atom argv[] = {self->asAtom()};
  // The superclass constructor runs before the document's own state is set and its stage is read.
  aotConstructSuper(env, argv, 1);
  setNext(self, kNote, true);
  listen(self, topOf(self)->getPublicProperty(self->asAtom(), "stage"), "click", "onClick");
  return kAtomUndefined;
}

// Clicks alternate between saving and browsing: a save clears "saving", and a finished load or a
// cancelled browse sets it again with a new text.
void Methods::FileDialogsDocument_onClick(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  if (top->getPublicProperty(self->asAtom(), "saving") == kTrueAtom) {
    // No handlers are attached, so the outcome of the save dialog changes nothing in the document.
    const Atom saver = newReference(self, {});
    top->callMethodWithSignature(
        saver, "save", atomToString(self->core(), top->getPublicProperty(self->asAtom(), "nextText")),
        atomToString(self->core(), text(self, "note.txt")));
    // Cleared once the save call returns, without waiting for the dialog's result; "nextText"
    // keeps its old value until a browse replaces it.
    top->setPublicProperty(self->asAtom(), "saving", kFalseAtom);
    return;
  }
  // "saving" stays false until "complete" or "cancel" arrives, so a click before then browses
  // again.
  const Atom picker = newReference(
      self, {{"select", "onPicked"}, {"complete", "onPickedLoaded"}, {"cancel", "onBrowseCancelled"}});
  top->callMethodWithSignature(picker, "browse");
}

// Selecting a file gives no contents yet: load fetches them, and its "complete" event leads to
// onPickedLoaded.
void Methods::FileDialogsDocument_onPicked(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  topOf(self)->callMethodWithSignature(topOf(self)->getPublicProperty(event, "target"), "load");
}

void Methods::FileDialogsDocument_onPickedLoaded(MethodEnv* env, ScriptObject* self, Atom event) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  PlayerToplevel* top = topOf(self);
  // The event's target is the reference that loaded; its "data" is filled by the time "complete"
  // is dispatched.
  const Atom data = top->getPublicProperty(top->getPublicProperty(event, "target"), "data");
  // A picked file holding "abc" makes the next click save "copy of abc".
  setNext(self, "copy of " + toUtf8String(atomToString(self->core(), data)), true);
}

// Cancelling also moves on to a save, so the next click writes "cancelled" instead of browsing
// again.
void Methods::FileDialogsDocument_onBrowseCancelled(MethodEnv* env, ScriptObject* self, Atom) {
  AOT_METHOD_FRAME_CHECKED(env, self);
  setNext(self, "cancelled", true);
}

}  // namespace velmora::abc::app
