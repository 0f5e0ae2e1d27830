// The weak listener wrappers (see the header). Their references are the
// collector's weak references, stored through the marking barrier; the
// wrappers themselves are made only by makeWeakListener.
#include "binding/events/WeakListeners.h"

#include "gc/barriers/WriteBarrier.h"
#include "gc/roots/GCWeakRef.h"
#include "library/player/playerAbc/events/EventDispatcher.h"
#include "binding/core/PlayerToplevel.h"
#include "vm/abc/MethodEnv.h"
#include "vm/abc/MethodInfo.h"
#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/objects/MethodClosure.h"
#include "vm/core/traits/VTable.h"

namespace velmora {

namespace {

// The cast is unchecked: T must be the type the slot was filled with. An empty slot and a
// collected referent both read as null.
template <class T>
T* weakReferent(const gc::GCWeakRef* ref) {
  return ref ? static_cast<T*>(ref->get()) : nullptr;
}

// The barrier covers the store of the reference object itself; a plain assignment would bypass the
// collector's marking.
void holdWeakly(gc::GCWeakRef** slot, const void* object) {
  gc::writeBarrier(slot, gc::GC::getWeakRef(object));
}

MethodClosure* methodClosureOf(Atom listener) {
  // The null object also counts as an object atom, so both tests must come before the pointer is
  // used.
  if (!atomIsObject(listener) || atomIsNull(listener)) return nullptr;
  auto* object = static_cast<ScriptObject*>(atomPtr(listener));
  return object->isMethodClosure() ? static_cast<MethodClosure*>(object) : nullptr;
}

// The object a method closure is bound to, or null for a primitive or null.
ScriptObject* objectReceiver(const MethodClosure* closure) {
  const Atom receiver = closure->savedReceiver();
  return atomIsObject(receiver) && !atomIsNull(receiver) ? static_cast<ScriptObject*>(atomPtr(receiver))
                                                         : nullptr;
}

}  // namespace

// The throw does not come back, which is why no value is returned.
Atom WeakClosureBase::construct(int32_t, Atom*) {
  static_cast<PlayerToplevel*>(toplevel())->throwTypeError(kInstantiateNonConstructor);
}

// ---- WeakFunctionClosure ----

WeakFunctionClosure::WeakFunctionClosure(VTable* ivtable, ScriptObject* prototype, ScriptObject* function)
    : WeakClosureBase(ivtable, prototype) {
  holdWeakly(&m_function, function);
}

WeakFunctionClosure::~WeakFunctionClosure() { m_function = nullptr; }

ScriptObject* WeakFunctionClosure::function() const { return weakReferent<ScriptObject>(m_function); }

bool WeakFunctionClosure::wrapsListener(Atom listener) const {
  ScriptObject* held = function();
  // The null test keeps a wrapper with a collected function from matching, and from calling
  // through null.
  return held && held->asAtom() == listener;
}

// The shift drops the low address bits, so 0x1000 gives 0x200. Once the function is collected the
// hash becomes 0 and no longer leads to the old bucket.
uintptr_t WeakFunctionClosure::hashCode() const { return reinterpret_cast<uintptr_t>(function()) >> 3; }

bool WeakFunctionClosure::equalsWrapper(const WeakClosureBase* other) const {
  // The kind test must come first, because the cast relies on it. Two wrappers whose functions are
  // both gone compare equal, null with null.
  return !other->isMethodWrapper() &&
         static_cast<const WeakFunctionClosure*>(other)->function() == function();
}

Atom WeakFunctionClosure::call(int32_t argc, Atom* argv) {
  // Read once into a local, so the test and the call use the same pointer.
  ScriptObject* held = function();
  return held ? held->call(argc, argv) : kUndefinedAtom;
}

// ---- WeakMethodClosure ----

WeakMethodClosure::WeakMethodClosure(VTable* ivtable, ScriptObject* prototype, MethodEnv* method,
                                     ScriptObject* receiver)
    : WeakClosureBase(ivtable, prototype) {
  // Two separate references, since the method environment and the receiver can be collected
  // independently.
  holdWeakly(&m_method, method);
  holdWeakly(&m_receiver, receiver);
}

WeakMethodClosure::~WeakMethodClosure() {
  m_method = nullptr;
  m_receiver = nullptr;
}

MethodEnv* WeakMethodClosure::method() const { return weakReferent<MethodEnv>(m_method); }
ScriptObject* WeakMethodClosure::receiver() const { return weakReferent<ScriptObject>(m_receiver); }

bool WeakMethodClosure::wrapsListener(Atom listener) const {
  const MethodClosure* closure = methodClosureOf(listener);
  if (!closure) return false;
  ScriptObject* held = receiver();
  // Compares the method environment and the receiver instead of the closure object, so a different
  // closure made from the same pair still matches.
  return held && closure->functionEnvironment() == method() && closure->savedReceiver() == held->asAtom();
}

// For a method at 0x1000 and a receiver at 0x2000 this is 0x100000 | 0x400 = 0x100400. A collected
// half counts as 0 and changes the result.
uintptr_t WeakMethodClosure::hashCode() const { return methodListenerHash(method(), receiver()); }

bool WeakMethodClosure::equalsWrapper(const WeakClosureBase* other) const {
  if (!other->isMethodWrapper()) return false;
  const auto* wrapper = static_cast<const WeakMethodClosure*>(other);
  return wrapper->method() == method() && wrapper->receiver() == receiver();
}

Atom WeakMethodClosure::call(int32_t argc, Atom* argv) {
  ScriptObject* held = receiver();
  if (!held) return kUndefinedAtom;
  MethodEnv* env = method();
  if (!env) return kUndefinedAtom;
  // Slot 0 is the receiver and must exist even when argc is 0. The caller's array is overwritten,
  // and this has to happen before the invoker reads it.
  argv[0] = held->asAtom();
  return env->method()->invoker()(env, argc, argv);
}

// Depends on the receiver alone, so it can still answer when the method environment is gone and
// call returns undefined.
Atom WeakMethodClosure::savedThis() const {
  ScriptObject* held = receiver();
  return held ? held->asAtom() : kUndefinedAtom;
}

// ---- class objects and the factory ----

Atom WeakClosureClass::call(int32_t, Atom*) { return kNullObjectAtom; }
Atom WeakClosureClass::construct(int32_t, Atom*) { return kNullObjectAtom; }

Atom makeWeakListener(PlayerToplevel* toplevel, Atom listener) {
  if (!atomIsObject(listener) || atomIsNull(listener)) return listener;
  const MethodClosure* closure = methodClosureOf(listener);
  // Whatever object is not a method closure takes this branch; nothing here tests that it is
  // callable.
  if (!closure) {
    ClassClosure* cls = toplevel->getClassById(abc::player::cls::WeakFunctionClosure);
    VTable* ivtable = cls->instanceVTable();
    // The first ivtable is for createSized, the remaining arguments are the wrapper's constructor
    // arguments.
    return ScriptObject::createSized<WeakFunctionClosure>(ivtable, ivtable, cls->prototypePtr(),
                                                          static_cast<ScriptObject*>(atomPtr(listener)))
        ->asAtom();
  }
  ScriptObject* receiver = objectReceiver(closure);
  // Without a receiver object there is nothing to refer to weakly, so the closure itself goes
  // back.
  if (!receiver) return listener;
  ClassClosure* cls = toplevel->getClassById(abc::player::cls::WeakMethodClosure);
  VTable* ivtable = cls->instanceVTable();
  // The wrapper takes the closure's two parts and not the closure, so a closure made just for the
  // registration may be collected while its receiver lives on.
  return ScriptObject::createSized<WeakMethodClosure>(ivtable, ivtable, cls->prototypePtr(),
                                                      closure->functionEnvironment(), receiver)
      ->asAtom();
}

}  // namespace velmora
