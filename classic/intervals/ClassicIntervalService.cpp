// The player's interval service: the classic side's intervals attached to
// the parts of the player they run on. See ClassicIntervalService.h.
#include "classic/intervals/ClassicIntervalService.h"

#include "player/core/CorePlayer.h"

namespace classic {

void ClassicIntervalService::setClassicIntervals(ClassicIntervals* intervals) {
  m_classic = intervals;
  if (m_classic && m_player) m_classic->attachPlayer(m_player->parts());
}

}  // namespace classic
