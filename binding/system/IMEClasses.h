// IMEClass and IMEObject: the native glue of plumo.system.IME, whose
// members are otherwise compiled stubs on this platform. The class object
// admits one construction each time its construct-permission byte is set;
// only System.ime sets it (through the constructOK setter) around the one
// construction it makes, so every other construction raises #2012.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventDispatcherClasses.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class IMEObject final : public EventDispatcherObject {
 public:
  using EventDispatcherObject::EventDispatcherObject;
};

class IMEClass final : public PlayerClassClosure {
 public:
  explicit IMEClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  // Clears the byte and makes the instance when it is set; ArgumentError
  // #2012 naming the class otherwise.
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  bool constructAllowed() const { return m_constructOK != 0; }
  // The constructOK setter.
  void setConstructOK(AotBool value) { m_constructOK = value ? 1 : 0; }

 private:
  uint8_t m_constructOK = 0;
};

}  // namespace velmora
