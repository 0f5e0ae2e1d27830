// Movie sounds as mix channels: the format's fields become the channel's
// sound record, a SOUNDINFO record its points, loops, flags and envelope;
// a timeline's stream is pulled block by block by the channel's fill.
#include "player/movie/MixMovieSound.h"

#include <algorithm>
#include <utility>

#include "player/movie/ScriptThread.h"
#include "player/movie/SoundChannel.h"

namespace player {

namespace {

int32_t clampToInt(uint32_t value) { return int32_t(std::min<uint32_t>(value, 0x7fffffff)); }

const void* movieOf(const player::CSoundChannel& source) {
  return source.ownerTimeline ? source.ownerTimeline->movie() : nullptr;
}

// The mix channel of a movie channel: holds it while it plays.
class MovieEventChannel final : public SoundFormatChannel {
 public:
  MovieEventChannel(media::SoundMixPlayer* player, player::CSoundChannel& source)
      : SoundFormatChannel(player, *source.format, source.securityContext, movieOf(source)),
        m_source(source) {
    m_source.addRef();
  }
  const player::CSoundChannel* source() const { return &m_source; }

 private:
  ~MovieEventChannel() override { m_source.release(); }
  player::CSoundChannel& m_source;
};

// The mix channel of a timeline's streaming sound: its fill pulls the
// timeline one frame at a time, and each block the pull takes becomes the
// sound record's data, decoded from its start. Everything here runs on the
// mix's thread under the sound lock, as the pull does.
class MovieStreamChannel final : public SoundFormatChannel,
                                 public media::SoundStreamFill,
                                 public SoundDecoderControl {
 public:
  MovieStreamChannel(media::SoundMixPlayer* player, player::CSoundChannel& source)
      : SoundFormatChannel(player, *source.format, source.securityContext, movieOf(source)),
        m_source(source) {
    m_source.addRef();
    m_source.decoder = this;
    fill = this;
    streamTimeline = this;
    // The blocks are pieces of one sound: it is complete only once the
    // stream has ended, when its last frame may decode.
    sound->complete = 0;
  }
  const player::CSoundChannel* source() const { return &m_source; }

  // A decoder that needs the next frame's start before it gives out a
  // frame (MP3) runs a frame behind the blocks: what a block leaves
  // undecoded when the next one comes is still owed, and comes out as the
  // next block's first samples. Once the stream has ended, the sound is
  // complete and what is owed is asked for as a block of its own.
  bool fillChannel(media::CSoundChannel*) override {
    m_tookBlock = false;
    const int32_t left = std::max(blockFrames, 0);
    const bool delivered = m_source.pullStream() != 0;
    if (m_tookBlock) {
      m_owedFrames += left;
      blockFrames = std::max(m_source.blockSamples, 0);
    } else if (timelineEnded()) {
      // A fill after the owed block means it has played.
      m_endPlayed = m_endTaken || m_owedFrames == 0;
      if (!m_endTaken) {
        m_endTaken = true;
        sound->complete = 1;
        blockFrames = m_owedFrames;
      }
    }
    return delivered;
  }
  // Ended for the mix once what was owed has played.
  bool streamEnded() const override { return timelineEnded() && m_endPlayed; }
  void beginBlock(const StreamFormat& format, bool reset, bool /*wholeScan*/) override {
    media::SoundData& record = *sound;
    record.format = uint32_t(format.format);
    record.data = format.data;
    record.length = uint32_t(std::max(format.dataLength, 0));
    record.sampleCount = uint32_t(std::max(m_source.blockSamples, 0));
    record.complete = 0;
    if (decoder) decoder->setup(&record, reset, 0);
    m_tookBlock = true;
  }
  void skipSamples(int32_t samples) override {
    if (decoder && samples > 0) decoder->decompress(nullptr, samples);
  }

 private:
  ~MovieStreamChannel() override {
    m_source.decoder = nullptr;
    m_source.release();
  }
  bool timelineEnded() const {
    const SoundState* state =
        m_source.streamTimeline ? m_source.streamTimeline->existingSoundState() : nullptr;
    return state && state->ended;
  }

  player::CSoundChannel& m_source;
  bool m_tookBlock = false;
  int32_t m_owedFrames = 0;  // what earlier blocks left for the decoder to give
  bool m_endTaken = false;   // the stream's end was seen and what is owed asked for
  bool m_endPlayed = false;  // and that has played
};

// A timeline's network stream audio: a stream sound player whose owner is
// the timeline being fed, its sound state's transform applying.
class MovieStreamAudio final : public StreamAudioPlayer, public media::StreamSoundOwner {
 public:
  explicit MovieStreamAudio(media::StreamSoundHost& host) : m_player(host, this) {}
  int32_t play(ScriptThread* timeline, const StreamAudioMessage* message, void*) override {
    if (!message) return 0;
    m_timeline = timeline;
    const int32_t result = m_player.play(*message);
    m_timeline = nullptr;
    return result;
  }
  bool ownerSoundTransform(media::SoundXform* transform) const override {
    const SoundState* state = m_timeline ? m_timeline->existingSoundState() : nullptr;
    if (!state) return false;
    const int32_t* t = state->transform;
    *transform = {t[0], t[1], t[2], t[3], t[4]};
    return true;
  }
  media::StreamSoundPlayer& player() { return m_player; }

 private:
  ScriptThread* m_timeline = nullptr;
  media::StreamSoundPlayer m_player;
};

const player::CSoundChannel* sourceOf(const media::CSoundChannel& channel) {
  if (const auto* event = dynamic_cast<const MovieEventChannel*>(&channel)) return event->source();
  if (const auto* stream = dynamic_cast<const MovieStreamChannel*>(&channel)) return stream->source();
  return nullptr;
}

}  // namespace

SoundFormatChannel::SoundFormatChannel(media::SoundMixPlayer* player, const StreamFormat& format,
                                       const void* owner, const void* movie)
    : CSoundChannel(player, owner), m_movie(movie) {
  m_sound.format = uint32_t(format.format);
  m_sound.sampleCount = uint32_t(std::max(format.sampleCount, 0));
  m_sound.data = format.data;
  m_sound.length = uint32_t(std::max(format.dataLength, 0));
  m_sound.seekSamples = format.latency;
  m_sound.samplesPerFrame = format.samplesPerFrame;
  m_sound.complete = 1;
  sound = &m_sound;
  timeline = this;
}

void SoundFormatChannel::setClassicLink(std::shared_ptr<ClassicSoundLink> link) {
  m_link = std::move(link);
  classicHandle = m_link.get();
  reportsCompletion = m_link != nullptr;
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

StreamAudioPlayer* MixMovieSound::createStreamAudioPlayer(StreamAudioSource*) {
  return m_streamHost ? new MovieStreamAudio(*m_streamHost) : nullptr;
}

void MixMovieSound::lock() { platform::enterCriticalSection(m_mix.soundLock()); }

void MixMovieSound::unlock() { platform::leaveCriticalSection(m_mix.soundLock()); }

bool MixMovieSound::addChannel(CSoundChannel* source, int32_t movieVersion) {
  if (!source->format) return false;
  SoundFormatChannel* channel;
  if (source->streamTimeline) {
    channel = new MovieStreamChannel(&m_player, *source);
  } else {
    auto* event = new MovieEventChannel(&m_player, *source);
    event->character = source->sound;
    event->applySoundInfo(source->info);
    channel = event;
  }
  if (source->scriptSound && m_classicLinks)
    channel->setClassicLink(m_classicLinks->linkSound(source->scriptSound));
  const bool accepted = m_mix.addChannel(channel, movieVersion);
  channel->release();  // the mix holds its own reference when it took it
  return accepted;
}

media::CSoundChannel* MixMovieSound::mixChannelOf(const CSoundChannel* source) const {
  for (media::CSoundChannel* c = m_mix.channels(); c; c = c->next) {
    if (sourceOf(*c) == source) return c;
  }
  return nullptr;
}

void MixMovieSound::stopChannel(CSoundChannel* source) {
  for (media::CSoundChannel* c = m_mix.channels(); c; c = c->next) {
    if (sourceOf(*c) == source) c->stopRequested.store(true, std::memory_order_release);
  }
  m_mix.reap();
}

}  // namespace player
