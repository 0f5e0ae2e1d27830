// A UDP relay on 127.0.0.1 between a publisher's socket and whoever
// writes to the relay first (the player), dropping a seeded share of the
// datagrams both ways: the loss that the two-player tests play through.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace net {

// How long a wait on a session opened through a shim of this loss may take:
// the time by which the handshake's retries leave a chance below 1e-4 that
// no session opened, but never less than the wait's own bound at no loss.
// A session opens once a hello round and, after it, a keying round have
// each got both their datagrams through (request and answer: 0.8 * 0.8 =
// 0.64 a round at 20 % loss). Both are sent again 1.5, 3, 4.5 ... s apart
// (at 0, 1.5, 4.5, 9, 15, 22.5, 31.5, 42, 54, 67.5, 82.5 s) and the opening
// gives up at 95 s. At 5 % loss the chance is 3.4e-5 by 15 s; at 20 % loss
// it is 1.3e-4 by 67.5 s and 9.4e-5 by 69 s (the hello at 1.5 s and the
// keying 67.5 s after it, or a later pair), so that row waits 75 s: 69 s and
// 6 s for the first messages on the session and a loaded machine.
inline std::chrono::milliseconds sessionOpenWait(double loss, std::chrono::milliseconds lossless) {
  constexpr double kGiveUp = 95, kSlack = 6;
  std::vector<double> sends;
  for (double at = 0, gap = 1.5; at < kGiveUp; at += gap, gap += 1.5) sends.push_back(at);
  const double round = (1 - loss) * (1 - loss);
  // The chance that the session is open by t: the first hello round through
  // is the i-th, the first keying round through after it the j-th.
  const auto openBy = [&](double t) {
    double open = 0, helloMissed = 1;
    for (double hello : sends) {
      double keyingMissed = 1;
      for (double keying : sends) {
        if (hello + keying > t) break;
        open += helloMissed * round * keyingMissed * round;
        keyingMissed *= 1 - round;
      }
      helloMissed *= 1 - round;
    }
    return open;
  };
  double bound = kGiveUp;
  for (double hello : sends)
    for (double keying : sends)
      if (hello + keying < bound && 1 - openBy(hello + keying) < 1e-4) bound = hello + keying;
  const auto wait = std::chrono::milliseconds(int64_t(std::min(bound + kSlack, kGiveUp) * 1000));
  return std::max(wait, lossless);
}

// The numbered messages of a group stream through a shim: the sender sends
// 0, 1, 2 ... and goes on past count - 1 until one at or past it arrives.
// Pushed and fetched fragments are never sent again, so a fragment whose
// push and every fetch within its window were dropped is skipped when the
// window moves on, and any one message may be the one missing.

// "arrived:" and the numbers, for a failure's message.
inline std::string numbersText(const std::vector<int>& numbers) {
  std::string text = "arrived:";
  for (int n : numbers) text += " " + std::to_string(n);
  return text;
}

// Whether a message at or past count - 1 has arrived.
inline bool reachedLast(const std::vector<int>& numbers, int count) {
  return std::any_of(numbers.begin(), numbers.end(), [count](int n) { return n >= count - 1; });
}

// Whether the numbers arrived as the stream promises. A fragment is lost
// for good only when its push and every fetch its 8 s window leaves room
// for (about six: the first after 2.5 s, then one a second as each goes
// unanswered) were dropped, a fetch needing its request and its answer
// through: 0.05 x 0.0975^6 = 4e-8 a fragment at 5 % loss, but
// 0.2 x 0.36^6 = 4e-4 at 20 %, 2.6 % for one of 60. So up to 5 % every
// number 0 .. count - 1 arrives in order first; above it, only increasing
// numbers up to the last.
inline ::testing::AssertionResult arrivedAsPromised(const std::vector<int>& numbers, int count, double loss) {
  bool kept = reachedLast(numbers, count);
  if (loss <= 0.05) {
    kept = kept && numbers.size() >= static_cast<size_t>(count);
    for (int n = 0; n < count && kept; ++n) kept = numbers[static_cast<size_t>(n)] == n;
  } else {
    kept = kept &&
           std::adjacent_find(numbers.begin(), numbers.end(), std::greater_equal<int>()) == numbers.end();
  }
  if (kept) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << numbersText(numbers);
}

// Whether a receiver of a stream through a shim of this loss is sure to
// fetch, once the stream has run long enough: of 60 fragments sent 20 ms
// or a frame apart, none is dropped with a chance of 0.8^60 = 1.5e-6 at
// 20 % loss (but 0.95^60 = 4.6 % at 5 %), and a dropped one is fetched
// once its fetch period has passed, each try getting through at 0.64.
inline bool fetchesAreCertain(double loss) { return loss >= 0.2; }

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
