// The CONNECT procedure against tinyproxy on the loopback interface, which
// leads on to nginx's RTMP module and refuses a port it does not allow, and
// against a python3 proxy (connect_proxy.py) for the answers tinyproxy
// never gives: one a byte at a time leads on; a 401 (with its status), a
// 407, a short or an overlong answer fail the attempt; a request is
// never sent without the proxy-use flag, a proxy setting, or for a host
// that would break the request line.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "base/tests/RefusedPort.h"
#include "base/tests/WaitFor.h"
#include "net/media/rtmp/tests/NginxRtmpServer.h"
#include "net/media/proxydiscovery/tests/DiscoveryReplies.h"
#include "net/media/transport/HttpConnectProxy.h"
#include "net/media/transport/NetConnectionTransport.h"
#include "net/media/transport/tests/TinyproxyServer.h"
#include "net/media/transport/tests/TransportFakes.h"
#include "platform/sockets/SystemProxySettings.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "platform/sockets/tests/LoopbackServer.h"
#include "platform/sockets/tests/TlsTestServer.h"

namespace net {
namespace {

using namespace transporttest;
using base::test::RefusedPort;

class FixedProxyEnvironment : public ProxyEnvironment {
 public:
  explicit FixedProxyEnvironment(std::string httpProxy) : m_httpProxy(std::move(httpProxy)) {}
  const char* value(const char* name) override {
    // One proxy for both schemes: a TLS connection asks for the HTTPS one.
    const std::string variable = name;
    const bool known = variable == "http_proxy" || variable == "https_proxy";
    return known && !m_httpProxy.empty() ? m_httpProxy.c_str() : nullptr;
  }

 private:
  std::string m_httpProxy;
};

// The proxy script in a mode, its request log, the settings naming it and
// a transport with a real socket.
struct ProxyRig {
  std::filesystem::path log;
  std::unique_ptr<test::LoopbackServer> server;
  std::unique_ptr<FixedProxyEnvironment> environment;
  SystemProxySettings settings;
  FakeConnection connection;
  NetConnectionTransport transport{&connection};

  explicit ProxyRig(const std::string& mode, int targetPort = 0, bool configured = true) {
    static int serial = 0;
    log = std::filesystem::temp_directory_path() /
          ("plumo_connect_proxy_" + std::to_string(getpid()) + "_" + std::to_string(++serial) + ".log");
    std::filesystem::remove(log);
    server = std::make_unique<test::LoopbackServer>(
        std::string(NET_TRANSPORT_TEST_DIR) + "/connect_proxy.py",
        std::vector<std::string>{mode, log.string(), std::to_string(targetPort)});
    environment = std::make_unique<FixedProxyEnvironment>(
        configured ? "http://127.0.0.1:" + std::to_string(server->port()) : std::string());
    settings.startProxyMonitor(environment.get());
  }
  ~ProxyRig() {
    transport.socket().close();
    server.reset();  // the script has stopped: the log is complete
    std::filesystem::remove(log);
  }

  // The requests the proxy received, as text.
  std::vector<std::string> requests() {
    std::vector<std::string> out;
    std::ifstream in(log);
    for (std::string hex; std::getline(in, hex);) {
      std::string text;
      for (size_t i = 0; i + 1 < hex.size(); i += 2)
        text.push_back(char(std::stoi(hex.substr(i, 2), nullptr, 16)));
      out.push_back(text);
    }
    return out;
  }
};

// A transport on a recording socket (over the network unless a record
// says otherwise) and the proxy paths, with its connect commands.
struct PathTransport {
  std::shared_ptr<SocketRecord> record = std::make_shared<SocketRecord>();
  FakeConnection connection;
  std::unique_ptr<NetConnectionTransport> transport;

  explicit PathTransport(ProxyPaths& proxies, bool network = true, bool viaProxyCommand = false) {
    record->useNetwork = network;
    TransportEnvironment environment;
    environment.socket = std::make_unique<RecordingSocket>(record);
    environment.proxies = &proxies;
    transport = std::make_unique<NetConnectionTransport>(&connection, std::move(environment));
    connection.channel.setTransport(transport.get());
    transport->setConnectCommands(viaProxyCommand ? new TCMessage(0) : nullptr, new TCMessage(0));
  }
  // Closes and waits for the threads.
  bool stop() {
    record->releaseReceive();
    transport->close(1);
    return base::test::waitUntil([&] { return transport->threadsStopped(); });
  }
};

// Sends the client's first handshake bytes and reads the server's answer
// of 1 + 2 * 1536 bytes; false when the connection ends first.
bool handshakeAnswered(ZVSSLSocket& socket, std::vector<uint8_t>& answer) {
  std::vector<uint8_t> c0c1(1 + 1536, 0);
  c0c1[0] = 3;
  for (size_t i = 9; i < c0c1.size(); ++i) c0c1[i] = uint8_t(i * 7);
  if (socket.send(c0c1.data(), int32_t(c0c1.size())) != int32_t(c0c1.size())) return false;
  answer.clear();
  uint8_t block[4096];
  while (answer.size() < 1 + 2 * 1536) {
    const int32_t got = socket.receiveWaiting(block, sizeof block);
    if (got <= 0) return false;
    answer.insert(answer.end(), block, block + got);
  }
  return true;
}

// tinyproxy, allowing CONNECT to the RTMP server's port only, leads on to
// it: the server's handshake is the first thing read after the answer. A
// port it does not allow is refused (403): the attempt fails, nothing is
// posted.
TEST(HttpConnectProxyTest, TinyproxyLeadsOnToTheRtmpServer) {
  PLUMO_NEEDS_NGINX_RTMP();
  ASSERT_TRUE(TinyproxyServer::available()) << kTinyproxyBinary << " is missing (scripts/install-deps.sh)";
  rtmptest::NginxRtmpServer nginx("live", 4096);
  ASSERT_NE(nginx.port(), 0) << nginx.errorLog();
  TinyproxyServer tinyproxy(NET_TRANSPORT_TEST_BINARY_DIR, nginx.port());
  ASSERT_NE(tinyproxy.port(), 0) << tinyproxy.log();
  FixedProxyEnvironment environment("http://127.0.0.1:" + std::to_string(tinyproxy.port()));
  SystemProxySettings settings;
  settings.startProxyMonitor(&environment);
  HttpConnectProxy proxy(settings, true);
  const RefusedPort other;
  const int otherPort = other.port();
  for (const int port : {nginx.port(), otherPort}) {
    const bool allowed = port == nginx.port();
    SCOPED_TRACE(allowed ? "the allowed port" : "another port");
    FakeConnection connection;
    NetConnectionTransport transport{&connection};
    ASSERT_EQ(proxy.connectThroughHttpProxy(transport, "127.0.0.1", port, false), allowed);
    EXPECT_TRUE(connection.posted.empty());
    if (allowed) {
      std::vector<uint8_t> answer;
      ASSERT_TRUE(handshakeAnswered(transport.socket(), answer));
      EXPECT_EQ(answer[0], 3);  // S0: the version, the first byte after the proxy's answer
    }
    transport.socket().close();
    const std::string line = "CONNECT 127.0.0.1:" + std::to_string(port) + " HTTP/1.1";
    EXPECT_NE(tinyproxy.log().find(line), std::string::npos) << tinyproxy.log();
  }
  EXPECT_NE(tinyproxy.log().find("Refused CONNECT method on port " + std::to_string(otherPort)),
            std::string::npos);
}

// The python3 proxy sends its answer a byte at a time: only the answer is
// read, never a byte of the server's.
TEST(HttpConnectProxyTest, AnAnswerSentAByteAtATimeLeadsOn) {
  PLUMO_NEEDS_NGINX_RTMP();
  rtmptest::NginxRtmpServer nginx("live", 4096);
  ASSERT_NE(nginx.port(), 0) << nginx.errorLog();
  ProxyRig rig("bytewise", nginx.port());
  ASSERT_NE(rig.server->port(), 0);
  HttpConnectProxy proxy(rig.settings, true);
  ASSERT_TRUE(proxy.connectThroughHttpProxy(rig.transport, "media.test", 1935, false));
  std::vector<uint8_t> answer;
  ASSERT_TRUE(handshakeAnswered(rig.transport.socket(), answer));
  EXPECT_EQ(answer[0], 3);
  EXPECT_TRUE(rig.connection.posted.empty());
  rig.transport.socket().close();
  EXPECT_EQ(rig.requests(), std::vector<std::string>{"CONNECT media.test:1935 HTTP/1.1 \r\n\r\n"});
}

// The connect job: the direct attempt is refused, the one through the
// proxy reaches the server and the transport runs on it.
TEST(HttpConnectProxyTest, TheConnectJobFallsBackToTheProxy) {
  PLUMO_NEEDS_NGINX_RTMP();
  rtmptest::NginxRtmpServer nginx("live", 4096);
  ASSERT_NE(nginx.port(), 0) << nginx.errorLog();
  ProxyRig rig("tunnel", nginx.port());
  ASSERT_NE(rig.server->port(), 0);
  HttpConnectProxy proxy(rig.settings, true);
  PathTransport path(proxy);
  NetConnectionTransport& transport = *path.transport;
  FakeConnection& connection = path.connection;
  TransportOptions options;
  options.proxyType = 2;
  const RefusedPort refusing;
  const int refused = refusing.port();
  ASSERT_TRUE(transport.open("127.0.0.1", refused, NetConnectionTransport::kKindRtmp, options));
  ASSERT_TRUE(base::test::waitUntil([&] { return transport.receiveThreadRunning(); }));
  EXPECT_EQ(transport.pathKind(), NetConnectionTransport::kPathConnectProxy);
  EXPECT_EQ(connection.handoffsStoredSoFar(), 1);
  EXPECT_EQ(path.record->attemptsSoFar(),
            (std::vector<std::string>{"tcp 127.0.0.1:" + std::to_string(refused),
                                      "tcp 127.0.0.1:" + std::to_string(rig.server->port())}));
  ASSERT_TRUE(path.stop());
  EXPECT_EQ(rig.requests(),
            std::vector<std::string>{"CONNECT 127.0.0.1:" + std::to_string(refused) + " HTTP/1.1 \r\n\r\n"});
}

TEST(HttpConnectProxyTest, AnswersOtherThan200FailTheAttempt) {
  struct Case {
    const char* mode;
    std::vector<std::string> posted;
  } cases[] = {
      {"401", {"NetConnection.Connect.ProxyAuthFailed"}},
      {"407", {}},
      {"short", {}},  // 11 bytes, then the end
      {"long", {}},   // past the 4 KiB an answer may have
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    ProxyRig rig(c.mode);
    ASSERT_NE(rig.server->port(), 0);
    HttpConnectProxy proxy(rig.settings, true);
    EXPECT_FALSE(proxy.connectThroughHttpProxy(rig.transport, "media.test", 443, false));
    EXPECT_EQ(rig.connection.posted, c.posted);
    uint8_t byte = 0;
    EXPECT_EQ(rig.transport.socket().receive(&byte, 1), 0) << "the socket is closed";
    rig.server.reset();
    EXPECT_EQ(rig.requests(), std::vector<std::string>{"CONNECT media.test:443 HTTP/1.1 \r\n\r\n"});
  }
}

TEST(HttpConnectProxyTest, NoRequestWithoutTheFlagASettingOrASafeHost) {
  struct Case {
    const char* name;
    bool proxyUse;
    bool configured;
    const char* host;
  } cases[] = {
      {"proxy use off", false, true, "media.test"},
      {"no proxy set", true, false, "media.test"},
      {"a line break in the host", true, true, "media.test:1 HTTP/1.1\r\nX-Injected: 1\r\n\r\nGET /"},
      {"a bare line feed", true, true, "media.test\nX-Injected: 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProxyRig rig("407", 0, c.configured);
    ASSERT_NE(rig.server->port(), 0);
    HttpConnectProxy proxy(rig.settings, c.proxyUse);
    EXPECT_FALSE(proxy.connectThroughHttpProxy(rig.transport, c.host, 1935, false));
    EXPECT_TRUE(rig.connection.posted.empty());
    rig.server.reset();
    EXPECT_TRUE(rig.requests().empty());
  }
}

// An rtmps connection whose direct TLS attempt finds no server goes
// through the proxy, which relays to `openssl s_server`: TLS starts on the
// proxy's connection once its answer is read, the certificate checked for
// the host asked for; a refused certificate posts its status text, and the
// direct attempt's missing connection posts nothing.
TEST(HttpConnectProxyTest, TlsStartsOnTheConnectionTheProxyLeadsOn) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("plumo_connect_tls_" + std::to_string(getpid()));
  ASSERT_TRUE(test::makeTestCertificates(folder));
  struct Case {
    const char* name;
    const char* host;
    const char* certificate;
    const char* key;
    std::vector<std::string> posted;
  } cases[] = {
      {"a verified session", "localhost", "server.pem", "server.key", {}},
      {"no trusted authority (6)",
       "localhost",
       "foreign.pem",
       "foreign.key",
       {"NetConnection.Connect.CertificateUntrustedSigner"}},
      {"another name (4)",
       "127.0.0.1",
       "server.pem",
       "server.key",
       {"NetConnection.Connect.CertificatePrincipalMismatch"}},
      {"expired (2)",
       "localhost",
       "expired.pem",
       "expired.key",
       {"NetConnection.Connect.CertificateExpired"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TlsServer server(folder / c.certificate, folder / c.key);
    ASSERT_GT(server.port(), 0);
    ProxyRig rig("tunnel", server.port());
    ASSERT_NE(rig.server->port(), 0);
    HttpConnectProxy proxy(rig.settings, true);
    PathTransport path(proxy);
    NetConnectionTransport& transport = *path.transport;
    TransportOptions options;
    options.proxyType = 2;
    const RefusedPort refusing;
    const int refused = refusing.port();
    ASSERT_TRUE(transport.open(c.host, refused, NetConnectionTransport::kKindRtmps, options));
    const bool verified = c.posted.empty();
    // The verified session is short: s_server sends the connect's bytes back
    // reversed, which ends the receive thread at once. So the wait ends when
    // that thread is seen running or both threads have stopped, and the
    // checks read what stays: the attempts, the path, the posted statuses.
    ASSERT_TRUE(base::test::waitUntil(
        [&] { return transport.receiveThreadRunning() || transport.threadsStopped(); }));
    const std::string target = std::string(c.host) + ":" + std::to_string(refused);
    EXPECT_EQ(
        path.record->attemptsSoFar(),
        (std::vector<std::string>{"tls " + target, "tcp 127.0.0.1:" + std::to_string(rig.server->port()),
                                  "starttls " + std::string(c.host) + ":0"}));
    if (verified) {
      EXPECT_EQ(transport.pathKind(), NetConnectionTransport::kPathConnectProxy);
      EXPECT_TRUE(transport.secure());
    } else {
      EXPECT_NE(transport.closedReason(), 0);
    }
    EXPECT_EQ(path.connection.posted, c.posted);
    ASSERT_TRUE(path.stop());
    EXPECT_EQ(rig.requests(), std::vector<std::string>{"CONNECT " + target + " HTTP/1.1 \r\n\r\n"});
  }
  std::filesystem::remove_all(folder);
}

// The connect job asks discovery first for a host that is not this one:
// ppad_responder.py on the loopback describes a proxy, the transport
// connects to it and keeps it; with "ppadOnly" and no answer nothing is
// tried at all.
TEST(HttpConnectProxyTest, TheConnectJobGoesThroughADiscoveredProxy) {
  struct Case {
    const char* name;
    bool answers;
    bool discoveryOnly;
    std::vector<std::string> attempts;
  } cases[] = {
      {"a proxy answers", true, false, {"tcp 10.1.2.3:8081"}},
      {"no answer, discovery only", false, true, {}},
      {"no answer", false, false, {"tcp media.example:1935"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string replies = base::test::scratchPath("ppad-transport-replies.txt");
    const std::string log = base::test::scratchPath("ppad-transport-log.txt");
    {
      std::ofstream out(replies);
      if (c.answers)
        out << discoverytest::hex(discoverytest::reply(std::string(kDiscoveryTag), 5,
                                                       "tag=ppadresp;proxyinfo=10.1.2.3:8081;affinity=1"))
            << "\n";
    }
    platform::curl::test::LoopbackServer responder(PLUMO_PPAD_RESPONDER, replies, log);
    ASSERT_GT(responder.port(), 0);
    sockaddr_in in{};
    in.sin_family = AF_INET;
    in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    PlatformSocketAddress destination;
    destination.setFromSockaddr(&in, sizeof in);
    SystemProxySettings settings;
    HttpConnectProxy proxy(settings, true, destination);
    PathTransport path(proxy, false, true);
    path.record->connectSucceeds = c.answers;
    NetConnectionTransport& transport = *path.transport;
    TransportOptions options;
    options.discoveryPort = responder.port();
    options.discoveryZone = 1;
    options.discoveryOnly = c.discoveryOnly;
    options.discoveryWait = 300;
    ASSERT_TRUE(transport.open("media.example", 1935, NetConnectionTransport::kKindRtmp, options));
    ASSERT_TRUE(base::test::waitUntil(
        [&] { return c.answers ? transport.receiveThreadRunning() : transport.threadsStopped(); }));
    std::vector<std::string> attempts = path.record->attemptsSoFar();
    if (!c.answers && !c.discoveryOnly) attempts.resize(std::min<size_t>(attempts.size(), 1));
    EXPECT_EQ(attempts, c.attempts);
    ProxyInfo kept;
    EXPECT_EQ(transport.discoveredProxy(kept), c.answers);
    if (c.answers) {
      EXPECT_EQ(kept.host, "10.1.2.3");
      EXPECT_EQ(kept.port, 8081);
    }
    ASSERT_TRUE(path.stop());
    std::remove(replies.c_str());
    std::remove(log.c_str());
  }
}

}  // namespace
}  // namespace net
