// The classic XML socket in the assembled player: a movie's object calls
// ASnative 400 through the host's own classic side; the player's policy
// decision fetches the socket policy file from the tests' python3 server
// (its master port), the socket connects on the globals' queue, and the
// network timer's polls and the frame's sweep bring "onConnect" and
// "onData"; a refused port reports "onConnect" false at the deadline.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "binding/net/ClassicPeerCalls.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/calls/ScriptConversions.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/roots/GCRoot.h"
#include "host/tests/BoxSprite.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/tests/HeadlessPlayer.h"
#include "platform/sockets/tests/LoopbackServer.h"
#include "player/core/CorePlayer.h"
#include "player/core/PolicyFileManager.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using classic::ScriptAtom;
using classic::ScriptObject;

constexpr int32_t kXMLSocketNative = 400;
enum : int32_t { kConnect = 0, kSend = 1 };

std::vector<std::string> g_events;  // what the handlers heard

std::vector<uint8_t> oneBoxMovie() {
  mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
  m.frame().place(5, defineBoxSprite(m)).at(200, 100).name("box");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

int refusedPort() {
  const int descriptor = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  bind(descriptor, reinterpret_cast<sockaddr*>(&address), size);
  getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size);
  close(descriptor);
  return ntohs(address.sin_port);
}

std::string textOf(const ScriptAtom& value) {
  char* converted = ScriptAtom::toUtf8Copy(value);
  std::string out = converted ? converted : "";
  gc::freeIfNotNull(converted);
  return out;
}

class XMLSocketPlay : public ::testing::Test {
 protected:
  void SetUp() override {
    g_events.clear();
    played.setMovieUrl("http://host1.example.com/movie.swf");
    std::string error;
    ASSERT_TRUE(played.load(oneBoxMovie(), &error)) << error;
    ASSERT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) {
      side = velmora::classicPeerCallsOf(player.requests());
      root = std::make_unique<gc::GCRoot>(player.collector(), &held, sizeof held);
      contexts = std::make_unique<TestSecurityContexts>(player);
      // The policy request goes to the server's own port.
      player.policyFileManager().m_masterSocketPort = server.port();
    });
    ASSERT_NE(side, nullptr);
  }
  void TearDown() override {
    played.usePlayer([&](CorePlayer&) {
      ScriptAtom::setUndefined(held);
      root.reset();
      contexts.reset();
    });
  }

  // Inside usePlayer: an object of a remote movie's context whose handlers
  // record "onConnect true|false" and "onData TEXT", held by the test.
  ScriptObject* socketObject() {
    classic::ClassicPlayerServices& services = side->services();
    ScriptObject* self = classic::newScriptObject(services, 0);
    ScriptAtom::setObject(held, self, services);
    self->setSecurityContext(contexts->remote(1));
    setHandler(self, "onConnect", [](ScriptObject*, void* record) {
      auto* info = static_cast<classic::NativeCallInfo*>(record);
      const bool ok = info->argc > 0 && info->args[0].booleanValue();
      g_events.push_back(std::string("onConnect ") + (ok ? "true" : "false"));
    });
    setHandler(self, "onData", [](ScriptObject*, void* record) {
      auto* info = static_cast<classic::NativeCallInfo*>(record);
      g_events.push_back("onData " + (info->argc > 0 ? textOf(info->args[0]) : std::string()));
    });
    return self;
  }
  void setHandler(ScriptObject* self, const char* name, classic::ScriptNativeFunction code) {
    ScriptObject* function = classic::newScriptObject(side->services(), 0);
    function->setNativeFunction(code);
    ScriptAtom value;
    ScriptAtom::setObject(value, function, side->services());
    self->setVariableNamed(name, value, 0);
    ScriptAtom::setUndefined(value);
  }
  // ASnative(400, index) on the receiver; the result's text or kind.
  std::string call(int32_t index, ScriptObject* self, std::vector<ScriptAtom> args) {
    return booleanText(callClassicNative(*side, kXMLSocketNative, index, self, std::move(args)), "other");
  }
  ScriptAtom text(const std::string& value) { return classicText(*side, value); }
  ScriptAtom number(double value) { return classicNumber(*side, value); }
  // Plays frames until the handlers heard that many events (at most 600).
  // The virtual clock runs ahead of the wall clock: each frame waits a
  // little, so the policy fetch's time-out (3 s of it) outlasts the
  // server's answer.
  bool playUntilEvents(size_t count) {
    for (int i = 0; i < 600 && g_events.size() < count; ++i) {
      if (!played.playFrame()) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return g_events.size() >= count;
  }

  net::test::LoopbackServer server{std::string(CLASSIC_TEST_DIR) + "/xml_socket_server.py", "", 0};
  HeadlessPlayer played;
  velmora::ClassicPeerCalls* side = nullptr;
  ScriptAtom held = {};
  std::unique_ptr<gc::GCRoot> root;
  std::unique_ptr<TestSecurityContexts> contexts;
};

TEST_F(XMLSocketPlay, ThePolicyFileAdmitsTheConnectAndMessagesComeBack) {
  played.usePlayer([&](CorePlayer&) {
    ScriptObject* self = socketObject();
    EXPECT_EQ(call(kConnect, self, {text("127.0.0.1"), number(server.port())}), "true");
  });
  ASSERT_TRUE(playUntilEvents(1));
  EXPECT_EQ(g_events[0], "onConnect true");
  played.usePlayer([&](CorePlayer&) { call(kSend, classic::objectOfAtom(held), {text("hello")}); });
  ASSERT_TRUE(playUntilEvents(2));
  EXPECT_EQ(g_events[1], "onData hello");
}

TEST_F(XMLSocketPlay, ARefusedPortIsReportedAtTheDeadline) {
  const int port = refusedPort();
  played.usePlayer([&](CorePlayer&) {
    ScriptObject* self = socketObject();
    self->setVariableNamed("timeout", number(1000), 0);
    EXPECT_EQ(call(kConnect, self, {text("127.0.0.1"), number(port)}), "true");
  });
  // Twelve frames a second: nothing before the second's end.
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(played.playFrame());
  EXPECT_TRUE(g_events.empty());
  ASSERT_TRUE(playUntilEvents(1));
  EXPECT_EQ(g_events, std::vector<std::string>{"onConnect false"});
}

}  // namespace
}  // namespace player::test
