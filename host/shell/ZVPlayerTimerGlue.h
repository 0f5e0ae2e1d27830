// The platform player's timer glue: the repeating network timer (every
// 0.25 s once a movie starts loading, a socket poll and the player's look at
// the device's address changes inside a core entry) and
// the on-request tick doPlay (the platform player's tick with a socket poll
// as its own step; the intervals between runs are counted for diagnostics
// only), which answers the frame clock's tick requests. After killTimers
// the glue never acts again.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "host/shell/PlatformPlayer.h"
#include "host/shell/RunLoop.h"

namespace shell {

class ZVPlayerTimerGlue {
 public:
  static constexpr int64_t kNetworkIntervalMilliseconds = 250;

  // player: the platform player (not owned); now: the timer milliseconds.
  ZVPlayerTimerGlue(RunLoop& loop, PlatformPlayer& player, std::function<int32_t()> now);
  ~ZVPlayerTimerGlue();
  ZVPlayerTimerGlue(const ZVPlayerTimerGlue&) = delete;
  ZVPlayerTimerGlue& operator=(const ZVPlayerTimerGlue&) = delete;

  // Always true; a running network timer is kept (never a second one).
  bool startNetworkTimer();
  void stopNetworkTimer();
  void killTimers();
  void doNetwork();
  void doPlay();

  bool networkTimerRunning() const { return m_networkTimer.has_value(); }
  bool didKillTimers() const { return m_didKillTimers; }
  int32_t doPlayInvocations() const { return m_doPlayInvocations; }
  double doPlayIntervalSum() const { return m_doPlayIntervalSum; }
  int32_t networkPolls() const { return m_networkPolls; }

 private:
  void pollNetwork();

  RunLoop& m_loop;
  PlatformPlayer& m_player;
  std::function<int32_t()> m_now;
  std::optional<RunLoop::TimerId> m_networkTimer;
  int32_t m_lastDoPlayTimerStamp = 0;
  int32_t m_doPlayInvocations = 0;
  double m_doPlayIntervalSum = 0;
  int32_t m_networkPolls = 0;
  bool m_didKillTimers = false;
};

}  // namespace shell
