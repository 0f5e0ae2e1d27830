// The playback buffer's clock (played audio or the wall clock), the
// catch-up of lagging video-only live streams, and the scheduler that
// hands out each kind's next message when its time has come. The
// scheduler runs on the sound thread for audio: it allocates nothing, and
// what it drops is freed after the buffer's lock is left.
#include <algorithm>

#include "media/sound/SoundData.h"
#include "net/media/stream/StreamPlaybackBuffer.h"

namespace net {

namespace {

// A video command frame stamped 1 is no position in the stream, so the callers keep its time out
// of the clock's start and the last presented timestamp.
bool isMarker(const TCMessage& message) {
  return isVideoMessage(message) && isVideoCommandFrame(message) && message.timestamp() == 1;
}

}  // namespace

// At shift 0, 441 samples last 10 ms, and each further shift doubles that: 441 samples at shift 2
// give 40 ms.
double soundSamplesToMilliseconds(double n, uint32_t format) {
  return n * double(1u << media::soundRateShift(format)) * 10.0 / 441.0;
}

// The three values change under one lock because clock() and nextDueAudio() combine them; a mix of
// old and new would make the position jump.
void StreamPlaybackBuffer::setAudioFeedState(uint32_t baseTimestamp, double driftOffset,
                                             double samplesSubmitted) {
  platform::CriticalSectionScope hold(m_lock);
  m_audioBaseTimestamp = baseTimestamp;
  m_audioDriftOffset = driftOffset;
  m_samplesSubmitted = samplesSubmitted;
}

// The position comes from played samples once a decoder has played some, else from the wall time
// since startClockAt(). The lock must be re-entrant: catchUpStep() takes it again, and
// nextDueAudio() calls in here holding it.
int32_t StreamPlaybackBuffer::clock() {
  platform::CriticalSectionScope hold(m_lock);
  catchUpStep();
  StreamSoundFacts facts;
  const bool channel = channelFacts(&facts);
  const uint32_t stopped = m_clockStartTimestamp + m_clockStartWall;
  if (m_audioBaseTimestamp != kNoStreamTime && channel && facts.hasDecoder && facts.playedSamples > 0) {
    if (m_clockStopped) return int32_t(stopped);
    const uint32_t wall = now();
    // With base 5000, 44100 samples played at shift 0, drift 20 and the last advance 15 ms ago,
    // this gives 1000 + 5000 - 20 + 15 = 5995.
    double c = soundSamplesToMilliseconds(facts.playedSamples, facts.format) + m_audioBaseTimestamp -
               m_audioDriftOffset;
    // Between the output's callbacks the clock runs on the wall.
    if (!(m_owner->isPaused() && m_owner->hasPeerStream())) c += int32_t(wall - facts.lastAdvanceTime);
    // After the last sound of the data the wall clock carries on.
    if (m_endOfData && facts.finished && !m_queueHead[kMediaAudio])
      c = std::max(c, double(m_clockStartTimestamp + (wall - m_clockStartWall)));
    return int32_t(c);
  }
  if (m_clockStopped) return int32_t(stopped);
  // The unsigned subtraction stays right when the wall counter wraps between the start and now.
  return int32_t(m_clockStartTimestamp + (now() - m_clockStartWall));
}

// Picks the wall milliseconds between the one-millisecond steps of catchUpStep(), shorter the
// further the buffer is over its target. With target 1000 and buffer time 400, d is 600: a length
// of 2300 gives 16, 1700 gives 32 and 1500 gives 64.
uint32_t StreamPlaybackBuffer::catchUpInterval() {
  platform::CriticalSectionScope hold(m_lock);
  const uint32_t target = m_owner ? m_owner->liveDelayTarget() : 0;
  // Without an owner the target is 0, so this test ends before it reaches the owner.
  if (m_bufferedPlay || target == 0 || m_owner->hasPeerStream()) return 0;
  const uint32_t length = bufferLengthLocked();
  if (length < target) return 0;
  const int64_t d = std::max<int64_t>(0, int64_t(target) - int64_t(m_bufferTime));
  const int64_t e = int64_t(length) - int64_t(target);
  if (e > 2 * d) return 16;
  if (e > d) return 32;
  return 64;
}

void StreamPlaybackBuffer::catchUpStep() {
  platform::CriticalSectionScope hold(m_lock);
  const uint32_t target = m_owner ? m_owner->liveDelayTarget() : 0;
  // Audio sets its own pace, so a set audio base, or a sound channel below, rules the step out.
  if (m_audioBaseTimestamp != kNoStreamTime || m_clockStopped || target == 0) return;
  StreamSoundFacts facts;
  if (channelFacts(&facts)) return;
  if (bufferLengthLocked() <= target) return;
  const uint32_t interval = catchUpInterval();
  const uint32_t wall = now();
  if (wall < m_lastCatchUpTime + interval) return;
  // Moving the start forward by 1 makes the wall-driven clock read 1 ms later from here on, so
  // frames fall due sooner without a visible jump.
  m_clockStartTimestamp += 1;
  m_lastCatchUpTime = wall;
}

// Takes no lock itself, so callers hold the buffer's. On the wall clock, a start at 5000 reads
// 5040 after 40 ms.
void StreamPlaybackBuffer::startClockAt(uint32_t timestamp) {
  m_clockStopped = false;
  m_clockStartWall = now();
  m_clockStartTimestamp = timestamp;
}

TCMessage* StreamPlaybackBuffer::takeForPresentation(int kind) {
  platform::CriticalSectionScope hold(m_lock);
  return takeForPresentationLocked(kind);
}

TCMessage* StreamPlaybackBuffer::takeForPresentationLocked(int kind) {
  if (!m_owner) return unlinkHead(kind);
  const int32_t mode = m_owner->presentationMode();
  // Whichever kind is asked for, the first two video messages are shown to the owner before
  // anything is unlinked.
  if (TCMessage* head = m_queueHead[kMediaVideo]; head && mode != 1) {
    m_owner->handleCommandFrame(*head);
    if (head->next) m_owner->handleCommandFrame(*head->next);
  }
  const bool seekable = m_owner->canSeekInBuffer();
  const bool near = seekable && videoCommandFrameNear();
  // Only a pause with pauseHold keeps the message queued, and each of the other conditions lifts
  // that hold.
  if (!m_owner->isPaused() || !m_request.pauseHold || m_awaitingFirstVideo || m_owner->playsFileInput() ||
      kind == kMediaKind3 || m_owner->presentationMode() == 1 || near)
    return unlinkHead(kind);
  const TCMessage* head = m_queueHead[kind];
  if (head && !isMarker(*head) && !seekable) m_lastPresentedTimestamp = head->timestamp();
  return nullptr;
}

bool StreamPlaybackBuffer::videoFrameDue(uint32_t t, bool hold) {
  platform::CriticalSectionScope lock(m_lock);
  const TCMessage* head = m_queueHead[kMediaVideo];
  // The sign test refuses a stopped clock's 0 and also negative times, which as unsigned values
  // would make every frame look due.
  return !m_buffering && head && head->timestamp() <= t && int32_t(t) > 0 && !hold;
}

// Looks for a newer key frame without taking anything. With limit 200, an inter frame at 100 and a
// key frame at 140 give true; a key frame at 210 gives false. A command frame ends the search.
bool StreamPlaybackBuffer::keyFrameDueBefore(const TCMessage& current, uint32_t limit, bool hold) {
  platform::CriticalSectionScope lock(m_lock);
  const TCMessage* head = m_queueHead[kMediaVideo];
  if (m_buffering || hold || !head || head->timestamp() >= limit || isVideoCommandFrame(*head)) return false;
  const bool currentIsKey = isVideoKeyFrame(current);
  for (const TCMessage* message = head; message; message = message->next) {
    if (message->timestamp() >= limit || isVideoCommandFrame(*message)) return false;
    // When the current frame is a key frame, one with the same timestamp does not count as newer.
    if (isVideoKeyFrame(*message) && (!currentIsKey || message->timestamp() != current.timestamp()))
      return true;
  }
  return false;
}

TCMessage* StreamPlaybackBuffer::nextDueMessage(int kind) {
  if (kind < 0 || kind >= kMediaKinds) return nullptr;
  // Declared before the lock scope so that it is destroyed after it; swapping the two would free
  // messages under the lock.
  Garbage garbage;
  platform::CriticalSectionScope hold(m_lock);
  TCMessage* head = m_queueHead[kind];
  // This kind skips the buffering rules below and waits only for its own time.
  if (kind == kMediaKind3) {
    if (!head) return nullptr;
    if (m_clockStopped) startClockAt(head->timestamp());
    return isDue(head->timestamp()) ? unlinkHead(kind) : nullptr;
  }
  if (m_bufferTime == 0) return nullptr;
  bool whileBuffering = false;
  TCMessage* taken = nullptr;
  if (m_buffering && m_awaitingFirstVideo && !m_endOfData) {
    if (kind == kMediaVideo && head) {
      const bool command = isVideoCommandFrame(*head);
      // The flag must still be set during this call, as it lifts the pause hold. A command frame
      // leaves it set, so the first real picture still gets through.
      taken = takeForPresentationLocked(kMediaVideo);
      if (!command) m_awaitingFirstVideo = false;
      return taken;
    }
    if (head) {
      m_lastPresentedTimestamp = head->timestamp();
    } else if (kind == kMediaVideo && m_queueHead[kMediaAudio]) {
      m_lastPresentedTimestamp = m_queueHead[kMediaAudio]->timestamp();
    }
  } else {
    m_awaitingFirstVideo = false;
  }
  if (m_buffering && !m_endOfData) {
    const TCMessage* audio = m_queueHead[kMediaAudio];
    const bool quiet = !m_queueHead[kMediaVideo] && (!audio || !audio->next);
    if (kind != kMediaData || !quiet) return nullptr;
    whileBuffering = true;
  }
  if (!head) return nullptr;
  StreamSoundFacts facts;
  const bool channel = channelFacts(&facts);
  switch (kind) {
    case kMediaData:
      if (m_clockStopped) {
        for (int other : {int(kMediaVideo), int(kMediaAudio), int(kMediaKind3)}) {
          const TCMessage* first = m_queueHead[other];
          // Data must not start the clock past an earlier message: with data at 500 and video at
          // 400 the difference is -100, so data waits.
          if (first && int32_t(first->timestamp() - head->timestamp()) < 0) return nullptr;
        }
        if (!whileBuffering) startClockAt(head->timestamp());
      }
      if (isDue(head->timestamp())) taken = unlinkHead(kind);
      break;
    case kMediaAudio:
      taken = nextDueAudio(channel, facts);
      if (taken) dropCopiedAudio(*taken, garbage);
      break;
    default:
      taken = nextDueVideo(garbage);
      break;
  }
  if (!taken) return nullptr;
  if (videoReady()) {
    enterBuffering();
    if (!channel) {
      // With no channel to drive it the clock reads 0 until the next due message starts it again
      // at its own timestamp.
      m_clockStopped = true;
      m_clockStartWall = 0;
      m_clockStartTimestamp = 0;
    }
  }
  if (!isMarker(*taken)) m_lastPresentedTimestamp = taken->timestamp();
  return taken;
}

// Expects a non-empty audio queue, which nextDueMessage() has checked.
TCMessage* StreamPlaybackBuffer::nextDueAudio(bool haveChannel, const StreamSoundFacts& facts) {
  const TCMessage* head = m_queueHead[kMediaAudio];
  const bool fileInput = m_owner && m_owner->playsFileInput();
  if (m_audioStarved && m_audioBaseTimestamp != kNoStreamTime) {
    const int32_t now = clock();
    if (now == 0 && !fileInput && !m_bufferedPlay) return unlinkHead(kMediaAudio);
    // Clamped because the played count can pass the submitted one, and a negative value must not
    // reach the unsigned cast.
    const double queued = std::max(0.0, m_samplesSubmitted - facts.playedSamples);
    const uint32_t shifted = uint32_t(queued) << media::soundRateShift(facts.format);
    // Rounds down to whole 10 ms: 4410 samples at shift 0 give 100. At clock 5000 a head at 5080
    // is then taken, while one at 5120 waits.
    const uint32_t q = shifted / 441 * 10;
    return int32_t(uint32_t(now) + q - head->timestamp()) >= 0 ? unlinkHead(kMediaAudio) : nullptr;
  }
  if (m_owner && m_owner->presentationMode() == 1) return nullptr;
  // The sound output paces itself once it is fed.
  if (m_audioBaseTimestamp != kNoStreamTime || haveChannel) return unlinkHead(kMediaAudio);
  return isDue(head->timestamp()) ? unlinkHead(kMediaAudio) : nullptr;
}

// Handles an empty message followed by a repeat of the one just taken. The empty one goes, and the
// repeat too if more audio follows; otherwise the repeat stays as head.
void StreamPlaybackBuffer::dropCopiedAudio(const TCMessage& taken, Garbage& garbage) {
  if (!m_owner || m_owner->playsFileInput() || m_owner->fedFromInput() || !m_bufferedPlay) return;
  TCMessage* empty = m_queueHead[kMediaAudio];
  if (!empty || empty->length() != 0 || !empty->next) return;
  TCMessage* copy = empty->next;
  const bool same = copy->timestamp() == taken.timestamp() && copy->length() == taken.length() &&
                    std::equal(taken.payload(), taken.payload() + taken.length(), copy->payload());
  if (!same) return;
  garbage.add(unlinkHead(kMediaAudio));
  if (copy->next) garbage.add(unlinkHead(kMediaAudio));
}

TCMessage* StreamPlaybackBuffer::nextDueVideo(Garbage& garbage) {
  TCMessage* head = m_queueHead[kMediaVideo];
  if (m_clockStopped) {
    // Starting at the marker's 1 would leave a first frame at 8000 waiting nearly eight seconds.
    const bool markerFirst = isMarker(*head) && head->next;
    startClockAt(markerFirst ? head->next->timestamp() : head->timestamp());
  }
  TCMessage* taken = nullptr;
  // Late disposable frames give way to the next due one, but any other frame ends the loop since
  // later frames may need it. With D1, D2, K and P due, K is returned, D1 and D2 are dropped, and
  // P waits for the next call.
  while (m_queueHead[kMediaVideo] && isDue(m_queueHead[kMediaVideo]->timestamp())) {
    if (taken) garbage.add(taken);
    taken = unlinkHead(kMediaVideo);
    if (!isDisposableFrame(*taken)) break;
  }
  return taken;
}

}  // namespace net
