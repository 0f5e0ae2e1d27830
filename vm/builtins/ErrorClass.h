// The native side of `Error` and its eleven builtin subclasses: the error
// object (its creation trace and the three declared fields), the class
// object of `Error` and the shared base of the subclasses' class objects.
// Calling any of these classes as a function constructs, exactly as `new`.
//
// Invariant: ErrorObject's native fields after the stack trace are the
// declared slots of `Error` (`_errorID`, `message`, `name`) at the offsets
// the traits layout gives them, so compiled code reading a slot and native
// code reading a field see the same word. kAotSlotOffset is where that slot
// area starts.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vm/core/objects/ClassClosure.h"

namespace velmora {
class StackTrace;
}

// The class object's name `ErrorClass` is taken in velmora by the enum of
// error kinds that the raising hooks use, so these types live one level in.
namespace velmora::errors {

class ErrorObject : public ScriptObject {
 public:
  // Where the declared slots begin: right after the stack trace.
  static constexpr uint16_t kAotSlotOffset = uint16_t(sizeof(ScriptObject) + sizeof(void*));

  // message and name null; the current call stack is captured while the
  // core has a debugger.
  ErrorObject(VTable* ivtable, ScriptObject* delegate);
  // Releases message and name and drops the trace.
  ~ErrorObject() override;

  // An instance sized by the instance traits (native part plus any slots
  // and table of subclasses).
  static ErrorObject* create(VTable* ivtable, ScriptObject* delegate);

  StackTrace* stackTrace() const { return m_stackTrace; }
  int32_t errorID() const { return m_errorID; }
  Atom message() const { return m_message; }
  Atom name() const { return m_name; }

  // Error/getStackTrace: null without a debugger; otherwise the error's
  // string conversion, "\n", then the trace's text when there is one.
  String* getStackTrace();

 private:
  friend struct ErrorObjectLayout;

  StackTrace* m_stackTrace = nullptr;
  int32_t m_errorID;
  Atom m_message;  // counted, stored through the atom barrier
  Atom m_name;     // counted, stored through the atom barrier
};

// The field offsets, for the checks against the slot layout. The type is
// not standard-layout (it has virtual functions), but it has no virtual
// base, so both compilers give fixed offsets.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
struct ErrorObjectLayout {
  static constexpr size_t kStackTrace = offsetof(ErrorObject, m_stackTrace);
  static constexpr size_t kErrorID = offsetof(ErrorObject, m_errorID);
  static constexpr size_t kMessage = offsetof(ErrorObject, m_message);
  static constexpr size_t kName = offsetof(ErrorObject, m_name);
};
#pragma GCC diagnostic pop

// The class object of `Error`. Its prototype is a plain object whose
// delegate is Object's prototype.
class ErrorClass : public ClassClosure {
 public:
  explicit ErrorClass(VTable* cvtable);

  // Error(...) constructs.
  Atom call(int32_t argc, Atom* argv) override;
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;

  // Error$/getErrorMessage: the core's message of the id, placeholders kept.
  static String* getErrorMessage(AvmCore* core, int32_t id);
};

// The base of the subclasses' class objects; instances come from Error's
// class object, the nearest native base.
class NativeErrorClass : public ClassClosure {
 public:
  explicit NativeErrorClass(VTable* cvtable) : ClassClosure(cvtable) {}
  // TypeError(...) and its siblings construct.
  Atom call(int32_t argc, Atom* argv) override;
};

// The eleven subclasses: class object and instance type of each.
#define PLUMO_NATIVE_ERROR_CLASSES(X) \
  X(ArgumentError)                    \
  X(DefinitionError)                  \
  X(EvalError)                        \
  X(RangeError)                       \
  X(ReferenceError)                   \
  X(SecurityError)                    \
  X(SyntaxError)                      \
  X(TypeError)                        \
  X(URIError)                         \
  X(UninitializedError)               \
  X(VerifyError)

// Each subclass's class object makes instances of its own instance type.
#define PLUMO_DECLARE_NATIVE_ERROR(Name)                                             \
  class Name##Class final : public NativeErrorClass {                                \
   public:                                                                           \
    using NativeErrorClass::NativeErrorClass;                                        \
    ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override; \
  };                                                                                 \
  class Name##Object final : public ErrorObject {                                    \
   public:                                                                           \
    using ErrorObject::ErrorObject;                                                  \
  };
PLUMO_NATIVE_ERROR_CLASSES(PLUMO_DECLARE_NATIVE_ERROR)
#undef PLUMO_DECLARE_NATIVE_ERROR

}  // namespace velmora::errors
