// ClassicCalls: the player's machinery for calling classic functions from
// native code: finding the function and its `this`, arguments on the
// player's classic value stack (first argument on top), native functions
// with their NativeCallInfo, constructed objects, the limits that stop
// runaway recursion, the deferred calls recorded while the action manager
// holds (DoLaterNode), the broadcasts to listener objects and the stage's
// "onResize". It also is the player's ScriptConversions, whose "toString"
// and "valueOf" go through its calls.
//
// Invariants: there is no interpreter, so only function objects with native
// code run; every call removes its arguments from the stack and pushes
// exactly one value, whatever path it takes. Once scripts are aborted (256
// nested contexts or native calls, or a runaway prototype walk) no call
// runs again for the life of the player. The deferred list holds at most
// 2048 nodes; each node roots what it holds until it is run or freed.
#pragma once

#include <cstdint>
#include <deque>
#include <span>
#include <vector>

#include "classic/calls/ScriptConversions.h"
#include "classic/values/ClassicSeams.h"
#include "classic/values/ScriptAtom.h"
#include "gc/roots/GCRoot.h"

namespace player {
class ScriptThread;
}

namespace classic {

class ClassicCalls;
class ClassicNatives;
class ScriptObject;
class ScriptObjectStrongHandle;

// The record a native function of the classic layer receives (through the
// `void* call` of ScriptNativeFunction). The native stores its result with
// ScriptAtom::assign or a set… operation: the call owns it.
struct NativeCallInfo {
  ClassicCalls* player = nullptr;
  player::ScriptThread* timeline = nullptr;
  int32_t argc = 0;
  const ScriptAtom* args = nullptr;  // first argument first
  uint8_t construct = 0;
  ScriptAtom result;
  ScriptAtom thisValue;
  void* nativeData = nullptr;  // the function's native data
};

// A deferred piece of work of the player's list. A node is a root over its
// own record, so whatever it holds stays alive until it is run or freed.
class DoLaterNode : public gc::GCRoot {
 public:
  enum Kind : int32_t { kCallFunction = 0, kIntervalComplete = 1 };

  DoLaterNode(gc::GC* collector, Kind kind) : gc::GCRoot(collector), m_kind(kind) {}
  Kind kind() const { return m_kind; }
  bool done() const { return m_done != 0; }
  void markDone() { m_done = 1; }
  // Does the deferred work (nothing once done).
  virtual void run(ClassicCalls& calls) = 0;

 private:
  Kind m_kind;
  uint8_t m_done = 0;
};

// The deferred completion of a classic interval: the interval code passes
// the interval and its completion.
class DoIntervalCompleteNode : public DoLaterNode {
 public:
  using Completion = void (*)(void* interval);
  DoIntervalCompleteNode(gc::GC* collector, void* interval, Completion complete)
      : DoLaterNode(collector, kIntervalComplete), m_interval(interval), m_complete(complete) {}
  void* interval() const { return m_interval; }
  void run(ClassicCalls& calls) override;

 private:
  void* m_interval;
  Completion m_complete;
};

// A classic call recorded while calls are held: everything callScriptFunction
// needs, the receiver, timeline and function by strong handle.
class DoCallFunctionNode : public DoLaterNode {
 public:
  DoCallFunctionNode(ClassicCalls& calls, ScriptObject* thisObject, player::ScriptThread* timeline,
                     const ScriptAtom& name, int32_t argc, bool construct, ScriptObject* function,
                     uint32_t lookupFlags);
  // Every argument released, the array left to the collector.
  ~DoCallFunctionNode() override;
  // Pushes the arguments back and makes the call; its result is dropped.
  void run(ClassicCalls& calls) override;
  int32_t argc() const { return m_argc; }
  const ScriptAtom& argument(int32_t index) const { return m_args[index]; }

 private:
  friend class ClassicCalls;
  ScriptObjectStrongHandle* m_this = nullptr;
  ScriptObjectStrongHandle* m_timeline = nullptr;
  ScriptAtom m_name;
  int32_t m_argc = 0;
  uint8_t m_construct = 0;
  ScriptAtom* m_args = nullptr;  // in the collector, owned values
  ScriptObjectStrongHandle* m_function = nullptr;
  uint32_t m_lookupFlags = 0;
};

// The variable store's way into the calls: setters, watch callbacks and
// the conversions of stored values. A ClassicCalls attaches its own to the
// player's names while it lives.
class ClassicStoreCalls final : public ClassicScriptCalls {
 public:
  explicit ClassicStoreCalls(ClassicCalls& calls) : m_calls(calls) {}
  ScriptObject* toObject(const ScriptAtom& value) override;
  double atomToNumber(const ScriptAtom& value) override;
  void callFunction(ScriptObject* thisObject, ScriptObject* function, const ScriptAtom* arguments,
                    int32_t count, bool checked, ScriptAtom& result) override;
  void abortScripts() override;

 private:
  ClassicCalls& m_calls;
};

// The player's current security context, given back when the scope ends.
class CurrentContextScope {
 public:
  explicit CurrentContextScope(ClassicPlayerServices& services)
      : m_services(services), m_saved(services.currentSecurityContext()) {}
  ~CurrentContextScope() { m_services.setCurrentSecurityContext(m_saved); }
  CurrentContextScope(const CurrentContextScope&) = delete;
  CurrentContextScope& operator=(const CurrentContextScope&) = delete;

 private:
  ClassicPlayerServices& m_services;
  player::SecurityContext* m_saved;
};

class ClassicCalls : public ScriptConversions {
 public:
  static constexpr int32_t kDeferredCallLimit = 2048;
  static constexpr uint16_t kCallDepthLimit = 256;
  static constexpr int64_t kMaxAtomArray = 0x3fffffff;
  // The native index of the writing accessor of "arguments".
  static constexpr int32_t kArgumentsWriter = 1;

  // Attaches its store calls to the names.
  ClassicCalls(ClassicPlayerNames& names, const ClassicCallSeams& seams = {});
  // Frees every deferred node and detaches the store calls.
  ~ClassicCalls() override;

  // Calls a classic function with argc arguments on the stack (first on
  // top). name: a string names the function (looked up on thisObject, or
  // along the timeline's scope chain without one); any other value is the
  // function itself. function: an explicit function object, else null.
  // Returns 0; the arguments are replaced by one value.
  int32_t callScriptFunction(ScriptObject* thisObject, player::ScriptThread* timeline, const ScriptAtom* name,
                             int32_t argc, bool construct, ScriptObject* function, uint32_t lookupFlags,
                             bool runInitEvents);
  int32_t callScriptFunctionChecked(ScriptObject* thisObject, player::ScriptThread* timeline,
                                    const ScriptAtom* name, int32_t argc, bool construct,
                                    ScriptObject* function, uint32_t lookupFlags, bool runInitEvents);
  // callScriptFunction by the name atom of C text (the active movie's rules).
  int32_t callEventHandler(ScriptObject* thisObject, player::ScriptThread* timeline, const char* nameText,
                           int32_t argc, bool construct, ScriptObject* function, uint32_t lookupFlags,
                           bool runInitEvents);
  // Calls the function object with the receiver and the arguments; its
  // result into out (owned). The entry of setter (checked) and watch calls.
  void callFunction(ScriptObject* function, ScriptObject* thisObject, std::span<const ScriptAtom> args,
                    ScriptAtom& out, bool checked = false);
  // The variable lookup of a C-text name; out owned by the caller.
  bool getVariableNamed(ScriptObject* object, const char* nameText, ScriptAtom& out, uint32_t lookupFlags,
                        ScriptObject** outOwner);
  // The object's "broadcastMessage" with the name and the arguments; true
  // only when it left the boolean true.
  bool broadcastMessage(ScriptObject* object, const ScriptAtom& name, const ScriptAtom* args, int32_t argc,
                        bool checkPrivileged);
  bool callMethodNamed(ScriptObject* object, const char* nameText, const ScriptAtom* args, int32_t argc,
                       bool checkPrivileged);
  // One event to the object the dotted path names in the global object of
  // every security context; true when any broadcast returned true.
  bool broadcastToContexts(const char* objectPath, const char* eventName, const ScriptAtom* args,
                           int32_t argc, bool checkPrivileged, bool sameWindowOnly, const void* window);
  // The scope objects of the running code, ended by null.
  void buildScopeChain(player::ScriptThread* timeline, ScriptObject* (&out)[3]);
  // Gives a new timeline its classic object by its character's class.
  void constructTimelineObject(player::ScriptThread* timeline);

  // The deferred list.
  void queueDoLater(DoLaterNode* node);
  // Marks done every interval-completion node of that interval.
  void markDoLaterDone(const void* interval);
  // Runs the nodes in queue order, each freed after its run; nodes queued
  // meanwhile run too.
  void runDeferredCalls();
  // Frees every node unrun (reset and destruction).
  void releaseDeferredCalls();
  int32_t deferredCount() const { return static_cast<int32_t>(m_deferred.size()); }

  void abortScripts();
  bool scriptsAborted() const { return m_scriptsAborted; }
  // Stores n as the native call depth, or aborts scripts when n is not
  // below the limit.
  void setCallDepth(int32_t n);
  uint16_t callDepth() const { return m_state.callDepth(); }
  // n undefined atoms in the player's collector; above 0x3fffffff the
  // too-large abort.
  ScriptAtom* newAtomArray(int64_t n);

  // The native function of the two accessor objects of "arguments" (the
  // writer has native index kArgumentsWriter), and those objects.
  static void argumentsAccessor(ScriptObject* function, void* call);
  ScriptObject* newArgumentsAccessor(bool writer);

  // The native registry whose handlers the native functions run; null: none.
  ClassicNatives* natives() const { return m_natives; }
  void setNatives(ClassicNatives* natives) { m_natives = natives; }

  // Recomputes a window's stage size and raises "onResize" when it changed;
  // the layout update also sets the stage-layout flags and the stage
  // matrix, then repaints (kind 1) or re-lays out (kind 2) the view.
  void updateStageSize(StageWindow& window);
  void updateStageLayout(StageWindow& window, int32_t kind);

 protected:
  void callMethodForValue(ScriptObject* object, const char* name, ScriptAtom& out) override;
  void constructGlobal(const char* className, const ScriptAtom& argument, ScriptAtom& out) override;

 private:
  // Steps 3-5 of a call: find, limit, construct, run the native; true when
  // a native call pushed its value.
  bool makeCall(ScriptObject* thisObject, player::ScriptThread* timeline, const ScriptAtom* name,
                int32_t argc, bool construct, ScriptObject* function, uint32_t lookupFlags,
                bool runInitEvents);
  void deferCall(ScriptObject* thisObject, player::ScriptThread* timeline, const ScriptAtom* name,
                 int32_t argc, bool construct, ScriptObject* function, uint32_t lookupFlags);
  bool findNamedFunction(ScriptObject* thisObject, const ScriptAtom& name, bool construct,
                         uint32_t lookupFlags, ScriptAtom& functionValue);
  void setUpConstructed(ScriptObject* object, ScriptObject* function);
  void popArguments(int32_t argc);
  void pushResult(const ScriptAtom& value);
  void popInto(ScriptAtom& out);
  ScriptObject* timelineScriptObject(player::ScriptThread* timeline);

  bool m_scriptsAborted = false;
  uint16_t m_callDepthLimit = kCallDepthLimit;
  std::deque<DoLaterNode*> m_deferred;
  ClassicStoreCalls m_storeCalls{*this};
  ClassicNatives* m_natives = nullptr;
};

}  // namespace classic
