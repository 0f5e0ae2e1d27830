// The classic intervals (see the header). A firing pushes the extra
// arguments last first, so the first ends on top, and the call leaves one
// value on the stack: its result, dropped when the firing completes.
#include "classic/intervals/ClassicIntervals.h"

#include <new>

#include "classic/values/ClassicPlayerNames.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "platform/threads/PlatformCriticalSection.h"
#include "player/core/FrameClock.h"
#include "player/core/ScriptRunState.h"
#include "player/movie/ScriptPlayer.h"
#include "player/security/SecurityContext.h"

namespace classic {

namespace {

// The player's lock for as long as it lives, left on every way out.
class HostLock {
 public:
  explicit HostLock(ClassicIntervalHost& host) : m_host(host) { m_host.enterLock(); }
  ~HostLock() { m_host.leaveLock(); }
  HostLock(const HostLock&) = delete;
  HostLock& operator=(const HostLock&) = delete;

 private:
  ClassicIntervalHost& m_host;
};

}  // namespace

// --- the CorePlayer host ---

double CorePlayerIntervalHost::rootFrameInterval() {
  return m_parts.scriptRun.movies().frameInterval(m_parts.scriptRun.state().rootMovie);
}
int32_t CorePlayerIntervalHost::milliseconds() { return m_parts.clock.milliseconds(); }
player::ScriptThread* CorePlayerIntervalHost::rootTimeline() { return m_parts.scriptRun.state().rootMovie; }
const void* CorePlayerIntervalHost::currentScriptMovie() { return m_parts.scriptRun.executingMovie(); }
bool CorePlayerIntervalHost::playerClosing() { return m_parts.scriptRun.closing(); }
void CorePlayerIntervalHost::debuggerCheckpoint(int32_t reason) {
  m_parts.profilerSeam.debuggerCheckpoint(reason);
}
void CorePlayerIntervalHost::enterLock() { platform::enterCriticalSection(m_parts.lock); }
void CorePlayerIntervalHost::leaveLock() { platform::leaveCriticalSection(m_parts.lock); }

// --- one interval ---

ClassicInterval::ClassicInterval(ClassicIntervals& intervals, ScriptObject* target,
                                 const ScriptAtom& methodName, double delay, bool repeats,
                                 const ScriptAtom* arguments, uint32_t argumentCount, const void* owner,
                                 player::SecurityContext* context)
    : Interval(&intervals, delay, repeats, owner, context),
      m_intervals(intervals),
      m_argumentCount(argumentCount),
      m_root(intervals.calls().services().gc(), &m_held, sizeof m_held),
      m_argumentRoot(intervals.calls().services().gc(), nullptr, 0) {
  // The handle is what target() asks on each check and firing. It can outlive the object, which is
  // how a timeline's interval notices that its target is gone.
  m_held.target = target->strongHandle();
  m_held.methodName = methodName;
  // A timeline's object lives as long as its timeline; any other target is
  // kept alive by the interval.
  if (!target->getScriptThread()) {
    ScriptAtom word;
    word.m_data = ScriptAtom::taggedWord(target, kAtomObject);
    ScriptAtom::assign(m_held.targetValue, word);
  }
  // Without arguments m_arguments stays null and the argument root stays empty; the destructor's
  // loop and its null test rely on that.
  if (argumentCount == 0) return;
  m_arguments = static_cast<ScriptAtom*>(gc::systemNew(argumentCount * sizeof(ScriptAtom)));
  for (uint32_t i = 0; i < argumentCount; ++i) {
    // systemNew returns raw memory, so each slot is constructed before assign treats it as an
    // atom.
    new (&m_arguments[i]) ScriptAtom();
    ScriptAtom::assign(m_arguments[i], arguments[i]);
  }
  // The root gets its range only once every slot holds a valid atom, so the collector has no
  // half-built slot to read.
  m_argumentRoot.setRange(m_arguments, argumentCount * sizeof(ScriptAtom));
}

ClassicInterval::~ClassicInterval() {
  for (uint32_t i = 0; i < m_argumentCount; ++i) ScriptAtom::setUndefined(m_arguments[i]);
  // The range is emptied before the block is freed; otherwise the root would still point the
  // collector at released memory.
  m_argumentRoot.setRange(nullptr, 0);
  if (m_arguments) gc::systemDelete(m_arguments);
  ScriptAtom::setUndefined(m_held.methodName);
  ScriptAtom::setUndefined(m_held.targetValue);
}

// Null both when there is no handle and when the handle's object is gone, so callers need only one
// test.
ScriptObject* ClassicInterval::target() const { return m_held.target ? m_held.target->getObject() : nullptr; }

bool ClassicInterval::checkTarget() { return target() != nullptr; }

void ClassicInterval::fire() {
  ClassicCalls& calls = m_intervals.calls();
  ClassicIntervalHost& host = m_intervals.host();
  ActionScriptStack& stack = calls.names().stack();
  // With the arguments (a, b) this pushes b and then a, which leaves a on top as the call's first
  // argument.
  for (uint32_t i = m_argumentCount; i > 0; --i) stack.push(m_arguments[i - 1]);
  const auto argc = static_cast<int32_t>(m_argumentCount);
  ScriptObject* object = target();
  // An undefined method name means the target is itself the function, so it goes in as the
  // function and there is no this object. Otherwise the target is the this object and the name
  // selects the method.
  if (isUndefined(m_held.methodName))
    calls.callScriptFunction(nullptr, host.rootTimeline(), nullptr, argc, false, object, 0, false);
  else
    calls.callScriptFunction(object, host.rootTimeline(), &m_held.methodName, argc, false, nullptr, 0, false);
  host.debuggerCheckpoint(1);
  // Under the hold the result stays on the stack until completeFire runs. The node is queued under
  // this interval's address, the same key that cancelCompletions passes to markDoLaterDone.
  if (host.scriptHold()) {
    calls.queueDoLater(new DoIntervalCompleteNode(calls.services().gc(), this, [](void* interval) {
      static_cast<ClassicInterval*>(interval)->completeFire();
    }));
  } else {
    finishFiring();
  }
  // A one-shot is marked here on both paths, so its completion may still be queued when it is
  // already dead.
  if (!repeat) dead = 1;
}

void ClassicInterval::finishFiring() {
  ClassicIntervalHost& host = m_intervals.host();
  ActionScriptStack& stack = m_intervals.calls().names().stack();
  // Balances the one value the call left. The size test keeps an empty stack from being popped.
  if (stack.size() > 0) stack.pop();
  if (host.takeUpdateAfterEvent()) host.renderWindowsNow();
  // Rescheduling comes last, after the script and any rendering it asked for have taken their
  // time.
  reschedule();
}

void ClassicInterval::completeFire() {
  // In a closing player the deferred completion neither touches the stack nor renders; it only
  // reschedules.
  if (m_intervals.host().playerClosing()) {
    reschedule();
    return;
  }
  finishFiring();
}

// --- the service ---

ClassicIntervals::ClassicIntervals(ClassicCalls& calls, ClassicIntervalHost* host)
    : m_calls(calls), m_host(host ? host : &m_nullHost) {}

ClassicIntervals::~ClassicIntervals() {
  // The intervals go while the host still exists, because the manager reaches the clock and frame
  // interval through it. The manager itself is a member and is destroyed only after this body.
  m_manager.clearAll();
  delete m_ownHost;
}

void ClassicIntervals::attachPlayer(const player::PlayerParts& parts) {
  if (m_host != &m_nullHost) return;
  m_ownHost = new CorePlayerIntervalHost(parts);
  m_host = m_ownHost;
}

void ClassicIntervals::release() {
  m_manager.clearAll();
  // A host given to the constructor is not owned, so it stays in use. One made by attachPlayer
  // gives way to the null host, after which attachPlayer can make another.
  if (!m_ownHost) return;
  m_host = &m_nullHost;
  delete m_ownHost;
  m_ownHost = nullptr;
}

double ClassicIntervals::createClassicInterval(ScriptObject* target, const ScriptAtom& methodName,
                                               int32_t delay, bool repeats, const ScriptAtom* arguments,
                                               uint32_t argumentCount, const void* owner,
                                               player::SecurityContext* context) {
  // Stays 0 when the allocation fails or the manager hands out no id, and callers read 0 as
  // refused.
  double id = 0;
  auto* interval = new (std::nothrow)
      ClassicInterval(*this, target, methodName, delay, repeats, arguments, argumentCount, owner, context);
  if (interval) m_manager.addInterval(interval, &id);
  return id;
}

// --- native class 250 ---

namespace {

void createFromNative(ClassicIntervals& intervals, bool repeats, NativeCallInfo& call) {
  if (call.argc < 2 || isUndefined(call.args[1])) return;
  const uintptr_t kind = call.args[0].kind();
  if (kind != kAtomObject && kind != kAtomHandle) return;
  ScriptObject* target = objectOfAtom(call.args[0]);
  if (!target) return;
  ClassicCalls& calls = intervals.calls();
  ClassicPlayerServices& services = calls.services();
  ScriptAtom methodName;
  int32_t delay = 0;
  // Index of the first extra argument. A function target is followed by the delay, so extras start
  // at 2; an object target is followed by a method name and the delay, so they start at 3. For
  // (object, "tick", 50, 7) the count below is 4 - 3 = 1.
  int32_t first = 2;
  if (target->isCallable(call.args[0])) {
    delay = calls.atomToInt32(call.args[1]);
  } else {
    if (call.argc < 3 || isUndefined(call.args[2])) return;
    HeldAtom text;
    calls.atomToStringAtom(text.atom, call.args[1]);
    // A method is looked up by name atom, so a string is interned first. Whatever is still no name
    // after this step ends the call without an interval.
    if (text.atom.kind() == kAtomString)
      services.internStringRep16(methodName, static_cast<StringRep16*>(text.atom.untaggedPointer()));
    else ScriptAtom::initCopy(methodName, text.atom);
    if (methodName.kind() != kAtomName) return;
    delay = calls.atomToInt32(call.args[2]);
    first = 3;
  }
  player::SecurityContext* context = services.currentSecurityContext();
  // Code of a movie below version 8 makes intervals without a security context: version 7 passes
  // null, version 8 the current one.
  if (services.currentContextMovieVersion() < 8) context = nullptr;
  // Cannot wrap below zero, since each branch above has checked that argc is at least first.
  const auto count = static_cast<uint32_t>(call.argc - first);
  double id = 0;
  {
    HostLock lock(intervals.host());
    id = intervals.createClassicInterval(target, methodName, delay, repeats, call.args + first, count,
                                         intervals.host().currentScriptMovie(), context);
  }
  // A refused interval leaves the result as it was instead of storing 0.
  if (id != 0) ScriptAtom::setNumber(call.result, id, services);
}

}  // namespace

void classicIntervalNative(ClassicIntervals& intervals, int32_t method, NativeCallInfo& call) {
  if (method == 0 || method == 2) {
    createFromNative(intervals, method == 0, call);
    return;
  }
  if (method != 1 || call.argc < 1 || isUndefined(call.args[0])) return;
  const double id = intervals.calls().atomToInt32(call.args[0]);
  // A refused clear ends silently: the script gets no result and the interval keeps running.
  if (intervals.manager().isClearRefused(id, intervals.calls().services().currentSecurityContext())) return;
  intervals.manager().clearInterval(id);
}

}  // namespace classic
