// Error objects and the class objects of Error and its subclasses.
//
// Invariant: a fresh ErrorObject holds null (no count) in message and name;
// every later store goes through the atom barrier, so the destructor's
// release balances exactly the counts taken.
#include "vm/builtins/ErrorClass.h"

#include "vm/core/errors/ErrorRaising.h"
#include "vm/core/values/AtomConversions.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/errors/StackTrace.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/runtime/Toplevel.h"

namespace velmora {

bool errorObjectTrace(ScriptObject* object, StackTrace** trace) {
  auto* error = dynamic_cast<errors::ErrorObject*>(object);
  if (!error) return false;
  *trace = error->stackTrace();
  return true;
}

}  // namespace velmora

namespace velmora::errors {

// The declared slots start right after the trace, where the class table
// says they do.
static_assert(ErrorObjectLayout::kStackTrace == sizeof(ScriptObject));
static_assert(ErrorObjectLayout::kErrorID == ErrorObject::kAotSlotOffset);

ErrorObject::ErrorObject(VTable* ivtable, ScriptObject* delegate)
    : ScriptObject(ivtable, delegate), m_errorID(0), m_message(kNullObjectAtom), m_name(kNullObjectAtom) {
  AvmCore* c = core();
  if (c->debugger()) gc::GC::writeBarrier(gc(), this, &m_stackTrace, c->captureStackTrace());
}

ErrorObject::~ErrorObject() {
  releaseAtomSlot(&m_message);
  releaseAtomSlot(&m_name);
  m_stackTrace = nullptr;
}

namespace {

// An error instance of native type T sized by the instance traits (native
// part plus any slots and table of subclasses).
template <class T>
T* newErrorObject(VTable* ivtable, ScriptObject* delegate) {
  return ScriptObject::createSized<T>(ivtable, ivtable, delegate);
}

}  // namespace

ErrorObject* ErrorObject::create(VTable* ivtable, ScriptObject* delegate) {
  return newErrorObject<ErrorObject>(ivtable, delegate);
}

#define PLUMO_DEFINE_NATIVE_ERROR(Name)                                                 \
  ScriptObject* Name##Class::createInstance(VTable* ivtable, ScriptObject* prototype) { \
    return newErrorObject<Name##Object>(ivtable, prototype);                            \
  }
PLUMO_NATIVE_ERROR_CLASSES(PLUMO_DEFINE_NATIVE_ERROR)
#undef PLUMO_DEFINE_NATIVE_ERROR

String* ErrorObject::getStackTrace() {
  AvmCore* c = core();
  if (!c->debugger()) return nullptr;
  String* text = c->concatOrNull(atomToString(c, asAtom()), c->newStringFromLatin1("\n"));
  if (!m_stackTrace) return text;
  return c->concatOrNull(text, stackTraceFormat(m_stackTrace, c));
}

// A plain object over Object's prototype: the static initializer gives it
// `name` and `message` as dynamic properties, which a for-in loop sees and
// the prototypes of the subclasses inherit (declared slots of an error
// object would be neither).
ErrorClass::ErrorClass(VTable* cvtable) : ClassClosure(cvtable) {
  if (ClassClosure* objectClass = Toplevel::objectClassOf(toplevel())) createVanillaPrototype(objectClass);
}

Atom ErrorClass::call(int32_t argc, Atom* argv) { return construct(argc, argv); }

ScriptObject* ErrorClass::createInstance(VTable* ivtable, ScriptObject* prototype) {
  return ErrorObject::create(ivtable, prototype);
}

String* ErrorClass::getErrorMessage(AvmCore* core, int32_t id) { return core->formatErrorMessage(id); }

Atom NativeErrorClass::call(int32_t argc, Atom* argv) { return construct(argc, argv); }

}  // namespace velmora::errors
