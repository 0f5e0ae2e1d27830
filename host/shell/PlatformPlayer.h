// What the shell asks of the platform player beyond the core player's own
// operations (host/assembly's ZVPlayer implements it), the one tick every
// timer of the host runs on it, and what the platform player asks of the
// shell: the frame timer that the application controller owns.
#pragma once

#include <cstdint>
#include <functional>

class CorePlayer;

namespace shell {

class PlatformPlayer {
 public:
  virtual ~PlatformPlayer() = default;
  virtual CorePlayer& corePlayer() = 0;
  // One tick, as the frame timer, the on-request tick and a driver's loop
  // run it, inside a core entry of the player: every queued input event
  // delivered, the core's timed tick, the platform's after-tick turn, then
  // network (none: nothing), the caller's own step: its socket poll and
  // message service with its budget. A skipped entry runs none of it.
  void tick(const std::function<void()>& network = {});
  // Delivers every queued input event (those queued meanwhile too); how
  // many. Inside a core entry.
  virtual int32_t drainInputEvents() = 0;
  // The platform's activation: stores the flag and tells the core.
  virtual void setActiveFromPlatform(bool active) = 0;
  virtual bool isActive() const = 0;
  // The network timer's look at the device's address changes, after its
  // socket poll. Inside a core entry.
  virtual void pollNetworkChanges() {}
  // The frame timer's turn after each tick (the sound output's pump among
  // it). Inside a core entry.
  virtual void afterTick() {}
};

// The owner of the player's frame timer.
class FrameTimerHost {
 public:
  virtual ~FrameTimerHost() = default;
  virtual void startPlayerTimer(uint32_t milliseconds) = 0;
  virtual void stopPlayerTimer() = 0;
};

// The frame timer's interval: the frame interval in whole milliseconds
// (truncated), at least 1.
inline uint32_t frameTimerMilliseconds(double frameIntervalMilliseconds) {
  return frameIntervalMilliseconds >= 2.0 ? uint32_t(frameIntervalMilliseconds) : 1;
}

// How long a tick may deliver worker messages: about three frame intervals
// (the interval divided by 0.33, truncated), so a burst of results cannot
// hold the loop long: 126 ms at 24 frames a second, 3030 ms at 1.
inline int32_t messageServiceBudget(double frameIntervalMilliseconds) {
  return frameIntervalMilliseconds > 0 ? int32_t(frameIntervalMilliseconds / 0.33) : 0;
}

}  // namespace shell
