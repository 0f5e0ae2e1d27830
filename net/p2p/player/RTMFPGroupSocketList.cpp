// The group sockets of an RTMFP connection: open, close and the reads of a
// ready one.
#include "net/p2p/player/RTMFPGroupSocketList.h"

#include "net/p2p/transport/util/Sockaddr.h"
#include "platform/sockets/PlatformSocketAddress.h"

namespace net {

// Keeps the UDP sockets that listen to IP multicast groups. Opening prepares a socket completely
// on its own and only then, under the lock, puts it into the select set and the list together, so
// a half-built one is never seen there. A ready index from the wait is matched against the
// sockets' entries to find the one to read. Closing one or all goes through the same dismantling
// step before the list lets go of the socket.
int32_t RTMFPGroupSocketList::open(const RTMFPUtil::Sockaddr* groupAddress, bool noSocket, int32_t tag) {
  if (noSocket || !groupAddress) return -1;
  const int family = groupAddress->family();
  if (family != kFamilyIPv4 && family != kFamilyIPv6) return -1;
  PlatformSocketAddress target;
  target.setFromSockaddr(groupAddress->getSockaddr(), groupAddress->sockaddrLength());
  PlatformSocketAddress bindAddress;
  bindAddress.setAnyAddress(family);
  bindAddress.setPort(groupAddress->port());
  auto group = std::make_unique<GroupSocket>();
  // The chain stops at the first failure. Address reuse has to be set before the bind, because
  // that is when it takes effect.
  if (!target.isValid() || !group->socket.open(family) || !group->socket.setReuseAddress(true) ||
      !group->socket.bind(bindAddress) || !group->socket.setMulticastMembership(true, target)) {
    group->socket.close();
    return -1;
  }
  // Taken only after success, so a failed open uses up no id: the first socket that opens gets 4.
  group->id = m_nextId++;
  group->tag = tag;
  group->entry.setSocket(&group->socket);
  const int32_t id = group->id;
  platform::CriticalSectionScope hold(m_lock);
  m_select.add(group->entry);
  m_sockets.push_front(std::move(group));
  return id;
}

void RTMFPGroupSocketList::dismantle(GroupSocket& group) {
  group.socket.close();
  m_select.remove(group.entry);
  group.entry.setSocket(static_cast<PlatformPrimitiveSocketUDP*>(nullptr));
}

bool RTMFPGroupSocketList::close(int32_t id) {
  platform::CriticalSectionScope hold(m_lock);
  for (auto it = m_sockets.begin(); it != m_sockets.end(); ++it) {
    if ((*it)->id != id) continue;
    dismantle(**it);
    m_sockets.erase(it);
    return true;
  }
  return false;
}

void RTMFPGroupSocketList::closeAll() {
  platform::CriticalSectionScope hold(m_lock);
  for (auto& group : m_sockets) dismantle(*group);
  m_sockets.clear();
}

int32_t RTMFPGroupSocketList::count() {
  platform::CriticalSectionScope hold(m_lock);
  return int32_t(m_sockets.size());
}

bool RTMFPGroupSocketList::receiveReady(
    int32_t readyIndex, const std::function<void(PlatformPrimitiveSocketUDP& socket, int32_t tag)>& receive) {
  platform::CriticalSectionScope hold(m_lock);
  for (auto& group : m_sockets) {
    // An entry without a descriptor is passed over first, since its index then says nothing about
    // the wait.
    if (group->entry.descriptor() < 0 || group->entry.index != readyIndex) continue;
    receive(group->socket, group->tag);
    return true;
  }
  return false;
}

}  // namespace net
