// The POST stream against the python3 loopback server of platform/curl's
// tests, whose log holds each raw request: the fields in their order, the
// refused requests, streamed uploads (an unsolicited 100, a chunked or NUL
// holding reply as text, the bytes written, a cancel mid-upload) and the
// synchronous exchange (a redirect's Location, a long body through the
// bounded queue, a reset).
#include "net/http/PlatformHttpStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/curl/tests/LoopbackServer.h"

namespace net {
namespace {

using platform::curl::HostURLConnection;
using platform::curl::test::LoopbackServer;

class PlatformHttpStreamTest : public ::testing::Test {
 protected:
  PlatformHttpStreamTest()
      : m_log(std::string(::testing::TempDir()) + "http_stream_" + std::to_string(getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log") {
    std::remove(m_log.c_str());
  }
  ~PlatformHttpStreamTest() override { std::remove(m_log.c_str()); }

  template <class Done>
  static bool waitUntil(Done done, int milliseconds = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
  }

  // A streamed upload of body to path; waits for the end of the reply.
  void upload(PlatformHttpStream& stream, const LoopbackServer& server, const char* path,
              const std::string& body) {
    ASSERT_TRUE(stream.setHost("127.0.0.1", server.port(), false));
    ASSERT_TRUE(stream.preparePost(path, "application/octet-stream", 0, int32_t(body.size())));
    ASSERT_TRUE(stream.appendBody(reinterpret_cast<const uint8_t*>(body.data()), int32_t(body.size())));
    ASSERT_EQ(stream.openStreamed(), 0);
    ASSERT_TRUE(
        waitUntil([&] { return stream.statusCode() != 0 && stream.bytesWritten() == int32_t(body.size()); }));
  }

  // Everything read until -1.
  static std::string readAll(PlatformHttpStream& stream, int32_t* last = nullptr) {
    std::string text;
    uint8_t buffer[1000];
    int32_t count;
    while ((count = stream.read(buffer, sizeof buffer)) > 0)
      text.append(reinterpret_cast<char*>(buffer), count);
    if (last) *last = count;
    return text;
  }

  HostURLConnection m_connection;
  std::string m_log;
};

TEST_F(PlatformHttpStreamTest, FieldsGoInTheirOrderWithoutCurlsAcceptAndExpect) {
  LoopbackServer server(PLUMO_LOOPBACK_SERVER, "serve", m_log);
  PlatformHttpStream stream(m_connection, nullptr);
  ASSERT_NO_FATAL_FAILURE(upload(stream, server, "/echo?x=1", "name=value"));
  EXPECT_EQ(stream.statusCode(), 200);
  ASSERT_TRUE(waitUntil([&] { return stream.responseText().equalsText("ok"); }));
  stream.close();
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& raw = requests[0];
  // curl's Host first, then the stream's fields in their order, nothing else.
  const std::string head =
      "POST /echo?x=1 HTTP/1.1\r\n"
      "Host: 127.0.0.1:" +
      std::to_string(server.port()) +
      "\r\n"
      "Connection: Close\r\n"
      "User-Agent: Vantric Plumo Player 10\r\n"
      "x-plumo-version: 10,1,50,459\r\n"
      "Accept-Types: text/*\r\n"
      "Content-Type: application/octet-stream\r\n"
      "Content-Length: 10\r\n\r\n";
  EXPECT_EQ(raw.substr(0, raw.find("\r\n\r\n") + 4), head);
  EXPECT_EQ(raw.substr(raw.find("\r\n\r\n") + 4), "name=value");
}

TEST_F(PlatformHttpStreamTest, RequestsThatAreRefused) {
  PlatformHttpStream stream(m_connection, nullptr);
  ASSERT_TRUE(stream.setHost("127.0.0.1", 80, false));
  EXPECT_TRUE(stream.preparePost("/up", "text/plain", 0, 4));
  EXPECT_EQ(stream.requestUrl(), "http://127.0.0.1:80/up");  // the default port written out
  struct Case {
    const char* url;
    const char* contentType;
  } cases[] = {
      {"http://h/x", ""},
      {"http://h/x", "text/plain\r\nX-Injected: 1"},
      {"http://h/x", "text/plain\nX-Injected: 1"},
      {"", "text/plain"},
      {"http:///x", "text/plain"},
      {"ftp://h/x", "text/plain"},
      {"http://h/a b", "text/plain"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.url) + " | " + c.contentType);
    EXPECT_FALSE(stream.createPostRequest(c.url, c.contentType, 1));
    EXPECT_EQ(stream.openStreamed(), 1);
  }
}

TEST_F(PlatformHttpStreamTest, TheBodyTakesNoMoreThanItsDeclaredLength) {
  PlatformHttpStream stream(m_connection, nullptr);
  stream.setHost("127.0.0.1", 9, false);
  ASSERT_TRUE(stream.preparePost("/", "text/plain", 0, 4));
  const uint8_t bytes[] = {'a', 'b', 'c', 'd', 'e'};
  EXPECT_TRUE(stream.appendBody(bytes, 0));
  EXPECT_TRUE(stream.appendBody(bytes, 3));
  EXPECT_FALSE(stream.appendBody(bytes, 2));  // one byte past the end: nothing written
  EXPECT_EQ(stream.openStreamed(), 1);        // 3 of the 4 declared bytes
}

TEST_F(PlatformHttpStreamTest, StreamedRepliesEndAsText) {
  LoopbackServer server(PLUMO_LOOPBACK_SERVER, "serve", m_log);
  struct Case {
    const char* path;
    int32_t status;
    const char* text;
  } cases[] = {
      {"/continue", 200, "after"},  // the unsolicited 100 is not the answer
      {"/chunked", 200, "hello world"},
      {"/nul", 200, "abc"},  // the text ends at the NUL
      {"/status/404", 404, "status body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    PlatformHttpStream stream(m_connection, nullptr);
    ASSERT_NO_FATAL_FAILURE(upload(stream, server, c.path, "x"));
    ASSERT_TRUE(waitUntil([&] { return stream.responseText().equalsText(c.text); }))
        << stream.responseText().c_str();
    EXPECT_EQ(stream.statusCode(), c.status);
  }
}

TEST_F(PlatformHttpStreamTest, BytesWrittenAreTheWholeBody) {
  LoopbackServer server(PLUMO_LOOPBACK_SERVER, "serve", m_log);
  std::string body(300000, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = char('a' + i % 26);
  PlatformHttpStream stream(m_connection, nullptr);
  ASSERT_NO_FATAL_FAILURE(upload(stream, server, "/echo", body));
  EXPECT_EQ(stream.bytesWritten(), 300000);
  stream.close();
  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].substr(requests[0].find("\r\n\r\n") + 4), body);
}

TEST_F(PlatformHttpStreamTest, CancelMidUploadStopsTheTransfer) {
  LoopbackServer server(PLUMO_LOOPBACK_SERVER, "serve", m_log);
  const std::string body(8 << 20, 'u');  // about five seconds for the server's slow reads
  PlatformHttpStream stream(m_connection, nullptr);
  stream.setHost("127.0.0.1", server.port(), false);
  ASSERT_TRUE(stream.preparePost("/slowpost", "application/octet-stream", 0, int32_t(body.size())));
  ASSERT_TRUE(stream.appendBody(reinterpret_cast<const uint8_t*>(body.data()), int32_t(body.size())));
  ASSERT_EQ(stream.openStreamed(), 0);
  ASSERT_TRUE(waitUntil([&] { return stream.bytesWritten() > 0; }));
  const auto started = std::chrono::steady_clock::now();
  stream.close();
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
  EXPECT_EQ(stream.statusCode(), 0);
  EXPECT_EQ(stream.bytesWritten(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_TRUE(server.requests().empty());  // the server never got the whole body
  // The stream serves again after close.
  ASSERT_NO_FATAL_FAILURE(upload(stream, server, "/echo", "again"));
  EXPECT_EQ(stream.statusCode(), 200);
}

TEST_F(PlatformHttpStreamTest, SynchronousExchanges) {
  LoopbackServer server(PLUMO_LOOPBACK_SERVER, "serve", m_log);
  PlatformHttpStream stream(m_connection, nullptr);
  const uint8_t body[] = {'p', 'i', 'n', 'g'};
  ASSERT_TRUE(stream.postSimple("127.0.0.1", "/redirect/302?to=/elsewhere", server.port(), body, 4, false,
                                "application/x-fcs"));
  EXPECT_EQ(readAll(stream), "moved");
  EXPECT_EQ(stream.statusCode(), 302);
  EXPECT_TRUE(stream.location().equalsText("/elsewhere"));
  EXPECT_NE(std::string(stream.responseHeaders().c_str()).find("Location: /elsewhere\r\n"),
            std::string::npos);
  uint8_t byte;
  EXPECT_EQ(stream.read(&byte, 1), -1);  // finished: at once

  // A long body passes the bounded queue while the reader is slow.
  ASSERT_TRUE(stream.postSimple("127.0.0.1", "/bytes/300000", server.port(), body, 4, false, nullptr));
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  const std::string bytes = readAll(stream);
  ASSERT_EQ(bytes.size(), 300000u);
  for (size_t i = 0; i < bytes.size(); i += 4097) ASSERT_EQ(uint8_t(bytes[i]), uint8_t(i % 256)) << i;

  // A reset ends the reply with -1 before its announced length.
  ASSERT_TRUE(stream.postSimple("127.0.0.1", "/reset", server.port(), body, 4, false, nullptr));
  int32_t last = 0;
  EXPECT_LT(readAll(stream, &last).size(), 100u);
  EXPECT_EQ(last, -1);
  stream.close();

  const std::vector<std::string> requests = server.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_NE(requests[0].find("Content-Type: application/x-fcs\r\n"), std::string::npos);
  EXPECT_EQ(requests[0].substr(requests[0].find("\r\n\r\n") + 4), "ping");
}

TEST_F(PlatformHttpStreamTest, AnEndlessHeaderBlockFailsThePost) {
  LoopbackServer server(PLUMO_LOOPBACK_SERVER, "serve", m_log);
  PlatformHttpStream stream(m_connection, nullptr);
  EXPECT_FALSE(stream.postSimple("127.0.0.1", "/hugeheaders", server.port(), nullptr, 0, false, nullptr));
  ASSERT_NO_FATAL_FAILURE(upload(stream, server, "/hugeheaders", "x"));
  EXPECT_EQ(stream.statusCode(), -1);
}

TEST_F(PlatformHttpStreamTest, ARefusedConnectionFailsThePost) {
  LoopbackServer refused(PLUMO_LOOPBACK_SERVER, "refuse");
  PlatformHttpStream stream(m_connection, nullptr);
  EXPECT_FALSE(stream.postSimple("127.0.0.1", "/", refused.port(), nullptr, 0, false, nullptr));
  uint8_t byte;
  EXPECT_EQ(stream.read(&byte, 1), -1);
  stream.setHost("127.0.0.1", refused.port(), false);
  ASSERT_TRUE(stream.preparePost("/", "text/plain", 0, 0));
  ASSERT_EQ(stream.openStreamed(), 0);
  EXPECT_TRUE(waitUntil([&] { return stream.statusCode() == -1; }));
  stream.close();
  stream.close();  // a second close releases nothing
}

}  // namespace
}  // namespace net
