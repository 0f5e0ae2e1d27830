// Linking, leaving and landing in exception frames, and the thrown-value
// record.
#include "vm/core/errors/ExceptionFrame.h"

#include "gc/barriers/WriteBarrier.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/debug/Profiler.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora {

namespace {

// The restores that a landing and a normal leave share. The stack-memory
// mark becomes the top when it lies in the current segment; a mark below it
// frees the segments opened since: freeStackMemory does both.
void unlink(ExceptionFrame* frame, bool restoreCallStack) {
  AvmCore* core = frame->core;
  core->exceptionFrame = frame->previous;
  if (restoreCallStack) {
    // A landing: a profiler that wants data hears of the catch.
    Profiler* profiler = core->profiler();
    const CallStackEntry* saved = frame->savedCallStack;
    if (profiler && profiler->enabled() && saved && saved->env)
      profiler->exceptionCaught(saved->env->method());
    core->callStack = frame->savedCallStack;
    core->unwindingScript = false;
  }
  core->currentMethodFrame = frame->savedMethodFrame;
  // Most regions take no stack memory: the mark is still the top.
  gc::GC* gc = core->gc();
  if (gc->stackMemoryTop() != frame->stackMark) gc->freeStackMemory(frame->stackMark);
  frame->core = nullptr;
}

}  // namespace

Exception::Exception(Atom value, StackTrace* stackTrace) {
  gc::GC* gc = gc::GC::gcOf(this);
  writeBarrierAtomInit(gc, this, &m_value, value);
  gc::GC::writeBarrier(gc, this, &m_stackTrace, stackTrace);
}

ExceptionFrame::ExceptionFrame(AvmCore* core) { exceptionFramePush(this, core); }

ExceptionFrame::~ExceptionFrame() { exceptionFrameLeave(this); }

int exceptionFramePush(ExceptionFrame* frame, AvmCore* core) {
  frame->core = core;
  frame->previous = core->exceptionFrame;
  if (!frame->previous) core->enteringHook();
  core->exceptionFrame = frame;
  frame->savedCallStack = core->callStack;
  frame->catchKind = ExceptionFrame::kCatchKindLinked;
  frame->stackMark = core->gc()->stackMemoryTop();
  frame->savedMethodFrame = core->currentMethodFrame;
  frame->compiled = 0;
  return 0;
}

void exceptionFrameEnterCatch(ExceptionFrame* frame) {
  if (frame->core) unlink(frame, true);
}

void exceptionFrameLeave(ExceptionFrame* frame) {
  if (frame->core) unlink(frame, false);
}

void exceptionFrameThrow(ExceptionFrame* frame, Exception* exception) {
  frame->core->exceptionAddr = exception;
  frame->core->unwindingScript = true;
  // A frame of compiled code lands in the innermost compiled catch site,
  // one of native code in its own: on this host both are the innermost
  // C++ catch site, so the compiled flag needs no branch here.
  throw ScriptException{exception};
}

void rethrowException(AvmCore* core, Exception* exception) {
  exceptionFrameThrow(core->exceptionFrame, exception);
}

}  // namespace velmora
