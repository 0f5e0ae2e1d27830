// ClassClosure: the ActionScript class object. Its vtable describes the
// class side and names the instance side's VTable; its `prototype` is the
// delegate of every instance it makes. Calling it coerces (`C(x)`),
// constructing it makes an instance and runs the instance initializer.
// ClassClass is the class object of `Class` itself, which cannot be
// constructed.
//
// Invariants: `prototype` is null or an object and holds one counted
// reference; native class objects add their members after it (the class
// traits' sizeofInstance covers them).
#pragma once

#include <cstdint>

#include "vm/core/errors/ErrorMessages.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

class ClassClosure : public ScriptObject {
 public:
  explicit ClassClosure(VTable* cvtable);
  ~ClassClosure() override;

  VTable* instanceVTable() const;
  // The prototype as an object atom; undefined when none.
  Atom getPrototype() const;
  // Null and undefined clear it; any other non-object raises TypeError
  // #1049; an object is stored.
  void setPrototype(Atom value);
  ScriptObject* prototypePtr() const { return prototype; }
  // Makes the prototype a new plain Object instance whose delegate is the
  // Object class's own prototype.
  void createVanillaPrototype(ClassClosure* objectClass);

  uint64_t byteSize() const override;
  // C(x): x unchanged when its atom tag proves the type, else coerced
  // (TypeError #1034); ArgumentError #1112 for any count but one.
  Atom call(int32_t argc, Atom* argv) override;
  // new C(...): the instance's atom; the initializer's result is ignored.
  Atom construct(int32_t argc, Atom* argv) override;
  // The instance that construct makes, with its declared slot values, but
  // no initializer run: for native code that stores the fields of a record
  // class the way its compiled constructor would. Null for a class without
  // an instance side.
  ScriptObject* newInstanceWithoutInitializer();
  // "[class " + the instance traits' name + "]".
  String* toString() override;
  // The class traits' display name, or "CC{}@" and the atom in hex.
  String* formatDebugName(AvmCore* core) override;

 protected:
  // The prototype of new instances, defaulting to the Object class's.
  ScriptObject* prototypeForInstances();

  ScriptObject* prototype = nullptr;  // counted

 private:
  // A new instance of the vtable with its declared slot values.
  ScriptObject* instanceOf(VTable* ivtable);
};

class ClassClass final : public ClassClosure {
 public:
  explicit ClassClass(VTable* cvtable) : ClassClosure(cvtable) {}
  // TypeError #1115: `Class` cannot be instantiated.
  Atom construct(int32_t argc, Atom* argv) override;
};

// The instance size of a class object that no native class sizes: a plain
// object and its prototype.
inline constexpr uint32_t kClassClosureInstanceSize = sizeof(ClassClosure);

}  // namespace velmora
