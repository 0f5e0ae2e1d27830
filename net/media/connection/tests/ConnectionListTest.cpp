// The player's connection list: the script's connect (URL rows, the
// connect command's movie and page, the serverless success, refusals,
// reconnecting), the service pass's reporting of a lost transport, the
// shutdown's bounded wait on a fake clock, and with nginx's RTMP module on
// the loopback interface a classic connect to its success, a createStream
// answer and a server drop.
#include "net/media/connection/ConnectionList.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/tests/WaitFor.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/rtmp/tests/NginxRtmpServer.h"
#include "net/media/transport/tests/TransportFakes.h"

namespace net {
namespace {

using namespace connectiontest;

// Builds the context a test connects from: the movie URL is resolved without a base, so it has to
// be absolute, and urlAccepted says yes to every URL. A test that needs a refusal or a page sets
// that field on the returned copy before it calls connect.
ConnectContext movieContext(const char* movieUrl) {
  ConnectContext context;
  context.movieUrl.resolve(movieUrl, nullptr, false);
  context.playerVersion = "IOS 10,1,50,459";
  context.urlAccepted = [](const std::string&) { return true; };
  return context;
}

// A string argument from the script: given, and not null. The tests write the other two forms out:
// {true, true, "null"} asks for the serverless connection, {false, false, ""} is a connect without
// an argument.
ConnectRequest urlRequest(std::string url) { return ConnectRequest{true, false, std::move(url)}; }

// A connection whose transport reports "still running" until told.
struct LingeringConnection : NetConnection {
  explicit LingeringConnection(ClosingTransportList& closing) : NetConnection(closing) {}
  // With this fixed answer a shutdown that waits for the transport uses up its whole allowance,
  // although the serverless connections made with it have no thread running.
  bool transportStopped() override { return false; }
};

TEST(ConnectionListTest, ConnectRowsFailOrStartAsTheUrlSays) {
  struct Case {
    const char* name;
    ConnectRequest request;
    bool accepted;  // the player's URL check
    bool started;
    std::vector<std::string> events;
  } cases[] = {
      {"null: serverless success",
       {true, true, "null"},
       true,
       true,
       {"onStatus NetConnection.Connect.Success status"}},
      {"no argument", {false, false, ""}, true, false, {}},
      {"empty", urlRequest(""), true, false, {"onStatus NetConnection.Connect.Failed error"}},
      {"no slash or port",
       urlRequest("rtmp:live"),
       true,
       false,
       {"onStatus NetConnection.Connect.Failed error"}},
      {"asfunction",
       urlRequest("asfunction:run"),
       true,
       false,
       {"onStatus NetConnection.Connect.Failed error"}},
      {"refused by the check",
       urlRequest("rtmp:/live"),
       false,
       false,
       {"onStatus NetConnection.Connect.Failed error"}},
      // A remoting gateway reports nothing at connect time.
      {"remoting", urlRequest("gateway.php"), true, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClosingTransportList closing;
    ScriptObject object;  // outlives the connections bound to it
    ConnectionList list(closing);
    ConnectContext context = movieContext("http://media.example/movies/clip.swf");
    // Replaces the accepting check from movieContext before connect reads it, so the row decides.
    // The lambda refers to c and must not be used after this turn of the loop.
    context.urlAccepted = [&](const std::string&) { return c.accepted; };
    // A failed connect leaves nothing behind: it returns false, the list stays empty and the
    // object gets no connection. The row without an argument fails silently, the other failing
    // rows report Connect.Failed, so the events are compared for them too.
    EXPECT_EQ(list.connect(object, c.request, context), c.started);
    EXPECT_EQ(object.events, c.events);
    EXPECT_EQ(list.size(), c.started ? 1u : 0u);
    EXPECT_EQ(object.connection != nullptr, c.started);
    if (!c.started) continue;
    // Both keep the text the script passed, not its completed form: the remoting row still reads
    // gateway.php.
    EXPECT_EQ(object.uri, c.request.url);
    EXPECT_EQ(list.front()->url(), c.request.url);
    EXPECT_EQ(list.front()->isServerless(), c.request.nullUrl);
    EXPECT_EQ(list.front()->httpRemoting(), std::string(c.name) == "remoting");
  }
}

// The prepared connect command names the movie and the hosting page, each
// only when it is not a file.
TEST(ConnectionListTest, TheConnectCommandNamesTheMovieAndThePageUnlessTheyAreFiles) {
  // The mixed-case schemes in the second row show that the file check ignores letter case. A page
  // that is not known at all gives the same undefined as a page loaded from a file.
  struct Case {
    const char* movie;
    std::optional<std::string> page;
    const char* swfUrl;  // "undefined" when it is left out
    const char* pageUrl;
  } cases[] = {
      {"http://media.example/clip.swf", "http://page.example/", "http://media.example/clip.swf",
       "http://page.example/"},
      {"FILE:///movies/clip.swf", "File:///page.html", "undefined", "undefined"},
      {"http://media.example/clip.swf", std::nullopt, "http://media.example/clip.swf", "undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.movie);
    ClosingTransportList closing;
    ScriptObject object;
    ConnectionList list(closing);
    ConnectContext context = movieContext(c.movie);
    context.pageUrl = c.page;
    // No server has to listen on this port: the test reads the prepared command and never runs a
    // service pass, so the fate of the socket does not matter.
    ASSERT_TRUE(list.connect(object, urlRequest("rtmp://127.0.0.1:1/live"), context));
    NetConnection& connection = *list.front();
    // The hand-over has to come first, since takeConnectHandoff returns what it passed on. From
    // then on the message belongs to the test.
    connection.transport()->handOverConnectCommand();
    std::unique_ptr<TCMessage> command(connection.takeConnectHandoff());
    ASSERT_TRUE(command);
    const std::vector<Value> values = Reader(command->payload(), int32_t(command->length())).readAll(3);
    ASSERT_EQ(values.size(), 3u);
    EXPECT_EQ(values[0].text, "connect");
    const Value* swfUrl = values[2].property("swfUrl");
    const Value* pageUrl = values[2].property("pageUrl");
    // A URL that is left out still has its property, with the value undefined. A null pointer here
    // would mean that the property itself is missing.
    ASSERT_TRUE(swfUrl && pageUrl);
    EXPECT_EQ(swfUrl->describe(), c.swfUrl);
    EXPECT_EQ(pageUrl->describe(), c.pageUrl);
    EXPECT_EQ(values[2].property("tcUrl")->text, "rtmp://127.0.0.1:1/live");
  }
}

TEST(ConnectionListTest, AServerlessConnectOpensNoSocketAndLivesWhileItsObjectDoes) {
  ClosingTransportList closing;
  ScriptObject object;
  ConnectionList list(closing);
  ASSERT_TRUE(list.connect(object, {true, true, "null"}, movieContext("file:///movies/clip.swf")));
  NetConnection* connection = list.front();
  // The two negatives cancel out: threadsStopped() has to be true.
  EXPECT_FALSE(connection->transport()->threadsStopped() == false);  // nothing was started
  list.serviceConnections();
  EXPECT_EQ(list.size(), 1u);
  // The connection is told that its object is gone, and the pass that follows removes it from the
  // list. The pointer must not be used after that pass.
  connection->onScriptObjectDestroyed();
  list.serviceConnections();
  EXPECT_TRUE(list.empty());
}

TEST(ConnectionListTest, ConnectingAgainClosesTheOldConnectionUnlessInsideItsResult) {
  ClosingTransportList closing;
  ScriptObject object, nested;
  ConnectionList list(closing);
  const ConnectContext context = movieContext("http://media.example/movies/clip.swf");
  ASSERT_TRUE(list.connect(object, {true, true, "null"}, context));
  NetConnection* first = list.front();
  // Drops the first Success, so that the list below holds the events of the second connect alone:
  // Closed for the old connection, then Success for the new one.
  object.events.clear();
  ASSERT_TRUE(list.connect(object, {true, true, "null"}, context));
  EXPECT_EQ(object.events, (std::vector<std::string>{"onStatus NetConnection.Connect.Closed status",
                                                     "onStatus NetConnection.Connect.Success status"}));
  // The old connection is closed but not yet deleted, so it can still be asked. After the next
  // pass only its address may be compared, as contains does.
  EXPECT_FALSE(first->transport()->isTransportOpen());
  EXPECT_NE(list.front(), first);
  // The pass deletes the closed one.
  list.serviceConnections();
  EXPECT_EQ(list.size(), 1u);
  EXPECT_FALSE(list.contains(first));

  // From inside the connection's own connect result, a new connect is
  // ignored.
  bool inner = true;
  nested.onStatusHandler = [&] {
    nested.onStatusHandler = nullptr;
    inner = list.connect(nested, {true, true, "null"}, context);
  };
  ASSERT_TRUE(list.connect(nested, {true, true, "null"}, context));
  // inner starts as true, so false proves both that the handler ran and that its connect was
  // turned down. The single Success below shows that the attempt neither closed nor reported
  // anything.
  EXPECT_FALSE(inner);
  EXPECT_EQ(nested.events, (std::vector<std::string>{"onStatus NetConnection.Connect.Success status"}));
}

TEST(ConnectionListTest, ALostTransportIsReportedOnceAndTheConnectionGoes) {
  // The last two rows differ only in the stream: with 0x20 among the server's capabilities a
  // connection that has a stream stays listed after the loss, and one without a stream goes.
  struct Case {
    const char* name;
    bool connected;
    uint32_t capabilities;
    bool hasStream;
    const char* event;
    bool kept;
  } cases[] = {
      {"never answered", false, 0, false, "onStatus NetConnection.Connect.Failed error", false},
      {"connected", true, 0, false, "onStatus NetConnection.Connect.Closed status", false},
      {"kept for its stream", true, 0x20, true, "onStatus NetConnection.Connect.Closed status", true},
      {"nothing to keep", true, 0x20, false, "onStatus NetConnection.Connect.Closed status", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClosingTransportList closing;
    ScriptObject object;  // outlives the connections bound to it
    ConnectionList list(closing);
    ASSERT_TRUE(list.connect(object, {true, true, "null"}, movieContext("http://media.example/clip.swf")));
    NetConnection* connection = list.front();
    connection->setServerless(false);  // as an RTMP connection whose socket drops
    connection->setServerCapabilities(c.capabilities);
    // This flag picks the report: false gives Connect.Failed with level error, true gives
    // Connect.Closed with level status. It is set after the connect so that the pass sees the
    // row's value.
    object.connected = c.connected;
    if (c.hasStream) connection->attachStream(new transporttest::FakeStream(nullptr, 1));
    object.events.clear();
    connection->transport()->close(2);
    // The first pass reports the loss. The second must add nothing, even for the kept connection,
    // which is still listed with its transport closed.
    list.serviceConnections();
    list.serviceConnections();
    EXPECT_EQ(object.events, (std::vector<std::string>{c.event}));
    EXPECT_EQ(list.size(), c.kept ? 1u : 0u);
    if (!c.kept) continue;
    // Given up by the script, it goes with the next pass.
    connection->setAbandoned(true);
    list.serviceConnections();
    EXPECT_TRUE(list.empty());
  }
}

TEST(ConnectionListTest, ShutdownWaitsThreeSecondsForEachLingeringTransport) {
  ClosingTransportList closing;
  uint64_t now = 5000;
  int sleeps = 0;
  // Sleeping moves the fake time forward, so the bounded wait runs to its end without any real
  // delay. A sleep that left now unchanged would keep the wait from ever ending.
  ShutdownClock clock{[&] { return now; },
                      [&](uint32_t milliseconds) {
                        now += milliseconds;
                        ++sleeps;
                      }};
  // Sized once and never grown, because the connections are bound to the addresses of these
  // objects. The first three serve the lingering list, the fourth the list that ends at once.
  std::vector<ScriptObject> objects(4);
  ConnectionList list(
      closing, [&] { return std::make_unique<LingeringConnection>(closing); }, clock);
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(list.connect(objects[i], {true, true, "null"}, movieContext("file:///clip.swf")));
  list.front()->attachStream(new transporttest::FakeStream(nullptr, 1));
  list.closeAllConnections();
  // The connections are waited for in turn, 3 * 3000 = 9000 ms, so now goes from 5000 to 14000. At
  // 20 ms a sleep that makes 450 sleeps, 150 for each connection.
  EXPECT_EQ(now - 5000, 9000u);
  EXPECT_EQ(sleeps, 9000 / 20);
  EXPECT_TRUE(list.empty());
  // The list gives up its connections even when their transports never stopped. This count is what
  // remains to tell how many waits ran out.
  EXPECT_EQ(list.leftAtShutdown(), 3u);
  EXPECT_FALSE(objects[0].connection->hasStreams());

  // Transports that end go at once, without a sleep.
  ConnectionList ending(closing, {}, clock);
  ASSERT_TRUE(ending.connect(objects[3], {true, true, "null"}, movieContext("file:///clip.swf")));
  // The counter still holds the 450 sleeps of the first shutdown.
  sleeps = 0;
  ending.closeAllConnections();
  EXPECT_EQ(sleeps, 0);
  EXPECT_EQ(ending.leftAtShutdown(), 0u);
}

TEST(ConnectionListTest, TheEarliestWakeupIsNeverWithoutStreams) {
  ClosingTransportList closing;
  ScriptObject object;
  ConnectionList list(closing);
  // 4294967295 is 2^32 - 1, the answer when no stream asks to be woken. An empty list and a
  // connection without streams both give it.
  EXPECT_EQ(list.earliestStreamWakeup(), 4294967295.0);
  ASSERT_TRUE(list.connect(object, {true, true, "null"}, movieContext("file:///clip.swf")));
  EXPECT_EQ(list.earliestStreamWakeup(), 4294967295.0);
}

// Records each post; refuses while told to.
struct Poster : RemotingPoster {
  bool refuse = false;
  std::vector<std::vector<uint8_t>> bodies;
  uintptr_t post(const std::string& url, const std::vector<uint8_t>& body,
                 player::SecurityContext*) override {
    // 0 means that the post was refused. An accepted post returns the number of bodies so far, so
    // the first gets token 1 and the second token 2; the replies below are delivered under these
    // tokens.
    if (refuse) return 0;
    // The script passed only gateway.php; the post has to go to the URL completed against the
    // movie's directory.
    EXPECT_EQ(url, "http://media.example/movies/gateway.php");
    bodies.push_back(body);
    return bodies.size();
  }
};

// A connection list with one connection to an HTTP gateway, posting
// through the recording poster.
struct GatewayRig {
  GatewayRig() {
    list.setPoster(&poster);
    connected =
        list.connect(object, urlRequest("gateway.php"), movieContext("http://media.example/movies/clip.swf"));
  }
  NetConnection& connection() { return *list.front(); }
  // Members are destroyed from last to first, so closing and object, declared ahead of the list,
  // outlive the connections that refer to them.
  ClosingTransportList closing;
  ScriptObject object;
  ConnectionList list{closing};
  Poster poster;
  // A constructor cannot hold an ASSERT, so the result is kept here and each test asserts it
  // before it asks for the connection.
  bool connected = false;
};

TEST(ConnectionListTest, RemotingCallsGoOutOncePerFrameAndTheirRepliesComeBack) {
  GatewayRig rig;
  ASSERT_TRUE(rig.connected);
  ConnectionList& list = rig.list;
  ScriptObject& object = rig.object;
  Poster& poster = rig.poster;
  NetConnection& connection = rig.connection();
  ASSERT_NE(connection.headPacket(), nullptr);
  object.respondersWithHandlers["sum"] = true;
  auto arguments = [](TCBuffer& out) { write(out, number(2)); };
  // The first id here is 1, since no connect command has taken it as on an RTMP connection. The
  // call without a responder below returns 0 and takes no id.
  EXPECT_EQ(connection.call(
                "svc.add", [](int32_t id) { return new NamedResponder("sum", id); }, nullptr, arguments),
            1);
  EXPECT_EQ(connection.call("svc.log", nullptr, nullptr, arguments), 0);
  EXPECT_TRUE(sentCommands(connection).empty());  // nothing on an RTMP channel

  list.serviceCallQueues();
  list.serviceCallQueues();  // nothing new to send
  ASSERT_EQ(poster.bodies.size(), 1u);
  const std::vector<uint8_t>& body = poster.bodies[0];
  ASSERT_GE(body.size(), 6u);
  // An AMF packet opens with a two-byte version, a two-byte header count and a two-byte message
  // count. With no headers the messages follow at once, and bytes 4 and 5 hold 0 and 2, high byte
  // first.
  EXPECT_EQ(body[4] << 8 | body[5], 2);  // two messages, no headers before them
  // One packet waits for its reply, the other is the fresh head that collects the next calls.
  EXPECT_EQ(connection.packetCount(), 2u);

  // The reply, in two pieces, for the first request.
  std::vector<uint8_t> reply = {0, 0, 0, 0, 0, 1};
  // Appends a string behind its two-byte length, high byte first: "/1/onResult" has 11 characters
  // and starts with 0, 11. The 1 in it is the id of the call being answered.
  auto counted = [&](const std::string& text) {
    reply.push_back(uint8_t(text.size() >> 8));
    reply.push_back(uint8_t(text.size()));
    reply.insert(reply.end(), text.begin(), text.end());
  };
  counted("/1/onResult");
  counted("null");
  TCBuffer value;
  write(value, number(3));
  // The four-byte length of the value. Its last byte is enough, as an AMF0 number takes 9 bytes.
  reply.insert(reply.end(), {0, 0, 0, uint8_t(value.position())});
  reply.insert(reply.end(), value.data(), value.data() + value.position());
  EXPECT_FALSE(list.deliverCallData(99, reply.data(), 3));
  // The cut after three bytes falls inside the header count, so the pieces have to be joined
  // before the reply can be read. Token 99 above belongs to no packet and is refused.
  EXPECT_TRUE(list.deliverCallData(1, reply.data(), 3));
  EXPECT_TRUE(list.deliverCallData(1, reply.data() + 3, int32_t(reply.size() - 3)));
  EXPECT_TRUE(list.receiveCallResponse(1));
  EXPECT_EQ(object.events, (std::vector<std::string>{"remoting /1/onResult=3"}));
  EXPECT_EQ(*connection.responders(), nullptr);
  EXPECT_EQ(connection.packetCount(), 1u) << "the answered packet went with its request";

  // A refused post makes no new head packet; its calls are gone with it.
  connection.call("svc.log", nullptr, nullptr, arguments);
  poster.refuse = true;
  list.serviceCallQueues();
  EXPECT_EQ(connection.packetCount(), 1u);
  EXPECT_EQ(connection.headPacket()->inFlight(), 0);
  poster.refuse = false;
  // The poster accepts again, yet nothing goes out: the calls of a refused post are not tried a
  // second time.
  list.serviceCallQueues();
  EXPECT_EQ(poster.bodies.size(), 1u);

  // Closing flushes and closes every packet; with nothing in flight they go.
  connection.call("svc.last", nullptr, nullptr, arguments);
  connection.closeRemoting(&poster);
  EXPECT_EQ(poster.bodies.size(), 2u);
  EXPECT_EQ(object.events.back(), "onStatus  status");
  ASSERT_EQ(connection.packetCount(), 1u);  // the last post waits for its reply
  EXPECT_TRUE(connection.headPacket()->isClosed());
  // Byte 5 is the low byte of the message count, which makes this a reply with no messages. It
  // comes under token 2, because the refused post used no number.
  reply[5] = 0;  // an empty reply ends it
  reply.resize(7);
  EXPECT_TRUE(list.deliverCallData(2, reply.data(), int32_t(reply.size())));
  EXPECT_TRUE(list.receiveCallResponse(2));
  EXPECT_EQ(connection.packetCount(), 0u);
  EXPECT_FALSE(connection.httpRemoting());
}

// A request that ends without a reply (the player reports its failure)
// lets its packet go: the connection keeps only the head.
TEST(ConnectionListTest, ARequestEndedWithoutAReplyLetsItsPacketGo) {
  GatewayRig rig;
  ASSERT_TRUE(rig.connected);
  NetConnection& connection = rig.connection();
  connection.call("svc.log", nullptr, nullptr, [](TCBuffer& out) { write(out, number(2)); });
  rig.list.serviceCallQueues();
  ASSERT_EQ(rig.poster.bodies.size(), 1u);
  // The posted packet stays until its request ends, even though its call has no responder to
  // answer, and a new head stands beside it.
  ASSERT_EQ(connection.packetCount(), 2u);
  connection.dropCall(1);
  EXPECT_EQ(connection.packetCount(), 1u);
  EXPECT_FALSE(connection.hasCallToken(1));
  EXPECT_FALSE(rig.list.receiveCallResponse(1)) << "no packet waits on it any more";
}

TEST(ConnectionListTest, AClassicConnectReachesNginxCreatesAStreamAndHearsTheDrop) {
  PLUMO_NEEDS_NGINX_RTMP();
  // Held by pointer so that the test can end the server halfway through with reset(). Its
  // application name matches the /live in the URL.
  auto server = std::make_unique<rtmptest::NginxRtmpServer>("live", 4096);
  ASSERT_GT(server->port(), 0) << server->errorLog();

  ClosingTransportList closing;
  ScriptObject object;
  ConnectionList list(closing);
  // A file movie's single-slash form on a given port goes to localhost.
  const std::string url = "rtmp::" + std::to_string(server->port()) + "/live";
  ConnectContext context = movieContext("file:///movies/clip.swf");
  ASSERT_TRUE(list.connect(object, urlRequest(url), context));
  // Events arrive only while the list is serviced, so the passes run inside the waiting condition.
  // Running out of time fails nothing here, which is why each use is followed by a check of the
  // events.
  auto serviceUntil = [&](size_t events) {
    base::test::waitUntil([&] {
      list.serviceConnections();
      return object.events.size() >= events;
    });
  };
  serviceUntil(1);
  ASSERT_EQ(object.events, (std::vector<std::string>{"onStatus NetConnection.Connect.Success status"}))
      << server->errorLog();
  EXPECT_TRUE(object.connected);

  object.respondersWithHandlers["stream"] = true;
  NetConnection* connection = list.front();
  // The connect command took transaction id 1, so the first call gets 2.
  EXPECT_EQ(connection->call(
                "createStream", [](int32_t id) { return new NamedResponder("stream", id); }, nullptr),
            2);
  serviceUntil(2);
  ASSERT_EQ(object.events.size(), 2u);
  // The server chooses the stream id, so the test checks the start of the event and that the id is
  // not 0.
  EXPECT_EQ(object.events[1].rfind("stream.onResult ", 0), 0u) << object.events[1];
  EXPECT_NE(object.events[1], "stream.onResult 0");

  server.reset();  // the server goes away
  serviceUntil(3);
  // Further passes must neither repeat the Closed event nor find the connection still listed.
  for (int i = 0; i < 5; ++i) list.serviceConnections();
  EXPECT_EQ(object.events.size(), 3u);
  EXPECT_EQ(object.events.back(), "onStatus NetConnection.Connect.Closed status");
  EXPECT_TRUE(list.empty());
}

}  // namespace
}  // namespace net
