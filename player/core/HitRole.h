// HitRole: the hit tests' role of a player: a classic sprite's placement
// clip events (its script object's handlers are not reported), the
// characters a classic button's hit-test records name, the timeline
// variables the neighbours' classic objects hold and the flags script
// wrote on the nodes.
#pragma once

#include "player/display/HitHost.h"
#include "player/display/ObjectFlags.h"
#include "player/display/PlayerNeighbours.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

namespace player {

class HitRole final : public HitHost {
 public:
  explicit HitRole(PlayerNeighbours& neighbours) : m_neighbours(neighbours) {}

  // The handlers of the timeline's classic object and its placement's clip actions.
  uint32_t timelineClipEvents(ScriptThread* timeline) override {
    if (!timeline) return 0;
    const uint32_t clipActions = timeline->behaviorList ? timeline->behaviorList->allEventFlags() : 0;
    return clipActions | timeline->scriptHandlerMask();
  }
  uintptr_t lookupTimelineVariable(ScriptThread* timeline, const char* name) override {
    return m_neighbours.timelineVariable(timeline, name);
  }
  uintptr_t lookupObjectFlag(SObject* object, const char* name) override {
    return flags ? flags->writtenFlag(object, name) : kNoName;
  }
  CharacterDefinition* movieCharacter(ScriptPlayer* movie, uint16_t id) override {
    return movie ? movie->findCharacter(id) : nullptr;
  }

  ObjectFlags* flags = nullptr;  // none: no flags kept

 private:
  PlayerNeighbours& m_neighbours;
};

}  // namespace player
