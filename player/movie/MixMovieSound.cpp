// Movie sounds as mix channels: the format's fields become the channel's
// sound record, a SOUNDINFO record its points, loops, flags and envelope.
#include "player/movie/MixMovieSound.h"

#include <algorithm>

#include "player/movie/SoundChannel.h"

namespace player {

namespace {

int32_t clampToInt(uint32_t value) { return int32_t(std::min<uint32_t>(value, 0x7fffffff)); }

// The mix channel of a movie channel: holds it while it plays.
class MovieEventChannel final : public SoundFormatChannel {
 public:
  MovieEventChannel(media::SoundMixPlayer* player, player::CSoundChannel& source)
      : SoundFormatChannel(player, *source.format, source.securityContext), m_source(source) {
    m_source.addRef();
  }
  const player::CSoundChannel* source() const { return &m_source; }

 private:
  ~MovieEventChannel() override { m_source.release(); }
  player::CSoundChannel& m_source;
};

}  // namespace

SoundFormatChannel::SoundFormatChannel(media::SoundMixPlayer* player, const StreamFormat& format,
                                       const void* owner)
    : CSoundChannel(player, owner) {
  m_sound.format = uint32_t(format.format);
  m_sound.sampleCount = uint32_t(std::max(format.sampleCount, 0));
  m_sound.data = format.data;
  m_sound.length = uint32_t(std::max(format.dataLength, 0));
  m_sound.seekSamples = format.latency;
  m_sound.samplesPerFrame = format.samplesPerFrame;
  m_sound.complete = 1;
  sound = &m_sound;
}

void SoundFormatChannel::applySoundInfo(const SoundInfo& info) {
  // A record without an out point leaves it 0: play to the end.
  inPoint = clampToInt(info.inPoint);
  outPoint = info.outPoint ? clampToInt(info.outPoint) : media::kNoOutPoint;
  loopsRemaining = std::max(clampToInt(std::min<uint32_t>(info.loopCount, 0xffff)), 1);
  syncFlags = uint8_t(info.syncFlags & (kSoundSyncNoMultiple | kSoundSyncStop));
  envelopeCount = std::clamp(info.envelopePointCount, 0, kMaxEnvelopePoints);
  for (int32_t i = 0; i < envelopeCount; ++i) {
    envelope[i] = {clampToInt(info.envelope[i].position), info.envelope[i].leftLevel,
                   info.envelope[i].rightLevel};
  }
}

void MixMovieSound::lock() { platform::enterCriticalSection(m_mix.soundLock()); }

void MixMovieSound::unlock() { platform::leaveCriticalSection(m_mix.soundLock()); }

bool MixMovieSound::addChannel(CSoundChannel* source, int32_t movieVersion) {
  if (!source->format || source->streamTimeline) return false;
  auto* channel = new MovieEventChannel(&m_player, *source);
  channel->character = source->sound;
  channel->applySoundInfo(source->info);
  const bool accepted = m_mix.addChannel(channel, movieVersion);
  channel->release();  // the mix holds its own reference when it took it
  return accepted;
}

void MixMovieSound::stopChannel(CSoundChannel* source) {
  for (media::CSoundChannel* c = m_mix.channels(); c; c = c->next) {
    const auto* movie = dynamic_cast<const MovieEventChannel*>(c);
    if (movie && movie->source() == source) c->stopRequested.store(true, std::memory_order_release);
  }
  m_mix.reap();
}

}  // namespace player
