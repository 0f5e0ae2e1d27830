// The video pass: due frames presented, late ones decoded unseen or
// dropped before a later key frame, the frame-queue source with its live
// delay, the internal pause by buffer (exactly one) and the request to
// transmit again, the connection's service running it, and a buffer time
// the transport delivers for an older movie waiting for the next pass.
#include <gtest/gtest.h>

#include "net/media/stream/tests/StreamChannelDrain.h"
#include "net/media/stream/tests/StreamVideoRig.h"

namespace net {
namespace {

using namespace videotest;
using Log = std::vector<std::string>;

struct PassRig : SeekRig {
  RecordingView view;
  explicit PassRig(uint32_t bufferTime = 100, int32_t version = 10) : SeekRig(bufferTime, false, version) {
    stream->addVideoConsumer(&view, 0, false);
    stream->setStreamId(5);
    connection.setServerCapabilities(0);  // no history: the pass alone
  }
  void add(TCMessage* message) { buffer().addMessage(message, false); }
  std::vector<std::string> commands() {
    Log out;
    for (const auto& sent : streamtest::drainSent(*stream->channelForKind(kMediaData)))
      out.push_back(sent.text(" "));
    return out;
  }
};

TEST(StreamVideoPassTest, DueFramesArePresentedAndLateOnesDecodedUnseen) {
  PassRig rig;
  for (uint32_t t = 0; t <= 120; t += 40) rig.add(t == 0 ? key(t) : inter(t));
  ASSERT_FALSE(rig.buffer().buffering());
  EXPECT_TRUE(rig.stream->videoPass());
  EXPECT_EQ(rig.view.events, (Log{"decoder", "decode 12@0", "pending cleared", "invalidate"}));
  EXPECT_EQ(rig.stream->streamTimeSeconds(), 0.0);
  rig.view.events.clear();
  rig.now += 50;
  EXPECT_TRUE(rig.stream->videoPass());
  EXPECT_EQ(rig.view.events, (Log{"decode 22@40", "pending cleared", "invalidate"}));
  rig.view.events.clear();
  // 200 ms later two frames are due: the older one is decoded unseen.
  rig.now += 200;
  EXPECT_TRUE(rig.stream->videoPass());
  EXPECT_EQ(rig.view.events,
            (Log{"decode 22@80", "pending cleared", "decode 22@120", "pending cleared", "invalidate"}));
  EXPECT_EQ(rig.stream->fields().droppedFrames, 0.0);
  // The queue ran empty: the clock stopped, the time stays the frame's.
  EXPECT_EQ(rig.stream->streamTimeSeconds(), 0.12);
  // Nothing due: nothing presented.
  EXPECT_FALSE(rig.stream->videoPass());
}

TEST(StreamVideoPassTest, LateFramesBeforeADueKeyFrameAreDroppedUndecoded) {
  PassRig rig;
  rig.add(key(0));
  rig.add(inter(40));
  rig.add(inter(80));
  rig.add(key(120));
  rig.add(inter(400));
  EXPECT_TRUE(rig.stream->videoPass());
  rig.view.events.clear();
  rig.now += 200;
  EXPECT_TRUE(rig.stream->videoPass());
  EXPECT_EQ(rig.view.events, (Log{"decode 12@120", "pending cleared", "invalidate"}));
  EXPECT_EQ(rig.stream->fields().droppedFrames, 2.0);
  platform::CriticalSectionScope hold(rig.stream->meterLock());
  EXPECT_EQ(rig.stream->meter(NetStream::kMeterVideoPresented).count(), 4u);  // 0, 40 and 80 dropped, 120
}

TEST(StreamVideoPassTest, TheFrameQueuePresentsOnceItsVideoSpansLittle) {
  PassRig rig(0);
  for (uint32_t t = 1000; t <= 1160; t += 40) rig.stream->queueIncoming(t == 1000 ? key(t) : inter(t), true);
  EXPECT_TRUE(rig.stream->videoPass());
  // 1000 is kept for a round and decoded unseen (drawn all the same: the
  // view took the decoder just now); 1040 leaves two changes of time
  // queued, fewer than three: it is presented.
  EXPECT_EQ(rig.view.events, (Log{"decoder", "decode 12@1000", "pending cleared", "invalidate",
                                  "decode 22@1040", "pending cleared", "invalidate"}));
  EXPECT_EQ(rig.stream->fields().liveDelayPosition, 1040u);
  EXPECT_EQ(rig.stream->streamTimeSeconds(), 1.04);
}

TEST(StreamVideoPassTest, APausedStreamWhoseBufferReachesThePauseLimitSendsOneInternalPause) {
  PassRig rig(100);
  rig.buffer().setBufferedPlay(true);
  rig.stream->setPausedByScript(true);
  rig.buffer().requestState().pauseWanted = true;
  rig.add(audio(0));
  rig.add(audio(59000));
  EXPECT_FALSE(rig.stream->videoPass());
  EXPECT_TRUE(rig.commands().empty());  // 59,000 ms: below the 60,000 limit
  rig.add(audio(60000));
  rig.stream->videoPass();
  rig.stream->videoPass();
  EXPECT_EQ(rig.commands(), Log{"pause 0 null true 60000"});
  EXPECT_EQ(rig.buffer().requestState().internalPauseCount, 1u);
}

TEST(StreamVideoPassTest, AStreamThatStoppedTransmittingAsksAgainBelowTheResumeLimit) {
  PassRig rig(100);
  rig.connection.setServerCapabilities(NetStream::kCapabilityInBufferSeek);
  rig.stream->setPlayRequested(true);
  rig.add(audio(0));
  // Paused: not yet.
  rig.stream->setNotTransmitting(true);
  rig.stream->setPausedByScript(true);
  rig.stream->videoPass();
  EXPECT_TRUE(rig.commands().empty());
  rig.stream->setPausedByScript(false);
  rig.stream->videoPass();
  const Log sent = rig.commands();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].rfind("startTransmit 0 null", 0), 0u) << sent[0];
  EXPECT_FALSE(rig.stream->notTransmitting());
  // Asked once: the next pass sends nothing.
  rig.stream->videoPass();
  EXPECT_TRUE(rig.commands().empty());
}

TEST(StreamVideoPassTest, TheConnectionsServiceRunsEveryStreamsPass) {
  PassRig rig;
  rig.add(key(0));
  rig.add(inter(200));
  EXPECT_TRUE(rig.connection.anyStreamBusy());
  EXPECT_FALSE(rig.connection.anyStreamBusy());
}

TEST(StreamVideoPassTest, OlderMoviesApplyATransportBufferTimeAtTheNextPass) {
  for (int32_t version : {7, 8}) {
    SCOPED_TRACE(version);
    PassRig rig(100, version);
    rig.stream->applyTransportBufferTime(2500);
    EXPECT_EQ(rig.stream->bufferTimeMilliseconds(), version >= 8 ? 2500u : 100u);
    rig.stream->videoPass();
    EXPECT_EQ(rig.stream->bufferTimeMilliseconds(), 2500u);
    EXPECT_EQ(rig.buffer().bufferTime(), 2500u);
  }
}

}  // namespace
}  // namespace net
