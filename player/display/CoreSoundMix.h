// The platform sound mix as the display list starts sounds on it: each
// start is a new channel of the player that plays a sound character from
// a SOUNDINFO record, handed to the mix with the movie version of the
// content that started it. The mix owns the channel from then on and
// decides whether and how it plays (channel limits, sound output).
//
// Invariant: the sound character outlives the call; the mix copies what it
// keeps of the record.
#pragma once

#include <cstdint>

#include "player/movie/SParser.h"

namespace player {

struct CharacterDefinition;

class CoreSoundMix {
 public:
  virtual ~CoreSoundMix() = default;
  // transform: the five whole percentages the channel plays through
  // (volume, left to left, right to left, left to right, right to right).
  virtual void addChannel(CharacterDefinition* sound, const SoundInfo& info, int32_t version,
                          const int32_t transform[5]) = 0;
};

}  // namespace player
