// InteractiveObject, the native base of every display object that takes
// input (sprites and movie clips, the stage, buttons, text fields and
// lines): tab order, the focus rectangle, the mouse flags, the classic-flag
// store that keeps button-like flags as variables of a timeline's classic
// script object, and the class-object base that decides whether script
// may construct a display class.
//
// Invariants: tabIndex is -1 (unset) or non-negative; a change event is
// dispatched only when the stored value changed; a refused call changes
// nothing.
#pragma once

#include <cstdint>

#include "player/classes/display/DisplayObjectClasses.h"

namespace velmora {

// The classic flags by code: one routine writes them all.
enum class ClassicFlag : uint8_t { kUseHandCursor = 0, kEnabled = 1, kTrackAsMenu = 2, kTabEnabled = 3 };

// The flag's variable name ("useHandCursor", "enabled", "trackAsMenu",
// "tabEnabled").
const char* classicFlagName(ClassicFlag flag);
// Stores the Boolean as the flag's variable of the node's timeline's
// classic script object (made when missing).
void writeClassicFlag(DisplayObject* object, ClassicFlag flag, bool value);
// The variable as a Boolean, or the default when it cannot be read or is
// absent or undefined.
bool readClassicFlag(DisplayObject* object, ClassicFlag flag, bool defaultValue);

class InteractiveObject : public DisplayObject {
 public:
  static constexpr uint32_t kClassId = 386;

  // #2012 for a script class whose nearest player base is InteractiveObject.
  InteractiveObject(VTable* ivtable, ScriptObject* prototype);
  ~InteractiveObject() override;

  // ---- the natives ----
  // #2012 when the object's class is exactly InteractiveObject.
  void constructInteractiveObject();
  AotBool tabEnabled();
  // Writes the flag; "tabEnabledChange" (bubbles) when the value changed.
  void setTabEnabled(AotBool value);
  int32_t tabIndex();
  // -1 unsets; any other negative value is RangeError #2027; a change
  // dispatches "tabIndexChange" (bubbles).
  void setTabIndex(int32_t value);
  // Null when unset, else the Boolean.
  Atom focusRect();
  // Null or undefined unsets, true stores 1, anything else 0.
  void setFocusRect(Atom value);
  AotBool mouseEnabled() { return hasDisplayFlag(kMouseEnabled); }
  void setMouseEnabled(AotBool value) { setDisplayFlag(kMouseEnabled, value); }
  AotBool doubleClickEnabled() { return hasDisplayFlag(kDoubleClickEnabled); }
  void setDoubleClickEnabled(AotBool value) { setDisplayFlag(kDoubleClickEnabled, value); }

  // What tabEnabled reads: Sprites and MovieClips fall back on buttonMode,
  // any other object on false; buttons and text fields answer through
  // their own classes.
  virtual bool tabEnabledValue();

  // The simple event of the type (bubbles, not cancelable) on this object.
  void dispatchChangeEvent(const char* type);

 private:
  ScriptObject* m_accessibilityImplementation = nullptr;  // counted
  ScriptObject* m_references[6] = {};                     // counted, for the subclasses
};

// The class-object base of the interactive classes; a set timelineOnly
// flag refuses script's new (#2012) unless a placed node awaits its script
// object.
class InteractiveObjectClassBase : public PlayerClassClosure {
 public:
  explicit InteractiveObjectClassBase(VTable* cvtable) : PlayerClassClosure(cvtable) {}
  Atom construct(int32_t argc, Atom* argv) override;
  bool timelineOnly() const { return m_timelineOnly; }
  void setTimelineOnly(bool value) { m_timelineOnly = value; }

 private:
  bool m_timelineOnly = false;
};

// The class object of InteractiveObject, which new always refuses.
class InteractiveObjectClass final : public InteractiveObjectClassBase {
 public:
  explicit InteractiveObjectClass(VTable* cvtable) : InteractiveObjectClassBase(cvtable) {}
  ScriptObject* createInstance(VTable* ivtable, ScriptObject* prototype) override;
  Atom construct(int32_t argc, Atom* argv) override;
};

}  // namespace velmora
