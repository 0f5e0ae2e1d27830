// The layers above the classic values that the variable store calls up
// into, each reached through the player's ClassicPlayerServices (null when
// the player has none): the interpreter's function calls and conversions,
// the text fields bound to variables, the shared-object code and the
// display properties of timelines.
//
// Invariant: every call happens on the player's thread; the store holds
// what it passes (objects, atoms) for the duration of the call and
// re-checks its own state afterwards, since a call may run scripts.
#pragma once

#include <cstdint>
#include <string>

#include "classic/values/ScriptAtom.h"

namespace player {
class ScriptThread;
}

namespace classic {

class ScriptObject;

class ClassicScriptCalls {
 public:
  virtual ~ClassicScriptCalls() = default;
  // The object a value converts to (a primitive's wrapper object); null
  // when it converts to none (undefined, null).
  virtual ScriptObject* toObject(const ScriptAtom& value) = 0;
  // The number a value that is neither an integer nor a number converts to
  // (strings parsed, booleans, objects through their value).
  virtual double atomToNumber(const ScriptAtom& value) = 0;
  // Runs the function with `thisObject`, no timeline, the undefined name and
  // the arguments (first argument first), not as a constructor; `checked`
  // asks for the checked call of setters, else the plain call of watch
  // callbacks (followed by the debugger checkpoint when a body was queued).
  // The function's result, undefined when it left none, is assigned to
  // `result`, which the caller owns.
  virtual void callFunction(ScriptObject* thisObject, ScriptObject* function, const ScriptAtom* arguments,
                            int32_t count, bool checked, ScriptAtom& result) = 0;
  // No classic call runs again for the life of the player.
  virtual void abortScripts() {}
};

class ClassicTextBindings {
 public:
  virtual ~ClassicTextBindings() = default;
  // The player's table of variable-bound text fields holds an entry.
  virtual bool hasBoundFields() = 0;
  // The table's entry for the name's text (in the name's own code page) is
  // marked changed.
  virtual void markChanged(const ScriptAtom& name) = 0;
  // The interned name of the timeline's variable path for the name;
  // undefined when it has none.
  virtual void variablePath(player::ScriptThread* thread, const ScriptAtom& name, ScriptAtom& out) = 0;
  // The pending-refresh table: the box is entered under the binding name
  // (by the case rule), or the name is taken out.
  virtual void addPendingRefresh(const ScriptAtom& bindingName, TextField* box, bool exact) = 0;
  virtual void removePendingRefresh(const ScriptAtom& bindingName, bool exact) = 0;
  // Every text field bound to the timeline's variable path for the name
  // gets the empty text and is redrawn.
  virtual void clearBoundFields(player::ScriptThread* thread, const ScriptAtom& name) = 0;
};

// The target paths that object handles and conversions name timelines by.
class ClassicTargetPaths {
 public:
  virtual ~ClassicTargetPaths() = default;
  // The timeline's path in dot notation ("" when it has none).
  virtual std::string targetPathOf(player::ScriptThread* thread) = 0;
  // The object a dotted path names from the root timeline, every segment a
  // timeline; null when nothing answers.
  virtual ScriptObject* resolvePathFromRoot(const char* path) = 0;
};

class ClassicSharedData {
 public:
  virtual ~ClassicSharedData() = default;
  // Deletes an element of shared-object data, recording the deletion for
  // synchronisation.
  virtual void deleteSharedElement(ScriptObject* object, const ScriptAtom& name) = 0;
  // An array inside shared-object data changed in place: the properties
  // that hold it are marked changed.
  virtual void markOwnersDirty(ScriptObject* /*array*/) {}
  // The player's store-wide flush, and the deletion of every shared object.
  virtual void flushSharedObjects() {}
  virtual void deleteSharedObjects() {}
};

class ClassicDisplayProperties {
 public:
  virtual ~ClassicDisplayProperties() = default;
  // The index of a timeline's display property ("_x", "_alpha", ...), -1
  // for other names.
  virtual int32_t displayPropertyIndex(const ScriptAtom& name) = 0;
  virtual void setDisplayPropertyValue(player::ScriptThread* thread, int32_t index,
                                       const ScriptAtom& value) = 0;
};

}  // namespace classic
