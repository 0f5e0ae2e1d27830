// PlayerAvmDebugger: the player core's debugger set-up.
#include "player/core/PlayerAvmDebugger.h"

#include "gc/barriers/WriteBarrier.h"
#include "player/core/PlayerDebugger.h"
#include "vm/core/runtime/AvmCore.h"

namespace velmora {

// Makes the debugger on the core's collected heap and announces it to the player's debugger once
// it is constructed.
PlayerAvmDebugger* PlayerAvmDebugger::create(AvmCore* core, player::PlayerDebugger& playerDebugger) {
  auto* debugger = new (core->gc()) PlayerAvmDebugger(core);
  playerDebugger.onVmDebugger();
  return debugger;
}

PlayerAvmDebugger::~PlayerAvmDebugger() { gc::releaseRCPointer(&m_traceListener); }

void PlayerAvmDebugger::setTraceListener(ScriptObject* listener) {
  // The barrier also moves the reference count from the old listener to the new; the destructor
  // releases the last one.
  gc::writeBarrierRC(&m_traceListener, listener);
}

bool PlayerAvmDebugger::exceptionThrown(Exception*, bool) { return false; }

}  // namespace velmora
