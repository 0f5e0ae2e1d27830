// Raising errors by id, throwing values and the debugger's throw notice.
//
// Invariant: a record is reported to the debugger at most once per throw
// sequence: its kSeenByDebugger flag is set before the notice, so a rethrow
// of the same record is not reported again unless the debugger cleared it.
#include "vm/core/errors/ErrorRaising.h"

#include "base/Check.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/objects/ClassClosure.h"
#include "vm/core/debug/Debugger.h"
#include "vm/core/errors/ErrorFormat.h"
#include "vm/core/errors/ExceptionFrame.h"
#include "vm/core/objects/ScriptObject.h"
#include "vm/core/strings/String.h"
#include "vm/core/runtime/Toplevel.h"
#include "vm/core/traits/Traits.h"

namespace velmora {

namespace {

// The catch kinds of exception frames, as the caught-or-uncaught walk reads
// them.
enum CatchKind : int32_t {
  kCatchAny = 0,
  kCatchTyped = 1,
  kCatchStopsSearch = 2,
  kCatchNativeBoundary = ExceptionFrame::kCatchKindLinked,
};

// Whether value is an Error object of the builtin Error type, and then the
// trace it carries.
bool errorTraceOf(AvmCore* core, Atom value, StackTrace** trace) {
  Traits* errorTraits = core->builtinTraits().traits[kBuiltinError];
  if (!errorTraits || !atomIsObject(value)) return false;
  auto* object = static_cast<ScriptObject*>(atomPtr(value));
  if (!object->traits()->isSubtypeOf(errorTraits)) return false;
  return errorObjectTrace(object, trace);
}

}  // namespace

void throwErrorWithArgs(AvmCore* core, ClassClosure* errorClass, int32_t id, String* arg1, String* arg2,
                        String* arg3) {
  throwErrorWithMessage(core, errorClass, id, formatErrorMessageWithArgs(core, id, arg1, arg2, arg3));
}

void throwErrorWithMessage(AvmCore* core, ClassClosure* errorClass, int32_t id, String* message) {
  if (!errorClass) {
    core->console().writeString(message).writeChar('\n');
    PLUMO_FATAL("error #%d raised before the error classes exist", int(id));
  }
  Atom argv[3] = {kNullObjectAtom, message->asAtom(), core->intToAtom(id)};
  const Atom error = errorClass->construct(2, argv);
  throwException(core, newExceptionRecord(core, error));
}

Exception* newExceptionRecord(AvmCore* core, Atom value) {
  StackTrace* trace = nullptr;
  if (!errorTraceOf(core, value, &trace)) trace = core->captureStackTrace();
  return new (core->gc()) Exception(value, trace);
}

void throwAtom(AvmCore* core, Atom value) { throwException(core, newExceptionRecord(core, value)); }

bool exceptionWillBeCaught(AvmCore* core) {
  for (ExceptionFrame* frame = core->exceptionFrame; frame; frame = frame->previous) {
    switch (frame->catchKind) {
      case kCatchAny:
      case kCatchTyped:
        return true;
      case kCatchStopsSearch:
        return false;
      case kCatchNativeBoundary:
        // Beyond a native boundary the call-stack entries would be asked
        // for a handler at their recorded code position; compiled code
        // records none on this host, so no entry can answer and the walk
        // goes on with the next frame.
      default:
        break;
    }
  }
  return false;
}

void throwException(AvmCore* core, Exception* exception) {
  Debugger* debugger = core->debugger();
  if (debugger && !(exception->flags() & Exception::kSeenByDebugger)) {
    exception->setFlags(exception->flags() | Exception::kSeenByDebugger);
    const bool caught = exceptionWillBeCaught(core);
    const bool keep =
        (!caught || core->reportCaughtExceptions) && debugger->exceptionThrown(exception, caught);
    if (!keep) exception->setFlags(exception->flags() & ~Exception::kSeenByDebugger);
  }
  exceptionFrameThrow(core->exceptionFrame, exception);
}

const char* errorClassName(ErrorClass errorClass) {
  static constexpr const char* kNames[] = {"Error",         "TypeError",     "ReferenceError",
                                           "ArgumentError", "VerifyError",   "RangeError",
                                           "EvalError",     "SecurityError", "URIError"};
  return kNames[static_cast<int>(errorClass)];
}

void throwVmError(AvmCore* core, Toplevel* toplevel, ErrorClass errorClass, int32_t id, String* arg1,
                  String* arg2, String* arg3) {
  if (toplevel) toplevel->raiseErrorObject(errorClass, id, arg1, arg2, arg3);
  String* prefix = core->concatOrNull(core->newConstantCString(errorClassName(errorClass)),
                                      core->newConstantCString(": "));
  String* text = core->concatOrNull(prefix, formatErrorMessageWithArgs(core, id, arg1, arg2, arg3));
  throwAtom(core, text->asAtom());
}

}  // namespace velmora
