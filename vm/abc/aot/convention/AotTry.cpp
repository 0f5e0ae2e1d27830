// The throw routines of compiled code and the landing of a try statement.
// Invariant: an exception raised by the landing code itself (leaving the
// frame, the type test) ends the process with "throw failed"; it cannot be
// delivered anywhere sound.
#include "vm/abc/aot/convention/AotTry.h"

#include "base/Check.h"
#include "vm/abc/MethodEnv.h"
#include "vm/core/values/AtomOperators.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

void aotThrow(MethodEnv* env, Atom value) { throwAtom(env->core(), value); }

void aotRethrow(MethodEnv* env, ExceptionFrame*) {
  AvmCore* core = env->core();
  throwException(core, core->exceptionAddr);
}

void aotRestoreTryState(MethodEnv*, ExceptionFrame* frame) { exceptionFrameLeave(frame); }

void aotThrowFailed(std::string_view text) { PLUMO_FATAL("%.*s", int(text.size()), text.data()); }

void aotCheckNotNullAtom(MethodEnv* env, Atom value) {
  if (value > kUndefinedAtom) return;
  const int32_t id = value == kUndefinedAtom ? kUndefinedHasNoProperties : kNullObjectReference;
  Toplevel* toplevel = env->toplevel();
  if (!toplevel) throwVmError(env->core(), nullptr, ErrorClass::kTypeError, id);
  if (!toplevel->typeErrorClass()) toplevel->throwVerifyError(kCorruptByteCode);
  toplevel->throwTypeErrorId(id);
}

void aotLinkTryFrame(MethodEnv* env, ExceptionFrame* frame) {
  exceptionFramePush(frame, env->core());
  frame->compiled = 1;
}

Atom aotLandCatch(MethodEnv* env, ExceptionFrame* frame) {
  Atom value = 0;
  try {
    exceptionFrameEnterCatch(frame);
    value = env->core()->exceptionAddr->value();
  } catch (const ScriptException&) {
    aotThrowFailed("throw failed");
  }
  // No clause of script takes an uncatchable exception.
  if (!env->core()->exceptionAddr->catchable()) aotRethrow(env, frame);
  return value;
}

bool aotClauseTakes(Atom value, Traits* const* typeCell) {
  return !typeCell || (*typeCell && atomIsType(value, *typeCell));
}

Atom aotCaughtValue(MethodEnv* env, ExceptionFrame* frame, Traits* const* typeCell) {
  const Atom value = aotLandCatch(env, frame);
  if (!aotClauseTakes(value, typeCell)) aotRethrow(env, frame);
  return value;
}

}  // namespace velmora
