// Address lists from getifaddrs and change notices from netlink.
#include "platform/sockets/NetworkDetector.h"

#include <arpa/inet.h>
#include <errno.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <unistd.h>

#include <cstring>

#include "platform/sockets/IpAddress.h"
#include "platform/sockets/PrimitiveSockets.h"

namespace net {

// Lists the device's addresses as text and reports when the kernel adds or drops one. A netlink
// socket is opened by start and drained by service, which then calls the owner; the lists are read
// afresh for each question and never cached. Counting, the local address test and the record
// builder all read through an InterfaceAddressSource, which takes the AF_ family numbers. The
// detector does not own its source, so one that is passed in must outlive it.
bool SystemInterfaceAddresses::addresses(int family, std::vector<std::string>& out) {
  out.clear();
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != family) continue;
    if (!(entry->ifa_flags & IFF_UP) || (entry->ifa_flags & IFF_LOOPBACK)) continue;
    const socklen_t length = family == AF_INET ? sizeof(sockaddr_in) : sizeof(sockaddr_in6);
    std::string text;
    int port = 0;
    int entryFamily = 0;
    addressToText(entry->ifa_addr, length, text, port, entryFamily);
    if (!text.empty()) out.push_back(text);
  }
  freeifaddrs(list);
  return true;
}

namespace {

SystemInterfaceAddresses& systemAddresses() {
  static SystemInterfaceAddresses source;  // stateless
  return source;
}

}  // namespace

PlatformNetworkDetector::PlatformNetworkDetector(NetworkChangeListener& owner, InterfaceAddressSource* source)
    : NetworkDetector(owner), m_source(source ? source : &systemAddresses()) {}

PlatformNetworkDetector::~PlatformNetworkDetector() {
  if (m_fd != -1) ::close(m_fd);
}

// m_fd is set only once bind has worked, so a failed start leaves it at -1 and can be tried again;
// a second start on an open socket does nothing.
int PlatformNetworkDetector::start() {
  if (m_fd != -1) return 0;
  // service reads until recv has nothing left, so a blocking socket would hang its thread there.
  const int fd = socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
  if (fd == -1) return errno ? errno : kUnknownFailure;
  sockaddr_nl local{};
  local.nl_family = AF_NETLINK;
  local.nl_groups = RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR;
  if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
    // Saved first, because close may change errno.
    const int error = errno ? errno : kUnknownFailure;
    ::close(fd);
    return error;
  }
  m_fd = fd;
  return 0;
}

bool PlatformNetworkDetector::service() {
  if (m_fd == -1) return false;
  bool changed = false;
  alignas(nlmsghdr) char buffer[8192];
  for (;;) {
    const ssize_t count = recv(m_fd, buffer, sizeof buffer, 0);
    if (count < 0 && errno == ENOBUFS) {
      changed = true;  // notices were lost to an overflow: something changed
      continue;
    }
    if (count <= 0) break;
    // Each notice is checked against what was read: a short or odd one ends
    // the batch.
    const size_t size = static_cast<size_t>(count);
    size_t offset = 0;
    while (offset + sizeof(nlmsghdr) <= size) {
      nlmsghdr header;
      std::memcpy(&header, buffer + offset, sizeof header);
      // A length of zero would keep offset in place and the loop would never end. The loop
      // condition keeps offset within size, so the subtraction cannot wrap.
      if (header.nlmsg_len < sizeof header || header.nlmsg_len > size - offset) break;
      if (header.nlmsg_type == RTM_NEWADDR || header.nlmsg_type == RTM_DELADDR) changed = true;
      // Notices start on 4-byte bounds: a length of 61 moves offset by 64.
      offset += NLMSG_ALIGN(header.nlmsg_len);
    }
  }
  if (changed) owner().onNetworkAddressChange();
  return changed;
}

int PlatformNetworkDetector::countIPv4Addresses() {
  std::vector<std::string> list;
  if (!m_source->addresses(AF_INET, list)) return 0;
  int count = 0;
  for (const std::string& entry : list) count += entry != kPlaceholderIPv4;
  return count;
}

bool PlatformNetworkDetector::isLocalAddress(const PlatformSocketAddress* address) {
  if (!address) return true;
  // Compared as parsed addresses, so that two spellings of one IPv6
  // address are one.
  IpAddress wanted;
  if (!wanted.fromSocketAddress(*address)) return false;
  const int family = wanted.kind == IpAddress::kIPv6 ? AF_INET6 : AF_INET;
  std::vector<std::string> list;
  if (!m_source->addresses(family, list)) return false;
  for (const std::string& entry : list) {
    IpAddress listed;
    // The port plays no part, and a listed text that does not parse is passed over.
    if (listed.fromText(entry.c_str(), IpAddress::kUnbracketed) && listed == wanted) return true;
  }
  return false;
}

bool getLocalAddresses(InterfaceAddressSource& source, PlatformPrimitiveSocketUDP& socket, int family,
                       std::vector<PlatformSocketAddress>& records) {
  records.clear();
  if (!socket.isOpen()) return false;
  const int port = socket.localPort();
  std::vector<std::string> entries;
  std::vector<std::string> list;
  // A family whose list cannot be read adds nothing; the call goes on with the entries of the
  // other one.
  if ((family == kFamilyIPv4 || family == 0) && source.addresses(AF_INET, list)) {
    entries.insert(entries.end(), list.begin(), list.end());
  }
  if ((family == kFamilyIPv6 || family == 0) && source.addresses(AF_INET6, list)) {
    entries.insert(entries.end(), list.begin(), list.end());
  }
  if (entries.empty()) return false;
  records.resize(entries.size());
  size_t next = 0;
  for (const std::string& entry : entries) {
    addrinfo* result = nullptr;
    // next moves only when an entry resolves, so filled records come first: if the second of three
    // fails, records 0 and 1 are filled and 2 stays empty. AI_NUMERICHOST asks for numeric text
    // only, with no name lookup.
    if (resolveAddresses(entry.c_str(), port, AI_NUMERICHOST, &result, false) == 0 && result &&
        result->ai_addr) {
      records[next++].setFromSockaddr(result->ai_addr, static_cast<uint32_t>(result->ai_addrlen));
    }
    if (result) freeaddrinfo(result);
  }
  return true;
}

}  // namespace net
