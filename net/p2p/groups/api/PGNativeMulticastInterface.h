// One native IP multicast interface of a group: the multicast group address
// (with its port) that datagrams go to and that the socket joins, and for a
// source-specific address the one source it receives from. The join's
// specifier parse makes it from an address option; the group's native side
// adds it (to the controller, which gives it an interface id and a socket);
// the manager's close takes it out again.
//
// Invariant: two interfaces are the same when their group addresses are
// equal and their source addresses are equal (two absent ones count as
// equal); `compare` orders by group address, then by source address, and
// calls two interfaces equal exactly when they are the same. An interface
// with a source address only receives.
#pragma once

#include <cstdint>

#include "net/p2p/groups/api/PlumoGroupsController.h"
#include "net/p2p/transport/util/Sockaddr.h"

namespace RTMFP {

class GroupNativeMulticast;
struct GroupMulticastAddress;

class PGNativeMulticastInterface : public IGroupNativeInterface {
 public:
  PGNativeMulticastInterface() = default;
  ~PGNativeMulticastInterface() override;

  // A new interface (one reference for the caller) for a parsed address
  // option; null when the address gives no socket address.
  static PGNativeMulticastInterface* fromAddress(const GroupMulticastAddress& address);

  const RTMFPUtil::Sockaddr& groupAddress() const { return m_groupAddress; }
  // Null for an interface that is not source-specific.
  const RTMFPUtil::Sockaddr* sourceAddress() const { return m_sourceAddress; }
  bool receivesOnly() const { return m_sourceAddress != nullptr; }

  // The native side it was added to (retained), or null; datagrams the
  // controller hands the interface go there.
  GroupNativeMulticast* owner() const { return m_owner; }
  void setOwner(GroupNativeMulticast* owner);
  void receiveDatagram(const uint8_t* bytes, uint32_t length, const struct sockaddr* source) override;

  // The position in the controller's interface list (1 or more); -1 until
  // added.
  int32_t interfaceId() const { return m_interfaceId; }
  void setInterfaceId(int32_t id) { m_interfaceId = id; }
  // What the controller adapter's open gave; -1 until opened.
  int32_t socketHandle() const { return m_socketHandle; }
  void setSocketHandle(int32_t handle) { m_socketHandle = handle; }

  // -1, 0 or 1: group address first, then source address (absent first).
  int compare(const PGNativeMulticastInterface& other) const;
  bool isSame(const PGNativeMulticastInterface& other) const { return compare(other) == 0; }

  // The key functions of an ordered set of interfaces.
  static bool keyLess(const void* first, const void* second);
  static bool keyEqual(const void* first, const void* second);

 private:
  RTMFPUtil::Sockaddr m_groupAddress;
  RTMFPUtil::Sockaddr* m_sourceAddress = nullptr;  // retained
  GroupNativeMulticast* m_owner = nullptr;         // retained
  int32_t m_interfaceId = -1;
  int32_t m_socketHandle = -1;
};

// -1, 0 or 1 for two socket addresses by family, address bytes, then port;
// 0 exactly when the two are equal as socket addresses (null first).
int compareSockaddr(const RTMFPUtil::Sockaddr* first, const RTMFPUtil::Sockaddr* second);

}  // namespace RTMFP
