// CorePlayerPathHost: the target paths' view of a CorePlayer, through the
// parts it is made with (the running script's state, the display
// properties and the frame clock): its display
// objects (the tree links, names, character kinds and the lock-root flag,
// bit 7 of the flags), its level list, the main display list's stage root,
// its level restriction, its display-property and quality setters, the
// display properties' numbers and the URL of a timeline's movie.
//
// The security contexts' own root display objects wait for the security
// layer (no context has one here, so "_root" climbs); renaming a display
// object and its focus rectangle wait for the display list's name tables;
// no movie records that it hides its URL from other domains yet, so every
// URL reads whole.
#pragma once

#include "classic/paths/TargetPaths.h"

namespace player {
class DisplayProperties;
class FrameClock;
class ScriptRunState;
}  // namespace player

namespace classic {

class CorePlayerPathHost : public TargetPathHost {
 public:
  CorePlayerPathHost(player::ScriptRunState& run, player::DisplayProperties& properties,
                     player::FrameClock& clock)
      : m_run(run), m_properties(properties), m_clock(clock) {}

  player::SObject* displayObjectOf(player::ScriptThread* timeline) override;
  player::ScriptThread* timelineOf(player::SObject* object) override;
  player::SObject* parentOf(player::SObject* object) override;
  player::SObject* firstChildOf(player::SObject* object) override;
  player::SObject* nextSiblingOf(player::SObject* object) override;
  uintptr_t nameOf(player::SObject* object) override;
  int32_t characterKindOf(player::SObject* object) override;
  bool lockRoot(player::SObject* object) override;
  player::SObject* levelRoot(int32_t level) override;
  int32_t levelNumberOf(player::SObject* root) override;
  player::SObject* stageRoot() override;
  player::SObject* rootMovieObject() override;
  bool levelAccessRestricted() override;
  player::ScriptThread* currentTimeline() override;
  void setDisplayProperty(player::ScriptThread* timeline, int32_t index, double value) override;
  void setQuality(const char* name) override;
  double displayProperty(player::ScriptThread* timeline, int32_t index) override;
  const char* movieUrlOf(player::ScriptThread* timeline) override;

 private:
  player::ScriptRunState& m_run;
  player::DisplayProperties& m_properties;
  player::FrameClock& m_clock;
};

}  // namespace classic
