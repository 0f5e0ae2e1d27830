// Thin wrappers over the system's TCP and UDP sockets: the only way the
// player's networking reaches the operating system.
//
// Invariants: `fd` is -1 exactly when the wrapper holds no descriptor; the
// TCP wrapper's close is serialised by its lock, and a close that arrives
// while another thread is inside connect only shuts the connection down:
// the descriptor is closed when that connect returns, so its number is never
// reused under the connecting thread.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "platform/sockets/PlatformSocketAddress.h"

namespace net {

// How the TCP wrapper looks up a host name that is neither "localhost" nor a
// dotted address. A test injects one that stalls or fails.
class HostResolver {
 public:
  virtual ~HostResolver() = default;
  // The first IPv4 address of the name; false when the name is unknown.
  virtual bool lookUpIPv4(const char* hostText, in_addr& address) = 0;
};

// The system resolver (getaddrinfo, which is safe on any thread).
class SystemHostResolver : public HostResolver {
 public:
  bool lookUpIPv4(const char* hostText, in_addr& address) override;
};

class CorePrimitiveSocketTCP {
 public:
  virtual ~CorePrimitiveSocketTCP() = default;
  virtual bool isOpen() const = 0;
  virtual bool connect(const char* hostText, int port, bool keepDelay) = 0;
  virtual bool close() = 0;
  virtual int receive(void* buffer, size_t size) = 0;
  virtual int send(const void* bytes, size_t length) = 0;
};

class PlatformPrimitiveSocketTCP : public CorePrimitiveSocketTCP {
 public:
  // A null resolver is the system's.
  explicit PlatformPrimitiveSocketTCP(HostResolver* resolver = nullptr);
  ~PlatformPrimitiveSocketTCP() override;
  PlatformPrimitiveSocketTCP(const PlatformPrimitiveSocketTCP&) = delete;
  PlatformPrimitiveSocketTCP& operator=(const PlatformPrimitiveSocketTCP&) = delete;

  bool isOpen() const override { return m_fd.load() != -1 && !m_closeDeferred.load(); }
  // A blocking connect by name: "localhost" and the empty text are
  // 127.0.0.1 without the resolver, a dotted address is used as it is.
  bool connect(const char* hostText, int port, bool keepDelay) override;
  // A blocking connect to the IPv4 address of the record.
  bool connectAddress(const PlatformSocketAddress& address);
  void adoptDescriptor(int fd);
  bool close() override;
  // One recv: the count, or -1 on error; the peer's close is -1 while the
  // wrapper is blocking and 0 after setNonBlocking.
  int receive(void* buffer, size_t size) override;
  int send(const void* bytes, size_t length) override;
  bool setNonBlocking();
  // 1 readable (data or end of stream), 0 not, -1 when the poll failed.
  int pollReadable();
  // The pending socket error, or -1 when it cannot be read.
  int pendingError();

  void localAddressText(std::string& text, int& port);
  void remoteAddressText(std::string& text, int& port);
  int localPort();
  int remotePort();

  // Set by an owner that closes the wrapper from another thread than the
  // one in connect; connect gives up at its next step.
  void setClosing(bool closing) { m_closing = closing; }
  bool closing() const { return m_closing; }
  int fd() const { return m_fd.load(); }
  bool blocking() const { return m_blocking; }
  const PlatformSocketAddress& remoteAddress() const { return m_remoteAddress; }
  const PlatformSocketAddress& localAddress() const { return m_localAddress; }

 private:
  // Steps 1, 5 and 7 of both connects; `address` is an IPv4 socket address.
  bool connectTo(const sockaddr_in& address, bool byName, bool keepDelay);
  // Creates the descriptor when there is none and marks the connect begun;
  // false when that fails or a close is under way.
  bool beginConnect();
  // Ends the connect; closes the descriptor when a close came meanwhile.
  // False in that case.
  bool endConnect();
  bool closeLocked();

  HostResolver* m_resolver;
  std::atomic<bool> m_closing{false};
  std::atomic<int> m_fd{-1};
  bool m_blocking = true;
  PlatformSocketAddress m_remoteAddress;
  PlatformSocketAddress m_localAddress;
  std::mutex m_lock;
  bool m_inConnect = false;                  // under m_lock
  std::atomic<bool> m_closeDeferred{false};  // a close waits for connect to return
};

class CorePrimitiveSocketUDP {
 public:
  virtual ~CorePrimitiveSocketUDP() = default;
  virtual bool isOpen() const = 0;
  virtual bool close() = 0;
  virtual int receiveFrom(void* buffer, size_t size, PlatformSocketAddress& address) = 0;
  virtual int sendTo(const void* bytes, size_t length, const PlatformSocketAddress& address) = 0;
  virtual int broadcast(const void* bytes, size_t length, int port) = 0;
  virtual bool open(int /*family*/) { return false; }
  virtual bool bind(const PlatformSocketAddress& /*address*/) { return false; }
  virtual bool setReuseAddress(bool /*on*/) { return false; }
  virtual bool setMulticastMembership(bool /*join*/, const PlatformSocketAddress& /*group*/) { return false; }
  virtual int localPort() { return 0; }
};

class PlatformPrimitiveSocketUDP : public CorePrimitiveSocketUDP {
 public:
  // The receive buffer `open` asks for.
  static constexpr int kReceiveBufferBytes = 262144;

  PlatformPrimitiveSocketUDP() = default;
  ~PlatformPrimitiveSocketUDP() override { close(); }
  PlatformPrimitiveSocketUDP(const PlatformPrimitiveSocketUDP&) = delete;
  PlatformPrimitiveSocketUDP& operator=(const PlatformPrimitiveSocketUDP&) = delete;

  bool isOpen() const override { return m_fd != -1; }
  bool close() override;
  int receiveFrom(void* buffer, size_t size, PlatformSocketAddress& address) override;
  // Always with the broadcast permission off.
  int sendTo(const void* bytes, size_t length, const PlatformSocketAddress& address) override;
  // Once, to 255.255.255.255 at port, from a fresh socket; 0 on a wrapper
  // that holds a descriptor already.
  int broadcast(const void* bytes, size_t length, int port) override;
  bool open(int family) override;
  bool bind(const PlatformSocketAddress& address) override;
  bool setReuseAddress(bool on) override;
  bool setMulticastMembership(bool join, const PlatformSocketAddress& group) override;
  int localPort() override;

  int fd() const { return m_fd; }
  bool blocking() const { return m_blocking; }

 private:
  int m_family = 0;
  int m_fd = -1;
  bool m_blocking = true;
};

}  // namespace net
