// The back buffer: presented messages kept once, trimmed behind the key
// frame more than the window old with audio and data following, the saved
// AVC header; the seek set-up from the history, and the step targets.
#include <gtest/gtest.h>

#include "net/media/stream/tests/StreamVideoRig.h"

namespace net {
namespace {

using namespace videotest;
using Log = std::vector<std::string>;

TEST(StreamBackBufferTest, TheSameFrameTwiceIsKeptOnceAndCommandsAndOlderFramesNever) {
  SeekRig rig;
  present(*rig.stream, key(1000));
  present(*rig.stream, key(1000));                                            // the same again
  present(*rig.stream, inter(900));                                           // older than the tail
  present(*rig.stream, message(kMessageVideo, 1100, {0x52, 0x02}));           // start of a seek
  present(*rig.stream, message(kMessageVideo, 1100, {0x57, 0x03}));           // its end
  present(*rig.stream, message(kMessageVideo, 1100, {0x17, 0x02, 0, 0, 0}));  // AVC end
  TCMessage* restamped = data(1200);
  restamped->streamWord1 = 800;  // a data message a seek re-stamped
  present(*rig.stream, restamped);
  present(*rig.stream, inter(1040));
  EXPECT_EQ(backOf(rig.buffer(), kMediaVideo), (Log{"12@1000", "22@1040"}));
  EXPECT_EQ(rig.buffer().backBufferLength(kMediaData), 0);
  // A copy takes the message's own time and composition back.
  TCMessage* seeked = avcInter(2000, 9);
  seeked->streamWord1 = 1500;
  seeked->streamWord2 = 40;
  present(*rig.stream, seeked);
  const TCMessage* kept = rig.buffer().backBufferAt(kMediaVideo, 2);
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(kept->timestamp(), 1500u);
  EXPECT_EQ(kept->payload()[4], 40);
  EXPECT_EQ(kept->streamWord1, -1);
  EXPECT_EQ(rig.stream->buffering().backBufferSpan(), 500.0);
}

TEST(StreamBackBufferTest, AKeyFrameTrimsToTheNewestKeyFrameMoreThanTheWindowOld) {
  SeekRig rig;
  const std::vector<uint8_t> metadata = {0x02, 0x00, 0x0A, 'o', 'n', 'M', 'e', 't', 'a', 'D', 'a', 't', 'a'};
  present(*rig.stream, avcHeader(0));
  present(*rig.stream, message(kMessageDataAmf0, 0, metadata));
  for (uint32_t t = 0; t <= 10000; t += 250) {
    present(*rig.stream, audio(t));
    if (t % 1000 == 0) {
      present(*rig.stream, avcKey(t));
      present(*rig.stream, data(t + 1));
    } else {
      present(*rig.stream, avcInter(t));
    }
  }
  const TCMessage* start = rig.stream->buffering().backBufferStart();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(describe(*start), "17/01@6000");
  EXPECT_EQ(rig.buffer().backBufferAt(kMediaAudio, 0)->timestamp(), 6000u);
  EXPECT_EQ(rig.buffer().backBufferAt(kMediaData, 0)->timestamp(), 6001u);
  EXPECT_EQ(rig.stream->buffering().backBufferSpan(), 4000.0);
  // The trimmed AVC header and metadata are kept aside.
  ASSERT_NE(rig.buffer().saved(StreamPlaybackBuffer::kSavedVideoConfig), nullptr);
  EXPECT_EQ(describe(*rig.buffer().saved(StreamPlaybackBuffer::kSavedVideoConfig)), "17/00@0");
  ASSERT_NE(rig.buffer().saved(StreamPlaybackBuffer::kSavedDataMessage), nullptr);
  EXPECT_EQ(rig.buffer().saved(StreamPlaybackBuffer::kSavedDataMessage)->length(), metadata.size());
}

TEST(StreamBackBufferTest, AudioAloneTrimsByTheWindow) {
  SeekRig rig;
  for (uint32_t t = 0; t <= 5000; t += 500) present(*rig.stream, audio(t));
  // The head goes while its successor lies more than 3000 ms back.
  EXPECT_EQ(rig.buffer().backBufferAt(kMediaAudio, 0)->timestamp(), 1500u);
}

TEST(StreamBackBufferTest, WithoutInBufferSeekNothingIsKeptOrSeeked) {
  SeekRig rig;
  rig.stream->buffering().setInBufferSeek(false);
  present(*rig.stream, key(1000));
  EXPECT_EQ(rig.buffer().backBufferLength(kMediaVideo), 0);
  rig.buffer().append(inter(1040));
  EXPECT_FALSE(rig.stream->buffering().seekInBackBuffer());
  EXPECT_EQ(queueOf(rig.buffer(), kMediaVideo), Log{"22@1040"});
  EXPECT_EQ(rig.stream->buffering().backBufferSpan(), 0.0);
  EXPECT_EQ(rig.stream->buffering().backBufferStart(), nullptr);
}

TEST(StreamBackBufferTest, ASeekIntoTheHistoryDecodesFromTheKeyFrameUnseen) {
  SeekRig rig;
  present(*rig.stream, avcHeader(0, 0x11));
  for (uint32_t t = 0; t <= 2000; t += 500) present(*rig.stream, t % 2000 == 0 ? avcKey(t) : avcInter(t));
  // The seek handling put the target, 2500, at the queue's head.
  rig.buffer().append(avcInter(2500, 5));
  rig.buffer().append(avcInter(3000, 6));
  rig.buffer().append(avcInter(3500, 7));
  EXPECT_TRUE(rig.stream->buffering().seekInBackBuffer());
  EXPECT_EQ(queueOf(rig.buffer(), kMediaVideo), (Log{"57/02@2500", "17/00@2500", "17/01@2500", "57/03@2500",
                                                     "27/01@2500", "27/01@3000", "27/01@3500"}));
  EXPECT_EQ(backOf(rig.buffer(), kMediaVideo),
            (Log{"17/00@0", "17/01@0", "27/01@500", "27/01@1000", "27/01@1500"}));
  EXPECT_EQ(rig.buffer().avcFrameCount(), 4u);
  // The key frame decoded unseen keeps its own time and composition, and
  // its composition moves by its distance to the target.
  const TCMessage* frame = rig.buffer().videoMessageAt(2);
  EXPECT_EQ(frame->streamWord1, 2000);
  EXPECT_EQ(frame->streamWord2, 0);
  EXPECT_EQ(readBigEndian(frame->payload() + 2, 3), 0xFFFE0Cu);  // -500
  // The copied header keeps nothing of its own.
  EXPECT_EQ(rig.buffer().videoMessageAt(1)->payload()[5], 0x11);
  // Restoring the marks puts the times back and drops the command frames.
  rig.stream->setPresentationMode(1);
  rig.buffer().restoreSeekMarks();
  EXPECT_EQ(queueOf(rig.buffer(), kMediaVideo),
            (Log{"17/00@0", "17/01@2000", "27/01@2500", "27/01@3000", "27/01@3500"}));
  EXPECT_EQ(readBigEndian(rig.buffer().videoMessageAt(1)->payload() + 2, 3), 0u);
}

TEST(StreamBackBufferTest, ATrimmedAvcHeaderIsStillPrependedBySeeking) {
  SeekRig rig;
  present(*rig.stream, avcHeader(0));
  for (uint32_t t = 0; t <= 10000; t += 500) present(*rig.stream, t % 1000 == 0 ? avcKey(t) : avcInter(t));
  ASSERT_NE(rig.buffer().saved(StreamPlaybackBuffer::kSavedVideoConfig), nullptr);
  rig.buffer().append(avcInter(10250));
  EXPECT_TRUE(rig.stream->buffering().seekInBackBuffer());
  EXPECT_EQ(queueOf(rig.buffer(), kMediaVideo),
            (Log{"57/02@10250", "17/00@10250", "17/01@10250", "57/03@10250", "27/01@10250"}));
}

TEST(StreamBackBufferTest, StepTargetsFallBackToAudioThenNone) {
  SeekRig rig;
  EXPECT_EQ(rig.buffer().stepTargetTime(1), -1);
  rig.buffer().append(audio(700));
  EXPECT_EQ(rig.buffer().stepTargetTime(1), 700);
  rig.buffer().append(key(900));
  rig.buffer().append(inter(940));
  rig.buffer().append(inter(980));
  EXPECT_EQ(rig.buffer().stepTargetTime(1), 900);
  EXPECT_EQ(rig.buffer().stepRequest(), 0);
  EXPECT_EQ(rig.buffer().stepTargetTime(3), 980);
  EXPECT_EQ(rig.buffer().stepTargetTime(4), -1);
  EXPECT_EQ(rig.buffer().stepTargetTime(-1), -1);  // no history yet
  present(*rig.stream, key(800));
  present(*rig.stream, inter(840));
  EXPECT_EQ(rig.buffer().stepTargetTime(-1), 840);
  EXPECT_EQ(rig.buffer().stepTargetTime(-2), 800);
  EXPECT_EQ(rig.buffer().stepTargetTime(-3), -1);
}

}  // namespace
}  // namespace net
