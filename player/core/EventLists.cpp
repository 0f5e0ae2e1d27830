// The player's small event plumbing: the application's activation to the
// "activate" and "deactivate" listeners (ListenerLists.h), the removal of an
// unloaded movie's references, the finished sounds that the sound mix hands
// over and their completion events, and the start and resume of playback.
//
// Invariant: no script runs while m_lock is held; each completion is
// delivered after the finished-sound stack (PlayerSoundLists) let go of it.
#include "gc/heap/HeapEntry.h"
#include "player/core/CorePlayer.h"
#include "player/core/SampleFrame.h"
#include "player/display/DisplayList.h"
#include "player/runtime/ZVGlobals.h"

void CorePlayer::setApplicationActive(bool active) {
  if (!m_state.displayList) return;
  if (m_runControl.isMemoryAborted()) {
    m_runControl.destroyAfterMemoryAbort();
    return;
  }
  gc::heapEnter([&] {
    gc::GCScope scope(m_gc);
    if (m_scriptCore.exists()) {
      player::SampleFrame frame(m_scriptCore, "[activateEvent]");
      gc::PointerList<gc::RCObject*> targets(m_gc);
      player::ListenerLists::snapshot(active ? m_listeners.activate() : m_listeners.deactivate(), targets);
      const char* type = active ? "activate" : "deactivate";
      for (uint32_t i = 0; i < targets.length(); ++i)
        m_events.dispatchSimpleEvent(targets[i], type, false, false);
    }
    if (active) return;
    if (player::DisplayList* list = m_currentWindow.displayList()) {
      list->saveTabFocus();
      list->setFocus(nullptr, player::DisplayList::kFocusByKey, true);
    }
  });
}

void CorePlayer::deliverSoundCompletions() {
  if (m_soundMix.exists()) m_soundMix.passFinishedChannels(m_soundLists);
  while (player::FinishedSound* channel = m_soundLists.popFinishedSound()) {
    if (uintptr_t sound = m_soundMix.classicSoundObject(channel)) {
      if (m_classic.callEventHandler(sound, "onSoundComplete")) {
        m_profiler.debuggerCheckpoint(1);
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
  if (m_state.playing) return true;
  if (!m_frameClock.start()) return false;
  m_state.playing = true;
  m_frameClock.restartSchedule();
  return true;
}
