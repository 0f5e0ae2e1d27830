// The mix's channel operations: adding and starting channels under the
// limits, the stop operations (flags only) and `reap`, which alone unlinks
// channels and hands completions to their players; the queries, resuming,
// and how far a streaming channel has played. All run on the main thread.
#include <algorithm>
#include <cctype>

#include "media/mix/CoreSoundMix.h"

namespace media {

namespace {

// The most channels of version 7 or lower that may be active when another such channel is added;
// later versions meet only the limit of 32.
inline constexpr int32_t kOldVersionLimit = 8;

// The casts to unsigned char are needed because `tolower` is undefined for negative values other
// than EOF.
bool equalsIgnoreAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// The release pairs with the acquire loads in `mixBuffer` and `reap`.
void requestStop(CSoundChannel& channel) { channel.stopRequested.store(true, std::memory_order_release); }

// Makers may give each channel a record of its own for one sound (a sound
// character started twice), so a sound is its samples: the same record, or
// records of the same format over the same bytes.
bool sameSound(const SoundData* a, const SoundData* b) {
  if (a == b) return true;
  return a && b && a->data && a->data == b->data && a->length == b->length && a->format == b->format;
}

}  // namespace

// Starts the channel, makes sure the output runs and only then links it, so a pass never sees a
// half-prepared channel. On false the mix has taken no reference.
bool CoreSoundMix::addChannel(CSoundChannel* channel, int32_t movieVersion) {
  int32_t active = 0;
  int32_t old = 0;
  {
    platform::CriticalSectionScope lock(m_soundLock);
    for (const CSoundChannel* c = m_channels; c; c = c->next) {
      if (c->stopRequested.load(std::memory_order_relaxed)) continue;
      ++active;
      if (c->movieVersion <= 7) ++old;
    }
  }
  if ((movieVersion <= 7 && old >= kOldVersionLimit) || active >= kChannelBufferCount) {
    // A stop event needs no free channel, so it still does its work when the limit refuses it.
    if (!channel->isStreaming() && (channel->syncFlags & kSyncStopSound)) stopSound(channel->sound);
    return false;
  }
  if (channel->scriptObject) m_spectrumFlag.store(true, std::memory_order_relaxed);
  // A pending channel is linked without being started; `startPending` sets up its decoder later.
  if (!channel->pendingStart.load(std::memory_order_relaxed) && !startChannel(channel)) return false;
  channel->hasPreviousFrame = false;
  channel->movieVersion = movieVersion;
  // Held through to the link. `reap` and `linkChannel` take it again, which works because the lock
  // is recursive.
  platform::CriticalSectionScope lock(m_soundLock);
  reap();
  if (outputRunning()) {
    m_idleBuffers = 0;
  } else {
    openOutput();
    if (!outputRunning()) {
      // Without an output no pass would advance the listed channels or end them, so they are all
      // stopped.
      stopAll();
      return false;
    }
  }
  linkChannel(channel);
  return true;
}

// Appends at the tail, so channels keep the order in which they were added. The reference taken
// here is given up in `reap` or passed on to the player's queue.
void CoreSoundMix::linkChannel(CSoundChannel* channel) {
  platform::CriticalSectionScope lock(m_soundLock);
  channel->mix = this;
  channel->addRef();
  channel->next = nullptr;
  CSoundChannel** tail = &m_channels;
  while (*tail) tail = &(*tail)->next;
  *tail = channel;
}

// Sets up the decoder and range, or returns false when nothing should play. A refused event
// channel may already be listed, as a pending one is, so it is removed; that may drop the mix's
// reference to it.
bool CoreSoundMix::startChannel(CSoundChannel* channel) {
  SoundData* sound = channel->sound;
  channel->decoder = createSoundDecomp(soundCodec(sound->format));
  if (!channel->decoder) return false;
  if (channel->player) channel->player->soundStarted();
  channel->framesMixed[0] = channel->framesMixed[1] = 0;
  channel->lastBufferFrames = 0;
  if (channel->isStreaming()) {
    channel->lastBufferTime.store(nowMilliseconds(), std::memory_order_relaxed);
    channel->decoder->setup(sound, true, sound->streamStart);
    return true;
  }
  // Such an event exists only to stop its sound, so it never plays itself.
  if (channel->syncFlags & kSyncStopSound) {
    removeChannel(channel);
    stopSound(sound);
    return false;
  }
  if ((channel->syncFlags & kSyncNoMultiple) && isSoundPlaying(sound)) {
    removeChannel(channel);
    return false;
  }
  const int32_t shift = soundRateShift(sound->format);
  channel->position = channel->inPoint >> shift;
  // Out points are in 44.1 kHz frames and may lie past the end: an out point of 44100 with a shift
  // of 1 gives 22050, cut to the sample count if that is lower. The count is limited before the
  // cast so it cannot turn negative.
  channel->end =
      std::min(channel->outPoint >> shift, int32_t(std::min<uint32_t>(sound->sampleCount, 0x7fffffff)));
  channel->envelopeClock = 0;
  if (channel->position >= channel->end) {
    removeChannel(channel);
    return false;
  }
  channel->decoder->setup(sound, true, 0);
  // Script samples must be there before the next line decodes up to the in point.
  if (channel->scriptObject) channel->scriptObject->fillScriptSamples();
  channel->decoder->decompress(nullptr, channel->position);
  return true;
}

void CoreSoundMix::removeChannel(CSoundChannel* channel) {
  requestStop(*channel);
  reap();
}

// Unlinks every flagged channel, whoever flagged it, and settles the mix's reference to each.
void CoreSoundMix::reap() {
  platform::CriticalSectionScope lock(m_soundLock);
  CSoundChannel** link = &m_channels;
  while (CSoundChannel* c = *link) {
    if (!c->stopRequested.load(std::memory_order_acquire)) {
      link = &c->next;
      continue;
    }
    if (c->movieVersion >= 10) {
      // Once unlinked, the channel is out of reach of `bufferPlayed`, so from version 10 the
      // frames still in both buffers are credited now.
      c->framesPlayed.fetch_add(c->framesMixed[0] + c->framesMixed[1], std::memory_order_relaxed);
      c->framesMixed[0] = c->framesMixed[1] = 0;
      c->lastBufferFrames = 0;
    }
    *link = c->next;
    c->stopRequested.store(false, std::memory_order_relaxed);
    c->next = nullptr;
    c->mix = nullptr;
    if (c->completed.load(std::memory_order_acquire) && (c->classicHandle || c->scriptObject) && c->player) {
      // The mix's reference is not released on this path: it goes with the channel to the player,
      // and the script object stays attached.
      c->player->queueFinishedSound(c);
      continue;
    }
    if (c->scriptObject) {
      c->scriptObject->release();
      c->scriptObject = nullptr;
    }
    // May delete the channel, so its successor was stored in the list before this.
    c->release();
  }
}

// Flags all matches first and unlinks them in a single `reap`, so the list does not change during
// the walk.
void CoreSoundMix::stopWhere(bool (*matches)(const CSoundChannel&, const void*), const void* argument) {
  for (CSoundChannel* c = m_channels; c; c = c->next) {
    if (matches(*c, argument)) requestStop(*c);
  }
  reap();
}

void CoreSoundMix::stopSound(const SoundData* sound) {
  stopWhere([](const CSoundChannel& c,
               const void* s) { return sameSound(c.sound, static_cast<const SoundData*>(s)); },
            sound);
}

void CoreSoundMix::stopMovieSounds(const void* classicOwner, const std::string_view* exportName) {
  for (CSoundChannel* c = m_channels; c; c = c->next) {
    if (c->classicOwner != classicOwner) continue;
    // A null name stops all of the owner's sounds. With a name, a channel without a character
    // never matches.
    if (exportName && (!c->character || !equalsIgnoreAsciiCase(c->exportName, *exportName))) continue;
    requestStop(*c);
  }
  reap();
}

void CoreSoundMix::stopAll() {
  stopWhere([](const CSoundChannel&, const void*) { return true; }, nullptr);
}

// The order matters: the output is stopped before the buffers it plays from are freed.
void CoreSoundMix::shutdown() {
  stopAll();
  closeOutput();
  freeBuffers();
}

void CoreSoundMix::stopPlayerSounds(const SoundMixPlayer* player) {
  {
    platform::CriticalSectionScope lock(m_soundLock);
    for (CSoundChannel* c = m_channels; c; c = c->next) {
      if (c->player == player) requestStop(*c);
    }
  }
  reap();
}

void CoreSoundMix::stopPlayerSoundsFor(const void* context, const SoundMixPlayer* player,
                                       const SoundOwnerAccess& access) {
  {
    platform::CriticalSectionScope lock(m_soundLock);
    for (CSoundChannel* c = m_channels; c; c = c->next) {
      if (c->player == player && access.canAccessSound(context, c->owner)) requestStop(*c);
    }
  }
  reap();
}

void CoreSoundMix::stopMovieContent(const void* movie, const SoundOwnerAccess& access) {
  {
    platform::CriticalSectionScope lock(m_soundLock);
    for (CSoundChannel* c = m_channels; c; c = c->next) {
      // A channel belongs to the movie through its script object, its timeline or its owner; one
      // match is enough.
      const bool ofMovie = (c->scriptObject && c->scriptObject->movie() == movie) ||
                           (c->timeline && c->timeline->movie() == movie) ||
                           access.firstListedMovie(c->owner) == movie;
      if (ofMovie) requestStop(*c);
    }
  }
  reap();
}

bool CoreSoundMix::isSoundPlaying(const SoundData* sound) {
  platform::CriticalSectionScope lock(m_soundLock);
  for (const CSoundChannel* c = m_channels; c; c = c->next) {
    // A channel already asked to stop no longer counts as playing, even while it is still listed.
    if (sameSound(c->sound, sound) && !c->stopRequested.load(std::memory_order_relaxed)) return true;
  }
  return false;
}

bool CoreSoundMix::hasInaccessibleSounds(const void* context, const SoundOwnerAccess& access) {
  platform::CriticalSectionScope lock(m_soundLock);
  for (const CSoundChannel* c = m_channels; c; c = c->next) {
    if (!access.canAccessSound(context, c->owner)) return true;
  }
  return false;
}

std::shared_ptr<const SampleAccessRecord> CoreSoundMix::deniedSampleAccess() {
  platform::CriticalSectionScope lock(m_soundLock);
  for (const CSoundChannel* c = m_channels; c; c = c->next) {
    // Channels without a record are passed over, since their owner's access alone decides.
    if (c->sampleAccess && !c->sampleAccess->granted()) return c->sampleAccess;
  }
  return nullptr;
}

bool CoreSoundMix::playerHasSounds(const SoundMixPlayer* player) {
  platform::CriticalSectionScope lock(m_soundLock);
  for (const CSoundChannel* c = m_channels; c; c = c->next) {
    if (c->player == player) return true;
  }
  return false;
}

// Starts pending channels of all players; `player` only selects which script sounds are topped up
// afterwards.
void CoreSoundMix::startPending(const SoundMixPlayer* player) {
  for (CSoundChannel* c = m_channels; c;) {
    // A format of 0 means there is nothing to choose a decoder by yet, so the channel stays
    // pending.
    if (!c->pendingStart.load(std::memory_order_relaxed) || c->sound->format == 0) {
      c = c->next;
      continue;
    }
    c->addRef();  // a failed start may reap it
    const bool started = startChannel(c);
    if (started) c->pendingStart.store(false, std::memory_order_release);
    // A missing decoder makes `startChannel` fail without removing the channel, so that is done
    // here.
    if (!started && c->mix) removeChannel(c);
    // After a failure `reap` may have unlinked the neighbour too, so the walk begins again at the
    // head. It still ends, because started channels are no longer pending and the failed one is
    // gone.
    CSoundChannel* next = started ? c->next : m_channels;
    c->release();
    c = next;
  }
  for (CSoundChannel* c = m_channels; c; c = c->next) {
    if (soundCodec(c->sound->format) == kSoundScript && c->scriptObject &&
        c->scriptObject->belongsTo(player)) {
      c->scriptObject->fillScriptSamples();
    }
  }
}

void CoreSoundMix::resumePlayer(const SoundMixPlayer* player) {
  if (outputRunning()) return;
  for (CSoundChannel* c = m_channels; c; c = c->next) {
    if (c->player != player) continue;
    // Only the player's first listed channel is marked to fade in again.
    c->firstBuffer.store(true, std::memory_order_relaxed);
    break;
  }
  openOutput();
}

void CoreSoundMix::resumeChannel(CSoundChannel* channel) {
  if (outputRunning() || channel->mix != this) return;
  // Without a new time the pause itself would count as played time in `streamFrame`.
  channel->lastBufferTime.store(nowMilliseconds(), std::memory_order_relaxed);
  channel->firstBuffer.store(true, std::memory_order_relaxed);
  openOutput();
}

void CoreSoundMix::replaceTimeline(SoundMixTimeline* timeline) {
  // A pass reads the timeline pointer, so it changes under the lock.
  platform::CriticalSectionScope lock(m_soundLock);
  for (CSoundChannel* c = m_channels; c; c = c->next) {
    if (c->timeline == timeline) c->timeline = timeline->rootTimeline();
  }
}

// Estimates the position from the credited frames plus the time since the last buffer, then rounds
// to the nearest movie frame by adding half of one.
int32_t CoreSoundMix::streamFrame(const CSoundChannel* channel, double* fraction) {
  if (!channel->mix) return 0;
  int32_t extra = 0;
  if (!channel->starved.load(std::memory_order_relaxed)) {
    // At most 63 ms are added, which is 2772 frames at 44 per ms, so a late buffer cannot carry
    // the estimate far ahead. A starved stream adds nothing.
    const int64_t dt =
        std::min<int64_t>(nowMilliseconds() - channel->lastBufferTime.load(std::memory_order_relaxed), 63);
    extra = int32_t(dt * 44) >> soundRateShift(channel->sound->format);
  }
  const int32_t s = channel->sound->samplesPerFrame;
  if (s <= 0) return 0;
  const int32_t p = channel->framesPlayed.load(std::memory_order_relaxed) + s / 2 + extra;
  const int32_t result = p / s;
  // With 1000 samples per frame and 2600 played, p is 3100, the result is 3, and the 100 frames
  // beyond it give 1.0 + 2.27.
  if (fraction) *fraction = 1.0 + (p - s * result) * 0.022675736961451247;
  return result;
}

}  // namespace media
