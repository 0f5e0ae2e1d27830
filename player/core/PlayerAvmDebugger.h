// PlayerAvmDebugger: the debugger the player's virtual-machine core makes
// when it runs with debugging on. It keeps the debug records of the blocks
// like any debugger, and the trace state that plumo.trace.Trace sets (two
// levels and a listener function); it follows nothing else: the machine's
// calls get the inert answers of the base, but for a throw: no debugging
// session shows one, so none stays marked as reported and an uncaught
// error still reaches the console.
//
// Invariant: made only through create, which also tells the player's
// debugger (whose answer changes nothing).
#pragma once

#include <cstdint>

#include "vm/core/debug/Debugger.h"

namespace player {
class PlayerDebugger;
}

namespace velmora {

class ScriptObject;

class PlayerAvmDebugger : public Debugger {
 public:
  // The core's debugger set-up: a new debugger of core, kept alive by it.
  static PlayerAvmDebugger* create(AvmCore* core, player::PlayerDebugger& playerDebugger);
  ~PlayerAvmDebugger() override;

  int32_t fileTraceLevel = 0;
  int32_t listenerTraceLevel = 0;
  // The trace listener (a counted reference), null when none.
  ScriptObject* traceListener() const { return m_traceListener; }
  void setTraceListener(ScriptObject* listener);

  bool exceptionThrown(Exception* exception, bool willBeCaught) override;

 private:
  using Debugger::Debugger;

  ScriptObject* m_traceListener = nullptr;
};

}  // namespace velmora
