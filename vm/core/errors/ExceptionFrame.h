// Exception frames: the record every protected region links on its own stack
// so that a throw puts the core's running state back at once, the record a
// throw leaves in the core (Exception, the thrown value with its trace), and
// the method-frame record that compiled methods chain.
//
// On this host the landing is a C++ try/catch at the catch site, not a jump
// buffer: a throw is the C++ exception ScriptException. The out-of-memory
// abort (gc::HeapAbort) is a different type and passes through every
// ActionScript catch site to the outermost heap entry; nothing here catches
// (...). Invariant: a catch site calls exceptionFrameEnterCatch before any
// handler code runs, so the handler sees the core's top frame, call-stack
// head, method-frame head and stack-memory top exactly as they were when its
// frame was linked. Frames are strictly nested; the core's top frame is the
// innermost linked one.
#pragma once

#include <cstdint>
#include <utility>

#include "gc/collector/GCObject.h"
#include "vm/core/values/Atom.h"

namespace velmora {

class AvmCore;
class CallStackEntry;
class StackTrace;

// Two words in the frame of every running compiled method, linked at the head
// of the core's method-frame chain on entry and unlinked on a normal return.
// An exception skips the unlink; the catching frame restores the head.
class MethodFrameRecord {
 public:
  // Flags in the low bits of env. Readers that want an environment skip a
  // record with kCodeContext set, and a word below 4.
  static constexpr uintptr_t kCodeContext = 1;
  static constexpr uintptr_t kDefaultXmlNamespace = 2;  // a third word follows

  MethodFrameRecord* next;  // the head when the method was entered
  uintptr_t env;            // the MethodEnv; compiled methods store it plain
};

// The thrown-value record a throw makes (also known by its record name,
// ExceptionRecord). The core's current exception is the last one thrown;
// catch code reads the value from it.
class Exception : public gc::GCTracedObject {
 public:
  // Bit of flags: script may not catch this throw (the terminal script
  // timeout). Compiled catch clauses and runProtected pass it on; only a
  // native entry's runProtectedEntry takes it.
  static constexpr uint32_t kUncatchable = 1;
  // Bit of flags: the debugger has been told of this throw.
  static constexpr uint32_t kSeenByDebugger = 2;

  Exception(Atom value, StackTrace* stackTrace);

  Atom value() const { return m_value; }
  StackTrace* stackTrace() const { return m_stackTrace; }
  uint32_t flags() const { return m_flags; }
  void setFlags(uint32_t flags) { m_flags = flags; }
  bool catchable() const { return !(m_flags & kUncatchable); }

 private:
  Atom m_value = 0;  // stored through the atom write barrier
  StackTrace* m_stackTrace = nullptr;
  uint32_t m_flags = 0;
};
using ExceptionRecord = Exception;

// An ActionScript throw in flight: the record is also the core's current
// exception. Deliberately not a std::exception.
struct ScriptException {
  Exception* exception;
};

// One protected region. Made unlinked (core null); linked by
// exceptionFramePush or by the constructor that takes a core. Landing and
// leaving unlink it (core null again); the destructor leaves it if it is
// still linked, so a frame that the out-of-memory abort unwinds takes itself
// off the chain.
class ExceptionFrame {
 public:
  // Set when linked (catchKind 4). Only the debugger's throw notice reads it.
  static constexpr int32_t kCatchKindLinked = 4;

  ExceptionFrame() = default;
  explicit ExceptionFrame(AvmCore* core);
  ~ExceptionFrame();
  ExceptionFrame(const ExceptionFrame&) = delete;
  ExceptionFrame& operator=(const ExceptionFrame&) = delete;

  bool linked() const { return core != nullptr; }

  AvmCore* core = nullptr;  // null while not linked
  ExceptionFrame* previous = nullptr;
  MethodFrameRecord* savedMethodFrame = nullptr;
  void* stackMark = nullptr;  // the collector's stack-memory top
  CallStackEntry* savedCallStack = nullptr;
  int32_t catchKind = 0;
  int32_t compiled = 0;  // 1 for a frame that compiled code links
};

// Links the frame as the core's top frame and saves the chains; returns 0.
// The first frame on an empty chain calls the core's entering hook.
int exceptionFramePush(ExceptionFrame* frame, AvmCore* core);
// The first step of a landing: unlinks the frame and restores the top frame,
// the call-stack head, the method-frame head and the stack-memory top.
void exceptionFrameEnterCatch(ExceptionFrame* frame);
// The normal end of the protected code: when still linked, unlinks the frame
// and restores the top frame, the stack-memory top and the method-frame
// head (not the call-stack head: the region has closed its entries).
// Changes nothing for a frame that is not linked.
void exceptionFrameLeave(ExceptionFrame* frame);
// Stores the record as the core's current exception and throws it to the
// innermost catch site (for frames of native and compiled code alike).
// The frame must be linked: every entry into the core links one before any
// script runs.
[[noreturn]] void exceptionFrameThrow(ExceptionFrame* frame, Exception* exception);

// Throws the record on to the innermost linked frame as it is (a record
// that is passed on, not a new throw).
[[noreturn]] void rethrowException(AvmCore* core, Exception* exception);

namespace detail {
template <bool kTakesUncatchable, class Body, class Handler>
void runCatching(AvmCore* core, Body&& body, Handler&& handler) {
  ExceptionFrame frame(core);
  try {
    std::forward<Body>(body)();
  } catch (const ScriptException& thrown) {
    exceptionFrameEnterCatch(&frame);
    if (!kTakesUncatchable && !thrown.exception->catchable()) rethrowException(core, thrown.exception);
    std::forward<Handler>(handler)(thrown.exception);
    return;
  }
  exceptionFrameLeave(&frame);
}
}  // namespace detail

// The catch site of native code: runs body inside a linked frame; when an
// ActionScript exception reaches the frame, restores the chains, then runs
// handler(exception), which may throw again. An uncatchable exception goes
// on to the outer frame without the handler, so no native catch-all
// swallows it. HeapAbort passes through.
template <class Body, class Handler>
void runProtected(AvmCore* core, Body&& body, Handler&& handler) {
  detail::runCatching<false>(core, std::forward<Body>(body), std::forward<Handler>(handler));
}

// The catch site of a native entry that calls into script (a timer, an
// event dispatch, a frame script): as runProtected, but the handler takes
// every exception, the uncatchable ones included, since nothing outside the
// entry could.
template <class Body, class Handler>
void runProtectedEntry(AvmCore* core, Body&& body, Handler&& handler) {
  detail::runCatching<true>(core, std::forward<Body>(body), std::forward<Handler>(handler));
}

// The frame boundary of a call from the core or a codec into script whose
// failure must not reach its caller: runs body as a native entry does; when
// any exception reaches the boundary, restores the chains and hands the
// record to report (the uncaught-error report, an "asyncError" event, or
// nothing at all), and whatever report itself throws is dropped. Answers
// whether body completed, so that the caller can make its result undefined.
template <class Body, class Report>
bool runAtFrameBoundary(AvmCore* core, Body&& body, Report&& report) {
  bool completed = false;
  runProtectedEntry(
      core,
      [&] {
        std::forward<Body>(body)();
        completed = true;
      },
      [&](Exception* exception) {
        runProtectedEntry(
            core, [&] { report(exception); }, [](Exception*) {});
      });
  return completed;
}

// The value form: body's value, or undefined once the boundary caught.
template <class Body, class Report>
Atom valueAtFrameBoundary(AvmCore* core, Body&& body, Report&& report) {
  Atom value = kUndefinedAtom;
  if (!runAtFrameBoundary(
          core, [&] { value = std::forward<Body>(body)(); }, std::forward<Report>(report)))
    value = kUndefinedAtom;
  return value;
}

}  // namespace velmora
