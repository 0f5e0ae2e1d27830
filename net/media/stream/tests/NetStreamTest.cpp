// The stream on a connection that never opens its transport: the commands
// that reset and close send (and those they do not), the state reset
// leaves, the connection's routing by stream id, the consumer lists and the
// user control events that reach the playback buffer, and when a file's
// play buffer counts as full.
#include "net/media/stream/NetStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "net/media/connection/tests/ConnectionFakes.h"
#include "net/media/stream/tests/StreamChannelDrain.h"

namespace net {
namespace {

// A connection whose object encoding the test chooses.
struct EncodingConnection : NetConnection {
  // The connection keeps to the list it is given by reference, so tests declare the list first and
  // the connection after it, which destroys them in the opposite order.
  explicit EncodingConnection(ClosingTransportList& closing) : NetConnection(closing) {}
  int32_t objectEncoding() override { return encoding; }
  // Read on each objectEncoding() call, so a test may set it after construction. The AMF test uses
  // 0 and 3.
  int32_t encoding = 0;
};

// Stands in for the stream's client. Deleting a stream calls back into it, so it must outlive the
// stream: tests declare it before the owning pointer, or delete the stream by hand first.
struct RecordingClient : StreamClient {
  std::vector<std::string> events;
  bool bound = true;
  StatusHandled deliverStatus(const StatusEvent& event) override {
    // Code and level are copied into one string, "code level", so a record stays readable after
    // the event itself is gone.
    events.push_back(std::string(event.code) + " " + std::string(event.level));
    return {};
  }
  void clearNativeBinding() override { bound = false; }
};

// Takes the place of the client on streams created with a script peer. It reports encoding 3
// whatever the connection says, so a test that still sees AMF0 with this peer shows that the
// connection's encoding counts too.
struct RecordingPeer : StreamScriptPeer {
  std::vector<std::string> events;
  int32_t objectEncoding() override { return 3; }
  void deliverStatus(const StatusEvent& event) override { events.emplace_back(event.code); }
  // Pairs of seconds and byte position, in the order the peer was told of them.
  std::vector<std::pair<double, double>> seekPoints;
  void onSeekPoint(double seconds, double position) override { seekPoints.emplace_back(seconds, position); }
};

// Counts detaches instead of setting a flag, so that a second detach of the same source would fail
// the test.
struct RecordingSource : StreamSource {
  int detached = 0;
  void detachStream(NetStream&) override { ++detached; }
};

// One sent command: its message type and its values, joined by spaces.
struct Sent {
  uint8_t type;
  std::string text;
};

// Flattens what the channel has sent so that one comparison checks the command name and its
// arguments together, for example "closeStream 0 null".
std::vector<Sent> drain(NetMessageChannel& channel) {
  std::vector<Sent> sent;
  for (const streamtest::SentMessage& message : streamtest::drainSent(channel))
    sent.push_back({message.type, message.text(" ")});
  return sent;
}

// Drops the message types, for tests that care which commands went out and not how they were
// encoded.
std::vector<std::string> texts(const std::vector<Sent>& sent) {
  std::vector<std::string> out;
  for (const Sent& s : sent) out.push_back(s.text);
  return out;
}

// A two-byte media message whose first byte (the format or frame byte) is
// firstByte.
TCMessage* twoByteMessage(uint8_t type, uint32_t timestamp, uint8_t firstByte) {
  // No test deletes the returned message: each passes the raw pointer straight on to the stream,
  // its playback buffer or its frame queue. The tests pick firstByte by the FLV layout, where the
  // high four bits of an audio byte are the codec, and a video byte has the frame type high and
  // the codec low.
  auto* m = new TCMessage(2);
  m->setType(type);
  m->setTimestamp(timestamp);
  const uint8_t bytes[] = {firstByte, 0};
  m->appendPayload(bytes, 2);
  return m;
}

TEST(NetStreamTest, ResetAndCloseSendTheirCommandsOnlyOnAServerConnection) {
  // closeStream is what reset() should send and deleteStream what the destructor should send; the
  // group rows need them apart, because there the two differ.
  struct Row {
    const char* name;
    bool serverless;
    bool directPublish;
    const char* group;
    bool closeStream;
    bool deleteStream;
  };
  // A group specifier is known by its first two characters, G or g and then a colon. Such a stream
  // still sends closeStream but no deleteStream. "Gx0101" lacks the colon, so it behaves like the
  // plain server row.
  const Row rows[] = {
      {"server", false, false, "", true, true},          {"serverless", true, false, "", false, false},
      {"direct publish", false, true, "", false, false}, {"group G:", false, false, "G:0101", true, false},
      {"group g:", false, false, "g:0101", true, false}, {"not a group", false, false, "Gx0101", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClosingTransportList closing;
    EncodingConnection connection(closing);
    connection.setServerless(row.serverless);
    RecordingClient client;
    RecordingSource first, second;
    // A raw pointer, because the test deletes the stream midway and then reads what the destructor
    // sent while the connection is still alive.
    NetStream* stream = NetStream::create(&connection, {});
    stream->setClient(&client);
    stream->attachSource(0, &first);
    stream->attachSource(1, &second);
    stream->setDirectPublish(row.directPublish);
    stream->setGroupSpecifier(row.group);
    // The id comes back as the last argument of deleteStream below.
    stream->setStreamId(7);
    stream->reset();
    // closeStream travels on the stream's own data channel, so it has to be read before the delete
    // takes that channel away.
    const std::vector<std::string> closes = texts(drain(*stream->channelForKind(kMediaData)));
    EXPECT_EQ(closes,
              row.closeStream ? std::vector<std::string>{"closeStream 0 null"} : std::vector<std::string>{});
    delete stream;
    // deleteStream goes out on the connection's channel, which outlives the stream. Its values are
    // the command name, transaction id 0, a null command object and the stream id, 7.
    EXPECT_EQ(
        texts(drain(connection.connectionChannel())),
        row.deleteStream ? std::vector<std::string>{"deleteStream 0 null 7"} : std::vector<std::string>{});
    // Whatever was sent, the client and the sources let go.
    EXPECT_FALSE(client.bound);
    // Exactly one detach for each slot, although both reset() and the destructor have run by now.
    EXPECT_EQ(first.detached, 1);
    EXPECT_EQ(second.detached, 1);
    EXPECT_EQ(connection.findStream(7), nullptr);
  }
}

// AMF3 takes two things at once: a script peer and a connection encoding of 3. The second and
// third rows each have just one of them and stay AMF0.
TEST(NetStreamTest, CommandsAreAmf0WithoutAScriptPeer) {
  struct Row {
    bool peer;
    int32_t encoding;
    uint8_t type;
  };
  const Row rows[] = {
      {false, 0, kMessageCommandAmf0},
      {false, 3, kMessageCommandAmf0},
      {true, 0, kMessageCommandAmf0},
      {true, 3, kMessageCommandAmf3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.peer << " " << row.encoding);
    ClosingTransportList closing;
    EncodingConnection connection(closing);
    connection.encoding = row.encoding;
    RecordingPeer peer;
    // Declared after the peer and the connection so that the stream is destroyed first and can
    // still reach both.
    std::unique_ptr<NetStream> stream(NetStream::create(&connection, {}, row.peer ? &peer : nullptr));
    EXPECT_EQ(stream->scriptPeer() != nullptr, row.peer);
    stream->setStreamId(3);
    stream->reset();
    const std::vector<Sent> sent = drain(*stream->channelForKind(kMediaData));
    // An assertion that stops the test, since the next lines index the first element.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].type, row.type);
    EXPECT_EQ(sent[0].text, "closeStream 0 null");
  }
}

// The second stream has both a client and a peer, and the peer wins: the client's list ends up
// with the first stream's event alone.
TEST(NetStreamTest, StatusGoesToTheClientOrThePeer) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  RecordingClient client;
  RecordingPeer peer;
  std::unique_ptr<NetStream> plain(NetStream::create(&connection, {}));
  std::unique_ptr<NetStream> plus(NetStream::create(&connection, {}, &peer));
  EXPECT_FALSE(plain->hasScriptObject());
  EXPECT_TRUE(plus->hasScriptObject());
  plain->setClient(&client);
  plus->setClient(&client);
  plain->deliverStatus({"NetStream.Play.Start", "status"});
  plus->deliverStatus({"NetStream.Play.Stop", "status"});
  EXPECT_EQ(client.events, std::vector<std::string>{"NetStream.Play.Start status"});
  EXPECT_EQ(peer.events, std::vector<std::string>{"NetStream.Play.Stop"});
}

TEST(NetStreamTest, ConstructionAndResetState) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, {}));
  EXPECT_EQ(stream->direction(), NetStream::kIdle);
  EXPECT_EQ(stream->streamId(), 0u);
  EXPECT_EQ(stream->buffering().bufferTimeMilliseconds(), 0u);
  EXPECT_EQ(stream->buffering().maximumBufferTime(), 600000u);
  EXPECT_EQ(stream->buffering().historyWindow(), 3000u);
  EXPECT_TRUE(stream->fields().receiveAudio);
  EXPECT_TRUE(stream->fields().receiveVideo);
  EXPECT_EQ(stream->fields().peerSetting, 2);
  EXPECT_EQ(stream->constantQuery(), 2);
  EXPECT_TRUE(stream->playbackBuffer().keepTimeHeld());  // the buffer's first flush

  // Each value set from here to the reset differs from what a fresh stream or a reset one holds,
  // so the checks afterwards can't pass by default.
  stream->setDirection(NetStream::kPlaying);
  stream->setPausedByScript(true);
  stream->setPlayRequested(true);
  stream->buffering().setMaximumBufferTime(1234);
  stream->time().setSeconds(12.5);
  // Set through buffering() and read back at the end through the playback buffer: both reach the
  // same buffer time.
  stream->buffering().setBufferTime(2000);
  stream->statistics().setLossFigure(kMessageVideo, 0.5);
  stream->setNotTransmitting(true);
  stream->fields().lastVideoCodec = 7;
  // The reference is held across reset() and read again afterwards, so it also relies on reset
  // clearing this state in place and not replacing the object.
  StreamRequestState& request = stream->playbackBuffer().requestState();
  request.internalPauseCount = 3;
  request.pauseWanted = true;
  request.stoppedMark = true;
  request.nextRequestTime = 900;
  stream->playbackBuffer().setRequestedTime(800);
  stream->reset();
  EXPECT_EQ(stream->direction(), NetStream::kIdle);
  EXPECT_FALSE(stream->isPausedByScript());
  EXPECT_FALSE(stream->playRequested());
  EXPECT_EQ(stream->buffering().maximumBufferTime(), 600000u);
  EXPECT_EQ(stream->time().seconds(), 0.0);
  EXPECT_EQ(request.internalPauseCount, 0u);
  EXPECT_FALSE(request.pauseWanted);
  EXPECT_FALSE(request.stoppedMark);
  // The request times return to -1 and not to 0, because 0 is a timestamp that a real message can
  // carry.
  EXPECT_EQ(request.nextRequestTime, -1);
  EXPECT_EQ(stream->playbackBuffer().requestedTime(), -1);
  EXPECT_EQ(stream->statistics().lossFigure(1), 0.0);
  EXPECT_FALSE(stream->notTransmitting());
  EXPECT_EQ(stream->fields().lastVideoCodec, 0u);
  // The buffer time is the script's and stays.
  EXPECT_EQ(stream->playbackBuffer().bufferTime(), 2000u);
}

TEST(NetStreamTest, TheConnectionRoutesByStreamIdToLiveStreamsOnly) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  RecordingClient firstClient, secondClient;
  NetStream* first = NetStream::create(&connection, {});
  NetStream* second = NetStream::create(&connection, {});
  first->setClient(&firstClient);
  second->setClient(&secondClient);
  first->setStreamId(3);
  // 0x1000004 & 0xFFFFFF is 4, so the lookups below find this stream under 4.
  second->setStreamId(0x1000004);  // routed by the low 24 bits
  {
    // The list lock is held for the lookups alone and released before the delete and the close,
    // both of which change the list.
    RankedScope streams(connection.streamListLock());
    EXPECT_EQ(connection.findStream(3), first);
    EXPECT_EQ(connection.findStream(4), second);
  }
  delete first;
  {
    RankedScope streams(connection.streamListLock());
    EXPECT_EQ(connection.findStream(3), nullptr);
    EXPECT_EQ(connection.findStream(4), second);
  }
  EXPECT_FALSE(firstClient.bound);
  // The connection's close deletes the streams still in its list.
  connection.close();
  // By now the second pointer dangles, because close() deleted its stream; what happened to it can
  // be seen only through its client. For the same reason a stream held by an owning pointer must
  // be destroyed before its connection is closed.
  EXPECT_FALSE(secondClient.bound);
  EXPECT_FALSE(connection.hasStreams());
  // A stream made on the closed connection stays outside it.
  std::unique_ptr<NetStream> late(NetStream::create(&connection, {}));
  // Without a connection the stream belongs to its unique_ptr alone, and no list will delete it a
  // second time.
  EXPECT_EQ(late->connection(), nullptr);
  EXPECT_FALSE(connection.hasStreams());
  closing.reapClosingTransports(true);
}

// A queued record carries the stream id and not a pointer, and the stream is looked up when the
// queue is drained. That is why deleting a stream between queueing and draining is harmless to the
// records left behind.
TEST(NetStreamTest, QueuedStatusRecordsNameTheStreamByIdAndSkipAStreamGoneMeanwhile) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  RecordingClient goneClient, liveClient;
  NetStream* gone = NetStream::create(&connection, {});
  std::unique_ptr<NetStream> live(NetStream::create(&connection, {}));
  gone->setClient(&goneClient);
  live->setClient(&liveClient);
  gone->setStreamId(3);
  live->setStreamId(4);
  connection.queueStreamStatus(StatusRecord::kStreamError, "NetStream.Play.Failed", "error", 3);
  connection.queueStreamStatus(StatusRecord::kStreamError, "NetStream.Play.Failed", "error", 4);
  connection.queueStreamStatus(StatusRecord::kStreamWithField, "NetStream.Play.Start", "status", 4);
  // Falls between queueing and draining on purpose: the record for id 3 now has no stream to go
  // to, while the two for id 4 must still arrive in order.
  delete gone;
  connection.drainStatusQueue();
  EXPECT_TRUE(goneClient.events.empty());
  EXPECT_EQ(liveClient.events,
            (std::vector<std::string>{"NetStream.Play.Failed error", "NetStream.Play.Start status"}));
}

// The last argument of the add calls chooses between joining the list (false) and taking it over
// (true).
TEST(NetStreamTest, ConsumerListsReplaceUpdateAndIgnoreUnknownRemovals) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, {}));
  StreamAudioConsumer a, b, c;
  stream->addAudioConsumer(&a, 1, false);
  stream->addAudioConsumer(&b, 2, false);
  // Adding a registered consumer again keeps its place and makes no duplicate: the list stays at
  // two, with a first and its data now 5.
  stream->addAudioConsumer(&a, 5, false);  // updates a's data
  auto audio = stream->audioConsumers().snapshot();
  ASSERT_EQ(audio.size(), 2u);
  EXPECT_EQ(audio[0].consumer, &a);
  EXPECT_EQ(audio[0].data, 5u);
  stream->removeAudioConsumer(&c);  // not registered: nothing changes
  EXPECT_EQ(stream->audioConsumers().snapshot().size(), 2u);
  // With true, a and b are dropped and c is left alone in the list.
  stream->addAudioConsumer(&c, 3, true);
  audio = stream->audioConsumers().snapshot();
  ASSERT_EQ(audio.size(), 1u);
  EXPECT_EQ(audio[0].consumer, &c);

  // The video list through the second base, as its consumers reach it.
  StreamVideoConsumer v, w;
  VideoConsumerThreadList& video = *stream;
  video.addVideoConsumer(&v, 1, false);
  // This already pushes v out, so the removal on the next line is one of an unknown consumer and
  // must leave w in place.
  video.addVideoConsumer(&w, 2, true);
  video.removeVideoConsumer(&v);
  ASSERT_EQ(stream->videoConsumers().snapshot().size(), 1u);
  EXPECT_EQ(stream->videoConsumers().snapshot()[0].consumer, &w);
  EXPECT_EQ(video.constantQuery(), 2);
  video.removeVideoConsumer(&w);
  EXPECT_TRUE(stream->videoConsumers().snapshot().empty());
}

TCMessage* avcCodedFrame(uint32_t t) {
  // By the FLV layout, 0x27 is an inter frame (2) in AVC (7), and the 1 after it marks coded data,
  // as opposed to a sequence header or an end of sequence. The frame queue test counts on the
  // length of five bytes.
  static constexpr uint8_t kFrame[5] = {0x27, 0x01, 0, 0, 0x55};
  auto* m = new TCMessage(5);
  m->setType(kMessageVideo);
  m->setTimestamp(t);
  m->appendPayload(kFrame, 5);
  return m;
}

TEST(NetStreamTest, UserControlEventsEndAndTruncateTheBuffer) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, {}));
  StreamPlaybackBuffer& buffer = stream->playbackBuffer();
  // append() puts the frames in directly. addToPlaybackBuffer() would refuse them here, as a new
  // stream still has its hold on.
  for (uint32_t t : {100u, 200u, 300u}) buffer.append(avcCodedFrame(t));
  // Without a buffer time the truncations do nothing.
  stream->onUserControlEvent(44, 150, true);
  EXPECT_EQ(buffer.queueLength(kMediaVideo), 3);
  stream->buffering().setBufferTime(1000);
  EXPECT_TRUE(stream->hasBufferTime());
  // The cut includes its own time: with frames at 100, 200 and 300, cutting at 300 leaves two.
  stream->onUserControlEvent(43, 300, true);
  EXPECT_EQ(buffer.queueLength(kMediaVideo), 2);
  // The count stays at two, but the content changes: the frame at 200 goes, and an AVC end of
  // sequence stamped 150 follows the frame at 100.
  stream->onUserControlEvent(44, 150, true);
  ASSERT_EQ(buffer.queueLength(kMediaVideo), 2);
  EXPECT_EQ(buffer.videoMessageAt(1)->timestamp(), 150u);
  EXPECT_EQ(buffer.avcEndOfSequenceCount(), 1u);
  stream->onUserControlEvent(2, 0, false);
  EXPECT_TRUE(buffer.endOfData());
  EXPECT_TRUE(buffer.takeFlushNotice());
}

// Unbuffered media: audio to the consumers on the main thread's pass
// (the receive thread only queues it), video and data to the frame queue.
TEST(NetStreamTest, UnbufferedAudioFeedsTheConsumersAndVideoAndDataFillTheFrameQueue) {
  // Keeps the data value next to the timestamp, which shows that each consumer gets back the value
  // it was registered with.
  struct FeedRecorder : StreamAudioConsumer {
    std::vector<std::pair<uint32_t, uintptr_t>> fed;
    void feedStreamSound(const TCMessage& message, uintptr_t data) override {
      fed.emplace_back(message.timestamp(), data);
    }
  };
  auto audioAt = [](uint32_t t, uint8_t format) { return twoByteMessage(kMessageAudio, t, format); };
  ClosingTransportList closing;
  NetConnection connection(closing);
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, {}));
  FeedRecorder first, second;
  stream->addAudioConsumer(&first, 1, false);
  stream->addAudioConsumer(&second, 2, false);
  stream->playAudioMessage(audioAt(2500, 0x2E));
  // The high four bits of 0xB2 are 11, those of 0x2E are 2. This message must leave no trace: the
  // last codec stays 2 and the time stays at 2.5 seconds, not 2.6.
  stream->playAudioMessage(audioAt(2600, 0xB2));  // not a format the decoders play
  EXPECT_TRUE(first.fed.empty()) << "before the main thread's pass";
  stream->servicePlayback();
  EXPECT_EQ(first.fed, (std::vector<std::pair<uint32_t, uintptr_t>>{{2500, 1}}));
  EXPECT_EQ(second.fed, (std::vector<std::pair<uint32_t, uintptr_t>>{{2500, 2}}));
  EXPECT_EQ(stream->fields().lastAudioCodec, 2u);
  EXPECT_DOUBLE_EQ(stream->time().seconds(), 2.5);
  stream->queueIncoming(avcCodedFrame(100), true);
  auto* data = new TCMessage(3);
  data->setType(kMessageDataAmf0);
  data->setTimestamp(100);
  const uint8_t bytes[] = {2, 0, 0};
  data->appendPayload(bytes, 3);
  stream->queueIncoming(data, false);
  // The queue counts payload bytes: five for the video frame and three for the data message.
  EXPECT_EQ(stream->frameQueue().queueBytes(kMediaVideo), 5.0);
  EXPECT_EQ(stream->frameQueue().queueBytes(kMediaData), 3.0);
  // With a buffer time the playback buffer takes them, by its rules: a
  // new stream admits only the time it asked for until its play clears
  // the hold.
  stream->buffering().setBufferTime(1000);
  stream->addToPlaybackBuffer(avcCodedFrame(300));
  EXPECT_EQ(stream->playbackBuffer().queueLength(kMediaVideo), 0);
  stream->playbackBuffer().setKeepTimeHeld(false);
  stream->addToPlaybackBuffer(audioAt(300, 0x2E));
  EXPECT_EQ(stream->playbackBuffer().queueLength(kMediaAudio), 1);
}

TEST(NetStreamTest, AppendedFlvReachesThePlaybackBufferAndItsSeekPointsThePeer) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  RecordingPeer peer;
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, {}, &peer));
  stream->buffering().setBufferTime(1000);
  // Without this the hold of a new stream would keep the tag at 1,500 ms out of the buffer.
  stream->playbackBuffer().setKeepTimeHeld(false);
  // The nine-byte header and the four-byte size field after it put the first tag at offset 13, the
  // position expected below. The tag's time, 0x05DC, is 1,500 ms or 1.5 seconds, and its closing
  // size of 13 is 11 header bytes plus 2 of payload.
  const std::vector<uint8_t> file = {'F', 'L', 'V', 1, 4, 0, 0, 0, 9, 0, 0, 0, 0,
                                     // audio, 2 bytes, at 1,500 ms
                                     8, 0, 0, 2, 0, 0x05, 0xDC, 0, 0, 0, 0, 0x2E, 0x01, 0, 0, 0, 13};
  stream->byteInput().appendBytes(file);
  EXPECT_EQ(stream->playbackBuffer().queueLength(kMediaAudio), 1);
  EXPECT_EQ(peer.seekPoints, (std::vector<std::pair<double, double>>{{1.5, 13.0}}));
}

TEST(NetStreamTest, AFilesPlayBufferIsFullPastItsTimeAndAHeldOnePastItsVideo) {
  // The limit is the buffer time but at least 100 ms, and the buffered time must exceed it: 1,000
  // is not full, 1,010 is. While held, time no longer decides and the count of video messages
  // does: 1,260 / 10 + 1 = 127 is not full, 127 + 1 is.
  struct Row {
    const char* name;
    uint32_t bufferTime;
    uint32_t lastTimestamp;  // video every 10 ms from 0 up to this
    bool held;
    bool full;
  } rows[] = {
      {"at the buffer time", 1000, 1000, false, false},
      {"past it", 1000, 1010, false, true},
      {"a short buffer time waits for 100 ms", 50, 100, false, false},
      {"past 100 ms", 50, 110, false, true},
      {"held: 127 video messages", 1000, 1260, true, false},
      {"held: 128 video messages", 1000, 1270, true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ClosingTransportList closing;
    NetConnection connection(closing);
    std::unique_ptr<NetStream> stream(NetStream::create(&connection, {}));
    stream->buffering().setBufferTime(row.bufferTime);
    stream->playbackBuffer().requestState().pauseHold = row.held;
    for (uint32_t t = 0; t <= row.lastTimestamp; t += 10)
      stream->playbackBuffer().append(twoByteMessage(kMessageVideo, t, 0x22));
    uint32_t buffered = 0;
    EXPECT_EQ(stream->isPlayBufferFull(buffered), row.full);
    // The buffered time is reported whatever the answer, held rows included. The first message is
    // at 0, so it equals the last timestamp.
    EXPECT_EQ(buffered, row.lastTimestamp);
  }
}

TEST(NetStreamTest, TheNextDueMessageIsTheEarliestVideoOrKind3Head) {
  ClosingTransportList closing;
  NetConnection connection(closing);
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, {}));
  // 4294967295 is the largest 32-bit value and means that nothing is due. An empty stream, a
  // paused one and an active but empty frame queue all give it.
  EXPECT_EQ(stream->nextMessageDue(), 4294967295.0);
  stream->buffering().setBufferTime(1);
  stream->playbackBuffer().setKeepTimeHeld(false);
  auto keyFrame = [](uint32_t t) { return twoByteMessage(kMessageVideo, t, 0x12); };
  stream->addToPlaybackBuffer(keyFrame(300));
  // The second frame puts 40 ms in the buffer against a buffer time of 1 ms, so buffering is over
  // when the due time is asked for.
  stream->addToPlaybackBuffer(keyFrame(340));
  ASSERT_FALSE(stream->playbackBuffer().buffering());
  // The clock is stopped at 0: the head is due 300 ms from now.
  EXPECT_NEAR(stream->nextMessageDue(), double(stream->nowMilliseconds()) + 300, 50);
  // The pause hides messages that are still queued, and they stay queued.
  stream->setPausedByScript(true);
  EXPECT_EQ(stream->nextMessageDue(), 4294967295.0);
  stream->setPausedByScript(false);
  // From the frame queue while it is active: a head in the past counts as
  // 1 ms.
  stream->frameQueue().setActive(true);
  // The playback buffer still holds its frames at 300 and 340, but an active frame queue is the
  // only one asked, and it is empty.
  EXPECT_EQ(stream->nextMessageDue(), 4294967295.0);
  // Now the answer is 20 ms ahead and not 300. The tolerance of 50 allows for the clock moving on
  // between the two calls being compared.
  stream->frameQueue().push(keyFrame(20));
  EXPECT_NEAR(stream->nextMessageDue(), double(stream->nowMilliseconds()) + 20, 50);
}

}  // namespace
}  // namespace net
