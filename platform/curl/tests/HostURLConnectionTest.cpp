// The host URL connection against python3 servers the test starts on
// 127.0.0.1: the result table, a refused port, pausing a transfer and
// cancelling one, and the end heard exactly once.
#include "platform/curl/HostURLConnection.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "platform/curl/tests/LoopbackServer.h"

namespace platform::curl {
namespace {

// Records what the connection reports; waits for the end.
class RecordingClient : public HostURLClient {
 public:
  void onResponse(const HostURLResponse& response) override {
    std::lock_guard<std::mutex> hold(m_lock);
    responses.push_back(response);
  }
  bool onData(std::span<const uint8_t> bytes) override {
    std::lock_guard<std::mutex> hold(m_lock);
    if (refuseNext) {
      refuseNext = false;
      ++refusals;
      m_ended.notify_all();
      return false;
    }
    body.append(bytes.begin(), bytes.end());
    return true;
  }
  void onEnd(int32_t code) override {
    std::lock_guard<std::mutex> hold(m_lock);
    ends.push_back(code);
    m_ended.notify_all();
  }
  int32_t waitForEnd() {
    waitUntil([&] { return !ends.empty(); });
    return ends.front();
  }
  template <class Predicate>
  void waitUntil(Predicate done) {
    std::unique_lock<std::mutex> hold(m_lock);
    m_ended.wait(hold, done);
  }

  std::vector<HostURLResponse> responses;
  std::string body;  // guarded by the lock while the transfer runs
  std::vector<int32_t> ends;
  bool refuseNext = false;
  int refusals = 0;

 private:
  std::mutex m_lock;
  std::condition_variable m_ended;
};

TEST(HostURLConnectionTest, CurlResultsMapOntoThePlatformCodes) {
  const struct {
    CURLcode result;
    int32_t code;
  } cases[] = {
      {CURLE_OK, 0},
      {CURLE_OPERATION_TIMEDOUT, -1001},
      {CURLE_COULDNT_RESOLVE_HOST, -1003},
      {CURLE_COULDNT_CONNECT, -1004},
      {CURLE_RECV_ERROR, -1005},
      {CURLE_GOT_NOTHING, -1005},
      {CURLE_PEER_FAILED_VERIFICATION, -1202},
      {CURLE_URL_MALFORMAT, -2131},
      {CURLE_OUT_OF_MEMORY, -108},
  };
  for (const auto& c : cases) EXPECT_EQ(platformCodeOfCurlResult(c.result), c.code) << c.result;
}

TEST(HostURLConnectionTest, ARefusedPortEndsWithCannotConnect) {
  test::LoopbackServer closed(PLUMO_LOOPBACK_SERVER, "refuse");  // binds and closes: the port is free
  HostURLConnection connection;
  RecordingClient client;
  HostURLRequest request;
  request.url = "http://127.0.0.1:" + std::to_string(closed.port()) + "/";
  ASSERT_NE(connection.start(request, &client), 0u);
  EXPECT_EQ(client.waitForEnd(), kCannotConnectToHost);
  EXPECT_TRUE(client.responses.empty());
}

TEST(HostURLConnectionTest, OnlyHttpAndHttpsAreSpoken) {
  HostURLConnection connection;
  RecordingClient client;
  HostURLRequest request;
  request.url = "file:///etc/hostname";
  ASSERT_NE(connection.start(request, &client), 0u);
  EXPECT_EQ(client.waitForEnd(), kBadUrl);
  EXPECT_TRUE(client.body.empty());
}

// A transfer of 200,000 bytes whose first block the client refuses.
class PausedTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    client.refuseNext = true;
    HostURLRequest request;
    request.url = server.url("/bytes/200000");
    id = connection.start(request, &client);
    ASSERT_NE(id, 0u);
  }

  test::LoopbackServer server{PLUMO_LOOPBACK_SERVER, "serve"};
  HostURLConnection connection;
  RecordingClient client;
  uint64_t id = 0;
};

TEST_F(PausedTransferTest, GoesOnAtResumeAndEndsOnce) {
  // The refused block paused the transfer: nothing more comes until resume.
  client.waitUntil([&] { return client.refusals == 1; });
  EXPECT_TRUE(client.body.empty());
  connection.resume(id);
  EXPECT_EQ(client.waitForEnd(), kTransferDone);
  EXPECT_EQ(client.body.size(), 200000u);
  EXPECT_EQ(uint8_t(client.body[300]), 300 % 256);
  ASSERT_EQ(client.responses.size(), 1u);
  EXPECT_EQ(client.responses[0].status, 200);
  EXPECT_EQ(client.responses[0].expectedLength, 200000);
  connection.cancelAndWait(id);  // an ended transfer: returns at once
  EXPECT_EQ(client.ends.size(), 1u);
}

TEST_F(PausedTransferTest, CancellingEndsItAsCancelled) {
  connection.cancelAndWait(id);
  ASSERT_EQ(client.ends.size(), 1u);
  EXPECT_EQ(client.ends[0], kTransferCancelled);
}

}  // namespace
}  // namespace platform::curl
