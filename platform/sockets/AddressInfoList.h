// The owner of one result list of the system resolver, and the numeric
// resolution that the datagram and server sockets bind, connect and send
// through.
//
// Invariant: the list is either empty (first() null) or the whole chain one
// getaddrinfo call returned, freed exactly once: by the next resolution,
// by clear, or by the destructor.
#pragma once

#include <netdb.h>

#include <string>

namespace net {

class AddressInfoList {
 public:
  AddressInfoList() = default;
  ~AddressInfoList() { clear(); }
  AddressInfoList(const AddressInfoList&) = delete;
  AddressInfoList& operator=(const AddressInfoList&) = delete;

  const addrinfo* first() const { return m_first; }
  bool empty() const { return m_first == nullptr; }
  void clear();

 private:
  friend const addrinfo* resolveAddressList(AddressInfoList&, const char*, int, int, int, int, int);
  addrinfo* m_first = nullptr;
};

// Frees what the list held, then resolves host and port (the port as
// decimal service text) with the flags plus AI_PASSIVE and the given
// family, socket type and protocol. The first entry, or null with the list
// empty when the resolver fails.
const addrinfo* resolveAddressList(AddressInfoList& list, const char* host, int port, int flags, int family,
                                   int socketType, int protocol);

// Whether text is made only of '0', '.' and ':' (an unspecified address
// such as "0.0.0.0" or "::"); the empty text is not.
bool isUnspecifiedAddressText(const std::string& text);

}  // namespace net
