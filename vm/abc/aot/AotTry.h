// Throwing and catching in compiled methods. A try statement keeps one
// ExceptionFrame (compiled flag 1) for its protected body; the landing is a
// C++ catch of ScriptException. Invariant: the landing calls
// exceptionFrameEnterCatch before any handler or type test runs, so the
// handler sees the method's own method-frame head and stack-memory top, and
// an exception raised in a catch body goes to the callers with the frame
// already unlinked.
#pragma once

#include <cstdint>

#include "vm/abc/aot/AotTypes.h"
#include "vm/core/ExceptionFrame.h"

namespace velmora {

class Traits;

// Throws the value with the environment's core.
[[noreturn]] void aotThrow(MethodEnv* env, Atom value);
// Throws the core's current exception again, to the frame outside this one.
[[noreturn]] void aotRethrow(MethodEnv* env, ExceptionFrame* frame);
// The normal end of a protected body: when the frame is linked, restores the
// core's top frame, stack-memory top and method-frame head.
void aotRestoreTryState(MethodEnv* env, ExceptionFrame* frame);
// Writes the text and a line feed through the output hook (standard output
// when none is installed) and ends the process at once.
[[noreturn]] void aotThrowFailed(const char* text);
// Returns when value is above undefined; else TypeError 1010 for undefined
// and 1009 for a null of any kind (VerifyError 1107 when the top level cannot
// resolve its TypeError class).
void aotCheckNotNullAtom(MethodEnv* env, Atom value);

// Links frame as the core's top frame with the compiled flag set.
void aotLinkTryFrame(MethodEnv* env, ExceptionFrame* frame);
// The landing's type test, on a frame the landing has already left: the
// caught value when the clause takes it (no type cell, or the cell holds
// traits the value has); otherwise the exception passes on (aotRethrow).
Atom aotCaughtValue(MethodEnv* env, ExceptionFrame* frame, Traits* const* typeCell);

// A try statement with one catch clause. typeCell is null for a clause
// without a type, else the block's cell of the declared type's traits (an
// empty cell catches nothing). handler(value) runs with the frame unlinked.
template <class Body, class Handler>
void aotTryCatch(MethodEnv* env, Traits* const* typeCell, Body&& body, Handler&& handler) {
    ExceptionFrame frame;
    aotLinkTryFrame(env, &frame);
    try {
        body();
    } catch (const ScriptException&) {
        const Atom value = aotCaughtValue(env, &frame, typeCell);
        handler(value);
        return;
    }
    aotRestoreTryState(env, &frame);
}

} // namespace velmora
