// The socket poll of a played movie: a TCP socket on the player's message
// queue, connected to a python3 server on 127.0.0.1, hears its connect, its
// data and the peer's close through the platform player's network timer on
// the host's run loop, the same one the plumo program runs; nothing else
// polls the sockets. The played player fetches socket policy files over the
// same queue.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/assembly/ZVPlayer.h"
#include "host/shell/ZVPlayerTimerGlue.h"
#include "host/tests/HeadlessPlayer.h"
#include "host/tests/MovingSquare.h"
#include "net/sockets/PlatformSocket.h"
#include "platform/sockets/tests/LoopbackServer.h"
#include "player/core/CorePlayer.h"
#include "player/core/PolicyFile.h"
#include "player/core/PolicyFileManager.h"
#include "player/runtime/ZVGlobals.h"

namespace {

// The movie's side of its sockets: the player's clock, never busy.
class PlayedSocketHost final : public net::SocketHost {
 public:
  explicit PlayedSocketHost(CorePlayer& player) : m_player(player) {}
  int32_t timerMilliseconds() override { return m_player.clock().milliseconds(); }
  int32_t effectiveMovieVersion() override { return 10; }
  bool isPlayerBusy() override { return false; }

 private:
  CorePlayer& m_player;
};

// What a socket heard; the queue deletes a closed socket once it reaps it,
// so the record is the test's.
struct Heard {
  std::vector<std::string> events;
  int received = 0;
};

class RecordingSocket final : public net::PlatformSocket {
 public:
  RecordingSocket(player::ASyncManager& manager, net::SocketHost& host, Heard& heard)
      : PlatformSocket(manager, nullptr, host), m_heard(heard) {}
  void onConnect(bool failed) override { m_heard.events.push_back(failed ? "connect-failed" : "connect"); }
  void onClose() override { m_heard.events.push_back("close"); }
  void onData(bool error, const uint8_t*, int length) override {
    if (error) {
      m_heard.events.push_back("data-error");
      return;
    }
    if (m_heard.events.empty() || m_heard.events.back() != "data") m_heard.events.push_back("data");
    m_heard.received += length;
  }

 private:
  Heard& m_heard;
};

TEST(SocketPollPlay, ASocketsEventsArriveThroughTheRunLoopsNetworkTimer) {
  constexpr int kBytes = 5000;
  net::test::LoopbackServer server("send-close", kBytes);
  ASSERT_GT(server.port(), 0);
  player::test::HeadlessPlayer played;
  std::string error;
  ASSERT_TRUE(played.load(player::test::movingSquareMovie(), &error)) << error;
  ASSERT_TRUE(played.playFrame());
  shell::ZVPlayerTimerGlue* glue = played.hostPlayer()->timerGlue();
  ASSERT_NE(glue, nullptr) << "the host's run loop makes the platform player's timers";
  EXPECT_TRUE(glue->networkTimerRunning());
  std::unique_ptr<PlayedSocketHost> host;
  Heard heard;
  bool connecting = false;
  played.usePlayer([&](CorePlayer& player) {
    host = std::make_unique<PlayedSocketHost>(player);
    auto* socket = new RecordingSocket(*player.globals()->messageQueue(), *host, heard);
    connecting = socket->connect("127.0.0.1", server.port());
  });
  ASSERT_TRUE(connecting);
  const int32_t pollsBefore = glue->networkPolls();
  // Frames on the virtual clock; the worker and the server need real time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline &&
         (heard.events.empty() || heard.events.back() != "close")) {
    ASSERT_TRUE(played.playFrame());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(heard.events, (std::vector<std::string>{"connect", "data", "close"}));
  EXPECT_EQ(heard.received, kBytes);
  EXPECT_GT(glue->networkPolls(), pollsBefore) << "the network timer polled";
  // The closed socket leaves the queue before the player goes.
  played.usePlayer([&](CorePlayer& player) { player.globals()->messageQueue()->reapClosedTargets(nullptr); });
}

// An echo server answers the request itself: a NUL-ended answer that is no
// policy file. The file is refused after that answer, which only a fetch
// over a real connection gives (the player's own fetcher fails a socket
// file at once).
TEST(SocketPollPlay, APlayedPlayerFetchesSocketPolicyFilesOverItsQueue) {
  net::test::LoopbackServer server("echo");
  ASSERT_GT(server.port(), 0);
  player::test::HeadlessPlayer played;
  std::string error;
  ASSERT_TRUE(played.load(player::test::movingSquareMovie(), &error)) << error;
  ASSERT_TRUE(played.playFrame());
  player::PolicyFile* file = nullptr;
  played.usePlayer([&](CorePlayer& player) {
    player::PolicyFileManager& policies = player.policyFileManager();
    ASSERT_NE(policies.m_pFetcher, nullptr) << "the host hands the manager its socket fetcher";
    player::SecurityDomain* domain = player.securityContexts().remoteDomainForUrl("http://127.0.0.1/");
    ASSERT_NE(domain, nullptr);
    const std::string url = "xmlsocket://127.0.0.1:" + std::to_string(server.port());
    file = new player::PolicyFile(&policies, domain, url.c_str(), true);
    file->m_bExplicit = true;
    policies.add(file);
  });
  ASSERT_NE(file, nullptr);
  int32_t state = player::kPolicyKnown;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline &&
         (state == player::kPolicyKnown || state == player::kPolicyLoading)) {
    ASSERT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer&) { state = file->m_state; });
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(state, player::kPolicyRefused);
}

}  // namespace
