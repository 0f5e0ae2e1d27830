// The video pass: due frames presented, late ones decoded unseen or
// dropped before a later key frame, the frame-queue source with its live
// delay, the internal pause by buffer (exactly one) and the request to
// transmit again, the connection's service running it, a buffer time the
// transport delivers for an older movie waiting for the next pass, and the
// video command frames that switch the presentation mode.
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

#include "media/mix/StreamSoundPlayer.h"

#include "net/media/stream/tests/StreamChannelDrain.h"
#include "net/media/stream/tests/StreamVideoRig.h"

namespace net {
namespace {

using namespace videotest;
using Log = std::vector<std::string>;

struct PassRig : SeekRig {
  RecordingView view;
  explicit PassRig(uint32_t bufferTime = 100, int32_t version = 10,
                   media::StreamSoundHost* soundHost = nullptr)
      : SeekRig(bufferTime, false, version, soundHost) {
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
  EXPECT_EQ(rig.stream->time().seconds(), 0.0);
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
  EXPECT_EQ(rig.stream->time().seconds(), 0.12);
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
  platform::CriticalSectionScope hold(rig.stream->statistics().meterLock());
  EXPECT_EQ(rig.stream->statistics().meter(StreamStatistics::kMeterVideoPresented).count(),
            4u);  // 0, 40 and 80 dropped, 120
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
  EXPECT_EQ(rig.stream->time().seconds(), 1.04);
}

// A sound output whose speaker holds every block until the test plays it,
// on the rig's clock.
struct HoldingSpeaker final : media::PlatformSpeakerBase {
  using PlatformSpeakerBase::PlatformSpeakerBase;
  bool isAvailable() override { return true; }
  void stop() override {
    while (!queue.empty()) playNext();
  }
  void closeOutput() override {}
  void pause() override { paused = true; }
  void resume() override { paused = false; }
  bool isPaused() const override { return paused; }
  void enqueue(media::SoundBuffer* buffer) override { queue.push_back(buffer); }
  void bufferCreated(media::SoundBuffer*) override {}
  void bufferFreed(media::SoundBuffer*) override {}
  void playNext() {
    media::SoundBuffer* buffer = queue.front();
    queue.pop_front();
    m_owner.bufferDone(buffer);
  }
  bool paused = false;
  std::deque<media::SoundBuffer*> queue;
};

struct HoldingHost final : media::StreamSoundHost {
  explicit HoldingHost(const uint32_t& now) : now(now) {}
  uint32_t nowMilliseconds() const override { return now; }
  std::unique_ptr<media::PlatformSpeakerBase> makeSpeaker(media::StreamSoundPlayer& owner) override {
    auto made = std::make_unique<HoldingSpeaker>(owner);
    speaker = made.get();
    return made;
  }
  const uint32_t& now;
  HoldingSpeaker* speaker = nullptr;
};

// Unbuffered audio: 100 ms messages of 16-bit mono PCM at 44.1 kHz from
// time 0, handed to the sound output by the main thread's pass.
void playUnbufferedTone(NetStream& stream, int messages) {
  for (int i = 0; i < messages; ++i) {
    std::vector<uint8_t> bytes(1 + 4410 * 2, 0);
    bytes[0] = 0x0E;
    for (size_t k = 1; k < bytes.size(); ++k) bytes[k] = uint8_t(k * 7);
    stream.playAudioMessage(message(kMessageAudio, uint32_t(i * 100), bytes));
  }
  stream.servicePlayback();
}

// Without a buffer time the sound output plays the stream's audio: the
// time it holds queued counts in the live delay, setting the buffer time
// to 0 flushes it, and while it plays the frame queue's video moves the
// playback clock up to its position.
TEST(StreamVideoPassTest, TheSoundOutputCountsInTheLiveDelayIsFlushedAtBufferTimeZeroAndLeadsTheClock) {
  uint32_t hostNow = 50000;
  HoldingHost host(hostNow);
  PassRig rig(0, 10, &host);
  media::StreamSoundPlayer* output = rig.stream->soundOutput().player();
  ASSERT_NE(output, nullptr);
  playUnbufferedTone(*rig.stream, 12);
  ASSERT_NE(host.speaker, nullptr);
  ASSERT_GT(output->buffered(), 0);
  EXPECT_EQ(rig.stream->frameQueue().bufferedTime(), 0u);
  EXPECT_EQ(rig.stream->buffering().liveDelayMs(), uint32_t(output->buffered()));

  // The speaker plays a block; the clock runs 100 ms behind the output.
  host.speaker->playNext();
  hostNow += 300;
  ASSERT_TRUE(output->isPlaying());
  const uint32_t position = output->currentTime();
  ASSERT_GT(position, 100u);
  rig.buffer().restartClock(rig.now - (position - 100));
  ASSERT_EQ(rig.buffer().clock(), int32_t(position - 100));
  rig.stream->queueIncoming(key(0), true);
  rig.stream->videoPass();
  EXPECT_EQ(rig.buffer().clock(), int32_t(position));
  // Ahead of the output the clock stays.
  rig.now += 50;
  rig.stream->videoPass();
  EXPECT_EQ(rig.buffer().clock(), int32_t(position + 50));

  rig.stream->setBufferTimeFromScript(0);
  EXPECT_EQ(output->buffered(), 0);
  EXPECT_TRUE(host.speaker->queue.empty());
  EXPECT_EQ(rig.stream->buffering().liveDelayMs(), 0u);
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

TEST(StreamVideoPassTest, CommandFramesSetThePresentationModeOnlyOnABufferedStream) {
  struct Row {
    std::vector<uint8_t> payload;
    uint32_t bufferTime;
    int32_t modeBefore;
    bool flag;
    bool isCommandFrame;
    int32_t modeAfter;
    bool seekDataAfter;
  } rows[] = {
      {{0x57, 0x00}, 1000, 0, false, true, 1, true},  // sequence start
      {{0x57, 0x02}, 1000, 0, false, true, 1, true},  // sequence end
      {{0x57, 0x01}, 1000, 1, false, true, 0, false}, {{0x57, 0x03}, 1000, 1, false, true, 0, false},
      {{0x57, 0x01}, 1000, 1, true, true, 1, true},  // flag set: nothing changes
      {{0x57, 0x04}, 1000, 1, false, true, 1, true},  {{0x57}, 1000, 0, false, true, 0, true},
      {{0x57, 0x00}, 0, 0, false, true, 0, true},  // buffer time 0: nothing changes
      {{0x17, 0x00}, 1000, 0, false, false, 0, true}, {{}, 1000, 0, false, false, 0, true},
  };
  for (const Row& row : rows) {
    std::unique_ptr<TCMessage> frame(message(kMessageVideo, 40, row.payload));
    SCOPED_TRACE(describe(*frame) + " buffer " + std::to_string(row.bufferTime) + (row.flag ? " flag" : ""));
    SeekRig rig(row.bufferTime);
    rig.stream->setPresentationMode(row.modeBefore);
    rig.buffer().setSeekData(true);
    EXPECT_EQ(rig.stream->handleVideoCommandFrame(*frame, row.flag), row.isCommandFrame);
    EXPECT_EQ(rig.stream->presentationMode(), row.modeAfter);
    EXPECT_EQ(rig.buffer().seekData(), row.seekDataAfter);
  }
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
    rig.stream->buffering().applyTransportBufferTime(2500);
    EXPECT_EQ(rig.stream->buffering().bufferTimeMilliseconds(), version >= 8 ? 2500u : 100u);
    rig.stream->videoPass();
    EXPECT_EQ(rig.stream->buffering().bufferTimeMilliseconds(), 2500u);
    EXPECT_EQ(rig.buffer().bufferTime(), 2500u);
  }
}

}  // namespace
}  // namespace net
