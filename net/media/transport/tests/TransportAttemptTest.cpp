// The connect job's attempts against the loopback interface on the fixed
// ports (1935, 443, 80). The binary runs in a network namespace of its own
// when it can make one (as root), so nothing else listens there and it may
// listen on those ports itself; without one it uses the machine's loopback
// interface and skips only when something else listens on a fixed port.
// The socket is real; a recorder notes each attempt, and the tunnel and
// proxy paths note their calls. In the namespace only, the network-change
// rules against the system's detector: addresses set and cleared on a tun
// interface reach it as netlink notices.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/if_tun.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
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
#include "platform/sockets/NetworkDetector.h"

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

// A listener on a fixed port (of the loopback address unless another is
// given) for the test's duration.
class Listener {
 public:
  explicit Listener(int port, const char* host = "127.0.0.1") {
    m_fd = socket(AF_INET, SOCK_STREAM, 0);
    const int on = 1;
    setsockopt(m_fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address = loopback(port);
    inet_pton(AF_INET, host, &address.sin_addr);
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

// A tun interface of the namespace, up while the object lives, whose IPv4
// addresses are set and cleared by ioctl (an alias label per further
// address); each change is an address notice on netlink.
class TunInterface {
 public:
  explicit TunInterface(const char* name) {
    m_tun = open("/dev/net/tun", O_RDWR | O_CLOEXEC);
    m_control = socket(AF_INET, SOCK_DGRAM, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
    request.ifr_flags = IFF_TUN | IFF_NO_PI;
    if (m_tun < 0 || m_control < 0 || ioctl(m_tun, TUNSETIFF, &request) != 0) return;
    if (ioctl(m_control, SIOCGIFFLAGS, &request) != 0) return;
    request.ifr_flags = short(request.ifr_flags | IFF_UP | IFF_RUNNING);
    m_made = ioctl(m_control, SIOCSIFFLAGS, &request) == 0;
  }
  ~TunInterface() {
    if (m_control >= 0) ::close(m_control);
    if (m_tun >= 0) ::close(m_tun);
  }
  bool made() const { return m_made; }
  // label: the interface's name, or it with ":N"; 0.0.0.0 clears.
  bool setAddress(const std::string& label, const char* text) {
    ifreq request{};
    std::strncpy(request.ifr_name, label.c_str(), IFNAMSIZ - 1);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    inet_pton(AF_INET, text, &address.sin_addr);
    std::memcpy(&request.ifr_addr, &address, sizeof address);
    return ioctl(m_control, SIOCSIFADDR, &request) == 0;
  }

 private:
  int m_tun = -1;
  int m_control = -1;
  bool m_made = false;
};

// The player's side of the detector as far as the transports go: every
// notice goes to each transport with the detector.
struct TransportsListener : NetworkChangeListener {
  void onNetworkAddressChange() override {
    ++notices;
    for (NetConnectionTransport* transport : transports) transport->onNetworkChange(*detector);
  }
  std::vector<NetConnectionTransport*> transports;
  NetworkDetector* detector = nullptr;
  int notices = 0;
};

// Serves the detector once its socket is readable; whether a notice came
// within the wait.
bool serveANotice(PlatformNetworkDetector& detector) {
  pollfd entry{detector.fd(), POLLIN, 0};
  return poll(&entry, 1, 5000) == 1 && detector.service();
}

// One transport over the routable address of the tun interface, one over
// the loopback interface: adding and removing another address only reports
// the change to both; removing the first transport's own address closes it
// (reason 1), and the loopback one is kept throughout.
TEST(NetworkChangeInANamespaceTest, AddressNoticesReachTheDetectorAndTheTransports) {
  if (!g_isolated)
    GTEST_SKIP() << "no network namespace could be made: addresses are never changed outside one";
  TunInterface tun("plumo0");
  if (!tun.made()) GTEST_SKIP() << "no tun interface (/dev/net/tun) in the namespace";
  ASSERT_TRUE(tun.setAddress("plumo0", "192.0.2.7"));
  Listener routable(1935, "192.0.2.7");
  Listener local(1935);
  ASSERT_TRUE(routable.listening() && local.listening());

  TransportsListener listener;
  PlatformNetworkDetector detector(listener);
  listener.detector = &detector;
  ASSERT_EQ(detector.start(), 0);
  struct Connected {
    FakeConnection connection;
    std::unique_ptr<NetConnectionTransport> transport;
  } connected[2];
  const char* hosts[] = {"192.0.2.7", "127.0.0.1"};
  for (int i = 0; i < 2; ++i) {
    auto record = std::make_shared<SocketRecord>();
    record->useNetwork = true;
    TransportEnvironment environment;
    environment.socket = std::make_unique<RecordingSocket>(record);
    connected[i].transport =
        std::make_unique<NetConnectionTransport>(&connected[i].connection, std::move(environment));
    NetConnectionTransport& transport = *connected[i].transport;
    connected[i].connection.channel.setTransport(&transport);
    transport.setConnectCommands(nullptr, new TCMessage(0));
    ASSERT_TRUE(transport.open(hosts[i], 1935, NetConnectionTransport::kKindRtmp, {}));
    ASSERT_TRUE(base::test::waitUntil([&] { return transport.receiveThreadRunning(); }));
    listener.transports.push_back(&transport);
  }
  NetConnectionTransport& overTun = *connected[0].transport;
  NetConnectionTransport& overLoopback = *connected[1].transport;

  struct Step {
    const char* name;
    std::string label;
    const char* address;
    bool tunTransportOpen;
  } steps[] = {
      {"another address added", "plumo0:1", "192.0.2.8", true},
      {"that address removed", "plumo0:1", "0.0.0.0", true},
      {"the connection's address removed", "plumo0", "0.0.0.0", false},
  };
  Lines posted;  // each transport's, the same
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(tun.setAddress(step.label, step.address));
    const int before = listener.notices;
    ASSERT_TRUE(serveANotice(detector));
    EXPECT_EQ(listener.notices, before + 1);
    posted.push_back("NetConnection.Connect.NetworkChange");
    for (Connected& each : connected) EXPECT_EQ(each.connection.postedSoFar(), posted);
    EXPECT_EQ(overTun.isTransportOpen(), step.tunTransportOpen);
    EXPECT_TRUE(overLoopback.isTransportOpen());
  }
  EXPECT_EQ(overTun.closedReason(), 1);
  for (Connected& each : connected) {
    each.transport->close(1);
    ASSERT_TRUE(base::test::waitUntil([&] { return each.transport->threadsStopped(); }));
  }
}

}  // namespace
}  // namespace net
