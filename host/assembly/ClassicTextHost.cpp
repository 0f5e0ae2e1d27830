// The assembled player's side of the classic text natives (see the header).
#include "host/assembly/ClassicTextHost.h"

#include "host/assembly/HostTextFields.h"
#include "player/core/CorePlayer.h"

namespace host {

int32_t ClassicTextHost::effectiveMovieVersion() { return m_player.effectiveMovieVersion(); }

text::RichEditHost* ClassicTextHost::fieldHost() { return m_fields; }

std::vector<std::string> ClassicTextHost::deviceFontNames() {
  return m_fields ? m_fields->fonts().familyNames() : std::vector<std::string>{};
}

}  // namespace host
