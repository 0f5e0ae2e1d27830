// The assembled player's interval service.
#pragma once

#include "player/core/CorePlayer.h"
#include "player/movie/IntervalTiming.h"

namespace host {

// The player's interval service: one interval manager on the player's
// clock (the virtual one unless realtime), in which the script Timer
// schedules; the player's tick runs the due intervals. No classic
// interpreter runs here, so no classic interval is made.
class HostIntervals final : public player::PlayerIntervals, public player::IntervalPlayer {
 public:
  ~HostIntervals() override { m_manager.clearAll(); }
  void create(CorePlayer& player) override { m_player = &player; }
  void release() override {
    m_manager.clearAll();
    m_player = nullptr;
  }
  void clearAll() override { m_manager.clearAll(); }
  void doShortIntervals() override { m_manager.doShortIntervals(); }
  void doIntervals() override { m_manager.doIntervals(); }
  double nextWakeup() override { return m_manager.nextWakeup(); }
  void removeOwner(player::ScriptPlayer* movie) override { m_manager.removeOwner(movie); }
  player::IntervalMgr* intervalManager() override { return &m_manager; }
  player::IntervalPlayer* intervalPlayer() override { return this; }

  bool fastTimerLimit() const override { return false; }
  double rootFrameInterval() const override {
    return m_player ? m_player->movies().frameInterval(m_player->rootPlayer()) : 0;
  }
  int32_t milliseconds() const override { return m_player ? m_player->clock().milliseconds() : 0; }

 private:
  CorePlayer* m_player = nullptr;
  player::IntervalMgr m_manager{this};
};

}  // namespace host
