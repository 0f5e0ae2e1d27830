// The detector's counts and local-address test on a given address list,
// the local address records, and, inside a network namespace the test makes
// (as root; skipped otherwise), address notices, broadcast and multicast.
#include "platform/sockets/NetworkDetector.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <poll.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include "platform/sockets/PrimitiveSockets.h"
#include "platform/sockets/tests/TestAddresses.h"

namespace net::test {
namespace {

class ListedAddresses : public InterfaceAddressSource {
 public:
  bool addresses(int family, std::vector<std::string>& out) override {
    if (!readable) return false;
    out = family == AF_INET ? v4 : v6;
    return true;
  }
  std::vector<std::string> v4, v6;
  bool readable = true;
};

class CountingListener : public NetworkChangeListener {
 public:
  void onNetworkAddressChange() override { ++changes; }
  int changes = 0;
};

TEST(NetworkDetectorTest, CountsAndLocalAddresses) {
  ListedAddresses source;
  CountingListener listener;
  PlatformNetworkDetector detector(listener, &source);
  source.v4 = {"10.64.64.64"};
  EXPECT_EQ(detector.countIPv4Addresses(), 0);
  source.v4 = {"10.64.64.64", "192.0.2.7", "198.51.100.1"};
  source.v6 = {"2001:DB8:0:0::5"};
  EXPECT_EQ(detector.countIPv4Addresses(), 2);

  struct Case {
    int family;
    const char* text;
    bool local;
  } cases[] = {
      {AF_INET, "192.0.2.7", true},
      {AF_INET, "192.0.2.8", false},
      {AF_INET6, "2001:db8::5", true},  // another spelling of the listed one
      {AF_INET6, "2001:db8::6", false},
  };
  for (const Case& c : cases) {
    const PlatformSocketAddress address = addressRecord(c.family, c.text);
    EXPECT_EQ(detector.isLocalAddress(&address), c.local) << c.text;
  }
  EXPECT_TRUE(detector.isLocalAddress(nullptr));
  source.readable = false;
  const PlatformSocketAddress listed = ipv4("192.0.2.7");
  EXPECT_FALSE(detector.isLocalAddress(&listed));
  EXPECT_EQ(detector.countIPv4Addresses(), 0);
  EXPECT_FALSE(detector.service());  // not started
}

TEST(NetworkDetectorTest, LocalAddressRecordsCarryTheSocketsPort) {
  ListedAddresses source;
  source.v4 = {"192.0.2.7", "not an address"};
  source.v6 = {"2001:db8::5"};
  PlatformPrimitiveSocketUDP socket;
  std::vector<PlatformSocketAddress> records;
  EXPECT_FALSE(getLocalAddresses(source, socket, 0, records));
  ASSERT_TRUE(socket.open(kFamilyIPv4));
  ASSERT_TRUE(socket.bind(ipv4("127.0.0.1")));
  const int port = socket.localPort();

  ASSERT_TRUE(getLocalAddresses(source, socket, 0, records));
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(PlatformSocketAddress::equals(
      records[0], PlatformSocketAddress::withPort(ipv4("192.0.2.7"), uint16_t(port))));
  EXPECT_TRUE(PlatformSocketAddress::sameHost(records[1], ipv6("2001:db8::5")));
  EXPECT_FALSE(records[2].isValid());  // the entry that did not parse

  ASSERT_TRUE(getLocalAddresses(source, socket, kFamilyIPv6, records));
  EXPECT_EQ(records.size(), 1u);
  EXPECT_FALSE(getLocalAddresses(source, socket, AF_UNIX, records));
  EXPECT_TRUE(records.empty());
}

constexpr int kSkipped = 100;

// Runs body in a child in a network namespace of its own; the child's exit
// status is the number of failed checks, or kSkipped. Skips without the privilege.
void inNetworkNamespace(const std::function<int()>& body) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for a network namespace";
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (unshare(CLONE_NEWNET) != 0) _exit(kSkipped);
    alarm(20);  // a child that hangs ends by itself
    _exit(body());
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == kSkipped) GTEST_SKIP() << "no network namespace (or no ip tool) here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

bool bringLoopbackUp() {
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  ifreq request{};
  std::strcpy(request.ifr_name, "lo");
  bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
  request.ifr_flags |= IFF_UP;
  up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
  close(fd);
  return up;
}

TEST(NetworkDetectorTest, AddressNoticesReachTheOwner) {
  inNetworkNamespace([] {
    CountingListener listener;
    PlatformNetworkDetector detector(listener);
    int failures = 0;
    if (detector.start() != 0) return 1;
    failures += detector.service();  // nothing yet
    // Bringing the namespace's own loopback up adds its addresses.
    if (!bringLoopbackUp()) return 2;
    pollfd entry{detector.fd(), POLLIN, 0};
    failures += ::poll(&entry, 1, 5000) != 1;
    failures += !detector.service();
    failures += listener.changes != 1;
    return failures;
  });
}

TEST(NetworkDetectorTest, BroadcastAndMulticastInANamespace) {
  inNetworkNamespace([] {
    if (!bringLoopbackUp()) return 2;
    if (std::system(
            "ip route add 224.0.0.0/4 dev lo && ip route add 255.255.255.255/32 dev lo table local") != 0) {
      return kSkipped;  // no ip tool to route the namespace's loopback
    }
    int failures = 0;
    PlatformPrimitiveSocketUDP receiver;
    failures += !receiver.open(kFamilyIPv4);
    PlatformSocketAddress any;
    any.setAnyAddress(kFamilyIPv4);
    failures += !receiver.bind(any);
    const int port = receiver.localPort();
    PlatformPrimitiveSocketUDP broadcaster;
    failures += broadcaster.broadcast("hello", 5, port) != 5;
    pollfd entry{receiver.fd(), POLLIN, 0};
    failures += ::poll(&entry, 1, 2000) != 1;
    char bytes[8] = {};
    PlatformSocketAddress from;
    failures += receiver.receiveFrom(bytes, sizeof bytes, from) != 5;
    // sendTo switches the permission off: the same datagram is refused.
    failures += broadcaster.sendTo("x", 1, ipv4("255.255.255.255", uint16_t(port))) != -1;

    const PlatformSocketAddress group = ipv4("239.1.2.3");
    failures += !receiver.setMulticastMembership(true, group);
    failures += !receiver.setMulticastMembership(false, group);
    failures += receiver.setMulticastMembership(false, group);  // not a member any more
    return failures;
  });
}

}  // namespace
}  // namespace net::test
