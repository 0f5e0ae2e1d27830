// A player's manager slots; see LocalConnectionManagers.h.
#include "net/media/local/LocalConnectionManagers.h"

namespace net {

LocalConnectionManager* LocalConnectionManagers::manager(bool perUser, bool create) {
  std::unique_ptr<PlatformLocalConnectionManager>& slot = perUser ? m_perUser : m_global;
  if (!slot && create)
    slot = std::make_unique<PlatformLocalConnectionManager>(m_host, m_segments, perUser, m_userId);
  return slot.get();
}

void LocalConnectionManagers::poll() {
  if (m_global) m_global->poll();
  if (m_perUser) m_perUser->poll();
}

void LocalConnectionManagers::destroy() {
  // Out of the slots first: a connection's destruction may ask for them.
  std::unique_ptr<PlatformLocalConnectionManager> global = std::move(m_global);
  std::unique_ptr<PlatformLocalConnectionManager> perUser = std::move(m_perUser);
}

}  // namespace net
