// The secure socket against `openssl s_server -rev` (each line comes back
// reversed) on 127.0.0.1, with a certificate authority and certificates the
// suite makes with the openssl command and trusts through SSL_CERT_FILE:
// the handshake and the echo, receive's 0 before data and -1 once the peer
// closed, refused peers with the status of each (a name mismatch, no
// trusted authority, an expired certificate issued by `openssl ca`), the
// waiting receive, and a close while another thread's send or receive is
// blocked.
#include "platform/sockets/ZVSSLSocket.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/WaitFor.h"
#include "platform/sockets/tests/TlsTestServer.h"

namespace net {
namespace {

using test::TlsServer;

namespace fs = std::filesystem;

class ZVSSLSocketTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_folder = fs::temp_directory_path() / ("plumo_tls_" + std::to_string(getpid()));
    ASSERT_TRUE(test::makeTestCertificates(s_folder));
  }
  static void TearDownTestSuite() { fs::remove_all(s_folder); }

  static fs::path file(const char* name) { return s_folder / name; }

  // What receive gives until a line ends or the first -1 (within the wait
  // limit).
  static std::string receiveLine(ZVSSLSocket& socket, int32_t* last = nullptr) {
    std::string text;
    int32_t count = 0;
    base::test::turnUntil([&] { return count < 0 || (!text.empty() && text.back() == '\n'); },
                          [&] {
                            uint8_t buffer[256];
                            count = socket.receive(buffer, sizeof buffer);
                            if (count > 0) text.append(reinterpret_cast<char*>(buffer), size_t(count));
                            if (count == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                          });
    if (last) *last = count;
    return text;
  }
  // The first negative answer of receive (0 when none came in the limit).
  static int32_t receiveUntilEnd(ZVSSLSocket& socket) {
    int32_t count = 0;
    base::test::turnUntil([&] { return count < 0; },
                          [&] {
                            uint8_t buffer[256];
                            count = socket.receive(buffer, sizeof buffer);
                            if (count >= 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                          });
    return count < 0 ? count : 0;
  }

  static fs::path s_folder;
};

fs::path ZVSSLSocketTest::s_folder;

TEST_F(ZVSSLSocketTest, HandshakeEchoAndThePeersClose) {
  TlsServer server(file("server.pem"), file("server.key"));
  ASSERT_GT(server.port(), 0);
  ZVSSLSocket socket;
  ASSERT_EQ(socket.openSecure("localhost", server.port(), false), kTlsSuccess);
  uint8_t buffer[64];
  EXPECT_EQ(socket.receive(buffer, sizeof buffer), 0);  // connected, nothing sent yet
  const std::string hello = "plumo secure\n";
  EXPECT_EQ(socket.send(reinterpret_cast<const uint8_t*>(hello.data()), int32_t(hello.size())),
            int32_t(hello.size()));
  EXPECT_EQ(receiveLine(socket), "eruces omulp\n");
  // The server ends the session on this line; the end stays -1.
  const std::string close = "CLOSE\n";
  EXPECT_EQ(socket.send(reinterpret_cast<const uint8_t*>(close.data()), int32_t(close.size())), 6);
  EXPECT_EQ(receiveUntilEnd(socket), -1);
  EXPECT_EQ(socket.receive(buffer, sizeof buffer), -1);
  socket.close();
  EXPECT_EQ(socket.receive(buffer, sizeof buffer), 0);
  EXPECT_EQ(socket.send(buffer, 1), 0);
}

TEST_F(ZVSSLSocketTest, AnEndWithoutCloseNoticeAfterTheDataIsMinusOne) {
  TlsServer server(file("server.pem"), file("server.key"));
  ZVSSLSocket socket;
  ASSERT_EQ(socket.openSecure("localhost", server.port(), false), kTlsSuccess);
  const std::string line = "ab\n";
  ASSERT_EQ(socket.send(reinterpret_cast<const uint8_t*>(line.data()), 3), 3);
  int32_t last = 0;
  EXPECT_EQ(receiveLine(socket, &last), "ba\n");
  server.signal(SIGKILL);  // the connection ends with no TLS close notice
  EXPECT_EQ(receiveUntilEnd(socket), -1);
}

TEST_F(ZVSSLSocketTest, RefusedPeers) {
  struct Case {
    const char* name;
    const char* host;
    const char* certificate;
    const char* key;
    int32_t status;
  } cases[] = {
      {"a certificate for another name", "127.0.0.1", "server.pem", "server.key", kTlsPrincipalMismatch},
      {"a certificate of no trusted authority", "localhost", "foreign.pem", "foreign.key",
       kTlsUntrustedSigner},
      {"an expired certificate", "localhost", "expired.pem", "expired.key", kTlsCertificateExpired},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TlsServer server(file(c.certificate), file(c.key));
    ASSERT_GT(server.port(), 0);
    ZVSSLSocket socket;
    EXPECT_EQ(socket.openSecure(c.host, server.port(), false), c.status);
    uint8_t buffer[8] = {};
    EXPECT_EQ(socket.send(buffer, sizeof buffer), 0);
    socket.close();
    EXPECT_EQ(socket.receive(buffer, sizeof buffer), 0);
  }
}

TEST_F(ZVSSLSocketTest, NoListenerIsNoConnection) {
  ZVSSLSocket socket;
  // Port 1 on the loopback interface: nothing listens there.
  EXPECT_EQ(socket.openSecure("127.0.0.1", 1, false), kTlsNoConnection);
}

TEST_F(ZVSSLSocketTest, ReceiveWaitingReturnsDataAndEndsOnAClose) {
  TlsServer server(file("server.pem"), file("server.key"));
  ZVSSLSocket socket;
  ASSERT_EQ(socket.openSecure("localhost", server.port(), false), kTlsSuccess);
  const std::string line = "wait\n";
  ASSERT_EQ(socket.send(reinterpret_cast<const uint8_t*>(line.data()), 5), 5);
  std::string text;
  uint8_t buffer[64];
  while (text.size() < 5) {
    const int32_t count = socket.receiveWaiting(buffer, sizeof buffer);
    ASSERT_GT(count, 0);
    text.append(reinterpret_cast<char*>(buffer), size_t(count));
  }
  EXPECT_EQ(text, "tiaw\n");
  // Nothing more comes: the wait ends only through the close.
  int32_t last = 0;
  std::thread reader([&] { last = socket.receiveWaiting(buffer, sizeof buffer); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  const auto closed = std::chrono::steady_clock::now();
  socket.close();
  reader.join();
  EXPECT_EQ(last, -1);
  EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(5));
  EXPECT_EQ(socket.receiveWaiting(buffer, sizeof buffer), -1);
}

TEST_F(ZVSSLSocketTest, NeverOpenedAnswersNothing) {
  ZVSSLSocket socket;
  uint8_t buffer[8] = {};
  EXPECT_EQ(socket.receive(buffer, sizeof buffer), 0);
  EXPECT_EQ(socket.send(buffer, sizeof buffer), 0);
  socket.close();
  socket.close();
}

TEST_F(ZVSSLSocketTest, CloseDuringABlockedSendEndsItAtOnce) {
  TlsServer server(file("server.pem"), file("server.key"));
  ZVSSLSocket socket;
  ASSERT_EQ(socket.openSecure("localhost", server.port(), false), kTlsSuccess);
  server.signal(SIGSTOP);  // it takes nothing more, so the send fills the buffers and waits
  std::vector<uint8_t> bulk(32 << 20, 'x');
  int32_t sent = 0;
  const auto started = std::chrono::steady_clock::now();
  std::thread sender([&] { sent = socket.send(bulk.data(), int32_t(bulk.size())); });
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  socket.close();
  sender.join();
  const auto waited = std::chrono::steady_clock::now() - started;
  server.signal(SIGCONT);
  EXPECT_EQ(sent, -1);
  EXPECT_LT(waited, std::chrono::seconds(10));  // far below the send's 30 s time-out
  uint8_t buffer[8];
  EXPECT_EQ(socket.receive(buffer, sizeof buffer), 0);
}

}  // namespace
}  // namespace net
