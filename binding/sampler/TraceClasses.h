// TraceClass: the class object of plumo.trace.Trace, whose static natives
// set and read the debugger's trace levels and trace listener. Without a
// debugger (a core made with debugging off) they do nothing and read 0 and
// null.
#pragma once

#include <cstdint>

#include "binding/core/PlayerClassClosure.h"

namespace velmora {

class PlayerAvmDebugger;

class TraceClass final : public PlayerClassClosure {
 public:
  using PlayerClassClosure::PlayerClassClosure;

  // Target 1 or below is the file level, any other the listener level.
  Atom setLevel(int32_t level, int32_t target);
  int32_t getLevel(int32_t target);
  // Null or undefined clears the listener; a value other than a Function
  // raises ArgumentError #1508 naming "Function".
  Atom setListener(ScriptObject* listener);
  ScriptObject* getListener();

 private:
  PlayerAvmDebugger* debugger();
};

}  // namespace velmora
