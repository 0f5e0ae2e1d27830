// The runtime's movie player. See SWFPlayer.h.
#include "host/runtime/SWFPlayer.h"

#include "host/HeadlessHostPlayer.h"
#include "host/assembly/ZVPlayer.h"

namespace runtime {

// With a shell in the options the host player runs on that loop and options.realtime goes unread;
// without one, realtime is handed on.
MacSWFPlayer::MacSWFPlayer(bool debuggerMode, const MoviePlayerOptions& options,
                           shell::ApplicationTeardown& exitHandler)
    : m_debuggerMode(debuggerMode),
      m_hostPlayer(options.shell ? std::make_unique<host::HeadlessHostPlayer>(*options.shell, options.draw,
                                                                              &exitHandler)
                                 : std::make_unique<host::HeadlessHostPlayer>(options.realtime, options.draw,
                                                                              nullptr, &exitHandler)) {}

// The earlier call of shutdownPlayer may already have emptied the pointer; the second reset then
// does nothing.
MacSWFPlayer::~MacSWFPlayer() { shutdownPlayer(); }

CorePlayer* MacSWFPlayer::getPlayer() {
  // Two things can be null here: the host player after the shutdown, and its inner player before
  // the root content loads.
  host::ZVPlayer* player = m_hostPlayer ? m_hostPlayer->hostPlayer() : nullptr;
  return player ? &player->player() : nullptr;
}

player::ZVGlobals* MacSWFPlayer::getGlobals() {
  CorePlayer* player = getPlayer();
  return player ? player->globals() : nullptr;
}

void MacSWFPlayer::shutdownPlayer() { m_hostPlayer.reset(); }

}  // namespace runtime
