// A sound character's channel: the character's format and samples as the
// mix's sound record, its SOUNDINFO as the channel's points, loops, sync
// flags and envelope.
#include "player/display/SoundStarter.h"

#include <algorithm>

#include "media/mix/CoreSoundMix.h"
#include "player/display/CharacterDefinition.h"

namespace player {

namespace {

// A channel that owns the sound record it plays.
class CharacterSoundChannel final : public media::CSoundChannel {
 public:
  CharacterSoundChannel(media::SoundMixPlayer* player, const CharacterDefinition& character)
      : CSoundChannel(player, character.kindData.sound.securityContext) {
    const StreamFormat& format = character.kindData.sound;
    m_sound.format = uint32_t(format.format);
    m_sound.sampleCount = uint32_t(std::max(format.sampleCount, 0));
    m_sound.data = format.data;
    m_sound.length = uint32_t(std::max(format.dataLength, 0));
    m_sound.seekSamples = format.latency;
    m_sound.complete = 1;
    sound = &m_sound;
    this->character = &character;
  }

 private:
  media::SoundData m_sound;
};

}  // namespace

void MixSoundStarter::addChannel(CharacterDefinition* character, const SoundInfo& info, int32_t version,
                                 const int32_t transform[5]) {
  auto* channel = new CharacterSoundChannel(&m_player, *character);
  // A record without an out point leaves it 0: play to the end.
  channel->inPoint = int32_t(std::min<uint32_t>(info.inPoint, 0x7fffffff));
  channel->outPoint =
      info.outPoint ? int32_t(std::min<uint32_t>(info.outPoint, 0x7fffffff)) : media::kNoOutPoint;
  channel->loopsRemaining = int32_t(std::max<uint32_t>(std::min<uint32_t>(info.loopCount, 0xffff), 1));
  channel->syncFlags = uint8_t(info.syncFlags & (kSoundSyncNoMultiple | kSoundSyncStop));
  channel->envelopeCount = std::clamp(info.envelopePointCount, 0, kMaxEnvelopePoints);
  for (int32_t i = 0; i < channel->envelopeCount; ++i) {
    channel->envelope[i] = {int32_t(std::min<uint32_t>(info.envelope[i].position, 0x7fffffff)),
                            info.envelope[i].leftLevel, info.envelope[i].rightLevel};
  }
  channel->setTransform({transform[0], transform[1], transform[2], transform[3], transform[4]});
  m_mix.addChannel(channel, version);
  channel->release();  // the mix holds its own reference when it took it
}

}  // namespace player
