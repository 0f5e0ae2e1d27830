// The mix's buffers and its pass: output buffers and the channel-buffer
// pool, the streaming and event fills, post-processing, the saturating
// stage and the crediting of played buffers. The channel operations are in
// CoreSoundMixChannels.cpp.
#include "media/mix/CoreSoundMix.h"

#include <algorithm>
#include <cstring>

#include "base/Check.h"
#include "media/sound/SoundShifter.h"

namespace media {

namespace {

// Samples of 8 bits are unsigned with their rest level at 128, while 16-bit samples rest at 0.
// Both bytes of a 16-bit zero are equal, so one memset value serves either width.
int32_t silenceByte(uint32_t format) { return soundIs16Bit(format) ? 0 : 128; }

// Does nothing for a null buffer or a count of zero or less, so the fills can pass their leftover
// count without checking it first.
void writeSilence(uint8_t* data, int32_t frames, uint32_t format) {
  if (!data || frames <= 0) return;
  std::memset(data, silenceByte(format), size_t(frames) * size_t(soundBytesPerFrame(format)));
}

int32_t outputChannels(uint32_t format) { return soundIsStereo(format) ? 2 : 1; }

int32_t saturate16(int32_t sum) { return std::clamp(sum, -32768, 32767); }
int32_t saturate8(int32_t sum) { return std::clamp(sum, 0, 255); }

}  // namespace

CoreSoundMix::CoreSoundMix(platform::PlatformCriticalSection& soundLock) : m_soundLock(soundLock) {}

CoreSoundMix::~CoreSoundMix() { freeBuffers(); }

// Only stores the figures; `prepareBuffers` allocates from them later. The buffer length is kept
// in 44.1 kHz frames so that channels of any rate can be measured against it: 4096 bytes of 16-bit
// stereo are 1024 frames, and with a rate shift of 1 they count as 2048.
void CoreSoundMix::setOutputFormat(uint32_t format, int32_t bufferCount, int32_t bufferBytes) {
  m_outputFormat = format;
  m_bufferCount = std::min(bufferCount, kMaxOutputBuffers);
  m_bufferBytes = bufferBytes;
  m_framesPerBuffer44k = (bufferBytes / soundBytesPerFrame(format)) << soundRateShift(format);
}

void CoreSoundMix::prepareBuffers() {
  const int32_t frames = m_framesPerBuffer44k >> soundRateShift(m_outputFormat);
  if (m_outputBuffers[0] && frames == m_framesPerBufferOut) return;
  freeBuffers();
  m_framesPerBufferOut = frames;
  m_bytesPerBuffer = frames * soundBytesPerFrame(m_outputFormat);
  // The count starts at 4 until a format is set, but the ring has room for two, hence the second
  // limit here.
  for (int32_t i = 0; i < std::min(m_bufferCount, kMaxOutputBuffers); ++i) {
    m_outputBuffers[i].reset(new uint8_t[size_t(m_bytesPerBuffer)]);
    m_records[i] = {0, m_outputBuffers[i].get(), m_bytesPerBuffer, i, 0, nullptr, 0};
  }
  // Four bytes per 44.1 kHz frame hold 16-bit stereo at the full rate, so a channel can be decoded
  // and then converted in place within one pool buffer. 2048 frames need 8192 bytes.
  m_channelBufferBytes = m_framesPerBuffer44k * 4;
}

// The output must no longer be playing from these buffers. The records are cleared too because
// they hold raw pointers into them, and the zero frame count makes the next `prepareBuffers`
// allocate again.
void CoreSoundMix::freeBuffers() {
  for (int32_t i = 0; i < kMaxOutputBuffers; ++i) {
    m_outputBuffers[i].reset();
    m_records[i] = {};
  }
  for (auto& buffer : m_channelBuffers) buffer.reset();
  std::fill(std::begin(m_spectrumLeft), std::end(m_spectrumLeft), int16_t(0));
  std::fill(std::begin(m_spectrumRight), std::end(m_spectrumRight), int16_t(0));
  m_framesPerBufferOut = 0;
}

// Hands out slots in order; `mixingStage` sets the index back to 0 at the end of a pass. The index
// must be below 32 on entry, which `mixBuffer` ensures by counting the buffers it has taken.
uint8_t* CoreSoundMix::takeChannelBuffer() {
  PLUMO_DCHECK(m_nextChannelBuffer < kChannelBufferCount);
  auto& buffer = m_channelBuffers[m_nextChannelBuffer++];
  if (!buffer) buffer.reset(new uint8_t[size_t(m_channelBufferBytes)]());
  return buffer.get();
}

void CoreSoundMix::takeAllChannelBuffers() {
  m_nextChannelBuffer = 0;
  for (int32_t i = 0; i < kChannelBufferCount; ++i) takeChannelBuffer();
  // The first pass must start at slot 0, because `mixingStage` reads the slots from 0 up to its
  // count.
  m_nextChannelBuffer = 0;
}

// Returns no result: callers learn whether it worked from `outputRunning`. Both ring buffers must
// exist, so a buffer count of one leaves the output closed.
void CoreSoundMix::openOutput() {
  if (outputRunning()) return;
  m_idleBuffers = 0;
  prepareBuffers();
  if (m_outputBuffers[0] && m_outputBuffers[1]) {
    openPlatformOutput();
  } else {
    closeOutput();
  }
}

void CoreSoundMix::closeOutput() {
  if (outputRunning()) stopPlatformOutput();
  for (auto& record : m_records) record.busy = 0;
}

// 441000 frames are ten seconds at 44.1 kHz. With 2048 frames per buffer the limit is passed at
// the 216th idle buffer in a row (442368 frames).
void CoreSoundMix::closeIfIdle() {
  if (int64_t(m_framesPerBuffer44k) * m_idleBuffers > 441000 && mayCloseWhenIdle()) closeOutput();
}

void CoreSoundMix::closeIfOnlyChannel(const CSoundChannel* channel) {
  if (outputRunning() && m_channels == channel && channel && !channel->next) closeOutput();
}

// One channel of another player keeps the output open; an empty list lets it close.
void CoreSoundMix::closeIfOnlyPlayer(const SoundMixPlayer* player) {
  if (!outputRunning()) return;
  for (const CSoundChannel* c = m_channels; c; c = c->next) {
    if (c->player != player) return;
  }
  closeOutput();
}

// A silent fill leaves the channels where they are, so priming the queue costs them no sound.
void CoreSoundMix::fillBuffer(int32_t index, bool silent) {
  if (index < 0 || index >= kMaxOutputBuffers || !m_outputBuffers[index]) return;
  if (silent) {
    std::memset(m_outputBuffers[index].get(), silenceByte(m_outputFormat), size_t(m_bytesPerBuffer));
  } else {
    mixBuffer(index);
  }
  // Set before the record is handed over, so the platform sees it as busy; `bufferPlayed` clears
  // it.
  m_records[index].busy = 1;
  queueBuffer(m_records[index]);
}

// Moves what a pass mixed into this buffer over to the played counts. The stored time includes the
// delay until the buffer sounds, and `streamFrame` estimates onward from it.
void CoreSoundMix::bufferPlayed(int32_t index, int32_t delayMs) {
  if (index < 0 || index >= kMaxOutputBuffers) return;
  m_records[index].busy = 0;
  const int64_t t = nowMilliseconds() + delayMs;
  for (CSoundChannel* c = m_channels; c; c = c->next) {
    const int32_t mixed = c->framesMixed[index];
    c->framesPlayed.fetch_add(mixed, std::memory_order_relaxed);
    c->lastBufferFrames = mixed;
    // A starved stream turns idle only once a buffer without any of its frames has been played.
    // The next successful refill in `streamingFill` clears the flag.
    if (c->starved.load(std::memory_order_relaxed) && mixed == 0) c->idle = 1;
    // Cleared so that these frames cannot be credited a second time, here or in `reap`.
    c->framesMixed[index] = 0;
    c->lastBufferTime.store(t, std::memory_order_relaxed);
  }
}

void CoreSoundMix::mixBuffer(int32_t index) {
  std::fill(std::begin(m_ownerTags), std::end(m_ownerTags), nullptr);
  int32_t count = 0;
  bool allIdle = true;
  const bool spectrum = m_spectrumFlag.load(std::memory_order_relaxed);
  for (CSoundChannel* c = m_channels; c; c = c->next) {
    // A pending channel has no decoder set up yet, so it is left out, but it still keeps the
    // output from counting as idle. The acquire pairs with the release in `startPending`, which
    // makes the finished setup visible.
    if (c->pendingStart.load(std::memory_order_acquire)) {
      allIdle = false;
      continue;
    }
    if (c->stopRequested.load(std::memory_order_acquire)) continue;
    // A suspended player's channels keep their position, and they do not hold off the idle count.
    if (c->player && c->player->soundSuspended()) continue;
    if (!c->isStreaming() || !c->idle) allIdle = false;
    if (spectrum && count < kChannelBufferCount) {
      // Uses the count before it is raised, so a tag has the same index as its channel's buffer.
      m_ownerTags[count] = c->sound->ownerTag ? c->sound->ownerTag : c->owner;
    }
    // Beyond 32 channels the buffer stays null. The fills still decode and advance such a channel,
    // so it keeps time without being heard.
    uint8_t* buffer = nullptr;
    if (count < kChannelBufferCount) {
      buffer = takeChannelBuffer();
      ++count;
    }
    // The same stretch of time at the channel's own rate: 2048 frames at 44.1 kHz are 1024 with a
    // shift of 1.
    const int32_t frames = m_framesPerBuffer44k >> soundRateShift(c->sound->format);
    if (c->isStreaming()) {
      streamingFill(*c, index, buffer, frames);
    } else if (c->scriptObject) {
      scriptEventFill(*c, index, buffer, frames);
    } else {
      eventFill(*c, buffer, frames);
    }
    postProcess(*c, buffer);
  }
  if (allIdle) {
    ++m_idleBuffers;
  } else {
    m_idleBuffers = 0;
  }
  mixingStage(index, count);
}

// Hands out frames left in the store by `timeScale`, at most as many as fit in `bytes`, and
// returns their number. With a null `out` they are used up without being copied.
int32_t CoreSoundMix::takeTimeScaled(CSoundChannel* channel, uint8_t* out, int32_t bytes) {
  const int32_t bpf = soundBytesPerFrame(channel->sound->format);
  const int32_t k = std::min(bytes / bpf, channel->timeScaleFramesLeft);
  if (k <= 0) return 0;
  if (out) std::memcpy(out, channel->timeScaleStore.get() + channel->timeScaleRead, size_t(k) * size_t(bpf));
  channel->timeScaleFramesLeft -= k;
  // The offset moves by two bytes per sample: 100 stereo frames move it by 400.
  channel->timeScaleRead += k * (soundIsStereo(channel->sound->format) ? 2 : 1) * 2;
  return k;
}

// Stretches the decoded frames in place and returns how many output frames result. Without a
// scaler or a buffer the decoded count is returned as it is.
int32_t CoreSoundMix::timeScale(CSoundChannel* channel, uint8_t* out, int32_t room, int32_t decoded,
                                int32_t mode) {
  if (decoded < 1) return 0;
  if (!channel->timeScaler || !out) return decoded;
  const uint32_t format = channel->sound->format;
  const int32_t bpf = soundBytesPerFrame(format);
  auto* samples = reinterpret_cast<int16_t*>(out);
  const int32_t produced = channel->timeScaler->shift(samples, decoded, mode, room, &format);
  // When the result does not fit, the scaling is done again into the store, which relies on the
  // first call having left the input in `out` intact. With 4-byte frames and room for 4000 bytes,
  // 800 frames stretched to 1600 need 6400 bytes: 1000 frames go out now and 600 wait for the next
  // rounds.
  if (produced * bpf <= room) return produced;
  uint8_t* store = channel->timeScaleStore.get();
  std::memcpy(store, out, size_t(decoded) * size_t(bpf));
  channel->timeScaleFramesLeft = channel->timeScaler->shift(reinterpret_cast<int16_t*>(store), decoded, mode,
                                                            kTimeScaleStoreBytes, &format);
  channel->timeScaleRead = 0;
  return takeTimeScaled(channel, out, room);
}

// Completion is stored before the stop flag, and `reap` reads them in the opposite order, so a
// channel it sees as stopped here also shows as completed. The channel stays listed until that
// `reap`.
void CoreSoundMix::finishChannel(CSoundChannel& channel) {
  channel.completed.store(true, std::memory_order_release);
  channel.stopRequested.store(true, std::memory_order_release);
  if (channel.player) {
    channel.player->noteSoundTime();
    channel.player->wakeForSound();
  }
}

// Alternates between decoding the current block and asking `fill` for the next one until the
// buffer is full. Three counts run side by side: `remaining` in output frames, `blockFrames` in
// source frames, and `framesMixed` in source frames to be credited once played.
void CoreSoundMix::streamingFill(CSoundChannel& c, int32_t index, uint8_t* buffer, int32_t frames) {
  SoundData& sound = *c.sound;
  const int32_t bpf = soundBytesPerFrame(sound.format);
  c.framesMixed[index] = 0;
  // Limits how many supplied blocks may decode to nothing in a row, as can happen after a seek.
  // With 2048 seek samples and 512 per frame it is 12; once frames come out it becomes 32.
  int32_t budget =
      sound.samplesPerFrame ? sound.seekSamples / sound.samplesPerFrame + 8 : sound.seekSamples + 1;
  int32_t remaining = frames;
  uint8_t* out = buffer;
  auto advance = [&](int32_t n) {
    remaining -= n;
    if (out) out += size_t(n) * size_t(bpf);
  };
  // Bounded work: every round either moves on, spends budget or ends.
  for (int32_t rounds = 0; remaining > 0 && rounds < 4 * frames + 64; ++rounds) {
    // Leftover scaled frames come before anything newly decoded. They are not added to
    // `framesMixed`, since their source frames were counted when they were decoded.
    if (c.timeScaleFramesLeft > 0) {
      advance(takeTimeScaled(&c, out, remaining * bpf));
      if (remaining <= 0) break;
    }
    const int32_t want = std::min(remaining, c.blockFrames);
    bool refill = want <= 0;
    if (!refill) {
      int32_t decoded;
      int32_t produced;
      if (c.silentBlock || !c.decoder) {
        writeSilence(out, want, sound.format);
        // Silence counts as decoded, so a silent block uses up its length and moves the played
        // position as sound does.
        decoded = produced = want;
      } else {
        decoded = c.decoder->decompress(out, want);
        const int32_t mode = c.streamSource ? c.streamSource->timeScaleMode() : 0;
        produced = timeScale(&c, out, remaining * bpf, decoded, mode);
        if (decoded == 0) {
          if (c.starved.load(std::memory_order_relaxed)) break;
          if (budget <= 0) break;
        }
      }
      const bool starved = c.starved.load(std::memory_order_relaxed);
      // Applies only where `samplesPerFrame` is zero: a block that decodes short goes on with a
      // restarted decoder. A decode of nothing goes to the refill instead.
      if (!sound.samplesPerFrame && decoded < want && !starved && decoded > 0) c.decoder->restart(&sound);
      // Source frames are credited here but output frames advance the buffer. At half speed 500
      // decoded frames may fill 1000, and the position must move by 500. Frames filled while
      // starved are not credited.
      if (!starved) c.framesMixed[index] += decoded;
      advance(produced);
      c.blockFrames -= decoded;
      if (decoded > 0) {
        budget = 32;
      } else {
        refill = true;
      }
    }
    if (!refill) continue;
    const bool supplied = c.fill->fillChannel(&c);
    c.starved.store(!supplied, std::memory_order_relaxed);
    if (supplied) {
      c.idle = 0;
      --budget;
    }
    if (c.blockFrames > 0) {
      c.silentBlock = false;
    } else if (c.gapPending) {
      // A negative gap is a length of silence: -300 gives a silent block of 300 frames. Any other
      // gap leaves the block empty, so the next round asks for data again.
      c.gapPending = false;
      if (c.gap < 0) {
        c.blockFrames = -c.gap;
        c.gap = 0;
      }
      c.silentBlock = true;
    } else {
      // With no data and no gap, one block's length of silence stands in. A sample count of zero
      // gives no length to use, so the fill ends.
      c.blockFrames = int32_t(sound.sampleCount);
      if (c.blockFrames == 0) break;
      c.silentBlock = true;
    }
    if (c.classicHandle && c.blockFrames != 0 && !c.silentBlock) {
      // The handle counts in 44.1 kHz frames, hence the shift up from the sound's own rate.
      c.classicHandle->advanceSoundPosition(int32_t(sound.sampleCount) << soundRateShift(sound.format));
    }
  }
  writeSilence(out, remaining, sound.format);
  // Muting comes after decoding, so a muted stream keeps its position.
  if (c.player && c.player->soundMuted()) writeSilence(buffer, frames, sound.format);
  if (c.firstBuffer.exchange(false) && buffer) {
    // Fades in from zero to full level (32768) over a quarter of a second, or over the whole
    // buffer when that is shorter.
    const SoundEnvelopePoint fade[2] = {{0, 0, 0}, {std::min(11025, m_framesPerBuffer44k), 32768, 32768}};
    applyEnvelope(sound.format, buffer, m_framesPerBuffer44k, 0, fade);
  }
  if (c.streamTimeline && c.streamTimeline->streamEnded()) finishChannel(c);
}

// The in point is in 44.1 kHz frames. The decoder starts again from the beginning and decodes up
// to that point without output: an in point of 44100 with a shift of 1 discards 22050 frames.
void CoreSoundMix::restartLoop(CSoundChannel& c) {
  c.position = c.inPoint >> soundRateShift(c.sound->format);
  c.decoder->setup(c.sound, true, 0);
  c.decoder->decompress(nullptr, c.position);
}

// Differs from `eventFill` in that the sound may still be growing: running out of samples ends it
// only when `complete` is set, and otherwise marks an underrun and waits.
void CoreSoundMix::scriptEventFill(CSoundChannel& c, int32_t index, uint8_t* buffer, int32_t frames) {
  SoundData& sound = *c.sound;
  const int32_t bpf = soundBytesPerFrame(sound.format);
  c.framesMixed[index] = 0;
  int32_t remaining = frames;
  uint8_t* out = buffer;
  auto advance = [&](int32_t n) {
    remaining -= n;
    if (out) out += size_t(n) * size_t(bpf);
  };
  while (remaining > 0) {
    const int32_t n = std::min(c.end - c.position, remaining);
    if (n < 0) break;
    bool loopEnd = false;
    if (n == 0) {
      if (!sound.complete) {
        sound.underrun = 1;
        break;
      }
      loopEnd = true;
    } else if (sound.underrun && !sound.complete) {
      // During an underrun the buffer moves on but `position` does not, so no samples are skipped
      // when data returns.
      writeSilence(out, n, sound.format);
      advance(n);
      continue;
    } else {
      const int32_t decoded = c.decoder->decompress(out, n);
      c.framesMixed[index] += decoded;
      if (decoded >= n) {
        advance(n);
        c.position += n;
        continue;
      }
      if (sound.complete) {
        advance(std::max(decoded, 0));
        c.position += std::max(decoded, 0);
        // A short decode of a complete sound is its real end, even when `end` lies further on.
        loopEnd = true;
      } else {
        sound.underrun = 1;
        writeSilence(out ? out + size_t(std::max(decoded, 0)) * size_t(bpf) : nullptr,
                     n - std::max(decoded, 0), sound.format);
        advance(n);
        c.position += std::max(decoded, 0);
        continue;
      }
    }
    if (!loopEnd) continue;
    // Counts the pass just played: 3 plays the sound three times, and 0 or 1 plays it once.
    if (--c.loopsRemaining > 0) {
      if (c.movieVersion >= 10) {
        // From version 10 the played count starts again with each loop. The frames still queued
        // are dropped from it too, or they would be credited to the new loop.
        c.framesPlayed.store(0, std::memory_order_relaxed);
        c.framesMixed[0] = c.framesMixed[1] = 0;
        c.lastBufferFrames = 0;
      }
      restartLoop(c);
      continue;
    }
    // A script sound whose generator is not finished stays listed and gives silence for the rest
    // of this buffer.
    if (soundCodec(sound.format) != kSoundScript || c.scriptObject->generatorFinished()) finishChannel(c);
    break;
  }
  writeSilence(out, remaining, sound.format);
}

void CoreSoundMix::eventFill(CSoundChannel& c, uint8_t* buffer, int32_t frames) {
  SoundData& sound = *c.sound;
  const int32_t bpf = soundBytesPerFrame(sound.format);
  const int32_t shift = soundRateShift(sound.format);
  int32_t remaining = frames;
  uint8_t* out = buffer;
  while (remaining > 0) {
    // Stops at the sound's end or the buffer's, whichever comes first; with 300 frames left and
    // 1024 wanted it decodes 300, then handles the loop.
    const int32_t n = std::min(c.end - c.position, remaining);
    if (n < 0) break;
    if (n == 0) {
      if (--c.loopsRemaining > 0) {
        restartLoop(c);
        if (c.position >= c.end) break;  // an empty loop would never move on
        continue;
      }
      // Completion is reported only on request here, whereas `finishChannel` sets it in every
      // case.
      if (c.reportsCompletion) c.completed.store(true, std::memory_order_release);
      c.stopRequested.store(true, std::memory_order_release);
      if (c.player) {
        c.player->noteSoundTime();
        c.player->wakeForSound();
      }
      break;
    }
    c.decoder->decompress(out, n);
    if (out) out += size_t(n) * size_t(bpf);
    remaining -= n;
    c.position += n;
    if (c.classicHandle) c.classicHandle->setSoundPosition(c.position << shift);
  }
  writeSilence(out, remaining, sound.format);
  if (c.player && c.player->soundMuted()) writeSilence(buffer, frames, sound.format);
}

void CoreSoundMix::postProcess(CSoundChannel& c, uint8_t* buffer) {
  const uint32_t format = c.sound->format;
  if (buffer) {
    const int32_t bpf = soundBytesPerFrame(format);
    const int32_t frames = m_framesPerBuffer44k >> soundRateShift(format);
    uint8_t saved[4] = {};
    // Conversion overwrites the buffer, so the last frame in the channel's own format is saved
    // first. It becomes the previous frame for the next buffer's conversion.
    std::memcpy(saved, buffer + size_t(std::max(frames - 1, 0)) * size_t(bpf), size_t(bpf));
    if (!c.hasPreviousFrame) {
      // The first buffer has no predecessor, so its own first frame stands in for one.
      std::memcpy(c.previousFrame, buffer, size_t(bpf));
      c.hasPreviousFrame = true;
    }
    convertSamples(buffer, m_framesPerBuffer44k, format, m_outputFormat, c.previousFrame);
    std::memcpy(c.previousFrame, saved, size_t(bpf));
  }
  if (c.envelopeCount > 0) {
    if (buffer) {
      applyEnvelope(m_outputFormat, buffer, m_framesPerBuffer44k, c.envelopeClock,
                    std::span<const SoundEnvelopePoint>(c.envelope, size_t(std::min(c.envelopeCount, 8))));
    }
    // Advances without a buffer too, so the envelope stays in step while the channel is unheard.
    c.envelopeClock += m_framesPerBuffer44k;
  }
  if (!buffer || !soundIs16Bit(m_outputFormat)) return;
  const SoundXform global = c.player ? c.player->globalSoundTransform() : SoundXform{};
  SoundXform x = global;
  // The channel's own transform takes the place of its timeline's; the player's global one applies
  // either way.
  if (c.transform) {
    combineTransforms(&x, global, *c.transform);
  } else if (c.timeline) {
    combineTransforms(&x, c.timeline->timelineSoundTransform(), global);
  }
  applyTransform(buffer, m_framesPerBufferOut, m_outputFormat, x);
  if (!c.wantsPeaks.load(std::memory_order_relaxed)) return;
  const auto* samples = reinterpret_cast<const int16_t*>(buffer);
  const int32_t channels = outputChannels(m_outputFormat);
  int32_t lmin = 32767, lmax = -32768, rmin = 32767, rmax = -32768;
  for (int32_t f = 0; f < m_framesPerBufferOut; ++f) {
    const int32_t l = samples[f * channels];
    // In mono this is the left sample again, so both peaks come out equal.
    const int32_t r = samples[f * channels + channels - 1];
    lmin = std::min(lmin, l), lmax = std::max(lmax, l);
    rmin = std::min(rmin, r), rmax = std::max(rmax, r);
  }
  // A peak is the span from lowest to highest sample: -1000 to 3000 gives 4000. With no frames the
  // difference is negative and becomes 0.
  c.leftPeak.store(std::max(lmax - lmin, 0), std::memory_order_relaxed);
  c.rightPeak.store(std::max(rmax - rmin, 0), std::memory_order_relaxed);
}

void CoreSoundMix::mixingStage(int32_t index, int32_t count) {
  uint8_t* output = m_outputBuffers[index].get();
  const bool wide = soundIs16Bit(m_outputFormat);
  const int32_t samples = m_framesPerBufferOut * outputChannels(m_outputFormat);
  const bool spectrum = m_spectrumFlag.load(std::memory_order_relaxed);
  if (count == 0) {
    std::memset(output, silenceByte(m_outputFormat), size_t(m_bytesPerBuffer));
    if (spectrum) {
      std::fill(std::begin(m_spectrumLeft), std::end(m_spectrumLeft), int16_t(0));
      std::fill(std::begin(m_spectrumRight), std::end(m_spectrumRight), int16_t(0));
    }
  } else if (count == 1) {
    std::memcpy(output, m_channelBuffers[0].get(), size_t(m_bytesPerBuffer));
  } else if (wide) {
    auto* out = reinterpret_cast<int16_t*>(output);
    for (int32_t from = 0; from < samples; from += kAccumulatorSamples) {
      const int32_t chunk = std::min(kAccumulatorSamples, samples - from);
      const auto* first = reinterpret_cast<const int16_t*>(m_channelBuffers[0].get()) + from;
      for (int32_t s = 0; s < chunk; ++s) m_accumulator[s] = first[s];
      for (int32_t b = 1; b < count; ++b) {
        const auto* other = reinterpret_cast<const int16_t*>(m_channelBuffers[b].get()) + from;
        for (int32_t s = 0; s < chunk; ++s) m_accumulator[s] += other[s];
      }
      // Clamped only after all channels are added, so 30000 + 10000 - 15000 gives 25000 rather
      // than being cut off on the way.
      for (int32_t s = 0; s < chunk; ++s) out[from + s] = int16_t(saturate16(m_accumulator[s]));
    }
  } else {
    // Each 8-bit channel brings its own rest level of 128, and all but one must go: three silent
    // channels add up to 384, less 256 is 128.
    const int32_t bias = (count - 1) * 128;
    for (int32_t from = 0; from < samples; from += kAccumulatorSamples) {
      const int32_t chunk = std::min(kAccumulatorSamples, samples - from);
      for (int32_t s = 0; s < chunk; ++s) m_accumulator[s] = m_channelBuffers[0][size_t(from + s)];
      for (int32_t b = 1; b < count; ++b) {
        for (int32_t s = 0; s < chunk; ++s) m_accumulator[s] += m_channelBuffers[b][size_t(from + s)];
      }
      for (int32_t s = 0; s < chunk; ++s) output[from + s] = uint8_t(saturate8(m_accumulator[s] - bias));
    }
  }
  if (wide && spectrum && count > 0) {
    const auto* out = reinterpret_cast<const int16_t*>(output);
    const int32_t channels = outputChannels(m_outputFormat);
    for (int32_t f = 0; f < kSpectrumFrames; ++f) {
      const bool inside = f < m_framesPerBufferOut;
      // Takes the start of the finished mix; a buffer shorter than 512 frames is padded with
      // zeros.
      m_spectrumLeft[f] = inside ? out[f * channels] : int16_t(0);
      m_spectrumRight[f] = inside ? out[f * channels + channels - 1] : int16_t(0);
    }
  }
  m_nextChannelBuffer = 0;
}

}  // namespace media
