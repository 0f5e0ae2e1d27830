// Two RTMFP interfaces on 127.0.0.1, each running its network loop: the
// player connects to the publisher as its server (the publisher's host
// claims the control channel), then plays the publisher's stream by its
// peer ID; the publisher answers on audio and data flows. Every message
// arrives, each class in order; also with 5 % of the datagrams dropped by
// a shim between the two sockets; and through coturn, when the two meet only
// by the publisher's relayed address and a socket filter on both direct
// sockets lets in nothing that does not come from the relay; and the relay
// allocated again after its server went away mid-stream and came back.
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "media/messages/TCMessage.h"
#include "net/p2p/player/RTMFPInterface.h"
#include "net/p2p/player/tests/UdpLossShim.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/Session.h"
#include "net/p2p/transport/tests/CoturnServer.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace net {
namespace {

constexpr uint32_t kPlayedStream = 5;
constexpr int kTwoPlayerMessagesPerClass = 40;

RTMFPSettings twoPlayerSettings() {
  RTMFPSettings settings;
  const char key[] = "two players key!";
  std::copy(key, key + 16, settings.handshakeKey.begin());
  return settings;
}

// What a side's connection sees: the messages delivered to it, and (on the
// publisher) the flows a peer opened, claimed on the network thread.
class SideHost : public RTMFPConnectionHost {
 public:
  struct Claim : RTMFPInterface::WorkRecord {
    SideHost* host = nullptr;
    RTMFP::RecvFlow* flow = nullptr;
    uint32_t streamId = 0;
  };

  void queueStatusEvent(const char*, const char*) override {}
  void deliverMessage(TCMessage* message, RTMFPBinding*, RTMFP::RecvFlow*) override {
    std::lock_guard<std::mutex> hold(lock);
    if (message->length() >= 2) received.push_back({message->type(), message->payload()[1]});
    delete message;
  }
  void queueIncomingFlow(uint32_t streamId, RTMFP::RecvFlow* flow) override {
    auto* claim = new Claim;
    claim->host = this;
    claim->flow = flow;
    claim->streamId = streamId;
    if (streamId == kPlayedStream && flow->session()) flowInterface = flow->session()->interfaceId();
    rtmfp->postPlayerFunction(
        [](RTMFPInterface::WorkRecord* work) {
          auto* record = static_cast<Claim*>(work);
          SideHost* self = record->host;
          RTMFPStreamRecord* stream = record->streamId == kPlayedStream ? &self->publisher : &self->control;
          self->rtmfp->flows().claimIncomingFlow(stream, record->flow, record->streamId);
          if (stream == &self->publisher) self->publisherReady = true;
        },
        claim);
  }
  std::vector<std::pair<uint8_t, uint8_t>> receivedSoFar() {
    std::lock_guard<std::mutex> hold(lock);
    return received;
  }

  RTMFPInterface* rtmfp = nullptr;
  RTMFPStreamRecord control;
  RTMFPStreamRecord publisher;
  RTMFPStreamRecord played;
  std::atomic<bool> publisherReady{false};
  std::atomic<int32_t> flowInterface{-1};  // the interface of the played stream's session
  std::mutex lock;
  std::vector<std::pair<uint8_t, uint8_t>> received;  // type, number
};

// Runs a function on an interface's network thread and waits for it.
template <typename Function>
void onNetworkThread(RTMFPInterface& rtmfp, Function function) {
  static Function* pending;
  pending = &function;
  rtmfp.synchronousCall([](RTMFPInterface*) { (*pending)(); });
}

bool waitForTwoPlayers(const std::function<bool()>& done, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 10) {
    if (done()) return true;
    usleep(10000);
  }
  return done();
}

std::unique_ptr<TCMessage> numbered(uint8_t type, int number) {
  auto message = std::make_unique<TCMessage>(4);
  message->setType(type);
  message->setStreamId(kPlayedStream);
  message->setTimestamp(uint32_t(number * 10));
  const uint8_t payload[4] = {uint8_t(type == 8 ? 0x2A : 2), uint8_t(number), 0, 0};
  message->appendPayload(payload, 4);
  return message;
}

// The two sides, each interface on its own network thread: the publisher
// connects serverless, the player to the publisher as its server at the
// address given, plays the publisher's stream by its peer ID and gets
// audio and data back.
class TwoSides {
 public:
  explicit TwoSides(const RTMFPSettings& settings)
      : publisher(publisherHost.get(), settings), player(playerHost.get(), settings) {
    publisherHost->rtmfp = &publisher;
    playerHost->rtmfp = &player;
    publisherHost->publisher.dataReliable = true;  // nothing may be abandoned: the test counts every message
  }
  ~TwoSides() {
    player.closeAndWait();
    publisher.closeAndWait();
    if (playerThread.joinable()) playerThread.join();
    if (publisherThread.joinable()) publisherThread.join();
  }

  // The publisher's direct port once it runs, or 0.
  uint16_t startPublisher() {
    publisherThread = std::thread([this] {
      if (!publisher.connect(nullptr, 0, "rtmfp:")) return;
      publisherPort = publisher.directSocket().localPort();
      publisher.run();
    });
    waitForTwoPlayers([&] { return publisherPort.load() != 0; }, 5000);
    return uint16_t(publisherPort.load());
  }

  // The player connects to the publisher at the port of 127.0.0.1, plays
  // its stream and receives every message of both classes in order;
  // whenRunning runs once the player's loop runs, before the handshake ends.
  void playFrom(uint16_t port, const std::function<void()>& whenRunning = {}) {
    const std::string url = "rtmfp://127.0.0.1:" + std::to_string(port) + "/app";
    playerThread = std::thread([this, port, url] {
      if (player.connect("127.0.0.1", port, url.c_str())) player.run();
    });
    ASSERT_TRUE(
        waitForTwoPlayers([&] { return player.status().state() == RtmfpInterfaceStatus::kRunning; }, 5000));
    if (whenRunning) whenRunning();
    // The connect command opens the control channel at the publisher.
    ASSERT_TRUE(waitForTwoPlayers([&] { return player.flowsReady(); }, 20000))
        << "player read " << player.datagramsReceived() << ", publisher read "
        << publisher.datagramsReceived();
    onNetworkThread(player, [&] {
      auto connect = std::make_unique<TCMessage>(3);
      connect->setType(20);
      const uint8_t body[3] = {2, 0, 0};
      connect->appendPayload(body, 3);
      player.flows().sendMessage(*connect, nullptr);
    });

    // Play the publisher's stream by its peer ID.
    RTMFPStreamRecord& played = playerHost->played;
    played.id = kPlayedStream;
    played.target.setText(publisher.nearIdText());
    onNetworkThread(player, [&] {
      RTMFP::SendFlow* flow = nullptr;
      ASSERT_EQ(player.flows().openFlow(kPlayedStream, RTMFPFlowSet::kData, &played, nullptr, &flow), 0);
      auto play = numbered(20, 0);
      player.flows().sendMessage(*play, &played);
    });
    ASSERT_TRUE(waitForTwoPlayers([&] { return publisherHost->publisherReady.load(); }, 10000));

    // Audio and data, interleaved, on their own flows back to the player.
    onNetworkThread(publisher, [&] {
      for (int n = 0; n < kTwoPlayerMessagesPerClass; ++n) {
        publisher.flows().sendMessage(*numbered(8, n), &publisherHost->publisher);
        publisher.flows().sendMessage(*numbered(18, n), &publisherHost->publisher);
      }
    });
    ASSERT_TRUE(waitForTwoPlayers(
        [&] { return playerHost->receivedSoFar().size() >= 2u * kTwoPlayerMessagesPerClass; }, 30000))
        << playerHost->receivedSoFar().size() << " arrived";
    std::vector<int> audio, data;
    for (const auto& [type, number] : playerHost->receivedSoFar())
      (type == 8 ? audio : data).push_back(number);
    std::vector<int> expected(kTwoPlayerMessagesPerClass);
    for (int n = 0; n < kTwoPlayerMessagesPerClass; ++n) expected[size_t(n)] = n;
    EXPECT_EQ(audio, expected);
    EXPECT_EQ(data, expected);
  }

  void closeStreams() {
    onNetworkThread(publisher, [&] { publisher.flows().closeStream(&publisherHost->publisher); });
    onNetworkThread(publisher, [&] { publisher.flows().closeStream(&publisherHost->control); });
    onNetworkThread(player, [&] { player.flows().closeStream(&playerHost->played); });
  }

  std::unique_ptr<SideHost> publisherHost = std::make_unique<SideHost>();
  std::unique_ptr<SideHost> playerHost = std::make_unique<SideHost>();
  RTMFPInterface publisher;
  RTMFPInterface player;
  std::thread publisherThread;
  std::thread playerThread;
  std::atomic<int> publisherPort{0};
};

class RTMFPTwoPlayersTest : public RTMFPUtil::test::UtilTest, public ::testing::WithParamInterface<double> {};

TEST_P(RTMFPTwoPlayersTest, PlayerGetsAudioAndDataInOrderByPeerId) {
  TwoSides sides(twoPlayerSettings());
  const uint16_t publisherPort = sides.startPublisher();
  ASSERT_NE(publisherPort, 0);
  auto shim = std::make_unique<LossShim>(publisherPort, GetParam());
  sides.playFrom(shim->port());
  if (GetParam() > 0) {
    EXPECT_GT(shim->dropped(), 0);
  }
  sides.closeStreams();
  sides.player.closeAndWait();
  sides.publisher.closeAndWait();
}

INSTANTIATE_TEST_SUITE_P(Loss, RTMFPTwoPlayersTest, ::testing::Values(0.0, 0.05), [](const auto& info) {
  return info.param > 0 ? std::string("FivePercent") : "None";
});

// Two interfaces that meet only through coturn on 127.0.0.1: both have the
// relay set up from their settings; the player knows the publisher only by
// its relayed address, so everything it sends goes to the relay, which
// hands it to the publisher's allocation, and the publisher answers on its
// relayed interface through the relay.
class RTMFPRelayedExchangeTest : public RTMFPUtil::test::UtilTest {
 protected:
  // The two sides' settings, with the coturn as their relay.
  static RTMFPSettings relayedBy(const RTMFP::test::CoturnServer& turn) {
    RTMFPSettings settings = twoPlayerSettings();
    settings.turnServer = "127.0.0.1";
    settings.turnPort = turn.port();
    return settings;
  }
  // Waits (20 s at most) until the publisher's relay is allocated.
  static bool publisherRelayed(TwoSides& sides, sockaddr_in* relayed) {
    return waitForTwoPlayers([&] { return sides.publisher.relayedAddress(relayed); }, 20000);
  }
};

// Lets into a UDP socket only the datagrams whose source port is one of the
// relay's (its listening port, an allocation's relayed port); everything
// else, such as a datagram sent straight from the other endpoint's direct
// socket, is dropped by the kernel before the loop can read it. All sides
// run on 127.0.0.1, so the port tells the relay from an endpoint. A UDP
// socket's filter sees the datagram from its UDP header on.
bool admitOnlyFromPorts(int fd, uint16_t first, uint16_t second) {
  sock_filter program[] = {
      BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 0),  // the source port
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, first, 2, 0),
      BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, second, 1, 0),
      BPF_STMT(BPF_RET | BPF_K, 0),
      BPF_STMT(BPF_RET | BPF_K, 0xffff),
  };
  const sock_fprog filter{uint16_t(sizeof program / sizeof program[0]), program};
  return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &filter, sizeof filter) == 0;
}

TEST_F(RTMFPRelayedExchangeTest, AStreamArrivesThroughTheRelay) {
  RTMFP::test::CoturnServer turn;
  ASSERT_TRUE(turn.start());
  TwoSides sides(relayedBy(turn));
  ASSERT_NE(sides.startPublisher(), 0);
  sockaddr_in relayed{};
  ASSERT_TRUE(publisherRelayed(sides, &relayed)) << "the publisher's relay was not allocated";
  EXPECT_EQ(relayed.sin_addr.s_addr, htonl(INADDR_LOOPBACK));
  const uint16_t relayedPort = ntohs(relayed.sin_port);
  ASSERT_NE(relayedPort, sides.publisher.directSocket().localPort());
  // The publisher's direct socket hears only the relay from now on, the
  // player's from the moment its loop runs: the stream can arrive only when
  // both ends send it through the relay.
  ASSERT_TRUE(admitOnlyFromPorts(sides.publisher.directSocket().fd(), turn.port(), relayedPort));
  sides.playFrom(relayedPort, [&] {
    ASSERT_TRUE(admitOnlyFromPorts(sides.player.directSocket().fd(), turn.port(), relayedPort));
  });
  EXPECT_EQ(sides.publisherHost->flowInterface.load(), sides.publisher.relayedInterfaceId());
  sockaddr_in playerRelayed{};
  EXPECT_TRUE(sides.player.relayedAddress(&playerRelayed)) << "the player's relay is up too";
  sides.closeStreams();
  sides.player.closeAndWait();
  sides.publisher.closeAndWait();
}

// The relay's server goes away mid-stream: once the allocation's refresh
// goes unanswered for the answer deadline the publisher's relay is down,
// and since it had been up the adapter starts a new allocation on the
// server's address, which the server answers once it is back. A lifetime
// of 2 s brings the first refresh 2 s after the allocation.
TEST_F(RTMFPRelayedExchangeTest, TheRelayIsAllocatedAgainWhenItsServerComesBack) {
  const std::vector<std::string> shortLifetime = {"--max-allocate-lifetime=2"};
  RTMFP::test::CoturnServer turn;
  ASSERT_TRUE(turn.start(shortLifetime));
  TwoSides sides(relayedBy(turn));
  ASSERT_NE(sides.startPublisher(), 0);
  sockaddr_in relayed{};
  ASSERT_TRUE(publisherRelayed(sides, &relayed));
  sides.playFrom(ntohs(relayed.sin_port));
  sides.closeStreams();

  turn.stop();
  // The refresh delay, then the 39 s answer deadline.
  EXPECT_TRUE(waitForTwoPlayers([&] { return !sides.publisher.relayedAddress(&relayed); }, 60000))
      << "the relay is still up with its server gone";
  ASSERT_TRUE(turn.start(shortLifetime));
  // The new allocation's Allocate goes out every 5 s.
  EXPECT_TRUE(publisherRelayed(sides, &relayed)) << "no new allocation once the server was back";
  sides.player.closeAndWait();
  sides.publisher.closeAndWait();
}

}  // namespace
}  // namespace net
