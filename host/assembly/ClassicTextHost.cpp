// The assembled player's side of the classic text natives (see the header).
#include "host/assembly/ClassicTextHost.h"

#include "host/assembly/HostFieldDevices.h"
#include "player/core/CorePlayer.h"

namespace host {

// Wraps one CorePlayer for the classic text natives. The display parts are gathered once, at
// construction, and kept in m_display, while the movie version is asked of the player anew on each
// call. Fields and fonts depend on what setTextFields stored.
classic::ClassicDisplay classicDisplayOf(CorePlayer& player) {
  return classic::ClassicDisplay{player.state(),    player.movies(), player.displayProperties(),
                                 player.displays(), player.stage(),  player.pointer(),
                                 player.clock(),    player,          player.globals(),
                                 player.collector()};
}

ClassicTextHost::ClassicTextHost(CorePlayer& player)
    : m_player(player), m_display(classicDisplayOf(player)) {}

int32_t ClassicTextHost::effectiveMovieVersion() {
  return m_player.displayProperties().effectiveMovieVersion();
}

text::RichEditHost* ClassicTextHost::fieldHost() { return m_fields; }

// An empty list means that no devices have been set or that the font service names no families.
std::vector<std::string> ClassicTextHost::deviceFontNames() {
  return m_devices ? m_devices->fonts().familyNames() : std::vector<std::string>{};
}

}  // namespace host
