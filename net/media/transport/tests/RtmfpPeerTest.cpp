// A transport of an "rtmfp:" connection with its own RTMFP peer: the
// serverless connect reports success at once, the interface runs its loop
// on the send thread and is up, and closing the transport ends the loop.
// Two transports on 127.0.0.1: one connects to the other as its server,
// a stream of it plays the other's stream by peer ID through the
// connection's channels, the stream that claims the peer's flow answers
// with audio and data, which arrive in order, also with 5 % of the
// datagrams lost; the peer IDs and nonces are those scripts read.
#include "net/media/transport/RtmfpPeer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "base/tests/WaitFor.h"
#include "gc/heap/GCHeap.h"
#include "net/media/transport/NetConnectionTransport.h"
#include "net/media/transport/tests/RtmfpPeerSide.h"
#include "net/media/transport/tests/TransportFakes.h"
#include "net/p2p/player/tests/UdpLossShim.h"

namespace net {
namespace {

using namespace transporttest;

class RtmfpPeerTest : public ::testing::Test {
 protected:
  // The peer-to-peer library's buffers come from the collector's heap.
  void SetUp() override { ASSERT_NE(gc::heapCreate(gc::HeapConfig{}), nullptr); }
  void TearDown() override { gc::heapDestroy(); }
};

TEST_F(RtmfpPeerTest, ServerlessConnectRunsTheInterfaceOnTheSendThread) {
  FakeConnection connection;
  {
    TransportEnvironment environment;
    auto peer = std::make_unique<RtmfpPeer>(RTMFPSettings{});
    RtmfpPeer* rtmfp = peer.get();
    environment.ownedPeer = std::move(peer);
    NetConnectionTransport transport(&connection, std::move(environment));
    ASSERT_NE(rtmfp->rtmfpStatus(), nullptr);
    TransportOptions options;
    options.uri = "RTMFP:";
    ASSERT_TRUE(transport.open("rtmfp:", -1, NetConnectionTransport::kKindRtmfp, options));
    // The send thread marks the connection connected, then queues the
    // success event.
    ASSERT_TRUE(
        base::test::waitUntil([&] { return rtmfp->connected() && !connection.postedSoFar().empty(); }));
    EXPECT_EQ(rtmfp->rtmfpStatus()->state(), RtmfpInterfaceStatus::kRunning);
    EXPECT_STREQ(transport.protocolName(), "rtmfp");
    EXPECT_EQ(connection.postedSoFar(), (std::vector<std::string>{"NetConnection.Connect.Success"}));
    transport.close(1);
    ASSERT_TRUE(base::test::waitUntil([&] { return transport.threadsStopped(); }));
    EXPECT_EQ(rtmfp->rtmfpStatus()->state(), RtmfpInterfaceStatus::kClosed);
  }
}

TEST_F(RtmfpPeerTest, ACloseBeforeTheConnectRefusesIt) {
  FakeConnection connection;
  RtmfpPeer peer{RTMFPSettings{}};
  peer.attach(&connection, nullptr);
  peer.close();
  EXPECT_FALSE(peer.connect("rtmfp:", 0, "rtmfp:"));
  EXPECT_FALSE(peer.connected());
}

constexpr uint32_t kPlayingStream = 7;
constexpr int kMessagesPerClass = 40;

RTMFPSettings sharedKeySettings() {
  RTMFPSettings settings;
  const char key[] = "media connection";
  std::copy(key, key + 16, settings.handshakeKey.begin());
  return settings;
}

bool isPeerIdText(const std::string& text) {
  return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
           return std::isdigit(uint8_t(c)) || (c >= 'a' && c <= 'f');
         });
}

// One side: a connection, its transport with an RTMFP peer of its own.
struct PeerSide : RtmfpPeerSide {
  explicit PeerSide(FakeConnection& connection) : RtmfpPeerSide(connection, sharedKeySettings()) {}
  FakeConnection* peerConnection = nullptr;
};

void sendNumbered(FakeStream& stream, uint8_t type, int number) {
  const uint8_t payload[4] = {uint8_t(type == 8 ? 0x2A : 2), uint8_t(number), 0, 0};
  NetMessageChannel& channel = stream.channels[TCMessage::mediaKind(type)];
  sendConnectionMessage(channel, type, payload, 4, uint32_t(number * 10));
}

// The routes a stream took so far, read under the lock they are taken in.
std::vector<std::string> routesOf(FakeConnection& connection, FakeStream& stream,
                                  std::vector<std::pair<std::string, int>>* numbered = nullptr) {
  RankedScope hold(connection.streamLock);
  if (numbered) {
    numbered->clear();
    for (size_t i = 0; i < stream.received.size(); ++i)
      numbered->push_back({stream.routes[i], stream.received[i]->payload()[1]});
  }
  return stream.routes;
}

class RtmfpPeersTest : public RtmfpPeerTest, public ::testing::WithParamInterface<double> {};

TEST_P(RtmfpPeersTest, AStreamPlaysAPeersStreamByPeerIdThroughTheConnection) {
  FakeConnection publisherConnection;
  FakeConnection playerConnection;
  {
    PeerSide publisher(publisherConnection);
    PeerSide player(playerConnection);
    TransportOptions serverless;
    serverless.uri = "rtmfp:";
    ASSERT_TRUE(publisher.transport->open("rtmfp:", -1, NetConnectionTransport::kKindRtmfp, serverless));
    ASSERT_TRUE(base::test::waitUntil([&] { return publisher.peer->connected(); }));
    // The streams that claim the flows peers open: the control channel of
    // the connection that treats this side as its server, and the stream
    // that serves the player's stream.
    publisher.addStream(publisherConnection, 0);
    FakeStream& serving = publisher.addStream(publisherConnection, kPlayingStream);
    const auto shim = std::make_unique<LossShim>(
        uint16_t(publisher.peer->rtmfpInterface()->directSocket().localPort()), GetParam());

    // The player connects with its connect command, which goes first on
    // the control channel.
    FakeStream& playing = player.addStream(playerConnection, kPlayingStream);
    playing.target = publisher.peer->peerText(PeerInterface::PeerText::kNearId);
    ASSERT_TRUE(isPeerIdText(playing.target));
    ASSERT_TRUE(player.connectTo(playerConnection, "127.0.0.1", shim->port()));
    // The server's answer completes the connection; the interface then
    // asks the player thread to announce its addresses.
    ASSERT_TRUE(base::test::waitUntil(
        [&] { return player.peer->rtmfpStatus()->state() == RtmfpInterfaceStatus::kRunning; }));
    ASSERT_TRUE(base::test::waitUntil([&] {
      publisher.claimIncomingPeers(publisherConnection);
      return !publisher.claimed.empty();
    }));
    EXPECT_EQ(publisher.claimed, std::vector<uint32_t>{0});
    EXPECT_EQ(playerConnection.handoffsStoredSoFar(), 1) << "the connect command was handed over";
    EXPECT_FALSE(player.peer->connected());
    playerConnection.setConnectHandoff(nullptr);
    player.peer->completeConnection();
    EXPECT_TRUE(player.peer->connected());
    EXPECT_EQ(playerConnection.peerWork.load(), 1);
    player.peer->doPendingWork();

    // The play command opens the flow to the publisher by its peer ID.
    const uint8_t play[4] = {2, 0, 4, 'p'};
    sendConnectionMessage(playing.channels[2], 20, play, 4, 0);
    ASSERT_TRUE(base::test::waitUntil(
        [&] {
          publisher.claimIncomingPeers(publisherConnection);
          return publisher.claimed.size() == 2;
        },
        std::chrono::milliseconds(20000)));
    EXPECT_EQ(publisher.claimed.back(), kPlayingStream);
    // The command reaches the serving stream's data channel.
    std::unique_ptr<TCMessage> command;
    ASSERT_TRUE(base::test::waitUntil(
        [&] {
          command.reset(serving.channels[2].takeIncoming(20));
          return command != nullptr;
        },
        std::chrono::milliseconds(20000)));
    ASSERT_EQ(command->length(), 4u);
    EXPECT_EQ(command->payload()[3], 'p');
    EXPECT_EQ(command->streamId(), kPlayingStream);

    // Audio and data, interleaved, back on the flows of the served stream.
    for (int n = 0; n < kMessagesPerClass; ++n) {
      sendNumbered(serving, 8, n);
      sendNumbered(serving, 18, n);
    }
    std::vector<std::pair<std::string, int>> arrived;
    ASSERT_TRUE(base::test::waitUntil(
        [&] { return routesOf(playerConnection, playing, &arrived).size() >= 2u * kMessagesPerClass; },
        std::chrono::milliseconds(30000)))
        << arrived.size() << " arrived";
    std::vector<int> audio, data, expected;
    for (const auto& [route, number] : arrived) (route == "audio 8" ? audio : data).push_back(number);
    for (int n = 0; n < kMessagesPerClass; ++n) expected.push_back(n);
    EXPECT_EQ(audio, expected);
    EXPECT_EQ(data, expected);
    if (GetParam() > 0) {
      EXPECT_GT(shim->dropped(), 0);
    }

    // What scripts read of the player's connection: its own peer ID, the
    // server's (here the publisher's), and the control channel's nonces.
    EXPECT_TRUE(isPeerIdText(player.peer->peerText(PeerInterface::PeerText::kNearId)));
    EXPECT_NE(player.peer->peerText(PeerInterface::PeerText::kNearId), playing.target);
    EXPECT_EQ(player.peer->peerText(PeerInterface::PeerText::kFarId), playing.target);
    const std::string nearNonce = player.peer->peerText(PeerInterface::PeerText::kNearNonce);
    const std::string farNonce = player.peer->peerText(PeerInterface::PeerText::kFarNonce);
    EXPECT_TRUE(isPeerIdText(nearNonce)) << nearNonce;
    EXPECT_TRUE(isPeerIdText(farNonce)) << farNonce;
    EXPECT_NE(nearNonce, farNonce);
    // A stream's texts: the peer it plays from or serves, and the nonces
    // of the session both streams' flows share.
    std::string playingFar, servingFar, playingNear, playingFarNonce, servingNear;
    ASSERT_TRUE(player.peer->streamPeerText(kPlayingStream, PeerInterface::PeerText::kFarId, playingFar));
    ASSERT_TRUE(publisher.peer->streamPeerText(kPlayingStream, PeerInterface::PeerText::kFarId, servingFar));
    EXPECT_EQ(playingFar, playing.target);
    EXPECT_EQ(servingFar, player.peer->peerText(PeerInterface::PeerText::kNearId));
    ASSERT_TRUE(
        player.peer->streamPeerText(kPlayingStream, PeerInterface::PeerText::kNearNonce, playingNear));
    ASSERT_TRUE(
        player.peer->streamPeerText(kPlayingStream, PeerInterface::PeerText::kFarNonce, playingFarNonce));
    ASSERT_TRUE(
        publisher.peer->streamPeerText(kPlayingStream, PeerInterface::PeerText::kNearNonce, servingNear));
    EXPECT_TRUE(isPeerIdText(playingNear)) << playingNear;
    EXPECT_EQ(servingNear, playingFarNonce);
    std::string unknown;
    EXPECT_FALSE(player.peer->streamPeerText(99, PeerInterface::PeerText::kFarId, unknown));
    // The serverless side has no control channel, so no nonces.
    EXPECT_EQ(publisher.peer->peerText(PeerInterface::PeerText::kNearNonce), "");

    player.peer->closeStream(kPlayingStream);
    publisher.peer->closeStream(kPlayingStream);
    player.transport->close(1);
    publisher.transport->close(1);
    ASSERT_TRUE(base::test::waitUntil([&] { return player.transport->threadsStopped(); }));
    ASSERT_TRUE(base::test::waitUntil([&] { return publisher.transport->threadsStopped(); }));
  }
}

// The middle of three transports on 127.0.0.1 plays the stream of one
// peer and serves another peer's play at once. Its playing stream and the
// peer it serves use the same id, so the stream that answers that peer
// has an id of its own: each of the middle's streams gets only its own
// messages, and the answers reach the served peer's stream.
TEST_F(RtmfpPeerTest, OneConnectionPlaysAPeerAndServesAnotherOnStreamsOfTheirOwn) {
  constexpr uint32_t kPlaying = 2;  // the middle's player, and the served peer's
  constexpr uint32_t kAnswering = 3;
  constexpr int kServedBase = 100;
  FakeConnection sourceConnection, middleConnection, servedConnection;
  {
    PeerSide source(sourceConnection);
    PeerSide middle(middleConnection);
    PeerSide served(servedConnection);
    TransportOptions serverless;
    serverless.uri = "rtmfp:";
    ASSERT_TRUE(source.transport->open("rtmfp:", -1, NetConnectionTransport::kKindRtmfp, serverless));
    ASSERT_TRUE(base::test::waitUntil([&] { return source.peer->connected(); }));
    source.addStream(sourceConnection, 0);
    FakeStream& sourceServing = source.addStream(sourceConnection, kPlaying);

    // The middle treats the source as its server and plays its stream.
    FakeStream& middlePlaying = middle.addStream(middleConnection, kPlaying);
    middlePlaying.target = source.peer->peerText(PeerInterface::PeerText::kNearId);
    middle.addStream(middleConnection, 0);
    FakeStream& middleAnswering = middle.addStream(middleConnection, kAnswering);
    middle.claimAs[kPlaying] = kAnswering;
    const auto connectAndComplete = [](PeerSide& side, FakeConnection& connection, PeerSide& server) {
      const uint16_t port = uint16_t(server.peer->rtmfpInterface()->directSocket().localPort());
      ASSERT_TRUE(side.connectTo(connection, "127.0.0.1", port));
      ASSERT_TRUE(base::test::waitUntil(
          [&] { return side.peer->rtmfpStatus()->state() == RtmfpInterfaceStatus::kRunning; }));
      ASSERT_TRUE(base::test::waitUntil([&] {
        server.claimIncomingPeers(*server.peerConnection);
        return !server.claimed.empty();
      }));
      connection.setConnectHandoff(nullptr);
      side.peer->completeConnection();
      side.peer->doPendingWork();
    };
    source.peerConnection = &sourceConnection;
    middle.peerConnection = &middleConnection;
    connectAndComplete(middle, middleConnection, source);
    ASSERT_FALSE(HasFatalFailure());

    // The served peer treats the middle as its server and plays from it.
    FakeStream& servedPlaying = served.addStream(servedConnection, kPlaying);
    servedPlaying.target = middle.peer->peerText(PeerInterface::PeerText::kNearId);
    connectAndComplete(served, servedConnection, middle);
    ASSERT_FALSE(HasFatalFailure());

    const uint8_t play[4] = {2, 0, 4, 'p'};
    sendConnectionMessage(middlePlaying.channels[2], 20, play, 4, 0);
    const uint8_t servedPlay[4] = {2, 0, 4, 's'};
    sendConnectionMessage(servedPlaying.channels[2], 20, servedPlay, 4, 0);
    ASSERT_TRUE(base::test::waitUntil(
        [&] {
          source.claimIncomingPeers(sourceConnection);
          middle.claimIncomingPeers(middleConnection);
          return source.claimed.size() == 2 && middle.claimed.size() == 2;
        },
        std::chrono::milliseconds(20000)));
    // Each play reached the stream that serves it, and no other.
    std::unique_ptr<TCMessage> command;
    ASSERT_TRUE(base::test::waitUntil(
        [&] {
          command.reset(middleAnswering.channels[2].takeIncoming(20));
          return command != nullptr;
        },
        std::chrono::milliseconds(20000)));
    EXPECT_EQ(command->payload()[3], 's');
    EXPECT_EQ(command->streamId(), kAnswering);
    ASSERT_TRUE(base::test::waitUntil(
        [&] {
          command.reset(sourceServing.channels[2].takeIncoming(20));
          return command != nullptr;
        },
        std::chrono::milliseconds(20000)));
    EXPECT_EQ(command->payload()[3], 'p');

    for (int n = 0; n < kMessagesPerClass; ++n) {
      sendNumbered(sourceServing, 8, n);
      sendNumbered(sourceServing, 18, n);
      sendNumbered(middleAnswering, 8, kServedBase + n);
      sendNumbered(middleAnswering, 18, kServedBase + n);
    }
    const auto numbersOf = [&](FakeConnection& connection, FakeStream& stream, int base) {
      std::vector<std::pair<std::string, int>> arrived;
      EXPECT_TRUE(base::test::waitUntil(
          [&] { return routesOf(connection, stream, &arrived).size() >= 2u * kMessagesPerClass; },
          std::chrono::milliseconds(30000)))
          << arrived.size() << " arrived";
      std::vector<int> audio, data, expected;
      for (const auto& [route, number] : arrived) (route == "audio 8" ? audio : data).push_back(number);
      for (int n = 0; n < kMessagesPerClass; ++n) expected.push_back(base + n);
      EXPECT_EQ(audio, expected);
      EXPECT_EQ(data, expected);
    };
    numbersOf(middleConnection, middlePlaying, 0);
    numbersOf(servedConnection, servedPlaying, kServedBase);
    EXPECT_TRUE(routesOf(middleConnection, middleAnswering).empty());
    EXPECT_EQ(middlePlaying.channels[2].takeIncoming(20), nullptr);

    for (PeerSide* side : {&served, &middle, &source}) side->transport->close(1);
    for (PeerSide* side : {&served, &middle, &source})
      ASSERT_TRUE(base::test::waitUntil([&] { return side->transport->threadsStopped(); }));
  }
}

INSTANTIATE_TEST_SUITE_P(Loss, RtmfpPeersTest, ::testing::Values(0.0, 0.05), [](const auto& info) {
  return info.param > 0 ? std::string("FivePercent") : "None";
});

}  // namespace
}  // namespace net
