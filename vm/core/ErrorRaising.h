// Raising ActionScript errors from native code: an error class, an id and
// up to three String arguments become a constructed error object that is
// thrown; any value can be thrown with throwAtom. Every throw passes
// through throwException, which tells an attached debugger of it (once per
// record) before the unwinding to the innermost exception frame starts.
//
// Invariant: none of the throwing functions returns. A throw needs a linked
// exception frame (every entry into the core links one first).
#pragma once

#include <cstdint>

#include "vm/core/Atom.h"

namespace velmora {

class AvmCore;
class ClassClosure;
class Exception;
class String;

// Builds the message of id with its arguments filled in (the bare "Error #"
// and id without a debugger), constructs errorClass with (message, id) and
// throws the new object. Without a class the message and a line feed go to
// the core's console and the process stops with an internal fatal error:
// there is nothing to construct.
[[noreturn]] void throwErrorWithArgs(AvmCore* core, ClassClosure* errorClass, int32_t id, String* arg1 = nullptr,
                                     String* arg2 = nullptr, String* arg3 = nullptr);

// A new record for a thrown value: an Error object brings the stack trace it
// captured when it was made, any other value the call stack of now.
Exception* newExceptionRecord(AvmCore* core, Atom value);

// Throws any value.
[[noreturn]] void throwAtom(AvmCore* core, Atom value);

// Reports the record to the debugger (when there is one and the record has
// not been reported), then unwinds to the innermost exception frame.
[[noreturn]] void throwException(AvmCore* core, Exception* exception);

// Whether a throw now would land in a catching frame: walks the core's
// exception frames from the innermost outward by their catch kind.
bool exceptionWillBeCaught(AvmCore* core);

}  // namespace velmora
