// The connection's close sequence, its notifications and their nesting
// rule, the capability that keeps the script object bound, the connect
// handoff, and, against nginx's RTMP module on the loopback interface, a
// prepared connect command whose "_result" arrives in the connection's
// channel.
#include "net/media/connection/NetConnection.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/tests/WaitFor.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/rtmp/tests/NginxRtmpServer.h"
#include "net/media/transport/tests/TransportFakes.h"

namespace net {
namespace {

using namespace transporttest;

using ScriptObjectRecord = connectiontest::ScriptObject;

// Counts its deletion.
struct CountedStream : FakeStream {
  CountedStream(int* deleted, uint32_t id) : FakeStream(nullptr, id), deleted(deleted) {}
  ~CountedStream() override { ++*deleted; }
  int* deleted;
};

struct CountedGroup : ConnectionGroup {
  explicit CountedGroup(int* deleted) : deleted(deleted) {}
  ~CountedGroup() override { ++*deleted; }
  int* deleted;
};

TEST(NetConnectionTest, CloseRunsOnceAndHandsTheTransportToTheClosingList) {
  ClosingTransportList closing;
  int deletedStreams = 0;
  int deletedGroups = 0;
  ScriptObjectRecord object;
  {
    NetConnection connection(closing);
    connection.bindScriptObject(&object);
    connection.attachStream(new CountedStream(&deletedStreams, 3));
    connection.attachStream(new CountedStream(&deletedStreams, 4));
    connection.attachGroup(new CountedGroup(&deletedGroups));
    connection.setConnectHandoff(new TCMessage(10));
    ASSERT_NE(connection.transport(), nullptr);
    connection.close();
    EXPECT_TRUE(connection.isClosed());
    EXPECT_EQ(connection.transport(), nullptr);
    EXPECT_EQ(closing.size(), 1u);
    EXPECT_EQ(deletedStreams, 2);
    EXPECT_EQ(deletedGroups, 1);
    EXPECT_FALSE(object.bound);
    EXPECT_EQ(connection.findStream(3), nullptr);
    connection.close();  // nothing more, and the destructor does not close again
    EXPECT_EQ(closing.size(), 1u);
  }
  EXPECT_EQ(deletedStreams, 2);
  closing.reapClosingTransports(true);
  EXPECT_EQ(closing.size(), 0u);
}

TEST(NetConnectionTest, NotifyClosedKeepsTheObjectOnlyWithTheCapability) {
  for (uint32_t capabilities : {0u, 0x20u, 0x1Fu}) {
    SCOPED_TRACE(capabilities);
    ClosingTransportList closing;
    ScriptObjectRecord object;
    NetConnection connection(closing);
    object.connected = true;
    connection.bindScriptObject(&object);
    connection.setServerCapabilities(capabilities);
    connection.notifyClosed();
    EXPECT_FALSE(object.connected);
    EXPECT_EQ(object.events, (std::vector<std::string>{"onStatus NetConnection.Connect.Closed status"}));
    const bool survives = capabilities & 0x20;
    EXPECT_EQ(connection.survivesTransportLoss(), survives);
    EXPECT_EQ(object.bound, survives);
    EXPECT_EQ(connection.scriptObject() != nullptr, survives);
  }
  // A serverless connection never survives a transport loss.
  ClosingTransportList closing;
  NetConnection serverless(closing);
  serverless.setServerless(true);
  serverless.setServerCapabilities(0x20);
  EXPECT_FALSE(serverless.survivesTransportLoss());
}

TEST(NetConnectionTest, AConnectAnswerDuringAClosedEventRaisesNoSecondEvent) {
  ClosingTransportList closing;
  ScriptObjectRecord object;
  NetConnection connection(closing);
  connection.bindScriptObject(&object);
  connection.setServerCapabilities(0x20);  // the object stays bound after the event
  object.onStatusHandler = [&] { connection.notifyConnectResult(true); };
  connection.notifyClosed();
  EXPECT_TRUE(object.connected);  // set by the nested answer
  EXPECT_EQ(object.events, (std::vector<std::string>{"onStatus NetConnection.Connect.Closed status"}));
  object.onStatusHandler = nullptr;
  connection.notifyConnectResult(false);
  EXPECT_EQ(object.events.back(), "onStatus NetConnection.Connect.Failed error");
  EXPECT_FALSE(connection.isConnected());
}

TEST(NetConnectionTest, TheScriptObjectsDeathResetsAServerlessConnectionsStreams) {
  for (bool serverless : {true, false}) {
    SCOPED_TRACE(serverless);
    ClosingTransportList closing;
    ScriptObjectRecord object;
    int deleted = 0;
    NetConnection connection(closing);
    connection.setServerless(serverless);
    connection.bindScriptObject(&object);
    auto* stream = new CountedStream(&deleted, 1);
    connection.attachStream(stream);
    connection.onScriptObjectDestroyed();
    EXPECT_EQ(stream->resets, serverless ? 1 : 0);
    EXPECT_EQ(connection.scriptObject(), nullptr);
    EXPECT_FALSE(object.bound);
    EXPECT_FALSE(connection.transport()->isTransportOpen());
  }
}

// Notes, as it is deleted, whether its thread holds the connection's
// stream-list lock and how many streams the list still has.
struct ListWatchingStream : FakeStream {
  ListWatchingStream(NetConnection& connection, std::vector<std::string>& log, uint32_t id)
      : FakeStream(nullptr, id), connection(connection), log(log) {}
  ~ListWatchingStream() override {
    int32_t left = 0;
    connection.forEachStream([&](TransportStream&) { ++left; });
    log.push_back(std::to_string(streamId()) +
                  (connection.streamListLock().heldByCurrentThread() ? " locked" : "") + " left " +
                  std::to_string(left));
  }
  NetConnection& connection;
  std::vector<std::string>& log;
};

TEST(NetConnectionTest, DeleteAllStreamsDeletesEachOutsideTheListLock) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  std::vector<std::string> log;
  for (uint32_t id : {1u, 2u, 3u}) connection.attachStream(new ListWatchingStream(connection, log, id));
  connection.detachStream(nullptr);  // nothing
  connection.deleteAllStreams();
  // First to last: the newest stream heads the list.
  EXPECT_EQ(log, (std::vector<std::string>{"3 left 2", "2 left 1", "1 left 0"}));
  EXPECT_FALSE(connection.hasStreams());
  connection.deleteAllStreams();
  EXPECT_EQ(log.size(), 3u);
}

TEST(NetConnectionTest, TheConnectHandoffIsTakenOnce) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  EXPECT_EQ(connection.takeConnectHandoff(), nullptr);
  auto* command = new TCMessage(5);
  connection.setConnectHandoff(command);
  std::unique_ptr<TCMessage> taken(connection.takeConnectHandoff());
  EXPECT_EQ(taken.get(), command);
  EXPECT_EQ(connection.takeConnectHandoff(), kConnectHandoffTaken);
  EXPECT_EQ(connection.takeConnectHandoff(), kConnectHandoffTaken);
  auto* next = new TCMessage(6);
  connection.setConnectHandoff(next);
  std::unique_ptr<TCMessage> again(connection.takeConnectHandoff());
  EXPECT_EQ(again.get(), next);
}

TEST(NetConnectionTest, PostedCodesComeBackInOrder) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  connection.postStatusCode(tlsStatusText(kTlsUntrustedSigner));
  connection.postStatusCode(tlsStatusText(kTlsCertificateExpired));
  EXPECT_EQ(connection.takePostedCodes(),
            (std::vector<std::string>{"NetConnection.Connect.CertificateUntrustedSigner",
                                      "NetConnection.Connect.CertificateExpired"}));
  EXPECT_TRUE(connection.takePostedCodes().empty());
  EXPECT_TRUE(tlsStatusText(kTlsSuccess).empty());
  EXPECT_TRUE(tlsStatusText(kTlsNoConnection).empty());
}

TEST(NetConnectionTest, ConnectCommandGetsItsResultFromNginx) {
  PLUMO_NEEDS_NGINX_RTMP();
  rtmptest::NginxRtmpServer server("live", 4096);
  ASSERT_GT(server.port(), 0) << server.errorLog();

  ClosingTransportList closing;
  NetConnection connection(closing);
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live";
  const std::vector<uint8_t> command = rtmptest::connectCommand("live", url);
  TCMessage* prepared = connection.connectionChannel().makeMessage(kMessageCommandAmf0, command.data(),
                                                                   int32_t(command.size()), 0);
  connection.transport()->setConnectCommands(nullptr, prepared);
  ASSERT_TRUE(connection.openTransport("127.0.0.1", server.port(), NetConnectionTransport::kKindRtmp, {}));

  std::unique_ptr<TCMessage> answer;
  base::test::waitUntil([&] {
    answer.reset(connection.connectionChannel().takeIncoming(kMessageCommandAmf0));
    return answer != nullptr || !connection.transport()->isTransportOpen();
  });
  ASSERT_TRUE(answer) << "closed " << connection.transport()->closedReason() << "; server log:\n"
                      << server.errorLog();
  const std::string result = "\x02\x00\x07_result";
  ASSERT_GE(answer->length(), result.size());
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(answer->payload()), result.size()), result);
  EXPECT_EQ(connection.transport()->reader().chunkSize(), 4096u);
  EXPECT_GT(connection.transport()->writer().peerAckWindow(), 0u);
  EXPECT_STREQ(connection.transport()->protocolName(), "rtmp");
  const auto statistics = connection.transport()->statistics();
  EXPECT_GE(statistics.messages[0][1][0], 1u);  // the connect command, sent

  connection.close();
  closing.reapClosingTransports(true);
  EXPECT_EQ(closing.size(), 0u);
}

}  // namespace
}  // namespace net
