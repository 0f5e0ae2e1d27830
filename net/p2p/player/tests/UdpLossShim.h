// A UDP relay on 127.0.0.1 between a publisher's socket and whoever
// writes to the relay first (the player), dropping a seeded share of the
// datagrams both ways: the loss that the two-player tests play through.
#pragma once

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <random>
#include <thread>

namespace net {

// Passes datagrams between the player (whoever writes to it first) and the
// publisher, dropping a seeded share of them.
class LossShim {
 public:
  LossShim(uint16_t publisherPort, double loss) : m_loss(loss), m_random(282) {
    m_fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_fd, reinterpret_cast<sockaddr*>(&any), sizeof any);
    socklen_t length = sizeof m_address;
    getsockname(m_fd, reinterpret_cast<sockaddr*>(&m_address), &length);
    m_publisher = any;
    m_publisher.sin_port = htons(publisherPort);
    m_thread = std::thread([this] { pass(); });
  }
  ~LossShim() {
    m_stop = true;
    m_thread.join();
    close(m_fd);
  }
  uint16_t port() const { return ntohs(m_address.sin_port); }
  int dropped() const { return m_dropped.load(); }

 private:
  void pass() {
    sockaddr_in player{};
    bool havePlayer = false;
    while (!m_stop) {
      pollfd entry{m_fd, POLLIN, 0};
      if (poll(&entry, 1, 20) <= 0) continue;
      uint8_t buffer[8192];
      sockaddr_in from{};
      socklen_t length = sizeof from;
      const ssize_t n = recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &length);
      if (n < 0) continue;
      const bool fromPublisher = from.sin_port == m_publisher.sin_port;
      if (!fromPublisher) {
        player = from;
        havePlayer = true;
      }
      if (std::uniform_real_distribution<double>(0, 1)(m_random) < m_loss) {
        ++m_dropped;
        continue;
      }
      const sockaddr_in& to = fromPublisher ? player : m_publisher;
      if (fromPublisher && !havePlayer) continue;
      sendto(m_fd, buffer, size_t(n), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
  }

  double m_loss;
  std::mt19937 m_random;
  int m_fd;
  sockaddr_in m_address{};
  sockaddr_in m_publisher{};
  std::atomic<bool> m_stop{false};
  std::atomic<int> m_dropped{0};
  std::thread m_thread;
};

}  // namespace net
