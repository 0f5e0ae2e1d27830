// MethodClosure: a method bound to a receiver, the value of a method read
// without calling it. getBoundMethodClosure is the one way closures are
// made: reading the same method of the same receiver gives the same object
// while anything references it. MethodClosureClass is the class object.
//
// Invariant: the per-environment closure table holds both its keys
// (receivers) and its values (closures) weakly, so it never keeps either
// alive; only the closure holds its receiver (counted).
#pragma once

#include "vm/core/objects/FunctionObject.h"

namespace velmora {

class MethodClosure final : public FunctionObject {
 public:
  MethodClosure(VTable* ivtable, MethodEnv* callEnv, Atom receiver);
  ~MethodClosure() override;

  // TypeError #1064 naming the method.
  Atom construct(int32_t argc, Atom* argv) override;
  bool isMethodClosure() const override { return true; }
  // "MC{" + receiver + " " + method + "()}@" + the address with bit 0 set.
  String* formatDebugName(AvmCore* core) override;
  // The saved receiver; the given one is ignored.
  Atom coerceReceiver(Atom receiver) override;

  Atom savedReceiver() const { return m_receiver; }

 private:
  Atom m_receiver = 0;  // counted
};

// The closure of env's method bound to receiver, made with the class
// object's instance vtable and prototype when none is alive.
MethodClosure* getBoundMethodClosure(ClassClosure* closureClass, MethodEnv* env, Atom receiver);

class MethodClosureClass final : public ClassClosure {
 public:
  explicit MethodClosureClass(VTable* cvtable) : ClassClosure(cvtable) {}
  // Neither makes anything: the null object atom.
  Atom call(int32_t argc, Atom* argv) override;
  Atom construct(int32_t argc, Atom* argv) override;
};

}  // namespace velmora
