// Test helper: coturn on a free port of 127.0.0.1, with no authentication,
// loopback peers allowed and no permission checks (the relay client sends
// no CreatePermission) and one relay thread, its log (sessions and
// requests) and database in a temporary folder, kept after the run; the
// relay tests of the transport and of the player's interface start it.
#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "net/media/rtmp/tests/ForegroundServer.h"

namespace RTMFP::test {

class CoturnServer {
 public:
  // Starts the server and waits until its port is taken; false when it
  // could not be started or never came up. Started again after stop, it
  // takes the same port, so its clients find it where they left it. The
  // extra arguments go to the server as they are.
  bool start(const std::vector<std::string>& extra = {}) {
    if (m_port == 0) m_port = freePort();
    const std::string dir =
        ::testing::TempDir() + "coturn_" + std::to_string(getpid()) + "_" + std::to_string(m_port);
    mkdir(dir.c_str(), 0700);
    // An empty configuration of its own: the system's file sends the log to
    // syslog, so the test's log file would stay empty.
    FILE* config = fopen((dir + "/turn.conf").c_str(), "w");
    if (!config) return false;
    fclose(config);
    // One relay thread: with one per core, each thread listens on its own
    // socket of the shared port and the kernel may steer a client's later
    // datagrams to another thread than the one holding its allocation,
    // which drops them as coming from a client without one.
    std::vector<std::string> arguments = {"/usr/bin/turnserver",
                                          "-c",
                                          dir + "/turn.conf",
                                          "--relay-threads=1",
                                          "--no-auth",
                                          "--listening-ip=127.0.0.1",
                                          "--allow-loopback-peers",
                                          "--server-relay",
                                          "--relay-ip=127.0.0.1",
                                          "--listening-port=" + std::to_string(m_port),
                                          "--no-tcp",
                                          "--no-tls",
                                          "--no-dtls",
                                          "--no-cli",
                                          "--verbose",
                                          "--simple-log",
                                          "--log-file=" + dir + "/turn.log",
                                          "--pidfile=" + dir + "/turn.pid",
                                          "--db=" + dir + "/turndb"};
    // No TCP listener: the free port is only checked for UDP, and coturn
    // retries a taken TCP port for ever before it serves UDP clients.
    // Relay ports above the kernel's ephemeral range: the listening ports of
    // servers started beside this one come from that range, and a relay
    // socket on one of them takes in (and, with no permission checks,
    // relays) the other server's client requests.
    const unsigned ephemeralTop = ephemeralPortTop();
    if (ephemeralTop != 0 && ephemeralTop < 65535 - kRelayPortsNeeded) {
      arguments.push_back("--min-port=" + std::to_string(ephemeralTop + 1));
      arguments.push_back("--max-port=65535");
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    if (!m_server.start(arguments)) return false;
    return m_server.waitUntilReady([this] { return !canBind(m_port); });
  }
  void stop() { m_server.stop(); }
  uint16_t port() const { return m_port; }

 private:
  static constexpr unsigned kRelayPortsNeeded = 64;

  // The upper end of the kernel's ephemeral port range; 0 when unknown.
  static unsigned ephemeralPortTop() {
    FILE* range = fopen("/proc/sys/net/ipv4/ip_local_port_range", "r");
    if (!range) return 0;
    unsigned low = 0;
    unsigned high = 0;
    const bool read = fscanf(range, "%u %u", &low, &high) == 2;
    fclose(range);
    return read ? high : 0;
  }
  static sockaddr_in loopback(uint16_t port) {
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(port);
    return at;
  }
  static bool canBind(uint16_t port) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = loopback(port);
    const bool bound = bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    ::close(fd);
    return bound;
  }
  static uint16_t freePort() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in at = loopback(0);
    socklen_t length = sizeof at;
    bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at);
    getsockname(fd, reinterpret_cast<sockaddr*>(&at), &length);
    ::close(fd);
    return ntohs(at.sin_port);
  }

  net::rtmptest::ForegroundServer m_server;
  uint16_t m_port = 0;
};

}  // namespace RTMFP::test
