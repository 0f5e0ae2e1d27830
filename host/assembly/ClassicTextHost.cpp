// The assembled player's side of the classic text natives (see the header).
#include "host/assembly/ClassicTextHost.h"

#include "host/fonts/DeviceFontService.h"
#include "player/core/CorePlayer.h"

namespace host {

int32_t ClassicTextHost::effectiveMovieVersion() { return m_player.effectiveMovieVersion(); }

std::vector<std::string> ClassicTextHost::deviceFontNames() {
  return m_fonts ? m_fonts->familyNames() : std::vector<std::string>{};
}

}  // namespace host
