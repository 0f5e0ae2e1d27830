// The classic calls (see the header). Values popped off the classic stack
// are owned (counted) by whoever holds them; the argument buffers of native
// calls are roots, so the collector sees what they hold.
#include "classic/calls/ClassicCalls.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "classic/values/ScriptProperty.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/heap/GCHeap.h"
#include "player/display/CharacterDefinition.h"
#include "player/runtime/ZVGlobals.h"
#include "player/security/SecurityContext.h"

namespace classic {

namespace {

// The counted value of an object without the access check: a timeline's
// object as its handle, any other as an object atom; undefined for null.
void holdObject(ScriptAtom& out, ClassicPlayerServices& services, ScriptObject* object) {
  // A null object leaves `word` as constructed, and it goes through the same assign as the other
  // two forms, so `out` gives up its old value in every case.
  ScriptAtom word;
  if (object) {
    if (player::ScriptThread* thread = object->getScriptThread())
      ScriptAtom::initHandle(word, services, thread);
    else word.m_data = ScriptAtom::taggedWord(object, kAtomObject);
  }
  ScriptAtom::assign(out, word);
}

// The popped arguments of a native call: owned values in C memory that the
// collector scans as a root while the call runs.
class ArgumentBuffer {
 public:
  // A count of 0 or less still gets one slot, so the root range and the pointer handed to the
  // native function cover real memory. `m_count` keeps the count as passed and bounds the release
  // in the destructor.
  ArgumentBuffer(gc::GC* collector, int32_t count)
      : m_values(static_cast<ScriptAtom*>(gc::systemNew(size_t(std::max(count, 1)) * sizeof(ScriptAtom)))),
        m_count(count),
        m_root(collector, m_values, size_t(std::max(count, 1)) * sizeof(ScriptAtom)) {
    for (int32_t i = 0; i < std::max(count, 1); ++i) new (&m_values[i]) ScriptAtom();
  }
  // The order matters: the values are released while the memory still exists, then the root's
  // range is emptied, and only then is the block freed. Freeing it first would leave the collector
  // a root over freed memory.
  ~ArgumentBuffer() {
    for (int32_t i = 0; i < m_count; ++i) ScriptAtom::setUndefined(m_values[i]);
    m_root.setRange(nullptr, 0);
    gc::systemDelete(m_values);
  }
  // A copy would release the same values and free the same block a second time.
  ArgumentBuffer(const ArgumentBuffer&) = delete;
  ArgumentBuffer& operator=(const ArgumentBuffer&) = delete;
  ScriptAtom* values() { return m_values; }

 private:
  ScriptAtom* m_values;
  int32_t m_count;
  // Declared after `m_values` because its initializer reads that pointer, and members are
  // initialized in declaration order.
  gc::GCRoot m_root;
};

// One level of native call depth, given back on every exit, the unwinding
// of an out-of-memory abort included.
class CallDepthScope {
 public:
  // `depth` is the count before this call. The raised value goes through
  // ClassicCalls::setCallDepth, which aborts scripts instead of storing a depth that has reached
  // the limit.
  CallDepthScope(ClassicCalls& calls, uint16_t depth) : m_calls(calls), m_saved(depth) {
    calls.setCallDepth(depth + 1);
  }
  // Writes back the saved number instead of subtracting one, so the counter is right again
  // whatever nested calls left in it. The saved value was below the limit when makeCall checked
  // it, so restoring it does not abort.
  ~CallDepthScope() { m_calls.setCallDepth(m_saved); }
  CallDepthScope(const CallDepthScope&) = delete;
  CallDepthScope& operator=(const CallDepthScope&) = delete;

 private:
  ClassicCalls& m_calls;
  uint16_t m_saved;
};

// Null passes through as null here and in objectOfHandle, so a deferred call can keep "no
// receiver" or "no function" and hand the same absence on when it runs.
ScriptObjectStrongHandle* strongHandleOf(ScriptObject* object) {
  return object ? object->strongHandle() : nullptr;
}
ScriptObject* objectOfHandle(ScriptObjectStrongHandle* handle) {
  return handle ? handle->getObject() : nullptr;
}

}  // namespace

// --- the null services' plain answers ---

bool ClassicVariableLookup::lookupVariable(ScriptObject* object, const ScriptAtom& name, ScriptAtom& out,
                                           uint32_t /*flags*/, bool /*version7Form*/, ScriptObject** owner) {
  // The first object that has the name wins, so a nearer variable hides one further along the
  // chain. The step limit also ends a prototype chain that loops back on itself. On a miss `out`
  // and `owner` keep what they held.
  for (int32_t steps = 0; object && steps < ScriptObject::kPrototypeLimit; ++steps) {
    if (ScriptProperty* record = object->findVariable(name)) {
      ScriptAtom::assign(out, record->value);
      if (owner) *owner = object;
      return true;
    }
    object = object->getPrototype();
  }
  return false;
}

// A new object takes the running context, as every new classic object
// does, so the code that constructs it may reach it.
ScriptObject* ClassicNativeClasses::newObject(ClassicPlayerNames& names) { return newScriptObject(names, 0); }

// Two values give the variables "0" and "1" and a "length" of 2; an empty span gives only "length"
// 0.
ScriptObject* ClassicNativeClasses::newArray(ClassicPlayerNames& names, std::span<const ScriptAtom> values) {
  auto* array = new (names.gc()) ScriptObject(names, int32_t(values.size()));
  array->setKind(ScriptObject::kArrayKind);
  for (size_t i = 0; i < values.size(); ++i) {
    ScriptAtom name;
    name.m_data = names.indexNameAtom(int32_t(i), false);
    array->setVariable(name, values[i], 0);
  }
  ScriptAtom length, lengthName;
  ScriptAtom::initInt(length, int32_t(values.size()), names);
  lengthName.m_data = names.makeNameAtomForVersion("length", 10);
  // Unlike the indexed variables, which carry no flags, "length" is kept out of enumeration and
  // cannot be deleted.
  array->setVariable(lengthName, length, kDontEnumerate | kDontDelete);
  return array;
}

// --- deferred nodes ---

void DoIntervalCompleteNode::run(ClassicCalls&) {
  // A node that markDoLaterDone has marked stays in the queue but does nothing here, so
  // `m_interval` is not passed on once its interval has been marked done.
  if (!done() && m_complete) m_complete(m_interval);
}

// Receiver and function are kept as strong handles because the call runs after the caller has
// returned. The argument slots are only allocated here; deferCall fills them from the stack.
DoCallFunctionNode::DoCallFunctionNode(ClassicCalls& calls, ScriptObject* thisObject,
                                       player::ScriptThread* timeline, const ScriptAtom& name, int32_t argc,
                                       bool construct, ScriptObject* function, uint32_t lookupFlags)
    : DoLaterNode(calls.services().gc(), kCallFunction),
      m_this(strongHandleOf(thisObject)),
      m_argc(argc),
      m_construct(construct ? 1 : 0),
      m_function(strongHandleOf(function)),
      m_lookupFlags(lookupFlags) {
  // The timeline is kept through its object's handle, not as a raw pointer. When the call runs,
  // the thread is asked for again through that object, and a null timeline is passed if there is
  // none.
  if (timeline) {
    ScriptAtom handle;
    ScriptAtom::initHandle(handle, calls.services(), timeline);
    m_timeline = static_cast<ScriptObjectStrongHandle*>(handle.untaggedPointer());
  }
  ScriptAtom::assign(m_name, name);
  m_args = calls.newAtomArray(argc);
}

// Only the values are given up; the array is collector memory, so dropping the pointer is enough.
DoCallFunctionNode::~DoCallFunctionNode() {
  for (int32_t i = 0; i < m_argc; ++i) ScriptAtom::setUndefined(m_args[i]);
  m_args = nullptr;
  ScriptAtom::setUndefined(m_name);
  unlink();
}

void DoCallFunctionNode::run(ClassicCalls& calls) {
  if (done()) return;
  ScriptObject* timelineObject = objectOfHandle(m_timeline);
  player::ScriptThread* timeline = timelineObject ? timelineObject->getScriptThread() : nullptr;
  ActionScriptStack& stack = calls.names().stack();
  // Pushed from last to first, because a call expects its first argument on top of the stack. For
  // arguments {a, b} this pushes b, then a, and makeCall pops a into slot 0 and b into slot 1.
  for (int32_t i = m_argc - 1; i >= 0; --i) stack.push(m_args[i]);
  calls.callScriptFunction(objectOfHandle(m_this), timeline, &m_name, m_argc, m_construct != 0,
                           objectOfHandle(m_function), m_lookupFlags, false);
  // callScriptFunction leaves one result whatever happened. Nobody waits for the result of a
  // deferred call, so it is dropped to keep the stack level.
  stack.pop();
}

// --- the calls ---

ScriptObject* ClassicStoreCalls::toObject(const ScriptAtom& value) { return m_calls.toObject(value); }

double ClassicStoreCalls::atomToNumber(const ScriptAtom& value) { return m_calls.atomToNumber(value); }

void ClassicStoreCalls::callFunction(ScriptObject* thisObject, ScriptObject* function,
                                     const ScriptAtom* arguments, int32_t count, bool checked,
                                     ScriptAtom& result) {
  // Function and receiver change places between the two signatures. A negative count becomes an
  // empty span instead of a huge size_t.
  m_calls.callFunction(function, thisObject, std::span(arguments, size_t(std::max(count, 0))), result,
                       checked);
}

void ClassicStoreCalls::abortScripts() { m_calls.abortScripts(); }

ClassicCalls::ClassicCalls(ClassicPlayerNames& names, const ClassicCallSeams& seams)
    : ScriptConversions(names, seams) {
  m_names.attachScriptCalls(&m_storeCalls);
}

// The names object is detached only if it still points at this instance's store calls; if another
// set was attached since, that one stays.
ClassicCalls::~ClassicCalls() {
  releaseDeferredCalls();
  if (m_names.scriptCalls() == &m_storeCalls) m_names.attachScriptCalls(nullptr);
}

// Stops at an empty stack, so an `argc` larger than what was pushed does no harm.
void ClassicCalls::popArguments(int32_t argc) {
  ActionScriptStack& stack = m_names.stack();
  for (int32_t i = 0; i < argc && stack.size() > 0; ++i) stack.pop();
}

void ClassicCalls::pushResult(const ScriptAtom& value) { m_names.stack().push(value); }

// An empty stack yields undefined. Otherwise `out` takes the value before the slot is popped, so
// it is held throughout.
void ClassicCalls::popInto(ScriptAtom& out) {
  ActionScriptStack& stack = m_names.stack();
  if (stack.size() == 0) {
    ScriptAtom::setUndefined(out);
    return;
  }
  ScriptAtom::assign(out, stack.at(stack.size() - 1));
  stack.pop();
}

// The entry that the other calls go through. The caller pushes the arguments with the first on
// top; they are consumed and exactly one result is pushed, undefined if the call was aborted, held
// or found nothing to run. The return value is 0 on every path, so success has to be read from the
// result.
int32_t ClassicCalls::callScriptFunction(ScriptObject* thisObject, player::ScriptThread* timeline,
                                         const ScriptAtom* name, int32_t argc, bool construct,
                                         ScriptObject* function, uint32_t lookupFlags, bool runInitEvents) {
  // An aborted player runs nothing, but still balances the stack: a caller
  // always pops exactly one result.
  if (m_scriptsAborted) {
    popArguments(argc);
    pushResult(ScriptAtom());
    return 0;
  }
  // Tested after the abort flag, so an aborted player records nothing. The caller of a held call
  // gets undefined at once, and the real result is dropped when the node runs.
  if (m_state.callsHeld()) {
    deferCall(thisObject, timeline, name, argc, construct, function, lookupFlags);
    return 0;
  }
  // The stack height below the arguments, with `argc` clamped to what is there: 5 entries and argc
  // 2 give 3, argc 9 gives 0. Cleaning up to a height instead of popping a count stays right if
  // steps inside makeCall moved the stack before it failed.
  const int32_t below = m_names.stack().size() - std::min(std::max(argc, 0), m_names.stack().size());
  if (makeCall(thisObject, timeline, name, argc, construct, function, lookupFlags, runInitEvents)) return 0;
  // Nothing pushed: whatever is left of the arguments goes, undefined comes.
  while (m_names.stack().size() > below) m_names.stack().pop();
  pushResult(ScriptAtom());
  return 0;
}

int32_t ClassicCalls::callScriptFunctionChecked(ScriptObject* thisObject, player::ScriptThread* timeline,
                                                const ScriptAtom* name, int32_t argc, bool construct,
                                                ScriptObject* function, uint32_t lookupFlags,
                                                bool runInitEvents) {
  return callScriptFunction(thisObject, timeline, name, argc, construct, function, lookupFlags,
                            runInitEvents);
}

int32_t ClassicCalls::callEventHandler(ScriptObject* thisObject, player::ScriptThread* timeline,
                                       const char* nameText, int32_t argc, bool construct,
                                       ScriptObject* function, uint32_t lookupFlags, bool runInitEvents) {
  // The atom lives on this frame only. That is enough for a held call too, since its node assigns
  // the name to a member of its own.
  const ScriptAtom name = nameAtom(nameText);
  return callScriptFunction(thisObject, timeline, &name, argc, construct, function, lookupFlags,
                            runInitEvents);
}

void ClassicCalls::deferCall(ScriptObject* thisObject, player::ScriptThread* timeline, const ScriptAtom* name,
                             int32_t argc, bool construct, ScriptObject* function, uint32_t lookupFlags) {
  // Clamped before the node is made, so the node's array has exactly as many slots as can be
  // popped.
  argc = std::min(std::max(argc, 0), m_names.stack().size());
  // A full queue drops the call, but the arguments still go and undefined still comes, as the
  // caller's pop requires.
  if (deferredCount() >= kDeferredCallLimit) {
    popArguments(argc);
    pushResult(ScriptAtom());
    return;
  }
  auto* node = new DoCallFunctionNode(*this, thisObject, timeline, name ? *name : ScriptAtom(), argc,
                                      construct, function, lookupFlags);
  // The first argument is on top, so slot 0 receives it; DoCallFunctionNode::run reverses this
  // when it pushes them again.
  for (int32_t i = 0; i < argc; ++i) popInto(node->m_args[i]);
  queueDoLater(node);
  pushResult(ScriptAtom());
}

// Looks the method up in two passes, first under the current security context and then, if the
// receiver's context allows it, under none. `thisObject` must not be null; makeCall calls this
// only with a receiver.
bool ClassicCalls::findNamedFunction(ScriptObject* thisObject, const ScriptAtom& name, bool construct,
                                     uint32_t lookupFlags, ScriptAtom& functionValue) {
  ClassicPlayerServices& services = m_names;
  ScriptObject* owner = nullptr;
  {
    CurrentContextScope pass(services);
    if (m_lookup.lookupVariable(thisObject, name, functionValue, lookupFlags, version7Rules(),
                                construct ? nullptr : &owner))
      return true;
  }
  if (!m_lookup.allowsSecondPass(thisObject->securityContext())) return false;
  CurrentContextScope pass(services);
  services.setCurrentSecurityContext(nullptr);
  if (!m_lookup.lookupVariable(thisObject, name, functionValue, lookupFlags, version7Rules(), nullptr))
    return false;
  // A function found with no current context counts only if its own context permits foreign calls.
  // Otherwise the value already written to `functionValue` is cleared, so a refused function does
  // not reach the caller.
  ScriptObject* found = objectOfAtom(functionValue);
  if (found && m_lookup.allowsForeignCalls(found->securityContext())) return true;
  ScriptAtom::setUndefined(functionValue);
  return false;
}

// Links an object to its class without running the constructor. If the function has no "prototype"
// variable, no "__proto__" is written. "__constructor__" is set in every case, "constructor" only
// when the version-7 rules do not apply.
void ClassicCalls::setUpConstructed(ScriptObject* object, ScriptObject* function) {
  HeldAtom prototype;
  if (m_lookup.lookupVariable(function, nameAtom("prototype"), prototype.atom, 0, version7Rules(), nullptr))
    object->setVariable(nameAtom("__proto__"), prototype.atom, 0);
  HeldAtom functionValue;
  holdObject(functionValue.atom, m_names, function);
  if (!version7Rules())
    object->setVariable(nameAtom("constructor"), functionValue.atom, kDontEnumerate | kHiddenConstructor);
  object->setVariable(nameAtom("__constructor__"), functionValue.atom, kDontEnumerate | kFromVersion6);
}

// Returns true only after a result has been pushed. Every false return leaves the stack to
// callScriptFunction, which removes the arguments and pushes undefined.
bool ClassicCalls::makeCall(ScriptObject* thisObject, player::ScriptThread* timeline, const ScriptAtom* name,
                            int32_t argc, bool construct, ScriptObject* function, uint32_t lookupFlags,
                            bool runInitEvents) {
  ClassicPlayerServices& services = m_names;
  HeldAtom functionValue, thisValue;
  // The callee comes from one of three places: `function` when given, a string name looked up on
  // the receiver or along the timeline's scope chain, or a non-string `name` that is itself the
  // function value, as constructGlobal passes it.
  if (function) {
    holdObject(functionValue.atom, services, function);
    holdObject(thisValue.atom, services, thisObject);
  } else if (name && isStringKind(*name)) {
    if (thisObject) {
      if (!findNamedFunction(thisObject, *name, construct, lookupFlags, functionValue.atom)) return false;
      holdObject(thisValue.atom, services, thisObject);
    } else if (!m_lookup.resolveVariableTarget(*name, timeline, functionValue.atom, thisValue.atom)) {
      return false;
    }
  } else if (name) {
    ScriptAtom::assign(functionValue.atom, *name);
  }

  // Checked before any argument is popped or object made. Runaway recursion aborts scripts for
  // good, not just this call: callScriptFunction tests the flag first and answers later calls with
  // undefined.
  if (m_state.contextNesting() >= m_callDepthLimit || m_state.callDepth() >= m_callDepthLimit) {
    abortScripts();
    return false;
  }
  ScriptObject* callee =
      functionValue.atom.kind() == kAtomObject ? objectOfAtom(functionValue.atom) : nullptr;
  // A name that resolved to a number or other non-object value ends here, and the caller sees
  // undefined.
  if (!callee) return false;

  CurrentContextScope calleeContext(services);
  // The rest of the call, construction steps included, runs in the callee's context; a callee
  // without one keeps the caller's.
  if (callee->hasSecurityContext()) services.setCurrentSecurityContext(callee->securityContext());
  if (construct) {
    // With an explicit `function` the given receiver is the object under construction, which is
    // how constructTimelineObject turns an existing timeline object into an instance. Otherwise a
    // new object replaces any receiver used for the lookup.
    if (!function) holdObject(thisValue.atom, services, m_nativeClasses.newObject(m_names));
    ScriptObject* constructed = toObject(thisValue.atom);
    holdObject(thisValue.atom, services, constructed);
    // The prototype link, the construct event and the initial properties all come before the
    // constructor body, so that body can already use inherited members and initial values.
    if (constructed) setUpConstructed(constructed, callee);
    if (timeline) {
      if (runInitEvents) m_timelines.runConstructEvent(timeline);
      m_timelines.applyInitialProperties(timeline);
    }
  }
  // Clamped here and not earlier, because the construction steps above may have changed the stack.
  argc = std::min(std::max(argc, 0), m_names.stack().size());
  if (!callee->hasNativeFunction()) return false;

  ArgumentBuffer args(services.gc(), argc);
  // The arguments leave the stack before the native function runs; from then on the rooted buffer
  // is what holds them.
  for (int32_t i = 0; i < argc; ++i) popInto(args.values()[i]);
  NativeCallInfo call;
  call.player = this;
  call.timeline = timeline;
  call.argc = argc;
  call.args = args.values();
  call.construct = construct ? 1 : 0;
  ScriptAtom::assign(call.thisValue, thisValue.atom);
  call.nativeData = callee->nativeData();
  {
    // The scope covers the native function alone, so the depth is back to its old value before the
    // result is pushed.
    CallDepthScope depth(*this, m_state.callDepth());
    callee->nativeFunction()(callee, &call);
  }
  // A constructor may replace its receiver (undefined: the construction
  // yields undefined).
  pushResult(construct ? call.thisValue : call.result);
  // Released only after the push, so the stack already has the value when the record gives up its
  // own.
  ScriptAtom::setUndefined(call.result);
  ScriptAtom::setUndefined(call.thisValue);
  return true;
}

// Passes arguments by span instead of by stack: it pushes them in reverse, calls, and pops the one
// result into `out`. While calls are held, `out` becomes undefined and the function runs later.
void ClassicCalls::callFunction(ScriptObject* function, ScriptObject* thisObject,
                                std::span<const ScriptAtom> args, ScriptAtom& out, bool checked) {
  ActionScriptStack& stack = m_names.stack();
  for (size_t i = args.size(); i > 0; --i) stack.push(args[i - 1]);
  const int32_t argc = int32_t(args.size());
  if (checked) callScriptFunctionChecked(thisObject, nullptr, nullptr, argc, false, function, 0, false);
  else callScriptFunction(thisObject, nullptr, nullptr, argc, false, function, 0, false);
  popInto(out);
}

// A null object is not an error here: makeCall then resolves the name through
// resolveVariableTarget, without a timeline.
void ClassicCalls::callMethodForValue(ScriptObject* object, const char* name, ScriptAtom& out) {
  callEventHandler(object, nullptr, name, 0, false, nullptr, 0, false);
  popInto(out);
}

// If the global object or the class is missing, `classValue` stays undefined, makeCall finds no
// callee, and `out` ends up undefined. The argument is removed from the stack either way.
void ClassicCalls::constructGlobal(const char* className, const ScriptAtom& argument, ScriptAtom& out) {
  HeldAtom classValue;
  ScriptObject* global = m_globals.globalObject();
  if (global)
    m_lookup.lookupVariable(global, nameAtom(className), classValue.atom, 0, version7Rules(), nullptr);
  pushResult(argument);
  callScriptFunction(nullptr, nullptr, &classValue.atom, 1, true, nullptr, 0, false);
  popInto(out);
}

bool ClassicCalls::getVariableNamed(ScriptObject* object, const char* nameText, ScriptAtom& out,
                                    uint32_t lookupFlags, ScriptObject** outOwner) {
  return object &&
         m_lookup.lookupVariable(object, nameAtom(nameText), out, lookupFlags, version7Rules(), outOwner);
}

bool ClassicCalls::broadcastMessage(ScriptObject* object, const ScriptAtom& name, const ScriptAtom* args,
                                    int32_t argc, bool checkPrivileged) {
  if (!object) return false;
  // While the settings are busy, a checked broadcast reaches only objects with a privileged
  // security context; an object with no context is refused.
  if (checkPrivileged && m_state.settingsBusy() &&
      !(object->securityContext() && object->securityContext()->isPrivileged()))
    return false;
  ActionScriptStack& stack = m_names.stack();
  for (int32_t i = argc - 1; i >= 0; --i) stack.push(args[i]);
  // The message name is pushed last and so becomes the first argument: name n with {a, b} calls
  // broadcastMessage(n, a, b), hence `argc + 1`.
  stack.push(name);
  callEventHandler(object, nullptr, "broadcastMessage", argc + 1, false, nullptr, 0, false);
  HeldAtom result;
  popInto(result.atom);
  // Only the boolean true counts; a handler result such as 1 is reported as false.
  return result.atom.m_data == kAtomTrue;
}

// Does not call the method directly. The name is sent as a message through the object's own
// "broadcastMessage", and the return value follows that call's rule.
bool ClassicCalls::callMethodNamed(ScriptObject* object, const char* nameText, const ScriptAtom* args,
                                   int32_t argc, bool checkPrivileged) {
  return broadcastMessage(object, nameAtom(nameText), args, argc, checkPrivileged);
}

bool ClassicCalls::broadcastToContexts(const char* objectPath, const char* eventName, const ScriptAtom* args,
                                       int32_t argc, bool checkPrivileged, bool sameWindowOnly,
                                       const void* window) {
  // The script start time is set only for a broadcast from outside; one sent from within a running
  // classic call leaves the outer script's time alone.
  if (m_state.callDepth() == 0) m_state.setScriptStartTime(m_state.milliseconds());
  // The globals are collected before any script runs, so contexts that handlers add or remove do
  // not disturb the loop.
  std::vector<ContextGlobal> globals;
  m_globals.contextGlobals(globals);
  ClassicPlayerServices& services = m_names;
  bool any = false;
  for (const ContextGlobal& entry : globals) {
    if (!entry.global || (sameWindowOnly && entry.window != window)) continue;
    CurrentContextScope scope(services);
    services.setCurrentSecurityContext(entry.context);
    HeldAtom target;
    holdObject(target.atom, services, entry.global);
    const std::string path = objectPath ? objectPath : "";
    bool found = true;
    // Walks the dotted path one name at a time. For "a.b" it takes "a" (start 0, dot 1), then "b"
    // (start 2, dot 3), and start 4 ends the loop. A missing step, or one that is not an object,
    // ends it with `found` false.
    for (size_t start = 0; found && start <= path.size();) {
      const size_t dot = std::min(path.find('.', start), path.size());
      ScriptObject* from = objectOfAtom(target.atom);
      HeldAtom next;
      found = from && m_lookup.lookupVariable(from, nameAtom(path.substr(start, dot - start).c_str()),
                                              next.atom, 0, version7Rules(), nullptr);
      // `next` is separate from `target` so that the object being searched stays held until its
      // lookup is over.
      if (found) ScriptAtom::assign(target.atom, next.atom);
      start = dot + 1;
    }
    if (!found || target.atom.kind() != kAtomObject) continue;
    // There is no early exit: a true answer from one context does not keep the event from the
    // others.
    if (callMethodNamed(objectOfAtom(target.atom), eventName, args, argc, checkPrivileged)) any = true;
  }
  return any;
}

ScriptObject* ClassicCalls::timelineScriptObject(player::ScriptThread* timeline) {
  if (!timeline) return nullptr;
  ScriptAtom handle;
  ScriptAtom::initHandle(handle, m_names, timeline);
  return objectOfAtom(handle);
}

// Fills the slots without gaps, then pads with null. Usually that is {timeline, global, null};
// version-4 code gets {timeline, null, null}, and without a timeline object the global moves to
// slot 0.
void ClassicCalls::buildScopeChain(player::ScriptThread* timeline, ScriptObject* (&out)[3]) {
  if (!timeline) timeline = m_timelines.rootTimeline();
  int32_t n = 0;
  if (ScriptObject* object = timelineScriptObject(timeline)) out[n++] = object;
  if (!version4Code())
    if (ScriptObject* global = m_globals.globalObject()) out[n++] = global;
  while (n < 3) out[n++] = nullptr;
}

// Gives a timeline's object its class and runs the constructor on it. Sprites and loaded movie
// roots find the class by export name; buttons, text fields and videos use a built-in global
// class, and only if they have a string name.
void ClassicCalls::constructTimelineObject(player::ScriptThread* timeline) {
  ScriptObject* object = timelineScriptObject(timeline);
  if (!object) return;
  ClassicPlayerServices& services = m_names;
  CurrentContextScope scope(services);
  if (object->hasSecurityContext()) services.setCurrentSecurityContext(object->securityContext());

  const int32_t kind = services.characterKindOf(timeline);
  const bool sprite = kind == player::kSpriteCharacter || kind == player::kLoadedMovieRoot;
  HeldAtom classValue;
  if (sprite) {
    const char* exportName = m_timelines.exportName(timeline);
    if (ScriptObject* registered =
            exportName ? m_globals.registeredClass(object->securityContext(), exportName) : nullptr)
      holdObject(classValue.atom, services, registered);
  } else {
    const char* className = kind == player::kButtonCharacter     ? "Button"
                            : kind == player::kEditTextCharacter ? "TextField"
                            : kind == player::kVideoCharacter    ? "Video"
                                                                 : nullptr;
    ScriptObject* global = m_globals.globalObject();
    if (className && global && m_timelines.hasStringName(timeline))
      m_lookup.lookupVariable(global, nameAtom(className), classValue.atom, 0, version7Rules(), nullptr);
  }

  ScriptObject* classObject = objectOfAtom(classValue.atom);
  // With no class to construct, a sprite is still linked to MovieClip, but no constructor runs.
  // The construct event and initial properties are run here because makeCall, which runs them on
  // the other path, is not reached.
  if (!classObject) {
    if (sprite) {
      HeldAtom movieClip;
      ScriptObject* global = m_globals.globalObject();
      if (global &&
          m_lookup.lookupVariable(global, nameAtom("MovieClip"), movieClip.atom, 0, version7Rules(), nullptr))
        if (ScriptObject* movieClipClass = objectOfAtom(movieClip.atom))
          setUpConstructed(object, movieClipClass);
    }
    m_timelines.runConstructEvent(timeline);
    m_timelines.applyInitialProperties(timeline);
    return;
  }

  // The call may destroy the timeline; its weak link tells.
  ScriptObjectHandle* alive = object->handle();
  const ScriptAtom empty = nameAtom("");
  // The class is passed as `function`, so makeCall does not consult the name, and the timeline's
  // own object is the receiver.
  callScriptFunctionChecked(object, timeline, &empty, 0, true, classObject, 0, true);
  m_names.stack().pop();
  // Nothing below may touch `object` or `timeline` before this test, since the constructor's
  // scripts can remove both.
  if (!alive->getObject(true)) return;
  if (sprite && !m_timelines.hasOwnBehaviors(timeline) && (object->eventHandlerMask() & 1) &&
      m_timelines.hasDisplayList(timeline))
    m_timelines.queueEmptyActions(timeline);
}

// The list owns the node from here on; runDeferredCalls or releaseDeferredCalls deletes it.
void ClassicCalls::queueDoLater(DoLaterNode* node) { m_deferred.push_back(node); }

// Marks nodes instead of removing them, so it may be called while the queue is being run. The kind
// test must come before the cast, as the list also holds call nodes.
void ClassicCalls::markDoLaterDone(const void* interval) {
  for (DoLaterNode* node : m_deferred)
    if (node->kind() == DoLaterNode::kIntervalComplete &&
        static_cast<DoIntervalCompleteNode*>(node)->interval() == interval)
      node->markDone();
}

void ClassicCalls::runDeferredCalls() {
  // Nodes queued by a run join the end of the list; each node leaves the
  // list before it runs, so a run that frees the list frees no running node.
  while (!m_deferred.empty() && !m_state.callsHeld()) {
    // Ownership moves to this scope before the list lets go of the node, so it is deleted after
    // its run. If that run causes calls to be held, the loop stops and the remaining nodes keep
    // their order.
    std::unique_ptr<DoLaterNode> node(m_deferred.front());
    m_deferred.pop_front();
    node->run(*this);
  }
}

void ClassicCalls::releaseDeferredCalls() {
  std::deque<DoLaterNode*> nodes;
  // The list is emptied first, so whatever the node destructors do cannot reach a list that is
  // being walked.
  nodes.swap(m_deferred);
  for (DoLaterNode* node : nodes) delete node;
}

void ClassicCalls::abortScripts() {
  m_state.scriptsAborting();
  m_scriptsAborted = true;
}

void ClassicCalls::setCallDepth(int32_t n) {
  // A depth at the limit is not stored: the counter keeps its last valid value and scripts are
  // aborted. Negative values are stored as 0.
  if (n >= m_callDepthLimit) {
    abortScripts();
    return;
  }
  m_state.setCallDepth(static_cast<uint16_t>(std::max(n, 0)));
}

ScriptAtom* ClassicCalls::newAtomArray(int64_t n) {
  // Checked before the multiplication, so an oversized request cannot wrap to a small allocation.
  if (n > kMaxAtomArray) gc::abortTooLargeAllocation();
  const size_t count = size_t(std::max<int64_t>(n, 1));
  auto* atoms = static_cast<ScriptAtom*>(
      services().gc()->alloc(count * sizeof(ScriptAtom), gc::kGCContainsPointers | gc::kGCZero));
  // Each slot is constructed, so an array that is only partly filled can still be released slot by
  // slot.
  for (size_t i = 0; i < count; ++i) new (&atoms[i]) ScriptAtom();
  return atoms;
}

// One native function serves as both reader and writer of "arguments", told apart by the native
// index. Both return the frame's value afterwards; with no running classic call the result is left
// as it was.
void ClassicCalls::argumentsAccessor(ScriptObject* function, void* callRecord) {
  auto* call = static_cast<NativeCallInfo*>(callRecord);
  ClassicCalls& calls = *call->player;
  ClassicCallFrame* frame = calls.m_state.currentCallFrame();
  if (!frame) return;
  if (function->nativeIndex() == kArgumentsWriter) {
    const ScriptAtom value = call->argc > 0 ? call->args[0] : ScriptAtom();
    // Storing the same word again is skipped, which also spares the write barrier.
    if (value.m_data != frame->argumentsValue().m_data) frame->setArgumentsValue(value);
  } else {
    const uintptr_t kind = frame->argumentsValue().kind();
    // The array is built on the first read and stored in the frame, so later reads give the same
    // object. Because null counts as unset too, a script that writes null gets a fresh array on
    // its next read.
    if (kind == kAtomUndefined || kind == kAtomNull) {
      ClassicPlayerServices& services = calls.services();
      ScriptObject* array = calls.m_nativeClasses.newArray(calls.m_names, frame->arguments());
      HeldAtom callee, caller, arrayValue;
      holdObject(callee.atom, services, frame->function());
      if (ScriptObject* previous = frame->callerFunction()) holdObject(caller.atom, services, previous);
      else caller.atom.m_data = kAtomNull;
      array->setVariable(calls.nameAtom("callee"), callee.atom, kDontEnumerate);
      array->setVariable(calls.nameAtom("caller"), caller.atom, kDontEnumerate);
      holdObject(arrayValue.atom, services, array);
      frame->setArgumentsValue(arrayValue.atom);
    }
  }
  ScriptAtom::assign(call->result, frame->argumentsValue());
}

ScriptObject* ClassicCalls::newArgumentsAccessor(bool writer) {
  ScriptObject* accessor = m_nativeClasses.newObject(m_names);
  accessor->setNativeFunction(&ClassicCalls::argumentsAccessor);
  if (writer) accessor->setNativeIndex(kArgumentsWriter);
  return accessor;
}

void ClassicCalls::updateStageSize(StageWindow& window) {
  // A zero or negative scale factor counts as 1, which keeps the division defined. A content width
  // of 1100 at scale 1.5 gives a stage width of 733.
  const double scale = window.scaleFactor() > 0 ? window.scaleFactor() : 1;
  const player::SPOINT size{int32_t(std::lrint(window.contentWidth() / scale)),
                            int32_t(std::lrint(window.contentHeight() / scale))};
  player::SPOINT stored{0, 0};
  // If no size was stored before, this is false, so the first update counts as a resize.
  const bool unchanged = window.storedStageSize(&stored) && stored.x == size.x && stored.y == size.y;
  // Size and layout are brought up to date before any event goes out, so resize handlers see the
  // new values. This happens even when the size did not change.
  window.storeStageSize(size);
  window.refreshLayout();
  if (unchanged || window.resizeEventsSuppressed()) return;
  if (m_stage.hasVirtualMachine()) m_stage.stageResized(window);
  // Only contexts whose domain belongs to this window hear the event, and they hear it after the
  // ActionScript 3 stage.
  broadcastToContexts("Stage", "onResize", nullptr, 0, false, true, &window);
}

void ClassicCalls::updateStageLayout(StageWindow& window, int32_t kind) {
  updateStageSize(window);
  bool first = false, second = false;
  // From movie version 8 on, the two flags follow the scale mode and the layout byte separately.
  // Older movies can set only the first, and need a header version word above 1 and a layout byte
  // of 0.
  if (window.movieVersion() >= 8) {
    first = window.scaleModeWord() == 0;
    second = window.layoutByte() != 0;
  } else {
    first = window.headerVersionWord() > 1 && window.layoutByte() == 0;
  }
  window.setStageLayoutFlags(first, second);
  // The window's own stage rectangle is used unless its scale mode is 3; otherwise the player's is
  // used.
  window.recomputeStageMatrix(window.hasOwnStageRect() && window.ownScaleMode() != 3);
  // Any `kind` other than 1 or 2 updates size, flags and matrix without a repaint or relayout.
  if (kind == 1) window.repaint();
  else if (kind == 2) window.relayout();
}

}  // namespace classic
