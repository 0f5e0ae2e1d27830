// A publishing stream on a connection that never opens: where one message
// goes (the kind's channel, the outgoing queue, or copies to the
// subscribers of a stream published directly to peers), the stream-level
// messages (status command, sample access, stream begin, transmit
// requests), and a peer's "play" and its stop on the publisher's side.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/tests/ExternalTool.h"
#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/rtmp/tests/NginxRtmpServer.h"
#include "net/media/stream/NetStream.h"
#include "net/media/stream/tests/StreamChannelDrain.h"
#include "net/media/stream/tests/StreamFilePlayRig.h"
#include "net/media/stream/tests/StreamServerSession.h"

namespace net::publishingtest {

using namespace connectiontest;
using streamtest::drainSent;
using streamtest::SentMessage;

// Builds a two-byte message whose first byte doubles as the mark the tests look for. In a video
// payload the high four bits are the frame type, so 0x12 is a key frame and 0x22 an inter frame.
// The message is returned by raw pointer, and the tests hand it straight to sendMediaMessage
// without deleting it.
TCMessage* media(uint8_t type, uint8_t firstByte, uint32_t timestamp = 40) {
  auto* message = new TCMessage(2);
  const uint8_t bytes[2] = {firstByte, 0};
  message->setType(type);
  message->setTimestamp(timestamp);
  message->setStreamId(7);
  message->appendPayload(bytes, 2);
  return message;
}

// The first byte of each message a stream's channel of the kind holds.
std::vector<int> firstBytes(NetStream& stream, int kind) {
  std::vector<int> out;
  // Draining empties the channel, so a second call reports just what was sent since the first. An
  // empty payload shows up as -1 rather than vanishing from the list.
  for (const SentMessage& sent : drainSent(*stream.channelForKind(kind)))
    out.push_back(sent.bytes.empty() ? -1 : sent.bytes[0]);
  return out;
}

// Drains the data channel and turns each message into one line of type, colon and values, so a
// whole exchange compares as a list of strings. Type 20 is an AMF0 command, 18 AMF0 data and 4
// user control, which is why a stream begin reads as "4:".
std::vector<std::string> commands(NetStream& stream) {
  std::vector<std::string> out;
  for (const SentMessage& sent : drainSent(*stream.channelForKind(kMediaData))) {
    std::string line = std::to_string(sent.type) + ":" + sent.text(",");
    // A status command has four values: "onStatus", the number 0, null and the info object. Sample
    // access has three and a transmit request five, so they skip this step. A status without a
    // description gets no parentheses.
    if (sent.values.size() == 4) {
      if (const Value* description = sent.values[3].property("description"))
        line += " (" + description->text + ")";
    }
    out.push_back(line);
  }
  return out;
}

// The script peer of a stream: its list of peer streams, the connection's
// list of unconnected ones it joins and leaves, its "onPeerConnect" answer
// and the status it hears.
struct PeerObject : StreamScriptPeer {
  NetStream* stream = nullptr;
  // 0 asks for AMF0 and 3 for AMF3.
  int32_t encoding = 0;
  std::vector<StreamScriptPeer*> peers;
  // Points at the list in the Rig that the peers share, and is set by Rig::add. The join and leave
  // methods use it without a null check, so a PeerObject made outside a Rig must not reach them.
  std::vector<StreamScriptPeer*>* unconnected = nullptr;
  // Counts as acceptance when left at kNoHandler: the tests that never set it still expect the
  // subscriber to be attached.
  PeerConnectAnswer answer = PeerConnectAnswer::kNoHandler;
  std::vector<std::string> heard;
  int32_t asked = 0;
  StreamScriptPeer* refused = nullptr;  // the one subscriber it answers false

  int32_t objectEncoding() override { return encoding; }
  // Flattens the event into a string of its own, "code level (description)", so the tests can
  // compare it after the event is gone. The parentheses are written even when the description is
  // empty.
  void deliverStatus(const StatusEvent& event) override {
    heard.push_back(std::string(event.code) + " " + std::string(event.level) + " (" +
                    std::string(event.description) + ")");
  }
  std::unique_ptr<CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                              int32_t maxValues) override {
    return std::make_unique<Values>(Reader(data, length).readAll(maxValues));
  }
  // Counts the question before deciding, so a refusal is counted too. The comparison is by script
  // peer pointer, which lets one publisher turn down one subscriber and give the rest its usual
  // answer.
  PeerConnectAnswer askPeerConnect(NetStream& subscriber) override {
    ++asked;
    return subscriber.scriptPeer() == refused ? PeerConnectAnswer::kFalse : answer;
  }
  int32_t peerStreamCount() override { return int32_t(peers.size()); }
  StreamScriptPeer* peerStreamAt(int32_t index) override { return peers[size_t(index)]; }
  // Later entries move down by one, so a caller that removes while walking forward has to look at
  // the same index again.
  void removePeerStreamAt(int32_t index) override { peers.erase(peers.begin() + index); }
  // Appends at the end. A peer that was attached and let go therefore comes back behind those that
  // kept waiting, an order the unpublish test checks.
  void joinUnconnectedPeerStreams() override { unconnected->push_back(this); }
  NetStream* nativeStream() override { return stream; }
  void appendPeerStream(StreamScriptPeer* subscriber) override { peers.push_back(subscriber); }
  // Leaving a list the peer is not on does nothing, so a peer may be attached without having been
  // entered as unconnected.
  void leaveUnconnectedPeerStreams() override {
    auto found = std::find(unconnected->begin(), unconnected->end(), this);
    if (found != unconnected->end()) unconnected->erase(found);
  }
};

// A peer flow whose readiness the test switches by hand through takes. The ratio and the round
// trip are fixed numbers that no test here compares.
struct Flow : StreamPeerFlow {
  bool takes = true;
  bool canTakeData() override { return takes; }
  double deliveryRatio() override { return 0.75; }
  uint32_t smoothedRoundTrip() override { return 42; }
};

// Streams with script peers on one connection that never opens.
struct Rig {
  // Declared before the connection, which is constructed from it and so must be destroyed first.
  ClosingTransportList closing;
  NetConnection connection{closing};
  std::vector<StreamScriptPeer*> unconnected;
  // Held by pointer so that the references add() returns stay valid when the vector grows.
  std::vector<std::unique_ptr<PeerObject>> peers;
  std::vector<std::unique_ptr<NetStream>> streams;

  // Creates a peer and its stream and ties them together both ways: the stream gets the peer at
  // creation, and the peer learns its stream right after. The list pointer is set before the
  // stream exists, so the peer is ready if the stream calls it.
  PeerObject& add(uint32_t id) {
    peers.push_back(std::make_unique<PeerObject>());
    PeerObject& peer = *peers.back();
    peer.unconnected = &unconnected;
    streams.emplace_back(NetStream::create(&connection, {}, &peer));
    peer.stream = streams.back().get();
    peer.stream->setStreamId(id);
    return peer;
  }
  // The streams hold pointers to the peers and the connection, so they go while both are still
  // alive.
  ~Rig() { streams.clear(); }
};

TEST(StreamPublishingTest, AMessageGoesOnItsChannelOrThroughTheQueue) {
  Rig rig;
  NetStream& stream = *rig.add(7).stream;
  // A null message is accepted and leaves nothing behind: the first drain of the video channel
  // below finds just 0x12.
  stream.sendMediaMessage(nullptr, kMediaVideo, true);
  // The queue is off: straight to the channel; the video stream is no
  // longer drained.
  TCChunkStream* videoStream = stream.channelForKind(kMediaVideo)->chunkStream();
  // Set by hand so that the false expected after the send can come from nothing but the send.
  videoStream->markDrained();
  stream.sendMediaMessage(media(kMessageVideo, 0x12), kMediaVideo, true);
  EXPECT_FALSE(videoStream->isDrained());
  stream.sendMediaMessage(media(kMessageAudio, 0x2A), kMediaAudio, true);
  EXPECT_EQ(firstBytes(stream, kMediaVideo), std::vector<int>{0x12});
  EXPECT_EQ(firstBytes(stream, kMediaAudio), std::vector<int>{0x2A});
  // On: audio and video wait in the queue, a data message goes at once.
  stream.outgoingQueue().setBufferTime(1000);
  // The target is given by stream id and found among the connection's streams, so it has to match
  // the 7 passed to add().
  stream.outgoingQueue().setTargetStream(7);
  EXPECT_EQ(stream.outgoingQueue().targetStream(), &stream);
  stream.sendMediaMessage(media(kMessageVideo, 0x12), kMediaVideo, true);
  stream.sendMediaMessage(media(kMessageAudio, 0x2A), kMediaAudio, true);
  stream.sendMediaMessage(media(kMessageDataAmf0, 0x02), kMediaData, true);
  EXPECT_TRUE(firstBytes(stream, kMediaVideo).empty());
  EXPECT_TRUE(firstBytes(stream, kMediaAudio).empty());
  EXPECT_EQ(firstBytes(stream, kMediaData), std::vector<int>{0x02});
  // Two payload bytes of each kind are waiting. The data message is not held, as the drain above
  // already returned it.
  EXPECT_EQ(stream.outgoingQueue().queueBytes(kMediaVideo), 2.0);
  EXPECT_EQ(stream.outgoingQueue().queueBytes(kMediaAudio), 2.0);
  // Without viaQueue the queue is passed by.
  stream.sendMediaMessage(media(kMessageAudio, 0x2B), kMediaAudio, false);
  EXPECT_EQ(firstBytes(stream, kMediaAudio), std::vector<int>{0x2B});
  // The queue's sources are pulled by the connection's chunk writer.
  TCChunkStream* source = stream.outgoingQueue().pullSource(kMediaAudio);
  uint32_t streamId = 0, timestamp = 0;
  std::unique_ptr<TCMessage> pulled(source->pull(source->pullContext, 0, &streamId, &timestamp));
  ASSERT_NE(pulled, nullptr);
  EXPECT_EQ(pulled->payload()[0], 0x2A);
}

TEST(StreamPublishingTest, APublisherToPeersSendsCopiesToTheSubscribersThatTakeThem) {
  Rig rig;
  PeerObject& publisher = rig.add(1);
  // Makes the stream hand its messages to the streams in its peer list instead of its own
  // channels.
  publisher.stream->setDirectPublish(true);
  PeerObject& noVideo = rig.add(2);
  PeerObject& noAudio = rig.add(3);
  PeerObject& paused = rig.add(4);
  PeerObject& fullFlow = rig.add(5);
  PeerObject& plain = rig.add(6);
  PeerObject detached;  // listed, but without a native stream
  noVideo.stream->fields().receiveVideo = false;
  noAudio.stream->fields().receiveAudio = false;
  paused.stream->fields().subscriberPaused = true;
  Flow flow;
  fullFlow.stream->setPeerFlow(&flow);
  // The peer without a native stream stands in the middle, so the rows after it also show that it
  // is skipped without ending the round.
  publisher.peers = {&noVideo, &detached, &noAudio, &paused, &fullFlow, &plain};

  // Four steps for the full flow: the key frame 0x12 is refused and lost, the flow opens again,
  // the inter frame 0x22 is dropped because its key frame is missing, and the next 0x12 gets
  // through. That subscriber ends with one video message where the plain one has three.
  flow.takes = false;
  publisher.stream->sendMediaMessage(media(kMessageVideo, 0x12), kMediaVideo, false);
  flow.takes = true;
  publisher.stream->sendMediaMessage(media(kMessageVideo, 0x22), kMediaVideo, false);
  publisher.stream->sendMediaMessage(media(kMessageVideo, 0x12), kMediaVideo, false);
  publisher.stream->sendMediaMessage(media(kMessageAudio, 0x2A), kMediaAudio, false);
  publisher.stream->sendMediaMessage(media(kMessageDataAmf0, 0x02), kMediaData, false);
  // The key frame that got through has ended the wait.
  EXPECT_FALSE(fullFlow.stream->waitingForKeyFrame());

  struct Row {
    const char* name;
    PeerObject& peer;
    std::vector<int> video, audio, data;
  } rows[] = {
      {"receive video off", noVideo, {}, {0x2A}, {0x02}},
      {"receive audio off", noAudio, {0x12, 0x22, 0x12}, {}, {0x02}},
      {"paused", paused, {}, {}, {}},
      // The frame its flow could not take is lost: inter frames wait for
      // the next key frame.
      {"full flow", fullFlow, {0x12}, {0x2A}, {0x02}},
      {"plain", plain, {0x12, 0x22, 0x12}, {0x2A}, {0x02}},
  };
  // Each channel is drained once per row, so these checks see everything sent to that subscriber.
  // The paused one misses even the data message, while turning off one kind leaves the other two
  // flowing.
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(firstBytes(*row.peer.stream, kMediaVideo), row.video);
    EXPECT_EQ(firstBytes(*row.peer.stream, kMediaAudio), row.audio);
    EXPECT_EQ(firstBytes(*row.peer.stream, kMediaData), row.data);
  }
  // The publisher's own channels carry nothing.
  for (int kind : {0, 1, 2}) EXPECT_TRUE(firstBytes(*publisher.stream, kind).empty());
}

// A connection whose script object asks for AMF3.
struct Amf3Connection : NetConnection {
  using NetConnection::NetConnection;
  int32_t objectEncoding() override { return 3; }
};

TEST(StreamPublishingTest, StatusSampleAccessStreamBeginAndTransmitRequests) {
  Rig rig;
  NetStream& stream = *rig.add(7).stream;
  stream.commands().sendStatusCommand("status", "NetStream.Play.Start", "Started playing x");
  stream.commands().sendStatusCommand("error", "NetConnection.Call.BadValue", {});
  std::vector<SentMessage> sent = drainSent(*stream.channelForKind(kMediaData));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].type, kMessageCommandAmf0);
  EXPECT_EQ(sent[0].text(","), "onStatus,0,null,NetStream.Play.Start status");
  ASSERT_NE(sent[0].values[3].property("description"), nullptr);
  // Without a description the object has none.
  EXPECT_EQ(sent[1].values[3].property("description"), nullptr);
  // The names stand in the order written, level before code, although the text form above prints
  // the code first.
  EXPECT_EQ(sent[1].values[3].names, (std::vector<std::string>{"level", "code"}));

  stream.fields().videoSampleAccess = true;
  stream.sendStreamBegin();
  sent = drainSent(*stream.channelForKind(kMediaData));
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].type, kMessageDataAmf0);
  // The two flags are audio, then video. Setting videoSampleAccess alone gives false,true.
  EXPECT_EQ(sent[0].text(","), "|RtmpSampleAccess,false,true");
  EXPECT_EQ(sent[1].type, kMessageUserControl);
  EXPECT_EQ(sent[1].timestamp, 0u);
  // A user control payload is a two-byte event type, 0 for stream begin, followed by the four-byte
  // big-endian stream id, here 7.
  EXPECT_EQ(sent[1].bytes, (std::vector<uint8_t>{0, 0, 0, 0, 0, 7}));

  // Stopping does two things besides sending the command: it marks the stream as not transmitting
  // and holds the playback buffer's time.
  stream.sendTransmitRequest(false);
  EXPECT_TRUE(stream.notTransmitting());
  EXPECT_TRUE(stream.playbackBuffer().keepTimeHeld());
  stream.setPausedByScript(true);
  stream.sendTransmitRequest(true);
  EXPECT_FALSE(stream.notTransmitting());
  EXPECT_EQ(commands(stream),
            (std::vector<std::string>{"20:stopTransmit,0,null,false,-1", "20:startTransmit,0,null,true,-1"}));

  // AMF3: the status command asks the connection's encoding, the sample
  // access and the transmit request the script peer's.
  ClosingTransportList closing;
  Amf3Connection amf3(closing);
  PeerObject peer;
  std::unique_ptr<NetStream> onAmf3(NetStream::create(&amf3, {}, &peer));
  onAmf3->setStreamId(3);
  onAmf3->commands().sendStatusCommand("status", "NetStream.Play.Reset", {});
  onAmf3->sendStreamBegin();
  onAmf3->sendTransmitRequest(true);
  // Changed after the stream has already sent once. The second round turning to AMF3 shows that
  // the peer is asked at each send and its answer is not kept. User control carries no AMF values,
  // so its type is the same in both rounds.
  peer.encoding = 3;
  onAmf3->sendStreamBegin();
  onAmf3->sendTransmitRequest(true);
  std::vector<uint8_t> types;
  for (const SentMessage& s : drainSent(*onAmf3->channelForKind(kMediaData))) types.push_back(s.type);
  EXPECT_EQ(types, (std::vector<uint8_t>{kMessageCommandAmf3, kMessageDataAmf0, kMessageUserControl,
                                         kMessageCommandAmf0, kMessageDataAmf3, kMessageUserControl,
                                         kMessageCommandAmf3}));
}

// --- A peer's play ---

void play(NetStream& stream, const std::vector<Value>& values) {
  TCBuffer out;
  for (const Value& value : values) write(out, value);
  TCMessage message(int32_t(out.position()));
  message.setType(kMessageCommandAmf0);
  message.appendPayload(out.data(), int32_t(out.position()));
  stream.commands().onCommandMessage(message);
}

// The four leading values are the command name, the number 0, null and the stream name. Those in
// rest follow as start, length and reset, so a full play has seven values.
std::vector<Value> playOf(Value name, std::vector<Value> rest = {}) {
  std::vector<Value> values{text("play"), number(0), null(), std::move(name)};
  values.insert(values.end(), rest.begin(), rest.end());
  return values;
}

// Each row sends one play at a publisher of "/live1". Start passes as -1 or -2, length as -1, and
// the count must lie between four and seven values; otherwise the answer is BadValue. A
// well-formed play for a name nobody publishes gets no answer, and the peer stays on the
// unconnected list.
TEST(StreamPublishingTest, APeersPlayIsCheckedThenAttachedToThePublisherOfTheName) {
  const std::string bad = "20:onStatus,0,null,NetConnection.Call.BadValue error";
  struct Row {
    const char* name;
    std::vector<Value> values;
    std::vector<std::string> replies;
    bool attached;
  } rows[] = {
      {"no leading slash",
       playOf(text("live1")),
       {"18:|RtmpSampleAccess,false,false",
        "4:", "20:onStatus,0,null,NetStream.Play.Reset status (Playing and resetting live1)",
        "20:onStatus,0,null,NetStream.Play.Start status (Started playing live1)"},
       true},
      {"start 0", playOf(text("live1"), {number(0)}), {bad}, false},
      {"start -1", playOf(text("/live1"), {number(-1)}), {}, true},
      {"start -2, length -1, reset",
       playOf(text("live1"), {number(-2), number(-1), boolean(true)}),
       {},
       true},
      {"start -1.5", playOf(text("live1"), {number(-1.5)}), {bad}, false},
      {"start as text", playOf(text("live1"), {text("-1")}), {bad}, false},
      {"length 10", playOf(text("live1"), {number(-1), number(10)}), {bad}, false},
      {"eight values", playOf(text("live1"), {number(-1), number(-1), null(), null()}), {bad}, false},
      {"three values", {text("play"), number(0), null()}, {bad}, false},
      {"another name", playOf(text("other")), {}, false},
      {"empty name", playOf(text("")), {}, false},
      {"a number", playOf(number(3)), {}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    PeerObject& publisher = rig.add(1);
    publisher.stream->setDirectPublish(true);
    // Index 0 holds the name a stream publishes and index 1 the one it plays. The publisher's name
    // has the leading slash, and a play matches it with or without one.
    publisher.stream->fields().streamNames[0] = "/live1";
    PeerObject& subscriber = rig.add(2);
    rig.unconnected = {&subscriber};
    play(*subscriber.stream, row.values);
    // Drained once and kept, because a second drain would come back empty.
    std::vector<std::string> replies = commands(*subscriber.stream);
    // An attached row with no replies listed is not compared line by line; the count of four below
    // covers it. A row that is not attached is always compared, so an empty list there means
    // silence.
    if (!row.replies.empty() || !row.attached) {
      EXPECT_EQ(replies, row.replies);
    }
    EXPECT_EQ(publisher.peers.size(), row.attached ? 1u : 0u);
    EXPECT_EQ(rig.unconnected.size(), row.attached ? 0u : 1u);
    // The publisher's script hears the Reset and Start statuses as well, but not the sample access
    // or stream begin messages.
    EXPECT_EQ(publisher.heard.size(), row.attached ? 2u : 0u);
    if (row.attached) {
      EXPECT_EQ(subscriber.stream->fields().streamNames[1], "/live1");
      // Sample access, stream begin, Reset and Start.
      EXPECT_EQ(replies.size(), 4u);
      EXPECT_EQ(publisher.heard[0], "NetStream.Play.Reset status (Playing and resetting live1)");
      EXPECT_EQ(publisher.heard[1], "NetStream.Play.Start status (Started playing live1)");
    }
  }
}

TEST(StreamPublishingTest, ARefusingPublisherAnswersFailedAndTheNextOfTheNameIsAsked) {
  Rig rig;
  PeerObject& later = rig.add(1);
  PeerObject& refusing = rig.add(2);  // first in the list
  PeerObject& subscriber = rig.add(3);
  for (PeerObject* publisher : {&later, &refusing}) {
    publisher->stream->setDirectPublish(true);
    publisher->stream->fields().streamNames[0] = "/live1";
  }
  refusing.answer = StreamCommandTarget::PeerConnectAnswer::kFalse;
  later.answer = StreamCommandTarget::PeerConnectAnswer::kTrue;
  rig.unconnected = {&subscriber};
  play(*subscriber.stream, playOf(text("live1"), {number(-1)}));
  const std::vector<std::string> replies = commands(*subscriber.stream);
  // One Failed from the refusing publisher, then the four messages of a normal start from the one
  // that accepts. A refusal does not end the search.
  ASSERT_EQ(replies.size(), 5u);
  EXPECT_EQ(replies[0], "20:onStatus,0,null,NetStream.Play.Failed error");
  EXPECT_EQ(refusing.asked, 1);
  EXPECT_EQ(later.asked, 1);
  EXPECT_TRUE(refusing.peers.empty());
  EXPECT_EQ(later.peers, std::vector<StreamScriptPeer*>{&subscriber});
  EXPECT_TRUE(refusing.heard.empty());

  // false: the first publisher holding the subscriber lets it go, and both
  // sides hear the stop.
  play(*subscriber.stream, playOf(boolean(false)));
  EXPECT_TRUE(later.peers.empty());
  EXPECT_EQ(rig.unconnected, std::vector<StreamScriptPeer*>{&subscriber});
  EXPECT_TRUE(subscriber.stream->fields().streamNames[1].empty());
  const std::string stop = "NetStream.Play.Stop status (Stopped playing live1)";
  EXPECT_EQ(subscriber.heard, std::vector<std::string>{stop});
  // The first two entries are the Reset and Start from when the play was attached.
  ASSERT_EQ(later.heard.size(), 3u);
  EXPECT_EQ(later.heard[2], stop);
  // Held by none now: nothing more.
  play(*subscriber.stream, playOf(boolean(false)));
  EXPECT_EQ(subscriber.heard.size(), 1u);
  // Nothing has been drained since the first play, so this covers both stops: the news reaches the
  // script peers directly and no command is sent for it.
  EXPECT_TRUE(commands(*subscriber.stream).empty());
}

// A script's "publish" on the publisher.
void publish(NetStream& stream, Value name) {
  filetest::Call call("publish", {std::move(name)});
  stream.interceptCall("publish", call);
}

// The peers that asked for a name before it was published: publishing it
// offers the stream to each (the accepted attached, started and told, the
// refused told it failed, a peer of another name left alone); unpublishing
// lets the attached go again with the news.
TEST(StreamPublishingTest, APublishedNameIsOfferedToThePeersWaitingForIt) {
  Rig rig;
  PeerObject& publisher = rig.add(1);
  publisher.stream->setDirectPublish(true);
  PeerObject& accepted = rig.add(2);
  PeerObject& refused = rig.add(3);
  PeerObject& otherName = rig.add(4);
  publisher.refused = &refused;
  rig.unconnected = {&accepted, &refused, &otherName};
  // With no publisher the plays are remembered without any reply, which is what lets the publish
  // below find these peers.
  for (PeerObject* peer : {&accepted, &refused}) play(*peer->stream, playOf(text("live1")));
  play(*otherName.stream, playOf(text("other")));
  for (PeerObject* peer : {&accepted, &refused, &otherName})
    EXPECT_TRUE(commands(*peer->stream).empty()) << "nobody publishes the names yet";

  publish(*publisher.stream, text("live1"));
  // Two questions for three waiting peers: the one that wants another name is not asked.
  EXPECT_EQ(publisher.asked, 2);
  EXPECT_EQ(publisher.peers, std::vector<StreamScriptPeer*>{&accepted});
  EXPECT_EQ(rig.unconnected, (std::vector<StreamScriptPeer*>{&refused, &otherName}));
  const std::string published =
      "20:onStatus,0,null,NetStream.Play.PublishNotify status (live1 is now published.)";
  // The publisher's own notice reaches its new subscriber as well.
  EXPECT_EQ(commands(*accepted.stream),
            (std::vector<std::string>{"18:|RtmpSampleAccess,false,false", "4:", published, published}));
  EXPECT_EQ(commands(*refused.stream),
            std::vector<std::string>{"20:onStatus,0,null,NetStream.Play.Failed error"});
  EXPECT_TRUE(commands(*otherName.stream).empty());
  // The clock position is in milliseconds and the time origin in seconds, hence the division. The
  // margin of one second allows for the time between attaching and this reading.
  const double position = publisher.stream->time().clock().position(publisher.stream->nowMs()) / 1000.0;
  EXPECT_NEAR(accepted.stream->fields().timeOrigin, position, 1.0);
  EXPECT_EQ(publisher.heard,
            std::vector<std::string>{"NetStream.Publish.Start status (live1 is now published.)"});

  // Cleared so that the last comparison sees the unpublish news alone.
  publisher.heard.clear();
  publish(*publisher.stream, boolean(false));
  EXPECT_TRUE(publisher.peers.empty());
  EXPECT_EQ(rig.unconnected, (std::vector<StreamScriptPeer*>{&refused, &otherName, &accepted}));
  EXPECT_EQ(commands(*accepted.stream),
            std::vector<std::string>{
                "20:onStatus,0,null,NetStream.Play.UnpublishNotify status (live1 is now unpublished.)"});
  EXPECT_EQ(publisher.heard,
            std::vector<std::string>{"NetStream.Unpublish.Success status (live1 is now unpublished.)"});
}

// --- Against a media server ---

struct FlvTag {
  uint8_t type;
  uint32_t timestamp;
  std::vector<uint8_t> data;
};

// The tags of an FLV file: the 9-byte header and its back pointer, then
// each tag's 11-byte header, its data and the next back pointer.
std::vector<FlvTag> readFlvTags(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<FlvTag> tags;
  // Starts at 13, past the 9-byte header and the 4-byte back pointer. A file that is missing or
  // too short gives an empty list.
  for (size_t at = 13; at + 11 <= bytes.size();) {
    const uint8_t* header = &bytes[at];
    // A 24-bit big-endian length: bytes 0, 1, 4 give 256 + 4 = 260.
    const size_t size = size_t(header[1]) << 16 | size_t(header[2]) << 8 | header[3];
    // A tag cut off by the end of the file is left out, and reading stops there.
    if (at + 11 + size > bytes.size()) break;
    // The byte at index 7 is the top of the timestamp although it is stored after the lower three.
    const uint32_t timestamp =
        uint32_t(header[7]) << 24 | uint32_t(header[4]) << 16 | uint32_t(header[5]) << 8 | header[6];
    tags.push_back({header[0], timestamp, std::vector<uint8_t>(header + 11, header + 11 + size)});
    // Steps over header, data and back pointer: a tag with 5 bytes of data moves on by 20.
    at += 11 + size + 4;
  }
  return tags;
}

// A stream made with createStream on nginx publishes by a "publish" built
// by hand: its "@setDataFrame" carries onMetaData, then ffmpeg-made video
// goes through the outgoing queue, pulled by the connection's chunk writer.
// ffprobe, reading the live stream from the server, reports the metadata.
TEST(StreamPublishingTest, NginxHandsThePublishedMetadataToFfprobe) {
  PLUMO_NEEDS_NGINX_RTMP();
  // The process id in the name keeps runs at the same time out of each other's folder.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("plumo_stream_publish_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string clip = (folder / "clip.flv").string();
  // Four seconds at ten frames a second make about 40 frames, with a key frame at least every ten,
  // so a reader that joins late soon finds one.
  base::test::runToolLines(
      "ffmpeg -v error -y -f lavfi -i testsrc=duration=4:size=160x120:rate=10 -g 10 -c:v flv -f flv " + clip);
  std::vector<FlvTag> video;
  for (FlvTag& tag : readFlvTags(clip))
    if (tag.type == kMessageVideo) video.push_back(std::move(tag));
  ASSERT_GT(video.size(), 10u) << "ffmpeg made no clip";
  // As it was sent: nginx passes the publisher's metadata on unchanged.
  auto server = std::make_unique<rtmptest::NginxRtmpServer>("live", 4096, "", "meta copy;");
  ASSERT_GT(server->port(), 0) << server->errorLog();

  streamtest::StreamServerSession session;
  ASSERT_EQ(session.open(server->port(), "live"), "") << server->errorLog();
  // Collects the status codes the server sends. The stream below has no script peer, so decoding
  // the values and hearing the status both fall to this client, which is declared before the
  // stream and outlives it.
  struct Client : StreamClient {
    std::vector<std::string> codes;
    StatusHandled deliverStatus(const StatusEvent&) override { return {}; }
    void clearNativeBinding() override {}
    std::unique_ptr<CommandValues> decodeValues(const uint8_t* data, int32_t length,
                                                int32_t maxValues) override {
      return std::make_unique<Values>(Reader(data, length).readAll(maxValues));
    }
    void deliverStatusInfo(const CommandValues& values, int32_t index) override {
      if (const std::optional<std::string> code = values.textProperty(index, "code")) codes.push_back(*code);
    }
  } client;
  std::unique_ptr<NetStream> stream(NetStream::create(session.connection, {}));
  stream->setClient(&client);
  // The id the server gave out in createStream; it has to be set before anything is sent on the
  // stream.
  stream->setStreamId(session.streamId);
  TCBuffer publish;
  for (const Value& value : {text("publish"), number(0), null(), text("tidewell"), text("live")})
    write(publish, value);
  sendConnectionMessage(*stream->channelForKind(kMediaData), kMessageCommandAmf0, publish.data(),
                        publish.position(), 0);
  // The media waits until the server has accepted the publish.
  ASSERT_TRUE(session.serviceUntil([&] {
    return std::find(client.codes.begin(), client.codes.end(), "NetStream.Publish.Start") !=
           client.codes.end();
  })) << server->errorLog();

  TCBuffer metadata;
  write(metadata, text("@setDataFrame"));
  write(metadata, text("onMetaData"));
  write(metadata, object({{"width", number(160)},
                          {"height", number(120)},
                          {"framerate", number(10)},
                          {"videocodecid", number(2)},
                          {"title", text("Tidewell day pages")},
                          {"days", number(365)}}));
  NetMessageChannel& dataChannel = *stream->channelForKind(kMediaData);
  // Sent past the queue so that the metadata goes ahead of the video. The queue is turned on after
  // it.
  stream->sendMediaMessage(dataChannel.makeMessage(kMessageDataAmf0, metadata.data(), metadata.position(), 0),
                           kMediaData, false);
  stream->outgoingQueue().setBufferTime(60000);
  stream->outgoingQueue().setTargetStream(session.streamId);
  ASSERT_EQ(stream->outgoingQueue().targetStream(), stream.get());

  // ffprobe reads while the clip is published again and again at its pace.
  const std::string url = "rtmp://127.0.0.1:" + std::to_string(server->port()) + "/live/tidewell";
  std::vector<std::string> report;
  // Written by the probe thread and read by the sending loop, hence atomic. The report itself
  // needs no lock, as it is read after the join.
  std::atomic<bool> probed{false};
  // Between here and the join no ASSERT may be used: it would return from the test with the thread
  // still joinable, and destroying such a thread ends the process.
  std::thread probe([&] {
    report = base::test::runToolLines(
        "timeout 30 ffprobe -v error -analyzeduration 1000000 "
        "-show_entries format_tags:stream=codec_name,width,height "
        "-of default=nw=1 " +
        url);
    probed = true;
  });
  NetMessageChannel& videoChannel = *stream->channelForKind(kMediaVideo);
  const auto start = std::chrono::steady_clock::now();
  // One frame lasts 100 ms at this rate, so with a last tag at 3900 the clip counts as 4000 and
  // the second round starts at 4000. The timestamps keep rising from round to round.
  const uint32_t clipLength = video.back().timestamp + 100;
  // Ten rounds of about four seconds outlast the 30-second limit on ffprobe, so video keeps coming
  // for as long as it can be reading.
  for (uint32_t round = 0; !probed && round < 10; ++round) {
    for (const FlvTag& tag : video) {
      if (probed) break;
      const uint32_t timestamp = round * clipLength + tag.timestamp;
      // Waits for a moment counted from the common start, not for a gap between frames, so small
      // delays do not add up.
      std::this_thread::sleep_until(start + std::chrono::milliseconds(timestamp));
      stream->sendMediaMessage(
          videoChannel.makeMessage(kMessageVideo, tag.data.data(), int32_t(tag.data.size()), timestamp),
          kMediaVideo, true);
      // sendMediaMessage just queues the frame; it is this call that lets the connection pull it
      // and write it out.
      session.list.serviceConnections();
    }
  }
  probe.join();
  // The video the queue sent decodes at its size; the metadata's own
  // entries arrive as tags (ffprobe keeps width, height, frame rate and
  // codec id for the stream's parameters).
  for (const char* line :
       {"codec_name=flv1", "width=160", "height=120", "TAG:title=Tidewell day pages", "TAG:days=365"})
    EXPECT_NE(std::find(report.begin(), report.end(), line), report.end()) << line << "\n"
                                                                           << server->errorLog();

  // The stream goes before the connection it was created on is closed, and the server stops last.
  stream.reset();
  session.list.closeAllConnections();
  server.reset();
  std::error_code ignored;
  // The error code overload keeps a failed removal from throwing and failing the test.
  std::filesystem::remove_all(folder, ignored);
}

}  // namespace net::publishingtest
