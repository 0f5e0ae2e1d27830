// AVM1MovieObject, the native half of plumo.display.AVM1Movie: the display
// object that stands for a loaded classic movie, with the function-call
// bridge between the two script layers. This player runs no classic
// movie's code, so the bridge is never available: `_interopAvailable`
// reads false and the two bridge natives do nothing (the compiled `call`
// and `addCallback` refuse with IllegalOperationError 2014).
//
// Invariant: only the player makes instances (a placed node awaiting its
// script object); script construction is refused by the class.
#pragma once

#include "player/classes/display/DisplayObjectClasses.h"
#include "vm/abc/aot/convention/AotTypes.h"
// The native tables that name these types make their class objects with it.
#include "vm/builtins/NativeClassCreator.h"

namespace velmora {

class AVM1MovieObject final : public DisplayObject {
 public:
  using DisplayObject::DisplayObject;

  // ---- the natives ----
  AotBool interopAvailable() { return 0; }
  void callAS2(String*, ScriptObject*) {}
  void setCallAS3(ScriptObject*) {}
};

class AVM1MovieClass final : public PlainDisplayClass<AVM1MovieObject, true> {
 public:
  using PlainDisplayClass::PlainDisplayClass;
};

}  // namespace velmora
