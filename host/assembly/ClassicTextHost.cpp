// The assembled player's side of the classic text natives (see the header).
#include "host/assembly/ClassicTextHost.h"

#include "player/core/CorePlayer.h"

namespace host {

int32_t ClassicTextHost::effectiveMovieVersion() { return m_player.effectiveMovieVersion(); }

}  // namespace host
