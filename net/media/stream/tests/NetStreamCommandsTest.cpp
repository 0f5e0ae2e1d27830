// The stream's command messages on a connection that never opens: the
// handling of every received command (results, status with the hidden
// internal pauses, subscriber commands, calls on the client and their
// answers), payloads cut or nested anywhere, and the seek and pause wire
// forms against classic/sharedobjects' independent AMF0 encoder.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "base/tests/WaitFor.h"
#include "net/media/connection/ConnectionList.h"
#include "net/media/rtmp/tests/NginxRtmpServer.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/stream/NetStream.h"
#include "net/media/stream/tests/StreamChannelDrain.h"
#include "net/media/stream/tests/StreamServerSession.h"

namespace net::streamcommandtest {

using namespace connectiontest;

// Used both for trace names and for the recorded call texts, so the expected strings in the tests
// follow this form: "a" and "b" give "a,b", and no values give an empty string.
std::string describe(const std::vector<Value>& values) {
  std::string line;
  for (const Value& value : values) line += (line.empty() ? "" : ",") + value.describe();
  return line;
}

// The stream's client: decodes with the tests' reader, records what
// reaches the script, runs the functions it has.
struct Client : StreamClient {
  std::vector<std::string> events;
  // Looked up by the exact name. A name that is not in the map counts as a client without that
  // function.
  std::map<std::string, std::function<Value(const std::vector<Value>&)>> functions;
  // An "onStatus" handler when set: whether it ran, and what it returned.
  std::optional<bool> statusHandler;
  // An empty answer means that no handler ran, which is different from a handler that ran and
  // returned false. The status test tells the two apart by whether an error is passed on to the
  // connection.
  StatusHandled deliverStatus(const StatusEvent& event) override {
    events.push_back("status " + std::string(event.code));
    if (!statusHandler) return {};
    return {true, *statusHandler};
  }
  void clearNativeBinding() override {}
  std::unique_ptr<CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                              int32_t maxValues) override {
    // Only maxValues values are read, and a payload that is cut gives those that came before the
    // cut.
    return std::make_unique<Values>(Reader(data, length).readAll(maxValues));
  }
  void deliverStatusInfo(const CommandValues& values, int32_t index) override {
    // The cast is valid because the values come from decodeValues above, which makes no other
    // type.
    const Value* v = static_cast<const Values&>(values).at(index);
    events.push_back("onStatus " + (v ? v->describe() : "missing"));
  }
  // Returns false only when the client has no such function, which the stream answers with an
  // error if the call has an id. The arguments begin at first, so what precedes them, the name for
  // instance, does not reach the function.
  bool invokeCommandHandler(std::string_view name, const CommandValues& values, int32_t first,
                            TCBuffer* answer) override {
    auto found = functions.find(std::string(name));
    if (found == functions.end()) return false;
    std::vector<Value> arguments;
    for (int32_t i = first; i < values.count(); ++i)
      arguments.push_back(*static_cast<const Values&>(values).at(i));
    events.push_back(std::string(name) + "(" + describe(arguments) + ")");
    Value result = found->second(arguments);
    // An undefined result leaves the answer buffer untouched. The stream then sends "undefined"
    // itself, as the "quiet" call with id 6 shows.
    if (answer && result.kind != Value::kUndefined) write(*answer, result);
    return true;
  }
  ResponderRecord* makeResponder(const CommandValues&, int32_t, int32_t callId) override {
    return new NamedResponder("responder", callId);
  }
};

// Holds a Client as its decoder, so information objects that go to the peer are recorded in
// decoder.events and those of the stream's own client stay apart.
struct Peer : StreamScriptPeer {
  Client decoder;
  int32_t encoding = 3;
  int32_t objectEncoding() override { return encoding; }
  void deliverStatus(const StatusEvent&) override {}
  std::unique_ptr<CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                              int32_t maxValues) override {
    return decoder.decodeValues(data, length, maxValues);
  }
  void deliverStatusInfo(const CommandValues& values, int32_t index) override {
    decoder.deliverStatusInfo(values, index);
  }
};

// With amf3 set a zero byte goes in front and the values stay AMF0. This is the form of a type 17
// command whose content is AMF0.
std::vector<uint8_t> bytesOf(const std::vector<Value>& values, bool amf3 = false) {
  TCBuffer out;
  if (amf3) out.writeU8(0);
  for (const Value& value : values) write(out, value);
  return std::vector<uint8_t>(out.data(), out.data() + out.position());
}

// The caller gets a raw pointer and has to pass it on or free it: receiveBytes wraps it, while the
// data tests give it to a queue.
TCMessage* commandMessage(const std::vector<uint8_t>& bytes, uint8_t type = kMessageCommandAmf0) {
  auto* m = new TCMessage(int32_t(bytes.size()));
  m->setType(type);
  m->appendPayload(bytes.data(), int32_t(bytes.size()));
  return m;
}

using streamtest::SentMessage;

std::vector<SentMessage> drain(NetMessageChannel& channel) { return streamtest::drainSent(channel); }

std::vector<std::string> texts(const std::vector<SentMessage>& sent) {
  std::vector<std::string> out;
  for (const SentMessage& s : sent) out.push_back(s.text(","));
  return out;
}

Value status(const std::string& code) { return object({{"code", text(code)}, {"level", text("status")}}); }

// A stream with id 7 and a client on a server connection that never opens.
struct Rig {
  // The closing list is declared first because the connection is built on it. The client outlives
  // the stream, which the destructor deletes before the members go.
  ClosingTransportList closing;
  ScriptObject connectionObject;
  NetConnection connection{closing};
  Client client;
  NetStream* stream;
  uint32_t clock = 5000;

  explicit Rig(StreamScriptPeer* peer = nullptr) {
    connection.bindScriptObject(&connectionObject);
    stream = NetStream::create(&connection, {}, peer);
    stream->setClient(&client);
    stream->setStreamId(7);
  }
  // The destructor's body runs ahead of the members' own destruction, so the stream is gone while
  // its connection and client still exist.
  ~Rig() { delete stream; }

  void receive(const std::vector<Value>& values) { receiveBytes(bytesOf(values)); }
  // Hands the message straight to the command handler, without the channel or the connection's
  // pass. The message is freed on return, so nothing may go on pointing into its payload.
  void receiveBytes(const std::vector<uint8_t>& bytes, uint8_t type = kMessageCommandAmf0) {
    std::unique_ptr<TCMessage> message(commandMessage(bytes, type));
    stream->commands().onCommandMessage(*message);
  }
  // Draining empties the channel, so each call shows just what was sent since the previous one.
  // Some tests call it only to discard earlier messages.
  std::vector<std::string> sent(int kind = kMediaData) { return texts(drain(*stream->channelForKind(kind))); }
  // A buffered play from the server.
  void playBuffered() {
    stream->buffering().setBufferTime(1000);
    stream->playbackBuffer().setBufferedPlay(true);
  }
};

TEST(NetStreamCommandsTest, ResultsReachTheConnectionsRespondersOnce) {
  Rig rig;
  // true stands for a responder whose handler runs, false for one without a handler. The second
  // kind lets the error fall through to the stream's client.
  rig.connectionObject.respondersWithHandlers["handled"] = true;
  rig.connectionObject.respondersWithHandlers["silent"] = false;
  responderListPush(rig.connection.responders(), new NamedResponder("handled", 4));
  responderListPush(rig.connection.responders(), new NamedResponder("silent", 5));
  struct Row {
    std::vector<Value> command;
    std::vector<std::string> connectionEvents;
    std::vector<std::string> clientEvents;
  } rows[] = {
      {{text("_result"), number(4), null(), text("done")}, {"handled.onResult done"}, {}},
      {{text("_result"), number(4), null(), text("again")}, {}, {}},  // answered once
      // No handler on the responder: the stream's client hears the error.
      {{text("_ERROR"), number(5), null(), status("Oops")}, {}, {"onStatus Oops status"}},
      {{text("_error"), number(99), null(), status("Lost")}, {}, {}},  // unknown id
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(describe(row.command));
    // The rows share one rig, because the second row depends on the first having used up responder
    // 4. Only the recorded events start afresh.
    rig.connectionObject.events.clear();
    rig.client.events.clear();
    rig.receive(row.command);
    EXPECT_EQ(rig.connectionObject.events, row.connectionEvents);
    EXPECT_EQ(rig.client.events, row.clientEvents);
  }
  // Both responders are gone, also the one without a handler: an answer removes its responder
  // whether or not a script heard it.
  EXPECT_EQ(*rig.connection.responders(), nullptr);
}

TEST(NetStreamCommandsTest, CutAndNestedPayloadsEndWithTheValuesSoFar) {
  // Every cut of a server call: the call runs once three values were read,
  // with the arguments read before the cut; it is never answered past the
  // cut of the id (id 0 is then the value).
  const std::vector<uint8_t> full =
      bytesOf({text("greet"), number(3), null(), text("a"), object({{"n", number(1)}})});
  // The upper bound is included, so the last round receives the whole command.
  for (size_t cut = 0; cut <= full.size(); ++cut) {
    SCOPED_TRACE(cut);
    Rig rig;
    rig.client.functions["greet"] = [](const std::vector<Value>&) { return text("hi"); };
    rig.receiveBytes(std::vector<uint8_t>(full.begin(), full.begin() + long(cut)));
    const size_t three = bytesOf({text("greet"), number(3), null()}).size();
    const size_t four = three + bytesOf({text("a")}).size();
    // Without all three leading values there is no command at all, so neither a call nor an error
    // goes out.
    if (cut < three) {
      EXPECT_TRUE(rig.client.events.empty());
      EXPECT_TRUE(rig.sent().empty());
      continue;
    }
    // Cuts inside "a" give no argument, and from its end on give "a". The closing object appears
    // only when it is complete; it has neither a code nor a level, which describe shows as "? ?".
    const std::string arguments = cut == full.size() ? "a,? ?" : cut >= four ? "a" : "";
    EXPECT_EQ(rig.client.events, (std::vector<std::string>{"greet(" + arguments + ")"}));
    // The answer goes out for each cut from here on, because the id was read whole. Lost arguments
    // do not stop it.
    EXPECT_EQ(rig.sent(), (std::vector<std::string>{"_result,3,null,hi"}));
  }
  // An object that never closes, deep inside the arguments.
  std::vector<uint8_t> nested = bytesOf({text("greet"), number(0), null(), text("x")});
  for (int depth = 0; depth < 200; ++depth) {
    // Each round writes an object marker, a key length of 0x0001 and the key "k", so the value of
    // each key is again an object. After 200 rounds the bytes end with all of them open.
    for (uint8_t b : {uint8_t(3), uint8_t(0), uint8_t(1), uint8_t('k')}) nested.push_back(b);
  }
  Rig rig;
  rig.client.functions["greet"] = [](const std::vector<Value>&) { return text("hi"); };
  rig.receiveBytes(nested);
  // The unfinished object is dropped as a whole and the call keeps the argument before it. The id
  // is 0 here, so no answer is due.
  EXPECT_EQ(rig.client.events, (std::vector<std::string>{"greet(x)"}));
  // Values that are no command: a name that is no text, too few values.
  rig.client.events.clear();
  rig.receive({number(1), number(0), null(), text("x")});
  // Two values are one short of the name, id and command object that a call needs.
  rig.receive({text("greet"), number(0)});
  EXPECT_TRUE(rig.client.events.empty());
}

TEST(NetStreamCommandsTest, AtMost64ValuesAreRead) {
  Rig rig;
  size_t seen = 0;
  rig.client.functions["many"] = [&](const std::vector<Value>& arguments) {
    seen = arguments.size();
    return Value{};
  };
  std::vector<Value> command = {text("many"), number(0), null()};
  // 73 values are sent in all. Reading stops at 64, and the name, the id and the null take three
  // of these, which leaves 61 arguments.
  for (int i = 0; i < 70; ++i) command.push_back(number(i));
  rig.receive(command);
  EXPECT_EQ(seen, 61u);
}

TEST(NetStreamCommandsTest, Amf3CommandsOnlyFromAPeerOfEncoding3WithALeadingZero) {
  Peer peer;
  Rig withPeer(&peer);
  const std::vector<Value> command = {text("onStatus"), number(0), null(), status("NetStream.Seek.Notify")};
  std::vector<uint8_t> amf3 = bytesOf(command, true);
  // The peer is the one that hears the status here, so the event is looked up in its decoder and
  // not in the rig's client.
  withPeer.receiveBytes(amf3, kMessageCommandAmf3);
  EXPECT_EQ(peer.decoder.events, (std::vector<std::string>{"onStatus NetStream.Seek.Notify status"}));
  amf3[0] = 1;  // not AMF0 inside: ignored whole
  withPeer.receiveBytes(amf3, kMessageCommandAmf3);
  // The leading byte is put back to 0 in the next line, so that the encoding is the only reason
  // left to ignore the message.
  peer.encoding = 0;
  amf3[0] = 0;
  withPeer.receiveBytes(amf3, kMessageCommandAmf3);
  // Still the one event of the first message: neither the wrong leading byte nor the encoding 0
  // added another.
  EXPECT_EQ(peer.decoder.events.size(), 1u);
  // A stream without a peer reads no AMF3 command.
  Rig plain;
  plain.receiveBytes(bytesOf(command, true), kMessageCommandAmf3);
  EXPECT_TRUE(plain.client.events.empty());
}

TEST(NetStreamCommandsTest, InternalPausesAreHiddenFromScripts) {
  Rig rig;
  rig.playBuffered();
  // This time goes out as the position in the internal pauses, the 4200 in the expected texts.
  rig.stream->playbackBuffer().setRequestedTime(4200);
  StreamRequestState& request = rig.stream->playbackBuffer().requestState();
  // Not wanted: nothing goes unless forced.
  rig.stream->commands().sendBufferPause(false);
  EXPECT_TRUE(rig.sent().empty());
  request.pauseWanted = true;
  // An unforced pause uses up the wish, so a second unforced call would send nothing. The forced
  // call below goes out although the wish is already cleared.
  rig.stream->commands().sendBufferPause(false);
  EXPECT_FALSE(request.pauseWanted);
  rig.stream->commands().sendBufferPause(true);
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"pause,0,null,true,4200", "pause,0,null,true,4200"}));
  // Each pause sent counts as one notification to hide, so two are to be swallowed before a script
  // sees one.
  EXPECT_EQ(request.internalPauseCount, 2u);
  EXPECT_TRUE(rig.stream->playbackBuffer().keepTimeHeld());
  // The script's own pause after the two internal ones.
  Values noArguments({});
  // A pause that a script asks for does not raise the internal count. That is why the third
  // Pause.Notify below reaches the client.
  rig.stream->commands().sendPauseCommand(noArguments, true);
  rig.sent();

  // The rows share the stream's state and have to run in this order. The first two notifications
  // use up the count of 2, the third is the script's own. The unpause is hidden although the
  // script never sent one, and Play.Stop is delivered.
  struct Row {
    const char* code;
    std::vector<std::string> events;
  } rows[] = {
      {"NetStream.Pause.Notify", {}},
      {"NetStream.Pause.Notify", {}},
      {"NetStream.Pause.Notify", {"onStatus NetStream.Pause.Notify status"}},  // the script's
      {"NetStream.Unpause.Notify", {}},
      {"NetStream.Play.Stop", {"onStatus NetStream.Play.Stop status"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.code);
    rig.client.events.clear();
    rig.receive({text("onStatus"), number(0), null(), status(row.code)});
    EXPECT_EQ(rig.client.events, row.events);
  }
  // Play.Stop sets the mark as well as being delivered, and the Play.Start that follows clears it
  // again.
  EXPECT_TRUE(request.stoppedMark);
  rig.receive({text("onStatus"), number(0), null(), status("NetStream.Play.Start")});
  EXPECT_FALSE(request.stoppedMark);
  // An information object without a code goes as it is.
  rig.client.events.clear();
  // There is no code to compare with, so nothing can be hidden and the value is passed on
  // unchanged.
  rig.receive({text("onStatus"), number(0), null(), number(12)});
  EXPECT_EQ(rig.client.events, (std::vector<std::string>{"onStatus 12"}));

  // Unbuffered, every notification is delivered.
  Rig live;
  // The count alone hides nothing: this stream has no buffered play, so both notifications arrive.
  live.stream->playbackBuffer().requestState().internalPauseCount = 1;
  live.receive({text("onStatus"), number(0), null(), status("NetStream.Pause.Notify")});
  live.receive({text("onStatus"), number(0), null(), status("NetStream.Unpause.Notify")});
  EXPECT_EQ(live.client.events.size(), 2u);
  // A stream that plays a file sends no internal pause.
  Rig file;
  file.playBuffered();
  file.stream->setFileInput(std::make_unique<StreamFileInput>());
  // Forced, so the file input is the only thing that can hold the pause back.
  file.stream->commands().sendBufferPause(true);
  EXPECT_TRUE(file.sent().empty());
}

TEST(NetStreamCommandsTest, BadNameIsReportedThenTheStreamResets) {
  Rig rig;
  rig.stream->setDirection(NetStream::kPublishing);
  rig.receive({text("onStatus"), number(0), null(), status("NetStream.Publish.BadName")});
  // The client hears the status once, and the reset shows in what follows: closeStream goes to the
  // server and the direction falls back to idle.
  EXPECT_EQ(rig.client.events, (std::vector<std::string>{"onStatus NetStream.Publish.BadName status"}));
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"closeStream,0,null"}));
  EXPECT_EQ(rig.stream->direction(), NetStream::kIdle);
}

TEST(NetStreamCommandsTest, ServerCallsOnTheClientAreAnsweredOnlyForNonzeroIds) {
  Rig rig;
  rig.client.functions["greet"] = [](const std::vector<Value>& arguments) {
    // The answer carries the number of arguments, which proves that the name, id and null are not
    // counted: one argument gives "hi 1".
    return text("hi " + std::to_string(arguments.size()));
  };
  rig.client.functions["quiet"] = [](const std::vector<Value>&) { return Value{}; };
  // A missing function is answered with an error only when the id is not 0. A function that
  // returns nothing is still answered, since the caller with id 6 waits for a result.
  struct Row {
    std::vector<Value> command;
    std::vector<std::string> answers;
  } rows[] = {
      {{text("missing"), number(0), null()}, {}},
      {{text("missing"), number(5), null()}, {"_error,5,NetConnection.Call.Failed error"}},
      {{text("greet"), number(5), null(), text("a")}, {"_result,5,null,hi 1"}},
      {{text("greet"), number(0), null(), text("a")}, {}},
      {{text("quiet"), number(6), null()}, {"_result,6,null,undefined"}},
      {{text("greet"), text("x"), null()}, {}},  // an id that is no number is 0
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(describe(row.command));
    rig.receive(row.command);
    EXPECT_EQ(rig.sent(), row.answers);
  }
}

TEST(NetStreamCommandsTest, SubscriberCommands) {
  Rig rig;
  // The leading character is there to be dropped: the description checked below says "live" and
  // not "/live".
  rig.stream->fields().streamNames[0] = "/live";
  // receiveAudio: off ends the audio with an empty message.
  rig.receive({text("receiveAudio"), number(0), null(), boolean(false)});
  EXPECT_FALSE(rig.stream->fields().receiveAudio);
  std::vector<SentMessage> audio = drain(*rig.stream->channelForKind(kMediaAudio));
  // One message of type audio without a payload marks the end of the sound for the receiver.
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(audio[0].type, kMessageAudio);
  EXPECT_TRUE(audio[0].bytes.empty());
  rig.receive({text("receiveAudio"), number(0), null(), boolean(false)});  // no change, nothing sent
  // A value of another type neither switches the audio nor counts as true, though 1 would in many
  // scripts.
  rig.receive({text("receiveAudio"), number(0), null(), number(1)});       // not a boolean
  EXPECT_TRUE(drain(*rig.stream->channelForKind(kMediaAudio)).empty());
  rig.receive({text("receiveVideo"), number(0), null(), boolean(false)});
  EXPECT_FALSE(rig.stream->fields().receiveVideo);
  rig.receive({text("receiveVideo"), number(0), null(), text("yes")});
  EXPECT_FALSE(rig.stream->fields().receiveVideo);

  // The flag is carried from row to row: the toggle turns false into true, then come false and
  // true by value, and the number leaves it true. A notification goes out even when the flag does
  // not change.
  struct Row {
    std::vector<Value> command;
    bool paused;
    std::vector<std::string> sent;
  } rows[] = {
      // No fourth value: undefined, so the flag toggles.
      {{text("pause"), number(0), null()}, true, {"onStatus,0,null,NetStream.Pause.Notify status"}},
      {{text("pauseRaw"), number(0), null(), boolean(false)},
       false,
       {"onStatus,0,null,NetStream.Unpause.Notify status", "onStatus,0,null,NetStream.Play.Start status"}},
      {{text("PAUSE"), number(0), null(), boolean(true)},
       true,
       {"onStatus,0,null,NetStream.Pause.Notify status"}},
      // Another kind leaves the flag.
      {{text("pause"), number(0), null(), number(0)},
       true,
       {"onStatus,0,null,NetStream.Pause.Notify status"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(describe(row.command));
    rig.receive(row.command);
    EXPECT_EQ(rig.stream->fields().subscriberPaused, row.paused);
    // Leaving the pause sends two statuses, Unpause.Notify and then Play.Start, where entering it
    // sends one.
    EXPECT_EQ(rig.sent(), row.sent);
  }
  // The descriptions name the stream without its first character.
  rig.receive({text("pause"), number(0), null(), boolean(false)});
  // Drained as whole messages this time, because the text form of sent() shows only code and level
  // and not the description.
  std::vector<SentMessage> sent = drain(*rig.stream->channelForKind(kMediaData));
  ASSERT_EQ(sent.size(), 2u);
  const std::vector<Value>& values = sent[1].values;
  ASSERT_EQ(values.size(), 4u);
  ASSERT_NE(values[3].property("description"), nullptr);
  EXPECT_EQ(values[3].property("description")->text, "Started playing live");
  // closeStream and play reach the publishing side's parts, and nothing
  // goes back yet.
  rig.receive({text("closeStream"), number(0), null()});
  rig.receive({text("play"), number(0), null(), text("live")});
  EXPECT_TRUE(rig.sent().empty());
  EXPECT_TRUE(rig.client.events.empty());
}

TEST(NetStreamCommandsTest, TheConnectionsPassHandsTheStreamItsCommands) {
  Rig rig;
  rig.client.functions["ping"] = [](const std::vector<Value>&) { return text("pong"); };
  const std::vector<uint8_t> bytes = bytesOf({text("ping"), number(9), null()});
  NetMessageChannel& channel = *rig.stream->channelForKind(kMediaData);
  // Unlike receive(), this puts the message in the channel, so it reaches the stream only when the
  // connection runs its pass.
  channel.deliver(channel.makeMessage(kMessageCommandAmf0, bytes.data(), int32_t(bytes.size()), 0));
  rig.connection.processIncoming();
  // The message has no values after its null, hence the empty brackets.
  EXPECT_EQ(rig.client.events, (std::vector<std::string>{"ping()"}));
  EXPECT_EQ(rig.sent(), (std::vector<std::string>{"_result,9,null,pong"}));
}

// The hex of AMF0 values as the independent encoder writes them.
std::vector<std::string> oracle(const std::vector<std::string>& lists) {
  // Each argument is a Python list of values; a line is their encodings.
  std::string command = "python3 -c 'import sys; sys.path.insert(0, \"" PLUMO_AMF_SCRIPTS
                        "\"); from amf0_oracle import *\n"
                        "for e in sys.argv[1:]: print(\"\".join(enc(v).hex() for v in eval(e)))'";
  // Each list is put in single quotes for the shell, so it must not contain one. The lists use
  // double quotes for their strings.
  for (const std::string& list : lists) command += " '" + list + "'";
  return base::test::runToolLines(command);
}

// Lower-case digits, high half first, to match what Python's hex() prints.
std::string hex(const std::vector<uint8_t>& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (uint8_t b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

TEST(NetStreamCommandsTest, SeekAndPauseWireFormsMatchTheIndependentEncoder) {
  Rig rig;
  rig.connection.takeTransactionId();  // as after the connect command: the next id is 2
  // 9.99 seconds goes out as 9000 in the pause below: the time is cut to whole seconds before it
  // is given in milliseconds. In the same way 12.7 becomes 12000.
  rig.stream->time().setSeconds(9.99);
  std::vector<std::string> wire;
  // The third value is the responder and the arguments follow it. With null there is no responder,
  // so the id is 0. The last parameter picks the command's name, "seek" for false and "seekRaw"
  // for true.
  rig.stream->commands().sendSeekCommand(Values({text("a"), text("b"), null(), number(30)}), false);
  rig.stream->commands().sendSeekCommand(
      Values({text("a"), text("b"), object({{"onResult", null()}}), number(5000), number(1)}), true);
  rig.stream->commands().sendPauseCommand(Values({text("a")}), true);
  rig.stream->time().setSeconds(12.7);
  rig.stream->commands().sendPauseCommand(Values({text("a")}), false);
  const std::vector<SentMessage> sent = drain(*rig.stream->channelForKind(kMediaData));
  for (const SentMessage& s : sent) {
    EXPECT_EQ(s.type, kMessageCommandAmf0);
    wire.push_back(hex(s.bytes));
  }
  // The whole payloads are compared in the order of sending, so a missing, extra or swapped
  // command would fail as well as a wrong byte.
  EXPECT_EQ(wire, oracle({
                      "[\"seek\", 0, Null(), 30]",
                      "[\"seekRaw\", 2, Null(), 5000, 1]",
                      "[\"pauseRaw\", 0, Null(), True, 9000]",
                      "[\"pauseRaw\", 0, Null(), False, 12000]",
                  }));
  // The seek's responder waits under its id; the counter moved on.
  ASSERT_NE(*rig.connection.responders(), nullptr);
  EXPECT_EQ((*rig.connection.responders())->callId, 2);
  // Only the seek with a responder took an id. The commands with id 0 left the counter alone.
  EXPECT_EQ(rig.connection.nextTransactionId(), 3u);
  // Stamped with the stream layer's clock, not the stream time.
  for (const SentMessage& s : sent) EXPECT_NE(s.timestamp, 9990u);

  // A peer of object encoding 3: type 17, a 00 and then the AMF0 string.
  Peer peer;
  Rig amf3(&peer);
  amf3.stream->commands().sendSeekCommand(Values({text("a"), text("b"), null(), number(30)}), false);
  const std::vector<SentMessage> peerSent = drain(*amf3.stream->channelForKind(kMediaData));
  ASSERT_EQ(peerSent.size(), 1u);
  EXPECT_EQ(peerSent[0].type, kMessageCommandAmf3);
  // The payload is the AMF0 form of the same command with one zero byte in front, so the same
  // encoder can check it.
  EXPECT_EQ(hex(peerSent[0].bytes), "00" + oracle({"[\"seek\", 0, Null(), 30]"})[0]);

  // A stream published to peers sends no seek, but its pause.
  Rig direct;
  direct.stream->setDirectPublish(true);
  direct.stream->commands().sendSeekCommand(Values({text("a"), text("b"), null(), number(30)}), false);
  direct.stream->commands().sendPauseCommand(Values({}), true);
  // The seek before it left no trace, and the pause carries 0 because this stream's time was never
  // set.
  EXPECT_EQ(direct.sent(), (std::vector<std::string>{"pauseRaw,0,null,true,0"}));
}

// A stream made with createStream on a connection to nginx plays an FLV
// that ffmpeg made, by a "play" built by hand; the server answers the
// stream's seek and pause with their notifications.
TEST(NetStreamCommandsTest, NginxAnswersTheSeekAndThePause) {
  PLUMO_NEEDS_NGINX_RTMP();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("plumo_stream_vod_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string clip = (folder / "clip.flv").string();
  // Ten frames a second with -g 10 put key frames at most a second apart, and the flag writes an
  // index of them into the file's metadata for the seek to 2000 ms.
  base::test::runToolLines(
      "ffmpeg -v error -y -f lavfi -i testsrc=duration=6:size=160x120:rate=10 -g 10 "
      "-c:v flv -flvflags add_keyframe_index -f flv " +
      clip);
  ASSERT_TRUE(std::filesystem::exists(clip)) << "ffmpeg made no clip";
  auto server = std::make_unique<rtmptest::NginxRtmpServer>("vod", 4096, folder.string());
  ASSERT_GT(server->port(), 0) << server->errorLog();

  streamtest::StreamServerSession session;
  const std::string failure = session.open(server->port(), "vod");
  // open reports failure as text, and an empty string means that the connection and its stream id
  // are ready.
  ASSERT_EQ(failure, "") << server->errorLog();
  auto serviceUntil = [&](const std::function<bool()>& done) { return session.serviceUntil(done); };
  NetConnection* connection = session.connection;
  const uint32_t streamId = session.streamId;

  Client client;
  NetStream* stream = NetStream::create(connection, {});
  stream->setClient(&client);
  // The id has to be the one the server gave out, since the server addresses its messages for this
  // stream by it.
  stream->setStreamId(streamId);
  const std::vector<uint8_t> play = bytesOf({text("play"), number(0), null(), text("clip.flv")});
  sendConnectionMessage(*stream->channelForKind(kMediaData), kMessageCommandAmf0, play.data(),
                        int32_t(play.size()), 0);
  // Services the session until the status has been recorded. The events are not cleared in
  // between, so a code that was heard earlier satisfies the wait at once; each code here is waited
  // for only once.
  auto heard = [&](const std::string& code) {
    return serviceUntil([&] {
      for (const std::string& event : client.events)
        if (event == "onStatus " + code + " status") return true;
      return false;
    });
  };
  // Has to succeed before the commands below, which act on a stream that is already playing.
  ASSERT_TRUE(heard("NetStream.Play.Start")) << server->errorLog();

  stream->commands().sendSeekCommand(Values({text("seek"), text("x"), null(), number(2000)}), false);
  EXPECT_TRUE(heard("NetStream.Seek.Notify")) << server->errorLog();
  stream->commands().sendPauseCommand(Values({text("pause")}), true);
  EXPECT_TRUE(heard("NetStream.Pause.Notify")) << server->errorLog();

  // The order matters: the stream goes while its connection still exists, then the connections are
  // closed, and the server ends last.
  delete stream;
  session.list.closeAllConnections();
  server.reset();
  // With an error code remove_all does not throw, so a folder that cannot be removed does not fail
  // the test.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

// --- Status and data callbacks ---

TEST(NetStreamCommandsTest, UnhandledErrorsGoToTheConnectionAndHandlerResultsOnlyWhenAsked) {
  struct Row {
    const char* name;
    const char* level;
    std::optional<bool> handler;
    bool returnHandlerResult;
    bool result;
    bool forwarded;
  };
  // An error that no handler took is passed to the connection and gives true, whatever the case of
  // "Error". A handler that ran stops this even when it returned false. Its own result comes back
  // only when the caller asks for it, which the last two rows show with the same handler.
  const Row rows[] = {
      {"Error without a handler", "Error", std::nullopt, false, true, true},
      {"status without a handler", "status", std::nullopt, true, false, false},
      {"warning without a handler", "warning", std::nullopt, true, false, false},
      {"error handled", "error", false, true, false, false},
      {"handler true, result asked", "status", true, true, true, false},
      {"handler true, result not asked", "status", true, false, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    rig.client.statusHandler = row.handler;
    const StatusEvent event{"NetStream.Play.Failed", row.level};
    EXPECT_EQ(rig.stream->deliverClassicStatus(event, row.returnHandlerResult), row.result);
    EXPECT_EQ(rig.client.events, std::vector<std::string>{"status NetStream.Play.Failed"});
    EXPECT_EQ(!rig.connectionObject.events.empty(), row.forwarded);
  }
}

TEST(NetStreamCommandsTest, DataMessagesGrantSampleAccessOrCallTheClientUnlessReserved) {
  struct Row {
    const char* name;
    std::vector<Value> values;
    bool audioAccess;
    bool videoAccess;
    std::vector<std::string> events;
  };
  // Access is granted only by a boolean true in its place: a missing second value leaves video
  // off, and so does the number 1.
  const Row rows[] = {
      {"sample access, audio only", {text("|RtmpSampleAccess"), boolean(true)}, true, false, {}},
      {"sample access in lower case",
       {text("|rtmpsampleaccess"), boolean(true), boolean(true)},
       true,
       true,
       {}},
      {"sample access refused", {text("|RtmpSampleAccess"), boolean(false), number(1)}, false, false, {}},
      {"a handler", {text("onCuePoint"), number(4)}, false, false, {"onCuePoint(4)"}},
      {"a reserved name in any case", {text("PLAY"), number(4)}, false, false, {}},
      {"a number first", {number(3), text("onCuePoint")}, false, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    // The client really has "PLAY" and "play", so only the check for reserved names can keep them
    // from being called.
    for (const char* name : {"onCuePoint", "PLAY", "play"})
      rig.client.functions[name] = [](const std::vector<Value>&) { return Value{}; };
    const std::vector<uint8_t> bytes = bytesOf(row.values);
    // A data message has no id and no command object, so the arguments start right after the name
    // and nothing is answered.
    rig.stream->dispatchClassicDataMessage(bytes.data(), int32_t(bytes.size()),
                                           NetStream::kReservedHandlerNames);
    EXPECT_EQ(rig.stream->fields().audioSampleAccess, row.audioAccess);
    EXPECT_EQ(rig.stream->fields().videoSampleAccess, row.videoAccess);
    EXPECT_EQ(rig.client.events, row.events);
  }
  Rig rig;
  std::unique_ptr<TCMessage> metadata(
      commandMessage(bytesOf({text("ONMETADATA"), object({})}), kMessageDataAmf0));
  std::unique_ptr<TCMessage> cue(commandMessage(bytesOf({text("onCuePoint")}), kMessageDataAmf0));
  // The name is compared without regard to case, and the first value alone decides.
  EXPECT_TRUE(rig.stream->isMetaDataMessage(*metadata));
  EXPECT_FALSE(rig.stream->isMetaDataMessage(*cue));
}

TEST(NetStreamCommandsTest, DeliverDataMessageTakesTheDueDataAndSkipsTheAmf3Zero) {
  Rig rig;
  rig.client.functions["onCuePoint"] = [](const std::vector<Value>&) { return Value{}; };
  auto data = [](const std::vector<Value>& values, uint8_t type, uint32_t t, uint8_t lead = 0) {
    std::vector<uint8_t> bytes = bytesOf(values);
    // The leading byte is put in front only for AMF3 messages. The second message gets a 1 instead
    // of a 0 to make it unreadable.
    if (type == kMessageDataAmf3) bytes.insert(bytes.begin(), lead);
    TCMessage* m = commandMessage(bytes, type);
    m->setTimestamp(t);
    return m;
  };
  // Unbuffered: from the frame queue.
  EXPECT_FALSE(rig.stream->deliverDataMessage());
  rig.stream->frameQueue().setActive(true);
  rig.stream->queueIncoming(data({text("onCuePoint"), number(1)}, kMessageDataAmf0, 10), false);
  rig.stream->queueIncoming(data({text("onCuePoint"), number(2)}, kMessageDataAmf3, 20, 1), false);
  rig.stream->queueIncoming(data({text("onCuePoint"), number(3)}, kMessageDataAmf3, 30), false);
  EXPECT_TRUE(rig.stream->deliverDataMessage());
  // The bad message is taken off the queue all the same: false here does not mean that the queue
  // is empty, and the next call delivers the third message.
  EXPECT_FALSE(rig.stream->deliverDataMessage());  // AMF3 without its 0: dropped
  EXPECT_TRUE(rig.stream->deliverDataMessage());
  EXPECT_FALSE(rig.stream->deliverDataMessage());
  EXPECT_EQ(rig.client.events, (std::vector<std::string>{"onCuePoint(1)", "onCuePoint(3)"}));
  // The stream time follows the data taken: 30 ms gives 0.03 seconds.
  EXPECT_DOUBLE_EQ(rig.stream->time().seconds(), 0.03);
  // Buffered: data during buffering goes when no video is queued; not
  // while paused unless a seek in the buffer asked for it.
  rig.stream->frameQueue().setActive(false);
  rig.stream->buffering().setBufferTime(5000);
  rig.stream->playbackBuffer().setKeepTimeHeld(false);
  rig.stream->addToPlaybackBuffer(data({text("onCuePoint"), number(4)}, kMessageDataAmf0, 0));
  rig.stream->addToPlaybackBuffer(data({text("onCuePoint"), number(5)}, kMessageDataAmf0, 0));
  rig.stream->setPausedByScript(true);
  // With seek data on, the pause would not hold the message back, so it is switched off to test
  // the pause alone.
  rig.stream->playbackBuffer().setSeekData(false);
  EXPECT_FALSE(rig.stream->deliverDataMessage());
  rig.stream->setPausedByScript(false);
  EXPECT_TRUE(rig.stream->deliverDataMessage());
  EXPECT_EQ(rig.client.events.back(), "onCuePoint(4)");
  // The queue's last data message has the taken one's time: seek data stays.
  rig.stream->playbackBuffer().setSeekData(true);
  EXPECT_TRUE(rig.stream->deliverDataMessage());
  EXPECT_TRUE(rig.stream->playbackBuffer().seekData());
}

// The transport files a stream's commands and its data apart; a data
// message waits for the commands that came before it (the server's status
// ahead of the file's metadata) and goes before those that came after, on
// every path data takes to the script. A group stream's reset, queued on
// the connection before its new publisher's data reached the stream, goes
// first of all, whenever the connection's own pass comes.
TEST(NetStreamCommandsTest, DataGoesToTheScriptAfterTheCommandsThatCameBeforeIt) {
  enum Path { kFrameQueue, kPlaybackBuffer, kLoadingMetadata };
  for (const Path path : {kFrameQueue, kPlaybackBuffer, kLoadingMetadata}) {
    SCOPED_TRACE(path);
    // Each path gets a fresh rig, so that all three start from the same queues and have to give
    // the same order of events.
    Rig rig;
    rig.client.functions["note"] = [](const std::vector<Value>&) { return Value{}; };
    rig.client.functions["onMetaData"] = [](const std::vector<Value>&) { return Value{}; };
    auto message = [](const std::vector<Value>& values, uint8_t type, uint64_t arrival) {
      TCMessage* m = commandMessage(bytesOf(values), type);
      // The order is decided by these arrival numbers and not by the timestamps, which are not set
      // here.
      m->arrival = arrival;
      return m;
    };
    NetMessageChannel& commands = *rig.stream->channelForKind(NetStream::kCommandChannel);
    commands.deliver(message({text("note"), number(0), null(), number(1)}, kMessageCommandAmf0, 1));
    commands.deliver(message({text("note"), number(0), null(), number(2)}, kMessageCommandAmf0, 2));
    // Arrives after the data, which has number 3, so it has to stay in the channel while the first
    // two go ahead.
    commands.deliver(message({text("note"), number(0), null(), number(4)}, kMessageCommandAmf0, 4));
    TCMessage* data = message({text("onMetaData"), number(3)}, kMessageDataAmf0, 3);
    // Queued with 7, the rig's stream id, so that the stream finds the reset among the
    // connection's records.
    rig.connection.queueStreamStatus(StatusRecord::kStreamReset, {}, {}, 7);
    // Both permissions start as granted, so that the check below shows the reset taking them back.
    rig.stream->fields().audioSampleAccess = true;
    rig.stream->fields().videoSampleAccess = true;
    bool delivered = false;
    if (path == kFrameQueue) {
      rig.stream->queueIncoming(data, false);
      delivered = rig.stream->deliverDataMessage();
    } else {
      rig.stream->buffering().setBufferTime(5000);
      rig.stream->playbackBuffer().setKeepTimeHeld(false);
      rig.stream->addToPlaybackBuffer(data);
      if (path == kPlaybackBuffer) {
        delivered = rig.stream->deliverDataMessage();
      } else {
        // With this set, the message is taken by the metadata pass instead of by ordinary data
        // delivery.
        rig.stream->fields().loadMetadata = true;
        delivered = rig.stream->deliverMetadataMessage();
      }
    }
    EXPECT_TRUE(delivered);
    EXPECT_EQ(rig.client.events, (std::vector<std::string>{"status NetStream.MulticastStream.Reset",
                                                           "note(1)", "note(2)", "onMetaData(3)"}));
    EXPECT_FALSE(rig.stream->fields().audioSampleAccess || rig.stream->fields().videoSampleAccess);
    // The stream has already taken the record, so the connection's own pass finds nothing more to
    // deliver.
    rig.connection.drainStatusQueue();
    EXPECT_EQ(rig.client.events.size(), 4u) << "the reset is delivered once";
    // The fourth command was held back, not lost: the ordinary command pass delivers it.
    rig.stream->processCommands();
    EXPECT_EQ(rig.client.events.back(), "note(4)");
  }
}

// A pass delivers at most 17 due data messages to the script, by either
// path; the rest wait for the next pass.
TEST(NetStreamCommandsTest, APassDeliversAtMostSeventeenDataMessages) {
  for (const bool loadingMetadata : {false, true}) {
    SCOPED_TRACE(loadingMetadata ? "loading the metadata" : "playing");
    Rig rig;
    rig.client.functions["onCuePoint"] = [](const std::vector<Value>&) { return Value{}; };
    rig.stream->setDirection(NetStream::kPlaying);
    rig.stream->buffering().setBufferTime(5000);
    rig.stream->playbackBuffer().setKeepTimeHeld(false);
    rig.stream->fields().loadMetadata = loadingMetadata;
    // Twenty messages are 17 for the first pass and 3 for the second. The last one carries the
    // number 19, which shows that the order is kept.
    for (int i = 0; i < 20; ++i)
      rig.stream->addToPlaybackBuffer(
          commandMessage(bytesOf({text("onCuePoint"), number(i)}), kMessageDataAmf0));
    rig.stream->servicePlayback();
    EXPECT_EQ(rig.client.events.size(), size_t(NetStream::kDataMessagesPerPass));
    rig.stream->servicePlayback();
    EXPECT_EQ(rig.client.events.size(), 20u);
    EXPECT_EQ(rig.client.events.back(), "onCuePoint(19)");
  }
}

TEST(NetStreamCommandsTest, APeerIsRefusedOnlyByFalse) {
  struct Answering : Client {
    PeerConnectAnswer answer = PeerConnectAnswer::kNoHandler;
    PeerConnectAnswer askPeerConnect(NetStream&) override { return answer; }
  };
  using Answer = StreamCommandTarget::PeerConnectAnswer;
  const std::pair<Answer, bool> rows[] = {
      {Answer::kNoHandler, true}, {Answer::kTrue, true}, {Answer::kOther, true}, {Answer::kFalse, false}};
  for (const auto& [answer, admitted] : rows) {
    // New streams for each answer, so that no admission carries over to the next row.
    Rig publisher, subscriber;
    Answering client;
    client.answer = answer;
    publisher.stream->setClient(&client);
    EXPECT_EQ(NetStream::askPeerConnect(*publisher.stream, *subscriber.stream), admitted);
    // The local client is destroyed before the rigs, as it was declared after them. Putting the
    // rig's own client back keeps the stream from holding a dangling pointer when it is deleted.
    publisher.stream->setClient(&publisher.client);
  }
}

}  // namespace net::streamcommandtest
