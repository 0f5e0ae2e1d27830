// A script publisher in a peer group on the assembled player: its
// NetConnection connects to "rtmfp:" (serverless), its NetStream is made
// with a group specifier and publishes by name into the group's multicast
// stream; a peer on 127.0.0.1 without a player (a transport with its own
// RTMFP peer, which treats the player as its server) joins the group with
// a stream of the same specifier, plays the name and adds the player as
// its neighbour. The script's send() data and the publishing stream's
// audio reach the peer in order, also with 5 % and 20 % of the datagrams
// dropped (with the default window and fetch period);
// the script's multicast properties read back clamped, and multicastInfo
// shows what was pushed. With the roles turned, the script's NetStream
// plays the peer's name and hears its stream's reset before the data.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/WaitFor.h"
#include "binding/net/NetConnectionClasses.h"
#include "binding/net/NetStreamClasses.h"
#include "host/assembly/RtmfpConfiguration.h"
#include "host/tests/PeerScriptPlay.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/sharedobjectplayfixturesAbc.h"
#include "net/media/connection/CommandValues.h"
#include "net/media/connection/NetConnection.h"
#include "net/media/transport/tests/RtmfpPeerSide.h"
#include "net/p2p/player/RTMFPGroupStreamCalls.h"
#include "net/p2p/player/RTMFPNetGroupCalls.h"
#include "net/p2p/player/tests/UdpLossShim.h"
#include "player/core/CorePlayer.h"

namespace player::test {
namespace {

namespace fx = velmora::abc::sharedobjectplayfixtures;
using net::transporttest::FakeConnection;
using net::transporttest::FakeStream;
using net::transporttest::RtmfpPeerSide;
using peerplay::audioNumbers;
using peerplay::dataNumbers;
using peerplay::documentMovie;
using peerplay::isStream;
using peerplay::numbered;
using peerplay::playUntil;
using peerplay::recorded;
using velmora::Atom;

constexpr uint32_t kPlayingStream = 7;
constexpr int kDataMessages = 30;
// The data numbers have two digits.
constexpr int kNumberLimit = 100;
// Routing, multicast and posting, without passwords.
constexpr const char* kGroup = "G:010001010103";

// The group stream of the peer's stream (its network thread), or null.
RTMFP::PlumoGroup* peerGroupStream(net::RTMFPInterface& rtmfp) {
  RTMFP::PlumoGroup* group = nullptr;
  rtmfp.runOnNetworkThread([&] {
    if (net::RTMFPStreamRecord* record = rtmfp.host()->findStream(kPlayingStream))
      group = record->groupStream;
  });
  return group;
}

// The script's NetStream of the group on the connection, kept on kept.ns
// with its status events recorded; the connection's peer ID and direct
// port.
Atom groupNetStream(ScriptAccess& s, std::string* nearId, uint16_t* port) {
  const Atom kept = s.get(s.document(), "kept");
  const Atom nc = s.get(kept, "nc");
  *nearId = s.text(s.get(nc, "nearID"));
  const Atom ns = s.construct("plumo.net.NetStream", {nc, s.string(kGroup)});
  s.set(kept, "ns", ns);
  s.call(ns, "addEventListener", {s.string("netStatus"), s.get(s.document(), "record")});
  auto* object = static_cast<velmora::NetConnectionObject*>(velmora::atomPtr(nc));
  auto* rtmfp = dynamic_cast<net::RtmfpPeer*>(&object->coreConnection()->transport()->peer());
  *port = rtmfp ? uint16_t(rtmfp->rtmfpInterface()->directSocket().localPort()) : 0;
  return ns;
}

// The peer connects to the player at the port as its server, the player
// serves its control channel within the session's wait, and the peer's
// connection completes.
void joinPlayer(ScriptHarness& run, RtmfpPeerSide& peer, FakeConnection& connection, uint16_t port,
                int sessionSeconds = 30) {
  ASSERT_TRUE(peer.connectTo(connection, "127.0.0.1", port));
  ASSERT_TRUE(base::test::waitUntil(
      [&] { return peer.peer->rtmfpStatus()->state() == net::RtmfpInterfaceStatus::kRunning; }));
  ASSERT_TRUE(playUntil(
      run,
      [](ScriptAccess& s) { return recorded(s).find("NetStream.Connect.Success\n") != std::string::npos; },
      sessionSeconds))
      << "the player serves the peer's control channel";
  connection.setConnectHandoff(nullptr);
  peer.peer->completeConnection();
}

class GroupStreamScriptPlay : public ::testing::TestWithParam<double> {};

TEST_P(GroupStreamScriptPlay, APeerInTheGroupPlaysTheScriptPublisherByName) {
  ScriptHarness run(&fx::kDescriptor, documentMovie());
  ASSERT_TRUE(run.step(1));
  std::string publisherId;
  uint16_t publisherPort = 0;
  ASSERT_TRUE(peerplay::connectedServerless(run));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom ns = groupNetStream(s, &publisherId, &publisherPort);
    EXPECT_EQ(s.get(ns, "multicastInfo"), velmora::kNullObjectAtom) << "neither published nor played";
    s.call(ns, "publish", {s.string("live")});

    // The multicast properties, through the group stream.
    struct Row {
      const char* name;
      double set;
      const char* read;
    };
    const Row rows[] = {{"multicastWindowDuration", -3, "0"},
                        {"multicastWindowDuration", 2.5, "2.5"},
                        {"multicastPushNeighborLimit", 6.7, "6"},
                        {"multicastFetchPeriod", 1e10, "4294967.295"}};
    for (const Row& row : rows) {
      s.set(ns, row.name, s.number(row.set));
      EXPECT_EQ(s.text(s.get(ns, row.name)), row.read) << row.name << " set to " << row.set;
    }
    s.set(ns, "multicastAvailabilitySendToAll", velmora::kTrueAtom);
    EXPECT_EQ(s.text(s.get(ns, "multicastAvailabilitySendToAll")), "true");
    // The stream plays with the default window and fetch period again, so
    // what a lost push missed is fetched while it is in the window.
    s.set(ns, "multicastWindowDuration", s.number(8));
    s.set(ns, "multicastFetchPeriod", s.number(2.5));
  }));
  ASSERT_TRUE(playUntil(run, [](ScriptAccess& s) {
    return recorded(s).find("NetStream.Publish.Start\n") != std::string::npos;
  })) << "the group stream took the name";
  ASSERT_EQ(publisherId.size(), 64u);
  ASSERT_NE(publisherPort, 0);

  FakeConnection peerConnection;
  {
    RtmfpPeerSide peer(peerConnection, host::rtmfpSettingsOf(nullptr));
    const auto shim = std::make_unique<net::LossShim>(publisherPort, GetParam());
    FakeStream& playing = peer.addStream(peerConnection, kPlayingStream);
    playing.target = kGroup;
    // Both ends of the session through the shim: the player's, which
    // serves the control channel, and the peer's, which the group needs.
    const int sessionSeconds = int(std::chrono::duration_cast<std::chrono::seconds>(
                                       net::sessionOpenWait(GetParam(), std::chrono::seconds(30)))
                                       .count());
    joinPlayer(run, peer, peerConnection, shim->port(), sessionSeconds);
    if (HasFatalFailure()) return;

    net::RTMFPInterface& rtmfp = *peer.peer->rtmfpInterface();
    net::RTMFPGroupStreamCalls streams(rtmfp);
    net::RTMFPNetGroupCalls groups(rtmfp);
    ASSERT_FALSE(streams.nameGroupStream(kPlayingStream, "live"));
    // Once the session to the player (its server) is up.
    ASSERT_TRUE(playUntil(
        run, [&](ScriptAccess&) { return groups.addNeighbor(peerGroupStream(rtmfp), publisherId); },
        sessionSeconds));
    ASSERT_TRUE(
        playUntil(run, [&](ScriptAccess&) { return groups.neighborCount(peerGroupStream(rtmfp)) > 0; }));

    // A live stream plays from where the peer joins it: marks until the
    // peer's stream has taken the publisher's, then the numbered data and
    // audio, one of each a frame, until one at or past the last arrives and,
    // where the loss makes it certain, the peer has fetched what a dropped
    // push missed.
    ASSERT_TRUE(playUntil(run, [&](ScriptAccess& s) {
      s.call(s.get(s.get(s.document(), "kept"), "ns"), "send", {s.string("onData"), s.string("mark")});
      net::RankedScope hold(peerConnection.streamLock);
      return !playing.received.empty();
    }));
    const auto fetched = [&] {
      RTMFP::MulticastInfoRecord info{};
      return streams.multicastStatistics(kPlayingStream, info) && info.fragmentsRequestedFromPeers > 0;
    };
    int next = 0;
    ASSERT_TRUE(playUntil(
        run,
        [&](ScriptAccess& s) {
          if (next < kNumberLimit) {
            const Atom ns = s.get(s.get(s.document(), "kept"), "ns");
            s.call(ns, "send", {s.string("onData"), s.string(numbered(next).c_str())});
            net::NetStream* publishing =
                static_cast<velmora::NetStreamObject*>(velmora::atomPtr(ns))->nativeStream();
            const uint8_t sound[4] = {0x2A, uint8_t(next), 0, 0};
            publishing->sendMediaMessage(
                publishing->channelForKind(0)->makeMessage(8, sound, 4, uint32_t(next * 10)), 0, true);
            ++next;
          }
          return net::reachedLast(dataNumbers(peerConnection, playing), kDataMessages) &&
                 net::reachedLast(audioNumbers(peerConnection, playing), kDataMessages) &&
                 (!net::fetchesAreCertain(GetParam()) || fetched());
        }))
        << "data " << net::numbersText(dataNumbers(peerConnection, playing)) << ", audio "
        << net::numbersText(audioNumbers(peerConnection, playing)) << (fetched() ? "" : ", none fetched");
    EXPECT_TRUE(net::arrivedAsPromised(dataNumbers(peerConnection, playing), kDataMessages, GetParam()));
    EXPECT_TRUE(net::arrivedAsPromised(audioNumbers(peerConnection, playing), kDataMessages, GetParam()));
    if (GetParam() > 0) {
      EXPECT_GT(shim->dropped(), 0);
    }

    // What the publisher pushed or was asked for, as the script reads it.
    ASSERT_TRUE(run.script([&](ScriptAccess& s) {
      const Atom info = s.get(s.get(s.get(s.document(), "kept"), "ns"), "multicastInfo");
      ASSERT_NE(info, velmora::kNullObjectAtom);
      const double sent = std::stod(s.text(s.get(info, "bytesPushedToPeers"))) +
                          std::stod(s.text(s.get(info, "bytesRequestedByPeers")));
      EXPECT_GT(sent, 0);
      EXPECT_EQ(s.text(s.get(info, "bytesReceivedFromServer")), "0");
    }));

    peer.peer->closeStream(kPlayingStream);
    peer.transport->close(1);
    ASSERT_TRUE(base::test::waitUntil([&] { return peer.transport->threadsStopped(); }));
  }
}

// The roles turned: the peer publishes the name into the group and the
// script's NetStream of the group plays it; the script hears its stream's
// reset ("NetStream.MulticastStream.Reset") before the first data of the
// stream, and then the data in order.
TEST(GroupStreamScriptPlayer, TheScriptPlayerHearsTheResetBeforeTheData) {
  ScriptHarness run(&fx::kDescriptor, documentMovie());
  ASSERT_TRUE(run.step(1));
  std::string playerId;
  uint16_t playerPort = 0;
  ASSERT_TRUE(peerplay::connectedServerless(run));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom ns = groupNetStream(s, &playerId, &playerPort);
    const Atom client = s.construct("Object");
    s.set(client, "onData", s.get(s.document(), "record"));
    s.set(ns, "client", client);
    s.call(ns, "play", {s.string("live")});
  }));
  ASSERT_NE(playerPort, 0);
  ASSERT_EQ(playerId.size(), 64u);

  FakeConnection peerConnection;
  {
    RtmfpPeerSide peer(peerConnection, host::rtmfpSettingsOf(nullptr));
    FakeStream& publishing = peer.addStream(peerConnection, kPlayingStream);
    publishing.target = kGroup;
    joinPlayer(run, peer, peerConnection, playerPort);
    if (HasFatalFailure()) return;

    net::RTMFPInterface& rtmfp = *peer.peer->rtmfpInterface();
    net::RTMFPGroupStreamCalls streams(rtmfp);
    net::RTMFPNetGroupCalls groups(rtmfp);
    ASSERT_FALSE(streams.openMulticastStream(kPlayingStream, "live"));
    ASSERT_TRUE(
        playUntil(run, [&](ScriptAccess&) { return groups.addNeighbor(peerGroupStream(rtmfp), playerId); }));
    ASSERT_TRUE(
        playUntil(run, [&](ScriptAccess&) { return groups.neighborCount(peerGroupStream(rtmfp)) > 0; }));

    // The peer's stream publishes a numbered onData a frame until the
    // script has the last.
    const auto sendData = [&](int n) {
      net::TCBuffer out;
      net::writeAmfString(out, "onData");
      net::writeAmfString(out, numbered(n).c_str());
      auto message = std::make_unique<net::TCMessage>(uint32_t(out.position()));
      message->setType(18);
      message->setStreamId(kPlayingStream);
      message->setTimestamp(uint32_t(n * 10));
      message->appendPayload(out.data(), uint32_t(out.position()));
      rtmfp.runOnNetworkThread(
          [&] { rtmfp.flows().sendMessage(*message, rtmfp.host()->findStream(kPlayingStream)); });
    };
    int next = 0;
    ASSERT_TRUE(playUntil(run, [&](ScriptAccess& s) {
      sendData(next++ % kDataMessages);
      return recorded(s).find(numbered(kDataMessages - 1) + "\n") != std::string::npos;
    })) << "the script's stream got no data";
    ASSERT_TRUE(run.script([&](ScriptAccess& s) {
      const std::string all = recorded(s);
      const size_t reset = all.find("NetStream.MulticastStream.Reset\n");
      ASSERT_NE(reset, std::string::npos) << all;
      EXPECT_EQ(all.find("NetStream.MulticastStream.Reset\n", reset + 1), std::string::npos) << all;
      EXPECT_LT(reset, all.find("n-")) << all << "the reset comes before the first data";
      // The data the script got, in order.
      std::vector<int> numbers;
      for (size_t at = all.find("n-"); at != std::string::npos; at = all.find("n-", at + 1))
        numbers.push_back(std::stoi(all.substr(at + 2, 2)));
      for (size_t i = 1; i < numbers.size(); ++i)
        EXPECT_EQ(numbers[i], (numbers[i - 1] + 1) % kDataMessages) << all;
    }));

    peer.peer->closeStream(kPlayingStream);
    peer.transport->close(1);
    ASSERT_TRUE(base::test::waitUntil([&] { return peer.transport->threadsStopped(); }));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Loss, GroupStreamScriptPlay, ::testing::Values(0.0, 0.05, 0.2), [](const auto& info) {
      return std::string(info.param > 0.1 ? "TwentyPercent" : info.param > 0 ? "FivePercent" : "None");
    });

}  // namespace
}  // namespace player::test
