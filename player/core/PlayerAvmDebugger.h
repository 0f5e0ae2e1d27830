// PlayerAvmDebugger: the debugger the player's virtual-machine core makes
// when it runs with debugging on. It keeps the debug records of the blocks
// like any debugger and follows nothing else: the machine's calls get the
// inert answers of the base.
//
// Invariant: made only through create, which also tells the player's
// debugger (whose answer changes nothing).
#pragma once

#include "vm/core/debug/Debugger.h"

namespace player {
class PlayerDebugger;
}

namespace velmora {

class PlayerAvmDebugger : public Debugger {
 public:
  // The core's debugger set-up: a new debugger of core, kept alive by it.
  static PlayerAvmDebugger* create(AvmCore* core, player::PlayerDebugger& playerDebugger);

 private:
  using Debugger::Debugger;
};

}  // namespace velmora
