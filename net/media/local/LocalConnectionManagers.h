// LocalConnectionManagers: a player's two manager slots, global and
// per-user, both empty at start; a manager is made on first need and lives
// until the player's reset or teardown destroys it. The player's tick polls
// the global one, then the per-user one.
#pragma once

#include <cstdint>
#include <memory>

#include "net/media/local/PlatformLocalConnectionManager.h"

namespace net {

class LocalConnectionManagers {
 public:
  // The table is the process's; the user id names the per-user area.
  LocalConnectionManagers(LocalConnectionSegments& segments, LocalConnectionHost& host, uint32_t userId)
      : m_segments(segments), m_host(host), m_userId(userId) {}

  // The manager of the mode, made when create is set; null otherwise.
  LocalConnectionManager* manager(bool perUser, bool create);
  // The tick's step: each existing manager's poll.
  void poll();
  // The global manager exists and has connections.
  bool hasPrimaryConnections() const { return m_global && m_global->hasConnections(); }
  // Both managers go (their connections closed and unregistered).
  void destroy();

 private:
  LocalConnectionSegments& m_segments;
  LocalConnectionHost& m_host;
  uint32_t m_userId;
  std::unique_ptr<PlatformLocalConnectionManager> m_global;
  std::unique_ptr<PlatformLocalConnectionManager> m_perUser;
};

}  // namespace net
