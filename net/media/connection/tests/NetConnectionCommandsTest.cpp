// The connection's command traffic: the connect command's bytes against
// the independent AMF0 encoder, transaction ids, answers matched to their
// responders, server calls and their answers, the pass limits, the connect
// answer, posted codes and the status record queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "net/media/connection/NetConnection.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/transport/tests/TransportFakes.h"

namespace net {
namespace {

using namespace connectiontest;

// One connection bound to a fake script object, with no transport opened: commands are put in with
// deliverCommand and read back with sentCommands. The connection is declared last and so destroyed
// first, while the two members it refers to still exist.
struct Rig {
  ClosingTransportList closing;
  ScriptObject object;
  NetConnection connection{closing};
  Rig() { connection.bindScriptObject(&object); }

  // One service step: the received commands are handled first, then the codes that were posted
  // meanwhile. A test that calls it twice can tell what waits for a later pass from what is lost.
  void pass() {
    connection.processIncoming();
    connection.deliverPostedCodes();
  }
  // Notes in the script object whether the responder of this name has a handler, then returns the
  // factory that call() runs with the id it took. The factory holds its own copy of the name, so
  // it stays valid after the argument is gone.
  std::function<ResponderRecord*(int32_t)> responder(std::string name, bool hasHandler = true) {
    object.respondersWithHandlers[name] = hasHandler;
    return [name](int32_t id) { return new NamedResponder(name, id); };
  }
};

// Joins the values with commas into one line that a test can compare, such as "tell,0,null,4,x"
// for name, id, command object and two arguments.
std::string describe(const std::vector<Value>& values) {
  std::string line;
  for (const Value& value : values) line += (line.empty() ? "" : ",") + value.describe();
  return line;
}

std::vector<std::string> describeAll(const std::vector<std::vector<Value>>& messages) {
  std::vector<std::string> lines;
  for (const auto& values : messages) lines.push_back(describe(values));
  return lines;
}

TEST(NetConnectionCommandsTest, TheConnectCommandMatchesTheIndependentEncoder) {
  Rig rig;
  ConnectFields fields;
  // The leading slash is dropped from the app name in the command, which carries live/room, while
  // tcUrl keeps the text exactly as it is given.
  fields.app = "/live/room";
  fields.playerVersion = "IOS 10,1,50,459";
  fields.tcUrl = "rtmp:/live/room";
  fields.pageUrl = "http://page.example/";
  std::unique_ptr<TCMessage> command(rig.connection.makeConnectCommand(fields, true));
  ASSERT_TRUE(command);
  EXPECT_EQ(command->type(), kMessageCommandAmf0);
  std::string hex;
  // Two digits for each byte, the high half first, to match the form that Python's hex() prints:
  // the byte 0x2f becomes "2f".
  for (uint32_t i = 0; i < command->length(); ++i) {
    static const char digits[] = "0123456789abcdef";
    hex += digits[command->payload()[i] >> 4];
    hex += digits[command->payload()[i] & 15];
  }
  // The comparison is byte for byte, so the order of the properties counts as much as their
  // values. swfUrl was not set above and goes out as undefined instead of being left out. Since
  // the script object names no encoding, there is no objectEncoding.
  const std::string expected = base::test::runToolLine(
      "python3 -c 'import sys; sys.path.insert(0, \"" PLUMO_AMF_SCRIPTS
      "\"); from amf0_oracle import *\n"
      "print(\"\".join(enc(v).hex() for v in [\"connect\", 1, Obj([(\"app\", \"live/room\"), "
      "(\"plumoVer\", \"IOS 10,1,50,459\"), (\"swfUrl\", Undef()), (\"tcUrl\", \"rtmp:/live/room\"), "
      "(\"ppad\", True), (\"capabilities\", 232), (\"audioCodecs\", 119), (\"videoCodecs\", 124), "
      "(\"videoFunction\", 1), (\"pageUrl\", \"http://page.example/\")])]))'");
  EXPECT_EQ(hex, expected);
}

TEST(NetConnectionCommandsTest, CallsTakeIdsFromTwoAndOnlyWithAResponder) {
  Rig rig;
  rig.connection.prepareConnectCommands({});  // the connect command is id 1
  auto arguments = [](TCBuffer& out) {
    write(out, number(4));
    write(out, text("x"));
  };
  // Without a responder nobody waits for an answer: the call returns 0 and goes out with
  // transaction id 0, leaving the counter alone, so the next call gets 2.
  EXPECT_EQ(rig.connection.call("tell", nullptr, arguments), 0);
  EXPECT_EQ(rig.connection.call("add", rig.responder("first"), arguments), 2);
  EXPECT_EQ(rig.connection.call("add", rig.responder("second"), nullptr), 3);
  EXPECT_EQ(describeAll(sentCommands(rig.connection)),
            (std::vector<std::string>{"tell,0,null,4,x", "add,2,null,4,x", "add,3,null"}));
  std::vector<int32_t> waiting;
  // A new responder is put at the head of the list, so the walk meets id 3 before id 2.
  for (ResponderRecord* r = *rig.connection.responders(); r; r = r->next) waiting.push_back(r->callId);
  EXPECT_EQ(waiting, (std::vector<int32_t>{3, 2}));

  Rig serverless;
  serverless.connection.setServerless(true);
  // A serverless connection has nobody to call. It answers -1, queues no message and leaves no
  // responder waiting for a reply that could not come.
  EXPECT_EQ(serverless.connection.call("add", serverless.responder("r"), arguments), -1);
  EXPECT_TRUE(sentCommands(serverless.connection).empty());
  EXPECT_EQ(*serverless.connection.responders(), nullptr);
}

TEST(NetConnectionCommandsTest, AnswersReachTheirRespondersInAnyLetterCase) {
  Rig rig;
  // Uses up id 1, so that the three calls get 2, 3 and 4, the ids that the answers below name.
  rig.connection.takeTransactionId();                                 // as after the connect command
  rig.connection.call("a", rig.responder("handled"), nullptr);        // 2
  rig.connection.call("b", rig.responder("silent", false), nullptr);  // 3
  rig.connection.call("c", rig.responder("capitals"), nullptr);       // 4
  const Value failure = object({{"code", text("App.Refused")}, {"level", text("error")}});
  struct Case {
    std::vector<Value> answer;
    std::vector<std::string> events;
  } cases[] = {
      {{text("_result"), number(2), null(), text("sum")}, {"handled.onResult sum"}},
      // Answered once: the responder is gone.
      {{text("_result"), number(2), null(), text("again")}, {}},
      // No handler on the responder: the connection's onStatus hears it.
      {{text("_ERROR"), number(3), null(), failure}, {"onStatus App.Refused error"}},
      {{text("_RESULT"), number(4), null(), number(5)}, {"capitals.onResult 5"}},
      // Ids no responder holds.
      {{text("_result"), number(0), null(), number(1)}, {}},
      {{text("_error"), number(99), null(), failure}, {}},
      {{text("_result"), number(2.5), null(), number(1)}, {}},
  };
  // The rows run in order on the same connection and depend on each other: the second row is
  // silent because the first has already used up the responder of id 2.
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.answer));
    rig.object.events.clear();
    deliverCommand(rig.connection, c.answer);
    rig.pass();
    EXPECT_EQ(rig.object.events, c.events);
  }
  // The three responders each went with their answer, and the answers with unknown ids left
  // nothing behind.
  EXPECT_EQ(*rig.connection.responders(), nullptr);
}

TEST(NetConnectionCommandsTest, ServerCallsAreAnsweredOnlyForNonzeroIds) {
  Rig rig;
  // Returns the number of arguments it was given. The null in third place is the command object
  // and not an argument: greet, 7, null, a, b arrives with two arguments and answers "hi 2".
  rig.object.functions["greet"] = [](const std::vector<Value>& arguments) {
    return text("hi " + std::to_string(arguments.size()));
  };
  struct Case {
    std::vector<Value> command;
    std::vector<std::string> events;
    std::vector<std::string> answers;
  } cases[] = {
      {{text("greet"), number(7), null(), text("a"), text("b")}, {"greet(2)"}, {"_result,7,null,hi 2"}},
      {{text("greet"), number(0), null()}, {"greet(0)"}, {}},
      {{text("missing"), number(8), null(), number(1)},
       {},
       {"_error,8,null,NetConnection.Call.Failed error"}},
      {{text("missing"), number(0), null()}, {}, {}},
      // An id that is no number counts as 0.
      {{text("missing"), text("8"), null()}, {}, {}},
      {{text(""), number(9), null()}, {}, {"_error,9,null,NetConnection.Call.Failed error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.command));
    rig.object.events.clear();
    deliverCommand(rig.connection, c.command);
    rig.pass();
    EXPECT_EQ(rig.object.events, c.events);
    // Reading the sent commands also takes them out, so each row sees its own answers and none
    // from the rows before it.
    EXPECT_EQ(describeAll(sentCommands(rig.connection)), c.answers);
  }
}

TEST(NetConnectionCommandsTest, APassHandlesSixteenCommandsAndStopsAtAMalformedOne) {
  Rig rig;
  const Value info = object({{"code", text("Server.Note")}, {"level", text("status")}});
  // One command more than a pass handles: the first pass delivers 16 and the seventeenth waits for
  // the second, which brings the count to 17.
  for (int i = 0; i < 17; ++i) deliverCommand(rig.connection, {text("onStatus"), number(0), null(), info});
  rig.pass();
  EXPECT_EQ(rig.object.events.size(), 16u);
  rig.pass();
  EXPECT_EQ(rig.object.events.size(), 17u);

  // Two values, a first value that is no string, a short AMF3 frame: each
  // ends the pass; what follows waits for the next one.
  const std::vector<std::vector<Value>> malformed = {
      {text("onStatus"), number(0)},
      {number(1), number(0), null(), info},
  };
  for (const auto& values : malformed) {
    rig.object.events.clear();
    deliverCommand(rig.connection, values);
    // A good command right behind the malformed one. The first pass must stop before it, and the
    // second must reach it, which also shows that the malformed command was taken out of the queue
    // and does not block it for good.
    deliverCommand(rig.connection, {text("onStatus"), number(0), null(), info});
    rig.pass();
    EXPECT_TRUE(rig.object.events.empty());
    rig.pass();
    EXPECT_EQ(rig.object.events, (std::vector<std::string>{"onStatus Server.Note status"}));
  }
  rig.object.events.clear();
  // The same notice in an AMF3-typed message has to reach the script object in the same form.
  deliverCommand(rig.connection, {text("onStatus"), number(0), null(), info}, kMessageCommandAmf3);
  rig.pass();
  EXPECT_EQ(rig.object.events, (std::vector<std::string>{"onStatus Server.Note status"}));
}

TEST(NetConnectionCommandsTest, TheConnectAnswerSetsTheStateAndReportsTheServersInfo) {
  const Value success = object({{"code", text("NetConnection.Connect.Success")}, {"level", text("status")}});
  const Value rejected = object({{"code", text("NetConnection.Connect.Rejected")}, {"level", text("error")}});
  // The rejected answer carries these capabilities too, yet its connection does not survive a
  // transport loss: they count only once the connect is accepted.
  const Value properties = object({{"capabilities", number(0x21)}});
  struct Case {
    const char* name;
    std::vector<Value> answer;
    // False stands for a script object without the connected property. The accepted answer then
    // changes nothing and reports nothing.
    bool hasConnectedProperty;
    bool connected;
    bool survives;
    std::vector<std::string> events;
    std::optional<uint32_t> encoding = std::nullopt;  // the script connection's; none: classic
  } cases[] = {
      {"success",
       {text("_result"), number(1), properties, success},
       true,
       true,
       true,
       {"onStatus NetConnection.Connect.Success status"}},
      {"rejection",
       {text("_Error"), number(1), properties, rejected},
       true,
       false,
       false,
       {"onStatus NetConnection.Connect.Rejected error"}},
      {"no isConnected", {text("_result"), number(1), properties, success}, false, false, false, {}},
      {"encoding mismatch",
       {text("_result"), number(1), properties,
        object({{"code", text("NetConnection.Connect.Success")}, {"objectEncoding", number(3)}})},
       true,
       false,
       false,
       {"onStatus NetConnection.Connect.Failed error objectEncoding error"}},
      // A script connection at encoding 3 expects the server to repeat it.
      {"encoding 3 repeated",
       {text("_result"), number(1), properties,
        object({{"code", text("NetConnection.Connect.Success")}, {"objectEncoding", number(3)}})},
       true,
       true,
       true,
       {"onStatus NetConnection.Connect.Success ?"},
       3},
      {"encoding mismatch of a script connection",
       {text("_result"), number(1), properties, success},
       true,
       false,
       false,
       {"onStatus NetConnection.Connect.Failed error objectEncoding error"},
       3},
      {"encoding 0 of a script connection",
       {text("_result"), number(1), properties, success},
       true,
       true,
       true,
       {"onStatus NetConnection.Connect.Success status"},
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for every row, since an answer changes the connection's state and may close its
    // transport. The object's fields are set before the answer is delivered, because handling it
    // reads them.
    Rig rig;
    rig.object.encoding = c.encoding;
    rig.object.hasConnected = c.hasConnectedProperty;
    rig.object.uri = "rtmp:/live";
    deliverCommand(rig.connection, c.answer);
    rig.pass();
    EXPECT_EQ(rig.object.connected, c.connected);
    EXPECT_EQ(rig.connection.survivesTransportLoss(), c.survives);
    EXPECT_EQ(rig.object.events, c.events);
    // A mismatch is a difference between the encoding of the script connection and the one in the
    // answer, with a missing one counting as 0 on either side. None against 3 fails, 3 against
    // none fails, 0 against none passes.
    const bool mismatch = std::string_view(c.name).starts_with("encoding mismatch");
    // Only a mismatch clears the uri and closes the transport on this side. A connect that the
    // server rejected keeps both after the pass, although it is not connected.
    EXPECT_EQ(rig.object.uri.has_value(), !mismatch);
    EXPECT_EQ(rig.connection.transport()->isTransportOpen(), !mismatch);
  }
}

// A script connection at encoding 3 sends its calls and its answers to the
// server's calls AMF3-typed (17, a 0 byte first) and names its encoding in
// the connect command; at encoding 0, and a classic connection always,
// type 20. The connect command itself is type 20 in every case.
TEST(NetConnectionCommandsTest, AScriptConnectionAtEncodingThreeSpeaksAmf3TypedCommands) {
  struct Case {
    std::optional<uint32_t> encoding;
    uint8_t type;
    const char* connectEncoding;  // the command object's "objectEncoding"; null: none
  } cases[] = {
      {std::nullopt, kMessageCommandAmf0, nullptr},
      {0u, kMessageCommandAmf0, "0"},
      {3u, kMessageCommandAmf3, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding ? int(*c.encoding) : -1);
    Rig rig;
    rig.object.encoding = c.encoding;
    // The version follows from the script object's encoding alone: 3 for encoding 3, and 0 both
    // for encoding 0 and for a connection that names none.
    EXPECT_EQ(rig.connection.outgoingAmfVersion(), c.type == kMessageCommandAmf3 ? 3 : 0);

    std::unique_ptr<TCMessage> connect(rig.connection.makeConnectCommand({}, false));
    ASSERT_TRUE(connect);
    EXPECT_EQ(connect->type(), kMessageCommandAmf0);
    // The limit of 8 is above the three values expected, so that an extra value in the command
    // would show up in the size check.
    const std::vector<Value> connectValues =
        Reader(connect->payload(), int32_t(connect->length())).readAll(8);
    ASSERT_EQ(connectValues.size(), 3u);
    // A classic connection has no such property at all, which is not the same as naming encoding
    // 0. The pointer is therefore tested before it is described.
    const Value* named = connectValues[2].property("objectEncoding");
    EXPECT_EQ(named ? named->describe() : std::string("none"),
              c.connectEncoding ? c.connectEncoding : "none");

    rig.object.functions["greet"] = [](const std::vector<Value>&) { return text("hi"); };
    // Takes the id of the connect command, so the call that follows has id 2.
    rig.connection.takeTransactionId();
    rig.connection.call("add", rig.responder("r"), [](TCBuffer& out) { write(out, number(4)); });
    deliverCommand(rig.connection, {text("greet"), number(7), null()}, c.type);
    rig.pass();
    const std::vector<SentCommand> sent = sentTypedCommands(rig.connection);
    // The connection's own call was queued before the server's call was handled, so it comes first
    // and the answer to greet second. Both must carry the type of the row.
    ASSERT_EQ(sent.size(), 2u);
    for (const SentCommand& command : sent) EXPECT_EQ(command.type, c.type);
    EXPECT_EQ(describe(sent[0].values), "add,2,null,4");
    EXPECT_EQ(describe(sent[1].values), "_result,7,null,hi");
  }
}

TEST(NetConnectionCommandsTest, APostedCodeDuringAConnectResultIsDropped) {
  Rig rig;
  // The handler runs while the connect result is still being reported. It posts a code and tries
  // to deliver it at once, which is the moment when posted codes are thrown away.
  rig.object.onStatusHandler = [&] {
    rig.object.onStatusHandler = nullptr;
    rig.connection.postStatusCode("NetConnection.Connect.ProxyAuthFailed");
    rig.connection.deliverPostedCodes();
  };
  rig.connection.notifyConnectResult(true);
  // A further pass shows that the code is gone and not merely delayed.
  rig.pass();
  EXPECT_EQ(rig.object.events, (std::vector<std::string>{"onStatus NetConnection.Connect.Success status"}));
  // Outside a connect result the same code is delivered, with level status even though it names a
  // failure.
  rig.connection.postStatusCode("NetConnection.Connect.ProxyAuthFailed");
  rig.pass();
  EXPECT_EQ(rig.object.events.back(), "onStatus NetConnection.Connect.ProxyAuthFailed status");
}

// A stream or group with or without a script object.
struct Target : StatusTarget {
  bool scripted = true;
  std::vector<std::string> events;
  // A target that answers false must receive no status; its events list then stays empty.
  bool hasScriptObject() override { return scripted; }
  // Writes the event as one line: code, level, then the extra field with its name and text run
  // together, so field "name" with text "room" reads "+nameroom". After it come the information
  // values as name=value.
  void deliverStatus(const StatusEvent& event) override {
    std::string line = std::string(event.code) + " " + std::string(event.level);
    if (!event.field.empty()) line += " +" + std::string(event.field) + std::string(event.fieldText);
    for (const StatusValue& value : event.values) {
      line += " " + std::string(value.name) + "=";
      switch (value.kind) {
        case StatusValue::kNumber:
          // The number goes through a 64-bit integer so that it prints without decimals. A Number
          // holds whole values exactly only up to 2^53.
          line += std::to_string(int64_t(value.number));
          break;
        case StatusValue::kText:
          line += std::string(value.text);
          break;
        case StatusValue::kBoolean:
          line += value.boolean ? "true" : "false";
          break;
        case StatusValue::kMessage:
          // The brackets set the raw bytes apart from a text value: abc as a message prints as
          // [abc].
          line += "[" + std::string(value.message.begin(), value.message.end()) + "]";
          break;
      }
    }
    events.push_back(line);
  }
};

// What the connection tells its transport's peer-to-peer interface.
struct RecordingPeer : PeerInterface {
  std::vector<std::string> calls;
  void completeConnection() override { calls.push_back("complete"); }
  void doPendingWork() override { calls.push_back("work"); }
  void addressesChanged() override { calls.push_back("address"); }
};

// A connection with a script object over a transport with that peer.
struct PeerRig {
  // Declared ahead of the connection, as environment() runs while the connection is being
  // constructed and hands it the address of this peer.
  RecordingPeer peer;
  ClosingTransportList closing;
  ScriptObject script;
  NetConnection connection{closing, environment()};
  PeerRig() { connection.bindScriptObject(&script); }
  TransportEnvironment environment() {
    TransportEnvironment made;
    made.peer = &peer;
    return made;
  }
};

TEST(NetConnectionCommandsTest, ThePeerInterfaceHearsTheAcceptedConnectAndDoesItsWorkInTheDrain) {
  PeerRig rig;
  RecordingPeer& peer = rig.peer;
  NetConnection& connection = rig.connection;
  const Value rejected = object({{"code", text("NetConnection.Connect.Rejected")}, {"level", text("error")}});
  const Value success = object({{"code", text("NetConnection.Connect.Success")}, {"level", text("status")}});
  // Work is queued together with an answer that refuses the connect, so that the list shows the
  // work being done and no completion.
  connection.queuePeerWork();
  deliverCommand(connection, {text("_error"), number(1), null(), rejected});
  connection.processIncoming();
  EXPECT_EQ(peer.calls, std::vector<std::string>{"work"}) << "a refused connect completes nothing";
  deliverCommand(connection, {text("_result"), number(1), null(), success});
  // Queued after the accepted answer was delivered, the work is still done first: the recorded
  // order is work, then complete.
  connection.queuePeerWork();
  connection.processIncoming();
  EXPECT_EQ(peer.calls, (std::vector<std::string>{"work", "work", "complete"}));
}

// The server's word that this side's address changed reaches the
// peer-to-peer interface before the status event; other codes, and a
// fourth value that is no object, do not.
TEST(NetConnectionCommandsTest, AnAddressChangeNoticeTellsThePeerInterface) {
  PeerRig rig;
  RecordingPeer& peer = rig.peer;
  ScriptObject& script = rig.script;
  NetConnection& connection = rig.connection;
  // The second row shows that the code is matched without regard to letter case. In the last two
  // rows the code is a number, or the fourth value is plain text: the interface is not told, and
  // the status event still comes.
  const struct {
    Value info;
    bool told;
  } cases[] = {
      {object({{"code", text("NetConnection.AddressChange.Notify")}, {"level", text("status")}}), true},
      {object({{"code", text("netconnection.addresschange.NOTIFY")}}), true},
      {object({{"code", text("NetConnection.Connect.NetworkChange")}}), false},
      {object({{"code", number(1)}}), false},
      {text("NetConnection.AddressChange.Notify"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.info.describe());
    // The rows share one connection, so both records are emptied before each notice.
    peer.calls.clear();
    script.events.clear();
    deliverCommand(connection, {text("onStatus"), number(0), null(), c.info});
    connection.processIncoming();
    EXPECT_EQ(peer.calls, c.told ? std::vector<std::string>{"address"} : std::vector<std::string>{});
    EXPECT_EQ(script.events.size(), 1u) << "the status event follows either way";
  }
}

// A connect through a discovered proxy: the accepted answer gives the
// script object the proxy (host, port, user data); a refused one, or a
// transport that found none, gives nothing.
TEST(NetConnectionCommandsTest, AnAcceptedConnectThroughADiscoveredProxyTellsTheScriptObjectOfIt) {
  struct DiscoveringPaths : transporttest::RecordingPaths {
    bool answers = true;
    // Fills in the proxy only when it reports success. On false the transport has nothing to
    // offer, whatever the caller passed in found.
    bool discoverProxy(NetConnectionTransport&, const TransportOptions&, ProxyInfo* found) override {
      if (!answers) return false;
      found->host = "10.1.2.3";
      found->port = 8081;
      found->userData = {{"region", "north"}, {"hop", "2"}};
      return true;
    }
  };
  const Value success = object({{"code", text("NetConnection.Connect.Success")}, {"level", text("status")}});
  const Value rejected = object({{"code", text("NetConnection.Connect.Rejected")}, {"level", text("error")}});
  const struct {
    const char* name;
    bool discovers;
    Value answer;
    bool told;
  } cases[] = {
      {"accepted through a proxy", true, success, true},
      {"refused", true, rejected, false},
      {"accepted without a proxy", false, success, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Shared between the test and the socket: the socket moves into the connection, and the test
    // still steers it through this record.
    auto record = std::make_shared<transporttest::SocketRecord>();
    record->connectSucceeds = true;
    DiscoveringPaths paths;
    paths.answers = c.discovers;
    ClosingTransportList closing;
    ScriptObject script;
    TransportEnvironment environment;
    environment.socket = std::make_unique<transporttest::RecordingSocket>(record);
    environment.proxies = &paths;
    NetConnection connection(closing, std::move(environment));
    connection.bindScriptObject(&script);
    // The blocked read ends however the case ends, so the threads stop.
    struct Release {
      transporttest::SocketRecord& record;
      // This object is declared after the connection and so destroyed before it. When a failed
      // ASSERT leaves the loop body early, the read is let go before the connection is torn down.
      ~Release() { record.releaseReceive(); }
    } release{*record};
    TransportOptions options;
    options.discoveryZone = 1;
    ASSERT_TRUE(connection.openTransport("media.example", 1935, NetConnectionTransport::kKindRtmp, options));
    // The transport opens on its own threads, so the test waits until the receive thread runs
    // before it asks which proxy was found.
    ASSERT_TRUE(base::test::waitUntil([&] { return connection.transport()->receiveThreadRunning(); }));
    ProxyInfo found;
    EXPECT_EQ(connection.transport()->discoveredProxy(found), c.discovers);
    // The answer's own code decides how it is delivered, so a Rejected row arrives as _error and
    // the others as _result.
    const bool refused = c.answer.describe().find("Rejected") != std::string::npos;
    deliverCommand(connection, {text(refused ? "_error" : "_result"), number(1), null(), c.answer});
    connection.processIncoming();
    // The proxy is known to the transport in the refused row as well. It takes the accepted answer
    // for the script object to hear of it.
    EXPECT_EQ(script.ppadInfo.has_value(), c.told);
    if (c.told && script.ppadInfo) {
      EXPECT_EQ(script.ppadInfo->host, "10.1.2.3");
      EXPECT_EQ(script.ppadInfo->port, 8081);
      EXPECT_EQ(script.ppadInfo->userData, (std::vector<ProxyUserData>{{"region", "north"}, {"hop", "2"}}));
    }
    // The order matters: the blocked read is released first, so that the receive thread can end,
    // then the connection closes, and the closing list is reaped while the record and the paths
    // still exist.
    record->releaseReceive();
    connection.close();
    closing.reapClosingTransports(true);
  }
}

TEST(NetConnectionCommandsTest, GroupRecordsCarryTheInformationFieldsOfTheirKind) {
  Rig rig;
  Target group;
  struct Row {
    int32_t kind;
    const char* expected;
  };
  // "abc" hashes to ba7816bf... (FIPS 180-2's first example).
  const Row rows[] = {
      {StatusRecord::kGroupIndex, "NetGroup.Replication.Fetch.SendNotify status index=9007199254740993"},
      {StatusRecord::kGroupRequest,
       "NetGroup.Replication.Request status index=9007199254740993 requestID=-7"},
      {StatusRecord::kGroupObject,
       "NetGroup.Replication.Fetch.Result status index=9007199254740993 object=[abc]"},
      {StatusRecord::kGroupPosting,
       "NetGroup.Posting.Notify status message=[abc] "
       "messageID=ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {StatusRecord::kGroupRouted, "NetGroup.SendTo.Notify status message=[abc] from=peer fromLocal=true"},
      {StatusRecord::kGroupStreamName, "NetGroup.MulticastStream.PublishNotify status +nameroom"},
      {StatusRecord::kGroupPlain, "NetGroup.LocalCoverage.Notify status"},
      {StatusRecord::kGroupNeighbor, "NetGroup.Neighbor.Connect status neighbor=address peerID=peer"},
  };
  const char* codes[] = {"NetGroup.Replication.Fetch.SendNotify",
                         "NetGroup.Replication.Request",
                         "NetGroup.Replication.Fetch.Result",
                         "NetGroup.Posting.Notify",
                         "NetGroup.SendTo.Notify",
                         "NetGroup.MulticastStream.PublishNotify",
                         "NetGroup.LocalCoverage.Notify",
                         "NetGroup.Neighbor.Connect"};
  // Every record has all its fields filled in, so the expected line shows which of them its kind
  // picks. A field that leaked into the wrong kind would appear as extra text.
  for (size_t i = 0; i < std::size(rows); ++i) {
    auto* record = new StatusRecord;
    record->kind = rows[i].kind;
    record->target = &group;
    record->code = codes[i];
    // None of these group kinds passes the record's level on; each line above reports status.
    record->level = "ignored";
    record->name = "room";
    record->index = 9007199254740993ull;
    record->requestId = -7;
    record->fromLocal = true;
    record->peer = "peer";
    record->neighbor = "address";
    // The message id of a posting comes from these bytes: the record has no field for it, and the
    // connection reports their SHA-256 hash in hex.
    record->bytes = {'a', 'b', 'c'};
    rig.connection.queueStatusRecord(record);
  }
  rig.pass();
  ASSERT_EQ(group.events.size(), std::size(rows));
  for (size_t i = 0; i < std::size(rows); ++i) {
    std::string expected = rows[i].expected;
    // The index travels as a Number: 2^53 + 1 arrives as 2^53.
    const size_t at = expected.find("9007199254740993");
    // Replaces the 16 digits of the index with the value that a double can hold. Rows without an
    // index are left as they are.
    if (at != std::string::npos) expected.replace(at, 16, "9007199254740992");
    EXPECT_EQ(group.events[i], expected) << "kind " << rows[i].kind;
  }

  // The peer-to-peer interface's group events become the same records.
  auto posting = std::make_unique<RTMFPGroupEvent>();
  posting->kind = StatusRecord::kGroupPosting;
  posting->target = static_cast<StatusTarget*>(&group);
  posting->code = "NetGroup.Posting.Notify";
  posting->bytes = {'a', 'b', 'c'};
  rig.connection.queueGroupEvent(std::move(posting));
  auto joined = std::make_unique<RTMFPGroupEvent>();
  // A record of this kind goes to the connection's script object and not to the group, which is
  // only named in the event as the extra field. Unlike the group kinds it keeps its own level,
  // here error.
  joined->kind = StatusRecord::kConnection;
  joined->target = static_cast<StatusTarget*>(&group);
  joined->code = "NetGroup.Connect.Failed";
  joined->level = "error";
  rig.connection.queueGroupEvent(std::move(joined));
  group.events.clear();
  rig.object.events.clear();
  rig.pass();
  EXPECT_EQ(group.events, std::vector<std::string>{
                              "NetGroup.Posting.Notify status message=[abc] "
                              "messageID=ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"});
  EXPECT_EQ(rig.object.events, std::vector<std::string>{"onStatus NetGroup.Connect.Failed error +group"});

  // The reset goes to the stream of its id, with its own code.
  Target stream;
  auto* reset = new StatusRecord;
  reset->kind = StatusRecord::kStreamReset;
  reset->target = &stream;
  rig.connection.queueStatusRecord(reset);
  rig.pass();
  EXPECT_EQ(stream.events, std::vector<std::string>{"NetStream.MulticastStream.Reset status"});
}

TEST(NetConnectionCommandsTest, TheStatusQueueDeliversByKindInOrder) {
  Rig rig;
  Target stream, silentGroup, group;
  silentGroup.scripted = false;
  // Every record asks for level warning, so the results show who decides: a stream error reports
  // error, the stream record with a field keeps warning, and the group record reports status.
  auto record = [](int32_t kind, StatusTarget* target, const char* code) {
    auto* r = new StatusRecord;
    r->kind = kind;
    r->target = target;
    r->code = code;
    r->level = "warning";
    r->name = "room";
    return r;
  };
  rig.connection.queueStatusEvent("NetConnection.Connect.Success", "status", nullptr);
  rig.connection.queueStatusEvent("NetStream.Connect.Success", "status", &stream);
  rig.connection.queueStatusRecord(
      record(StatusRecord::kGroupPlain, &silentGroup, "NetGroup.Connect.Success"));
  // A record without a target is dropped, and the records behind it are still delivered.
  rig.connection.queueStatusRecord(record(StatusRecord::kGroupPlain, nullptr, "NetGroup.Lost"));
  rig.connection.queueStatusRecord(record(StatusRecord::kStreamError, &stream, "NetStream.Failed"));
  rig.connection.queueStatusRecord(record(StatusRecord::kStreamWithField, &stream, "NetStream.Note"));
  rig.connection.queueStatusRecord(record(14, &group, "NetGroup.Neighbor"));
  // A record queued by a handler is delivered in the same drain.
  rig.object.onStatusHandler = [&] {
    rig.object.onStatusHandler = nullptr;
    // Queued while the first event is being delivered, this record takes its place at the end,
    // which is why it is the last of the three connection events.
    rig.connection.queueStatusEvent("NetConnection.Later", "status", nullptr);
  };
  rig.pass();
  // The connected flag has to be set before the handler runs, so that a script asking for it
  // inside onStatus finds it true.
  EXPECT_TRUE(rig.object.connectedWhenStatusRan);
  EXPECT_EQ(rig.object.events, (std::vector<std::string>{"onStatus NetConnection.Connect.Success status",
                                                         "onStatus NetStream.Connect.Success status +stream",
                                                         "onStatus NetConnection.Later status"}));
  EXPECT_EQ(stream.events, (std::vector<std::string>{"NetStream.Failed error", "NetStream.Note warning"}));
  EXPECT_TRUE(silentGroup.events.empty());
  EXPECT_EQ(group.events, (std::vector<std::string>{"NetGroup.Neighbor status +nameroom"}));

  // What is still queued at close is freed with the connection.
  rig.connection.queueStatusEvent("NetConnection.Never", "status", nullptr);
  rig.connection.close();
  rig.pass();
  // Still the three events from before: the one queued ahead of the close never reaches the
  // script.
  EXPECT_EQ(rig.object.events.size(), 3u);
}

TEST(NetConnectionCommandsTest, AFlaggedPeerFailureIsReportedOnce) {
  Rig rig;
  rig.connection.setConnectFailedPending();
  // The first pass reports the failure and clears the flag, so the second finds nothing to report.
  rig.pass();
  rig.pass();
  EXPECT_EQ(rig.object.events, (std::vector<std::string>{"onStatus NetConnection.Connect.Failed error"}));
}

// Peers that opened flows to this side, as the interface lists them, and
// the connection's answers.
struct IncomingPeers : PeerInterface {
  // The peers are held back until a test puts this status into the running state.
  RtmfpInterfaceStatus status;
  std::vector<IncomingPeer> waiting;
  std::vector<std::string> answers;
  int32_t served = 0;
  const RtmfpInterfaceStatus* rtmfpStatus() const override { return &status; }
  // Hands out the waiting peers from the front, one for each call, and false ends the round. The
  // ids in the answers therefore come in the order in which the peers were listed.
  bool takeIncomingPeer(IncomingPeer& out) override {
    if (waiting.empty()) return false;
    out = waiting.front();
    waiting.erase(waiting.begin());
    return true;
  }
  // A null stream refuses the peer. The line gives the peer's stream id and then that of the
  // stream serving it, such as "5 by 2" or "7 refused". Only a served peer raises the count that
  // is held against the limit.
  void answerIncomingPeer(const IncomingPeer& peer, TransportStream* stream) override {
    answers.push_back(std::to_string(peer.streamId) +
                      (stream ? " by " + std::to_string(stream->streamId()) : " refused"));
    if (stream) ++served;
  }
  int32_t servedPeerCount() override { return served; }
};

// A stream of the connection that takes status, as a script stream does.
struct PeerStream : transporttest::FakeStream, StatusTarget {
  explicit PeerStream(uint32_t id) : FakeStream(nullptr, id) {}
  std::vector<std::string> events;
  bool hasScriptObject() override { return true; }
  void deliverStatus(const StatusEvent& event) override { events.emplace_back(event.code); }
  // Recorded in the same list as the status events, so a test sees that the buffer is reset after
  // the script was told of the reset.
  void multicastStreamReset() override { events.emplace_back("buffer reset"); }
};

// A group stream's reset is queued before its new publisher's data reaches
// the stream; the stream takes its own resets out of the queue before it
// hands the script that data, and the rest keep their places.
TEST(NetConnectionCommandsTest, AStreamTakesItsQueuedResetsAheadOfTheQueue) {
  ClosingTransportList closing;
  NetConnection connection(closing, TransportEnvironment{});
  auto* playing = new PeerStream(4);
  auto* other = new PeerStream(5);
  connection.attachStream(playing);
  connection.attachStream(other);
  // Names its stream by id and not by pointer, so both streams have to be attached before any
  // reset is delivered.
  const auto reset = [&](uint32_t streamId) {
    auto event = std::make_unique<RTMFPGroupEvent>();
    event->kind = StatusRecord::kStreamReset;
    event->streamId = streamId;
    event->code = "NetStream.MulticastStream.Reset";
    connection.queueGroupEvent(std::move(event));
  };
  // The queue is built as Before for 4, reset for 5, reset for 4, After for 4, reset for 4. Taking
  // out the resets of stream 4 has to reach past the other records without moving them.
  connection.queueStreamStatus(StatusRecord::kStreamError, "NetStream.Before", "error", 4);
  reset(5);
  reset(4);
  connection.queueStreamStatus(StatusRecord::kStreamError, "NetStream.After", "error", 4);
  reset(4);

  // Both resets of stream 4 are delivered now, though other records stand ahead of them and
  // between them. The reset of stream 5 stays queued.
  connection.deliverQueuedStreamResets(4);
  const std::vector<std::string> twice{"NetStream.MulticastStream.Reset", "buffer reset",
                                       "NetStream.MulticastStream.Reset", "buffer reset"};
  EXPECT_EQ(playing->events, twice);
  EXPECT_TRUE(other->events.empty());
  // The drain delivers what is left in its old order: Before, the reset of stream 5, then After.
  connection.drainStatusQueue();
  std::vector<std::string> all = twice;
  all.insert(all.end(), {"NetStream.Before", "NetStream.After"});
  EXPECT_EQ(playing->events, all);
  EXPECT_EQ(other->events, (std::vector<std::string>{"NetStream.MulticastStream.Reset", "buffer reset"}));
  // Nothing queued: nothing delivered.
  connection.deliverQueuedStreamResets(4);
  EXPECT_EQ(playing->events.size(), all.size());
}

// A script side that makes a stream of the connection for each peer, or
// none when its construction fails.
struct PeerServingScript : ScriptObject {
  // Set by the test once the connection exists. The script is declared ahead of the connection, so
  // it cannot be given the pointer when it is constructed.
  NetConnection* owner = nullptr;
  uint32_t most = kDefaultMaxPeerConnections;
  bool constructionFails = false;
  uint32_t maxPeerConnections() override { return most; }
  TransportStream* makeIncomingPeerStream() override {
    if (constructionFails) return nullptr;
    // The id is taken from the connection and the stream attached before it is returned, so that
    // the next peer's stream finds this id in use and gets another.
    auto* stream = new PeerStream(owner->takeFreePeerStreamId());
    owner->attachStream(stream);
    return stream;
  }
};

TEST(NetConnectionCommandsTest, IncomingPeersAreServedByNewStreamsUpToTheLimit) {
  IncomingPeers peer;
  ClosingTransportList closing;
  PeerServingScript script;
  TransportEnvironment environment;
  environment.peer = &peer;
  NetConnection connection(closing, std::move(environment));
  script.owner = &connection;
  connection.bindScriptObject(&script);
  // The stream that publishes holds id 1 already.
  connection.attachStream(new PeerStream(1));
  // These ids are the peers' own and may equal an id on this side: the second peer has 1, like the
  // publishing stream, and is still served, by stream 3.
  peer.waiting = {{5, nullptr}, {1, nullptr}, {7, nullptr}, {8, nullptr}};

  // Until the interface runs, the peers wait.
  connection.drainStatusQueue();
  EXPECT_TRUE(peer.answers.empty());
  EXPECT_EQ(peer.waiting.size(), 4u);

  // From here on the drain takes peers. With the limit at 2, peers 5 and 1 are served, and at peer
  // 7 the served count has reached 2, so it is refused and the round ends with peer 8 still
  // waiting.
  peer.status.setState(RtmfpInterfaceStatus::kRunning);
  script.most = 2;
  connection.drainStatusQueue();
  // Each served peer has a stream of an id of its own; past the limit the
  // peer is refused and the rest wait for the next drain.
  EXPECT_EQ(peer.answers, (std::vector<std::string>{"5 by 2", "1 by 3", "7 refused"}));
  EXPECT_EQ(peer.waiting.size(), 1u);
  connection.drainStatusQueue();
  EXPECT_EQ(peer.answers.back(), "8 refused");
  // The script hears one Connect.Success for each served peer and nothing for the refused ones.
  EXPECT_EQ(std::count(script.events.begin(), script.events.end(),
                       "onStatus NetStream.Connect.Success status +stream"),
            2);

  // A stream that cannot be made refuses the peer, and so does a
  // connection without a script side.
  script.most = 8;
  // The limit has just been raised to 8 with two peers served, so this refusal can only come from
  // the stream that was not made.
  script.constructionFails = true;
  peer.waiting = {{9, nullptr}};
  connection.drainStatusQueue();
  EXPECT_EQ(peer.answers.back(), "9 refused");
  // Construction would still fail here as well; the point is that a drain without a script object
  // answers the waiting peer and does not leave it in the list.
  connection.detachScriptObject();
  peer.waiting = {{10, nullptr}};
  connection.drainStatusQueue();
  EXPECT_EQ(peer.answers.back(), "10 refused");
  EXPECT_EQ(peer.served, 2);
}

// The peer path routes by stream id, so the streams of one connection hold
// ids of their own: a player of a peer's stream made before or after a
// direct publisher, streams a server gave ids, and the streams that serve
// peers.
TEST(NetConnectionCommandsTest, PeerStreamIdsPassTheDirectPublishersIdAndEveryHeldOne) {
  ClosingTransportList closing;
  NetConnection connection(closing, TransportEnvironment{});
  // Taken before any stream is attached, and still the answer is 2: the direct publisher's id is
  // passed over even while no publisher holds it.
  const uint32_t player = connection.takeFreePeerStreamId();
  connection.attachStream(new PeerStream(player));
  connection.attachStream(new PeerStream(NetConnection::kDirectPublishStreamId));
  connection.attachStream(new PeerStream(3));
  connection.attachStream(new PeerStream(5));
  std::vector<uint32_t> taken{player};
  for (int i = 0; i < 3; ++i) {
    taken.push_back(connection.takeFreePeerStreamId());
    // Attached before the next id is asked for, so that it counts as held.
    connection.attachStream(new PeerStream(taken.back()));
  }
  // With 2 taken and 3 and 5 held by other streams, the lowest free ids that remain are 4, 6 and
  // 7.
  EXPECT_EQ(taken, (std::vector<uint32_t>{2, 4, 6, 7}));
  // None is the id every direct publisher of the connection holds.
  EXPECT_EQ(std::count(taken.begin(), taken.end(), NetConnection::kDirectPublishStreamId), 0);
}

// On a connection to a server (an RTMFP server's among them) a server
// numbers the streams it creates from 1: a peer stream made before them
// holds none of those ids, so a stream the server gives an id later is
// the only one of that id the routing finds.
TEST(NetConnectionCommandsTest, PeerStreamIdsOfAServerConnectionLeaveTheServersIdsFree) {
  ClosingTransportList closing;
  NetConnection connection(closing, TransportEnvironment{});
  // Preparing the connect commands makes this a connection to a server, and that changes the
  // numbering: the peer ids now start at kServerPeerStreamIds instead of the lowest free number.
  connection.prepareConnectCommands({});
  std::vector<uint32_t> taken;
  for (int i = 0; i < 3; ++i) {
    taken.push_back(connection.takeFreePeerStreamId());
    connection.attachStream(new PeerStream(taken.back()));
  }
  const uint32_t base = NetConnection::kServerPeerStreamIds;
  EXPECT_EQ(taken, (std::vector<uint32_t>{base, base + 1, base + 2}));
  // The server's createStream answers: afterwards each id names one stream.
  for (uint32_t serverId = 1; serverId <= 4; ++serverId) connection.attachStream(new PeerStream(serverId));
  // Counts the streams under each id. Three peer streams and four server streams must give seven
  // ids with one holder each; a clash would leave fewer ids, one of them with two holders.
  std::map<uint32_t, int> holders;
  connection.forEachStream([&](TransportStream& stream) { ++holders[stream.streamId()]; });
  EXPECT_EQ(holders.size(), 7u);
  for (const auto& [id, count] : holders) EXPECT_EQ(count, 1) << id;
}

}  // namespace
}  // namespace net
