// ScriptObjectRoleSeam: the display's script-object role as the binding
// answers it (its display package makes the role, over the binding's
// display objects), seen by an assembly that wires it into the display's
// roles without reaching that package: the player's script core host is
// set while the player lives, and the role asks the core only while it
// lives and is not torn down.
#pragma once

#include <memory>

#include "binding/core/PlayerAvmCore.h"
#include "binding/core/PlayerScriptCoreHost.h"
#include "player/display/ScriptObjectHost.h"

namespace velmora {

class ScriptObjectRoleSeam : public player::ScriptObjectHost {
 public:
  // The player's script core host while the player lives (null: no core).
  void setScripts(PlayerScriptCoreHost* scripts) { m_scripts = scripts; }
  // The player's script core while it lives and is not torn down.
  PlayerAvmCore* liveCore() const {
    PlayerAvmCore* core = m_scripts ? m_scripts->existingCore() : nullptr;
    return core && !core->tornDown() ? core : nullptr;
  }

 private:
  PlayerScriptCoreHost* m_scripts = nullptr;
};

// The binding's script-object role. others: what the script engines that
// the binding does not run answer for their objects (none: the inert
// defaults); it outlives the role.
std::unique_ptr<ScriptObjectRoleSeam> makeScriptObjectRole(player::ScriptObjectHost* others);

}  // namespace velmora
