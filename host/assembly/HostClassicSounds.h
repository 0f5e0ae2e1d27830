// HostClassicSounds: the assembled player as the classic Sound natives
// see it (classic/natives/ClassicSoundHost.h): the host sound's global
// transform, target paths resolved by the classic side's paths with the
// running code's access check, the process's mix for starting and stopping
// a timeline's sounds, and the player's URL classification for sound
// loads. The assembled player carries no classic sound load into a
// private level yet: every load is refused after the URL check, and no
// private level holds a movie.
//
// Invariant: lives inside the classic request side, so the player, its
// paths and the host sound outlive it; while the sound is detached the
// mix calls do nothing.
#pragma once

#include "classic/natives/ClassicSoundHost.h"

class CorePlayer;

namespace classic {
class TargetPaths;
}

namespace host {

class HostSound;

class HostClassicSounds final : public classic::ClassicSoundHost {
 public:
  HostClassicSounds(CorePlayer& player, classic::TargetPaths& paths) : m_player(player), m_paths(paths) {}

  // The host sound whose transform and mix the natives use (null: none).
  void setSound(HostSound* sound) { m_sound = sound; }

  media::SoundXform globalTransform() override;
  void setGlobalTransform(const media::SoundXform& transform) override;
  player::ScriptThread* rootTimeline() override;
  player::ScriptThread* findTargetTimeline(const char* path, player::ScriptThread* from) override;
  player::SecurityContext* currentContext() override;
  player::SecurityContext* rootContext() override;
  player::SecurityContext* timelineContext(player::ScriptThread* timeline) override;
  bool mayAccess(player::SecurityContext* from, player::SecurityContext* to) override;
  void stopAllSounds() override;
  void stopTimelineSounds(player::ScriptThread* timeline, const char* exportName) override;
  void startEventSound(player::ScriptThread* timeline, classic::ScriptObject* sound, int32_t id,
                       double seconds, int32_t loops) override;
  bool hasInaccessibleSounds(player::SecurityContext* context) override;
  int32_t classifySoundUrl(const char* url) override;

 private:
  CorePlayer& m_player;
  classic::TargetPaths& m_paths;
  HostSound* m_sound = nullptr;
};

}  // namespace host
