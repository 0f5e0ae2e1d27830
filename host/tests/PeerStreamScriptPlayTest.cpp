// A script publisher to peers on the assembled player: its NetConnection
// connects to "rtmfp:" (serverless, so the connect succeeds at once), its
// NetStream publishes with NetStream.DIRECT_CONNECTIONS, and a peer on
// 127.0.0.1 without a player (a transport with its own RTMFP peer, which
// treats the player as its server, there being no RTMFP server here)
// plays the stream by the player's peer ID. Each flow the peer opens
// becomes a script NetStream of the connection ("NetStream.Connect.
// Success"); the one that asks to play is the argument of the publisher's
// client's onPeerConnect and joins its peerStreams; "maxPeerConnections"
// refuses the flows past it, and an onPeerConnect that answers false the
// player. The publisher's send() data reaches the peer
// in order beside the publishing stream's audio, also with 5 % of the
// datagrams dropped, and the peer IDs scripts read are the two sides'.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/WaitFor.h"
#include "binding/net/NetConnectionClasses.h"
#include "binding/net/NetStreamClasses.h"
#include "host/assembly/RtmfpConfiguration.h"
#include "host/tests/ChildTestRun.h"
#include "host/tests/PeerScriptPlay.h"
#include "host/tests/ScriptHarness.h"
#include "host/tests/sharedobjectplayfixturesAbc.h"
#include "net/media/connection/CommandValues.h"
#include "net/media/connection/NetConnection.h"
#include "net/media/transport/tests/RtmfpPeerSide.h"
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
constexpr uint32_t kRefusedStream = 8;
constexpr uint32_t kTurnedAwayStream = 9;
constexpr int kDataMessages = 40;

int count(const std::string& all, const std::string& line) {
  int found = 0;
  for (size_t at = all.find(line); at != std::string::npos; at = all.find(line, at + 1)) ++found;
  return found;
}

// An AMF0 command of the peer's stream: name, transaction id 0, null, the
// text argument.
void sendCommand(FakeStream& stream, const char* name, const char* argument) {
  net::TCBuffer out;
  net::writeAmfString(out, name);
  net::writeAmfNumber(out, 0);
  out.writeU8(5);
  net::writeAmfString(out, argument);
  net::sendConnectionMessage(stream.channels[2], 20, out.data(), int32_t(out.position()), 0);
}

// The status commands that reached the peer's stream, by their code.
std::vector<std::string> statusCodes(FakeStream& stream, std::vector<std::string>& seen) {
  while (net::TCMessage* message = stream.channels[2].takeIncoming(20)) {
    const std::string body(reinterpret_cast<const char*>(message->payload()), message->length());
    for (const char* code : {"NetStream.Play.Reset", "NetStream.Play.Start", "NetStream.Play.Failed"})
      if (body.find(code) != std::string::npos) seen.push_back(code);
    delete message;
  }
  return seen;
}

// Makes the script's NetStream publishing "media" to DIRECT_CONNECTIONS on
// the connection, kept on kept.ns, its status events and onPeerConnect
// recorded; answers the connection's RTMFP peer.
net::RtmfpPeer* publishDirectly(ScriptAccess& s, Atom kept, Atom nc) {
  const Atom ns = s.construct("plumo.net.NetStream",
                              {nc, s.get(s.classNamed("plumo.net.NetStream"), "DIRECT_CONNECTIONS")});
  s.set(kept, "ns", ns);
  s.call(ns, "addEventListener", {s.string("netStatus"), s.get(s.document(), "record")});
  const Atom client = s.construct("Object");
  s.set(client, "onPeerConnect", s.get(s.document(), "record"));
  s.set(ns, "client", client);
  s.call(ns, "publish", {s.string("media")});
  auto* object = static_cast<velmora::NetConnectionObject*>(velmora::atomPtr(nc));
  return dynamic_cast<net::RtmfpPeer*>(&object->coreConnection()->transport()->peer());
}

class PeerStreamScriptPlay : public ::testing::TestWithParam<double> {};

TEST_P(PeerStreamScriptPlay, APeerPlaysTheScriptPublisherByItsPeerId) {
  ScriptHarness run(&fx::kDescriptor, documentMovie());
  ASSERT_TRUE(run.step(1));
  std::string publisherId;
  uint16_t publisherPort = 0;
  net::RtmfpPeer* publisher = nullptr;
  ASSERT_TRUE(peerplay::connectedServerless(run));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom kept = s.get(s.document(), "kept");
    const Atom nc = s.get(kept, "nc");
    publisherId = s.text(s.get(nc, "nearID"));
    // The control channel the peer opens takes one of the two.
    s.set(nc, "maxPeerConnections", s.number(2));
    publisher = publishDirectly(s, kept, nc);
    ASSERT_NE(publisher, nullptr);
    publisherPort = uint16_t(publisher->rtmfpInterface()->directSocket().localPort());
  }));
  ASSERT_EQ(publisherId.size(), 64u);
  ASSERT_NE(publisherPort, 0);

  FakeConnection peerConnection;
  {
    RtmfpPeerSide peer(peerConnection, host::rtmfpSettingsOf(nullptr));
    const auto shim = std::make_unique<net::LossShim>(publisherPort, GetParam());
    FakeStream& playing = peer.addStream(peerConnection, kPlayingStream);
    FakeStream& refused = peer.addStream(peerConnection, kRefusedStream);
    playing.target = publisherId;
    refused.target = publisherId;
    ASSERT_TRUE(peer.connectTo(peerConnection, "127.0.0.1", shim->port()));
    ASSERT_TRUE(base::test::waitUntil(
        [&] { return peer.peer->rtmfpStatus()->state() == net::RtmfpInterfaceStatus::kRunning; }));
    // The player serves the peer's control channel as a peer stream; no
    // server answers the connect command, so the peer's connection
    // completes as on a server's answer.
    ASSERT_TRUE(playUntil(run, [](ScriptAccess& s) {
      return recorded(s).find("NetStream.Connect.Success\n") != std::string::npos;
    }));
    ASSERT_EQ(peerConnection.handoffsStoredSoFar(), 1) << "the connect command was handed over";
    peerConnection.setConnectHandoff(nullptr);
    peer.peer->completeConnection();
    sendCommand(playing, "play", "media");

    std::vector<std::string> seen;
    const bool answered =
        playUntil(run, [&](ScriptAccess&) { return statusCodes(playing, seen).size() >= 2; });
    ASSERT_TRUE(answered) << "the peer heard no answer to its play";
    EXPECT_EQ(seen, (std::vector<std::string>{"NetStream.Play.Reset", "NetStream.Play.Start"}));

    // The second stream's flow is past "maxPeerConnections".
    sendCommand(refused, "play", "media");
    for (int i = 0; i < 100; ++i) {
      run.step(1);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    std::string peerNearId = peer.peer->peerText(net::PeerInterface::PeerText::kNearId);
    ASSERT_TRUE(run.script([&](ScriptAccess& s) {
      const std::string all = recorded(s);
      EXPECT_EQ(count(all, "NetStream.Connect.Success\n"), 2) << all;
      EXPECT_EQ(count(all, "peer\n"), 1) << all;
      EXPECT_EQ(count(all, "NetStream.Play.Start\n"), 1) << all << "the publisher hears it too";
      const Atom kept = s.get(s.document(), "kept");
      const Atom nc = s.get(kept, "nc");
      const Atom ns = s.get(kept, "ns");
      const Atom peers = s.get(ns, "peerStreams");
      ASSERT_EQ(s.text(s.get(peers, "length")), "1");
      const Atom subscriber = s.get(peers, "0");
      // The stream onPeerConnect was asked about is the one that plays.
      const Atom events = s.get(s.document(), "events");
      const int length = std::stoi(s.text(s.get(events, "length")));
      Atom asked = velmora::kUndefinedAtom;
      for (int i = 0; i < length; ++i) {
        const Atom event = s.get(events, std::to_string(i).c_str());
        if (isStream(s, event)) asked = event;
      }
      EXPECT_EQ(asked, subscriber);
      EXPECT_EQ(s.text(s.get(subscriber, "farID")), peerNearId);
      EXPECT_EQ(s.text(s.get(s.get(nc, "unconnectedPeerStreams"), "length")), "1") << "the control channel's";
      // Data from the script's send() and audio as a microphone would
      // give the publishing stream (no microphone here), interleaved.
      net::NetStream* publishing =
          static_cast<velmora::NetStreamObject*>(velmora::atomPtr(ns))->nativeStream();
      ASSERT_NE(publishing, nullptr);
      for (int n = 0; n < kDataMessages; ++n) {
        s.call(ns, "send", {s.string("onData"), s.string(numbered(n).c_str())});
        const uint8_t sound[4] = {0x2A, uint8_t(n), 0, 0};
        publishing->sendMediaMessage(
            publishing->channelForKind(0)->makeMessage(8, sound, 4, uint32_t(n * 10)), 0, true);
      }
      EXPECT_EQ(publisher->servedPeerCount(), 2);
      net::PeerInterface::IncomingPeer waiting;
      EXPECT_FALSE(publisher->takeIncomingPeer(waiting)) << "the refused flow was answered";
    }));

    // The publisher's data, in order.
    ASSERT_TRUE(playUntil(run,
                          [&](ScriptAccess&) {
                            return dataNumbers(peerConnection, playing).size() >= size_t(kDataMessages) &&
                                   audioNumbers(peerConnection, playing).size() >= size_t(kDataMessages);
                          }))
        << dataNumbers(peerConnection, playing).size() << " data and "
        << audioNumbers(peerConnection, playing).size() << " audio arrived";
    std::vector<int> expected;
    for (int n = 0; n < kDataMessages; ++n) expected.push_back(n);
    EXPECT_EQ(dataNumbers(peerConnection, playing), expected);
    EXPECT_EQ(audioNumbers(peerConnection, playing), expected);
    EXPECT_TRUE(dataNumbers(peerConnection, refused).empty());
    statusCodes(refused, seen);
    EXPECT_EQ(seen.size(), 2u) << "the refused stream heard nothing";
    if (GetParam() > 0) {
      EXPECT_GT(shim->dropped(), 0);
    }
    std::string far;
    ASSERT_TRUE(peer.peer->streamPeerText(kPlayingStream, net::PeerInterface::PeerText::kFarId, far));
    EXPECT_EQ(far, publisherId);

    // Under the limit again, an onPeerConnect that answers false turns the
    // player away: hasOwnProperty of the client, asked about the stream's
    // text, is false.
    ASSERT_TRUE(run.script([&](ScriptAccess& s) {
      const Atom kept = s.get(s.document(), "kept");
      s.set(s.get(kept, "nc"), "maxPeerConnections", s.number(8));
      const Atom client = s.get(s.get(kept, "ns"), "client");
      s.set(client, "onPeerConnect", s.get(s.construct("Object"), "hasOwnProperty"));
    }));
    FakeStream& turnedAway = peer.addStream(peerConnection, kTurnedAwayStream);
    turnedAway.target = publisherId;
    sendCommand(turnedAway, "play", "media");
    std::vector<std::string> away;
    ASSERT_TRUE(playUntil(run, [&](ScriptAccess&) { return !statusCodes(turnedAway, away).empty(); }));
    EXPECT_EQ(away, std::vector<std::string>{"NetStream.Play.Failed"});
    EXPECT_TRUE(playUntil(run, [](ScriptAccess& s) {
      return count(recorded(s), "NetStream.Connect.Success\n") == 3;
    })) << "its flow was served";
    ASSERT_TRUE(run.script([&](ScriptAccess& s) {
      const Atom ns = s.get(s.get(s.document(), "kept"), "ns");
      EXPECT_EQ(s.text(s.get(s.get(ns, "peerStreams"), "length")), "1");
    }));

    peer.peer->closeStream(kPlayingStream);
    peer.transport->close(1);
    ASSERT_TRUE(base::test::waitUntil([&] { return peer.transport->threadsStopped(); }));
  }
}

// Two assembled players in two processes (a process has one heap, so one
// player): this one plays, the publisher runs in a child process of the
// same test program (PeerStreamTwoPlayers.PublisherSide, which runs only
// when PLUMO_PEER_PUBLISHER_DIR names the folder the two share). The
// publisher writes its peer ID and port there, serves the player's play
// by peer ID, sends its data and audio once it has a subscriber, and at
// the end writes what its script saw.
constexpr const char* kPublisherDirVariable = "PLUMO_PEER_PUBLISHER_DIR";
constexpr int kPublisherSeconds = 60;

TEST(PeerStreamTwoPlayers, PublisherSide) {
  const char* dir = std::getenv(kPublisherDirVariable);
  if (!dir) GTEST_SKIP() << "the publisher of the two-player run, started by it";
  const std::string folder = dir;
  ScriptHarness run(&fx::kDescriptor, documentMovie());
  ASSERT_TRUE(run.step(1));
  ASSERT_TRUE(peerplay::connectedServerless(run));
  std::string announced;
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom kept = s.get(s.document(), "kept");
    const Atom nc = s.get(kept, "nc");
    auto* peer = publishDirectly(s, kept, nc);
    ASSERT_NE(peer, nullptr);
    announced = s.text(s.get(nc, "nearID")) + " " +
                std::to_string(peer->rtmfpInterface()->directSocket().localPort()) + "\n";
  }));
  ASSERT_TRUE(writeFileAtomically(folder + "/publisher", announced));

  // A subscriber: the data and the audio go out, interleaved.
  ASSERT_TRUE(playUntil(run, [](ScriptAccess& s) {
    const Atom peers = s.get(s.get(s.get(s.document(), "kept"), "ns"), "peerStreams");
    return s.text(s.get(peers, "length")) == "1";
  }));
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom ns = s.get(s.get(s.document(), "kept"), "ns");
    net::NetStream* publishing = static_cast<velmora::NetStreamObject*>(velmora::atomPtr(ns))->nativeStream();
    ASSERT_NE(publishing, nullptr);
    for (int n = 0; n < kDataMessages; ++n) {
      s.call(ns, "send", {s.string("onData"), s.string(numbered(n).c_str())});
      const uint8_t sound[4] = {0x2A, uint8_t(n), 0, 0};
      publishing->sendMediaMessage(publishing->channelForKind(0)->makeMessage(8, sound, 4, uint32_t(n * 10)),
                                   0, true);
    }
  }));
  const auto start = std::chrono::steady_clock::now();
  while (!fileExists(folder + "/done") &&
         std::chrono::steady_clock::now() - start < std::chrono::seconds(kPublisherSeconds)) {
    run.step(1);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::string seen;
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom ns = s.get(s.get(s.document(), "kept"), "ns");
    const Atom subscriber = s.get(s.get(ns, "peerStreams"), "0");
    seen = recorded(s) + "subscriber " + s.text(s.get(subscriber, "farID")) + "\n";
  }));
  ASSERT_TRUE(writeFileAtomically(folder + "/seen", seen));
}

// The player's connection to the publisher as to its server: no server
// answers its connect command, so the answer a server gives is handed to
// the connection as if it had come (the connection then completes as the
// interface's peer and tells the script "NetConnection.Connect.Success").
// As a server does, the answer repeats the encoding the connect named.
void answerConnectAsAServer(net::NetConnection& connection) {
  net::TCBuffer out;
  net::writeAmfString(out, "_result");
  net::writeAmfNumber(out, 1);
  out.writeU8(5);
  net::writeAmfObjectBegin(out);
  net::writeAmfPropertyName(out, "level");
  net::writeAmfString(out, "status");
  net::writeAmfPropertyName(out, "code");
  net::writeAmfString(out, "NetConnection.Connect.Success");
  net::writeAmfPropertyName(out, "objectEncoding");
  net::writeAmfNumber(out, connection.objectEncoding());
  net::writeAmfObjectEnd(out);
  connection.connectionChannel().deliver(
      connection.connectionChannel().makeMessage(20, out.data(), out.position(), 0));
}

class PeerStreamTwoPlayersLoss : public ::testing::TestWithParam<double> {};

TEST_P(PeerStreamTwoPlayersLoss, APlayerPlaysAPublisherOfAnotherProcessByItsPeerId) {
  ChildTestRun publisherRun("/tmp/plumo-two-players-XXXXXX", kPublisherDirVariable,
                            "PeerStreamTwoPlayers.PublisherSide");
  ASSERT_TRUE(publisherRun.started());
  const std::string& folder = publisherRun.folder();
  ASSERT_TRUE(
      base::test::waitUntil([&] { return fileExists(folder + "/publisher"); }, std::chrono::seconds(30)));
  std::istringstream announced(readFile(folder + "/publisher"));
  std::string publisherId;
  int publisherPort = 0;
  announced >> publisherId >> publisherPort;
  ASSERT_EQ(publisherId.size(), 64u);
  const auto shim = std::make_unique<net::LossShim>(uint16_t(publisherPort), GetParam());

  ScriptHarness run(&fx::kDescriptor, documentMovie());
  ASSERT_TRUE(run.step(1));
  const std::string url = "rtmfp://127.0.0.1:" + std::to_string(shim->port()) + "/app";
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    s.set(s.document(), "events", s.construct("Array"));
    s.set(s.document(), "kept", s.construct("Object"));
    const Atom nc = s.construct("plumo.net.NetConnection");
    s.set(s.get(s.document(), "kept"), "nc", nc);
    s.call(nc, "addEventListener", {s.string("netStatus"), s.get(s.document(), "record")});
    s.call(nc, "connect", {s.string(url.c_str())});
  }));
  // The connect command goes out on the control channel once the session
  // to the publisher is open (its far peer ID known); then the server's
  // answer stands in.
  net::NetConnection* core = nullptr;
  ASSERT_TRUE(playUntil(run, [&](ScriptAccess& s) {
    auto* object = static_cast<velmora::NetConnectionObject*>(
        velmora::atomPtr(s.get(s.get(s.document(), "kept"), "nc")));
    core = object->coreConnection();
    const net::RtmfpInterfaceStatus* status = core ? core->transport()->peer().rtmfpStatus() : nullptr;
    return status && status->state() == net::RtmfpInterfaceStatus::kRunning &&
           !core->transport()->peer().peerText(net::PeerInterface::PeerText::kFarId).empty();
  }));
  answerConnectAsAServer(*core);
  ASSERT_TRUE(playUntil(run, [](ScriptAccess& s) {
    return recorded(s).find("NetConnection.Connect.Success\n") != std::string::npos;
  }));

  std::string playerId;
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    const Atom kept = s.get(s.document(), "kept");
    const Atom nc = s.get(kept, "nc");
    playerId = s.text(s.get(nc, "nearID"));
    EXPECT_EQ(s.text(s.get(nc, "farID")), publisherId) << "the server's, here the publisher's";
    const Atom ns = s.construct("plumo.net.NetStream", {nc, s.string(publisherId.c_str())});
    s.set(kept, "ns", ns);
    s.call(ns, "addEventListener", {s.string("netStatus"), s.get(s.document(), "record")});
    const Atom client = s.construct("Object");
    s.set(client, "onData", s.get(s.document(), "record"));
    s.set(ns, "client", client);
    s.call(ns, "play", {s.string("media")});
  }));
  ASSERT_EQ(playerId.size(), 64u);
  EXPECT_NE(playerId, publisherId);

  // The data in order, and the audio.
  std::string expected;
  for (int n = 0; n < kDataMessages; ++n) expected += numbered(n) + "\n";
  std::string data;
  const bool arrived = playUntil(run, [&](ScriptAccess& s) {
    data.clear();
    const Atom events = s.get(s.document(), "events");
    const int length = std::stoi(s.text(s.get(events, "length")));
    for (int i = 0; i < length; ++i) {
      const Atom event = s.get(events, std::to_string(i).c_str());
      if (velmora::atomIsString(event)) data += s.text(event) + "\n";
    }
    return data.size() >= expected.size();
  });
  std::string all;
  double audioBytes = 0;
  ASSERT_TRUE(run.script([&](ScriptAccess& s) {
    all = recorded(s);
    const Atom ns = s.get(s.get(s.document(), "kept"), "ns");
    audioBytes = std::stod(s.text(s.get(s.get(ns, "info"), "audioByteCount")));
    EXPECT_EQ(s.text(s.get(ns, "farID")), publisherId);
  }));
  ASSERT_TRUE(writeFileAtomically(folder + "/done", "done\n"));
  EXPECT_TRUE(arrived) << all;
  EXPECT_EQ(data, expected);
  EXPECT_NE(all.find("NetStream.Play.Reset\nNetStream.Play.Start\n"), std::string::npos) << all;
  EXPECT_GE(audioBytes, double(kDataMessages * 4));
  if (GetParam() > 0) {
    EXPECT_GT(shim->dropped(), 0);
  }

  // What the publisher's script saw: the peer streams, the subscriber it
  // was asked about, and the player's peer ID as the subscriber's farID.
  const int status = publisherRun.wait();
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the publisher's run: " << status;
  const std::string seen = readFile(folder + "/seen");
  EXPECT_NE(seen.find("peer\nNetStream.Play.Reset\nNetStream.Play.Start\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("subscriber " + playerId + "\n"), std::string::npos) << seen;
}

INSTANTIATE_TEST_SUITE_P(Loss, PeerStreamTwoPlayersLoss, ::testing::Values(0.0, 0.05), [](const auto& info) {
  return info.param > 0 ? std::string("FivePercent") : "None";
});

INSTANTIATE_TEST_SUITE_P(Loss, PeerStreamScriptPlay, ::testing::Values(0.0, 0.05), [](const auto& info) {
  return info.param > 0 ? std::string("FivePercent") : "None";
});

}  // namespace
}  // namespace player::test
