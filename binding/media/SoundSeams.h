// SoundSeams: what the sound classes ask of the player that runs them: the
// process's sound mix and the mix's identity of this player's channels.
// The host's player assembly answers with the mix its platform globals
// made; a core without one (the seam is null, or it answers null) has no
// sound output, and every play is refused as by a full mix.
#pragma once

#include "media/sound/SoundConversion.h"

namespace media {
class CoreSoundMix;
class SoundMixPlayer;
}  // namespace media

namespace velmora {

class SoundSeams {
 public:
  virtual ~SoundSeams() = default;
  virtual media::CoreSoundMix* soundMix() = 0;
  // The player that the mix tells of started and finished channels.
  virtual media::SoundMixPlayer* mixPlayer() = 0;
  // The player's global transform, which every channel of the player
  // plays through (the identity until one is set).
  virtual media::SoundXform globalTransform() { return {}; }
  virtual void setGlobalTransform(const media::SoundXform&) {}
};

}  // namespace velmora
