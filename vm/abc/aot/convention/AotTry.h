// Throwing and catching in compiled methods. A try statement keeps one
// ExceptionFrame (compiled flag 1) for its protected body; the landing is a
// C++ catch of ScriptException. Invariant: the landing calls
// exceptionFrameEnterCatch before any handler or type test runs, so the
// handler sees the method's own method-frame head and stack-memory top, and
// an exception raised in a catch body goes to the callers with the frame
// already unlinked.
#pragma once

#include <cstdint>
#include <string_view>

#include "vm/abc/aot/convention/AotTypes.h"
#include "vm/core/errors/ExceptionFrame.h"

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
[[noreturn]] void aotThrowFailed(std::string_view text);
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
// The landing without a type test: leaves the frame and gives the value;
// an uncatchable exception passes on to the callers.
Atom aotLandCatch(MethodEnv* env, ExceptionFrame* frame);
// Whether a clause with this type cell takes the value (see aotCaughtValue).
bool aotClauseTakes(Atom value, Traits* const* typeCell);

// One catch clause of a try statement with several: the first clause in
// order whose type takes the value runs.
template <class Handler>
struct AotCatchClause {
  Traits* const* typeCell;
  Handler handler;
};
template <class Handler>
AotCatchClause(Traits* const*, Handler) -> AotCatchClause<Handler>;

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

// A try statement with several catch clauses, tried in order; a value that
// none takes passes on to the callers.
template <class Body, class... Handlers>
void aotTryCatchClauses(MethodEnv* env, Body&& body, AotCatchClause<Handlers>... clauses) {
  ExceptionFrame frame;
  aotLinkTryFrame(env, &frame);
  try {
    body();
  } catch (const ScriptException&) {
    const Atom value = aotLandCatch(env, &frame);
    const bool handled = ((aotClauseTakes(value, clauses.typeCell) && (clauses.handler(value), true)) || ...);
    if (!handled) aotRethrow(env, &frame);
    return;
  }
  aotRestoreTryState(env, &frame);
}

}  // namespace velmora
