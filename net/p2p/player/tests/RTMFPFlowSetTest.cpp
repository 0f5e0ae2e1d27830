// Two players' flow sets and API adapters on the in-process test wire: the
// control channel to a minimal responder built from the same pieces, the
// set keepalive user control, a stream played by peer ID and answered on
// channel flows with flow synchronisation between them, and the refusals
// (short messages, flows of other kinds, syncs for unknown streams, a
// failed data channel taking its siblings).
#include "net/p2p/player/RTMFPFlowSet.h"

#include <gtest/gtest.h>
#include <netdb.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include "media/messages/TCMessage.h"
#include "net/p2p/player/RTMFPAPIAdapter.h"
#include "net/p2p/transport/RTMPMetadataAdapter.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/SendFlow.h"
#include "net/p2p/transport/testsupport/TestWire.h"
#include "net/p2p/transport/tests/CryptoAdapterFixture.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace net {
namespace {

using Bytes = std::vector<uint8_t>;

struct Delivered {
  uint8_t type;
  uint32_t streamId;
  Bytes payload;
  RTMFP::RecvFlow* flow;
};

class FlowHost : public RTMFPConnectionHost {
 public:
  void queueStatusEvent(const char*, const char*) override {}
  bool sendQueuedMessage() override {
    ++queuedAsks;
    return false;
  }
  void deliverMessage(TCMessage* message, RTMFPBinding*, RTMFP::RecvFlow* flow) override {
    delivered.push_back({message->type(), message->streamId(),
                         Bytes(message->payload(), message->payload() + message->length()), flow});
    delete message;
  }
  void queueIncomingFlow(uint32_t streamId, RTMFP::RecvFlow* flow) override {
    incoming.push_back({streamId, flow});
  }
  RTMFPStreamRecord* findStream(uint32_t streamId) override {
    const auto found = streams.find(streamId);
    return found == streams.end() ? nullptr : found->second;
  }
  void setConnectionLost() override { ++lost; }

  int queuedAsks = 0;
  int lost = 0;
  std::vector<Delivered> delivered;
  std::vector<std::pair<uint32_t, RTMFP::RecvFlow*>> incoming;
  std::map<uint32_t, RTMFPStreamRecord*> streams;
};

// One side: an endpoint on a wire station with the player's flow set and
// API adapter over the basic crypto adapter.
struct FlowPlayer {
  FlowPlayer(RTMFP::test::TestWire::Station* station, uint32_t seed)
      : station(station),
        random(new RTMFP::test::SeededRandom(seed)),
        crypto(true, nullptr, random, RTMFP::test::testDefaultKey()),
        flows(&host, &crypto),
        api(&flows) {
    instance = new RTMFP::Instance(station, &api, &crypto, &metadata);
    flows.setEndpoint(instance);
    station->attach(instance);
  }
  ~FlowPlayer() {
    for (auto& [id, flow] : host.incoming) flow->release();
    station->detach();
    instance->release();
    random->release();
  }
  uint16_t port() const { return ntohs(station->address().sin_port); }

  RTMFP::test::TestWire::Station* station;
  RTMFP::test::SeededRandom* random;
  RTMFP::BasicCryptoAdapter crypto;
  RTMFP::RTMPMetadataAdapter metadata{true};
  FlowHost host;
  RTMFPFlowSet flows;
  RTMFPAPIAdapter api;
  RTMFP::Instance* instance;
};

std::unique_ptr<TCMessage> flowMessage(uint8_t type, uint32_t streamId, const Bytes& payload,
                                       uint32_t timestamp = 0) {
  auto message = std::make_unique<TCMessage>(int32_t(payload.size()));
  message->setType(type);
  message->setStreamId(streamId);
  message->setTimestamp(timestamp);
  message->appendPayload(payload.data(), int32_t(payload.size()));
  return message;
}

class RTMFPFlowSetTest : public RTMFPUtil::test::UtilTest {
 protected:
  void SetUp() override {
    UtilTest::SetUp();
    wire = std::make_unique<RTMFP::test::TestWire>(282);
    player = std::make_unique<FlowPlayer>(wire->addStation(), 1);
    server = std::make_unique<FlowPlayer>(wire->addStation(), 2);
  }
  void TearDown() override {
    player->flows.closeStream(&playerStream);
    server->flows.closeStream(&serverStream);
    server->flows.closeStream(&publisher);
    player->flows.closeControlChannel();
    wire->run(100);
    // As the interface's close does: the sessions end at once and their
    // flows report their end, which gives the adapters' references back.
    player->instance->shutdown();
    server->instance->shutdown();
    wire->run(1000);
    player.reset();
    server.reset();
    wire.reset();
    for (auto& record : records) record.reset();
    UtilTest::TearDown();
  }
  // The player's control channel to the responder, which claims it as its
  // stream 0 and answers on a flow back.
  void openControlChannel() {
    player->flows.setServer("127.0.0.1", server->port());
    RTMFP::SendFlow* control = nullptr;
    ASSERT_EQ(player->flows.openFlow(0, RTMFPFlowSet::kData, nullptr, "rtmfp://127.0.0.1/app", &control), 0);
    ASSERT_NE(control, nullptr);
    wire->run(2000);
    ASSERT_TRUE(player->api.flowsReady()) << "the control flow became writable";
    // Its first message (the connect command) announces the flow.
    ASSERT_TRUE(player->flows.sendMessage(*flowMessage(20, 0, {2, 0, 7, 'c', 'o', 'n', 'n', 'e', 'c', 't'}),
                                          nullptr));
    wire->run(500);
    ASSERT_EQ(server->host.incoming.size(), 1u);
    auto [id, flow] = server->host.incoming[0];
    server->host.incoming.clear();
    EXPECT_EQ(id, 0u);
    server->flows.claimIncomingFlow(&serverStream, flow, id);
    wire->run(100);
    EXPECT_TRUE(server->host.delivered.empty()) << "a stream takes no message of stream 0";
  }
  // The player plays the publisher's stream 7 by its peer ID; the flow
  // goes to the server's address, where the publisher is here. The
  // server's end of it is taken from the server's incoming flows.
  void playByPeerId(RTMFP::SendFlow** play, RTMFP::RecvFlow** incoming) {
    playerStream.id = 7;
    player->host.streams[7] = &playerStream;
    playerStream.target.setText(server->crypto.nearPeerIdText());
    ASSERT_EQ(player->flows.openFlow(7, RTMFPFlowSet::kData, &playerStream, nullptr, play), 0);
    ASSERT_NE(*play, nullptr);
    EXPECT_EQ(playerStream.peerBinding.flow, *play);
    (*play)->write(Bytes{20, 0, 0, 0, 0, 2, 0, 4, 'p', 'l', 'a', 'y'}.data(), 12, nullptr);
    wire->run(1000);
    ASSERT_EQ(server->host.incoming.size(), 1u);
    EXPECT_EQ(server->host.incoming[0].first, 7u);
    *incoming = server->host.incoming[0].second;
    server->host.incoming.clear();
  }
  // The control channel, then the publisher's stream played by peer ID and
  // served: the server's end of the play flow becomes the publisher's.
  void servePublisherByPeerId(RTMFP::RecvFlow** served) {
    ASSERT_NO_FATAL_FAILURE(openControlChannel());
    RTMFP::SendFlow* play = nullptr;
    ASSERT_NO_FATAL_FAILURE(playByPeerId(&play, served));
    server->flows.claimIncomingFlow(&publisher, *served, 7);
  }
  void serverSends(uint8_t type, const Bytes& payload) {
    ASSERT_TRUE(server->flows.sendMessage(*flowMessage(type, 0, payload), &serverStream));
    wire->run(500);
  }

  std::unique_ptr<RTMFP::test::TestWire> wire;
  std::unique_ptr<FlowPlayer> player;
  std::unique_ptr<FlowPlayer> server;
  // Their texts live on the test's heap, so they go before it.
  std::unique_ptr<RTMFPStreamRecord> records[3] = {std::make_unique<RTMFPStreamRecord>(),
                                                   std::make_unique<RTMFPStreamRecord>(),
                                                   std::make_unique<RTMFPStreamRecord>()};
  RTMFPStreamRecord& serverStream = *records[0];
  RTMFPStreamRecord& playerStream = *records[1];
  RTMFPStreamRecord& publisher = *records[2];
};

TEST_F(RTMFPFlowSetTest, ServerKeepaliveIsClampedAndShortMessagesDropped) {
  openControlChannel();
  // Set keepalive 1000 and 999999 ms: 5000 for the server, 300000 for peers.
  serverSends(4, {0x00, 0x29, 0x00, 0x00, 0x03, 0xE8, 0x00, 0x0F, 0x42, 0x3F});
  EXPECT_NE(player->flows.serverReceiveFlow(), nullptr);
  EXPECT_EQ(player->flows.serverKeepalive, 5000u);
  EXPECT_EQ(player->instance->defaultKeepalive(), 300000u);
  // A flow sync for a stream the player does not have: discarded.
  serverSends(4, {0x00, 0x22, 0, 0, 0, 1, 0, 0, 0, 2});
  // Four bytes are no stream message; the command after them arrives.
  RTMFP::SendFlow* back = serverStream.channels[RTMFPFlowSet::kData].flow;
  ASSERT_NE(back, nullptr);
  const uint8_t shortMessage[4] = {20, 0, 0, 0};
  back->write(shortMessage, 4, nullptr);
  serverSends(20, {2, 0, 4, 't', 'e', 's', 't'});
  ASSERT_EQ(player->host.delivered.size(), 1u);
  EXPECT_EQ(player->host.delivered[0].type, 20);
  EXPECT_EQ(player->host.delivered[0].payload, (Bytes{2, 0, 4, 't', 'e', 's', 't'}));
}

TEST_F(RTMFPFlowSetTest, PeerStreamGetsChannelFlowsWithFlowSyncBetweenThem) {
  RTMFP::RecvFlow* flow = nullptr;
  ASSERT_NO_FATAL_FAILURE(servePublisherByPeerId(&flow));
  EXPECT_EQ(publisher.target.servedReceiveFlow, flow);
  EXPECT_STREQ(publisher.target.specifierData(), player->crypto.nearPeerIdText());

  // Video, data, video: the data message opens the second channel flow
  // (one sync), the video after data sends another.
  const Bytes video1 = {0x12, 1, 1}, data = {2, 0, 1, 'x'}, video2 = {0x22, 2, 2};
  ASSERT_TRUE(server->flows.sendMessage(*flowMessage(9, 7, video1, 10), &publisher));
  EXPECT_EQ(server->flows.syncCounter(), 0u) << "a single channel flow sends no sync";
  ASSERT_TRUE(server->flows.sendMessage(*flowMessage(18, 7, data, 20), &publisher));
  ASSERT_TRUE(server->flows.sendMessage(*flowMessage(9, 7, video2, 30), &publisher));
  EXPECT_EQ(server->flows.syncCounter(), 2u);
  EXPECT_EQ(publisher.channelFlowCount(), 2);
  wire->run(2000);
  ASSERT_EQ(player->host.delivered.size(), 3u);
  EXPECT_EQ(player->host.delivered[0].payload, video1);
  EXPECT_EQ(player->host.delivered[0].streamId, 7u);
  EXPECT_EQ(player->host.delivered[2].payload, video2);
  EXPECT_EQ(player->host.delivered[1].payload, data);
  EXPECT_NE(playerStream.flowSync, nullptr) << "the syncs reached the stream";
  EXPECT_EQ(playerStream.receiveFlows.size(), 2u);

  // The player refuses the data channel's flow: its failure closes the
  // video flow of the stream too.
  RTMFP::RecvFlow* dataFlow = player->host.delivered[1].flow;
  EXPECT_NE(dataFlow, player->host.delivered[0].flow);
  auto& flows = playerStream.receiveFlows;
  flows.erase(std::find(flows.begin(), flows.end(), dataFlow));
  dataFlow->close();
  dataFlow->release();
  wire->run(3000);
  EXPECT_EQ(publisher.channels[RTMFPFlowSet::kData].flow, nullptr);
  EXPECT_EQ(publisher.channels[RTMFPFlowSet::kVideo].flow, nullptr);
}

TEST_F(RTMFPFlowSetTest, AFlowClaimedWithoutAStreamIsRefused) {
  openControlChannel();
  RTMFP::SendFlow* play = nullptr;
  RTMFP::RecvFlow* flow = nullptr;
  ASSERT_NO_FATAL_FAILURE(playByPeerId(&play, &flow));
  play->retain();
  const int32_t peerStreams = server->flows.peerStreamCount;
  server->flows.claimIncomingFlow(nullptr, flow, 7);
  wire->run(2000);
  EXPECT_FALSE(play->isOpen()) << "the server refused the flow";
  EXPECT_EQ(server->flows.peerStreamCount, peerStreams);
  play->release();
}

TEST_F(RTMFPFlowSetTest, AServedStreamWithNoFlowOfItsOwnClosesWhenItsPeerLeaves) {
  RTMFP::RecvFlow* flow = nullptr;
  ASSERT_NO_FATAL_FAILURE(servePublisherByPeerId(&flow));
  const int32_t peerStreams = server->flows.peerStreamCount;
  EXPECT_FALSE(publisher.closedForScripts);
  player->flows.closeFlow(&playerStream.peerBinding);
  wire->run(3000);
  EXPECT_TRUE(publisher.receiveFlows.empty());
  EXPECT_TRUE(publisher.closedForScripts);
  EXPECT_EQ(server->flows.peerStreamCount, peerStreams - 1);
}

TEST_F(RTMFPFlowSetTest, FlowsOfAnotherKindAreNotAccepted) {
  openControlChannel();
  auto* metadata = new RTMFP::RTMPMetadata();
  metadata->setKind(RTMFP::RTMPMetadata::kGC);
  RTMFP::SendFlow* other =
      server->instance->openFlowInSession(serverStream.target.servedReceiveFlow, metadata, 4096, 5, nullptr);
  metadata->release();
  ASSERT_NE(other, nullptr);
  other->retain();  // the API adapter's, given back when the flow ends
  other->retain();  // the test's own
  other->write(Bytes{20, 0, 0, 0, 0, 1}.data(), 6, nullptr);
  wire->run(2000);
  EXPECT_TRUE(player->host.incoming.empty());
  EXPECT_TRUE(player->host.delivered.empty());
  EXPECT_FALSE(other->isOpen()) << "the player refused the flow";
  other->release();
}

TEST(RTMFPFlowSetTables, ChannelsPrioritiesAndServerCandidates) {
  const struct {
    uint8_t type;
    int channel;
  } channels[] = {{8, 0}, {0x28, 0}, {9, 1}, {0x29, 1}, {23, 3}, {20, 2}, {17, 2}, {18, 2}, {4, 2}};
  for (const auto& c : channels) EXPECT_EQ(RTMFPFlowSet::channelOf(c.type), c.channel) << int(c.type);
  EXPECT_EQ(RTMFPFlowSet::priorityOf(RTMFPFlowSet::kAudio, false), 6);
  EXPECT_EQ(RTMFPFlowSet::priorityOf(RTMFPFlowSet::kVideo, false), 4);
  EXPECT_EQ(RTMFPFlowSet::priorityOf(RTMFPFlowSet::kData, false), 5);
  EXPECT_EQ(RTMFPFlowSet::priorityOf(RTMFPFlowSet::kData, true), 7);
  EXPECT_EQ(RTMFPFlowSet::priorityOf(RTMFPFlowSet::kChannel23, false), 3);

  // Eight IPv4 and two IPv6 results: the first six IPv4 ones, in order.
  std::vector<sockaddr_in> four(8);
  std::vector<sockaddr_in6> six(2);
  std::vector<addrinfo> entries(10);
  for (int i = 0; i < 10; ++i) {
    addrinfo& entry = entries[size_t(i)];
    entry = addrinfo{};
    const bool v6 = i == 1 || i == 4;
    if (v6) {
      sockaddr_in6& address = six[i == 1 ? 0 : 1];
      address = sockaddr_in6{};
      address.sin6_family = AF_INET6;
      entry.ai_family = AF_INET6;
      entry.ai_addr = reinterpret_cast<sockaddr*>(&address);
      entry.ai_addrlen = sizeof address;
    } else {
      sockaddr_in& address = four[size_t(i - (i > 4 ? 2 : i > 1 ? 1 : 0))];
      address = sockaddr_in{};
      address.sin_family = AF_INET;
      address.sin_addr.s_addr = htonl(0x0A000000u + uint32_t(i));
      entry.ai_family = AF_INET;
      entry.ai_addr = reinterpret_cast<sockaddr*>(&address);
      entry.ai_addrlen = sizeof address;
    }
    if (i > 0) entries[size_t(i - 1)].ai_next = &entry;
  }
  const std::vector<sockaddr_in> candidates = RTMFPFlowSet::serverCandidates(&entries[0]);
  ASSERT_EQ(candidates.size(), 6u);
  const uint32_t expected[] = {0, 2, 3, 5, 6, 7};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(ntohl(candidates[i].sin_addr.s_addr), 0x0A000000u + expected[i]);
}

TEST(RTMFPFlowSetTables, OnlyAvcSorensonAndDataMayGoPartiallyReliable) {
  RTMFPStreamRecord lax;
  RTMFPStreamRecord strict;
  strict.videoReliable = true;
  strict.dataReliable = true;
  const struct {
    uint8_t type;
    Bytes payload;
    const RTMFPStreamRecord* stream;
    bool partial;
  } cases[] = {
      {9, {0x17, 1}, &lax, true},      // AVC
      {9, {0x22, 1}, &lax, true},      // Sorenson H.263
      {9, {0x14, 1}, &lax, false},     // VP6: always fully reliable
      {9, {0x12, 1}, &strict, false},  // the stream wants its video whole
      {9, {}, &lax, false},
      {8, {0xAF, 1}, &lax, false},  // audio, whatever the flags
      {18, {2, 0, 1, 'x'}, &lax, true},
      {23, {0}, &lax, true},
      {18, {2, 0, 1, 'x'}, &strict, false},
      {18, {2, 0, 1, 'x'}, nullptr, false},  // the connection's own messages
  };
  for (const auto& c : cases) {
    const auto message = flowMessage(c.type, 1, c.payload);
    EXPECT_EQ(RTMFPFlowSet::isPartiallyReliable(RTMFPFlowSet::channelOf(c.type), *message, c.stream),
              c.partial)
        << int(c.type) << " " << (c.payload.empty() ? -1 : c.payload[0]);
  }
}

}  // namespace
}  // namespace net
