// The platform player's timer glue (see the header).
#include "host/shell/ZVPlayerTimerGlue.h"

#include <utility>

#include "player/core/CoreEntry.h"
#include "net/sockets/PlatformSocket.h"
#include "player/core/CorePlayer.h"
#include "player/runtime/ZVGlobals.h"

namespace shell {

// Drives the player's network polling from two sides: a repeating run loop timer that calls
// doNetwork, and doPlay, which polls inside the player's tick. Both end in pollNetwork and both do
// nothing once killTimers has set its flag.
ZVPlayerTimerGlue::ZVPlayerTimerGlue(RunLoop& loop, PlatformPlayer& player, std::function<int32_t()> now)
    : m_loop(loop), m_player(player), m_now(std::move(now)) {}

// The timer's callback holds this object, so it must be cancelled before the object goes.
ZVPlayerTimerGlue::~ZVPlayerTimerGlue() { stopNetworkTimer(); }

bool ZVPlayerTimerGlue::startNetworkTimer() {
  // One network timer: a second start keeps the running one, where two
  // would poll twice and the first could never be stopped.
  if (!m_networkTimer)
    m_networkTimer = m_loop.addTimer(kNetworkIntervalMilliseconds, true, [this] { doNetwork(); });
  return true;
}

void ZVPlayerTimerGlue::stopNetworkTimer() {
  if (m_networkTimer) m_loop.cancelTimer(*m_networkTimer);
  m_networkTimer.reset();
}

void ZVPlayerTimerGlue::killTimers() {
  m_didKillTimers = true;
  stopNetworkTimer();
}

void ZVPlayerTimerGlue::pollNetwork() {
  player::ZVGlobals* globals = m_player.corePlayer().globals();
  // Without globals or a message queue the sockets are skipped and not counted, but address
  // changes are still looked at.
  if (player::ASyncManager* queue = globals ? globals->messageQueue() : nullptr) {
    net::pollSockets(*queue);
    ++m_networkPolls;
  }
  m_player.pollNetworkChanges();
}

void ZVPlayerTimerGlue::doNetwork() {
  if (!m_networkTimer || m_didKillTimers) return;
  player::enterCore(&m_player.corePlayer(), [&] { pollNetwork(); });
}

void ZVPlayerTimerGlue::doPlay() {
  if (m_didKillTimers) return;
  const int32_t now = m_now();
  m_player.tick([&] {
    pollNetwork();
    // A stamp of 0 means no earlier run, so the first run only stores its time. Runs at 100, 116
    // and 133 give a sum of 33 over 2 invocations.
    if (m_lastDoPlayTimerStamp != 0) {
      m_doPlayIntervalSum += now - m_lastDoPlayTimerStamp;
      ++m_doPlayInvocations;
    }
    m_lastDoPlayTimerStamp = now;
  });
}

}  // namespace shell
