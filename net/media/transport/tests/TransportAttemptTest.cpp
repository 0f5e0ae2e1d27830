// The connect job's attempts against the loopback interface on the fixed
// ports (1935, 443, 80). The binary runs in a network namespace of its own
// when it can make one (as root), so nothing else listens there and it may
// listen on those ports itself; without one it uses the machine's loopback
// interface and skips only when something else listens on a fixed port.
// The socket is real; a recorder notes each attempt, and the tunnel and
// proxy paths (not built yet) note their calls.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/WaitFor.h"
#include "net/media/transport/NetConnectionTransport.h"
#include "net/media/transport/tests/TransportFakes.h"

namespace net {
namespace {

using namespace transporttest;
using Lines = std::vector<std::string>;

bool g_isolated = false;

// A network namespace with only its loopback interface, up.
class IsolatedNetwork : public ::testing::Environment {
 public:
  void SetUp() override {
    if (unshare(CLONE_NEWNET) != 0) return;
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    if (fd >= 0 && ioctl(fd, SIOCGIFFLAGS, &request) == 0) {
      request.ifr_flags = short(request.ifr_flags | IFF_UP | IFF_RUNNING);
      g_isolated = ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (fd >= 0) ::close(fd);
  }
};
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new IsolatedNetwork);

sockaddr_in loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(uint16_t(port));
  return address;
}

bool somethingListens(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  const sockaddr_in address = loopback(port);
  const bool connected = connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// A listener on a fixed loopback port for the test's duration.
class Listener {
 public:
  explicit Listener(int port) {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in address = loopback(port);
    m_listening =
        bind(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && listen(m_fd, 4) == 0;
  }
  ~Listener() { ::close(m_fd); }
  bool listening() const { return m_listening; }

 private:
  int m_fd = -1;
  bool m_listening = false;
};

struct Attempt {
  const char* name;
  const char* host;
  int32_t port;
  int32_t kind;
  int32_t proxyType;
  int32_t discoveryZone;
  bool listenOn1935;
  Lines sockets;  // the socket's attempts in order
  Lines paths;    // the tunnel's and proxies' calls in order
  bool connected;
};

class TransportAttemptTest : public ::testing::TestWithParam<Attempt> {
 protected:
  void SetUp() override {
    RecordProperty("isolated", g_isolated ? "yes" : "no");
    if (g_isolated) return;
    for (int port : {1935, 1936, 443, 80})
      if (somethingListens(port))
        GTEST_SKIP() << "no network namespace could be made, and something listens on 127.0.0.1:" << port;
  }
};

TEST_P(TransportAttemptTest, FollowsTheFallbackTable) {
  const Attempt& attempt = GetParam();
  std::unique_ptr<Listener> listener;
  if (attempt.listenOn1935) {
    listener = std::make_unique<Listener>(1935);
    if (!listener->listening()) GTEST_SKIP() << "cannot listen on 127.0.0.1:1935 (not root, no namespace)";
  }
  auto record = std::make_shared<SocketRecord>();
  record->useNetwork = true;
  RecordingPaths paths;
  FakeConnection connection;
  TransportEnvironment environment;
  environment.socket = std::make_unique<RecordingSocket>(record);
  environment.tunnel = &paths;
  environment.proxies = &paths;
  NetConnectionTransport transport(&connection, std::move(environment));
  connection.channel.setTransport(&transport);
  transport.setConnectCommands(nullptr, new TCMessage(0));

  TransportOptions options;
  options.proxyType = attempt.proxyType;
  options.discoveryZone = attempt.discoveryZone;
  ASSERT_TRUE(transport.open(attempt.host, attempt.port, attempt.kind, options));
  if (attempt.connected) {
    ASSERT_TRUE(base::test::waitUntil([&] { return transport.receiveThreadRunning(); }));
    EXPECT_TRUE(transport.isTransportOpen());
    EXPECT_EQ(connection.handoffsStoredSoFar(), 1);
  } else {
    ASSERT_TRUE(base::test::waitUntil([&] { return transport.threadsStopped(); }));
    EXPECT_EQ(transport.closedReason(), 1);
    EXPECT_EQ(connection.handoffsStoredSoFar(), 0);
  }
  EXPECT_EQ(record->attemptsSoFar(), attempt.sockets);
  EXPECT_EQ(paths.callsSoFar(), attempt.paths);
  EXPECT_TRUE(connection.posted.empty());  // no attempt got as far as TLS
}

using T = NetConnectionTransport;

INSTANTIATE_TEST_SUITE_P(
    Attempts, TransportAttemptTest,
    ::testing::Values(
        Attempt{"RtmpWithoutPortNothingListening",
                "127.0.0.1",
                -1,
                T::kKindRtmp,
                0,
                -1,
                false,
                {"tcp 127.0.0.1:1935", "tcp 127.0.0.1:443", "tcp 127.0.0.1:80"},
                {"tunnel 127.0.0.1:80"},
                false},
        Attempt{"RtmpOnPort1936",
                "127.0.0.1",
                1936,
                T::kKindRtmp,
                0,
                -1,
                false,
                {"tcp 127.0.0.1:1936"},
                {},
                false},
        Attempt{"RtmpOnPort1936WithConnect",
                "127.0.0.1",
                1936,
                T::kKindRtmp,
                2,
                -1,
                false,
                {"tcp 127.0.0.1:1936"},
                {"connect 127.0.0.1:1936"},
                false},
        Attempt{"RtmpWithoutPortWithAListener",
                "127.0.0.1",
                -1,
                T::kKindRtmp,
                0,
                -1,
                true,
                {"tcp 127.0.0.1:1935"},
                {},
                true},
        Attempt{"RtmpsWithoutProxyTakesTheTunnel",
                "127.0.0.1",
                -1,
                T::kKindRtmps,
                0,
                -1,
                false,
                {},
                {"tunnel 127.0.0.1:443 tls"},
                false},
        Attempt{"RtmpsWithConnect",
                "127.0.0.1",
                -1,
                T::kKindRtmps,
                2,
                -1,
                false,
                {"tls 127.0.0.1:443"},
                {"connect 127.0.0.1:443 tls"},
                false},
        Attempt{"RtmpsBest",
                "127.0.0.1",
                -1,
                T::kKindRtmps,
                3,
                -1,
                false,
                {"tls 127.0.0.1:443"},
                {"connect 127.0.0.1:443 tls", "tunnel 127.0.0.1:443 tls"},
                false},
        Attempt{"Rtmpt", "127.0.0.1", -1, T::kKindRtmpt, 0, -1, false, {}, {"tunnel 127.0.0.1:80"}, false},
        Attempt{"LocalhostNeverDiscovers",
                "localhost",
                1936,
                T::kKindRtmp,
                0,
                4,
                false,
                {"tcp localhost:1936"},
                {},
                false},
        Attempt{"AnotherHostDiscoversFirst",
                "127.0.0.2",
                1936,
                T::kKindRtmp,
                0,
                4,
                false,
                {"tcp 127.0.0.2:1936"},
                {"discover"},
                false},
        Attempt{"RtmfpIsRefused", "127.0.0.1", -1, T::kKindRtmfp, 0, -1, false, {}, {}, false},
        Attempt{"RemotingNeverConnects", "127.0.0.1", 80, T::kKindRemoting, 0, -1, false, {}, {}, false}),
    [](const ::testing::TestParamInfo<Attempt>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace net
