// What the classic calls and conversions need of the parts that later
// layers build: the running player's state (its current action context,
// the hold of the action manager, the clock), the variable lookup along
// prototypes and scope chains, the global object and its class registry,
// the native classes that make plain objects and arrays, the timelines'
// construction steps, and the ActionScript 3 stage. Each is a small
// interface held by one ClassicCalls (ClassicCallSeams); the base classes
// are the null services, so calls made without one behave as if there was
// nothing to find.
//
// Invariant: every call happens on the player's main thread, inside the
// player's heap entry and collector scope.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "classic/values/ScriptAtom.h"
#include "render/geometry/Geometry.h"

namespace player {
class ScriptThread;
class SecurityContext;
}  // namespace player

namespace classic {

class ClassicPlayerNames;
class ScriptObject;

// The running classic call of the current action context: its function,
// the function of the context before it, its arguments and its "arguments"
// value (undefined until first read).
class ClassicCallFrame {
 public:
  virtual ~ClassicCallFrame() = default;
  virtual const ScriptAtom& argumentsValue() = 0;
  // Stores through the write barrier of whatever holds the frame.
  virtual void setArgumentsValue(const ScriptAtom& value) = 0;
  virtual ScriptObject* function() = 0;
  virtual ScriptObject* callerFunction() = 0;
  virtual std::span<const ScriptAtom> arguments() = 0;
};

// The player's state that the calls read.
class ClassicRunState {
 public:
  virtual ~ClassicRunState() = default;
  // The current action context: whether there is one, its version-4
  // semantics flag and its movie version byte (0 unknown), and the
  // nesting count of contexts.
  virtual bool hasActionContext() { return false; }
  virtual bool version4Semantics() { return false; }
  virtual int32_t contextMovieVersion() { return 0; }
  virtual int32_t contextNesting() { return 0; }
  // The classic call that the current context runs, null for none.
  virtual ClassicCallFrame* currentCallFrame() { return nullptr; }
  // The settings manager's status word is 0 while the action manager's
  // hold flag is set: classic calls are only recorded.
  virtual bool callsHeld() { return false; }
  // The settings manager's status word is not 0 (privileged broadcasts).
  virtual bool settingsBusy() { return false; }
  virtual int32_t milliseconds() { return 0; }
  virtual void setScriptStartTime(int32_t /*milliseconds*/) {}
  // The version rules of matrices (null: fixed form).
  virtual const player::PlayerVersion* playerVersion() { return nullptr; }
  // The debugger's notice before scripts are aborted.
  virtual void scriptsAborting() {}
  // The depth of native classic calls: the player's one counter, which its
  // frame tick also reads (no frame runs inside a classic call). The base
  // keeps it here.
  virtual uint16_t callDepth() { return m_callDepth; }
  virtual void setCallDepth(uint16_t depth) { m_callDepth = depth; }

 private:
  uint16_t m_callDepth = 0;
};

// The variable lookup of target paths and variable paths.
class ClassicVariableLookup {
 public:
  virtual ~ClassicVariableLookup() = default;
  // The variable of the object or of its prototypes into `out` (owned by
  // the caller, released first), the object that held it into `owner`
  // when given; false when there is none. version7Form: the lookup of
  // movies that follow the version-7 rules. The base reads plain records
  // along at most 256 prototypes.
  virtual bool lookupVariable(ScriptObject* object, const ScriptAtom& name, ScriptAtom& out, uint32_t flags,
                              bool version7Form, ScriptObject** owner);
  // The name along the scope chain of the timeline: the value and the
  // object it belongs to (both owned by the caller); false when missing.
  virtual bool resolveVariableTarget(const ScriptAtom& /*name*/, player::ScriptThread* /*timeline*/,
                                     ScriptAtom& /*value*/, ScriptAtom& /*thisValue*/) {
    return false;
  }
  // Whether the owner's context allows a second lookup with no current
  // context, and whether a function found that way may be called.
  virtual bool allowsSecondPass(player::SecurityContext* /*context*/) { return false; }
  virtual bool allowsForeignCalls(player::SecurityContext* /*context*/) { return false; }
};

// One security context's classic global object, for broadcasts to them all.
struct ContextGlobal {
  player::SecurityContext* context = nullptr;
  ScriptObject* global = nullptr;
  // The window of the context's domain: the StageWindow whose resize
  // reaches it.
  const void* window = nullptr;
};

// The classic global object and the registered classes.
class ClassicGlobals {
 public:
  virtual ~ClassicGlobals() = default;
  // The running code's global object, made on first use; null: none.
  virtual ScriptObject* globalObject() { return nullptr; }
  // The class registered for a sprite's export name in the context's table.
  virtual ScriptObject* registeredClass(player::SecurityContext* /*context*/, const char* /*exportName*/) {
    return nullptr;
  }
  // The global objects of every security context that has one.
  virtual void contextGlobals(std::vector<ContextGlobal>& /*out*/) {}
};

// The native classes: plain objects and arrays as scripts make them.
class ClassicNativeClasses {
 public:
  virtual ~ClassicNativeClasses() = default;
  // A new plain Object (the base: no prototype).
  virtual ScriptObject* newObject(ClassicPlayerNames& names);
  // A new Array of the values (the base: kind 7 with indexed variables
  // and "length").
  virtual ScriptObject* newArray(ClassicPlayerNames& names, std::span<const ScriptAtom> values);
};

// A timeline's construction steps and the facts about it they need.
class ClassicTimelines {
 public:
  virtual ~ClassicTimelines() = default;
  virtual player::ScriptThread* rootTimeline() { return nullptr; }
  virtual void runConstructEvent(player::ScriptThread* /*timeline*/) {}
  virtual void applyInitialProperties(player::ScriptThread* /*timeline*/) {}
  // The display object's name is a string.
  virtual bool hasStringName(player::ScriptThread* /*timeline*/) { return false; }
  // The export name of the timeline's sprite character; null: none.
  virtual const char* exportName(player::ScriptThread* /*timeline*/) { return nullptr; }
  // The timeline has clip-event behaviours of its own.
  virtual bool hasOwnBehaviors(player::ScriptThread* /*timeline*/) { return false; }
  virtual bool hasDisplayList(player::ScriptThread* /*timeline*/) { return false; }
  // Queues one empty action block for the timeline on the frame actions.
  virtual void queueEmptyActions(player::ScriptThread* /*timeline*/) {}
};

// One window's stage as the resize steps see it.
class StageWindow {
 public:
  virtual ~StageWindow() = default;
  // The view's content size (pixels) and the window's scale factor.
  virtual double contentWidth() { return 0; }
  virtual double contentHeight() { return 0; }
  virtual double scaleFactor() { return 1; }
  // The stage size stored before; false when none was.
  virtual bool storedStageSize(player::SPOINT* /*size*/) { return false; }
  virtual void storeStageSize(player::SPOINT /*size*/) {}
  virtual bool resizeEventsSuppressed() { return false; }
  virtual void refreshLayout() {}
  // The movie's version and header version word, the player's scale-mode
  // word and layout byte.
  virtual int32_t movieVersion() { return 0; }
  virtual int32_t headerVersionWord() { return 0; }
  virtual int32_t scaleModeWord() { return 0; }
  virtual uint8_t layoutByte() { return 0; }
  virtual void setStageLayoutFlags(bool /*first*/, bool /*second*/) {}
  // The stage matrix from the window's own stage rectangle (when it has
  // one and its scale mode is not 3) or the player's.
  virtual void recomputeStageMatrix(bool /*useOwnStageRect*/) {}
  virtual bool hasOwnStageRect() { return false; }
  virtual int32_t ownScaleMode() { return 0; }
  virtual void repaint() {}
  virtual void relayout() {}
};

// The ActionScript 3 stage of the player's virtual machine.
class ClassicStageBinding {
 public:
  virtual ~ClassicStageBinding() = default;
  virtual bool hasVirtualMachine() { return false; }
  virtual void stageResized(StageWindow& /*window*/) {}
};

// The services of one ClassicCalls; a null member stands for the null one.
struct ClassicCallSeams {
  ClassicRunState* state = nullptr;
  ClassicVariableLookup* lookup = nullptr;
  ClassicGlobals* globals = nullptr;
  ClassicNativeClasses* nativeClasses = nullptr;
  ClassicTimelines* timelines = nullptr;
  ClassicStageBinding* stage = nullptr;
};

}  // namespace classic
