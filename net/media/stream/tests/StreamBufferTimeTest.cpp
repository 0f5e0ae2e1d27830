// Buffer time changes: the set-buffer-length event only for a new value,
// 0 while paused keeping 100 with one internal pause, queued media moving
// between the playback buffer and the frame queue (data before video), a
// peer-carried stream's flush, the stream's part after it rejoined a
// connection, and the live-delay target only a buffered live stream keeps.
#include <gtest/gtest.h>

#include "net/media/stream/tests/StreamChannelDrain.h"
#include "net/media/stream/tests/StreamVideoRig.h"

namespace net {
namespace {

using namespace videotest;
using Log = std::vector<std::string>;

// The connection channel's user control messages: "event id time".
Log controlEvents(NetConnection& connection) {
  Log out;
  for (const auto& sent : streamtest::drainSent(connection.connectionChannel())) {
    if (sent.type != kMessageUserControl || sent.bytes.size() != 10) continue;
    const uint8_t* b = sent.bytes.data();
    out.push_back(std::to_string(readBigEndian(b, 2)) + " " + std::to_string(readBigEndian(b + 2, 4)) + " " +
                  std::to_string(readBigEndian(b + 6, 4)));
  }
  return out;
}

Log commandsOf(NetStream& stream) {
  Log out;
  for (const auto& sent : streamtest::drainSent(*stream.channelForKind(kMediaData)))
    out.push_back(sent.text(" "));
  return out;
}

TEST(StreamBufferTimeTest, TheServerHearsANewValueOnly) {
  SeekRig rig(0);
  rig.stream->setStreamId(7);
  rig.stream->buffering().setScriptBufferTime(1500);
  EXPECT_EQ(controlEvents(rig.connection), Log{"3 7 1500"});
  EXPECT_EQ(rig.buffer().bufferTime(), 1500u);
  EXPECT_EQ(rig.stream->outgoingQueue().bufferTime(), 1500u);
  rig.stream->buffering().setScriptBufferTime(1500);
  EXPECT_TRUE(controlEvents(rig.connection).empty());
  // A direct publisher tells no server.
  rig.stream->setDirectPublish(true);
  rig.stream->buffering().setScriptBufferTime(200);
  EXPECT_TRUE(controlEvents(rig.connection).empty());
  EXPECT_EQ(rig.buffer().bufferTime(), 200u);
}

TEST(StreamBufferTimeTest, ZeroWhilePausedWaitingToPauseKeeps100AndPausesOnce) {
  SeekRig rig(1000);
  rig.stream->setStreamId(7);
  rig.stream->setPausedByScript(true);
  StreamRequestState& request = rig.buffer().requestState();
  request.pauseWanted = true;
  request.pauseHold = true;
  rig.buffer().setBufferedPlay(true);
  rig.buffer().setRequestedTime(4000);
  rig.stream->buffering().setScriptBufferTime(0);
  EXPECT_EQ(rig.stream->buffering().bufferTimeMilliseconds(), 100u);
  EXPECT_EQ(rig.buffer().bufferTime(), 100u);
  EXPECT_EQ(commandsOf(*rig.stream), Log{"pause 0 null true 4000"});
  EXPECT_EQ(controlEvents(rig.connection), Log{"3 7 100"});
}

TEST(StreamBufferTimeTest, QueuedMediaMovesBetweenThePlaybackBufferAndTheFrameQueue) {
  SeekRig rig(1000);
  rig.buffer().append(data(10));
  rig.buffer().append(key(0));
  rig.buffer().append(inter(40));
  rig.buffer().append(audio(0));
  rig.stream->setPresentationMode(1);
  rig.stream->buffering().setScriptBufferTime(0);
  // Data and video went to the frame queue, which now feeds the pass;
  // audio went with the flush.
  EXPECT_TRUE(rig.stream->appendedData());
  EXPECT_EQ(rig.stream->frameQueue().headTimestamp(kMediaData), 10u);
  EXPECT_EQ(rig.stream->frameQueue().headTimestamp(kMediaVideo), 0u);
  EXPECT_EQ(rig.stream->frameQueue().queueBytes(kMediaVideo), 6.0);
  EXPECT_EQ(rig.buffer().bufferLength(), 0u);
  EXPECT_EQ(rig.stream->presentationMode(), 0);
  // And back, data first, into the playback buffer.
  rig.buffer().setKeepTimeHeld(false);
  rig.stream->buffering().setScriptBufferTime(500);
  EXPECT_FALSE(rig.stream->appendedData());
  EXPECT_EQ(rig.stream->frameQueue().bufferedTime(), 0u);
  EXPECT_EQ(queueOf(rig.buffer(), kMediaVideo), (Log{"12@0", "22@40"}));
  EXPECT_EQ(rig.buffer().headTimestamp(kMediaData), 10u);
}

// A stream the peer-to-peer transport carries tells no server: its playback
// buffer is flushed, a held pause that was sent is let go, and the sample
// access it was granted goes.
TEST(StreamBufferTimeTest, APeerCarriedStreamFlushesAndLetsItsHeldPauseGo) {
  SeekRig rig(1000);
  rig.stream->setStreamId(7);
  NetStreamFields& fields = rig.stream->fields();
  fields.peerCarried = true;
  fields.audioSampleAccess = fields.videoSampleAccess = true;
  StreamRequestState& request = rig.buffer().requestState();
  request.pauseHold = request.pauseSent = true;
  rig.buffer().append(key(0));
  ASSERT_EQ(queueOf(rig.buffer(), kMediaVideo), Log{"12@0"});
  rig.buffer().setKeepTimeHeld(true);
  rig.stream->buffering().setScriptBufferTime(800);
  EXPECT_TRUE(controlEvents(rig.connection).empty());
  EXPECT_EQ(rig.buffer().bufferTime(), 800u);
  EXPECT_EQ(queueOf(rig.buffer(), kMediaVideo), Log{}) << "flushed";
  EXPECT_FALSE(rig.buffer().keepTimeHeld());
  EXPECT_FALSE(request.pauseSent);
  EXPECT_FALSE(fields.audioSampleAccess);
  EXPECT_FALSE(fields.videoSampleAccess);
}

TEST(StreamBufferTimeTest, ARejoinedStreamStartsAgainOnTheNewConnection) {
  SeekRig rig(1000);
  rig.stream->setStreamId(7);
  rig.stream->setPausedByScript(true);
  rig.stream->rejoinConnection();  // the server did not grant 0x20
  EXPECT_EQ(rig.stream->streamId(), 7u);
  rig.connection.setServerCapabilities(NetConnection::kCapabilitySurvivesTransportLoss);
  rig.stream->rejoinConnection();
  EXPECT_EQ(rig.stream->streamId(), 0u);
  // Paused without a wanted pause: the internal pause goes again, once
  // the server gave the stream its id.
  rig.stream->setStreamId(9);
  EXPECT_EQ(commandsOf(*rig.stream), Log{"pause 0 null true -1"});
}

TEST(StreamBufferTimeTest, TheLiveDelayTargetIsKeptOnlyByABufferedLiveStream) {
  struct Row {
    const char* name;
    uint32_t bufferTime;
    bool bufferedPlay;
    bool fileInput;
    uint32_t target;
  } rows[] = {
      {"buffered live", 1000, false, false, 2500},
      {"no buffer time", 0, false, false, 0},
      {"a buffered play", 1000, true, false, 0},
      {"a file", 1000, false, true, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SeekRig rig(row.bufferTime);
    rig.buffer().setBufferedPlay(row.bufferedPlay);
    if (row.fileInput) rig.stream->setFileInput(std::make_unique<StreamFileInput>());
    rig.stream->buffering().setLiveDelayTarget(2500);
    EXPECT_EQ(rig.stream->liveDelayTarget(), row.target);
  }
}

}  // namespace
}  // namespace net
