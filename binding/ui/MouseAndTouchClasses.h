// The native halves of plumo.ui.Mouse and plumo.ui.Multitouch: static
// classes over the player's mouse and multitouch state (StageSettings). Mouse
// hides and shows the mouse and keeps the cursor scripts choose; this
// platform shows no cursor, so the choice is stored and read back only.
// Multitouch reports the platform's input kinds, touch points and gestures
// and chooses the input mode that decides which touch and gesture input
// the platform queues.
//
// Invariants: neither class has instances (ArgumentError #2012 on new); a
// refused name (#2007, #2008) changes nothing.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace player {
class StageSettings;
}

namespace velmora {

class String;

class MouseClass final : public StaticClassClosure {
 public:
  explicit MouseClass(VTable* cvtable) : StaticClassClosure(cvtable) {}

  void hide();
  void show();
  AotBool supportsCursor();
  // The stored kind's name; a kind outside the names is reset to auto.
  String* cursor();
  // "auto", "arrow", "button", "hand" or "ibeam", exactly; #2007, #2008
  // naming "cursor".
  void setCursor(String* value);

 private:
  player::StageSettings& stage() const;
};

class MultitouchClass final : public StaticClassClosure {
 public:
  explicit MultitouchClass(VTable* cvtable) : StaticClassClosure(cvtable) {}

  // "none", "touchPoint" or "gesture".
  String* inputMode();
  // The name exactly (#2007, #2008 naming "inputMode"). A new mode clears
  // the player's mode first, so one the platform refuses ends in "none".
  void setInputMode(String* value);
  AotBool supportsTouchEvents();
  AotBool supportsGestureEvents();
  // A new Vector.<String> of the platform's gestures on every call; null
  // without gesture input or gestures.
  ScriptObject* supportedGestures();
  int32_t maxTouchPoints();

 private:
  player::StageSettings& stage() const;
};

}  // namespace velmora
