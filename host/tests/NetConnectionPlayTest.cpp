// A movie's classic NetConnection played by the headless host, its natives
// (ASnative 2100) called through the host's own classic side so that the
// assembled player's connection service, remoting poster and request queue
// carry them: against a python3 loopback remoting gateway (two calls of a
// frame in one "application/x-amf" post whose body tshark's AMF dissector
// and classic/sharedobjects' amf0_oracle.py read, a header replaced by its
// name in another letter case, the answers at "/1/onResult" and
// "/2/onResult", a newer reply version, a six-byte reply, an HTTP failure),
// and against nginx's RTMP module on the loopback (the connect's success,
// createStream's id, the server's drop heard once); the transport options
// the object holds, the system's HTTP proxy with CONNECT (a python3 proxy
// relaying to nginx) and the network detector's notice reaching a live
// connection.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "base/tests/RefusedPort.h"
#include "base/tests/WaitFor.h"
#include "binding/net/ClassicPeerCalls.h"
#include "binding/net/PlayerNetConnections.h"
#include "classic/calls/ClassicCalls.h"
#include "classic/natives/ConnectionNatives.h"
#include "classic/values/ScriptAtom.h"
#include "classic/values/ScriptObject.h"
#include "gc/alloc/SystemMemory.h"
#include "gc/roots/GCRoot.h"
#include "host/tests/BoxSprite.h"
#include "host/tests/ClassicNativeCalls.h"
#include "host/assembly/ZVPlayer.h"
#include "host/tests/HeadlessPlayer.h"
#include "net/media/remoting/tests/TsharkAmf.h"
#include "net/media/rtmp/tests/NginxRtmpServer.h"
#include "platform/curl/tests/LoopbackServer.h"
#include "platform/sockets/NetworkDetector.h"
#include "platform/sockets/tests/LoopbackServer.h"
#include "player/core/PolicyFileManager.h"
#include "player/core/CorePlayer.h"
#include "player/movie/ScriptPlayer.h"
#include "player/testsupport/TestSecurityContexts.h"
#include "tools/moviewriter/Movie.h"

namespace player::test {
namespace {

namespace mw = moviewriter;
using classic::ScriptAtom;
using classic::ScriptObject;

constexpr int32_t kConnectionNative = 2100;
enum : int32_t { kConnect = 0, kClose = 1, kCall = 2, kAddHeader = 3, kConstruct = 200 };

std::vector<uint8_t> oneBoxMovie() {
  mw::Movie m(8, mw::Rect{0, 1920, 0, 1280}, 12.0);
  m.frame().place(5, defineBoxSprite(m)).at(200, 100).name("box");
  m.showFrame();
  m.showFrame();
  return m.fws();
}

std::vector<std::string>* g_events = nullptr;  // the running test's, for the handlers

std::string atomText(classic::ClassicCalls& calls, const ScriptAtom& value) {
  char* text = calls.atomToNewText(value);
  std::string out = text ? text : "";
  gc::freeIfNotNull(text);
  return out;
}

std::string variableText(classic::ClassicCalls& calls, ScriptObject* object, const char* name) {
  ScriptAtom value;
  std::string text;
  if (object && calls.getVariableNamed(object, name, value, 0, nullptr)) text = atomText(calls, value);
  ScriptAtom::setUndefined(value);
  return text;
}

// "label.onStatus code level" of the receiver's "label" and the event.
void recordStatus(ScriptObject*, void* record) {
  auto* call = static_cast<classic::NativeCallInfo*>(record);
  classic::ClassicCalls& calls = *call->player;
  ScriptObject* event = call->argc > 0 ? calls.toObject(call->args[0]) : nullptr;
  g_events->push_back(variableText(calls, calls.toObject(call->thisValue), "label") + ".onStatus " +
                      variableText(calls, event, "code") + " " + variableText(calls, event, "level"));
}

// "label.onResult value".
void recordResult(ScriptObject*, void* record) {
  auto* call = static_cast<classic::NativeCallInfo*>(record);
  classic::ClassicCalls& calls = *call->player;
  g_events->push_back(variableText(calls, calls.toObject(call->thisValue), "label") + ".onResult " +
                      (call->argc > 0 ? atomText(calls, call->args[0]) : std::string("<none>")));
}

// The hex lines amf0_oracle.py writes for the expressions.
std::vector<std::string> oracle(const std::vector<std::string>& expressions) {
  std::string command = "python3 " PLUMO_AMF0_ORACLE;
  for (const std::string& expression : expressions) command += " \"" + expression + "\"";
  return base::test::runToolLines(command);
}

std::vector<uint8_t> fromHex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

class NetConnectionPlay : public ::testing::Test {
 protected:
  void SetUp() override { loadAndPlay(); }
  void loadAndPlay() {
    g_events = &events;
    std::string error;
    ASSERT_TRUE(played.load(oneBoxMovie(), &error)) << error;
    ASSERT_TRUE(played.playFrame());
    played.usePlayer([&](CorePlayer& player) {
      side = velmora::classicPeerCallsOf(player.requests());
      contexts = std::make_unique<TestSecurityContexts>(player);
      objectRoot = std::make_unique<gc::GCRoot>(player.collector(), objects, sizeof objects);
    });
    ASSERT_NE(side, nullptr);
  }
  void TearDown() override {
    played.usePlayer([&](CorePlayer&) {
      for (int i = 0; i < objectCount; ++i) ScriptAtom::setUndefined(objects[i]);
      objectCount = 0;
      objectRoot.reset();
      contexts.reset();
    });
    g_events = nullptr;
  }

  // The gateway's log: one "content-type hex" line a post.
  void serveGateway() {
    std::remove(log.c_str());
    gateway = std::make_unique<platform::curl::test::LoopbackServer>(PLUMO_REMOTING_GATEWAY, "serve", log);
    ASSERT_GT(gateway->port(), 0);
  }
  std::vector<std::string> posts() const {
    std::ifstream in(log);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  // Inside usePlayer: a connection object only its connection points at
  // once the call returns (the script dropped it).
  void connectDropped(const std::string& url) {
    classic::ClassicPlayerServices& services = side->services();
    ScriptAtom held;
    ScriptAtom::setObject(held, classic::newScriptObject(services, 0), services);
    ScriptObject* made = classic::objectOfAtom(held);
    native(kConstruct, nullptr, {objectAtom(made)});
    made->setSecurityContext(contexts->make("http://127.0.0.1/movie.swf"));
    ScriptAtom no;
    ScriptAtom::setBoolean(no, 0);
    made->setVariableNamed("isConnected", no, 0);
    setHandler(made, "onStatus", recordStatus);
    EXPECT_EQ(native(kConnect, made, {text(url)}), "true");
    ScriptAtom::setUndefined(held);
  }

  // Inside usePlayer: a plain classic object labelled for the handlers,
  // held (and reachable, as a movie's variables hold its objects) until
  // the test ends.
  ScriptObject* object(const char* label) {
    classic::ClassicPlayerServices& services = side->services();
    ScriptObject* made = classic::newScriptObject(services, 0);
    EXPECT_LT(objectCount, kObjectCapacity);
    ScriptAtom& held = objects[objectCount++];
    ScriptAtom::setObject(held, made, services);
    setText(made, "label", label);
    return made;
  }
  ScriptAtom text(const std::string& value) { return classicText(*side, value); }
  ScriptAtom number(double value) { return classicNumber(*side, value); }
  ScriptAtom objectAtom(ScriptObject* value) { return classicObjectAtom(*side, value); }
  void setText(ScriptObject* on, const char* name, const std::string& value) {
    setValue(on, name, text(value));
  }
  // Sets the variable and releases the value.
  void setValue(ScriptObject* on, const char* name, ScriptAtom value) {
    on->setVariableNamed(name, value, 0);
    ScriptAtom::setUndefined(value);
  }
  void setHandler(ScriptObject* on, const char* name, classic::ScriptNativeFunction code) {
    ScriptObject* function = object("");
    function->setNativeFunction(code);
    ScriptAtom atom = objectAtom(function);
    on->setVariableNamed(name, atom, 0);
    ScriptAtom::setUndefined(atom);
  }
  // ASnative(2100, index) on the receiver; the arguments are released.
  std::string native(int32_t index, ScriptObject* self, std::vector<ScriptAtom> args) {
    return booleanText(callClassicNative(*side, kConnectionNative, index, self, std::move(args)), "");
  }
  // A constructed connection in the context of the URL, its "onStatus"
  // recording; "isConnected" false, as the classic class's constructor
  // leaves it.
  ScriptObject* connection(const char* label, const std::string& contextUrl) {
    ScriptObject* made = object(label);
    native(kConstruct, nullptr, {objectAtom(made)});
    ScriptAtom no;
    ScriptAtom::setBoolean(no, 0);
    made->setVariableNamed("isConnected", no, 0);
    made->setSecurityContext(contexts->make(contextUrl.c_str()));
    setHandler(made, "onStatus", recordStatus);
    return made;
  }
  ScriptObject* responder(const char* label) {
    ScriptObject* made = object(label);
    setHandler(made, "onResult", recordResult);
    setHandler(made, "onStatus", recordStatus);
    return made;
  }
  velmora::PlayerNetConnections& service(CorePlayer& player) {
    return dynamic_cast<velmora::PlayerNetConnections&>(player.mediaConnections());
  }

  // Plays frames, with a little real time for the network threads, until
  // the condition holds or 30 seconds have gone.
  bool playUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      played.playFrame();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
  }
  void playFrames(int count) {
    for (int i = 0; i < count; ++i) {
      played.playFrame();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }

  const std::string log = base::test::scratchPath("net_connection_play_posts.txt");
  HeadlessPlayer played;
  velmora::ClassicPeerCalls* side = nullptr;
  std::unique_ptr<TestSecurityContexts> contexts;
  std::unique_ptr<platform::curl::test::LoopbackServer> gateway;
  static constexpr int kObjectCapacity = 64;
  ScriptAtom objects[kObjectCapacity] = {};
  int objectCount = 0;
  std::unique_ptr<gc::GCRoot> objectRoot;
  std::vector<std::string> events;
};

TEST_F(NetConnectionPlay, TwoCallsOfAFrameGoInOnePostAndTheirAnswersReachTheirResponders) {
  serveGateway();
  const std::string movieUrl = gateway->url("/movie.swf");
  played.usePlayer([&](CorePlayer& player) {
    ScriptObject* gatewayConnection = connection("gateway", movieUrl);
    EXPECT_EQ(native(kConnect, gatewayConnection, {text(gateway->url("/echo"))}), "true");
    // The second header replaces the first: the same name in another case.
    native(kAddHeader, gatewayConnection, {text("Credentials"), number(0), text("first")});
    native(kAddHeader, gatewayConnection, {text("CREDENTIALS"), number(0), text("second")});
    native(kCall, gatewayConnection, {text("add"), objectAtom(responder("r1")), number(1), number(2)});
    // The second responder is held by its call alone.
    ScriptAtom dropped = objectAtom(classic::newScriptObject(side->services(), 0));
    ScriptObject* r2 = classic::objectOfAtom(dropped);
    setText(r2, "label", "r2");
    setHandler(r2, "onResult", recordResult);
    native(kCall, gatewayConnection, {text("sub"), dropped, number(3)});
    player.collector()->collect(false);
  });
  ASSERT_TRUE(playUntil([&] { return events.size() >= 2; })) << ::testing::PrintToString(events);
  playFrames(3);
  EXPECT_EQ(events, (std::vector<std::string>{"r1.onResult add 1", "r2.onResult sub 1"}));

  const std::vector<std::string> sent = posts();
  ASSERT_EQ(sent.size(), 1u) << "both calls travel in one post";
  const size_t space = sent[0].find(' ');
  EXPECT_EQ(sent[0].substr(0, space), "application/x-amf");
  const std::string body = sent[0].substr(space + 1);
  // tshark 4.0's dissector reads a message's values up to the end of the
  // body, so only the first message's fields are its; the gateway's echo
  // read both messages.
  if (net::remotingtest::haveTshark()) {
    std::vector<std::string> fields = net::remotingtest::tsharkAmfFields(
        fromHex(body), {"Header count", "Name:", "String:", "Message count", "Target URI", "Response URI"});
    fields.resize(std::min<size_t>(fields.size(), 6));
    EXPECT_EQ(fields, (std::vector<std::string>{"Header count: 1", "Name: CREDENTIALS", "String: second",
                                                "Message count: 2", "Target URI: add", "Response URI: /1"}));
  }
  // The header's value and the calls' arguments, one array each, as the
  // oracle encodes them.
  const std::vector<std::string> values =
      oracle({"'second'", "'first'", "Ecma(2, [('0', 1.0), ('1', 2.0)])", "Ecma(1, [('0', 3.0)])"});
  ASSERT_EQ(values.size(), 4u);
  EXPECT_NE(body.find(values[0]), std::string::npos);
  EXPECT_EQ(body.find(values[1]), std::string::npos) << "the replaced header's value is not sent";
  EXPECT_NE(body.find(values[2]), std::string::npos);
  EXPECT_NE(body.find(values[3]), std::string::npos);
  // The answered request's loader is let go.
  played.usePlayer([&](CorePlayer& player) { EXPECT_EQ(service(player).poster()->loaderCount(), 0u); });
}

// A movie of another host posts to the gateway, which serves no policy
// file: the request is refused and the connection hears it.
TEST_F(NetConnectionPlay, ACallRefusedAcrossDomainsIsProhibited) {
  serveGateway();
  played.usePlayer([&](CorePlayer&) {
    ScriptObject* made = connection("other", "http://other.plumo.invalid/movie.swf");
    EXPECT_EQ(native(kConnect, made, {text(gateway->url("/echo"))}), "true");
    native(kCall, made, {text("ask"), objectAtom(responder("answer"))});
  });
  ASSERT_TRUE(playUntil([&] { return !events.empty(); }));
  playFrames(5);
  EXPECT_EQ(events, (std::vector<std::string>{"other.onStatus NetConnection.Call.Prohibited error"}));
  EXPECT_TRUE(posts().empty()) << "nothing was posted";
  played.usePlayer([&](CorePlayer& player) { EXPECT_EQ(service(player).poster()->loaderCount(), 0u); });
}

// The connections a movie made close when the movie goes; another movie's
// going leaves them.
TEST_F(NetConnectionPlay, AMoviesConnectionsCloseWhenItGoes) {
  played.usePlayer([&](CorePlayer& player) {
    ScriptObject* made = connection("serverless", "http://127.0.0.1/movie.swf");
    ScriptAtom none;
    ScriptAtom::setNull(none);
    EXPECT_EQ(native(kConnect, made, {none}), "true");
    ScriptPlayer* level = player.requests().getLevel(nullptr, 3, false, true);
    ASSERT_NE(level, nullptr);
    player.mediaConnections().closeMovieConnections(level);
    EXPECT_EQ(events, (std::vector<std::string>{"serverless.onStatus NetConnection.Connect.Success status"}));
    player.mediaConnections().closeMovieConnections(player.rootPlayer());
    EXPECT_EQ(events, (std::vector<std::string>{"serverless.onStatus NetConnection.Connect.Success status",
                                                "serverless.onStatus NetConnection.Connect.Closed status"}));
  });
  playFrames(2);
  played.usePlayer([&](CorePlayer& player) { EXPECT_FALSE(service(player).hasConnections()); });
}

TEST_F(NetConnectionPlay, RepliesOfANewerVersionSixBytesAndAnHttpFailure) {
  serveGateway();
  const std::string movieUrl = gateway->url("/movie.swf");
  played.usePlayer([&](CorePlayer&) {
    const struct {
      const char* label;
      const char* path;
    } rows[] = {{"newer", "/badversion"}, {"six", "/six"}, {"failed", "/status/500"}};
    for (const auto& row : rows) {
      ScriptObject* made = connection(row.label, movieUrl);
      EXPECT_EQ(native(kConnect, made, {text(gateway->url(row.path))}), "true");
      native(kCall, made, {text("ask"), objectAtom(responder((std::string(row.label) + "Answer").c_str()))});
    }
  });
  ASSERT_TRUE(playUntil([&] { return events.size() >= 2 && posts().size() >= 3; }))
      << ::testing::PrintToString(events);
  playFrames(20);
  // The three posts answer in any order.
  std::sort(events.begin(), events.end());
  EXPECT_EQ(events, (std::vector<std::string>{"failed.onStatus NetConnection.Call.Failed error",
                                              "newer.onStatus NetConnection.Call.BadVersion error"}));
  played.usePlayer([&](CorePlayer& player) {
    velmora::PlayerNetConnections& media = service(player);
    EXPECT_EQ(media.connections().size(), 3u);
  });
}

TEST_F(NetConnectionPlay, AClassicConnectReachesNginxCreatesAStreamAndHearsTheDropOnce) {
  PLUMO_NEEDS_NGINX_RTMP();
  auto server = std::make_unique<net::rtmptest::NginxRtmpServer>("live", 4096);
  ASSERT_GT(server->port(), 0) << server->errorLog();
  ScriptObject* media = nullptr;
  played.usePlayer([&](CorePlayer&) {
    media = connection("media", "http://127.0.0.1/movie.swf");
    EXPECT_EQ(native(kConnect, media, {text("rtmp://127.0.0.1:" + std::to_string(server->port()) + "/live")}),
              "true");
  });
  ASSERT_TRUE(playUntil([&] { return !events.empty(); })) << server->errorLog();
  EXPECT_EQ(events, (std::vector<std::string>{"media.onStatus NetConnection.Connect.Success status"}));
  // The connect command named the object's movie and the URL as given.
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(server->port()) + "/live";
  EXPECT_NE(server->errorLog().find("swf_url='http://127.0.0.1/movie.swf' tc_url='" + url + "'"),
            std::string::npos)
      << server->errorLog();

  played.usePlayer([&](CorePlayer&) {
    native(kCall, media, {text("createStream"), objectAtom(responder("stream"))});
  });
  ASSERT_TRUE(playUntil([&] { return events.size() >= 2; }));
  ASSERT_EQ(events[1].rfind("stream.onResult ", 0), 0u) << events[1];
  EXPECT_NE(events[1], "stream.onResult 0");

  server.reset();  // the server goes away
  ASSERT_TRUE(playUntil([&] { return events.size() >= 3; }));
  playFrames(5);
  EXPECT_EQ(events.size(), 3u) << ::testing::PrintToString(events);
  EXPECT_EQ(events.back(), "media.onStatus NetConnection.Connect.Closed status");
  played.usePlayer([&](CorePlayer& player) { EXPECT_FALSE(service(player).hasConnections()); });
}

// The reset's close of the player's connections ends a live connection at
// once: it leaves the list, the server sees the client go, and no script
// hears of it.
TEST_F(NetConnectionPlay, TheResetsCloseEndsALiveConnection) {
  PLUMO_NEEDS_NGINX_RTMP();
  net::rtmptest::NginxRtmpServer server("live", 4096);
  ASSERT_GT(server.port(), 0) << server.errorLog();
  played.usePlayer([&](CorePlayer&) {
    ScriptObject* media = connection("media", "http://127.0.0.1/movie.swf");
    EXPECT_EQ(native(kConnect, media, {text("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live")}),
              "true");
  });
  ASSERT_TRUE(playUntil([&] { return !events.empty(); })) << server.errorLog();
  const auto disconnects = [&] {
    const std::string log = server.errorLog();
    size_t count = 0;
    for (size_t at = log.find("disconnect"); at != std::string::npos; at = log.find("disconnect", at + 1))
      ++count;
    return count;
  };
  const size_t before = disconnects();
  played.usePlayer([&](CorePlayer& player) {
    player.mediaConnections().closeNetConnections();
    EXPECT_FALSE(service(player).hasConnections());
  });
  EXPECT_TRUE(base::test::waitUntil([&] { return disconnects() > before; })) << server.errorLog();
  playFrames(3);
  EXPECT_EQ(events, (std::vector<std::string>{"media.onStatus NetConnection.Connect.Success status"}));
}

// The script drops its connection while the server answers: the object is
// collected, its connection closes its transport and leaves the list, and
// no handler runs.
TEST_F(NetConnectionPlay, AConnectionTheScriptDroppedGoesWithItsObject) {
  PLUMO_NEEDS_NGINX_RTMP();
  net::rtmptest::NginxRtmpServer server("live", 4096);
  ASSERT_GT(server.port(), 0) << server.errorLog();
  played.usePlayer([&](CorePlayer& player) {
    connectDropped("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live");
    EXPECT_TRUE(service(player).hasConnections());
    player.collector()->collect(false);
  });
  // A marking under way when the script let go (the collection stress
  // starts them at any allocation) saw the object held and keeps it
  // through the collection that finishes it: each round collects again.
  bool gone = false;
  ASSERT_TRUE(playUntil([&] {
    played.usePlayer([&](CorePlayer& player) {
      player.collector()->collect(false);
      gone = !service(player).hasConnections();
    });
    return gone;
  }));
  playFrames(5);
  EXPECT_TRUE(events.empty()) << ::testing::PrintToString(events);
}

// What a classic connection object holds when it connects is what its
// transport runs with: texts, numbers cut to 32 and 16 bits, flags from a
// boolean or a number, and a property of another type counting as missing;
// its "uri" the connect sets to the URL first.
TEST_F(NetConnectionPlay, TheObjectsTransportOptionsReachItsTransport) {
  const base::test::RefusedPort refusing;
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(refusing.port()) + "/live";
  played.usePlayer([&](CorePlayer&) {
    ScriptObject* made = connection("options", "http://127.0.0.1/movie.swf");
    setText(made, "contentType", "application/x-plumo-test");
    setText(made, "proxyType", "connect");
    setValue(made, "combinePackets", number(2));
    setValue(made, "ppadPort", number(65536 + 68));
    setText(made, "uri", "rtmfp://group");
    setValue(made, "ppadZone", number(3.7));
    ScriptAtom yes;
    ScriptAtom::setBoolean(yes, 1);
    setValue(made, "ppadOnly", yes);
    setText(made, "ppadWait", "500");  // a text: missing, so the discovery-only wait
    EXPECT_EQ(native(kConnect, made, {text(url)}), "true");
    net::NetConnection* core = classic::classicCoreConnection(made);
    ASSERT_NE(core, nullptr);
    ASSERT_NE(core->transport(), nullptr);
    const net::TransportOptions& options = core->transport()->options();
    EXPECT_EQ(options.contentType, std::optional<std::string>("application/x-plumo-test"));
    EXPECT_EQ(options.proxyType, 2);
    EXPECT_TRUE(options.combinePackets);
    EXPECT_EQ(options.discoveryPort, 68);
    // "uri" is the connect's URL by the time the transport opens.
    EXPECT_EQ(options.uri, url);
    EXPECT_EQ(options.discoveryZone, 3);
    EXPECT_TRUE(options.discoveryOnly);
    EXPECT_EQ(options.discoveryWait, 250);

    // An object that sets nothing connects with the defaults, but for the
    // content type its constructor gave it.
    ScriptObject* plain = connection("plain", "http://127.0.0.1/movie.swf");
    EXPECT_EQ(native(kConnect, plain, {text(url)}), "true");
    const net::TransportOptions& defaults = classic::classicCoreConnection(plain)->transport()->options();
    EXPECT_EQ(defaults.contentType, std::optional<std::string>("application/x-zqd"));
    EXPECT_EQ(defaults.proxyType, 0);
    EXPECT_FALSE(defaults.combinePackets);
    EXPECT_EQ(defaults.discoveryPort, 67);
    EXPECT_EQ(defaults.discoveryZone, -1);
    EXPECT_EQ(defaults.discoveryWait, 100);
  });
}

// The player reads the system's HTTP proxy once, when its globals are set
// up: http_proxy names connect_proxy.py on the loopback, which relays to
// nginx. A connection whose object allows CONNECT and whose server refuses
// the direct attempt goes through the proxy; a proxy that answers 401 is
// reported before the failed connect.
class ProxiedNetConnectionPlay : public NetConnectionPlay {
 protected:
  void SetUp() override {}
  // Starts the proxy in the mode and loads the movie with http_proxy
  // naming it (no_proxy cleared); the process's variables are put back.
  void loadThroughProxy(const std::string& mode, int targetPort) {
    proxy = std::make_unique<net::test::LoopbackServer>(
        std::string(PLUMO_CONNECT_PROXY),
        std::vector<std::string>{mode, proxyLog, std::to_string(targetPort)});
    ASSERT_GT(proxy->port(), 0);
    const char* savedProxy = std::getenv("http_proxy");
    const char* savedExceptions = std::getenv("no_proxy");
    const std::string keptProxy = savedProxy ? savedProxy : "";
    const std::string keptExceptions = savedExceptions ? savedExceptions : "";
    setenv("http_proxy", ("http://127.0.0.1:" + std::to_string(proxy->port())).c_str(), 1);
    unsetenv("no_proxy");
    loadAndPlay();
    if (savedProxy) setenv("http_proxy", keptProxy.c_str(), 1);
    else unsetenv("http_proxy");
    if (savedExceptions) setenv("no_proxy", keptExceptions.c_str(), 1);
  }
  void TearDown() override {
    NetConnectionPlay::TearDown();
    proxy.reset();
    std::remove(proxyLog.c_str());
  }
  // The requests the proxy logged, as text.
  std::vector<std::string> proxyRequests() const {
    std::vector<std::string> out;
    std::ifstream in(proxyLog);
    for (std::string hex; std::getline(in, hex);) {
      const std::vector<uint8_t> bytes = fromHex(hex);
      out.emplace_back(bytes.begin(), bytes.end());
    }
    return out;
  }

  const std::string proxyLog = base::test::scratchPath("net_connection_play_proxy.txt");
  std::unique_ptr<net::test::LoopbackServer> proxy;
};

TEST_F(ProxiedNetConnectionPlay, AConnectionGoesThroughTheSystemProxyWithConnect) {
  PLUMO_NEEDS_NGINX_RTMP();
  net::rtmptest::NginxRtmpServer server("live", 4096);
  ASSERT_GT(server.port(), 0) << server.errorLog();
  loadThroughProxy("tunnel", server.port());
  const base::test::RefusedPort refusing;
  const int refused = refusing.port();
  ScriptObject* media = nullptr;
  played.usePlayer([&](CorePlayer&) {
    media = connection("media", "http://127.0.0.1/movie.swf");
    setText(media, "proxyType", "CONNECT");
    EXPECT_EQ(native(kConnect, media, {text("rtmp://127.0.0.1:" + std::to_string(refused) + "/live")}),
              "true");
  });
  ASSERT_TRUE(playUntil([&] { return !events.empty(); })) << server.errorLog();
  EXPECT_EQ(events, (std::vector<std::string>{"media.onStatus NetConnection.Connect.Success status"}));
  EXPECT_EQ(proxyRequests(), (std::vector<std::string>{"CONNECT 127.0.0.1:" + std::to_string(refused) +
                                                       " HTTP/1.1 \r\n\r\n"}));
  played.usePlayer([&](CorePlayer&) {
    EXPECT_EQ(classic::classicCoreConnection(media)->transport()->pathKind(),
              net::NetConnectionTransport::kPathConnectProxy);
  });
}

TEST_F(ProxiedNetConnectionPlay, AProxysRefusalOfCredentialsIsReported) {
  loadThroughProxy("401", 0);
  const base::test::RefusedPort refusing;
  const int refused = refusing.port();
  played.usePlayer([&](CorePlayer&) {
    ScriptObject* media = connection("media", "http://127.0.0.1/movie.swf");
    setText(media, "proxyType", "best");
    EXPECT_EQ(native(kConnect, media, {text("rtmp://127.0.0.1:" + std::to_string(refused) + "/live")}),
              "true");
    // Without "proxyType" no attempt goes through the proxy.
    ScriptObject* direct = connection("direct", "http://127.0.0.1/movie.swf");
    EXPECT_EQ(native(kConnect, direct, {text("rtmp://127.0.0.1:" + std::to_string(refused) + "/live")}),
              "true");
  });
  ASSERT_TRUE(playUntil([&] { return events.size() >= 3; })) << ::testing::PrintToString(events);
  playFrames(3);
  std::vector<std::string> media, direct;
  for (const std::string& event : events) (event.rfind("media.", 0) == 0 ? media : direct).push_back(event);
  EXPECT_EQ(media, (std::vector<std::string>{"media.onStatus NetConnection.Connect.ProxyAuthFailed status",
                                             "media.onStatus NetConnection.Connect.Failed error"}));
  EXPECT_EQ(direct, (std::vector<std::string>{"direct.onStatus NetConnection.Connect.Failed error"}));
  EXPECT_EQ(proxyRequests().size(), 1u);
}

// An rtmpt connection: its transport's own tunnel opens a session with
// rtmpt_server.py, which relays the RTMP bytes to nginx, and the connect
// succeeds; the close ends the session.
TEST_F(NetConnectionPlay, AnRtmptConnectionReachesNginxThroughTheHttpTunnel) {
  PLUMO_NEEDS_NGINX_RTMP();
  net::rtmptest::NginxRtmpServer server("live", 4096);
  ASSERT_GT(server.port(), 0) << server.errorLog();
  const std::string tunnelLog = base::test::scratchPath("net_connection_play_rtmpt.txt");
  std::remove(tunnelLog.c_str());
  auto tunnel = std::make_unique<platform::curl::test::LoopbackServer>(
      PLUMO_RTMPT_SERVER, "target=" + std::to_string(server.port()) + ",session=s7", tunnelLog);
  ASSERT_GT(tunnel->port(), 0);
  ScriptObject* media = nullptr;
  played.usePlayer([&](CorePlayer&) {
    media = connection("media", "http://127.0.0.1/movie.swf");
    EXPECT_EQ(
        native(kConnect, media, {text("rtmpt://127.0.0.1:" + std::to_string(tunnel->port()) + "/live")}),
        "true");
  });
  ASSERT_TRUE(playUntil([&] { return !events.empty(); })) << server.errorLog();
  EXPECT_EQ(events, (std::vector<std::string>{"media.onStatus NetConnection.Connect.Success status"}));
  played.usePlayer([&](CorePlayer&) {
    net::NetConnectionTransport* transport = classic::classicCoreConnection(media)->transport();
    EXPECT_EQ(transport->pathKind(), net::NetConnectionTransport::kPathHttpTunnel);
    native(kClose, media, {});
  });
  // The transport's send thread ends the session once the close is made.
  std::vector<std::string> paths;
  ASSERT_TRUE(playUntil([&] {
    paths.clear();
    std::ifstream in(tunnelLog);
    for (std::string line; std::getline(in, line);) paths.push_back(line.substr(0, line.find(' ')));
    return !paths.empty() && paths.back().rfind("/close/", 0) == 0;
  })) << ::testing::PrintToString(paths);
  tunnel.reset();
  ASSERT_GE(paths.size(), 4u);
  EXPECT_EQ(paths[1], "/open/1");
  EXPECT_EQ(paths[2], "/send/s7/0");
  EXPECT_EQ(paths.back().rfind("/close/s7/", 0), 0u) << paths.back();
  std::remove(tunnelLog.c_str());
}

// The player makes one network detector when its network timer starts; the
// socket policy files count its addresses as local, and its notice reaches
// every live connection: the script hears NetConnection.Connect.NetworkChange
// and a connection on the loopback stays open.
TEST_F(NetConnectionPlay, TheNetworkDetectorsNoticeReachesALiveConnection) {
  host::ZVPlayer* platformPlayer = played.hostPlayer();
  ASSERT_NE(platformPlayer, nullptr);
  net::NetworkDetector* detector = platformPlayer->networkDetector();
  if (!detector) GTEST_SKIP() << "no netlink address notices here: the player made no detector";
  played.usePlayer(
      [&](CorePlayer& player) { EXPECT_EQ(player.policyFileManager().m_pNetworkDetector, detector); });
  PLUMO_NEEDS_NGINX_RTMP();
  net::rtmptest::NginxRtmpServer server("live", 4096);
  ASSERT_GT(server.port(), 0) << server.errorLog();
  ScriptObject* media = nullptr;
  played.usePlayer([&](CorePlayer&) {
    media = connection("media", "http://127.0.0.1/movie.swf");
    EXPECT_EQ(native(kConnect, media, {text("rtmp://127.0.0.1:" + std::to_string(server.port()) + "/live")}),
              "true");
  });
  ASSERT_TRUE(playUntil([&] { return !events.empty(); })) << server.errorLog();
  played.usePlayer([&](CorePlayer&) { platformPlayer->onNetworkAddressChange(); });
  ASSERT_TRUE(playUntil([&] { return events.size() >= 2; }));
  playFrames(3);
  EXPECT_EQ(events, (std::vector<std::string>{"media.onStatus NetConnection.Connect.Success status",
                                              "media.onStatus NetConnection.Connect.NetworkChange status"}));
  played.usePlayer([&](CorePlayer&) {
    EXPECT_TRUE(classic::classicCoreConnection(media)->transport()->isTransportOpen());
  });
}

}  // namespace
}  // namespace player::test
