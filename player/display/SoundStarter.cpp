// A sound character's channel: the character's format and samples as the
// mix's sound record (SoundFormatChannel, beside the movie's sound tags),
// with the start's transform as its own.
#include "player/display/SoundStarter.h"

#include <algorithm>

#include "media/mix/CoreSoundMix.h"
#include "player/display/CharacterDefinition.h"
#include "player/movie/MixMovieSound.h"

namespace player {

void MixSoundStarter::addChannel(CharacterDefinition* character, const SoundInfo& info, int32_t version,
                                 const int32_t transform[5]) {
  auto* channel =
      new SoundFormatChannel(&m_player, character->kindData.sound, character->kindData.sound.securityContext);
  channel->character = character;
  channel->applySoundInfo(info);
  channel->setTransform({transform[0], transform[1], transform[2], transform[3], transform[4]});
  m_mix.addChannel(channel, version);
  channel->release();  // the mix holds its own reference when it took it
}

}  // namespace player
