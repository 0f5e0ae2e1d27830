// The socket address record, the resolver call and the descriptor helpers
// that every socket of the player goes through.
//
// Invariant: `storage` holds exactly `length` meaningful bytes of a system
// socket address (the rest zero) and `valid` is set only by a store that
// fitted; nothing here reads past `length` or past the record.
#pragma once

#include <netdb.h>
#include <sys/socket.h>

#include <cstdint>
#include <string>

namespace net {

// Address families as the records carry them.
constexpr int kFamilyIPv4 = AF_INET;
constexpr int kFamilyIPv6 = AF_INET6;

class CoreSocketAddress {
 public:
  virtual ~CoreSocketAddress() = default;
  virtual std::string toText() const = 0;
  virtual bool isValid() const = 0;
};

class PlatformSocketAddress : public CoreSocketAddress {
 public:
  static constexpr uint32_t kStorageSize = 28;  // an IPv6 socket address

  PlatformSocketAddress() = default;
  PlatformSocketAddress(const PlatformSocketAddress&) = default;
  PlatformSocketAddress& operator=(const PlatformSocketAddress&) = default;

  // Clears the record, then stores the bytes when they fit (valid stays as
  // it was when they do not).
  void setFromSockaddr(const void* bytes, uint32_t length);
  // The wildcard address of the family (IPv4 or IPv6); any other family
  // leaves the record cleared and invalid.
  void setAnyAddress(int family);
  // On a valid IPv4 or IPv6 record, the port in network byte order.
  void setPort(uint16_t port);
  static PlatformSocketAddress withPort(const PlatformSocketAddress& source, uint16_t port);
  // Both invalid, or both valid with the same family, port and address.
  static bool equals(const PlatformSocketAddress& a, const PlatformSocketAddress& b);
  // As equals, ignoring the ports.
  static bool sameHost(const PlatformSocketAddress& a, const PlatformSocketAddress& b);

  std::string toText() const override { return std::string(); }
  bool isValid() const override { return m_valid; }

  int family() const;     // 0 when invalid
  uint16_t port() const;  // host order; 0 unless IPv4 or IPv6
  const sockaddr* sockaddrPointer() const { return reinterpret_cast<const sockaddr*>(m_storage); }
  uint32_t length() const { return m_length; }

 private:
  void clear();

  bool m_valid = false;
  alignas(8) uint8_t m_storage[kStorageSize] = {};
  uint32_t m_length = 0;
};

// The resolver's non-recoverable failure code, answered without asking.
constexpr int kResolveFailure = EAI_FAIL;

// Asks the system resolver for stream (TCP) or datagram (UDP) addresses of
// hostText; a "[...]" text is an IPv6 literal passed without its brackets.
// The resolver's code (0 on success); the caller frees *out with
// freeaddrinfo.
int resolveAddresses(const char* hostText, int port, int flags, addrinfo** out, bool stream);

// A descriptor of the family (0: IPv4), closed on exec; -1 on failure. Its
// sends must pass MSG_NOSIGNAL (the wrappers' all do).
int createSocket(int family, int type, int protocol);

// The text form and host-order port of an IPv4 or IPv6 socket address
// (other families: empty text, port 0).
bool addressToText(const sockaddr* address, socklen_t length, std::string& text, int& port, int& family);
// The same of the local or the peer name of a descriptor; empty text and
// port 0 when fd is -1 or the query fails.
void localNameText(int fd, std::string& text, int& port);
void peerNameText(int fd, std::string& text, int& port);

}  // namespace net
