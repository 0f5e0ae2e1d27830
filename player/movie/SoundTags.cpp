// The sound tags and streaming sound: DefineSound (and the internal code
// 1022 of a loaded MP3 file), StartSound and StartSound2, SoundStreamHead,
// the first SoundStreamBlock that starts a timeline's stream channel, the
// pull callback through which the mix reads the following blocks, the MP3
// seek handling between blocks, and the stopping of a stream.
//
// Threads: the pull callback runs on the mix's thread while the mix holds
// its lock. It reads the movie's bytes through a reader of its own over the
// timeline's bytes and writes only the timeline's sound state, its two seek
// flags and the channel; the main thread grows the bytes (ScriptPlayer::pushData) and
// detaches the channel (stopStreamSound) under the same lock.
#include <algorithm>
#include <cmath>
#include <string>

#include "player/display/CharacterDefinition.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"
#include "player/movie/SoundChannel.h"
#include "player/movie/TagCodes.h"

namespace player {

namespace {

enum SoundTag : int32_t {
  kEndTag = 0,
  kDefineSoundTag = 14,
  kStartSoundTag = 15,
  kSoundStreamBlockTag = 19,
  kStartSound2Tag = 89,
  kMadeSoundTag = 1022,
};

constexpr int32_t kLastStreamCompression = 6;
constexpr double kMixRate = 44100.0;

bool isNellymoser(int32_t compression) { return compression >= 4 && compression <= 6; }

// DefineSound keeps compressions 0 to 6 (uncompressed, ADPCM, MP3, little-endian, Nellymoser).
bool isKnownCompression(int32_t compression) { return compression <= 6; }

// A SOUNDINFO that ends before the tag end; otherwise the error flag.
bool readSoundInfoInTag(SParser& reader, SoundInfo* info) {
  if (!reader.needInTag(1)) return false;
  reader.readSoundInfo(info);
  if (reader.position() <= reader.tagEnd()) return true;
  reader.setError();
  return false;
}

}  // namespace

int32_t CSoundChannel::pullStream() { return streamTimeline ? streamTimeline->pullStreamBlock(*this) : 0; }

void ScriptThread::defineSound(SParser& reader, bool wholeScan) {
  // The record is filled in before a pull on the mix's thread may find it.
  SoundMixLock lock(m_seams.sound);
  if (!reader.needInTag(2)) return;
  const uint16_t id = reader.getWord();
  CharacterDefinition* record = m_movie->createCharacter(id);
  if (!record) return;
  record->kind = kSoundCharacter;
  if (!reader.needInTag(5)) {
    m_movie->freeCharacter(id, true);
    return;
  }
  StreamFormat& sound = record->kindData.sound;
  sound = StreamFormat{};
  sound.format = reader.getByte();
  sound.sampleCount = static_cast<int32_t>(reader.getDWord());
  const int32_t compression = sound.compression();
  if (!isKnownCompression(compression)) {
    // Speex and unknown compressions define nothing.
    m_movie->freeCharacter(id, true);
    return;
  }
  if (compression == kCompressionMp3) {
    if (!reader.needInTag(2)) {
      m_movie->freeCharacter(id, true);
      return;
    }
    sound.latency = reader.getWord();
  }
  const int32_t at = reader.position();
  record->data = m_movie->buffer() + at;
  record->dataLength = reader.tagEnd() - at;
  sound.data = record->data;
  sound.dataLength = record->dataLength;
  sound.wholeScan = wholeScan ? 1 : 0;
  if (m_seams.sound) sound.decodedLength = m_seams.sound->decodedLength(sound);
}

void ScriptThread::startSoundChannel(CharacterDefinition* sound, const SoundInfo* soundInfo,
                                     ScriptSoundObject* scriptSound, double startSeconds, int32_t loops) {
  if (!m_seams.sound) return;
  SecurityContext* context = m_seams.security ? m_seams.security->scriptObjectContext(m_movie) : nullptr;
  auto* channel = new CSoundChannel;
  channel->securityContext = context;
  sound->kindData.sound.securityContext = context;
  channel->sound = sound;
  channel->format = &sound->kindData.sound;
  channel->ownerTimeline = this;
  if (scriptSound) channel->scriptSound = scriptSound;
  if (soundInfo) {
    channel->info = *soundInfo;
  } else {
    // Truncated, and held within the field for starts beyond its range.
    if (startSeconds > 0)
      channel->info.inPoint = static_cast<uint32_t>(std::min(startSeconds * kMixRate, 4294967295.0));
    if (loops > 0) channel->info.loopCount = static_cast<uint32_t>(loops);
  }
  channel->reportTimeline = this;
  const int32_t version = m_seams.player ? m_seams.player->effectiveMovieVersion() : m_movie->movieVersion();
  m_seams.sound->addChannel(channel, version);
  channel->release();  // the mix holds its own reference when it took the channel
}

void ScriptThread::startSound(SParser& reader, ScriptSoundObject* scriptSound, int32_t id,
                              double startSeconds, int32_t loops) {
  const bool fromTag = id == -1;
  if (fromTag) {
    if (!reader.needInTag(2)) return;
    id = reader.getWord();
  }
  CharacterDefinition* sound = m_movie->findCharacter(static_cast<uint16_t>(id));
  if (!sound || sound->kind != kSoundCharacter || m_movie->soundsDisabled) return;
  if (!fromTag) {
    startSoundChannel(sound, nullptr, scriptSound, startSeconds, loops);
    return;
  }
  SoundInfo info{};
  if (!readSoundInfoInTag(reader, &info)) return;
  startSoundChannel(sound, &info, scriptSound, 0, 0);
}

void ScriptThread::startSound2(SParser& reader) {
  if (!m_movie->isActionScript3 || !m_seams.code) return;
  const int32_t from = reader.position(), to = reader.tagEnd();
  if (from < 0 || from >= to) return;
  const char* name = reader.readString();
  if (!name || reader.hasError() || reader.position() > to) {
    reader.setError();
    return;
  }
  const std::string className(name);
  // The byte-code side resolves the class; a lookup that fails finds nothing.
  CharacterDefinition* sound = m_seams.code->characterForClass(m_movie, className.c_str());
  if (!sound || sound->kind != kSoundCharacter || m_movie->soundsDisabled) return;
  SoundInfo info{};
  if (!readSoundInfoInTag(reader, &info)) return;
  startSoundChannel(sound, &info, nullptr, 0, 0);
}

void ScriptThread::soundStreamHead() {
  if (!needInTag(4)) return;
  SoundState& state = *soundState();
  state.playbackFormat = getByte();
  state.stream = StreamFormat{};
  state.stream.streamMarker = 1;
  state.stream.format = getByte();
  state.stream.sampleCount = getWord();
  if (m_movie->requestFlags & kRequestStreamSound) {
    state.stream.samplesPerFrame = 0;
    state.stream.wholeScan = 1;
  } else {
    state.stream.samplesPerFrame = state.stream.sampleCount;
  }
  // A head without its latency field keeps latency 0.
  if (state.stream.compression() == kCompressionMp3 && tagEnd() - position() >= 2)
    state.stream.latency = getWord();
}

void ScriptThread::soundStreamBlock() {
  ScriptPlayer& movie = *m_movie;
  if (!(flags & kPlaying) || movie.soundsDisabled || !m_seams.sound) return;
  if (m_seams.player && !m_seams.player->soundEnabled()) return;
  SoundState& state = *soundState();
  if (state.stream.compression() > kLastStreamCompression || state.streamChannel) return;
  auto* channel = new CSoundChannel;
  SecurityContext* scriptContext = m_seams.security ? m_seams.security->scriptObjectContext(&movie) : nullptr;
  channel->securityContext =
      (movie.requestFlags & kRequestStreamSound) ? movie.soundLoadContext : scriptContext;
  channel->scriptSound = movie.classicTarget;  // a sound load's Sound, which hears its stream
  state.streamChannel = channel;
  if (m_seams.player) m_seams.player->addStreamTimeline(this);
  state.stream.securityContext = scriptContext;
  channel->format = &state.stream;
  channel->startSample = currentFrame < 1 ? 0 : currentFrame * state.stream.samplesPerFrame;
  channel->streamTimeline = this;
  channel->ownerTimeline = this;
  channel->reportTimeline = this;
  state.ended = 0;
  state.streamFrame = currentFrame;
  // The first pull reads this block again from its own header, whichever
  // header form it has.
  state.nextTag = tagStart();
  const int32_t version = movie.version ? movie.version : movie.movieVersion();
  if (m_seams.sound->addChannel(channel, version)) return;
  // Refused: released quietly; a later block may start the stream again.
  state.streamChannel = nullptr;
  channel->streamTimeline = nullptr;
  channel->release();
  if (m_seams.player) m_seams.player->removeStreamTimeline(this);
}

bool ScriptThread::takeStreamBlock(SParser& reader, CSoundChannel& channel) {
  SoundState& state = *m_soundState;
  StreamFormat& stream = state.stream;
  const int32_t compression = stream.compression();
  if (compression == kCompressionMp3) {
    if (!reader.needInTag(4)) return false;
    channel.blockSamples = reader.getWord();
    channel.blockSeek = static_cast<int16_t>(reader.getWord());
    channel.blockHasSeek = 1;
  } else if (isNellymoser(compression)) {
    channel.blockSamples = 4 * (reader.tagEnd() - reader.position());
  } else {
    channel.blockSamples = stream.sampleCount;
  }
  const int32_t at = reader.position();
  stream.data = m_movie->buffer() + at;
  stream.dataLength = reader.tagEnd() - at;
  if (!channel.scriptSound && m_movie->classicTarget) channel.scriptSound = m_movie->classicTarget;
  if (!channel.decoder) {
    channel.decoderWord = 0;
    return true;
  }
  const int32_t latency = stream.latency;
  stream.latency = 0;
  channel.decoder->beginBlock(stream, (flags & kSoundRestarted) != 0, stream.wholeScan != 0);
  stream.latency = latency;
  if (compression != kCompressionMp3) return true;
  // The seek of a restarted stream is applied to the first block with
  // samples; a negative seek is carried to the next block.
  if (flags & kSoundRestarted) {
    flags &= ~kSoundRestarted;
    if (channel.blockSamples > 0 || channel.blockSeek < 0) flags |= kMp3SeekPending;
  }
  if ((flags & kMp3SeekPending) && channel.blockSamples > 0) {
    flags &= ~kMp3SeekPending;
    channel.blockSamples -= channel.blockSeek;
    channel.decoder->skipSamples(channel.blockSeek);
  }
  if (channel.blockSeek < 0) flags |= kMp3SeekPending;
  return true;
}

int32_t ScriptThread::pullStreamBlock(CSoundChannel& channel) {
  SoundState* state = m_soundState.get();
  if (!state || state->ended) return 0;
  ScriptPlayer& movie = *m_movie;
  const bool streamingLoad = (movie.requestFlags & kRequestStreamSound) != 0;
  const uint32_t now = m_seams.player ? m_seams.player->milliseconds() : 0;
  if (state->buffering) {
    const double bufferTime = m_seams.player ? m_seams.player->soundBufferTime() : 5.0;
    if (streamingLoad) {
      if (movie.outOfDataTime >= 0 && static_cast<double>(now) - movie.outOfDataTime < bufferTime * 1000)
        return 0;
    } else {
      const double interval = movie.frameInterval;
      const int64_t needed = interval > 0 ? std::lrint(bufferTime * 1000 / interval) : 100;
      const int64_t loaded = isOwnTimeline() ? int64_t{movie.lastLoadedFrame} + 1 : frameCount;
      if (loaded < needed + state->streamFrame) return 0;
    }
    state->buffering = 0;
  }
  // A reader of its own over the timeline's bytes: the timeline's reader
  // itself belongs to the main thread.
  SParser reader;
  reader.attach({m_data, m_size}, state->nextTag, end());
  for (;;) {
    const int32_t code = reader.readTagHeader(readableLength());
    if (code == kTagError) {
      if (m_seams.player) m_seams.player->setQuitRequest();
      return 0;
    }
    if (code == kTagIncomplete) {
      movie.outOfDataTime = now;
      state->buffering = 1;
      return movie.wholeFilePresent() ? 1 : 0;
    }
    state->nextTag = reader.tagEnd();
    switch (code) {
      case kEndTag:
        state->ended = 1;
        return 1;
      case kShowFrameTag:
        ++state->streamFrame;
        return 1;
      case kDefineSoundTag:
      case kMadeSoundTag:
        defineSound(reader, code == kMadeSoundTag);
        break;
      case kStartSoundTag:
        startSound(reader, nullptr, -1, 0, 0);
        break;
      case kStartSound2Tag:
        startSound2(reader);
        break;
      case kSoundStreamBlockTag:
        if (!takeStreamBlock(reader, channel)) reader.setError();
        break;
      default:
        break;
    }
    if (reader.hasError()) {
      // A tag error while pulling: the player quits and the stream delivers nothing more.
      if (m_seams.player) m_seams.player->setQuitRequest();
      state->ended = 1;
      return 0;
    }
    reader.setPosition(reader.tagEnd());
  }
}

void ScriptThread::stopStreamSound() {
  if (!m_soundState) return;
  SoundState& state = *m_soundState;
  if (CSoundChannel* channel = state.streamChannel) {
    {
      SoundMixLock lock(m_seams.sound);
      if (m_seams.sound) m_seams.sound->stopChannel(channel);
      channel->streamTimeline = nullptr;
      state.streamChannel = nullptr;
    }
    channel->release();
    if (m_seams.player) m_seams.player->removeStreamTimeline(this);
  }
  // A restarted root stream fills its buffer first.
  state.buffering = isOwnTimeline() ? 1 : 0;
}

void ScriptThread::dropSoundState() {
  stopStreamSound();
  m_soundState.reset();
}

int32_t ScriptThread::feedStreamSound(const StreamAudioMessage* message, StreamAudioSource* source) {
  if (m_streamAudio && m_streamAudioSource != source) {
    m_streamAudio.reset();
    m_streamAudioSource = nullptr;
  }
  if (!m_streamAudio) {
    if (!m_seams.sound) return 0;
    m_streamAudio.reset(m_seams.sound->createStreamAudioPlayer(source));
    if (!m_streamAudio) return 0;
    m_streamAudioSource = source;
  }
  return m_streamAudio->play(this, message,
                             m_seams.sound ? m_seams.sound->streamAudioState(source) : nullptr);
}

}  // namespace player
