// The native multicast interface: its socket addresses from the address
// option and the order of the manager's interface set.
#include "net/p2p/groups/api/PGNativeMulticastInterface.h"

#include <cstring>

#include "net/p2p/groups/api/GroupNativeMulticast.h"
#include "net/p2p/groups/api/GroupSpecifier.h"

namespace RTMFP {

namespace {

// Builds an interface from a parsed address option, orders interfaces by their socket addresses
// and passes datagrams on to the owning native side. The set's key functions, compare and isSame
// all end in compareSockaddr, so order and equality can't disagree. Comparing here instead of
// subtracting keeps the sign right, as a uint32_t difference wraps.
int threeWay(uint32_t a, uint32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

}  // namespace

int compareSockaddr(const RTMFPUtil::Sockaddr* first, const RTMFPUtil::Sockaddr* second) {
  // Null sorts first: (null, x) gives -1, (x, null) gives 1 and two nulls give 0.
  if (!first || !second) return first ? 1 : (second ? -1 : 0);
  if (int order = threeWay(uint32_t(first->family()), uint32_t(second->family()))) return order;
  const uint32_t length = first->addressLength();
  const uint8_t* a = first->addressBytes();
  const uint8_t* b = second->addressBytes();
  if (length && a && b) {
    if (int order = std::memcmp(a, b, length)) return order < 0 ? -1 : 1;
  }
  return threeWay(first->port(), second->port());
}

PGNativeMulticastInterface::~PGNativeMulticastInterface() {
  RTMFPUtil::releaseObject(m_sourceAddress);
  RTMFPUtil::releaseObject(m_owner);
}

PGNativeMulticastInterface* PGNativeMulticastInterface::fromAddress(const GroupMulticastAddress& address) {
  auto* made = new PGNativeMulticastInterface();
  if (!address.groupSockaddr(&made->m_groupAddress)) {
    made->release();
    return nullptr;
  }
  if (address.sourceSpecific) {
    // Stored before it is filled, so that on failure the release below reaches it through the
    // destructor.
    made->m_sourceAddress = new RTMFPUtil::Sockaddr();
    if (!address.sourceSockaddr(made->m_sourceAddress)) {
      made->release();
      return nullptr;
    }
  }
  return made;
}

void PGNativeMulticastInterface::setOwner(GroupNativeMulticast* owner) {
  GroupNativeMulticast* old = m_owner;
  // The new owner is retained before the old one is released, so setting the same owner again
  // can't drop its last reference.
  m_owner = static_cast<GroupNativeMulticast*>(RTMFPUtil::retainObject(owner));
  RTMFPUtil::releaseObject(old);
}

void PGNativeMulticastInterface::receiveDatagram(const uint8_t* bytes, uint32_t length,
                                                 const struct sockaddr* source) {
  // A null pointer with length 0 still passes, as an empty datagram.
  if (!m_owner || (!bytes && length)) return;
  RTMFPUtil::ReleasePool pool;
  // Holds the owner until return, even if receive leads to setOwner(nullptr) on this interface.
  pool.autorelease(m_owner->retain());
  m_owner->receive(this, {bytes, length}, source);
}

int PGNativeMulticastInterface::compare(const PGNativeMulticastInterface& other) const {
  if (int order = compareSockaddr(&m_groupAddress, &other.m_groupAddress)) return order;
  return compareSockaddr(m_sourceAddress, other.m_sourceAddress);
}

bool PGNativeMulticastInterface::keyLess(const void* first, const void* second) {
  return static_cast<const PGNativeMulticastInterface*>(first)->compare(
             *static_cast<const PGNativeMulticastInterface*>(second)) < 0;
}

bool PGNativeMulticastInterface::keyEqual(const void* first, const void* second) {
  return static_cast<const PGNativeMulticastInterface*>(first)->isSame(
      *static_cast<const PGNativeMulticastInterface*>(second));
}

}  // namespace RTMFP
