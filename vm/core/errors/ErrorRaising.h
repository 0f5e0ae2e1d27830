// Raising ActionScript errors from native code: an error class, an id and
// up to three String arguments become a constructed error object that is
// thrown; any value can be thrown with throwAtom. Every throw passes
// through throwException, which tells an attached debugger of it (once per
// record) before the unwinding to the innermost exception frame starts.
//
// Invariant: none of the throwing functions returns. A throw needs a linked
// exception frame (every entry into the core links one first).
//
// throwVmError is the way the machine raises an error by class and id: the
// top level throws an object of the class when it can resolve the class
// (Toplevel::raiseErrorObject); otherwise, and without a top level, the
// thrown value is the text "<Class>: Error #<id>".
#pragma once

#include <cstdint>

#include "vm/core/values/Atom.h"
#include "vm/core/errors/ErrorMessages.h"

namespace velmora {

class AvmCore;
class ClassClosure;
class Exception;
class ScriptObject;
class StackTrace;
class String;
class Toplevel;

// The error classes the machine raises by class and id.
enum class ErrorClass : uint8_t {
  kError,
  kTypeError,
  kReferenceError,
  kArgumentError,
  kVerifyError,
  kRangeError,
  kEvalError,
  kSecurityError,
  kURIError,
};

// The text of an error class ("VerifyError"...).
const char* errorClassName(ErrorClass errorClass);

// Raises the error on the top level (which may be null while none exists).
[[noreturn]] void throwVmError(AvmCore* core, Toplevel* toplevel, ErrorClass errorClass, int32_t id,
                               String* arg1 = nullptr, String* arg2 = nullptr, String* arg3 = nullptr);

// Builds the message of id with its arguments filled in (the bare "Error #"
// and id without a debugger), constructs errorClass with (message, id) and
// throws the new object. Without a class the message and a line feed go to
// the core's console and the process stops with an internal fatal error:
// there is nothing to construct.
[[noreturn]] void throwErrorWithArgs(AvmCore* core, ClassClosure* errorClass, int32_t id,
                                     String* arg1 = nullptr, String* arg2 = nullptr, String* arg3 = nullptr);

// Constructs errorClass with (message, id) and throws the new object; the
// message is used as given. Without a class, as throwErrorWithArgs.
[[noreturn]] void throwErrorWithMessage(AvmCore* core, ClassClosure* errorClass, int32_t id, String* message);

// A new record for a thrown value: an Error object brings the stack trace it
// captured when it was made, any other value the call stack of now.
Exception* newExceptionRecord(AvmCore* core, Atom value);

// Whether object is of the Error class's native type, and then the stack
// trace it captured when it was made (null without a debugger). A class of
// the Error type whose native class is not bound yet makes plain instances,
// which answer false. Defined with the Error class, so the core needs no
// more of it than this declaration.
bool errorObjectTrace(ScriptObject* object, StackTrace** trace);

// Throws any value.
[[noreturn]] void throwAtom(AvmCore* core, Atom value);

// Reports the record to the debugger (when there is one and the record has
// not been reported), then unwinds to the innermost exception frame.
[[noreturn]] void throwException(AvmCore* core, Exception* exception);

// Whether a throw now would land in a catching frame: walks the core's
// exception frames from the innermost outward by their catch kind.
bool exceptionWillBeCaught(AvmCore* core);

}  // namespace velmora
