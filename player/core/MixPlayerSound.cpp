// The player's sound operations over the mix, and the stream state that
// the frame clock reads: a timeline's sound state (its stream channel, the
// buffering and ended bytes, the stream head's counts) and its mix channel
// (listed, started, stopped, the frame it has reached).
#include "player/core/MixPlayerSound.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gc/collector/GCObject.h"
#include "player/core/PlayerSoundLists.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

namespace player {

namespace {

// Every owner may stop its movie's sounds; no owner names a movie of its own.
class MovieContentAccess final : public media::SoundOwnerAccess {
 public:
  bool canAccessSound(const void*, const void*) const override { return true; }
  const void* firstListedMovie(const void*) const override { return nullptr; }
};

}  // namespace

void MixPlayerSound::attach(media::CoreSoundMix& mix, MixMovieSound& movieSound) {
  m_mix = &mix;
  m_movieSound = &movieSound;
}

void MixPlayerSound::detach() {
  m_mix = nullptr;
  m_movieSound = nullptr;
  for (const auto& record : m_finished) {
    media::CSoundChannel* channel = record->channel;
    if (media::SoundChannelScript* script = std::exchange(channel->scriptObject, nullptr)) script->release();
    channel->release();
  }
  m_finished.clear();
}

void MixPlayerSound::setSoundLists(PlayerSoundLists* lists) {
  m_soundLists = lists;
  if (!lists) return;
  for (const auto& record : m_records) lists->addStreamTimeline(record.get());
}

void MixPlayerSound::addStreamTimeline(ScriptThread* timeline) {
  if (!timeline || streamRecord(timeline)) return;
  auto record = std::make_unique<StreamRecord>();
  record->timeline = timeline;
  if (m_soundLists) m_soundLists->addStreamTimeline(record.get());
  m_records.push_back(std::move(record));
}

void MixPlayerSound::removeStreamTimeline(ScriptThread* timeline) {
  auto found = std::find_if(m_records.begin(), m_records.end(),
                            [&](const auto& record) { return record->timeline == timeline; });
  if (found == m_records.end()) return;
  if (m_soundLists) m_soundLists->removeStreamTimeline(found->get());
  m_records.erase(found);
}

ListedScriptThread* MixPlayerSound::streamRecord(const ScriptThread* timeline) const {
  for (const auto& record : m_records) {
    if (record->timeline == timeline) return record.get();
  }
  return nullptr;
}

ScriptThread* MixPlayerSound::timelineOf(const ListedScriptThread* listed) const {
  for (const auto& record : m_records) {
    if (record.get() == listed) return record->timeline;
  }
  return nullptr;
}

media::CSoundChannel* MixPlayerSound::streamChannel(const ScriptThread& timeline) const {
  const SoundState* state = timeline.existingSoundState();
  if (!m_movieSound || !state || !state->streamChannel) return nullptr;
  return m_movieSound->mixChannelOf(state->streamChannel);
}

void MixPlayerSound::serviceChannels() {
  if (m_mix) m_mix->startPending(&m_player);
}

StreamSoundState MixPlayerSound::streamState(ListedScriptThread* record) {
  StreamSoundState answer;
  ScriptThread* timeline = timelineOf(record);
  const SoundState* state = timeline ? timeline->existingSoundState() : nullptr;
  if (!m_mix || !state || !state->streamChannel) return answer;
  answer.hasChannel = true;
  {
    platform::CriticalSectionScope lock(m_mix->soundLock());
    const media::CSoundChannel* channel = streamChannel(*timeline);
    answer.started = channel && !channel->pendingStart.load(std::memory_order_relaxed);
    answer.stopped = !channel || channel->stopRequested.load(std::memory_order_relaxed);
  }
  // A stream that waits to fill its buffer does not advance: the clock
  // holds its frames back from following it.
  answer.held = state->buffering != 0;
  answer.ended = state->ended != 0;
  const ScriptPlayer* movie = timeline->movie();
  answer.streamingSoundLoad = movie && (movie->requestFlags & kRequestStreamSound) != 0;
  answer.samplesPerFrame = state->stream.samplesPerFrame;
  answer.blockSamples = state->stream.sampleCount;
  answer.rateCode = media::soundRateCode(uint32_t(state->stream.format));
  return answer;
}

StreamPosition MixPlayerSound::streamPosition(ListedScriptThread* record) {
  StreamPosition position;
  ScriptThread* timeline = timelineOf(record);
  if (!m_mix || !timeline) return position;
  platform::CriticalSectionScope lock(m_mix->soundLock());
  const media::CSoundChannel* channel = streamChannel(*timeline);
  if (!channel) return position;
  double fraction = 1.0;
  position.frame = m_mix->streamFrame(channel, &fraction);
  // The fraction is 1 plus the frames beyond the frame's start over 44.1;
  // the clock waits until the mix's interpolation, 44 frames a millisecond
  // shifted down to the sound's rate, has covered the rest of the frame.
  const int32_t beyond = int32_t(std::lrint((fraction - 1.0) * 44.1));
  const int64_t left = std::max<int64_t>(0, channel->sound->samplesPerFrame - beyond);
  const int32_t shift = media::soundRateShift(channel->sound->format);
  position.delayMs = int32_t(std::max<int64_t>(1, ((left << shift) + 43) / 44));
  return position;
}

void MixPlayerSound::queueFinished(media::CSoundChannel* channel) {
  auto record = std::make_unique<FinishedChannel>();
  record->channel = channel;
  m_finished.push_back(std::move(record));
}

void MixPlayerSound::passFinishedChannels(PlayerSoundLists& lists) {
  if (m_classicLinks) m_classicLinks->copySoundPositions();
  for (const auto& record : m_finished) {
    if (record->passed) continue;
    record->passed = true;
    lists.pushFinishedSound(record.get());
  }
}

uintptr_t MixPlayerSound::classicSoundObject(FinishedSound* sound) {
  auto* link = dynamic_cast<ClassicSoundLink*>(channelOf(sound)->classicHandle);
  return link && m_classicLinks ? m_classicLinks->soundObject(*link) : 0;
}

// The script channel object is a collected object that is also the mix's
// view of it.
gc::RCObject* MixPlayerSound::scriptChannelObject(FinishedSound* sound) {
  return dynamic_cast<gc::RCObject*>(channelOf(sound)->scriptObject);
}

void MixPlayerSound::releaseScriptChannelObject(FinishedSound* sound) {
  media::CSoundChannel* channel = channelOf(sound);
  if (media::SoundChannelScript* script = std::exchange(channel->scriptObject, nullptr)) script->release();
}

void MixPlayerSound::releaseChannel(FinishedSound* sound) {
  auto found = std::find_if(m_finished.begin(), m_finished.end(),
                            [&](const auto& record) { return record.get() == sound; });
  if (found == m_finished.end()) return;
  (*found)->channel->release();
  m_finished.erase(found);
}

// The script objects' heap may be gone by now: their counts are left as
// they are (detach gave them up while it was there).
MixPlayerSound::~MixPlayerSound() {
  for (const auto& record : m_finished) {
    record->channel->scriptObject = nullptr;
    record->channel->release();
  }
}

void MixPlayerSound::resume() {
  if (m_mix) m_mix->resumePlayer(&m_player);
}

void MixPlayerSound::stopPlayerSounds() {
  if (m_mix) m_mix->stopPlayerSounds(&m_player);
}

void MixPlayerSound::stopMovieSounds(ScriptPlayer* movie) {
  if (!m_mix) return;
  const MovieContentAccess access;
  m_mix->stopMovieContent(movie, access);
}

}  // namespace player
