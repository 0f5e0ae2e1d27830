// The native halves of plumo.ui.Keyboard and plumo.events.KeyboardEvent.
// KeyboardClass is a static class object: its 244 constants are class
// slots that the declarations' generated initializer stores, and its
// natives ask the player about the lock keys, the keyboards and the last
// key record. KeyboardEventObject adds the character code and four
// modifier flags to the event record; keyCode, keyLocation and controlKey
// are declared slots of the compiled half, not fields here.
//
// Invariants: Keyboard has no instances (ArgumentError #2012 on new); the
// natives of a keyboard event never fail and hold no counted reference.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "binding/events/EventClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class PlayerAvmCore;
class String;

// The key codes of the lock keys the toggle query is asked about.
inline constexpr int32_t kCapsLockKeyCode = 20;
inline constexpr int32_t kNumLockKeyCode = 144;
// The key-state query's selector of "toggled on".
inline constexpr int32_t kKeyToggledSelector = 1;

class KeyboardClass final : public StaticClassClosure {
 public:
  explicit KeyboardClass(VTable* cvtable) : StaticClassClosure(cvtable) {}

  // ---- the static natives ----
  AotBool capsLock();
  AotBool numLock();
  AotBool hasVirtualKeyboard();
  // "alphanumeric" (kind bit 0), else "keypad" (bit 1), else "none".
  String* physicalKeyboardType();
  // True while no key has been recorded; false for code without a
  // context; else whether the running code may reach the context of the
  // last key. SecurityError #2000 when no code runs.
  AotBool isAccessible();

 private:
  PlayerAvmCore& playerCore() const;
};

class KeyboardEventObject final : public EventObject {
 public:
  using EventObject::EventObject;

  // ---- the natives: plain reads and writes ----
  uint32_t charCode() const { return m_charCode; }
  void setCharCode(uint32_t value) { m_charCode = value; }
  AotBool ctrlKey() const { return m_ctrlKey; }
  void setCtrlKey(AotBool value) { m_ctrlKey = value != 0; }
  AotBool altKey() const { return m_altKey; }
  void setAltKey(AotBool value) { m_altKey = value != 0; }
  AotBool shiftKey() const { return m_shiftKey; }
  void setShiftKey(AotBool value) { m_shiftKey = value != 0; }
  AotBool commandKey() const { return m_commandKey; }
  void setCommandKey(AotBool value) { m_commandKey = value != 0; }
  // Sets the player's update-after-event request.
  void updateAfterEvent();

 private:
  uint32_t m_charCode = 0;
  bool m_ctrlKey = false;  // Control or Command held
  bool m_altKey = false;
  bool m_shiftKey = false;
  bool m_commandKey = false;
};

class KeyboardEventClass final : public PlayerClassClosure {
 public:
  explicit KeyboardEventClass(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
};

}  // namespace velmora
