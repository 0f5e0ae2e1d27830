// Bytes per second received through PlatformSocket::poll (one receive of at
// most 64 KiB per poll, as the player's timers pace it, here polled back to
// back) against a blocking recv loop with a 64 KiB buffer on the same
// loopback connection, which a writer thread of this process keeps full.
// The end of the run prints the time ratio (above 1: poll is slower).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

#include "bench/RatioReporter.h"
#include "gc/heap/GCHeap.h"
#include "net/sockets/PlatformSocket.h"

namespace {

constexpr size_t kBytesPerIteration = size_t(16) << 20;

class QuietHost : public player::ASyncHost {
 public:
  void wakeMainThreadForMessages(player::NetworkASync*) override {}
};

class BenchSocketHost : public net::SocketHost {
 public:
  int32_t timerMilliseconds() override { return 1000; }
  int32_t effectiveMovieVersion() override { return 10; }
  bool isPlayerBusy() override { return false; }
};

class CountingSocket : public net::PlatformSocket {
 public:
  using PlatformSocket::PlatformSocket;
  void onData(bool, const uint8_t*, int length) override { received += size_t(length > 0 ? length : 0); }
  size_t received = 0;
};

// One loopback connection: a listener on 127.0.0.1, the socket under test
// connected to it, and a writer thread streaming into the accepted end.
class Connection {
 public:
  Connection() {
    gc::HeapConfig config;
    gc::heapConfigDefaults(config);
    if (!gc::heapCreate(config)) std::abort();
    m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(m_listener, 1);
    socklen_t length = sizeof address;
    getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    client = new CountingSocket(manager, nullptr, host);
    client->connect("127.0.0.1", ntohs(address.sin_port));
    m_peer = accept(m_listener, nullptr, nullptr);
    while (client->state() != net::kSocketConnected) net::pollSockets(manager);
    m_writer = std::thread([this] {
      std::vector<uint8_t> block(65536, 0x42);
      while (!m_stop.load()) {
        if (send(m_peer, block.data(), block.size(), MSG_NOSIGNAL) < 0) break;
      }
    });
  }
  ~Connection() {
    m_stop = true;
    client->setConnectionState(net::kSocketClosed, 1);
    m_writer.join();
    close(m_peer);
    close(m_listener);
    manager.reapClosedTargets(nullptr);
    gc::heapDestroy();
  }

  QuietHost queueHost;
  player::ASyncManager manager{queueHost};
  BenchSocketHost host;
  CountingSocket* client = nullptr;

 private:
  int m_listener = -1;
  int m_peer = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_writer;
};

Connection& connection() {
  static Connection shared;
  return shared;
}

void BM_PollReceive(benchmark::State& state) {
  Connection& c = connection();
  for (auto _ : state) {
    const size_t goal = c.client->received + kBytesPerIteration;
    while (c.client->received < goal) net::pollSockets(c.manager);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytesPerIteration));
}

void BM_BlockingRecv(benchmark::State& state) {
  Connection& c = connection();
  const int fd = c.client->tcp().fd();
  const int flags = fcntl(fd, F_GETFL);
  fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  std::vector<uint8_t> buffer(net::PlatformSocket::kReceiveBytes);
  for (auto _ : state) {
    size_t got = 0;
    while (got < kBytesPerIteration) {
      const ssize_t count = recv(fd, buffer.data(), buffer.size(), 0);
      if (count <= 0) break;
      got += size_t(count);
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  fcntl(fd, F_SETFL, flags);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kBytesPerIteration));
}

BENCHMARK(BM_PollReceive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockingRecv)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  bench::RatioReporter reporter("Socket poll receive time over blocking recv time:",
                                {{"BM_PollReceive", "BM_BlockingRecv"}});
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatios();
  benchmark::Shutdown();
  return 0;
}
