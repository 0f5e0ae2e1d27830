// PlayerClassicNames: the seam over the classic layer: interned names, the
// action lists and the objects that the collector callback keeps.
//
// Invariant: called on the player's main thread, inside the player's heap
// entry and collector scope (PlayerSeams.h); the base class is the null
// service.
#pragma once

#include <cstdint>
#include <string>

#include "player/util/NameAtom.h"

namespace velmora {
class String;
}  // namespace velmora

namespace player {

class ScriptPlayer;
class ActionContext;
class ScriptThread;

// The classic layer: interned names, the action lists and the objects that
// the collector callback keeps.
class PlayerClassicNames {
 public:
  virtual ~PlayerClassicNames() = default;
  // Name atoms (0: none): of C text as a movie of the version reads it (the
  // system code page below 6, else UTF-8); of 16-bit text, a script string,
  // a number's classic text or an integer's decimal text, interned under the
  // old rules (version 5 or less) when oldRules.
  virtual NameAtom makeNameAtomForVersion(const char* /*text*/, int32_t /*version*/) { return 0; }
  virtual NameAtom internWideName(const char16_t* /*text*/, bool /*oldRules*/) { return 0; }
  virtual NameAtom stringNameAtom(const velmora::String* /*string*/, bool /*oldRules*/) { return 0; }
  virtual NameAtom numberNameAtom(double /*value*/, bool /*oldRules*/) { return 0; }
  virtual NameAtom indexNameAtom(int32_t /*n*/, bool /*oldRules*/) { return 0; }
  // The 16-bit text of a name, null for none; valid while the name lives.
  virtual const char16_t* nameText(NameAtom) { return nullptr; }
  // The same text copied into out, keeping nothing (a name read in passing
  // goes with its nodes); false for none.
  virtual bool copyNameText(NameAtom, std::u16string* /*out*/) { return false; }
  // The classic value (an atom word) of a movie's main timeline; 2 (undefined): none.
  virtual uintptr_t movieTimelineValue(ScriptPlayer*) { return 2; }
  // Makes the timeline's classic object when it has none.
  virtual void makeTimelineObject(ScriptThread*) {}
  virtual void makeDefaultObject() {}
  // The movie version byte of a running action block, 0 when unknown.
  virtual int32_t actionContextVersion(ActionContext*) { return 0; }
  // Moves the second deferred-action list in front of the first.
  virtual void moveDeferredActions() {}
  // Runs the deferred classic calls and interval completions queued so far
  // (none while the classic calls are held).
  virtual void runDeferredCalls() {}
  virtual void flushSharedObjects() {}
  // Deletes every shared object of the player (after a flush).
  virtual void deleteSharedObjects() {}
  virtual void flushBoundTextFields() {}
  // The collector's events: the shared objects drop their dead nodes (the
  // name tables drop unmarked strings on their own); the values on the
  // classic stacks are pinned across a reap.
  virtual void beforeSweep() {}
  virtual void pinStackValues(bool /*pin*/) {}
  virtual void releaseSharedObjectsOf(void* /*object*/) {}
  // The classic target path of a timeline written with the separator ('.'
  // or '/'); false when it has none.
  virtual bool targetPath(ScriptThread*, char /*separator*/, std::string* /*out*/) { return false; }
  // Sets a variable of a movie's main timeline object to a text.
  virtual void setMovieVariable(ScriptPlayer*, NameAtom /*name*/, const char* /*text*/) {}
  // The movie of the timeline that a classic value (an atom word) names, or null.
  virtual ScriptPlayer* atomMovie(uintptr_t) { return nullptr; }
  // Calls a classic object's event handler with no arguments; true when a
  // handler ran (its result then waits on the classic stack), and the drop
  // of that result (the top slot popped and cleared to undefined).
  virtual bool callEventHandler(uintptr_t /*object*/, const char* /*name*/) { return false; }
  virtual void dropHandlerResult() {}
};

}  // namespace player
