// ClassicIntervalService: the player's interval service over the classic
// side's intervals.
#pragma once

#include "classic/intervals/ClassicIntervals.h"
#include "player/core/PlayerIntervals.h"

namespace classic {

// The player's interval service: the classic side's intervals (one
// interval manager on the player's clock, the virtual one unless realtime),
// in which the script Timer and the classic interval natives schedule; the
// player's tick runs the due intervals. The player is made before its
// classic side, so the service forwards to the classic side's intervals
// once they are given, and has none until then (no script runs before).
class ClassicIntervalService final : public player::PlayerIntervals {
 public:
  void create(CorePlayer& player) override { m_player = &player; }
  // The player's shutdown: every interval goes, the classic side's calls
  // still living.
  void release() override {
    if (m_classic) m_classic->release();
    m_player = nullptr;
  }
  // The classic side's intervals (null: none any more, the player gone).
  void setClassicIntervals(ClassicIntervals* intervals);
  void clearAll() override {
    if (m_classic) m_classic->clearAll();
  }
  void doShortIntervals() override {
    if (m_classic) m_classic->doShortIntervals();
  }
  void doIntervals() override {
    if (m_classic) m_classic->doIntervals();
  }
  double nextWakeup() override { return m_classic ? m_classic->nextWakeup() : PlayerIntervals::nextWakeup(); }
  void removeOwner(player::ScriptPlayer* movie) override {
    if (m_classic) m_classic->removeOwner(movie);
  }
  player::IntervalMgr* intervalManager() override {
    return m_classic ? m_classic->intervalManager() : nullptr;
  }
  player::IntervalPlayer* intervalPlayer() override {
    return m_classic ? m_classic->intervalPlayer() : nullptr;
  }

 private:
  CorePlayer* m_player = nullptr;
  ClassicIntervals* m_classic = nullptr;
};

}  // namespace classic
