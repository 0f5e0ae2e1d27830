// The classic NetStream natives (id 2101) over a real connection list: the
// methods that change nothing, the buffer-time unit rule, the answers of an
// object whose stream is gone, the info object, the accessors installed
// once per prototype, send only from a publishing stream, and a close from
// inside the stream's own status handler.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "classic/natives/ConnectionNatives.h"
#include "classic/natives/StreamNatives.h"
#include "classic/tests/ClassicNativesFixture.h"
#include "classic/values/ScriptAccessors.h"
#include "net/media/stream/StreamMethods.h"
#include "net/media/stream/tests/StreamChannelDrain.h"

namespace classic::test {
namespace {

// Runs netConnectionNative and netStreamNative through the fixture's direct() and then looks
// behind the script object, at the core stream, its outgoing channel or the status events it
// raised. MediaHost hands the natives a connection list and an AMF host, which live from SetUp to
// TearDown. Status events come back through a script handler that finds the running test in g_test
// and appends a line to its events. Tests that need a server connect to null first and then clear
// the connection's serverless flag, so messages queue on a channel where the test can read them.
// StreamTransitionsTest builds on the same fixture and sends script calls through kCall.
class StreamNativesTest;
StreamNativesTest* g_test = nullptr;  // the running test, for the handlers below

// One object serves as the host and as both media interfaces, so the two getters return this.
// connections() and amfHost() dereference their pointers unchecked; list and amf must be set
// before a native asks for them.
struct MediaHost final : TestHost, ClassicMediaConnections, ClassicMediaStreams {
  ClassicMediaConnections* mediaConnections() override { return this; }
  ClassicMediaStreams* mediaStreams() override { return this; }
  net::ConnectionList& connections() override { return *list; }
  AmfValueHost& amfHost() override { return *amf; }
  // Every URL is accepted and the movie counts as a local file, so a connect here depends on its
  // target alone.
  net::ConnectContext connectContext(ScriptObject*, player::ScriptThread*) override {
    net::ConnectContext context;
    context.movieUrl.resolve("file:///movies/clip.swf", nullptr, false);
    context.urlAccepted = [](const std::string&) { return true; };
    return context;
  }
  // The environment takes the pointers as they stand at the time of the call. A test therefore
  // sets groupHooks before it constructs its streams.
  net::StreamEnvironment streamEnvironment(ScriptObject*, player::ScriptThread*) override {
    net::StreamEnvironment environment;
    environment.groupHooks = groupHooks;
    environment.fileAccess = fileAccess;
    return environment;
  }
  // Neither pointer is owned. A test that points groupHooks at a local object sets it back to null
  // before it returns.
  net::StreamGroupHooks* groupHooks = nullptr;
  net::StreamFileAccess* fileAccess = nullptr;
  std::unique_ptr<net::ConnectionList> list;
  std::unique_ptr<ClassicAmfHost> amf;
};

// A group side that takes every specifier and publishes only the names it
// is told.
struct FakeGroups final : net::StreamGroupHooks {
  int32_t checkSpecifier(std::string_view) override { return 1; }
  bool subscribe(net::NetStream&, std::string_view name) override { return name != "refused"; }
  void stopSubscription(net::NetStream&) override {}
  // The name is copied out of the view, because the events are compared after the call has
  // returned. Names refused earlier never get here, which is how AGroupPublishNeedsAName tells
  // them apart.
  bool publish(net::NetStream&, std::string_view name) override {
    published.emplace_back(name);
    return true;
  }
  void unpublish(net::NetStream&) override {}
  std::vector<std::string> published;
};

class StreamNativesTest : public NativesTest {
 protected:
  // The order matters: ClassicAmfHost is built from *calls and *objects, so both must exist by
  // then, and g_test is set last, when the fixture is ready for a handler to use.
  void SetUp() override {
    NativesTest::SetUp();
    makeNatives(media);
    media.list = std::make_unique<net::ConnectionList>(closing);
    media.amf = std::make_unique<ClassicAmfHost>(*calls, *objects, globals);
    // Each object from streamOn shares this prototype, which lets the accessor test construct a
    // second stream on it and see whether anything was installed again.
    prototype = object();
    g_test = this;
  }
  void TearDown() override {
    // Objects are released newest first, so a stream goes before the connection it was built on,
    // and all of them go while the connection list still exists.
    for (auto it = made.rbegin(); it != made.rend(); ++it) releaseNative(*it);
    media.list.reset();
    media.amf.reset();
    g_test = nullptr;
    NativesTest::TearDown();
  }

  // A connection object connected to null (serverless).
  ScriptObject* nullConnection() {
    ScriptObject* self = object();
    made.push_back(self);
    // Method 200 receives the object as an argument with an empty receiver; method 0 below
    // receives it as the receiver, with null as the target. The object has to pass through the
    // first before the second can connect it.
    direct(netConnectionNative, 200, ScriptAtom{}, {value(self)});
    ScriptAtom none;
    ScriptAtom::setNull(none);
    direct(netConnectionNative, 0, value(self), {none});
    return self;
  }
  // A stream object of the prototype, constructed on the connection, whose
  // "onStatus" records "code level" and runs the hook.
  ScriptObject* streamOn(ScriptObject* connection) {
    ScriptObject* self = object();
    // The prototype is linked before construction, since the constructing native installs the
    // accessors on the prototype it finds there.
    self->setVariable(name("__proto__"), value(prototype), 0);
    made.push_back(self);
    direct(netStreamNative, net::kConstruct, ScriptAtom{}, {value(self), value(connection)});
    listen(self, "");
    return self;
  }
  // The object's "onStatus" records "[prefix ]code level" and runs the
  // hook.
  void listen(ScriptObject* self, std::string prefix) {
    // The separating space is stored with the prefix, so an empty prefix adds nothing: "first"
    // gives "first NetStream.Publish.Start status", "" gives "NetStream.Publish.Start status".
    prefixes[self] = prefix.empty() ? prefix : prefix + " ";
    set(self, "onStatus", value(native([](ScriptObject*, void* record) {
          // The lambda captures nothing. It reaches the test through g_test and learns from
          // thisValue which object the event belongs to.
          NativeCallInfo* info = call(record);
          ScriptObject* event = info->argc > 0 ? objectOfAtom(info->args[0]) : nullptr;
          // A call without an object as its first argument is ignored: it records no event and
          // does not run the hook.
          if (!event) return;
          g_test->events.push_back(g_test->prefixes[objectOfAtom(info->thisValue)] +
                                   g_test->text(g_test->get(event, "code")) + " " +
                                   g_test->text(g_test->get(event, "level")));
          // The hook is copied before it runs, so one that reassigns onStatusHook does not destroy
          // the function being executed. The event is already recorded by then.
          if (std::function<void()> hook = g_test->onStatusHook) hook();
        })));
  }
  // Passes the stream as the receiver. Construction, kAttach, kStreamIdAssigned and kCall take it
  // as the first argument instead, so those go to direct() without this helper.
  const ScriptAtom& run(ScriptObject* stream, int32_t method, std::vector<ScriptAtom> args = {}) {
    return direct(netStreamNative, method, value(stream), std::move(args));
  }
  std::string shown(const ScriptAtom& result) {
    if (result.kind() == kAtomUndefined) return "undefined";
    // Both booleans share the kind kAtomFalse, and booleanValue() tells them apart. Comparing the
    // kind alone would show true as "false".
    if (result.kind() == kAtomFalse) return result.booleanValue() ? "true" : "false";
    return text(result);
  }

  // Declared before media because members are destroyed in reverse order: the connection list
  // inside media is built on this one and must not outlive it.
  net::ClosingTransportList closing;
  MediaHost media;
  ScriptObject* prototype = nullptr;
  // TearDown releases what is listed here. A test that makes a stream object by hand, without
  // streamOn, has to add it itself.
  std::vector<ScriptObject*> made;
  std::function<void()> onStatusHook;

 public:
  // One line per status event in order of arrival, so comparing the whole vector also checks the
  // order and that nothing extra came.
  std::vector<std::string> events;
  std::map<ScriptObject*, std::string> prefixes;
};

TEST_F(StreamNativesTest, ConstructionGivesTheObjectAStreamOnItsConnection) {
  ScriptObject* connection = nullConnection();
  ScriptObject* stream = streamOn(connection);
  EXPECT_EQ(stream->kind(), kNetStreamObjectKind);
  net::NetStream* core = classicCoreStream(stream);
  ASSERT_NE(core, nullptr);
  EXPECT_EQ(core->connection(), classicCoreConnection(connection));
  EXPECT_EQ(core->client()->securityContext(), stream->securityContext());
}

// The rows run in order on one connection, so the expected ids depend on the rows before them:
// peer-a takes 2, G:0101 takes 3 and peer-b takes 4, while both direct publishers get 1. A new
// peer row in the middle shifts the ids after it.
TEST_F(StreamNativesTest, ThePeerIdChoosesTheKindOfStream) {
  FakeGroups groups;
  media.groupHooks = &groups;
  ScriptObject* connection = nullConnection();
  struct Row {
    const char* peerId;
    uint32_t streamId;
    bool directPublish;
    const char* specifier;
  } rows[] = {
      // The direct publishers hold id 1; streams to peers take ids of
      // their own past it, before a direct publisher and after one.
      {"connectToJXM", 0, false, ""},     {"LocalPublisher", 0, false, ""}, {"peer-a", 2, false, "peer-a"},
      {"directConnections", 1, true, ""}, {"G:0101", 3, false, "G:0101"},   {"peer-b", 4, false, "peer-b"},
      {"directConnections", 1, true, ""},
  };
  for (const Row& row : rows) {
    ScriptObject* self = object();
    made.push_back(self);
    direct(netStreamNative, net::kConstruct, ScriptAtom{},
           {value(self), value(connection), string(row.peerId)});
    net::NetStream* core = classicCoreStream(self);
    ASSERT_NE(core, nullptr) << row.peerId;
    EXPECT_EQ(core->streamId(), row.streamId) << row.peerId;
    EXPECT_EQ(core->publishesDirectly(), row.directPublish) << row.peerId;
    EXPECT_EQ(core->groupSpecifier(), row.specifier) << row.peerId;
  }
  media.groupHooks = nullptr;
}

TEST_F(StreamNativesTest, MethodsWithoutAnOperationChangeNothing) {
  ScriptObject* stream = streamOn(nullConnection());
  net::NetStream* core = classicCoreStream(stream);
  // Starting from 3 s makes a stray write visible: the calls below pass 5, so a method that stored
  // its argument as a buffer time would show 5000 instead of 3000.
  run(stream, net::kSetBufferTime, {number(3)});
  for (int32_t method : {1, 2, 308, 312, 314, 344, 7, 999}) {
    EXPECT_EQ(shown(run(stream, method, {number(5)})), "undefined") << method;
    EXPECT_EQ(core->buffering().bufferTimeMilliseconds(), 3000u) << method;
    EXPECT_EQ(core->fields().lastVideoCodec, 0u) << method;
    EXPECT_EQ(core->fields().lastAudioCodec, 0u) << method;
  }
}

// With a server, negative and NaN times become 0 and fractions of a millisecond are cut: 0.0019 s
// is 1.9 ms, stored as 1 ms and read back as 0.001. On a serverless connection 0.2 s is the least,
// so 0.1 and -1 both read 0.2 while 0.25 stays.
TEST_F(StreamNativesTest, BufferTimeFollowsTheUnitRule) {
  ScriptObject* connection = nullConnection();
  ScriptObject* stream = streamOn(connection);
  struct Row {
    bool serverless;
    double seconds;
    const char* stored;
  } rows[] = {
      {false, -1, "0"},   {false, 0.1, "0.1"}, {false, NAN, "0"},    {false, 2.5, "2.5"},
      {true, 0.1, "0.2"}, {true, -1, "0.2"},   {true, 0.25, "0.25"}, {false, 0.0019, "0.001"},
  };
  for (const Row& row : rows) {
    // The flag is set anew for each row, before the buffer time, because all rows share one stream
    // and the floor depends on the connection's state when the time is set.
    classicCoreConnection(connection)->setServerless(row.serverless);
    run(stream, net::kSetBufferTime, {number(row.seconds)});
    EXPECT_EQ(shown(run(stream, net::kGetBufferTime)), row.stored) << row.seconds << " " << row.serverless;
  }
  run(stream, net::kSetBackBufferTime, {number(-4)});
  EXPECT_EQ(shown(run(stream, net::kGetBackBufferTime)), "0");
  run(stream, net::kSetMaxPauseBufferTime, {number(12.5)});
  EXPECT_EQ(shown(run(stream, net::kGetMaxPauseBufferTime)), "12.5");
  // The history length: what the back buffer spans, in seconds.
  net::NetStream* core = classicCoreStream(stream);
  classicCoreConnection(connection)->setServerless(false);
  // The history is examined with the server's capability and the stream's own in-buffer seek
  // setting both on. The first reading, before a frame is kept, is 0.
  classicCoreConnection(connection)->setServerCapabilities(net::NetStream::kCapabilityInBufferSeek);
  core->buffering().setInBufferSeek(true);
  EXPECT_EQ(shown(run(stream, net::kGetBackBufferLength)), "0");
  // The length is the distance between the oldest and newest kept timestamps: 2500 - 1000 = 1500
  // ms, read by the script as 1.5.
  for (uint32_t t : {1000u, 2500u}) {
    net::TCMessage frame(3);
    frame.setType(net::kMessageVideo);
    frame.setTimestamp(t);
    frame.setLength(3);
    frame.payload()[0] = 0x12;
    core->buffering().keepInBackBuffer(frame, false);
  }
  EXPECT_EQ(shown(run(stream, net::kGetBackBufferLength)), "1.5");
}

TEST_F(StreamNativesTest, AnObjectWhoseStreamIsGoneAnswersZeroOrNothing) {
  ScriptObject* connection = nullConnection();
  ScriptObject* stream = streamOn(connection);
  // Closing the connection deletes its streams; the object stays a stream
  // object without one.
  classicCoreConnection(connection)->close();
  ASSERT_EQ(classicCoreStream(stream), nullptr);
  EXPECT_EQ(stream->kind(), kNetStreamObjectKind);
  // The answers fall into two groups that do not follow from the names: kGetBufferTimeMax gives 0,
  // yet kGetBufferTime gives undefined. Each method gets an argument, so kSetBufferTime is also
  // tried with a value and no stream to take it.
  struct Row {
    int32_t method;
    const char* answer;
  } rows[] = {
      {net::kGetTime, "0"},
      {net::kGetCurrentFps, "0"},
      {net::kGetBytesLoaded, "0"},
      {net::kGetTotalFrames, "0"},
      {net::kGetVideoCodecID, "0"},
      {net::kGetBufferTimeMax, "0"},
      {net::kGetBackBufferLength, "0"},
      {net::kGetInBufferSeek, "false"},
      {net::kGetBufferTime, "undefined"},
      {net::kGetBufferLength, "undefined"},
      {net::kGetLiveDelay, "undefined"},
      {net::kGetFarID, "undefined"},
      {net::kGetNearNonce, "undefined"},
      {net::kSetBufferTime, "undefined"},
      {net::kClose, "undefined"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(shown(run(stream, row.method, {number(1)})), row.answer) << row.method;
  // The info object has every figure, each 0.
  ScriptObject* info = objectOfAtom(run(stream, net::kGetInfo));
  // Asserted because the loop below reads properties from the object. The loop follows
  // net::kStreamInfoNames, so a figure added there is checked here as well, but the count of 20
  // then has to change too.
  ASSERT_NE(info, nullptr);
  for (const char* figure : net::kStreamInfoNames) EXPECT_EQ(text(get(info, figure)), "0") << figure;
  EXPECT_EQ(net::kStreamInfoCount, 20);
}

TEST_F(StreamNativesTest, PlaybackRateStaysZeroUntilAMeterHas64Samples) {
  ScriptObject* stream = streamOn(nullConnection());
  net::NetStream* core = classicCoreStream(stream);
  // Reads the rate the way a script does, from a new info object each time. A missing object gives
  // -1, which fails both the comparison with 0 and the final one.
  auto playback = [&] {
    ScriptObject* info = objectOfAtom(run(stream, net::kGetInfo));
    return info ? get(info, "playbackBytesPerSecond").numberValue() : -1;
  };
  for (uint32_t i = 0; i < 64; ++i) {
    // The check comes before the sample is added, so it covers 0 to 63 samples. The 64th goes in
    // during the last turn, and the rate is then read once more after the loop.
    EXPECT_EQ(playback(), 0) << i << " samples";
    // The meter lock is held just while the sample is added. It is released at the end of each
    // turn, so playback() runs without it.
    platform::CriticalSectionScope meters(core->statistics().meterLock());
    core->statistics().meter(net::StreamStatistics::kMeterVideoPresented).addSample(1000, 100 * i, 0);
  }
  EXPECT_GT(playback(), 0);
}

TEST_F(StreamNativesTest, TheAccessorsAreInstalledOncePerPrototype) {
  ScriptObject* connection = nullConnection();
  ScriptObject* first = streamOn(connection);
  // Gives null for a name without an accessor record. The getter atom holds a tagged pointer,
  // which is untagged, read as gc::RCObject and then cast down to ScriptObject.
  auto getterOf = [&](const char* accessor) -> ScriptObject* {
    ScriptAccessorRecord* record = prototype->findAccessorRecord(name(accessor));
    return record ? static_cast<ScriptObject*>(static_cast<gc::RCObject*>(record->getter.untaggedPointer()))
                  : nullptr;
  };
  std::vector<ScriptObject*> getters;
  for (const net::StreamMethodRow& row : net::kStreamMethodRows)
    if (row.classicAccessor) getters.push_back(getterOf(row.classicAccessor));
  // Ten rows of the method table name a classic accessor. A row that gains or loses one changes
  // this number.
  EXPECT_EQ(getters.size(), 10u);
  for (ScriptObject* getter : getters) EXPECT_NE(getter, nullptr);
  // Constructs another stream on the same prototype. A repeated installation would replace the
  // getter objects, so the loop compares their addresses with those taken before.
  streamOn(connection);
  size_t i = 0;
  for (const net::StreamMethodRow& row : net::kStreamMethodRows)
    if (row.classicAccessor) {
      EXPECT_EQ(getterOf(row.classicAccessor), getters[i++]) << row.classicAccessor;
    }
  // A getter runs its method on the object it is read on.
  classicCoreStream(first)->buffering().setBufferTime(1500);
  // The getter is called by hand with the stream as thisValue, although it was found on the
  // prototype. 1500 ms must come back as 1.5, which shows that it reads the receiver.
  NativeCallInfo info;
  info.player = calls.get();
  info.thisValue = value(first);
  getterOf("bufferTime")->nativeFunction()(getterOf("bufferTime"), &info);
  EXPECT_EQ(text(info.result), "1.5");
  // The call record is a local of this test, so the test clears the result itself.
  ScriptAtom::setUndefined(info.result);
}

TEST_F(StreamNativesTest, SendGoesOnlyFromAPublishingStream) {
  ScriptObject* connection = nullConnection();
  classicCoreConnection(connection)->setServerless(false);
  ScriptObject* stream = streamOn(connection);
  net::NetStream* core = classicCoreStream(stream);
  core->setStreamId(1);
  // Takes one message off the channel and returns its type, or -1 when there is none. The pulled
  // message belongs to the caller, hence the delete. As each check empties what it finds, the next
  // one sees only later sends.
  auto sent = [&] {
    uint32_t id = 0, time = 0;
    net::TCMessage* message = net::NetMessageChannel::pull(core->channelForKind(2), 0, &id, &time);
    const int type = message ? message->type() : -1;
    delete message;
    return type;
  };
  core->setDirection(net::NetStream::kPlaying);
  run(stream, net::kSend, {string("onCue"), number(1)});
  EXPECT_EQ(sent(), -1) << "a stream playing from a server sends nothing";
  core->setDirection(net::NetStream::kPublishing);
  run(stream, net::kSend, {});
  EXPECT_EQ(sent(), -1) << "no handler name";
  run(stream, net::kSend, {string("onCue"), number(1)});
  EXPECT_EQ(sent(), net::kMessageDataAmf0);
}

TEST_F(StreamNativesTest, AStreamMovesOnlyBetweenServersThatAllowIt) {
  std::vector<ScriptObject*> connections;
  // The first two connections have the capability and the third does not, which gives one
  // permitted and one refused target for a stream that starts on the first.
  for (uint32_t capabilities : {0x20u, 0x20u, 0x0u}) {
    // This local hides the fixture's list of the same name. nullConnection() has already put the
    // object in that list, so it is still released.
    ScriptObject* made = nullConnection();
    classicCoreConnection(made)->setServerless(false);
    classicCoreConnection(made)->setServerCapabilities(capabilities);
    connections.push_back(made);
  }
  ScriptObject* stream = streamOn(connections[0]);
  net::NetStream* core = classicCoreStream(stream);
  core->setStreamId(4);
  // Returns the connection the stream has after the call. A refused move thus shows up as the old
  // connection, without an error to look for.
  auto attach = [&](ScriptObject* connection) {
    direct(netStreamNative, net::kAttach, ScriptAtom{}, {value(stream), value(connection)});
    return core->connection();
  };
  EXPECT_EQ(attach(connections[2]), classicCoreConnection(connections[0])) << "no capability 0x20";
  // A refused move leaves the stream id as it was, 4; a completed one resets it to 0 and takes the
  // stream out of the old connection's list and into the new one's.
  EXPECT_EQ(core->streamId(), 4u);
  EXPECT_EQ(attach(connections[1]), classicCoreConnection(connections[1]));
  EXPECT_EQ(core->streamId(), 0u) << "the new server gives its own id";
  EXPECT_FALSE(classicCoreConnection(connections[0])->hasStreams());
  EXPECT_TRUE(classicCoreConnection(connections[1])->hasStreams());
  // Now the stream's current connection is the serverless one. The target still has the
  // capability, so the refusal can come only from the side being left.
  classicCoreConnection(connections[1])->setServerless(true);
  EXPECT_EQ(attach(connections[0]), classicCoreConnection(connections[1]))
      << "a serverless connection keeps it";
}

TEST_F(StreamNativesTest, TheServerStreamIdsBufferLengthEvent) {
  const std::array<uint8_t, 10> expected = {0x00, 0x03, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x0B, 0xB8};
  EXPECT_EQ(net::NetStream::setBufferLengthEvent(1, 3000), expected);
  ScriptObject* stream = streamOn(nullConnection());
  // The id arrives as a call with the stream as an argument and the number after it. It has to
  // reach the stream and its outgoing queue alike, which is why both are checked.
  direct(netStreamNative, net::kStreamIdAssigned, ScriptAtom{}, {value(stream), number(7)});
  EXPECT_EQ(classicCoreStream(stream)->streamId(), 7u);
  EXPECT_EQ(classicCoreStream(stream)->outgoingQueue().targetStreamId(), 7u)
      << "and so does the outgoing queue";
  // The script's buffer time reaches the queue too (at least 500 ms).
  run(stream, net::kSetBufferTime, {number(0.3)});
  // 0.3 s is 300 ms, which the queue raises to 500. 2.5 s lies above that floor and arrives
  // unchanged as 2500.
  EXPECT_EQ(classicCoreStream(stream)->outgoingQueue().bufferTime(), 500u);
  run(stream, net::kSetBufferTime, {number(2.5)});
  EXPECT_EQ(classicCoreStream(stream)->outgoingQueue().bufferTime(), 2500u);
}

TEST_F(StreamNativesTest, ACloseInsideTheStreamsStatusHandlerWaitsForItsReturn) {
  ScriptObject* stream = streamOn(nullConnection());
  net::NetStream* core = classicCoreStream(stream);
  core->setDirection(net::NetStream::kPlaying);
  bool playingInside = false;
  // The hook runs inside the stream's status handler and notes the direction right after kClose.
  // Still playing there and idle after deliverStatus returns means that the close was put off, not
  // lost.
  onStatusHook = [&] {
    run(stream, net::kClose);
    playingInside = core->direction() == net::NetStream::kPlaying;
  };
  core->deliverStatus({.code = "NetStream.Play.Start", .level = "status"});
  EXPECT_EQ(events, (std::vector<std::string>{"NetStream.Play.Start status"}));
  EXPECT_TRUE(playingInside) << "the close only asked";
  EXPECT_EQ(core->direction(), net::NetStream::kIdle) << "and ran once the handler returned";
  EXPECT_FALSE(core->fields().resetRequested);
  // The hook refers to locals of this test and would issue another close, so it is removed before
  // the close outside a handler is tried.
  onStatusHook = nullptr;
  core->setDirection(net::NetStream::kPlaying);
  run(stream, net::kClose);
  EXPECT_EQ(core->direction(), net::NetStream::kIdle) << "outside a handler at once";
}

// The stream calls of a script (method 202): what the stream did with
// them, what went to the server, and the object's status events.
class StreamTransitionsTest : public StreamNativesTest {
 protected:
  // No server answers here, so the stream id is set by hand.
  ScriptObject* serverStream() {
    ScriptObject* connection = nullConnection();
    classicCoreConnection(connection)->setServerless(false);
    ScriptObject* stream = streamOn(connection);
    classicCoreStream(stream)->setStreamId(1);
    return stream;
  }
  // The call's answer.
  std::string command(ScriptObject* stream, const char* name, std::vector<ScriptAtom> parameters) {
    // The record of a kCall starts with the stream, the command name and the responder; the
    // parameters follow. Null in the third place means that no answer is wanted.
    std::vector<ScriptAtom> record{value(stream), string(name), nullAtom()};
    for (const ScriptAtom& parameter : parameters) record.push_back(parameter);
    return shown(direct(netStreamNative, net::kCall, ScriptAtom{}, record));
  }
  // The commands the stream sent, each as its values joined by spaces.
  std::vector<std::string> sent(ScriptObject* stream) {
    std::vector<std::string> lines;
    for (const auto& message : net::streamtest::drainSent(*classicCoreStream(stream)->channelForKind(2)))
      lines.push_back(message.text(" "));
    return lines;
  }
  ScriptObject* options(std::vector<std::pair<const char*, ScriptAtom>> properties) {
    ScriptObject* made = object();
    for (auto& [property, v] : properties) set(made, property, v);
    return made;
  }
  ScriptAtom nullAtom() {
    ScriptAtom atom;
    ScriptAtom::setNull(atom);
    return atom;
  }
  ScriptAtom boolean(bool b) {
    ScriptAtom atom;
    ScriptAtom::setBoolean(atom, b ? 1 : 0);
    return atom;
  }
};

TEST_F(StreamTransitionsTest, Play2TransitionsBecomePlayOrGoAsTheyAre) {
  // The script gives start and len in seconds and the command carries milliseconds: 2 and 5 become
  // 2000 and 5000. The transition's case does not matter, a reset without a name becomes "play
  // false", stop does so even with a name, and append adds a closing false. Swap stays a play2.
  struct Row {
    const char* transition;  // null: none
    bool withName;
    const char* sent;
  } rows[] = {
      {nullptr, true, "play 0 null clip 2000 5000"},
      {"reset", true, "play 0 null clip 2000 5000"},
      {"RESET", false, "play 0 null false"},
      {"stop", true, "play 0 null false"},
      {"append", true, "play 0 null clip 2000 5000 false"},
      {"resume", true, "play 0 null clip 2000 5000"},  // a fresh stream resets
      {"swap", true, "play2 0 null ? ?"},
  };
  for (const Row& row : rows) {
    // Each row gets a stream of its own, because an earlier play would change what a later
    // transition such as resume does.
    ScriptObject* stream = serverStream();
    std::vector<std::pair<const char*, ScriptAtom>> fields{{"start", number(2)}, {"len", number(5)}};
    if (row.withName) fields.emplace_back("streamName", string("clip"));
    if (row.transition) fields.emplace_back("transition", string(row.transition));
    command(stream, "play2", {value(options(fields))});
    EXPECT_EQ(sent(stream), std::vector<std::string>{row.sent}) << (row.transition ? row.transition : "none");
  }
}

TEST_F(StreamTransitionsTest, ASwitchAtTheStreamTimeFailsAndSendsNothing) {
  ScriptObject* stream = serverStream();
  net::NetStream* core = classicCoreStream(stream);
  // The switch asks for offset 4 while the stream stands at 4 s, which leaves no time ahead of it.
  // The stream raises the failure itself, before anything is queued.
  core->time().setSeconds(4);
  ScriptObject* switching =
      options({{"streamName", string("clip")}, {"transition", string("switch")}, {"offset", number(4)}});
  command(stream, "play2", {value(switching)});
  EXPECT_EQ(sent(stream), std::vector<std::string>{});
  EXPECT_EQ(events, std::vector<std::string>{"NetStream.Play.Failed error"});
  EXPECT_FALSE(core->transitionPending());
  // A negative offset is replaced by the stream time plus what is
  // buffered (at most 3 s), and the call goes on.
  set(switching, "offset", number(-1));
  command(stream, "play2", {value(switching)});
  // The replacement is written back into the script's own object. With nothing buffered it is the
  // stream time alone, 4 + 0 = 4, and this time the same number does not make the call fail.
  EXPECT_EQ(text(get(switching, "offset")), "4");
  EXPECT_EQ(sent(stream).size(), 1u);
  EXPECT_TRUE(core->transitionPending());
}

TEST_F(StreamTransitionsTest, PlayPreparesTheStreamAndGoesToTheServer) {
  ScriptObject* stream = serverStream();
  net::NetStream* core = classicCoreStream(stream);
  // Starts from publishing, so the test shows that play turns the stream to playing by itself.
  // Unlike play2, play passes its start through unconverted: 1500 stays 1500.
  core->setDirection(net::NetStream::kPublishing);
  command(stream, "play", {string("clip"), number(1500)});
  EXPECT_EQ(core->direction(), net::NetStream::kPlaying);
  EXPECT_TRUE(core->transitionPending());
  EXPECT_EQ(core->lastRequestedStart(), 1500);
  command(stream, "play", {boolean(false)});
  EXPECT_FALSE(core->transitionPending()) << "play false clears it";
  EXPECT_EQ(sent(stream), (std::vector<std::string>{"play 0 null clip 1500", "play 0 null false"}));
}

TEST_F(StreamTransitionsTest, OtherCallsGoToTheServerWithTheirResponders) {
  ScriptObject* stream = serverStream();
  ScriptObject* responder = object();
  made.push_back(responder);
  // A call with a responder gets a call id, here 1, and one without gets 0. The responder itself
  // does not travel: the message has null in its place.
  std::vector<ScriptAtom> record{value(stream), string("ask"), value(responder), number(5)};
  direct(netStreamNative, net::kCall, ScriptAtom{}, record);
  command(stream, "tell", {string("x")});
  EXPECT_EQ(sent(stream), (std::vector<std::string>{"ask 1 null 5", "tell 0 null x"}));
  net::NetConnection* connection = classicCoreStream(stream)->connection();
  // responders() points to the head of the connection's list, so one dereference gives the first
  // waiting entry and null there means an empty list.
  ASSERT_NE(*connection->responders(), nullptr);
  EXPECT_EQ((*connection->responders())->callId, 1);
  // A serverless stream sends nothing and keeps no responder waiting.
  ScriptObject* local = streamOn(nullConnection());
  // The record is reused with only the stream replaced, so the same responder is offered to a
  // serverless stream.
  record[0] = value(local);
  direct(netStreamNative, net::kCall, ScriptAtom{}, record);
  EXPECT_EQ(*classicCoreStream(local)->connection()->responders(), nullptr);
}

TEST_F(StreamTransitionsTest, ASecondDirectPublisherOfANameUnpublishesTheFirst) {
  ScriptObject* connection = nullConnection();
  classicCoreConnection(connection)->setServerless(false);
  std::vector<ScriptObject*> publishers;
  for (int i = 0; i < 2; ++i) {
    ScriptObject* stream = object();
    made.push_back(stream);
    // Built without streamOn, which passes no peer id. That is why the handlers are attached
    // separately below, with prefixes that tell the two streams apart in the shared event list.
    direct(netStreamNative, net::kConstruct, ScriptAtom{},
           {value(stream), value(connection), string("directConnections")});
    publishers.push_back(stream);
  }
  listen(publishers[0], "first");
  listen(publishers[1], "second");
  command(publishers[0], "publish", {string("live")});
  command(publishers[1], "publish", {string("live")});
  // The first stream is unpublished before the second one starts, so at no point do both hold the
  // name. The middle event goes to the first stream although the second made the call.
  EXPECT_EQ(events, (std::vector<std::string>{"first NetStream.Publish.Start status",
                                              "first NetStream.Unpublish.Success status",
                                              "second NetStream.Publish.Start status"}));
  EXPECT_EQ(classicCoreStream(publishers[0])->direction(), net::NetStream::kIdle);
  // The stream keeps the name with a leading slash: "live" is stored as "/live".
  EXPECT_EQ(classicCoreStream(publishers[1])->fields().streamNames[0], "/live");
}

TEST_F(StreamTransitionsTest, AGroupPublishNeedsAName) {
  FakeGroups groups;
  media.groupHooks = &groups;
  ScriptObject* connection = nullConnection();
  classicCoreConnection(connection)->setServerless(false);
  ScriptObject* stream = object();
  made.push_back(stream);
  direct(netStreamNative, net::kConstruct, ScriptAtom{},
         {value(stream), value(connection), string("G:0101")});
  listen(stream, "");
  // An empty string and a number are both refused with BadName and leave the stream able to
  // publish: the third call, with a proper name, starts normally.
  command(stream, "publish", {string("")});
  command(stream, "publish", {number(3)});
  command(stream, "publish", {string("cam")});
  EXPECT_EQ(events,
            (std::vector<std::string>{"NetStream.Publish.BadName error", "NetStream.Publish.BadName error",
                                      "NetStream.Publish.Start status"}));
  // The group side saw the good name alone, so the two refusals happened before its publish was
  // called.
  EXPECT_EQ(groups.published, std::vector<std::string>{"cam"});
  EXPECT_EQ(sent(stream), std::vector<std::string>{}) << "nothing goes to a server";
  media.groupHooks = nullptr;
}

}  // namespace
}  // namespace classic::test
