// The playback buffer's side of the stream's sound channel: the fill the
// mix pulls each block through (on the sound thread, inside the mix's pass
// and so under the mix's lock), the counters the playback clock follows,
// and the per-tick pass that removes the channel at the end of the data
// and makes the decoders the fill will use; and the stream's audio set-up
// that opens the channel in the process's mix.
//
// Lock order: the mix's lock before the buffer's, as every flush takes
// them. The fill allocates and frees nothing: it takes decoders the
// per-tick pass made (under the mix's lock, so never beside a pass), and
// the messages it has played wait in the played list until that pass or a
// flush frees them on the main thread.
#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

#include "media/mix/CoreSoundMix.h"
#include "net/media/stream/StreamSoundOutput.h"

#include "net/media/stream/NetStream.h"
#include "net/media/stream/StreamPlaybackBuffer.h"
#include "net/media/stream/StreamSoundChannel.h"
#include "net/media/stream/UrlRecordTable.h"

namespace net {

namespace {

// 50 ms at the format's rate: the silence of a frame without samples.
uint32_t defaultFrameSamplesOf(uint32_t format) { return 2205u >> media::soundRateShift(format); }

// MP3 blocks are counted by the decoder when it is set up on them.
int32_t setupArgument(uint32_t format) { return media::soundCodec(format) == media::kSoundMp3 ? 1 : 0; }

}  // namespace

StreamSoundChannel::StreamSoundChannel(media::SoundMixPlayer* player, const void* securityContext,
                                       StreamPlaybackBuffer& buffer)
    : CSoundChannel(player, securityContext), m_buffer(buffer) {
  fill = this;
}

bool StreamSoundChannel::fillChannel(media::CSoundChannel*) { return m_buffer.fillSoundChannel(*this); }

StreamPlaybackBuffer::Garbage::~Garbage() {
  TCMessageQueue::deleteAll(&head);
  if (channel) channel->release();
}

void StreamPlaybackBuffer::setSoundMix(media::CoreSoundMix* mix) {
  m_soundMix = mix;
  if (!m_soundLock && mix) m_soundLock = &mix->soundLock();
}

void StreamPlaybackBuffer::attachSoundChannel(StreamSoundChannel* channel) {
  platform::CriticalSectionScope hold(m_lock);
  m_soundChannel = channel;
  m_audioStarved = true;
  channel->sound = &m_soundFormat;
  channel->framesPlayed.store(0, std::memory_order_relaxed);
  channel->blockFrames = 0;
  channel->alignment = 0;
  m_msFed = 0;
  m_msFedPending = 0;
}

void StreamPlaybackBuffer::refuseSoundChannel() {
  Garbage garbage;
  platform::CriticalSectionScope hold(m_lock);
  garbage.channel = std::exchange(m_soundChannel, nullptr);
  if (garbage.channel && m_decoderCache.holds(garbage.channel->decoder.get()))
    (void)garbage.channel->decoder.release();
  while (TCMessage* head = unlinkHead(kMediaAudio)) garbage.add(head);
}

void StreamPlaybackBuffer::dropSoundChannel(Garbage& garbage) {
  StreamSoundChannel* channel = std::exchange(m_soundChannel, nullptr);
  if (!channel) return;
  if (m_soundMix) m_soundMix->removeChannel(channel);
  if (m_decoderCache.holds(channel->decoder.get())) (void)channel->decoder.release();
  garbage.channel = channel;
}

bool StreamPlaybackBuffer::channelFacts(StreamSoundFacts* facts) {
  if (!m_soundChannel) return m_owner && m_owner->soundChannel(facts);
  facts->hasDecoder = m_soundChannel->decoder != nullptr;
  facts->playedSamples = double(m_soundChannel->framesPlayed.load(std::memory_order_relaxed));
  facts->lastAdvanceTime = uint32_t(m_soundChannel->lastBufferTime.load(std::memory_order_relaxed));
  facts->finished = m_soundChannel->finalFrame;
  facts->format = m_soundFormat.format;
  return true;
}

void StreamPlaybackBuffer::feedSamples(double samples) {
  m_samplesSubmitted += samples;
  const double ms = soundSamplesToMilliseconds(samples, m_soundFormat.format);
  m_msFedPending += ms;
  m_msFed += ms;
}

void StreamPlaybackBuffer::defaultFrameSamples() {
  if (m_soundFormat.sampleCount < 1) m_soundFormat.sampleCount = defaultFrameSamplesOf(m_soundFormat.format);
}

void StreamPlaybackBuffer::restartAfterStarvation(StreamSoundChannel& c) {
  m_audioStarved = false;
  m_audioDriftOffset = 0;
  double played = double(c.framesPlayed.load(std::memory_order_relaxed));
  if (m_samplesSubmitted < played) {
    played -= m_samplesSubmitted;
    m_msFed -= m_msFedPending;
    m_samplesSubmitted = 0;
    m_msFedPending = 0;
  } else {
    m_samplesSubmitted -= played;
    m_msFedPending -= m_msFed;
    played = 0;
    m_msFed = 0;
    c.alignment = 0;
  }
  c.framesPlayed.store(int32_t(played), std::memory_order_relaxed);
}

void StreamPlaybackBuffer::changeFormat(StreamSoundChannel& c, uint8_t formatWord) {
  if (const int64_t b = c.alignment; b > 0) {
    int64_t played = c.framesPlayed.load(std::memory_order_relaxed);
    const int64_t submitted = int64_t(m_samplesSubmitted);
    if (m_samplesSubmitted >= double(played)) {
      m_samplesSubmitted -= double(submitted % b);
      m_msFedPending -= double(int64_t(m_msFedPending) % b);
    } else {
      played -= submitted % b;
      m_msFed -= double(int64_t(m_msFedPending) % b);
      c.framesPlayed.store(int32_t(played), std::memory_order_relaxed);
    }
  }
  // A decoder of the channel's own (the mix's first one) goes; the cache's
  // stay the cache's.
  if (m_decoderCache.holds(c.decoder.get())) {
    (void)c.decoder.release();
  } else {
    c.decoder.reset();
  }
  c.decoder.reset(m_decoderCache.get(media::soundCodec(formatWord), false));
}

bool StreamPlaybackBuffer::fillSoundChannel(StreamSoundChannel& c) {
  if (m_owner && m_owner->isPaused()) {
    platform::CriticalSectionScope hold(m_lock);
    if (c.sound == &m_soundFormat && m_soundFormat.sampleCount == 0) c.blockFrames = 0;
    return false;
  }
  TCMessage* m = nextDueMessage(kMediaAudio);
  platform::CriticalSectionScope hold(m_lock);
  if (m) {
    if (m_owner) m_owner->notePlayedAudio(m->length(), m->timestamp());
    // The message the decoder read so far joins the played ones, in order.
    if (m_currentAudio) {
      TCMessage** link = &m_playedAudio;
      while (*link) link = &(*link)->next;
      *link = m_currentAudio;
    }
    m->next = nullptr;
    m_currentAudio = m;
    if (m->length() == 0) {
      // The silence marker: the wall clock runs from it.
      m_audioStarved = true;
      startClockAt(m->timestamp());
      if (m->streamFlag) {
        m_soundFormat.sampleCount = 0;
        c.finalFrame = true;
      }
      if (m_audioBaseTimestamp == kNoStreamTime) {
        m_audioBaseTimestamp = m->timestamp();
        m_audioDriftOffset = 0;
      }
      c.blockFrames = 0;
      feedSamples(m_soundFormat.sampleCount);
      return true;
    }
    if (m_audioStarved) {
      restartAfterStarvation(c);
      m_audioBaseTimestamp = m->timestamp();
    }
    const uint8_t formatWord = m->payload()[0];
    const bool reset = formatWord != m_soundFormat.format || isAacSequenceHeader(*m);
    if (reset) changeFormat(c, formatWord);
    const uint8_t* bytes = m->payload() + 1;
    const uint32_t length = m->length() - 1;
    m_soundFormat.setBlock(formatWord, length, reset, bytes);
    m_soundFormat.complete = 0;  // the next message's bytes follow
    m_soundFormat.data = bytes;
    m_soundFormat.length = length;
    if (c.decoder) c.decoder->setup(&m_soundFormat, reset, setupArgument(formatWord));
    if (m_owner) m_owner->noteAudioCodec((uint32_t(formatWord) >> 4) & 0xFFF);
    if (m_audioBaseTimestamp == kNoStreamTime) {
      m_audioBaseTimestamp = m->timestamp();
      m_audioDriftOffset = 0;
    }
    c.blockFrames = int32_t(m_soundFormat.sampleCount);
    defaultFrameSamples();
    const double drift = std::floor(m_msFed - double(m->timestamp()) + double(m_audioBaseTimestamp));
    if (drift - m_audioDriftOffset < -1.0 || drift - m_audioDriftOffset > 1.0) m_audioDriftOffset = drift;
    feedSamples(double(c.blockFrames));
    return true;
  }
  defaultFrameSamples();
  c.blockFrames = 0;
  if (m_audioStarved) {
    // One frame of silence keeps the channel and its clock running.
    feedSamples(m_soundFormat.sampleCount);
    return true;
  }
  if (m_owner && (m_owner->playsFileInput() || m_owner->presentationMode() != 1 ||
                  (m_owner->effectiveMovieVersion() <= 9 && !m_bufferedPlay)))
    enterBuffering();
  return false;
}

bool StreamPlaybackBuffer::manageSoundChannel() {
  Garbage garbage;
  {
    std::optional<platform::CriticalSectionScope> sound;
    if (m_soundLock) sound.emplace(*m_soundLock);
    uint32_t codecs[4];
    int32_t codecCount = 0;
    {
      platform::CriticalSectionScope hold(m_lock);
      if (m_soundChannel && m_buffering && m_endOfData && bufferLengthLocked() == 0)
        dropSoundChannel(garbage);
      // The played messages the decoder no longer reads go to the back
      // buffer when the stream may seek into it, else away.
      releasePlayedAudioLocked(false, false, garbage);
      for (const TCMessage* m = m_queueHead[kMediaAudio]; m && codecCount < 4; m = m->next) {
        if (m->length() == 0) continue;
        const uint32_t codec = media::soundCodec(m->payload()[0]);
        bool seen = false;
        for (int32_t i = 0; i < codecCount; ++i) seen = seen || codecs[i] == codec;
        if (!seen) codecs[codecCount++] = codec;
      }
    }
    // Under the mix's lock alone: no pass runs, and no lock is held that a
    // pass would wait for while the decoders are made.
    if (m_soundLock)
      for (int32_t i = 0; i < codecCount; ++i) m_decoderCache.get(codecs[i], true);
  }
  platform::CriticalSectionScope hold(m_lock);
  if (m_queueHead[kMediaAudio]) m_audioWanted = true;
  if (!m_audioWanted) return false;
  if (m_buffering && !m_endOfData) return false;
  m_audioWanted = false;
  return true;
}

void StreamPlaybackBuffer::dropChannelDecoder() {
  // Under the mix's lock alone: no pass (and so no fill) runs, and a
  // decoder the fill already swapped in is the cache's and stays.
  std::optional<platform::CriticalSectionScope> sound;
  if (m_soundLock) sound.emplace(*m_soundLock);
  if (m_soundChannel && !m_decoderCache.holds(m_soundChannel->decoder.get())) m_soundChannel->decoder.reset();
}

void StreamPlaybackBuffer::ensureSoundShifter() {
  if (m_soundChannel) m_soundChannel->enableTimeScaling();
}

// --- The stream's sound output ---

StreamSoundOutput::StreamSoundOutput(NetStream& stream, media::StreamSoundHost* host) : m_stream(stream) {
  if (host) m_player = std::make_unique<media::StreamSoundPlayer>(*host, nullptr);
}

void StreamSoundOutput::setSoundTransform(const int32_t values[5]) {
  if (!m_transform) m_transform = std::make_unique<media::SoundXform>();
  *m_transform = {values[0], values[1], values[2], values[3], values[4]};
  if (StreamSoundChannel* channel = m_stream.playbackBuffer().soundChannel())
    channel->setTransform(*m_transform);
}

std::shared_ptr<media::SampleAccessRecord> StreamSoundOutput::sampleAccessRecord() const {
  const NetConnection* connection = m_stream.connection();
  if (!connection || connection->isServerless()) return nullptr;
  UrlRecordTable* records = m_stream.environment().urlRecords;
  std::shared_ptr<media::SampleAccessRecord> record =
      records && !m_stream.fields().peerCarried ? records->findOrAdd(connection->resolvedUrl())
                                                : std::make_shared<media::SampleAccessRecord>(std::string());
  record->setGranted(m_stream.fields().audioSampleAccess);
  return record;
}

void StreamSoundOutput::openSoundChannel() {
  StreamPlaybackBuffer& buffer = m_stream.playbackBuffer();
  const StreamEnvironment& environment = m_stream.environment();
  media::CoreSoundMix* mix = environment.soundMix;
  if (!mix || buffer.soundChannel()) return;
  std::shared_ptr<media::SampleAccessRecord> sampleAccess = sampleAccessRecord();
  auto* channel =
      new (std::nothrow) StreamSoundChannel(environment.soundPlayer, m_stream.securityContext(), buffer);
  if (!channel) return;
  channel->sampleAccess = std::move(sampleAccess);
  if (m_transform) channel->setTransform(*m_transform);
  buffer.setSoundMix(mix);
  buffer.attachSoundChannel(channel);
  if (!mix->addChannel(channel, m_stream.effectiveMovieVersion())) {
    // Without sound the queued audio would only pile up.
    buffer.refuseSoundChannel();
    return;
  }
  buffer.dropChannelDecoder();
}

void StreamSoundOutput::manageSoundChannel() {
  if (m_stream.playbackBuffer().manageSoundChannel()) openSoundChannel();
}

void StreamSoundOutput::queueUnbuffered(std::unique_ptr<TCMessage> message) {
  // With neither a player nor a timeline, nothing would hear it.
  if (!m_player && m_stream.audioConsumers().snapshot().empty()) return;
  m_unbufferedAudio.push_back(std::move(message));
}

void StreamSoundOutput::playUnbufferedAudio() {
  ConsumerRegistrations<StreamAudioConsumer>& registrations = m_stream.audioConsumers();
  std::vector<std::unique_ptr<TCMessage>> messages;
  {
    platform::CriticalSectionScope hold(registrations.lock());
    messages.swap(m_unbufferedAudio);
  }
  for (const std::unique_ptr<TCMessage>& message : messages) {
    const std::vector<ConsumerRegistrations<StreamAudioConsumer>::Registration> consumers =
        registrations.snapshot();
    for (const auto& registration : consumers)
      registration.consumer->feedStreamSound(*message, registration.data);
    if (!consumers.empty() || !m_player) continue;
    const media::StreamAudioMessage audio{
        {message->payload(), message->length()}, message->timestamp(), message->streamId()};
    m_stream.fields().lastSoundHandle = uint32_t(m_player->play(audio, m_transform.get()));
  }
}

uint32_t StreamSoundOutput::playerPosition() {
  if (!m_player || !m_player->isPlaying()) return kNoStreamTime;
  return m_player->currentTime();
}

uint32_t StreamSoundOutput::playerQueuedMs() {
  const int32_t queued = m_player ? m_player->buffered() : 0;
  return uint32_t(std::max(queued, 0));
}

void StreamSoundOutput::flushPlayer() {
  if (m_player) m_player->flush();
}

void StreamSoundOutput::close() {
  {
    platform::CriticalSectionScope hold(m_stream.audioConsumers().lock());
    m_unbufferedAudio.clear();
  }
  m_player.reset();
}

void NetStream::notePlayedAudio(uint32_t bytes, uint32_t timestamp) {
  m_statistics.countPlayedAudio(bytes, timestamp);
}

}  // namespace net
