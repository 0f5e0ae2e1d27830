// A loopback port that refuses connections for as long as the object
// lives, for tests that count on a refusal.
// Invariant: the port is bound for the object's whole life.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace base::test {

// Bound, never listening, on 127.0.0.1 and (where it exists) ::1, so no
// other test's server can take it while a case counts on the refusal.
class RefusedPort {
 public:
  RefusedPort() {
    // The port must be held on both: a name such as "localhost" may reach
    // ::1 first, where another test's server could listen on the same
    // number. A port whose IPv6 twin is taken is let go and another tried.
    for (int attempt = 0; attempt < 20 && m_port == 0; ++attempt) {
      closeBoth();
      m_v4 = socket(AF_INET, SOCK_STREAM, 0);
      sockaddr_in address{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof address;
      if (m_v4 < 0 || bind(m_v4, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
          getsockname(m_v4, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        continue;
      m_v6 = socket(AF_INET6, SOCK_STREAM, 0);
      if (m_v6 >= 0) {
        const int only = 1;
        (void)setsockopt(m_v6, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        sockaddr_in6 local6{};
        local6.sin6_family = AF_INET6;
        local6.sin6_addr = in6addr_loopback;
        local6.sin6_port = address.sin_port;
        // Refused for another reason (no IPv6 loopback here): nothing to hold.
        if (bind(m_v6, reinterpret_cast<sockaddr*>(&local6), sizeof local6) != 0 && errno == EADDRINUSE)
          continue;
      }
      m_port = ntohs(address.sin_port);
    }
  }
  ~RefusedPort() { closeBoth(); }
  RefusedPort(const RefusedPort&) = delete;
  RefusedPort& operator=(const RefusedPort&) = delete;
  int port() const { return m_port; }

 private:
  void closeBoth() {
    if (m_v4 >= 0) ::close(m_v4);
    if (m_v6 >= 0) ::close(m_v6);
    m_v4 = m_v6 = -1;
  }

  int m_v4 = -1, m_v6 = -1, m_port = 0;
};

}  // namespace base::test
