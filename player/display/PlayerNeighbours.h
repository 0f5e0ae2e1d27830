// What the script engines beside the player's own answer for their objects
// (a variable of a timeline's classic object, a script object's button
// mode) and the sound output (the mix that button sounds start on). The
// defaults answer as a player without them: every variable undefined, no
// object in button mode, no mix.
#pragma once

#include <cstdint>

#include "player/display/DisplayRoleTypes.h"
#include "player/display/ScriptObjectHost.h"

namespace player {

class PlayerNeighbours {
 public:
  virtual ~PlayerNeighbours() = default;
  // A variable of the timeline's classic object as a classic value
  // (undefined, 2, when missing), and the truth of such a value.
  virtual uintptr_t timelineVariable(ScriptThread* /*timeline*/, const char* /*name*/) { return 2; }
  virtual bool valueIsTrue(uintptr_t /*value*/) { return false; }
  virtual bool scriptButtonMode(gc::RCObject* /*object*/) { return false; }
  virtual SoundStarter* soundMix() { return nullptr; }
};

// The neighbours' answer for the script objects of the engines the
// player's binding does not run: their button mode.
class NeighbourScriptObjects final : public ScriptObjectHost {
 public:
  explicit NeighbourScriptObjects(PlayerNeighbours& neighbours) : m_neighbours(neighbours) {}
  bool scriptButtonMode(gc::RCObject* object) override { return m_neighbours.scriptButtonMode(object); }

 private:
  PlayerNeighbours& m_neighbours;
};

}  // namespace player
