// The weak listener wrappers: the small script objects that hold a weakly
// registered listener through collector weak references, so that neither
// the function nor the object whose method it is stays alive for its
// registration. WeakFunctionClosure holds a plain function,
// WeakMethodClosure a method closure's method environment and receiver.
// makeWeakListener chooses; the registry's duplicate tests and side index
// use their identity operations.
//
// Invariant: a wrapper whose referents are gone is never called through:
// isAlive is false from then on and a call returns undefined.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "vm/core/values/Atom.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace gc {
class GCWeakRef;
}

namespace velmora {

class MethodEnv;
class PlayerToplevel;

class WeakClosureBase : public ScriptObject {
 public:
  WeakClosureBase(VTable* ivtable, ScriptObject* prototype) : ScriptObject(ivtable, prototype) {}

  virtual bool isAlive() const = 0;
  // Whether the listener is the one this wrapper holds.
  virtual bool wrapsListener(Atom listener) const = 0;
  // The registry's hash of the listener (meaningful while it is alive).
  virtual uintptr_t hashCode() const = 0;
  virtual bool isMethodWrapper() const = 0;
  virtual bool equalsWrapper(const WeakClosureBase* other) const = 0;
  // TypeError #1007: a wrapper is no constructor.
  Atom construct(int32_t argc, Atom* argv) override;
};

class WeakFunctionClosure final : public WeakClosureBase {
 public:
  WeakFunctionClosure(VTable* ivtable, ScriptObject* prototype, ScriptObject* function);
  ~WeakFunctionClosure() override;

  bool isAlive() const override { return function() != nullptr; }
  bool wrapsListener(Atom listener) const override;
  uintptr_t hashCode() const override;
  bool isMethodWrapper() const override { return false; }
  bool equalsWrapper(const WeakClosureBase* other) const override;
  // Calls the function with the same receiver and arguments while it
  // lives; undefined afterwards.
  Atom call(int32_t argc, Atom* argv) override;

  ScriptObject* function() const;

 private:
  gc::GCWeakRef* m_function = nullptr;
};

class WeakMethodClosure final : public WeakClosureBase {
 public:
  WeakMethodClosure(VTable* ivtable, ScriptObject* prototype, MethodEnv* method, ScriptObject* receiver);
  ~WeakMethodClosure() override;

  bool isAlive() const override { return method() && receiver(); }
  bool wrapsListener(Atom listener) const override;
  uintptr_t hashCode() const override;
  bool isMethodWrapper() const override { return true; }
  bool equalsWrapper(const WeakClosureBase* other) const override;
  // Invokes the method on the receiver (in place of the given one) while
  // both live; undefined afterwards.
  Atom call(int32_t argc, Atom* argv) override;
  // The savedThis getter: the receiver, undefined once collected.
  Atom savedThis() const;

  MethodEnv* method() const;
  ScriptObject* receiver() const;

 private:
  gc::GCWeakRef* m_method = nullptr;
  gc::GCWeakRef* m_receiver = nullptr;
};

// The registry's hash of a method and receiver, shared by a weak method
// wrapper and a strong method closure so both fall into one bucket.
inline uintptr_t methodListenerHash(const void* method, const void* receiver) {
  return (reinterpret_cast<uintptr_t>(method) << 8) | (reinterpret_cast<uintptr_t>(receiver) >> 3);
}

// The class objects: scripts can neither call nor construct them (null).
class WeakClosureClass : public ClassClosure {
 public:
  explicit WeakClosureClass(VTable* cvtable) : ClassClosure(cvtable) {}
  Atom call(int32_t argc, Atom* argv) override;
  Atom construct(int32_t argc, Atom* argv) override;
};
class WeakFunctionClosureClass final : public WeakClosureClass {
 public:
  using WeakClosureClass::WeakClosureClass;
};
class WeakMethodClosureClass final : public WeakClosureClass {
 public:
  using WeakClosureClass::WeakClosureClass;
};

// The listener to store for a weak registration: a function wrapper for a
// plain function, a method wrapper for a method closure bound to an
// object, and the listener itself (then held strongly) for null and for a
// method closure bound to a primitive or null.
Atom makeWeakListener(PlayerToplevel* toplevel, Atom listener);

}  // namespace velmora
