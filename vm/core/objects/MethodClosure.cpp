// Method closures: the per-receiver identity cache, the bound receiver rule,
// construction refused with TypeError #1064 and the debug name.
//
// Invariant: a table entry whose closure was collected reads as dead and is
// replaced on the next read; a live entry is returned as it is.
#include "vm/core/objects/MethodClosure.h"

#include <cstdio>

#include "vm/abc/MethodEnv.h"
#include "vm/core/runtime/AvmCore.h"
#include "vm/core/strings/String.h"
#include "vm/core/traits/Traits.h"
#include "vm/core/traits/VTable.h"
#include "vm/core/objects/WeakHashtables.h"

namespace velmora {

MethodClosure::MethodClosure(VTable* ivtable, MethodEnv* callEnv, Atom receiver)
    : FunctionObject(ivtable, callEnv) {
  writeBarrierAtomInit(gc(), this, &m_receiver, receiver);
}

MethodClosure::~MethodClosure() {
  releaseAtomSlot(&m_receiver);
  m_callEnv = nullptr;
}

Atom MethodClosure::construct(int32_t, Atom*) {
  raise(ErrorClass::kTypeError, kMethodNotConstructor, methodCallName(m_callEnv));
}

Atom MethodClosure::coerceReceiver(Atom) { return m_receiver; }

String* MethodClosure::formatDebugName(AvmCore* c) {
  String* text = c->concatOrNull(c->newStringFromLatin1("MC{"), c->formatAtom(m_receiver));
  text = c->concatOrNull(text, c->newStringFromLatin1(" "));
  text = c->concatOrNull(text, methodCallName(m_callEnv));
  char address[32];
  std::snprintf(address, sizeof address, "}@%llx",
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(this) | 1));
  return c->concatOrNull(text, c->newStringFromLatin1(address));
}

MethodClosure* getBoundMethodClosure(ClassClosure* closureClass, MethodEnv* env, Atom receiver) {
  WeakKeyHashtable* table = env->closureTable();
  const Atom stored = table->get(receiver);
  if (atomKind(stored) == kDoubleType) {
    const Atom live = weakAtomReferent(stored);
    if (atomIsObject(live)) return static_cast<MethodClosure*>(atomPtr(live));
  }
  VTable* ivtable = closureClass->instanceVTable();
  auto* closure = ScriptObject::createSized<MethodClosure>(ivtable, ivtable, env, receiver);
  closure->setPrototype(closureClass->getPrototype());
  closure->setDelegate(closureClass->prototypePtr());
  table->add(receiver, weakAtomForm(closure->asAtom()));
  return closure;
}

Atom MethodClosureClass::call(int32_t, Atom*) { return kNullObjectAtom; }

Atom MethodClosureClass::construct(int32_t, Atom*) { return kNullObjectAtom; }

}  // namespace velmora
