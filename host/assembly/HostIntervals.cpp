// The assembled player's interval service: the classic side's intervals
// attached to the parts of the player they run on.
#include "host/assembly/HostIntervals.h"

#include "player/core/CorePlayer.h"

namespace host {

void HostIntervals::setClassicIntervals(classic::ClassicIntervals* intervals) {
  m_classic = intervals;
  if (m_classic && m_player)
    m_classic->attachPlayer(
        {m_player->scriptRun(), m_player->clock(), m_player->profilerService(), m_player->playerLock()});
}

}  // namespace host
