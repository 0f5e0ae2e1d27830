// The player's small event plumbing: the application's activation and the
// weak lists of its "activate" and "deactivate" listeners, the removal of an
// unloaded movie's entries, the finished sounds that the sound mix hands
// over and their completion events, and the start and resume of playback.
//
// Invariant: no script runs while m_lock is held. The finished-sound stack
// is pushed under the lock from whatever thread runs the mixer's pass and
// popped under it on the main thread; each completion is delivered after
// the lock is left.
#include "gc/heap/HeapEntry.h"
#include "gc/roots/GCWeakRef.h"
#include "player/core/CorePlayer.h"
#include "player/core/SampleFrame.h"
#include "player/display/DisplayList.h"
#include "player/runtime/ZVGlobals.h"
#include "player/util/ListRemoval.h"

namespace {

gc::RCObject* objectOf(gc::GCWeakRef* ref) { return ref ? static_cast<gc::RCObject*>(ref->get()) : nullptr; }

}  // namespace

void CorePlayer::addListenerRef(ListenerRefs& list, gc::RCObject* object) {
  if (object) list.add(gc::GC::getWeakRef(object));
}

gc::GCWeakRef* CorePlayer::removeListenerRef(ListenerRefs& list, gc::RCObject* object) {
  if (!object) return nullptr;
  gc::GCWeakRef* ref = gc::GC::getWeakRef(object);
  for (uint32_t i = 0; i < list.length(); ++i) {
    if (list[i] != ref) continue;
    player::removeListEntry(list, i);
    return ref;
  }
  return nullptr;
}

void CorePlayer::snapshotListenerRefs(ListenerRefs& list, gc::PointerList<gc::RCObject*>& out) {
  uint32_t kept = 0;
  for (uint32_t i = 0; i < list.length(); ++i) {
    if (objectOf(list[i])) list.set(kept++, list[i]);
  }
  for (uint32_t i = kept; i < list.length(); ++i) list.set(i, nullptr);
  list.truncate(kept);
  for (uint32_t i = 0; i < list.length(); ++i) {
    if (gc::RCObject* object = objectOf(list[i])) out.add(object);
  }
}

void CorePlayer::clearListenerRefs(ListenerRefs& list) {
  for (uint32_t i = 0; i < list.length(); ++i) list.set(i, nullptr);
  list.truncate(0);
}

void CorePlayer::setApplicationActive(bool active) {
  if (!m_displayList) return;
  if (isMemoryAborted()) {
    destroyAfterMemoryAbort();
    return;
  }
  gc::heapEnter([&] {
    gc::GCScope scope(m_gc);
    if (m_scriptCore.exists()) {
      player::SampleFrame frame(m_scriptCore, "[activateEvent]");
      gc::PointerList<gc::RCObject*> targets(m_gc);
      snapshotListenerRefs(active ? m_activateListeners : m_deactivateListeners, targets);
      const char* type = active ? "activate" : "deactivate";
      for (uint32_t i = 0; i < targets.length(); ++i)
        m_events.dispatchSimpleEvent(targets[i], type, false, false);
    }
    if (active) return;
    if (player::DisplayList* list = currentWindowDisplayList()) {
      list->saveTabFocus();
      list->setFocus(nullptr, player::DisplayList::kFocusByKey, true);
    }
  });
}

void CorePlayer::removeMovieListeners(ListenerRefs& list, player::ScriptPlayer* movie) {
  gc::PointerList<gc::RCObject*> snapshot(m_gc);
  snapshotListenerRefs(list, snapshot);
  // The snapshot and the compacted list stand index for index.
  for (uint32_t i = snapshot.length(); i-- > 0;) {
    if (i < list.length() && m_events.displayObjectMovie(snapshot[i]) == movie)
      player::removeListEntry(list, i);
  }
}

void CorePlayer::removeMovieReferences(player::ScriptPlayer* movie) {
  m_intervals.removeOwner(movie);
  removeMovieListeners(m_activateListeners, movie);
  removeMovieListeners(m_deactivateListeners, movie);
  m_media.closeMovieConnections(movie);
}

void CorePlayer::pushFinishedSound(player::FinishedSound* channel) {
  if (!channel) return;
  platform::CriticalSectionScope lock(m_lock);
  channel->nextFinished = m_finishedSounds;
  m_finishedSounds = channel;
}

player::FinishedSound* CorePlayer::popFinishedSound() {
  platform::CriticalSectionScope lock(m_lock);
  player::FinishedSound* head = m_finishedSounds;
  if (head) {
    m_finishedSounds = head->nextFinished;
    head->nextFinished = nullptr;
  }
  return head;
}

void CorePlayer::deliverSoundCompletions() {
  if (m_soundMix.exists()) m_soundMix.passFinishedChannels(*this);
  while (player::FinishedSound* channel = popFinishedSound()) {
    if (uintptr_t sound = m_soundMix.classicSoundObject(channel)) {
      if (m_classic.callEventHandler(sound, "onSoundComplete")) {
        debuggerCheckpoint(1);
        m_classic.dropHandlerResult();
      }
    }
    if (gc::RCObject* script = m_soundMix.scriptChannelObject(channel)) {
      m_events.dispatchSimpleEvent(script, "soundComplete", false, false);
      m_soundMix.releaseScriptChannelObject(channel);
    }
    m_soundMix.releaseChannel(channel);
  }
}

bool CorePlayer::startPlayback() {
  if (m_playing) return true;
  if (!startFrameClock()) return false;
  m_playing = true;
  const int32_t now = m_clock.milliseconds();
  m_nextFrameTime = double(now);
  m_frameStartTime = now;
  m_adaptStep = 8;
  m_minRenderInterval = 0;
  m_nextAdaptTime = now + 500;
  return true;
}

void CorePlayer::resume() {
  if (!m_paused) return;
  m_paused = false;
  startFrameClock();
  if (m_soundMix.exists()) m_soundMix.resumeChannels(*this);
  m_glob->diagnosticLog(2, "Player resumed [%s]\r\n", rootMovieName());
}
