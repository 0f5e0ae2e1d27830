// The class objects of the builtin classes whose values are atoms, not
// objects: `Boolean`, `Number`, `int`, `uint` and
// `Namespace`. Calling and
// constructing each only converts its argument to a value of the class's
// kind; their other methods are compiled library code.
//
// Invariant: each has a plain prototype whose delegate is Object's
// prototype, and none ever makes an instance object.
#pragma once

#include <cstdint>

#include "vm/core/objects/ClassClosure.h"
#include "vm/core/errors/ErrorMessages.h"

namespace velmora {

// The base of the five: makes the plain prototype.
class PrimitiveClass : public ClassClosure {
 public:
  explicit PrimitiveClass(VTable* cvtable);
  // For Boolean, Number, int and uint calling is constructing.
  Atom call(int32_t argc, Atom* argv) override { return construct(argc, argv); }
};

// Boolean(x), new Boolean(x): false without an argument, else ToBoolean.
class BooleanClass final : public PrimitiveClass {
 public:
  using PrimitiveClass::PrimitiveClass;
  Atom construct(int32_t argc, Atom* argv) override;
};

// Number(x): 0 without an argument, else ToNumber.
class NumberClass final : public PrimitiveClass {
 public:
  using PrimitiveClass::PrimitiveClass;
  Atom construct(int32_t argc, Atom* argv) override;
};

// int(x): 0 without an argument, else ToInt32 (a boxed double when it does
// not fit the integer atom).
class IntClass final : public PrimitiveClass {
 public:
  using PrimitiveClass::PrimitiveClass;
  Atom construct(int32_t argc, Atom* argv) override;
};

// uint(x): 0 without an argument, else ToUint32 (-1 gives 4294967295).
class UIntClass final : public PrimitiveClass {
 public:
  using PrimitiveClass::PrimitiveClass;
  Atom construct(int32_t argc, Atom* argv) override;
};

// Namespace(ns) gives ns itself; otherwise calling and constructing make a
// new namespace from no argument (empty URI), one value, or a prefix and a
// URI (TypeError #1098 for a non-empty prefix with an empty URI).
class NamespaceClass final : public PrimitiveClass {
 public:
  explicit NamespaceClass(VTable* cvtable);
  ~NamespaceClass() override;
  Atom call(int32_t argc, Atom* argv) override;
  Atom construct(int32_t argc, Atom* argv) override;

 private:
  Atom m_extra = kNullObjectAtom;  // reserved atom field; counted once stored
};

}  // namespace velmora
