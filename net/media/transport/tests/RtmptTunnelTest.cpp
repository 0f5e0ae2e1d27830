// The HTTP tunnel against rtmpt_server.py on the loopback interface: the
// session's paths and sequence numbers, the poll byte of each answer, the
// pipelining limit from the open's header, the ident answer that may name
// the session's host, no idle poll while a request is outstanding, a
// transport's RTMP handshake relayed to nginx's RTMP module through it, and
// the header number the open's answer is read for.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/WaitFor.h"
#include "net/media/rtmp/tests/NginxRtmpServer.h"
#include "net/media/transport/NetConnectionTransport.h"
#include "net/media/transport/RtmptTunnel.h"
#include "net/media/transport/tests/TransportFakes.h"
#include "platform/curl/tests/LoopbackServer.h"

namespace net {
namespace {

using namespace transporttest;

// The server in its options, its request log and a tunnel.
struct TunnelRig {
  std::filesystem::path log;
  std::unique_ptr<platform::curl::test::LoopbackServer> server;
  RtmptTunnel tunnel;

  explicit TunnelRig(const std::string& options) {
    static int serial = 0;
    log = std::filesystem::temp_directory_path() /
          ("plumo_rtmpt_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".log");
    std::filesystem::remove(log);
    server = std::make_unique<platform::curl::test::LoopbackServer>(
        std::string(NET_TRANSPORT_TEST_DIR) + "/rtmpt_server.py", options + ",", log.string());
  }
  ~TunnelRig() {
    tunnel.close();
    server.reset();
    std::filesystem::remove(log);
  }
  int port() const { return server->port(); }
  bool open(bool tls = false) { return tunnel.open("127.0.0.1", port(), tls); }
  // The logged requests' paths, or whole lines.
  std::vector<std::string> lines(bool pathsOnly = true) const {
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);)
      out.push_back(pathsOnly ? line.substr(0, line.find(' ')) : line);
    return out;
  }
  // The closing request is done once sent, so the server may log it a
  // moment after the close returns: true once it has.
  bool closeLogged() const {
    return base::test::waitUntil([&] {
      const std::vector<std::string> paths = lines();
      return !paths.empty() && paths.back().rfind("/close/", 0) == 0;
    });
  }
  // True once the session's closing request is logged with a sequence
  // number above every other request of the session: the server logs each
  // request as its thread takes it, so a poll sent before the close may be
  // logged after it, and the numbers give the order they were sent in.
  bool closeIsTheLastRequestSent() const {
    int32_t closeNumber = -1, lastOther = -1;
    base::test::waitUntil([&] {
      closeNumber = lastOther = -1;
      for (const std::string& path : lines()) {
        const int32_t number = std::atoi(path.c_str() + path.rfind('/') + 1);
        if (path.rfind("/close/ab12/", 0) == 0) closeNumber = number;
        else if (path.rfind("/send/ab12/", 0) == 0 || path.rfind("/idle/ab12/", 0) == 0)
          lastOther = std::max(lastOther, number);
      }
      return closeNumber >= 0;
    });
    return closeNumber > lastOther;
  }
  // Sends the text and reads the echoed answer.
  std::string exchange(const std::string& text) {
    if (tunnel.send(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())) !=
        int32_t(text.size()))
      return "<send failed>";
    uint8_t buffer[256];
    const int32_t count = tunnel.read(buffer, sizeof buffer);
    return count < 0 ? "<end>" : std::string(reinterpret_cast<char*>(buffer), size_t(count));
  }
};

// A connection's transport over a tunnel of its own, opened to the rig's
// server with an empty connect.
struct TunnelledTransport {
  static TransportEnvironment withTunnel() {
    TransportEnvironment environment;
    environment.ownedTunnel = std::make_unique<RtmptTunnel>();
    return environment;
  }
  bool open(const TunnelRig& rig) {
    connection.channel.setTransport(&transport);
    transport.setConnectCommands(nullptr, new TCMessage(0));
    return transport.open("127.0.0.1", rig.port(), NetConnectionTransport::kKindRtmpt, TransportOptions());
  }

  FakeConnection connection;
  NetConnectionTransport transport{&connection, withTunnel()};
};

TEST(RtmptTunnelTest, AHeaderNumberNeedsItsNameAValueAndTheLineEnd) {
  const char* name = "X-RTMPT-Max-Pipelined-Requests";
  struct Case {
    const char* headers;
    bool found;
    int32_t value;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nX-RTMPT-Max-Pipelined-Requests: 4\r\n", true, 4},
      {"x-rtmpt-max-pipelined-requests:12\n", true, 12},  // any letter case, no space
      {"X-RTMPT-Max-Pipelined-Requests:   7 \r\n", true, 7},
      {"X-RTMPT-Max-Pipelined-Requests: 9x\r\n", true, 9},  // the digits up to the first other
      {"Content-Length: 4\r\n", false, -1},                 // no such name
      {"X-RTMPT-Max-Pipelined-Requests: \r\n", false, -1},  // nothing follows it
      {"X-RTMPT-Max-Pipelined-Requests: 4", false, -1},     // no line end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.headers);
    int32_t value = -1;
    EXPECT_EQ(httpHeaderNumber(c.headers, name, &value), c.found);
    EXPECT_EQ(value, c.value);
  }
}

TEST(RtmptTunnelTest, ASessionsRequestsCarryItsIdAndTheirSequence) {
  TunnelRig rig("");
  ASSERT_GT(rig.port(), 0);
  rig.tunnel.setContentType("application/x-zqd");
  ASSERT_TRUE(rig.open());
  EXPECT_EQ(rig.exchange("abc"), "abc");
  EXPECT_EQ(rig.exchange("de"), "de");
  EXPECT_EQ(rig.exchange("f"), "f");
  rig.tunnel.close();
  EXPECT_FALSE(rig.tunnel.hasSession());
  EXPECT_TRUE(rig.closeLogged());
  EXPECT_EQ(rig.lines(), (std::vector<std::string>{"/zqd/ident2", "/open/1", "/send/ab12/0", "/send/ab12/1",
                                                   "/send/ab12/2", "/close/ab12/3"}));
  const std::vector<std::string> whole = rig.lines(false);
  const std::string host = "host=127.0.0.1:" + std::to_string(rig.port());
  EXPECT_EQ(whole[2], "/send/ab12/0 " + host + " type=application/x-zqd length=3");
  EXPECT_EQ(whole[5], "/close/ab12/3 " + host + " type=application/x-zqd length=1");
  // Without a session nothing is posted and nothing is read.
  EXPECT_EQ(rig.tunnel.send(reinterpret_cast<const uint8_t*>("x"), 1), -1);
  uint8_t byte = 0;
  EXPECT_EQ(rig.tunnel.read(&byte, 1), 0);
}

TEST(RtmptTunnelTest, TheFirstByteOfAnAnswerGivesThePollInterval) {
  struct Case {
    const char* first;
    const char* answer;
    uint32_t interval;
  } cases[] = {{"0x09", "ok", 128}, {"0x01", "ok", 0}, {"0xff", "ok", 127 * 32}, {"0x08", "<end>", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.first);
    TunnelRig rig(std::string("first=") + c.first);
    ASSERT_TRUE(rig.open());
    EXPECT_EQ(rig.exchange("ok"), c.answer);
    EXPECT_EQ(rig.tunnel.pollInterval(), c.interval);
  }
}

// Nothing reads the answers: posts go out until the limit's count plus one
// are outstanding, and the rest wait.
TEST(RtmptTunnelTest, ThePipeliningHeaderSetsHowManyRequestsAreOutstanding) {
  struct Case {
    const char* options;
    int32_t outstanding;
  } cases[] = {{"pipelined=4", 5}, {"", 2}, {"pipelined=0", 2}, {"pipelined=99", 17}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    TunnelRig rig(c.options);
    ASSERT_TRUE(rig.open());
    std::thread sender([&] {
      const uint8_t byte = 1;
      for (int i = 0; i < 20; ++i)
        if (rig.tunnel.send(&byte, 1) < 0) break;
    });
    EXPECT_TRUE(base::test::waitUntil([&] { return rig.tunnel.outstanding() == c.outstanding; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(rig.tunnel.outstanding(), c.outstanding);
    EXPECT_EQ(rig.lines().size(), size_t(2 + c.outstanding));
    rig.tunnel.requestStop();
    sender.join();
  }
}

TEST(RtmptTunnelTest, AnIdentAnswerNamesTheSessionsHostOnlyWhenItIsOne) {
  struct Case {
    const char* ident;  // null: the server has none
    const char* host;   // the session's
    std::vector<std::string> paths;
  } cases[] = {
      {nullptr, "127.0.0.1", {"/zqd/ident2", "/open/1"}},
      {"0.0.0.0", "127.0.0.1", {"/zqd/ident2", "/open/1"}},  // 7 characters
      {"localhost", "localhost", {"/zqd/ident2", "/open/1"}},
      {"127.000.0.001", "127.0.0.1", {"/zqd/ident2", "/open/1"}},  // the address's own text
      {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", "127.0.0.1", {"/zqd/ident2", "/open/1"}},  // 40
      {"bad host!", "127.0.0.1", {"/zqd/ident2", "/open/1"}},
      // Named but unreachable: the open is tried once more on the host asked for.
      {"127.0.0.2", "127.0.0.1", {"/zqd/ident2", "/open/1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ident ? c.ident : "none");
    TunnelRig rig(c.ident ? std::string("ident=") + c.ident : std::string());
    ASSERT_TRUE(rig.open());
    EXPECT_EQ(rig.tunnel.sessionHost(), c.host);
    EXPECT_EQ(rig.lines(), c.paths);
    const std::vector<std::string> whole = rig.lines(false);
    ASSERT_EQ(whole.size(), 2u);
    EXPECT_EQ(whole[1].substr(0, whole[1].find(" type")),
              "/open/1 host=" + std::string(c.host) + ":" + std::to_string(rig.port()));
  }
}

TEST(RtmptTunnelTest, WithTlsNoIdentIsAsked) {
  TunnelRig rig("ident=localhost");
  // The server speaks plain HTTP, so the TLS session fails; nothing was
  // posted in the clear before it.
  EXPECT_FALSE(rig.open(true));
  EXPECT_EQ(rig.lines(), std::vector<std::string>{});
}

TEST(RtmptTunnelTest, NoIdlePollWhileARequestIsOutstanding) {
  TunnelRig rig("");
  ASSERT_TRUE(rig.open());
  const uint8_t byte = 7;
  ASSERT_EQ(rig.tunnel.send(&byte, 1), 1);
  EXPECT_TRUE(rig.tunnel.sendIdle());
  EXPECT_EQ(rig.lines(), (std::vector<std::string>{"/zqd/ident2", "/open/1", "/send/ab12/0"}));
  uint8_t answer[8];
  ASSERT_EQ(rig.tunnel.read(answer, sizeof answer), 1);
  EXPECT_EQ(rig.tunnel.outstanding(), 0);
  EXPECT_TRUE(rig.tunnel.sendIdle());
  EXPECT_EQ(rig.lines().back(), "/idle/ab12/1");
}

// A transport of kind rtmpt on its own tunnel: the server relays the
// handshake to nginx, the receive thread reads the answers, and the send
// loop's idle polls keep the session going.
TEST(RtmptTunnelTest, ATransportHandshakesWithNginxThroughTheTunnel) {
  PLUMO_NEEDS_NGINX_RTMP();
  rtmptest::NginxRtmpServer nginx("live", 4096);
  ASSERT_NE(nginx.port(), 0) << nginx.errorLog();
  TunnelRig rig("target=" + std::to_string(nginx.port()));
  ASSERT_GT(rig.port(), 0);
  TunnelledTransport tunnelled;
  NetConnectionTransport& transport = tunnelled.transport;
  ASSERT_TRUE(tunnelled.open(rig));
  ASSERT_TRUE(base::test::waitUntil([&] { return transport.receiveThreadRunning(); }));
  EXPECT_EQ(transport.pathKind(), NetConnectionTransport::kPathHttpTunnel);
  EXPECT_STREQ(transport.protocolName(), "rtmpt");
  // The handshake's answer came back through the tunnel: the writer's
  // handshake is done once the server's three blocks were read.
  EXPECT_TRUE(base::test::waitUntil([&] {
    for (const std::string& path : rig.lines())
      if (path.rfind("/idle/ab12/", 0) == 0) return true;
    return false;
  }));
  EXPECT_TRUE(transport.isTransportOpen());
  transport.close(1);
  ASSERT_TRUE(base::test::waitUntil([&] { return transport.threadsStopped(); }));
  EXPECT_TRUE(rig.closeLogged());
  const std::vector<std::string> paths = rig.lines();
  ASSERT_GE(paths.size(), 3u);
  EXPECT_EQ(paths[1], "/open/1");
  EXPECT_EQ(paths[2], "/send/ab12/0");
  EXPECT_EQ(paths.back().rfind("/close/ab12/", 0), 0u) << paths.back();
}

// A server that answers its session's requests only after two seconds:
// closing the transport returns at once (the player thread closes it), and
// the send thread ends the session on its own.
TEST(RtmptTunnelTest, ClosingATransportNeverWaitsOnTheTunnelsServer) {
  TunnelRig rig("stall=2");
  ASSERT_GT(rig.port(), 0);
  TunnelledTransport tunnelled;
  NetConnectionTransport& transport = tunnelled.transport;
  ASSERT_TRUE(tunnelled.open(rig));
  ASSERT_TRUE(base::test::waitUntil([&] { return transport.receiveThreadRunning(); }));
  const auto start = std::chrono::steady_clock::now();
  transport.close(1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
  ASSERT_TRUE(base::test::waitUntil([&] { return transport.threadsStopped(); }));
  EXPECT_TRUE(rig.closeIsTheLastRequestSent());
}

// A server that answers no session request for half a minute holds no
// thread: after the close both threads stop within a second, the closing
// request sent all the same.
TEST(RtmptTunnelTest, AStalledServerHoldsNoThreadPastTheClose) {
  TunnelRig rig("stall=30");
  ASSERT_GT(rig.port(), 0);
  TunnelledTransport tunnelled;
  NetConnectionTransport& transport = tunnelled.transport;
  ASSERT_TRUE(tunnelled.open(rig));
  // The connect's first bytes are on their way: the send thread waits on
  // the stalled answer, the receive thread on the response.
  ASSERT_TRUE(base::test::waitUntil([&] {
    const std::vector<std::string> lines = rig.lines();
    return transport.receiveThreadRunning() && !lines.empty() && lines.back().rfind("/send/", 0) == 0;
  }));
  const auto start = std::chrono::steady_clock::now();
  transport.close(1);
  while (!transport.threadsStopped() && std::chrono::steady_clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(transport.threadsStopped());
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
  EXPECT_TRUE(rig.closeIsTheLastRequestSent());
}

}  // namespace
}  // namespace net
