// The player's run control (see the header).
#include "player/core/PlayerRunControl.h"

#include <cstring>

#include "gc/heap/GCHeap.h"
#include "gc/heap/HeapEntry.h"
#include "player/core/CorePlayer.h"
#include "player/core/FrameClock.h"
#include "player/core/ListenerLists.h"
#include "player/core/PlayerIntervals.h"
#include "player/core/PlayerMediaConnections.h"
#include "player/core/PlayerMovies.h"
#include "player/core/PlayerPlatform.h"
#include "player/core/PlayerSoundMix.h"
#include "player/core/PlayerState.h"
#include "player/runtime/ZVGlobals.h"

namespace player {

// Gives the text after the last slash of the root movie's URL: "/games/intro.swf" gives
// "intro.swf", a URL without a slash comes back whole, and one ending in a slash gives an empty
// string. The result may point into the URL's own storage, so use it at once, as the log calls do.
const char* rootMovieName(const PlayerState& state, PlayerMovies& movies) {
  const char* url = state.rootMovie ? movies.url(state.rootMovie) : nullptr;
  if (!url) return "Unknown";
  const char* slash = strrchr(url, '/');
  return slash ? slash + 1 : url;
}

// Unlike resume, this has no check of the flag, so a second pause stops the sounds and logs again.
void PlayerRunControl::pause() {
  stopAllSounds();
  m_globals->diagnosticLog(kPlayerLifeEvents, "Player paused [%s]\r\n",
                           rootMovieName(m_state, m_seams.movies));
  m_state.paused = true;
}

void PlayerRunControl::resume() {
  if (!m_state.paused) return;
  m_state.paused = false;
  m_seams.clock.start();
  if (m_seams.soundMix.exists()) m_seams.soundMix.resumeChannels();
  m_globals->diagnosticLog(kPlayerLifeEvents, "Player resumed [%s]\r\n",
                           rootMovieName(m_state, m_seams.movies));
}

void PlayerRunControl::stopAllSounds() {
  if (m_seams.soundMix.exists()) m_seams.soundMix.stopPlayerSounds();
}

void PlayerRunControl::stopMovieSounds(ScriptPlayer* movie) {
  if (m_seams.soundMix.exists()) m_seams.soundMix.stopMovieSounds(movie);
}

// Leaves the movie's sounds alone; stopMovieSounds is the separate call for those.
void PlayerRunControl::removeMovieReferences(ScriptPlayer* movie) {
  m_seams.intervals.removeOwner(movie);
  m_seams.listeners.removeMovie(movie);
  m_seams.media.closeMovieConnections(movie);
}

// Also false while a heap entry is current, so code already inside the heap is not turned away
// halfway.
bool PlayerRunControl::isMemoryAborted() const {
  gc::GCHeap* heap = gc::heapInstance();
  return heap && heap->status.load() == gc::MemoryStatus::Abort && !m_destroyedAfterAbort &&
         !gc::heapCurrentEntryRecord();
}

void PlayerRunControl::destroyAfterMemoryAbort() {
  // The heap refuses entries in its abort state; this one enters anyway,
  // so that the teardown runs inside the heap like any other.
  gc::HeapEntryRecord record;
  // The lock covers only the entry itself and is released before the teardown runs.
  gc::heapEntryLock().lock();
  gc::heapEnterScope(&record);
  gc::heapEntryLock().unlock();
  // Set before the deletion, because this object belongs to the player and its members must not be
  // touched afterwards.
  m_destroyedAfterAbort = true;
  try {
    m_platform.destroyPlayer(m_player);
  } catch (const gc::HeapAbort&) {
  }
  // Reached after a caught HeapAbort too, and needs only the record on the stack.
  gc::heapLeaveScope(&record);
}

}  // namespace player
