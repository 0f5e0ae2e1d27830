// A NetStream's group stream over real RTMFP interfaces on 127.0.0.1: the
// multicast properties as scripts set and read them (clamped, in seconds,
// a flag), the defaults of a stream without a group stream, publishing and
// playing by name; and two interfaces in one group (the player connects to
// the publisher as its server and adds it as a neighbour), where the
// player's stream gets the publisher's data and audio in order, hears the
// reset of its stream (again when the publisher publishes the name afresh)
// and reads the multicast statistics, also with 5 % and 20 %
// of the datagrams dropped by a shim between the two sockets.
#include "net/p2p/player/RTMFPGroupStreamCalls.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "media/messages/TCMessage.h"
#include "net/p2p/groups/api/PlumoGroup.h"
#include "net/p2p/player/RTMFPInterface.h"
#include "net/p2p/player/RTMFPNetGroupCalls.h"
#include "net/p2p/player/tests/UdpLossShim.h"
#include "net/p2p/transport/RecvFlow.h"
#include "net/p2p/transport/util/tests/UtilFixture.h"

namespace net {
namespace {

constexpr uint32_t kGroupStream = 5;
constexpr uint32_t kPeerStream = 6;
constexpr uint32_t kControlStream = 9;
constexpr int kMessagesPerClass = 30;
constexpr int kPrimer = 255;
// Routing, multicast and posting, without passwords.
constexpr const char* kStreamGroup = "G:010001010103";

RTMFPSettings streamCallSettings() {
  RTMFPSettings settings;
  const char key[] = "group stream key";
  std::copy(key, key + 16, settings.handshakeKey.begin());
  return settings;
}

// The connection's side: its stream records (made on first use for the
// ids it knows), the messages and stream resets delivered to it, and the
// control channel a player opens to it.
class GroupStreamHost : public RTMFPConnectionHost {
 public:
  struct Claim : RTMFPInterface::WorkRecord {
    GroupStreamHost* host = nullptr;
    RTMFP::RecvFlow* flow = nullptr;
    uint32_t streamId = 0;
  };

  void queueStatusEvent(const char*, const char*) override {}
  RTMFPStreamRecord* findStream(uint32_t streamId) override {
    auto found = records.find(streamId);
    return found == records.end() ? nullptr : found->second.get();
  }
  RTMFPStreamRecord* streamRecordFor(uint32_t streamId) override {
    if (RTMFPStreamRecord* found = findStream(streamId)) return found;
    auto target = targets.find(streamId);
    if (target == targets.end()) return nullptr;
    auto& record = records[streamId];
    record = std::make_unique<RTMFPStreamRecord>();
    record->id = streamId;
    record->dataReliable = true;
    record->target.setText(target->second);
    return record.get();
  }
  void deliverMessage(TCMessage* message, RTMFPBinding* binding, RTMFP::RecvFlow*) override {
    std::lock_guard<std::mutex> hold(lock);
    if (message->length() >= 2 && message->streamId() == kGroupStream && binding &&
        binding->stream == findStream(kGroupStream))
      received.push_back({message->type(), message->payload()[1]});
    delete message;
  }
  void queueGroupEvent(std::unique_ptr<RTMFPGroupEvent> event) override {
    std::lock_guard<std::mutex> hold(lock);
    if (event->kind == 3) resets.push_back(std::to_string(event->streamId) + " " + event->code);
  }
  void queueIncomingFlow(uint32_t streamId, RTMFP::RecvFlow* flow) override {
    auto* claim = new Claim;
    claim->host = this;
    claim->flow = flow;
    claim->streamId = streamId;
    rtmfp->postPlayerFunction(
        [](RTMFPInterface::WorkRecord* work) {
          auto* record = static_cast<Claim*>(work);
          record->host->rtmfp->flows().claimIncomingFlow(&record->host->control, record->flow,
                                                         record->streamId);
        },
        claim);
  }
  std::vector<std::pair<uint8_t, uint8_t>> receivedSoFar() {
    std::lock_guard<std::mutex> hold(lock);
    return received;
  }
  std::vector<std::string> resetsSoFar() {
    std::lock_guard<std::mutex> hold(lock);
    return resets;
  }
  void closeAll() {
    for (auto& [id, record] : records) rtmfp->flows().closeStream(record.get());
    rtmfp->flows().closeStream(&control);
  }

  RTMFPInterface* rtmfp = nullptr;
  std::map<uint32_t, std::string> targets;
  std::map<uint32_t, std::unique_ptr<RTMFPStreamRecord>> records;
  RTMFPStreamRecord control;
  std::mutex lock;
  std::vector<std::pair<uint8_t, uint8_t>> received;  // type, number
  std::vector<std::string> resets;
};

bool waitUntilTrue(const std::function<bool()>& done, int milliseconds) {
  for (int waited = 0; waited < milliseconds; waited += 10) {
    if (done()) return true;
    usleep(10000);
  }
  return done();
}

std::unique_ptr<TCMessage> numberedMessage(uint8_t type, int number) {
  auto message = std::make_unique<TCMessage>(4);
  message->setType(type);
  message->setStreamId(kGroupStream);
  message->setTimestamp(uint32_t(number * 10));
  const uint8_t payload[4] = {uint8_t(type == 8 ? 0x2A : 2), uint8_t(number), 0, 0};
  message->appendPayload(payload, 4);
  return message;
}

// One side: its interface on a network thread of its own, connected
// serverless or to a server at the port.
struct StreamSide {
  StreamSide() : rtmfp(&host, streamCallSettings()), calls(rtmfp) {
    host.rtmfp = &rtmfp;
    host.targets[kGroupStream] = kStreamGroup;
  }
  ~StreamSide() {
    rtmfp.runOnNetworkThread([&] { host.closeAll(); });
    rtmfp.closeAndWait();
    if (network.joinable()) network.join();
  }
  void start(uint16_t serverPort = 0) {
    const std::string url =
        serverPort ? "rtmfp://127.0.0.1:" + std::to_string(serverPort) + "/app" : "rtmfp:";
    network = std::thread([this, serverPort, url] {
      if (!rtmfp.connect(serverPort ? "127.0.0.1" : nullptr, serverPort, url.c_str())) return;
      port = rtmfp.directSocket().localPort();
      rtmfp.run();
    });
  }
  bool running() {
    return waitUntilTrue([&] { return rtmfp.status().state() == RtmfpInterfaceStatus::kRunning; }, 5000);
  }
  RTMFP::PlumoGroup* groupStream() {
    RTMFP::PlumoGroup* group = nullptr;
    rtmfp.runOnNetworkThread([&] {
      if (RTMFPStreamRecord* record = host.findStream(kGroupStream)) group = record->groupStream;
    });
    return group;
  }

  GroupStreamHost host;
  RTMFPInterface rtmfp;
  RTMFPGroupStreamCalls calls;
  std::thread network;
  std::atomic<uint16_t> port{0};
};

class GroupStreamCallsTest : public RTMFPUtil::test::UtilTest {};

TEST_F(GroupStreamCallsTest, MulticastPropertiesReadBackAsScriptsSetThem) {
  StreamSide side;
  side.host.targets[kPeerStream] = std::string(64, 'a');  // a peer ID: no group stream
  side.start();
  ASSERT_TRUE(side.running());
  struct Row {
    int32_t selector;
    double set;
    double read;
  };
  const Row rows[] = {
      {1, -3, 0},    {1, 2.5, 2.5}, {0, 7.9, 7}, {0, -1, 0}, {0, 1e12, 4294967295.0}, {2, 0.25, 0.25},
      {3, 0.1, 0.1}, {4, 3, 3},     {5, 3, 1},   {5, 0, 0},  {4, 1e10, 4294967.295},
  };
  for (const Row& row : rows) {
    side.calls.setMulticastProperty(kGroupStream, row.selector, row.set);
    EXPECT_DOUBLE_EQ(side.calls.multicastProperty(kGroupStream, row.selector), row.read)
        << "selector " << row.selector << " set to " << row.set;
  }
  EXPECT_EQ(side.calls.multicastProperty(kGroupStream, 6), 0) << "no such selector";
  ASSERT_NE(side.groupStream(), nullptr);

  // Streams without a group stream: the defaults, and nothing is kept.
  for (uint32_t stream : {kPeerStream, 77u}) {
    side.calls.setMulticastProperty(stream, 1, 4);
    EXPECT_EQ(side.calls.multicastProperty(stream, 1), 0);
    EXPECT_TRUE(side.calls.nameGroupStream(stream, "live"));
    EXPECT_TRUE(side.calls.openMulticastStream(stream, "live"));
    RTMFP::MulticastInfoRecord info{};
    EXPECT_FALSE(side.calls.multicastStatistics(stream, info));
  }

  // Publishing makes the multicast stream whose statistics the stream reads.
  RTMFP::MulticastInfoRecord info{};
  EXPECT_FALSE(side.calls.multicastStatistics(kGroupStream, info)) << "neither published nor played";
  EXPECT_FALSE(side.calls.openMulticastStream(kGroupStream, std::string(100, 'n')));
  EXPECT_TRUE(side.calls.multicastStatistics(kGroupStream, info));
  EXPECT_DOUBLE_EQ(side.calls.multicastProperty(kGroupStream, 1), 2.5) << "the stream keeps its settings";
  side.calls.stopPublishing(kGroupStream);
  EXPECT_FALSE(side.calls.multicastStatistics(kGroupStream, info));

  // Destroyed: the stream is closed and makes no group stream again.
  side.calls.destroyGroupStream(kGroupStream);
  EXPECT_EQ(side.calls.multicastProperty(kGroupStream, 1), 0);
  EXPECT_EQ(side.groupStream(), nullptr);
  EXPECT_TRUE(side.calls.nameGroupStream(kGroupStream, "live"));
}

class GroupStreamTwoPlayersTest : public RTMFPUtil::test::UtilTest,
                                  public ::testing::WithParamInterface<double> {};

TEST_P(GroupStreamTwoPlayersTest, PlayerGetsThePublishedDataAndAudioInOrder) {
  StreamSide publisher;
  publisher.start();
  ASSERT_TRUE(waitUntilTrue([&] { return publisher.port.load() != 0; }, 5000));
  LossShim shim(publisher.port.load(), GetParam());
  StreamSide player;
  player.start(shim.port());
  ASSERT_TRUE(player.running());
  ASSERT_TRUE(waitUntilTrue([&] { return player.rtmfp.flowsReady(); },
                            int(sessionOpenWait(GetParam(), std::chrono::milliseconds(10000)).count())))
      << "no session to the publisher";
  player.rtmfp.runOnNetworkThread([&] {
    auto connect = std::make_unique<TCMessage>(3);
    connect->setType(20);
    const uint8_t body[3] = {2, 0, 0};
    connect->appendPayload(body, 3);
    player.rtmfp.flows().sendMessage(*connect, nullptr);
  });
  publisher.rtmfp.completeConnection();
  player.rtmfp.completeConnection();

  ASSERT_FALSE(publisher.calls.openMulticastStream(kGroupStream, "live"));
  ASSERT_FALSE(player.calls.nameGroupStream(kGroupStream, "live"));
  RTMFPNetGroupCalls playerGroup(player.rtmfp);
  ASSERT_TRUE(playerGroup.addNeighbor(player.groupStream(), publisher.rtmfp.nearIdText()));
  ASSERT_TRUE(waitUntilTrue([&] { return playerGroup.neighborCount(player.groupStream()) > 0; }, 15000));

  // A live stream plays from where the player joins it: data marked
  // kPrimer until the player's stream has taken the publisher's, then a
  // message of each class every 20 ms, as media comes, until one at or
  // past the last arrives and, where the loss makes it certain, the player
  // has fetched what a dropped push missed.
  const auto send = [&](uint8_t type, int number) {
    publisher.rtmfp.runOnNetworkThread([&] {
      publisher.rtmfp.flows().sendMessage(*numberedMessage(type, number),
                                          publisher.host.findStream(kGroupStream));
    });
  };
  ASSERT_TRUE(waitUntilTrue(
      [&] {
        send(18, kPrimer);
        return !player.host.receivedSoFar().empty();
      },
      20000));
  std::vector<int> audio, data;
  const auto numbered = [&] {
    audio.clear();
    data.clear();
    for (const auto& [type, number] : player.host.receivedSoFar())
      if (number != kPrimer) (type == 8 ? audio : data).push_back(number);
    return audio.size() + data.size();
  };
  RTMFP::MulticastInfoRecord info{};
  const auto fetched = [&] {
    return player.calls.multicastStatistics(kGroupStream, info) && info.fragmentsRequestedFromPeers > 0;
  };
  // Past the count, one more of each class only when the last has not come
  // within a window and a fetch period (10.5 s) of the one before, so that
  // little of the old stream is left to come in after the wait.
  int next = 0;
  auto sentLast = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitUntilTrue(
      [&] {
        const auto now = std::chrono::steady_clock::now();
        if (next < kMessagesPerClass ||
            (next < kPrimer && now - sentLast > std::chrono::milliseconds(10500))) {
          send(8, next);
          send(18, next++);
          sentLast = now;
          usleep(10000);
        }
        numbered();
        return reachedLast(audio, kMessagesPerClass) && reachedLast(data, kMessagesPerClass) &&
               (!fetchesAreCertain(GetParam()) || fetched());
      },
      30000))
      << "audio " << numbersText(audio) << ", data " << numbersText(data)
      << (fetched() ? "" : ", none fetched");
  EXPECT_TRUE(arrivedAsPromised(audio, kMessagesPerClass, GetParam()));
  EXPECT_TRUE(arrivedAsPromised(data, kMessagesPerClass, GetParam()));
  EXPECT_EQ(player.host.resetsSoFar(), std::vector<std::string>{"5 NetStream.MulticastStream.Reset"})
      << "the played stream changed once: from none to the publisher's";

  // The publisher publishes the name afresh: the player's stream takes the
  // new multicast stream, and the change is heard once more, before its
  // first message.
  publisher.calls.stopPublishing(kGroupStream);
  ASSERT_FALSE(publisher.calls.openMulticastStream(kGroupStream, "live"));
  // The new stream carries only marks; numbered messages sent last on the
  // old one may still come in meanwhile.
  const size_t before = player.host.receivedSoFar().size();
  ASSERT_TRUE(waitUntilTrue(
      [&] {
        send(18, kPrimer);
        const auto received = player.host.receivedSoFar();
        return std::any_of(received.begin() + std::ptrdiff_t(before), received.end(),
                           [](const auto& message) { return message.second == kPrimer; });
      },
      30000))
      << "nothing of the new stream arrived";
  EXPECT_EQ(player.host.resetsSoFar(), (std::vector<std::string>{"5 NetStream.MulticastStream.Reset",
                                                                 "5 NetStream.MulticastStream.Reset"}))
      << "the played stream changed twice";

  ASSERT_TRUE(player.calls.multicastStatistics(kGroupStream, info));
  EXPECT_GT(info.bytesPushedFromPeers + info.bytesRequestedFromPeers, 0u);
  EXPECT_GT(info.fragmentsPushedFromPeers + info.fragmentsRequestedFromPeers, 0u);
  ASSERT_TRUE(publisher.calls.multicastStatistics(kGroupStream, info));
  EXPECT_GT(info.bytesPushedToPeers + info.bytesRequestedByPeers, 0u);
  if (GetParam() > 0) {
    EXPECT_GT(shim.dropped(), 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loss, GroupStreamTwoPlayersTest, ::testing::Values(0.0, 0.05, 0.2), [](const auto& info) {
      return std::string(info.param > 0.1 ? "TwentyPercent" : info.param > 0 ? "FivePercent" : "None");
    });

}  // namespace
}  // namespace net
