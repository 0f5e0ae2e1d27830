// The resolver's result list and the numeric resolution of the socket
// natives (see AddressInfoList.h).
#include "platform/sockets/AddressInfoList.h"

namespace net {

void AddressInfoList::clear() {
  // An empty list returns early, so the destructor can follow an explicit clear.
  if (!m_first) return;
  freeaddrinfo(m_first);
  m_first = nullptr;
}

const addrinfo* resolveAddressList(AddressInfoList& list, const char* host, int port, int flags, int family,
                                   int socketType, int protocol) {
  // Clearing first leaves the list empty if the lookup fails, and entries from an earlier
  // resolution dangle from here on.
  list.clear();
  const std::string service = std::to_string(port);
  addrinfo hints{};
  // AI_PASSIVE matters only for a null host, which then resolves to the wildcard address.
  hints.ai_flags = flags | AI_PASSIVE;
  hints.ai_family = family;
  hints.ai_socktype = socketType;
  hints.ai_protocol = protocol;
  addrinfo* result = nullptr;
  if (getaddrinfo(host, service.c_str(), &hints, &result) != 0) return nullptr;
  list.m_first = result;
  return result;
}

bool isUnspecifiedAddressText(const std::string& text) {
  if (text.empty()) return false;
  return text.find_first_not_of("0.:") == std::string::npos;
}

}  // namespace net
