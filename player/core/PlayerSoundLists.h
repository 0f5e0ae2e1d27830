// PlayerSoundLists: the player's lists that its sound mix fills: the
// timelines whose streaming sound the frame clock follows, and the finished
// sounds waiting for their completion events.
//
// Invariant: the finished sounds are a stack under the player's lock, which
// any thread running a mixer operation may push; the main thread pops them
// and delivers each completion after the lock is left, so no script runs
// under it. The stream timelines are the main thread's.
#pragma once

#include "platform/threads/PlatformCriticalSection.h"
#include "player/display/TimelineLists.h"

namespace player {

struct FinishedSound;

class PlayerSoundLists {
 public:
  explicit PlayerSoundLists(platform::PlatformCriticalSection& lock) : m_lock(lock) {}
  PlayerSoundLists(const PlayerSoundLists&) = delete;
  PlayerSoundLists& operator=(const PlayerSoundLists&) = delete;

  ScriptThreadList& streamTimelines() { return m_streamTimelines; }
  void addStreamTimeline(ListedScriptThread* timeline) { m_streamTimelines.add(timeline); }
  void removeStreamTimeline(ListedScriptThread* timeline) { m_streamTimelines.remove(timeline); }

  // Null pushes nothing; the last pushed pops first (null: none left).
  void pushFinishedSound(FinishedSound* sound);
  FinishedSound* popFinishedSound();

 private:
  platform::PlatformCriticalSection& m_lock;
  ScriptThreadList m_streamTimelines;
  FinishedSound* m_finishedSounds = nullptr;  // guarded by m_lock
};

}  // namespace player
