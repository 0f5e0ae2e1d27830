// PlayerClassClosure and PlayerScriptObject: the bases of the player's
// native class objects and instances. A registered player class derives its
// class object from PlayerClassClosure (made by the class's creator when the
// library's script defines the class) and overrides the create-instance
// operation to allocate its instance type, derived from PlayerScriptObject.
// Neither base adds members: they are where the player's natives meet the
// machine's objects, and what the closure lookups below work on.
//
// Invariant: instances are allocated by ScriptObject::createSized for their
// instance vtable, so the native part, the declared slots and the dynamic
// table all fit, and the allocation is finalized (the destructors run).
#pragma once

#include "vm/core/objects/ClassClosure.h"
#include "vm/core/objects/ScriptObject.h"

namespace velmora {

class MethodClosure;

class PlayerClassClosure : public ClassClosure {
 public:
  explicit PlayerClassClosure(VTable* cvtable) : ClassClosure(cvtable) {}
  ~PlayerClassClosure() override = default;
};

// ArgumentError #2012 naming the class of the class object.
[[noreturn]] void throwCannotInstantiate(ClassClosure* classObject);

// The class object of a class that only has static members: constructing
// it raises ArgumentError #2012 naming the class.
class StaticClassClosure : public PlayerClassClosure {
 public:
  explicit StaticClassClosure(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  Atom construct(int32_t argc, Atom* argv) override;
};

class PlayerScriptObject : public ScriptObject {
 public:
  // The class's instance vtable and the prototype of its instances.
  PlayerScriptObject(VTable* ivtable, ScriptObject* prototype) : ScriptObject(ivtable, prototype) {}
  ~PlayerScriptObject() override = default;
};

// The object's public method named by the Latin-1 text bound to the
// object, or null unless the name is bound to a method. The first is for
// names the player class declares, the second for names a script class may
// or may not define; both answer alike.
MethodClosure* methodClosureByName(ScriptObject* object, const char* name);
MethodClosure* methodClosureIfMethod(ScriptObject* object, const char* name);
// The method the object's class binds under the local name in any
// namespace, its private ones included; null unless it is a method.
MethodClosure* declaredMethodClosure(ScriptObject* object, const char* name);
// The bound getter of a public accessor property that has one; null for any
// other binding (a setter alone included).
MethodClosure* getterClosureByName(ScriptObject* object, const char* name);

}  // namespace velmora
