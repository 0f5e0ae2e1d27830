// The classic NetConnection natives (id 2100) over a real connection list:
// the constructor's mark, a null-URL connect reported to the object's
// "onStatus", the receiver rule and the getters' untouched results, close
// ignored inside the connection's own connect result, addHeader without a
// remoting packet, the discovered proxy as "ppadInfo" until the next
// connect, a server's call by target path, and the object's death letting
// its connection go; the
// NetGroup native (id 2108) making, joining and running a group on a
// connection with a fake peer-to-peer interface.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "classic/natives/ConnectionNatives.h"
#include "classic/natives/NetGroupNatives.h"
#include "classic/paths/TargetPaths.h"
#include "classic/tests/ClassicNativesFixture.h"
#include "net/media/connection/NetGroup.h"
#include "net/media/connection/tests/PeerGroupFakes.h"
#include "net/media/remoting/tests/TsharkAmf.h"
#include "player/movie/ScriptThread.h"

namespace classic::test {
namespace {

using net::remotingtest::haveTshark;

std::vector<std::string> tsharkFields(const std::vector<uint8_t>& body) {
  return net::remotingtest::tsharkAmfFields(
      body, {"Header count", "Message count", "Target URI", "Response URI", "Number:"});
}

class ConnectionNativesTest;
ConnectionNativesTest* g_test = nullptr;  // the running test, for the handler below

// Keeps each post's body; the token is its number.
struct Poster : net::RemotingPoster {
  std::vector<std::vector<uint8_t>> bodies;
  uintptr_t post(const std::string&, const std::vector<uint8_t>& body, player::SecurityContext*) override {
    bodies.push_back(body);
    return bodies.size();
  }
};

// A root timeline with no display list below it: paths name variables.
struct RootTimeline final : TargetPathHost {
  player::SObject* displayObjectOf(player::ScriptThread* t) override {
    return t && t == timeline.get() ? root() : nullptr;
  }
  player::ScriptThread* timelineOf(player::SObject* o) override {
    return o == root() ? timeline.get() : nullptr;
  }
  player::SObject* rootMovieObject() override { return timeline ? root() : nullptr; }
  player::SObject* root() { return reinterpret_cast<player::SObject*>(this); }
  player::MovieSeams seams;
  std::unique_ptr<player::ScriptThread> timeline = std::make_unique<player::ScriptThread>(nullptr, seams);
};

struct MediaHost final : TestHost, ClassicMediaConnections {
  ClassicMediaConnections* mediaConnections() override { return this; }
  net::ConnectionList& connections() override { return *list; }
  AmfValueHost& amfHost() override { return *amf; }
  void netGroupCall(ClassicNativeCall& call) override { runNetGroupNative(call, *this, nullptr); }
  net::ConnectContext connectContext(ScriptObject*, player::ScriptThread*) override {
    net::ConnectContext context;
    context.movieUrl.resolve("file:///movies/clip.swf", nullptr, false);
    context.urlAccepted = [](const std::string&) { return true; };
    return context;
  }
  TargetPaths* targetPaths() override { return paths.get(); }
  std::unique_ptr<net::ConnectionList> list;
  std::unique_ptr<ClassicAmfHost> amf;
  RootTimeline pathHost;
  std::unique_ptr<TargetPaths> paths;
};

class ConnectionNativesTest : public NativesTest {
 protected:
  void SetUp() override {
    NativesTest::SetUp();
    makeNatives(media);
    media.list = std::make_unique<net::ConnectionList>(closing);
    media.list->setPoster(&poster);
    media.amf = std::make_unique<ClassicAmfHost>(*calls, *objects, globals);
    ClassicCallSeams seams;
    seams.state = &state;
    seams.globals = &globals;
    media.paths = std::make_unique<TargetPaths>(*calls, seams, media.pathHost);
    g_test = this;
  }
  void TearDown() override {
    for (ScriptObject* made : made) releaseNative(made);
    media.paths.reset();
    media.pathHost.timeline.reset();
    media.list.reset();
    media.amf.reset();
    g_test = nullptr;
    NativesTest::TearDown();
  }

  // A constructed connection object whose "onStatus" records "code level".
  ScriptObject* connectionObject() {
    ScriptObject* self = object();
    made.push_back(self);
    direct(netConnectionNative, 200, ScriptAtom{}, {value(self)});
    set(self, "onStatus", value(native([](ScriptObject*, void* record) {
          NativeCallInfo* info = call(record);
          ScriptObject* event = info->argc > 0 ? objectOfAtom(info->args[0]) : nullptr;
          if (!event) return;
          g_test->events.push_back(g_test->text(g_test->get(event, "code")) + " " +
                                   g_test->text(g_test->get(event, "level")));
          if (std::function<void()> hook = g_test->onStatusHook) hook();
        })));
    return self;
  }
  // A group's classic object whose "onStatus" records "group code level",
  // with "+group" when the record's "group" is an object.
  ScriptObject* recordingGroupObject() {
    ScriptObject* groupObject = object();
    set(groupObject, "onStatus", value(native([](ScriptObject*, void* record) {
          NativeCallInfo* info = call(record);
          ScriptObject* event = info->argc > 0 ? objectOfAtom(info->args[0]) : nullptr;
          if (!event) return;
          const ScriptAtom group = g_test->get(event, "group");
          std::string line = "group " + g_test->text(g_test->get(event, "code")) + " " +
                             g_test->text(g_test->get(event, "level")) +
                             (group.kind() == kAtomObject ? " +group" : "");
          for (const char* name : {"index", "from", "fromLocal"}) {
            const ScriptAtom field = g_test->get(event, name);
            if (field.kind() != kAtomUndefined) line += std::string(" ") + name + "=" + g_test->text(field);
          }
          const ScriptAtom message = g_test->get(event, "message");
          if (ScriptObject* body = message.kind() == kAtomObject ? objectOfAtom(message) : nullptr)
            line += " message.a=" + g_test->text(g_test->get(body, "a"));
          g_test->events.push_back(line);
        })));
    return groupObject;
  }
  // A responder whose "onResult" records its value.
  ScriptObject* recordingResponder() {
    ScriptObject* responder = object();
    made.push_back(responder);
    set(responder, "onResult", value(native([](ScriptObject*, void* record) {
          NativeCallInfo* info = call(record);
          g_test->events.push_back("onResult " + g_test->text(info->argc > 0 ? info->args[0] : ScriptAtom{}));
        })));
    return responder;
  }
  std::string run2100(ScriptObject* receiver, int32_t index, std::vector<ScriptAtom> args) {
    const ScriptAtom& result = direct(netConnectionNative, index, value(receiver), std::move(args));
    if (result.kind() == kAtomUndefined) return "undefined";
    if (result.kind() == kAtomNull) return "null";
    if (result.kind() == kAtomFalse) return result.booleanValue() ? "true" : "false";
    return text(result);
  }
  // A gateway's reply of version 0 without headers: each message's
  // target, the response "null" and its AMF0 value.
  static std::vector<uint8_t> gatewayReply(
      const std::vector<std::pair<std::string, std::vector<uint8_t>>>& messages) {
    std::vector<uint8_t> reply = {0, 0, 0, 0, 0, uint8_t(messages.size())};
    auto counted = [&](const std::string& text) {
      reply.push_back(uint8_t(text.size() >> 8));
      reply.push_back(uint8_t(text.size()));
      reply.insert(reply.end(), text.begin(), text.end());
    };
    for (const auto& [target, value] : messages) {
      counted(target);
      counted("null");
      reply.insert(reply.end(), {0, 0, uint8_t(value.size() >> 8), uint8_t(value.size())});
      reply.insert(reply.end(), value.begin(), value.end());
    }
    return reply;
  }
  ScriptAtom nullAtom() {
    ScriptAtom atom;
    ScriptAtom::setNull(atom);
    return atom;
  }

  net::ClosingTransportList closing;
  Poster poster;
  MediaHost media;
  std::vector<ScriptObject*> made;
  std::function<void()> onStatusHook;

 public:
  // For the handlers the tests make: a value's text, an object's field's.
  std::string shown(const ScriptAtom& atom) { return text(atom); }
  std::string field(ScriptObject* object, const char* name) { return text(get(object, name)); }
  // The connection a handler closes, and its close.
  ScriptObject* closedByHandler = nullptr;
  void closeFromHandler() { run2100(closedByHandler, 1, {}); }
  std::vector<std::string> events;
};

TEST_F(ConnectionNativesTest, TheConstructorMarksTheObject) {
  ScriptObject* self = connectionObject();
  EXPECT_EQ(self->kind(), kNetConnectionObjectKind);
  EXPECT_EQ(text(get(self, "contentType")), "application/x-zqd");
}

TEST_F(ConnectionNativesTest, ANullConnectSucceedsAtOnce) {
  ScriptObject* self = connectionObject();
  EXPECT_EQ(run2100(self, 0, {nullAtom()}), "true");
  EXPECT_EQ(events, (std::vector<std::string>{"NetConnection.Connect.Success status"}));
  EXPECT_TRUE(get(self, "isConnected").booleanValue());
  EXPECT_EQ(text(get(self, "uri")), "null");
  EXPECT_EQ(media.list->size(), 1u);
  EXPECT_EQ(run2100(self, 6, {}), "rtmp");

  // Closing reports the close; the next pass deletes the connection.
  EXPECT_EQ(run2100(self, 1, {}), "undefined");
  EXPECT_EQ(events.back(), "NetConnection.Connect.Closed status");
  EXPECT_EQ(get(self, "uri").kind(), kAtomUndefined);
  media.list->serviceConnections();
  EXPECT_TRUE(media.list->empty());
}

// The discovered proxy as the object's "ppadInfo": an Object of "ip",
// "port" and the user data as texts; the next connect deletes it.
TEST_F(ConnectionNativesTest, TheDiscoveredProxyIsThePpadInfoUntilTheNextConnect) {
  ScriptObject* self = connectionObject();
  ASSERT_EQ(run2100(self, 0, {nullAtom()}), "true");
  net::NetConnection* core = classicCoreConnection(self);
  ASSERT_NE(core, nullptr);
  ASSERT_NE(core->scriptObject(), nullptr);
  net::ProxyInfo proxy;
  proxy.host = "10.1.2.3";
  proxy.port = 8081;
  proxy.userData = {{"region", "north"}, {"hop", "2"}};
  core->scriptObject()->setPpadInfo(proxy);
  const ScriptAtom info = get(self, "ppadInfo");
  ScriptObject* made = info.kind() == kAtomObject ? objectOfAtom(info) : nullptr;
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(text(get(made, "ip")), "10.1.2.3");
  EXPECT_TRUE(get(made, "port").kind() == kAtomInteger || get(made, "port").kind() == kAtomNumber);
  EXPECT_EQ(text(get(made, "port")), "8081");
  EXPECT_EQ(text(get(made, "region")), "north");
  EXPECT_TRUE(isStringKind(get(made, "hop"))) << "user data are texts";
  EXPECT_EQ(text(get(made, "hop")), "2");
  EXPECT_EQ(run2100(self, 0, {nullAtom()}), "true");
  EXPECT_EQ(get(self, "ppadInfo").kind(), kAtomUndefined);
}

TEST_F(ConnectionNativesTest, GettersOnNoConnectionChangeNothing) {
  ScriptObject* plain = object();
  ScriptObject* self = connectionObject();
  ScriptObject* child = object();
  set(child, "__proto__", value(self));  // reaches the connection along its prototype chain
  struct Case {
    ScriptObject* receiver;
    int32_t index;
    const char* result;
  } cases[] = {
      {plain, 6, "undefined"}, {plain, 4, "undefined"}, {self, 4, "null"},      {self, 5, "null"},
      {self, 6, "undefined"},  {child, 4, "null"},      {self, 3, "undefined"}, {self, 201, "undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    EXPECT_EQ(run2100(c.receiver, c.index, {}), c.result);
  }
  // An RTMP connection has no remoting packet: addHeader does nothing.
  EXPECT_EQ(run2100(self, 3, {string("Credentials"), number(0), number(1)}), "undefined");
  EXPECT_TRUE(events.empty());
}

TEST_F(ConnectionNativesTest, CloseInsideItsOwnConnectResultDoesNothing) {
  ScriptObject* self = connectionObject();
  onStatusHook = [&] {
    onStatusHook = nullptr;
    run2100(self, 1, {});
  };
  EXPECT_EQ(run2100(self, 0, {nullAtom()}), "true");
  EXPECT_EQ(events, (std::vector<std::string>{"NetConnection.Connect.Success status"}));
  EXPECT_TRUE(get(self, "isConnected").booleanValue());
  EXPECT_EQ(media.list->size(), 1u);
}

// A script connection's side, recording what reaches it.
struct RecordingScriptSide final : ConnectionScriptSide {
  bool deliverStatus(const ScriptAtom& info) override {
    heard.push_back(describe(info));
    return true;
  }
  bool callMethod(const char* name, const ScriptAtom*, int32_t count, ScriptAtom*) override {
    heard.push_back(std::string("call ") + name + " " + std::to_string(count));
    return true;
  }
  bool deliverResponse(const ScriptAtom&, bool isResult, const ScriptAtom&) override {
    heard.push_back(isResult ? "result" : "status");
    return true;
  }
  bool reportCallProhibited(const ScriptAtom&, const char* requester, const char* target) override {
    heard.push_back(std::string("prohibited ") + requester + " " + target);
    return true;
  }
  std::function<std::string(const ScriptAtom&)> describe;  // an information object as "code level"
  std::vector<std::string> heard;
};

TEST_F(ConnectionNativesTest, AScriptConnectSendsItsStatusToTheScriptSideAndDropsItAfter) {
  ScriptObject* self = connectionObject();
  RecordingScriptSide side;
  side.describe = [&](const ScriptAtom& info) {
    ScriptObject* event = objectOfAtom(info);
    return text(get(event, "code")) + " " + text(get(event, "level"));
  };
  ScriptObject* carrier = object();
  made.push_back(carrier);
  carrier->replaceNativeData(kConnectionScriptSideKind, static_cast<ConnectionScriptSide*>(&side), nullptr);
  // Without the carrier last, the script connect does nothing.
  EXPECT_EQ(run2100(self, 300, {nullAtom()}), "undefined");
  EXPECT_EQ(media.list->size(), 0u);

  EXPECT_EQ(run2100(self, 300, {nullAtom(), value(carrier)}), "true");
  EXPECT_EQ(side.heard, (std::vector<std::string>{"NetConnection.Connect.Success status"}));
  EXPECT_TRUE(events.empty()) << "the object's own onStatus is not asked";
  EXPECT_TRUE(get(self, "isConnected").booleanValue());

  // The side leaves: the close's status is dropped, never handed to the
  // object's own handlers.
  clearConnectionScriptSide(self);
  clearConnectionScriptSide(object());  // not a connection: nothing
  EXPECT_EQ(run2100(self, 1, {}), "undefined");
  EXPECT_TRUE(events.empty());
  EXPECT_EQ(side.heard.size(), 1u);
  EXPECT_EQ(get(self, "uri").kind(), kAtomUndefined) << "the close itself ran";
  carrier->replaceNativeData(0, nullptr, nullptr);
}

// A server's call by target path: from the root timeline when it starts
// with '/', else from the connection object, the function run on the
// object the path names before its last '/'. A path whose function or
// object does not resolve, or whose object part is empty, runs nothing;
// a script connection follows no path at all.
TEST_F(ConnectionNativesTest, AServersCallByPathRunsItsFunctionOnTheObjectBeforeIt) {
  ScriptObject* self = connectionObject();
  ASSERT_EQ(run2100(self, 0, {nullAtom()}), "true");
  ScriptObject* root = timelineScriptObject(*names, media.pathHost.timeline.get());
  ASSERT_NE(root, nullptr);
  ScriptObject* f = native([](ScriptObject*, void* record) {
    NativeCallInfo* info = call(record);
    ScriptObject* receiver = objectOfAtom(info->thisValue);
    g_test->events.push_back("f on " + (receiver ? g_test->field(receiver, "label") : "none") + " " +
                             std::to_string(info->argc));
    if (info->argc > 0) ScriptAtom::assign(info->result, info->args[0]);
  });
  const auto labelled = [&](ScriptObject* holder, const char* name) {
    ScriptObject* o = object();
    set(o, "label", string(name));
    set(o, "f", value(f));
    set(holder, name, value(o));
  };
  labelled(root, "clip");
  labelled(self, "near");
  set(root, "f", value(f));
  set(self, "f", value(f));
  set(self, "label", string("self"));
  set(self, "plain", value(object()));

  const std::vector<uint8_t> one = {0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  net::NetConnection* core = classicCoreConnection(self);
  ASSERT_NE(core, nullptr);
  const struct {
    const char* name;
    const char* ran;  // null: no handler ran
  } cases[] = {
      {"/clip/f", "f on clip 1"}, {"near/f", "f on near 1"}, {"f", "f on self 1"}, {"/near/f", nullptr},
      {"clip/f", nullptr},        {"/f", nullptr},           {"near/", nullptr},   {"plain/", nullptr},
      {"/clip/g", nullptr},       {"near/label", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    events.clear();
    std::unique_ptr<net::CommandValues> values =
        core->scriptObject()->decodeValues(one.data(), int32_t(one.size()), 64);
    net::TCBuffer answer;
    EXPECT_EQ(core->scriptObject()->invokeCommandHandler(c.name, *values, 0, &answer), c.ran != nullptr);
    EXPECT_EQ(events, c.ran ? std::vector<std::string>{c.ran} : std::vector<std::string>{});
    const std::vector<uint8_t> written(answer.data(), answer.data() + answer.position());
    EXPECT_EQ(written, c.ran ? one : std::vector<uint8_t>{}) << "the answer is the function's result";
  }

  // The script connection's side hears plain names only.
  ScriptObject* scripted = connectionObject();
  RecordingScriptSide side;
  ScriptObject* carrier = object();
  made.push_back(carrier);
  carrier->replaceNativeData(kConnectionScriptSideKind, static_cast<ConnectionScriptSide*>(&side), nullptr);
  side.describe = [](const ScriptAtom&) { return std::string("status"); };
  ASSERT_EQ(run2100(scripted, 300, {nullAtom(), value(carrier)}), "true");
  set(scripted, "clip", value(member(root, "clip")));
  net::ConnectionScriptObject* view = classicCoreConnection(scripted)->scriptObject();
  std::unique_ptr<net::CommandValues> values = view->decodeValues(one.data(), int32_t(one.size()), 64);
  side.heard.clear();
  EXPECT_FALSE(view->invokeCommandHandler("/clip/f", *values, 0, nullptr));
  EXPECT_FALSE(view->invokeCommandHandler("clip/f", *values, 0, nullptr));
  EXPECT_TRUE(view->invokeCommandHandler("greet", *values, 0, nullptr));
  EXPECT_EQ(side.heard, std::vector<std::string>{"call greet 1"});
  carrier->replaceNativeData(0, nullptr, nullptr);
}

TEST_F(ConnectionNativesTest, TheObjectsDeathLetsItsConnectionGo) {
  ScriptObject* self = connectionObject();
  ASSERT_EQ(run2100(self, 0, {nullAtom()}), "true");
  releaseNative(self);
  made.clear();
  media.list->serviceConnections();
  EXPECT_TRUE(media.list->empty());
}

TEST_F(ConnectionNativesTest, RemotingCallsAndHeadersGoToTheGatewayAndItsAnswersBack) {
  ScriptObject* self = connectionObject();
  EXPECT_EQ(run2100(self, 0, {string("http://gateway.example/amf")}), "true");
  EXPECT_TRUE(events.empty());  // a gateway reports nothing at connect time
  net::NetConnection* connection = media.list->front();
  ASSERT_NE(connection->headPacket(), nullptr);

  run2100(self, 3, {string("Credentials"), number(0), string("ada")});
  run2100(self, 3, {string("Locale"), number(0), string("fa")});
  run2100(self, 3, {string("locale"), number(0), ScriptAtom{}});  // undefined: removed
  EXPECT_EQ(connection->headPacket()->headerCount(), 1u);

  ScriptObject* responder = recordingResponder();
  run2100(self, 2, {string("svc.add"), value(responder), number(1), number(2)});
  media.list->serviceCallQueues();
  ASSERT_EQ(poster.bodies.size(), 1u);
  const std::vector<uint8_t>& body = poster.bodies[0];
  // version 0, one header "Credentials", then one message "svc.add" to "/1"
  // with the arguments as one Array, as an independent decoder reads it.
  ASSERT_GT(body.size(), 40u);
  EXPECT_EQ(std::string(body.begin() + 6, body.begin() + 17), "Credentials");
  if (haveTshark()) {
    EXPECT_EQ(tsharkFields(body),
              (std::vector<std::string>{"Header count: 1", "Message count: 1", "Target URI: svc.add",
                                        "Response URI: /1", "Number: 1", "Number: 2"}));
  }

  // The gateway's answer to call 1.
  std::vector<uint8_t> reply = {0, 0, 0, 0, 0, 1};
  for (const std::string text : {"/1/onResult", "null"}) {
    reply.push_back(0);
    reply.push_back(uint8_t(text.size()));
    reply.insert(reply.end(), text.begin(), text.end());
  }
  const uint8_t three[] = {0, 0x40, 0x08, 0, 0, 0, 0, 0, 0};  // the number 3
  reply.insert(reply.end(), {0, 0, 0, 9});
  reply.insert(reply.end(), std::begin(three), std::end(three));
  ASSERT_TRUE(media.list->deliverCallData(1, reply.data(), int32_t(reply.size())));
  ASSERT_TRUE(media.list->receiveCallResponse(1));
  EXPECT_EQ(events, (std::vector<std::string>{"onResult 3"}));
  EXPECT_EQ(*connection->responders(), nullptr);
}

// A reply's message by its target: a path names an object from the client,
// else its last part the answered call (a path without '/' answers none);
// a call of a method takes the elements of its value as arguments (none
// for a value that is no object); an error status its responder does not
// take goes to the client's "onStatus", then to System's; the answered
// packet goes.
TEST_F(ConnectionNativesTest, RemotingRepliesCallTheirTargetsWithTheirArguments) {
  ScriptObject* self = connectionObject();
  ASSERT_EQ(run2100(self, 0, {string("http://gateway.example/amf")}), "true");
  set(self, "onPush", value(native([](ScriptObject*, void* record) {
        NativeCallInfo* info = call(record);
        std::string line = "onPush";
        for (int32_t i = 0; i < info->argc; ++i) line += (i ? "," : " ") + g_test->shown(info->args[i]);
        g_test->events.push_back(line);
      })));
  ScriptObject* system = member(global, "System");
  ASSERT_NE(system, nullptr);
  set(system, "onStatus", value(native([](ScriptObject*, void* record) {
        NativeCallInfo* info = call(record);
        ScriptObject* event = info->argc > 0 ? objectOfAtom(info->args[0]) : nullptr;
        if (event) g_test->events.push_back("System " + g_test->field(event, "code"));
      })));
  ScriptObject* silent = object();  // a responder without handlers
  made.push_back(silent);
  ScriptObject* watcher = object();
  set(self, "watcher", value(watcher));
  set(watcher, "onResult", value(native([](ScriptObject*, void* record) {
        NativeCallInfo* info = call(record);
        g_test->events.push_back("watcher " + g_test->shown(info->argc > 0 ? info->args[0] : ScriptAtom{}));
      })));

  auto text = [](std::vector<uint8_t>& out, std::string_view t) {
    out.push_back(uint8_t(t.size() >> 8));
    out.push_back(uint8_t(t.size()));
    out.insert(out.end(), t.begin(), t.end());
  };
  const std::vector<uint8_t> one = {0x00, 0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  std::vector<uint8_t> pair = {0x0A, 0, 0, 0, 2};  // [1, "two"]
  pair.insert(pair.end(), one.begin(), one.end());
  pair.push_back(0x02);
  text(pair, "two");
  std::vector<uint8_t> failed = {0x03};  // {code: "Svc.Failed", level: "error"}
  text(failed, "code");
  failed.push_back(0x02);
  text(failed, "Svc.Failed");
  text(failed, "level");
  failed.push_back(0x02);
  text(failed, "error");
  failed.insert(failed.end(), {0, 0, 0x09});

  const struct {
    const char* target;
    std::vector<uint8_t> value;
    bool clientHearsStatus;
    std::vector<std::string> events;
  } cases[] = {
      {"/onPush", pair, true, {"onPush 1,two"}},
      {"/onPush", one, true, {"onPush"}},
      {"watcher/onResult", one, true, {"watcher 1"}},
      {"3/onStatus", failed, true, {}},
      {"/5/onStatus", failed, true, {"Svc.Failed error"}},
      {"/6/onStatus", failed, false, {"System Svc.Failed"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    events.clear();
    if (!c.clientHearsStatus) set(self, "onStatus", ScriptAtom());
    run2100(self, 2, {string("svc.watch"), value(silent)});
    media.list->serviceCallQueues();
    const uintptr_t token = poster.bodies.size();
    const std::vector<uint8_t> reply = gatewayReply({{c.target, c.value}});
    ASSERT_TRUE(media.list->deliverCallData(token, reply.data(), int32_t(reply.size())));
    ASSERT_TRUE(media.list->receiveCallResponse(token));
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(media.list->front()->packetCount(), 1u) << "the answered packet went; the head stays";
  }
}

// A reply's handler that closes the connection: the packet being read is
// not destroyed under its parse (the closed connection has let its object
// go, so the rest of the reply reaches nobody) and goes once it is read.
TEST_F(ConnectionNativesTest, AConnectionClosedByAReplysHandlerEndsThatReplyFirst) {
  ScriptObject* self = connectionObject();
  closedByHandler = self;
  ASSERT_EQ(run2100(self, 0, {string("http://gateway.example/amf")}), "true");
  set(self, "onPush", value(native([](ScriptObject*, void*) {
        g_test->events.push_back("onPush");
        g_test->closeFromHandler();
      })));
  run2100(self, 2, {string("svc.watch"), nullAtom()});
  media.list->serviceCallQueues();
  net::NetConnection* connection = media.list->front();
  const std::vector<uint8_t> reply = gatewayReply({{"/onPush", {0x05}}, {"/onPush", {0x05}}});
  const uintptr_t token = poster.bodies.size();
  ASSERT_TRUE(media.list->deliverCallData(token, reply.data(), int32_t(reply.size())));
  ASSERT_TRUE(media.list->receiveCallResponse(token));
  EXPECT_EQ(events, (std::vector<std::string>{"onPush", "NetConnection.Connect.Closed status"}));
  EXPECT_EQ(connection->packetCount(), 0u);
}

// Once the player has aborted its scripts a reply is not read: nothing is
// delivered and the responder stays.
TEST_F(ConnectionNativesTest, AReplyAfterTheScriptsWereAbortedIsNotRead) {
  ScriptObject* self = connectionObject();
  ASSERT_EQ(run2100(self, 0, {string("http://gateway.example/amf")}), "true");
  run2100(self, 2, {string("svc.add"), value(recordingResponder())});
  media.list->serviceCallQueues();
  net::NetConnection* connection = media.list->front();
  const std::vector<uint8_t> reply = gatewayReply({{"/1/onResult", {0x05}}});
  calls->abortScripts();
  ASSERT_TRUE(media.list->deliverCallData(1, reply.data(), int32_t(reply.size())));
  ASSERT_TRUE(media.list->receiveCallResponse(1));
  EXPECT_TRUE(events.empty());
  EXPECT_NE(*connection->responders(), nullptr);
}

TEST(ScriptResponsePath, NamesTheClientTheResponderOfACallOrNothing) {
  const struct {
    const char* target;
    ScriptResponsePath::Kind kind;
    const char* method;
    int32_t callId;
  } rows[] = {
      {"/12/onResult", ScriptResponsePath::kResponder, "onResult", 12},
      {"/12/onStatus", ScriptResponsePath::kResponder, "onStatus", 12},
      {"gateway/7/onResult", ScriptResponsePath::kResponder, "onResult", 7},
      {"3/onResult", ScriptResponsePath::kResponder, "onResult", 3},
      {"/0/onResult", ScriptResponsePath::kNowhere, "onResult", 0},
      {"/1x/onResult", ScriptResponsePath::kNowhere, "onResult", 0},
      {"/-1/onResult", ScriptResponsePath::kNowhere, "onResult", 0},
      {"//onResult", ScriptResponsePath::kNowhere, "onResult", 0},
      {"/12345678901/onResult", ScriptResponsePath::kNowhere, "onResult", 0},
      {"onBWDone", ScriptResponsePath::kClient, "onBWDone", 0},
      {"", ScriptResponsePath::kClient, "", 0},
  };
  for (const auto& row : rows) {
    const ScriptResponsePath path = scriptResponsePath(row.target);
    EXPECT_EQ(path.kind, row.kind) << row.target;
    EXPECT_EQ(path.method, row.method) << row.target;
    EXPECT_EQ(path.callId, row.callId) << row.target;
  }
}

TEST_F(ConnectionNativesTest, AScriptConnectionsRemotingAnswersGoByTheirResponsePath) {
  ScriptObject* self = connectionObject();
  RecordingScriptSide side;
  ScriptObject* carrier = object();
  made.push_back(carrier);
  carrier->replaceNativeData(kConnectionScriptSideKind, static_cast<ConnectionScriptSide*>(&side), nullptr);
  EXPECT_EQ(run2100(self, 300, {string("http://gateway.example/amf"), value(carrier)}), "true");
  net::NetConnection* connection = media.list->front();
  for (const char* method : {"svc.a", "svc.b", "svc.c"})
    run2100(self, 2, {string(method), value(recordingResponder())});
  media.list->serviceCallQueues();
  ASSERT_EQ(poster.bodies.size(), 1u);

  // Calls 1 to 3 wait; the reply answers them by path, in this order.
  const char* targets[] = {"/1/onResult", "/2/onStatus", "/0/onResult", "/x3/onResult",
                           "/3/other",    "onBWDone",    "/5/onResult"};
  std::vector<uint8_t> reply = {0, 0, 0, 0, 0, uint8_t(std::size(targets))};
  for (const std::string target : targets) {
    for (const std::string& text : {target, std::string("null")}) {
      reply.push_back(0);
      reply.push_back(uint8_t(text.size()));
      reply.insert(reply.end(), text.begin(), text.end());
    }
    reply.insert(reply.end(), {0, 0, 0, 9, 0, 0x40, 0x08, 0, 0, 0, 0, 0, 0});  // the number 3
  }
  ASSERT_TRUE(media.list->deliverCallData(1, reply.data(), int32_t(reply.size())));
  ASSERT_TRUE(media.list->receiveCallResponse(1));
  EXPECT_EQ(side.heard, (std::vector<std::string>{"result", "status", "call onBWDone 1"}));
  EXPECT_TRUE(events.empty()) << "the classic responders' own handlers are not asked";
  EXPECT_EQ(*connection->responders(), nullptr) << "calls 1, 2 and 3 were answered";

  // A refused request: its first call with a responder is reported to the
  // script side, once; a request of calls without one is not.
  side.heard.clear();
  run2100(self, 2, {string("svc.d")});
  run2100(self, 2, {string("svc.e"), value(recordingResponder())});
  run2100(self, 2, {string("svc.f"), value(recordingResponder())});
  media.list->serviceCallQueues();
  ASSERT_EQ(poster.bodies.size(), 2u);
  EXPECT_TRUE(
      connection->reportCallProhibited(2, "http://other.example/a.swf", "http://gateway.example/amf"));
  EXPECT_EQ(side.heard,
            std::vector<std::string>{"prohibited http://other.example/a.swf http://gateway.example/amf"});
  run2100(self, 2, {string("svc.g")});
  media.list->serviceCallQueues();
  ASSERT_EQ(poster.bodies.size(), 3u);
  EXPECT_FALSE(connection->reportCallProhibited(3, "a", "b"));
  EXPECT_FALSE(connection->reportCallProhibited(99, "a", "b")) << "no such request";
  clearConnectionScriptSide(self);
  carrier->replaceNativeData(0, nullptr, nullptr);
}

// The script group a NetGroup native call makes a group for.
struct RecordingScriptGroup final : velmora::ScriptGroup {
  std::vector<std::string> log;
  void dispatchGroupStatus(const net::StatusEvent& event) override {
    log.push_back(std::string(event.code) + " " + std::string(event.level));
  }
  void groupGone() override { log.push_back("gone"); }
  [[noreturn]] void refuseOperation() override { throw std::runtime_error("refused"); }
};

std::string opensslSha256Of(const std::string& bytes) {
  char path[] = "/tmp/classic-group-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
  ::close(fd);
  const std::string line = base::test::runToolLine(std::string("openssl dgst -sha256 -r ") + path);
  std::remove(path);
  return line.substr(0, line.find(' '));
}

TEST_F(ConnectionNativesTest, TheNetGroupNativeMakesJoinsAndRunsAGroup) {
  ScriptObject* connection = connectionObject();
  ASSERT_EQ(run2100(connection, 0, {nullAtom()}), "true");
  net::NetConnection* core = classicCoreConnection(connection);
  ASSERT_NE(core, nullptr);
  net::connectiontest::FakeGroupPeer peer;
  core->setPeerGroupInterface(&peer);
  RecordingScriptGroup script;
  auto makeGroup = [&](const char* specifier) {
    ScriptObject* arguments = object();
    arguments->replaceNativeData(kGroupScriptPeerKind, &script, nullptr);
    ScriptObject* group = object();
    made.push_back(group);
    direct(netGroupNatives, kNetGroupConstruct, ScriptAtom{},
           {value(arguments), value(group), value(connection), string(specifier)});
    arguments->replaceNativeData(kPlainObjectKind, nullptr, nullptr);
    return group;
  };
  auto run2108 = [&](ScriptObject* group, int32_t operation, std::vector<ScriptAtom> args) {
    const ScriptAtom& result = direct(netGroupNatives, operation, value(group), std::move(args));
    if (result.kind() == kAtomUndefined) return std::string("undefined");
    if (result.kind() == kAtomNull) return std::string("null");
    if (result.kind() == kAtomString && text(result) == "<none>") return std::string();
    return text(result);
  };

  // A first argument that is no script group's carrier makes nothing.
  ScriptObject* stranger = object();
  stranger->setNativeData(&script);
  ScriptObject* refused = object();
  direct(netGroupNatives, kNetGroupConstruct, ScriptAtom{},
         {value(stranger), value(refused), value(connection), string("G:0101")});
  stranger->setNativeData(nullptr);
  EXPECT_EQ(refused->kind(), kPlainObjectKind);
  EXPECT_TRUE(peer.log.empty());

  ScriptObject* group = makeGroup("G:0101");
  EXPECT_EQ(group->kind(), kNetGroupObjectKind);
  ASSERT_NE(group->nativeData(), nullptr);
  EXPECT_EQ(peer.log, std::vector<std::string>{"join G:0101"});

  // A message id is the SHA-256 of the message's AMF0 bytes, the same twice.
  const std::string amf0Hello("\x02\x00\x05hello", 8);
  const std::string id = run2108(group, kNetGroupPost, {string("hello")});
  EXPECT_EQ(id, opensslSha256Of(amf0Hello));
  EXPECT_EQ(run2108(group, kNetGroupPost, {string("hello")}), id);
  EXPECT_EQ(run2108(group, kNetGroupSendToNeighbor, {string("hello"), string("nextIncreasing")}), "sent");
  EXPECT_EQ(run2108(group, kNetGroupSendToNeighbor, {string("hello"), string("nextIncrasing")}), "error");
  EXPECT_EQ(run2108(group, kNetGroupSendToNearest, {string("hello"), string("ab"), ScriptAtom{}, nullAtom()}),
            "no route");
  EXPECT_EQ(run2108(group, kNetGroupGetEstimatedMemberCount, {}), "12");
  EXPECT_EQ(run2108(group, kNetGroupAddNeighbor, {string("p")}), "true");
  ScriptAtom yes;
  ScriptAtom::setBoolean(yes, 1);
  run2108(group, kNetGroupUpdateHaveBlocks, {yes, number(2.75), number(-1)});
  run2108(group, kNetGroupSetReplicationStrategy, {string("rarestFirst")});
  run2108(group, kNetGroupSetReplicationStrategy, {string("sideways")});
  EXPECT_EQ(run2108(group, kNetGroupGetReplicationStrategy, {}), "rarestFirst");
  EXPECT_EQ(run2108(group, 351, {}), "undefined");
  EXPECT_EQ(peer.log, (std::vector<std::string>{"join G:0101", "post 8", "post 8", "neighbor nextIncreasing",
                                                "nearest ab,,", "have 1 2-0"}));
  // Not a group: nothing happens.
  EXPECT_EQ(run2108(connection, kNetGroupPost, {string("hello")}), "undefined");

  // A specifier without "G:" fails on the connection, no exception.
  makeGroup("0101");
  core->drainStatusQueue();
  EXPECT_EQ(events.back(), "NetGroup.Connect.Failed error");

  // The interface lost: empty answers, nothing thrown.
  core->setPeerGroupInterface(nullptr);
  EXPECT_EQ(run2108(group, kNetGroupPost, {string("hello")}), "null");
  EXPECT_EQ(run2108(group, kNetGroupGetReceiveMode, {}), "");
  EXPECT_EQ(run2108(group, kNetGroupGetNeighborCount, {}), "0");
  EXPECT_EQ(run2108(group, kNetGroupAddMemberHint, {string("p")}), "false");
  // Closing reports at once, with the group.
  events.clear();
  run2108(group, kNetGroupClose, {});
  EXPECT_EQ(events, std::vector<std::string>{"NetGroup.Connect.Closed status"});
  // The connection goes first: its groups unlink their classic objects.
  media.list.reset();
  EXPECT_EQ(group->nativeData(), nullptr);
  EXPECT_EQ(group->kind(), kPlainObjectKind);
  EXPECT_EQ(script.log.back(), "gone");
}

// A plain group bound to a classic object: its statuses reach the object's
// "onStatus" with code, level and the object itself as "group"; an error
// without a handler goes on to the connection; releasing the object
// removes the group from its connection.
TEST_F(ConnectionNativesTest, APlainGroupsStatusesGoToItsClassicObject) {
  ScriptObject* connection = connectionObject();
  ASSERT_EQ(run2100(connection, 0, {nullAtom()}), "true");
  net::NetConnection* core = classicCoreConnection(connection);
  ASSERT_NE(core, nullptr);
  core->drainStatusQueue();
  events.clear();
  ScriptObject* groupObject = recordingGroupObject();
  auto* group = new net::NetGroup(nullptr, core);
  bindClassicGroup(*natives, groupObject, group);
  core->attachGroup(group);
  EXPECT_EQ(groupObject->kind(), kNetGroupObjectKind);

  group->deliverStatus({"NetGroup.Neighbor.Connect", "status", {}, "group", group});
  group->deliverStatus({"NetGroup.Replication.Fetch.Failed", "error"});
  EXPECT_EQ(events, (std::vector<std::string>{"group NetGroup.Neighbor.Connect status +group",
                                              "group NetGroup.Replication.Fetch.Failed error"}));
  events.clear();
  set(groupObject, "onStatus", ScriptAtom{});
  group->deliverStatus({"NetGroup.Replication.Fetch.Failed", "error"});
  group->deliverStatus({"NetGroup.Neighbor.Connect", "status"});
  EXPECT_EQ(events, std::vector<std::string>{"NetGroup.Replication.Fetch.Failed error"})
      << "only the unhandled error reaches the connection";

  // A group event's values; a peer's message that does not decode drops
  // the event.
  set(groupObject, "onStatus", get(recordingGroupObject(), "onStatus"));
  events.clear();
  const uint8_t amf0[] = {0x03, 0x00, 0x01, 'a', 0x00, 0x40, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0x09};
  const net::StatusValue values[] = {{"message", net::StatusValue::kMessage, 0, {}, false, amf0},
                                     {"from", net::StatusValue::kText, 0, "sender"},
                                     {"fromLocal", net::StatusValue::kBoolean, 0, {}, false},
                                     {"index", net::StatusValue::kNumber, 12}};
  net::StatusEvent routed{"NetGroup.SendTo.Notify", "status"};
  routed.values = values;
  group->deliverStatus(routed);
  const net::StatusValue cut[] = {
      {"message", net::StatusValue::kMessage, 0, {}, false, std::span<const uint8_t>(amf0, 8)}};
  routed.values = cut;
  group->deliverStatus(routed);
  EXPECT_EQ(events,
            std::vector<std::string>{
                "group NetGroup.SendTo.Notify status index=12 from=sender fromLocal=false message.a=2"});

  events.clear();
  releaseClassicGroup(groupObject);
  EXPECT_EQ(groupObject->kind(), kPlainObjectKind);
  EXPECT_EQ(groupObject->nativeData(), nullptr);
  EXPECT_EQ(events, std::vector<std::string>{"NetGroup.Connect.Closed status"});
  releaseClassicGroup(connection);  // no group: left as it is
  EXPECT_EQ(connection->kind(), kNetConnectionObjectKind);
}

}  // namespace
}  // namespace classic::test
