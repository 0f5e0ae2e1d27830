// The platform player's sockets: what its TCP sockets ask of it (the frame
// clock, the movie version, the busy flag) and the policy-file manager's
// socket fetcher, which fetches socket policy files on the globals' message
// queue for the player.
//
// Invariant: the fetcher is the manager's only while this lives; the
// player's shutdown clears the manager's files (detaching their sockets)
// before this goes, and the destructor takes the fetcher back.
#pragma once

#include <cstdint>

#include "net/sockets/PlatformSocket.h"
#include "net/sockets/PolicyFileSocket.h"
#include "player/core/CorePlayer.h"
#include "player/runtime/ZVGlobals.h"

namespace host {

class PlayerSocketHost final : public net::SocketHost {
 public:
  explicit PlayerSocketHost(CorePlayer& player) : m_player(player) {}
  int32_t timerMilliseconds() override { return m_player.clock().milliseconds(); }
  int32_t effectiveMovieVersion() override { return m_player.displayProperties().effectiveMovieVersion(); }
  // The sockets poll from the run loop's network timer, which fires
  // between the player's entries and never inside a script, so the player
  // is never busy when they ask.
  bool isPlayerBusy() override { return false; }

 private:
  CorePlayer& m_player;
};

class HostSockets {
 public:
  HostSockets(CorePlayer& player, player::ASyncManager& queue)
      : m_host(player), m_fetcher(queue, &player, m_host), m_player(player) {
    m_player.policyFileManager().m_pFetcher = &m_fetcher;
  }
  ~HostSockets() {
    player::PolicyFileManager& policies = m_player.policyFileManager();
    policies.clear();
    if (policies.m_pFetcher == &m_fetcher) policies.m_pFetcher = nullptr;
  }
  HostSockets(const HostSockets&) = delete;
  HostSockets& operator=(const HostSockets&) = delete;

  net::SocketHost& socketHost() { return m_host; }

 private:
  PlayerSocketHost m_host;
  net::SocketPolicyFetcher m_fetcher;
  CorePlayer& m_player;
};

}  // namespace host
