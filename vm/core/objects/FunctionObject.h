// FunctionObject: an ActionScript function value (a closure made by
// newfunction, the empty function serving as Function.prototype). It owns
// the method environment it calls and, as a class-closure-like object, the
// prototype it gives to objects made with `new`. FunctionClass is the class
// object of `Function`; it makes the empty function and completes the
// first prototypes of the top level.
//
// Invariant: the call environment is set at construction and never changes
// until the destructor clears it; every call passes the receiver through
// coerceReceiver (MethodClosure overrides only that rule, construction and
// formatting).
#pragma once

#include <cstdint>

#include "vm/core/objects/ClassClosure.h"
#include "vm/core/errors/ErrorMessages.h"

namespace velmora {

class MethodEnv;

class FunctionObject : public ClassClosure {
 public:
  FunctionObject(VTable* cvtable, MethodEnv* callEnv);
  ~FunctionObject() override;

  // argv[0] is the receiver slot (coerced first), argv[1..argc] the
  // arguments; the method's invoker runs with them.
  Atom call(int32_t argc, Atom* argv) override;
  // A new object with the function's prototype (Object.prototype when
  // none was set) as receiver; an object or null result replaces it.
  Atom construct(int32_t argc, Atom* argv) override;
  // "[object Function-" + the method's index in its block + "]".
  String* toString() override;
  CodeContext* functionCodeContext() const override;
  MethodEnv* functionEnvironment() const override { return m_callEnv; }
  // Null and undefined become the defining code's global object; a value
  // that is not of the method's receiver type is coerced (TypeError #1034).
  virtual Atom coerceReceiver(Atom receiver);

  // The natives of Function: call (args[0..argc) after the receiver),
  // apply (null, undefined or an Array of arguments; TypeError #1116 for
  // anything else) and the length getter (declared parameters, optional
  // ones included, the rest parameter not).
  Atom callWithReceiver(Atom thisArg, int32_t argc, const Atom* args);
  Atom apply(Atom thisArg, Atom argArray);
  int32_t length();

  // The method's name followed by "()", "?()" without a name; the empty
  // string for an environment without method.
  static String* methodCallName(MethodEnv* env);

 protected:
  MethodEnv* m_callEnv;
};

class FunctionClass final : public ClassClosure {
 public:
  // Builds the class object and makes Function.prototype by calling the
  // class's static "emptyCtor" method.
  explicit FunctionClass(VTable* cvtable);

  // The delegates the bootstrap order leaves open: Function.prototype's and
  // the global object's become Object.prototype, the Object class object's
  // becomes Class.prototype.
  void completeBootstrap(ClassClosure* objectClass, ClassClosure* classClass, ScriptObject* global);
  // A new function with an empty body.
  FunctionObject* createEmptyFunction();

  // A function body given as text (any argument): EvalError #1066; else a
  // new empty function. call is the same as construct.
  Atom call(int32_t argc, Atom* argv) override;
  Atom construct(int32_t argc, Atom* argv) override;

 private:
  uint32_t m_emptyCtorId = 0;
};

}  // namespace velmora
