// The platform's listening TCP socket under a script ServerSocket: bind
// to the first entry of an address list, listen, a blocking accept for a
// worker thread, and the shutdown that makes a blocked accept return.
//
// Invariant: at most one descriptor is open (-1 while none is); close is
// called only after the accept loop has ended (its owner shuts the socket
// down and joins the thread first), so the number is never reused under a
// waiting accept.
#pragma once

#include <netdb.h>

#include <atomic>
#include <string>

namespace net {

class PlatformServerSocket {
 public:
  static constexpr int kDefaultBacklog = 128;

  PlatformServerSocket() = default;
  virtual ~PlatformServerSocket();
  PlatformServerSocket(const PlatformServerSocket&) = delete;
  PlatformServerSocket& operator=(const PlatformServerSocket&) = delete;

  // Closes the socket from the platform side through its owner.
  virtual void closeOwner() = 0;

  // Binds the first entry only (an IPv6 socket is IPv6-only; the socket
  // stays blocking); false when a descriptor is open or there is no entry.
  bool bind(const addrinfo* first);
  // A backlog below 1 listens with kDefaultBacklog.
  bool listen(int backlog);
  // The accepted descriptor (closed on exec), or -1; blocks until a peer
  // connects or the socket is shut down.
  int accept();
  // Makes a blocked (and every later) accept return -1.
  void shutdownListening();
  bool close();

  bool getLocalAddress(std::string& text) const;
  int getLocalPort() const;
  int descriptor() const { return m_descriptor.load(); }

 private:
  std::atomic<int> m_descriptor{-1};  // read by the accept thread
};

}  // namespace net
