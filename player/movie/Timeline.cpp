// The timeline's frame step, seeks, goto, play and stop, label search and
// the clip events it sends. Frames advance only through the dispatcher; an
// exact seek replays the frames before its target with the seeking flag set
// (placements and definitions only) and runs the target frame in full.
#include <algorithm>
#include <cctype>

#include "player/movie/ClipEvents.h"
#include "player/movie/ScriptPlayer.h"
#include "player/movie/ScriptThread.h"

namespace player {

namespace {

// Both strings advance together and match only when their terminators coincide, so "go" does not
// match "gone". The casts to unsigned char keep tolower defined for bytes above 127.
bool sameLabel(const char* a, const char* b, bool caseSensitive) {
  for (;; ++a, ++b) {
    const int x = caseSensitive ? *a : std::tolower(static_cast<unsigned char>(*a));
    const int y = caseSensitive ? *b : std::tolower(static_cast<unsigned char>(*b));
    if (x != y) return false;
    if (!x) return true;
  }
}

}  // namespace

// currentFrame is the last finished frame, -1 before the first, and moves while dispatchMovieTag
// reads tags. A target at or behind it dispatches nothing and answers 0; any other tag result ends
// the run and goes to the caller.
int32_t ScriptThread::dispatchToFrame(int32_t frames) {
  int32_t result = 0;
  while (currentFrame < frames && result == 0) result = dispatchMovieTag();
  return result;
}

int32_t ScriptThread::doFrame(int32_t frames, bool step) {
  if (flags & kSkipOnce) {
    flags &= ~kSkipOnce;
    return 0;
  }
  if (flags & kUnloading) return 0;
  // Sent before the playing test, so a stopped clip still gets its enterFrame.
  dispatchClipEvent(kClipEventEnterFrame);
  if (!(flags & kPlaying) && !step) return 0;
  int32_t target = currentFrame + frames;
  if (isOwnTimeline()) target = std::min(target, m_movie->lastLoadedFrame);
  int32_t result;
  if (step) {
    ++currentFrame;  // the seek rebuilds the timeline up to the target
    result = seekFrame(target, true);
  } else {
    result = seekFrame(target, false);
  }
  // The playing flags stay set on 1, so a later call tries again from where the reader stopped.
  if (result == 1) return result;
  if (result < 0) {
    stopPlaying();
  } else if (result == 2) {
    // At the end a looping timeline goes back to frame 0. One that ended on frame 0 stops instead:
    // a seek from 0 to 0 would dispatch nothing. The caller gets 2 either way.
    if ((flags & kLoop) && currentFrame != 0) {
      seekFrame(0, true);
    } else {
      stopPlaying();
    }
  }
  return result;
}

int32_t ScriptThread::seekFrame(int32_t frame, bool exact) {
  if (loadState != 0) return loadState;
  ScriptPlayer& movie = *m_movie;
  if (!movie.headerParsed) return 1;
  if (isOwnTimeline() && movie.levelLoad && !(movie.requestFlags & kRequestStreamSound)) return 0;
  if (flags & kUnloading) return 0;
  if (!exact) return dispatchToFrame(frame);
  // From frame 10 to 3, the reader returns to the start, frames 0 to 2 run with kSeeking and frame
  // 3 without it. From 3 to 10 the display list is kept and reading goes on. A seek to the current
  // frame dispatches nothing.
  const bool rebuild = frame < currentFrame;
  if (rebuild) {
    setPosition(startPosition);
    currentFrame = -1;
    labelText = nullptr;
    atEnd = false;
    if (m_seams.display) m_seams.display->beginRebuild(this);
  }
  flags |= kSoundRestarted | kSeeking;
  int32_t result = skipKeptFrames(frame - 1, rebuild);
  if (result == 0) result = dispatchToFrame(frame - 1);
  flags &= ~kSeeking;
  if (result == 0) result = dispatchToFrame(frame);
  if (rebuild && m_seams.display) m_seams.display->finishRebuild(this);
  return result;
}

// Answers 0 whether or not anything was skipped; seekFrame then dispatches whatever frames remain
// up to `last`.
int32_t ScriptThread::skipKeptFrames(int32_t last, bool rebuilt) {
  // A tag read while imports are pending would wait in the middle of a jump.
  if (!m_keptStates || m_movie->importSource != -1) return 0;
  TimelineKeptStates& kept = *m_keptStates;
  TimelineKeptStates::TagPositions tags;
  if (rebuilt) {
    if (const int32_t index = kept.rebuildStateFor(last); index >= 0) {
      kept.rebuildTags(index, &tags);
      if (const int32_t result = landOnKeptState(index, tags)) return result;
    }
  }
  // Also tried after a rebuild landing, because a state past the rebuildable ones can still be
  // reached by moves from there.
  const TimelineKeptStates::Forward forward = kept.forwardStateFor(currentFrame, last);
  if (forward.index < 0) return 0;
  // These frames must run before moveTags, which accepts only a reader standing at the start of
  // frame currentFrame + 1.
  if (const int32_t result = dispatchToFrame(forward.dispatchThrough)) return result;
  if (!kept.moveTags(forward.index, currentFrame, position(), &tags)) return 0;
  return landOnKeptState(forward.index, tags);
}

int32_t ScriptThread::landOnKeptState(int32_t index, const TimelineKeptStates::TagPositions& tags) {
  TimelineKeptStates& kept = *m_keptStates;
  int32_t result = 0;
  for (const int32_t at : tags) {
    setPosition(at);
    if ((result = dispatchMovieTag()) != 0) break;
  }
  // The replayed tags hold no ShowFrame, so the frame counter is set by hand, together with the
  // position after the kept frame.
  if (result == 0) {
    setPosition(kept.resumePosition(index));
    currentFrame = kept.keptFrame(index);
  }
  // Needed on failure too: it ends the suspension that collecting the tags began, and -1 turns
  // recording off.
  kept.landed(result == 0 ? index : -1);
  return result;
}

void ScriptThread::setSkipOnceBelow() {
  flags |= kSkipOnce;
  for (ScriptThread* child : childTimelines) child->setSkipOnceBelow();
}

void ScriptThread::gotoFrameAndStop(int32_t frame) {
  stopPlaying();
  seekFrame(std::max(frame, 0), true);
  if (m_movie->isActionScript3 && m_movie->version <= 9) setSkipOnceBelow();
}

void ScriptThread::play(bool rewindAtEnd) {
  flags |= kSoundRestarted;
  if (rewindAtEnd && !(flags & kLoop) && currentFrame >= frameCount - 1) gotoFrameAndStop(0);
  // Set after the rewind, since gotoFrameAndStop clears both flags.
  flags |= kPlaying | kPlayingCopy;
}

void ScriptThread::stopPlaying() {
  flags &= ~(kPlaying | kPlayingCopy);
  stopStreamSound();
}

int32_t ScriptThread::findLabelFrame(const char* name, int32_t firstFrame, bool caseSensitive) {
  int32_t found = -1;
  visitFrameLabels([&](int32_t frame, const char* label) {
    if (frame < firstFrame || !sameLabel(label, name, caseSensitive)) return true;
    found = frame;
    return false;
  });
  return found;
}

// Reads through its own parser, so the timeline's position is untouched. False means a malformed
// tag; a visitor that stops early still yields true. An incomplete tag ends the scan quietly.
bool ScriptThread::visitFrameLabels(const std::function<bool(int32_t frame, const char* text)>& visit) {
  const int32_t available = readableLength();
  SParser scan;
  scan.attach({tagBytes(), static_cast<size_t>(std::max(0, available))}, startPosition, available);
  int32_t frame = 0;
  for (int32_t code; (code = scan.readTagHeader(available)) != kTagIncomplete && code != 0;
       scan.setPosition(scan.tagEnd())) {
    if (code == kTagError) {
      if (m_seams.player) m_seams.player->setQuitRequest();
      return false;
    }
    // ShowFrame closes a frame, so a label after two of them belongs to frame 2.
    if (code == 1) ++frame;
    if (code != 43) continue;
    const char* label = tagText(scan, tagBytes());
    if (label && !visit(frame, label)) return true;
  }
  return true;
}

int32_t ScriptThread::dispatchClipEvent(uint32_t event, int32_t keyCode, ActionList* target) {
  if (m_movie->isActionScript3 && event != kClipEventLoad && event != kClipEventData) return 0;
  // A new frame forgets what was sent; until the next one, each event in kClipEventsByWord goes
  // out at most once.
  if (event == kClipEventEnterFrame) eventsSent = 0;
  if (!(event & kClipEventAllBits) || (event & kClipEventsByWord & eventsSent)) return 0;
  eventsSent |= event & kClipEventsByWord;
  const int32_t clipActions = behaviorList && behaviorList->runEvent(event, keyCode, false, target) ? 1 : 0;
  if (!m_seams.script) return clipActions;
  m_seams.script->sendClipEvent(this, static_cast<int32_t>(event));
  return 1;
}

}  // namespace player
