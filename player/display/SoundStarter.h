// How the display list starts sounds: each start is a new channel of the
// player that plays a sound character from a SOUNDINFO record, handed to the
// sound mix with the movie version of the content that started it and the
// transform it plays through. The mix owns the channel from then on and
// decides whether and how it plays (channel limits, sound output).
// `MixSoundStarter` makes those channels on the process's mix.
//
// Invariant: the sound character outlives the channel (characters live as
// long as their movie, whose sounds are stopped before it goes); the
// channel copies what it keeps of the record.
#pragma once

#include <cstdint>

#include "player/movie/SParser.h"

namespace media {
class CoreSoundMix;
class SoundMixPlayer;
}  // namespace media

namespace player {

struct CharacterDefinition;

class SoundStarter {
 public:
  virtual ~SoundStarter() = default;
  // transform: the five whole percentages the channel plays through
  // (volume, left to left, right to left, left to right, right to right).
  virtual void addChannel(CharacterDefinition* sound, const SoundInfo& info, int32_t version,
                          const int32_t transform[5]) = 0;
};

// Starts each sound as a channel of the mix for the player, with the
// transform as the channel's own (the player's global one applies first).
class MixSoundStarter final : public SoundStarter {
 public:
  MixSoundStarter(media::CoreSoundMix& mix, media::SoundMixPlayer& player) : m_mix(mix), m_player(player) {}
  void addChannel(CharacterDefinition* sound, const SoundInfo& info, int32_t version,
                  const int32_t transform[5]) override;

 private:
  media::CoreSoundMix& m_mix;
  media::SoundMixPlayer& m_player;
};

}  // namespace player
