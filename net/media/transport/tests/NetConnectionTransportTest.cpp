// The transport and its channels over in-memory bytes: what a channel
// sends, drops and pulls (the connect handoff first), the routing of
// received messages by stream id and type with the pending list of unknown
// streams, the user control answers, the pacing of the send loop on a
// manual clock, the TLS statuses an attempt posts, and a close while the
// receive thread is blocked in a read.
#include "net/media/transport/NetConnectionTransport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <numeric>
#include <thread>

#include "base/tests/WaitFor.h"
#include "net/media/rtmp/tests/ChunkWire.h"
#include "net/media/transport/NetMessageChannel.h"
#include "net/media/transport/tests/TransportFakes.h"
#include "platform/sockets/NetworkDetector.h"
#include "platform/sockets/tests/TestAddresses.h"

namespace net {
namespace {

using namespace transporttest;
using chunktest::messageChunks;
using chunktest::payloadOf;

// A transport on a recording socket and a manual clock, its connection's
// channel on the writer as the connection puts it there.
struct TransportRig {
  // The record is shared with the RecordingSocket that moves into the transport, so a test can set
  // it up and read it from outside, even after the transport has been moved out of the rig.
  std::shared_ptr<SocketRecord> socket = std::make_shared<SocketRecord>();
  RecordingPaths paths;
  ManualClock clock;
  FakeConnection connection;
  // Declared last so that it is destroyed first: the transport holds pointers to the paths, the
  // clock and the connection above.
  std::unique_ptr<NetConnectionTransport> transport;

  // The order matters: the environment is filled before it is moved away, the transport must exist
  // before the channel can point to it, and the channel is told that its chunk stream was added
  // only once the writer has it.
  TransportRig() {
    TransportEnvironment environment;
    environment.clock = &ManualClock::read;
    environment.clockContext = &clock;
    environment.socket = std::make_unique<RecordingSocket>(socket);
    environment.tunnel = &paths;
    environment.proxies = &paths;
    transport = std::make_unique<NetConnectionTransport>(&connection, std::move(environment));
    connection.channel.setTransport(transport.get());
    transport->writer().addStream(connection.channel.chunkStream(), 10, 2);
    connection.channel.chunkStreamAdded();
  }

  // The connection owns the stream through a unique_ptr, so the returned reference stays valid
  // when the vector grows. Each of its channels needs the transport before it can be used.
  FakeStream& addStream(uint32_t id) {
    connection.streams.push_back(std::make_unique<FakeStream>(&connection, id));
    FakeStream& stream = *connection.streams.back();
    for (NetMessageChannel& channel : stream.channels) channel.setTransport(transport.get());
    return stream;
  }
  // Hands the bytes to the transport on the test's own thread, with no socket read or receive
  // thread between, so a check can follow at once. Tests that feed messages feed the server's
  // handshake first, because an RTMP connection begins with it.
  void receive(const Bytes& bytes) { transport->receiveBytes(bytes.data(), int32_t(bytes.size())); }
  void serverHandshake() { receive(chunktest::serverHandshake()); }
};

// The caller gets a raw pointer; the tests pass it on to a channel, a handoff or the connect
// commands and don't delete it. The type also seeds the payload, and tests that must tell two
// messages apart give them different lengths.
TCMessage* message(uint8_t type, uint32_t streamId, uint32_t length = 4) {
  auto* made = new TCMessage(int32_t(length));
  made->setType(type);
  made->setStreamId(streamId);
  Bytes payload = payloadOf(length, type);
  made->appendPayload(payload.data(), int32_t(length));
  return made;
}

// Pulls through the static callback, with the channel as its context pointer. The stream id and
// timestamp it gives back are dropped, and the caller owns the message, or gets null when nothing
// may go.
TCMessage* pull(NetMessageChannel& channel) {
  uint32_t streamId = 0;
  uint32_t timestamp = 0;
  return NetMessageChannel::pull(&channel, 2, &streamId, &timestamp);
}

#ifdef NDEBUG
// With NDEBUG a wrong order is expected to pass, so the test compares each refusal with
// !kRanksChecked instead of a plain false.
constexpr bool kRanksChecked = false;
#else
constexpr bool kRanksChecked = true;
#endif

// With a channel held, the handoff's higher rank may follow, and so may the same channel again. A
// second channel of equal rank and the lower stream list are refused. The second argument tells
// which section is meant, so &hold merely serves as an address that is not the held section's.
TEST(MediaLockRankTest, LocksNestOnlyUpwardsAndReenterFreely) {
  RankedSection streams(kRankStreamList);
  RankedSection channel(kRankChannel);
  RankedSection otherChannel(kRankChannel);
  {
    RankedScope hold(channel);
    EXPECT_TRUE(mayEnterRank(kRankHandoff, &hold));
    EXPECT_TRUE(mayEnterRank(kRankChannel, &channel));  // a re-entry
    EXPECT_EQ(mayEnterRank(kRankChannel, &otherChannel), !kRanksChecked);
    EXPECT_EQ(mayEnterRank(kRankStreamList, &streams), !kRanksChecked);
    // A real second entry on the same thread, which would block here if the section could not be
    // re-entered.
    RankedScope again(channel);
  }
  // The block above has released the channel, so the stream list can now be taken first and the
  // channel after it, in rising order.
  RankedScope first(streams);
  RankedScope second(channel);
  EXPECT_TRUE(mayEnterRank(kRankTransport, &first));
}

TEST(NetMessageChannelTest, SendDropsFlaggedMediaAndMediaOnStreamZeroAndAlwaysWakes) {
  struct Case {
    uint8_t type;
    uint32_t streamId;
    bool queued;
  } cases[] = {
      {kMessageVideo, 0, false},        {kMessageAudio, 0, false},      {kMessageAudioFlagged, 5, false},
      {kMessageVideoFlagged, 5, false}, {kMessageCommandAmf0, 0, true}, {kMessageDataAmf0, 0, true},
      {kMessageVideo, 5, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.type));
    TransportRig rig;
    // Clears a wake left over from the setup, so that the next consumeWake reports only the one
    // send raised.
    rig.transport->consumeWake();
    rig.connection.channel.send(message(c.type, c.streamId));
    EXPECT_TRUE(rig.transport->consumeWake());
    std::unique_ptr<TCMessage> pulled(pull(rig.connection.channel));
    EXPECT_EQ(pulled != nullptr, c.queued);
  }
  TransportRig rig;
  rig.transport->consumeWake();
  // A null message leaves nothing to queue but still wakes the send loop, just as a dropped one
  // does.
  rig.connection.channel.send(nullptr);
  EXPECT_TRUE(rig.transport->consumeWake());
}

// The 7-byte message is queued before the 30-byte connect command is handed off, yet the command
// comes out first. The lengths are what tells the two apart.
TEST(NetMessageChannelTest, PullSendsTheConnectCommandFirstAndNothingElseUntilItIsAnswered) {
  TransportRig rig;
  NetMessageChannel& channel = rig.connection.channel;
  channel.send(message(kMessageCommandAmf0, 0, 7));
  rig.connection.handoff = message(kMessageCommandAmf0, 0, 30);
  std::unique_ptr<TCMessage> first(pull(channel));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->length(), 30u);
  EXPECT_EQ(pull(channel), nullptr);  // taken and unanswered
  // A taken handoff leaves a marker that differs from null: the marker holds the queue back, while
  // null means no connect command is outstanding and lets the 7-byte message go.
  EXPECT_EQ(rig.connection.takeConnectHandoff(), kConnectHandoffTaken);
  rig.connection.setConnectHandoff(nullptr);  // the answer came
  std::unique_ptr<TCMessage> second(pull(channel));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->length(), 7u);
}

// Asking for an AMF0 type also takes its AMF3 twin, but asking for AMF3 does not take AMF0, and a
// command never answers a request for data. A request of -1 takes whatever type is there.
TEST(NetMessageChannelTest, TakeIncomingMatchesTheAmf3TwinOnlyOneWay) {
  struct Case {
    uint8_t delivered;
    int32_t asked;
    bool taken;
  } cases[] = {
      {kMessageDataAmf3, kMessageDataAmf0, true},
      {kMessageSharedObjectAmf3, kMessageSharedObjectAmf0, true},
      {kMessageCommandAmf3, kMessageCommandAmf0, true},
      {kMessageDataAmf0, kMessageDataAmf3, false},
      {kMessageCommandAmf0, kMessageDataAmf0, false},
      {kMessageVideo, -1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.delivered));
    TransportRig rig;
    rig.connection.channel.deliver(message(c.delivered, 0));
    std::unique_ptr<TCMessage> taken(rig.connection.channel.takeIncoming(c.asked));
    EXPECT_EQ(taken != nullptr, c.taken);
  }
}

TEST(NetConnectionTransportTest, ReceivedMessagesAreRoutedByStreamIdAndType) {
  TransportRig rig;
  rig.serverHandshake();
  rig.receive(messageChunks(3, kMessageCommandAmf0, payloadOf(40, 1), 128));
  rig.receive(messageChunks(3, kMessageDataAmf0, payloadOf(40, 2), 128));
  std::unique_ptr<TCMessage> command(rig.connection.channel.takeIncoming(kMessageCommandAmf0));
  ASSERT_TRUE(command);
  EXPECT_EQ(command->length(), 40u);
  // Data on stream 0 has no consumer and is dropped on arrival.
  EXPECT_EQ(rig.connection.channel.takeIncoming(-1), nullptr);

  // Stream 3 is not known yet: its video waits, its audio is lost.
  rig.receive(messageChunks(4, kMessageVideo, payloadOf(300, 3), 128, 10, 3));
  // Only payload is counted: the video came in three chunks of at most 128 bytes, but their
  // headers add nothing to the 300.
  EXPECT_EQ(rig.transport->pendingBytes(), 300);
  rig.receive(messageChunks(5, kMessageAudio, payloadOf(100, 4), 128, 10, 3));
  EXPECT_EQ(rig.transport->pendingBytes(), 300);
  FakeStream& stream = rig.addStream(3);
  // Once the stream exists and its channel is retargeted to id 3, the held video has left the
  // pending list and waits in this channel.
  stream.channels[1].retarget(3);
  EXPECT_EQ(rig.transport->pendingBytes(), 0);
  std::unique_ptr<TCMessage> held(stream.channels[1].takeIncoming(kMessageVideo));
  ASSERT_TRUE(held);
  EXPECT_EQ(held->length(), 300u);

  rig.receive(messageChunks(5, kMessageAudio, payloadOf(100, 5), 128, 20, 3));
  rig.receive(messageChunks(4, kMessageVideo, payloadOf(200, 6), 128, 20, 3));
  rig.receive(messageChunks(6, kMessageDataAmf3, payloadOf(20, 7), 128, 20, 3));
  rig.receive(messageChunks(6, kMessageCommandAmf0, payloadOf(20, 8), 128, 20, 3));
  // With a buffer time set, the next video takes the buffer route, which is why the last entry
  // below is "buffer 9" and not a second "video 9".
  stream.bufferTime = true;
  rig.receive(messageChunks(4, kMessageVideo, payloadOf(200, 9), 128, 30, 3));
  // Four routes for five messages: the command is not routed to a consumer but waits in channel 2
  // until someone takes it.
  EXPECT_EQ(stream.routes, (std::vector<std::string>{"audio 8", "video 9", "data 15", "buffer 9"}));
  // Each routed message is marked with its place in the order they came,
  // so the command that followed the data is not one to take before it.
  const uint64_t dataMark = stream.received[2]->arrival;
  // The second argument limits the take to messages that arrived before that mark. The command
  // came after the data, so this gives null and leaves it queued for the unlimited take that
  // follows.
  EXPECT_EQ(stream.channels[2].takeIncoming(kMessageCommandAmf0, dataMark), nullptr);
  std::unique_ptr<TCMessage> streamCommand(stream.channels[2].takeIncoming(kMessageCommandAmf0));
  ASSERT_TRUE(streamCommand);
  // Arrival numbers run across the stream ids: the command on stream 0 was the first message and
  // got 1, and the later ones are compared only by order.
  EXPECT_EQ(command->arrival, 1u);
  EXPECT_LT(held->arrival, stream.received[0]->arrival);
  EXPECT_LT(dataMark, streamCommand->arrival);
  EXPECT_LT(streamCommand->arrival, stream.received[3]->arrival);
  // The sum is 540. It includes the 20-byte command, though that was not routed, and leaves out
  // the 300-byte video that arrived before the stream was known.
  EXPECT_EQ(stream.countedBytes, 100u + 200 + 20 + 20 + 200);
  const auto statistics = rig.transport->statistics();
  // The statistics count on arrival, whatever happens to the message later: two audio messages,
  // one lost and one routed, and three videos, one held, one routed and one buffered.
  EXPECT_EQ(statistics.messages[0][0][1], 2u);  // received audio, the lost one counted too
  EXPECT_EQ(statistics.messages[0][0][2], 3u);  // received video
}

TEST(NetConnectionTransportTest, PendingMessagesStayWithinTheirBoundOldestDropped) {
  TransportRig rig;
  rig.serverHandshake();
  // The reader must learn the new chunk size before the videos come, since they are cut into
  // 4096-byte chunks and RTMP starts at 128.
  rig.receive(chunktest::controlMessage(kMessageSetChunkSize, 4096));
  const uint32_t size = 64 * 1024;
  // Eight messages more than the limit holds, each with its index as timestamp. Dropping the
  // oldest therefore removes 0 to 7 and leaves 8 at the front.
  const int count = int(NetConnectionTransport::kPendingBytesLimit / size) + 8;
  for (int i = 0; i < count; ++i)
    rig.receive(messageChunks(4, kMessageVideo, payloadOf(size, 1), 4096, i, 9));
  EXPECT_LE(rig.transport->pendingBytes(), NetConnectionTransport::kPendingBytesLimit);
  std::unique_ptr<TCMessage> oldest(rig.transport->takePendingForStream(9));
  ASSERT_TRUE(oldest);
  EXPECT_EQ(oldest->timestamp(), 8u);  // the first eight went
}

// The user control messages the server sends, as chunk bytes.
Bytes userControl(uint16_t eventType, uint32_t streamId, const uint32_t* value = nullptr) {
  // Two bytes of event type, then four of stream id and, if given, four of value, all big-endian.
  // Event 43 for stream 3 with value 4321 becomes 00 2B 00 00 00 03 00 00 10 E1. A ping request
  // carries its timestamp in the stream id's place.
  Bytes payload{uint8_t(eventType >> 8), uint8_t(eventType)};
  chunktest::put32(payload, streamId);
  if (value) chunktest::put32(payload, *value);
  return messageChunks(2, kMessageUserControl, payload, 128);
}

TEST(NetConnectionTransportTest, UserControlEventsAreAnsweredOrHandedToTheirStream) {
  TransportRig rig;
  FakeStream& stream = rig.addStream(3);
  rig.serverHandshake();
  const uint32_t value = 4321;
  rig.receive(userControl(3, 3, &value));  // set buffer length: the client's own message, ignored
  rig.receive(userControl(0, 3));
  rig.receive(userControl(43, 3, &value));
  rig.receive(userControl(44, 3, &value));  // only for a connection that survives transport loss
  rig.receive(userControl(33, 3));
  // The same event 44 is sent before and after this switch; only the second reaches the stream, so
  // it appears once in the expected list.
  rig.connection.survives = true;
  rig.receive(userControl(44, 3, &value));
  rig.receive(userControl(1, 7));  // no such stream
  EXPECT_EQ(stream.events, (std::vector<std::string>{"0", "43 4321", "44 4321"}));

  // A ping request with timestamp T is answered 00 07 T.
  rig.receive(userControl(6, 0x0A0B0C0D));
  // Sending is paced by elapsed time, so without this step the pass would have no allowance and
  // the answer would stay queued.
  rig.clock.now += 100;
  rig.transport->sendPass();
  Bytes sent = rig.socket->sentSoFar();
  chunktest::ByteSource source{sent};
  chunktest::EventLog log;
  TCChunkReader reader(&chunktest::ByteSource::read, &source, &chunktest::EventLog::record, &log);
  int32_t more = 0;
  // The messages themselves are thrown away. Reading to the end is what fills the log, because the
  // reader reports user control messages as events.
  while (std::unique_ptr<TCMessage> other{reader.readMessage(&more)}) {
  }
  ASSERT_FALSE(reader.error());
  std::vector<Bytes> answers;
  // The pass may send other control messages too, so only user control payloads are compared;
  // exactly one must be there.
  for (const auto& event : log.events)
    if (event.code == kChunkEventUserControl) answers.push_back(event.payload);
  EXPECT_EQ(answers, (std::vector<Bytes>{{0, 7, 0x0A, 0x0B, 0x0C, 0x0D}}));
}

TEST(NetConnectionTransportTest, SendPassesArePacedByTheWindowPerSecond) {
  TransportRig rig;
  rig.serverHandshake();
  // Queues 200,000 payload bytes, well over the 55,000 the three steps allow together, so it is
  // the pacing that ends each pass and not an empty queue.
  for (int i = 0; i < 200; ++i)
    sendConnectionMessage(rig.connection.channel, kMessageDataAmf0, payloadOf(1000, uint8_t(i)).data(), 1000,
                          uint32_t(i));
  // At the default 250,000 bytes a second: 100 ms allow 25,000 bytes
  // (above the carried 12,500), the 20 ms after them 5,000 (the carried
  // allowance being used up), 100 ms more 25,000 again.
  struct Step {
    uint32_t after;
    int64_t budget;
  } steps[] = {{100, 25000}, {20, 5000}, {100, 25000}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.after);
    // Cleared so that each step measures its own pass. The transport is never opened here, so no
    // other thread touches the record and it can be read directly.
    rig.socket->sendSizes.clear();
    rig.clock.now += step.after;
    EXPECT_EQ(rig.transport->sendPass(), int32_t(NetConnectionTransport::kBurstMilliseconds));
    const auto& sizes = rig.socket->sendSizes;
    const int64_t total = std::accumulate(sizes.begin(), sizes.end(), int64_t(0));
    EXPECT_GE(total, step.budget - 64);
    EXPECT_LE(total, step.budget + 160);  // the chunk that crossed the budget
    for (int32_t size : sizes) EXPECT_LE(size, NetConnectionTransport::kSocketSendCapacity);
    // At least as many sends as the budget divided by the capacity, so the bytes went out in
    // several pieces and not in one large write.
    EXPECT_GT(sizes.size(), size_t(step.budget / NetConnectionTransport::kSocketSendCapacity) - 1);
  }
  // No time passed: nothing goes, and the loop looks again in 50 ms.
  rig.socket->sendSizes.clear();
  EXPECT_EQ(rig.transport->sendPass(), int32_t(NetConnectionTransport::kBurstMilliseconds));
  EXPECT_TRUE(rig.socket->sendSizes.empty());
}

TEST(NetConnectionTransportTest, TlsAttemptsPostTheStatusTextOfTheirFailure) {
  struct Case {
    int32_t status;
    const char* posted;  // null: nothing
  } cases[] = {
      {kTlsCertificateExpired, "NetConnection.Connect.CertificateExpired"},
      {kTlsCertificateInvalid, "NetConnection.Connect.CertificateInvalid"},
      {kTlsPrincipalMismatch, "NetConnection.Connect.CertificatePrincipalMismatch"},
      {kTlsCertificateRevoked, "NetConnection.Connect.CertificateRevoked"},
      {kTlsUntrustedSigner, "NetConnection.Connect.CertificateUntrustedSigner"},
      {kTlsHandshakeFailed, "NetConnection.Connect.SSLHandshakeFailed"},
      {kTlsNoConnection, nullptr},
      {kTlsSuccess, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    TransportRig rig;
    rig.socket->secureStatus = c.status;
    TransportOptions options;
    options.proxyType = 2;  // CONNECT allowed: a TLS socket first
    // Port -1 asks for the scheme's default, which for this kind is 443, as the recorded attempt
    // shows.
    ASSERT_TRUE(rig.transport->open("example.test", -1, NetConnectionTransport::kKindRtmps, options));
    // Only a successful attempt leaves a receive thread blocked in a read. It has to be closed and
    // released here, or the wait below would run out; a failed attempt stops its threads by
    // itself.
    if (c.status == kTlsSuccess) {
      ASSERT_TRUE(base::test::waitUntil([&] { return rig.transport->receiveThreadRunning(); }));
      EXPECT_TRUE(rig.transport->secure());
      EXPECT_STREQ(rig.transport->protocolName(), "rtmp");
      rig.transport->close(1);
      rig.socket->releaseReceive();
    }
    ASSERT_TRUE(base::test::waitUntil([&] { return rig.transport->threadsStopped(); }));
    // Only the first attempt is checked, since a failed one may be followed by others.
    EXPECT_EQ(rig.socket->attemptsSoFar().front(), "tls example.test:443");
    std::vector<std::string> expected;
    if (c.posted) expected.push_back(c.posted);
    // Read directly, without the locked copy, because both threads have stopped by now.
    EXPECT_EQ(rig.connection.posted, expected);
  }
}

TEST(NetConnectionTransportTest, ClosedTransportStaysOnTheClosingListUntilItsReadReturns) {
  TransportRig rig;
  rig.socket->connectSucceeds = true;
  rig.transport->setConnectCommands(nullptr, message(kMessageCommandAmf0, 0, 20));
  ASSERT_TRUE(rig.transport->open("127.0.0.1", 1936, NetConnectionTransport::kKindRtmp, {}));
  ASSERT_TRUE(base::test::waitUntil([&] { return rig.transport->receiveThreadRunning(); }));
  EXPECT_EQ(rig.connection.handoffsStoredSoFar(), 1);
  EXPECT_EQ(rig.socket->attemptsSoFar(), (std::vector<std::string>{"tcp 127.0.0.1:1936"}));

  // Declared after the rig, so the list and a transport it still held would go before the
  // connection that transport points to.
  ClosingTransportList closing;
  closing.closeAndKeepTransport(std::move(rig.transport));
  // Over about 100 ms the list is asked five times without waiting. The receive thread still sits
  // in its read, so the transport must stay; destroying it would pull it from under that thread.
  for (int i = 0; i < 5; ++i) {
    closing.reapClosingTransports(false);
    EXPECT_EQ(closing.size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The read must be released before the waiting reap, which needs the receive thread to finish
  // before it can drop the transport.
  rig.socket->releaseReceive();
  closing.reapClosingTransports(true);
  EXPECT_EQ(closing.size(), 0u);
}

// The detector's base class takes a listener by reference; this one lets it be built and ignores
// the changes.
struct QuietListener : NetworkChangeListener {
  void onNetworkAddressChange() override {}
};

// A detector with a fixed answer that records what it was asked.
class FakeDetector : public NetworkDetector {
 public:
  FakeDetector(NetworkChangeListener& listener, bool answer) : NetworkDetector(listener), m_answer(answer) {}
  bool isLocalAddress(const PlatformSocketAddress* address) override {
    ++asked;
    askedWithNone = address == nullptr;
    // Copied, so the test can compare it after the call without relying on the caller's pointer. A
    // null address is noted separately, which tells "asked without an address" from "not asked".
    if (address) askedAddress = *address;
    return m_answer;
  }
  int start() override { return 0; }

  int asked = 0;
  bool askedWithNone = false;
  PlatformSocketAddress askedAddress;

 private:
  bool m_answer;
};

// A tunnel that opens and whose reads wait until it is stopped or closed.
class WaitingTunnel : public TunnelPath {
 public:
  bool open(const char*, int32_t, bool) override { return true; }
  int32_t send(const uint8_t*, int32_t length) override { return length; }
  // Blocks as an idle connection would. The predicate is tested under the mutex before waiting, so
  // a stop that came earlier is not missed, and as the flag is never reset, later reads return -1
  // at once.
  int32_t receive(uint8_t*, int32_t) override {
    std::unique_lock<std::mutex> hold(m_mutex);
    m_changed.wait(hold, [this] { return m_ended; });
    return -1;
  }
  bool sendIdle() override { return true; }
  void stop() override { end(); }
  void close() override { end(); }

 private:
  // Both stop and close come here, in either order and more than once; setting the flag again
  // changes nothing.
  void end() {
    std::lock_guard<std::mutex> hold(m_mutex);
    m_ended = true;
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_ended = false;
};

TEST(NetConnectionTransportTest, NetworkChangeKeepsOrClosesByTheLocalAddress) {
  struct Case {
    const char* name;
    int family;  // 0: no local address
    const char* local;
    bool detectorAnswer;
    bool askedDetector;
    bool stillOpen;
  } cases[] = {
      {"loopback", AF_INET, "127.0.0.1", false, false, true},
      {"IPv4 link-local", AF_INET, "169.254.7.1", false, false, true},
      {"IPv6 loopback", AF_INET6, "::1", false, false, true},
      {"IPv6 link-local", AF_INET6, "fe80::5", false, false, true},
      {"an address still the device's", AF_INET, "192.0.2.7", true, true, true},
      {"an address gone", AF_INET, "192.0.2.7", false, true, false},
      {"127.0.0.2 is not loopback", AF_INET, "127.0.0.2", false, true, false},
      {"no local address", 0, nullptr, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TransportRig rig;
    rig.socket->connectSucceeds = true;
    if (c.family) {
      rig.socket->hasLocal = true;
      rig.socket->local = test::addressRecord(c.family, c.local, 50000);
    }
    rig.transport->setConnectCommands(nullptr, message(kMessageCommandAmf0, 0, 20));
    ASSERT_TRUE(rig.transport->open("127.0.0.1", 1936, NetConnectionTransport::kKindRtmp, {}));
    ASSERT_TRUE(base::test::waitUntil([&] { return rig.transport->receiveThreadRunning(); }));
    QuietListener listener;
    FakeDetector detector(listener, c.detectorAnswer);
    rig.transport->onNetworkChange(detector);
    // The status is posted once in each case, whether the transport stays open or not.
    EXPECT_EQ(rig.connection.postedSoFar(), std::vector<std::string>{"NetConnection.Connect.NetworkChange"});
    EXPECT_EQ(detector.asked, c.askedDetector ? 1 : 0);
    if (c.askedDetector) {
      EXPECT_EQ(detector.askedWithNone, c.family == 0);
      if (c.family) {
        EXPECT_TRUE(PlatformSocketAddress::equals(detector.askedAddress, rig.socket->local));
      }
    }
    EXPECT_EQ(rig.transport->isTransportOpen(), c.stillOpen);
    EXPECT_EQ(rig.transport->closedReason(), c.stillOpen ? 0 : 1);
    // Ends the cases that stayed open; those the network change closed are simply closed a second
    // time. The read is then released so that both threads can stop before the rig goes.
    rig.transport->close(1);
    rig.socket->releaseReceive();
    ASSERT_TRUE(base::test::waitUntil([&] { return rig.transport->threadsStopped(); }));
  }
}

TEST(NetConnectionTransportTest, NetworkChangeOfATunnelledOrClosedTransportOnlyReportsIt) {
  QuietListener listener;
  // The answer is false, which closes a direct connection on an ordinary address. Staying open
  // below therefore shows that a tunnel is not judged by its local address.
  FakeDetector detector(listener, false);
  {
    // Declared before the transport, which keeps only a pointer to it and so must be destroyed
    // first.
    WaitingTunnel tunnel;
    FakeConnection connection;
    TransportEnvironment environment;
    environment.tunnel = &tunnel;
    NetConnectionTransport transport(&connection, std::move(environment));
    connection.channel.setTransport(&transport);
    transport.setConnectCommands(nullptr, message(kMessageCommandAmf0, 0, 20));
    ASSERT_TRUE(transport.open("127.0.0.1", 80, NetConnectionTransport::kKindRtmpt, {}));
    ASSERT_TRUE(base::test::waitUntil([&] { return transport.receiveThreadRunning(); }));
    ASSERT_EQ(transport.pathKind(), NetConnectionTransport::kPathHttpTunnel);
    transport.onNetworkChange(detector);
    EXPECT_TRUE(transport.isTransportOpen());
    EXPECT_EQ(connection.postedSoFar(), std::vector<std::string>{"NetConnection.Connect.NetworkChange"});
    transport.close(1);
    // No read has to be released by hand here: ending the tunnel wakes its waiting receive.
    ASSERT_TRUE(base::test::waitUntil([&] { return transport.threadsStopped(); }));
  }
  TransportRig rig;  // refused: closed by its connect job
  ASSERT_TRUE(rig.transport->open("127.0.0.1", 1936, NetConnectionTransport::kKindRtmp, {}));
  ASSERT_TRUE(base::test::waitUntil([&] { return rig.transport->threadsStopped(); }));
  rig.transport->onNetworkChange(detector);
  EXPECT_EQ(rig.connection.postedSoFar(), std::vector<std::string>{"NetConnection.Connect.NetworkChange"});
  // The reason is the one the failed connect job left; the network change neither reopens the
  // transport nor asks the detector, whose count covers both halves of the test.
  EXPECT_EQ(rig.transport->closedReason(), 1);
  EXPECT_EQ(detector.asked, 0);
}

}  // namespace
}  // namespace net
