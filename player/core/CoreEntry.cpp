/*
 * Opens one core entry in steps, aborted player first, then heap, then collector; entered() turns
 * true only after the last.
 */
#include "player/core/CoreEntry.h"

#include "player/core/CorePlayer.h"

namespace player {

CoreEntry::CoreEntry(CorePlayer* player) {
  if (player && player->runControl().isMemoryAborted()) {
    player->runControl().destroyAfterMemoryAbort();
    return;
  }
  m_heap.emplace();
  if (!m_heap->entered()) return;
  if (player && player->collector()) m_collector.emplace(player->collector());
  m_entered = true;
}

}  // namespace player
