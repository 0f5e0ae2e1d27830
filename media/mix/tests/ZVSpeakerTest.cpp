// The speaker on an audio queue of a device the test renders by hand: the
// queue starts at the second buffer and plays both in order, converted to
// 44.1 kHz stereo; silence when nothing is pending or while paused, the
// pending buffers kept; a stop returns each pending buffer once and does
// nothing before the start; a buffer larger than a queue buffer is split;
// the queue buffers' size and rate follow the owner's format.
#include "media/mix/ZVSpeaker.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "media/mix/StreamSoundPlayer.h"
#include "platform/audio/AudioOutput.h"

namespace media {
namespace {

class SpeakerHost final : public StreamSoundHost {
 public:
  uint32_t nowMilliseconds() const override { return 1000; }
  std::unique_ptr<PlatformSpeakerBase> makeSpeaker(StreamSoundPlayer& owner) override {
    auto made = std::make_unique<ZVSpeaker>(owner, output);
    speaker = made.get();
    return made;
  }
  platform::audio::AudioOutput output;
  ZVSpeaker* speaker = nullptr;
};

// An owner whose format stays the one it starts with: Nellymoser 8 kHz,
// decoded 16-bit mono.
struct Spoken {
  SpeakerHost host;
  StreamSoundPlayer owner{host, nullptr};
  ZVSpeaker& speaker() { return *host.speaker; }
  std::vector<std::unique_ptr<SoundBuffer>> made;

  // A buffer of `frames` 16-bit mono frames of one value.
  SoundBuffer* buffer(int32_t frames, int16_t value, int32_t duration = 10) {
    auto b = std::make_unique<SoundBuffer>();
    b->owner = &owner;
    b->capacity = b->bytes = frames * 2;
    b->duration = duration;
    b->samples = std::make_unique<uint8_t[]>(size_t(b->bytes));
    for (int32_t k = 0; k < frames; ++k) {
      b->samples[size_t(2 * k)] = uint8_t(uint16_t(value));
      b->samples[size_t(2 * k + 1)] = uint8_t(uint16_t(value) >> 8);
    }
    made.push_back(std::move(b));
    return made.back().get();
  }
  // The device's turns: `frames` frames played 512 at a time, the done
  // buffers refilled after each.
  std::vector<int16_t> render(int32_t frames) {
    std::vector<int16_t> out(size_t(frames) * 2);
    for (int32_t at = 0; at < frames; at += 512) {
      host.output.render(out.data() + 2 * at, std::min(512, frames - at));
      host.output.deliverDone();
    }
    return out;
  }
};

// Frames [from, to) of a rendered stereo run all hold `value` on both sides.
void expectRun(const std::vector<int16_t>& out, size_t from, size_t to, int16_t value) {
  for (size_t f = from; f < to; ++f) {
    ASSERT_EQ(out[2 * f], value) << f;
    ASSERT_EQ(out[2 * f + 1], value) << f;
  }
}

TEST(ZVSpeaker, TheSecondBufferStartsTheQueueAndBothPlayInOrder) {
  Spoken s;
  SoundBuffer* a = s.buffer(800, 1000);  // 100 ms at 8 kHz: 4,410 frames at 44.1 kHz
  SoundBuffer* b = s.buffer(800, 2000);
  s.speaker().enqueue(a);
  EXPECT_FALSE(s.speaker().running());
  EXPECT_EQ(s.speaker().pendingCount(), 1);
  s.speaker().enqueue(b);
  EXPECT_TRUE(s.speaker().running());
  EXPECT_EQ(s.speaker().queueRate(), 8000);
  EXPECT_EQ(s.speaker().queueBufferBytes(), 16384);
  // Both copied into the two queue buffers: both back with the owner.
  EXPECT_TRUE(a->free);
  EXPECT_TRUE(b->free);
  EXPECT_EQ(s.speaker().pendingCount(), 0);
  const std::vector<int16_t> out = s.render(12000);
  expectRun(out, 0, 4400, 1000);
  expectRun(out, 4420, 8800, 2000);
  // Nothing pending: the played queue buffers come back as silence.
  expectRun(out, 8830, 12000, 0);
  const std::vector<int16_t> later = s.render(40000);
  expectRun(later, 0, 40000, 0);
}

TEST(ZVSpeaker, WhilePausedTheQueuePlaysSilenceAndKeepsWhatIsPending) {
  Spoken s;
  s.speaker().pause();
  SoundBuffer* a = s.buffer(800, 1000);
  SoundBuffer* b = s.buffer(800, 2000);
  s.speaker().enqueue(a);
  s.speaker().enqueue(b);
  ASSERT_TRUE(s.speaker().running());
  EXPECT_EQ(s.speaker().pendingCount(), 2);
  EXPECT_FALSE(a->free);
  // Two silent queue buffers of 16,384 bytes at 8 kHz: 45,158 frames.
  const std::vector<int16_t> quiet = s.render(40000);
  expectRun(quiet, 0, 40000, 0);
  EXPECT_EQ(s.speaker().pendingCount(), 2);
  s.speaker().resume();
  // The first silent buffer ends at 45,158 frames and is refilled with A,
  // which plays after the second silent one, from 90,316.
  const std::vector<int16_t> out = s.render(60000);
  EXPECT_TRUE(a->free);
  expectRun(out, 0, 50316, 0);
  expectRun(out, 50320, 50316 + 4400, 1000);
}

TEST(ZVSpeaker, StoppingReturnsEachPendingBufferOnceAndNothingBeforeTheStart) {
  Spoken s;
  SoundBuffer* a = s.buffer(800, 1000);
  s.speaker().enqueue(a);
  s.speaker().stop();  // never started: the buffer stays pending
  EXPECT_EQ(s.speaker().pendingCount(), 1);
  EXPECT_FALSE(a->free);

  s.speaker().pause();
  SoundBuffer* b = s.buffer(800, 2000);
  s.speaker().enqueue(b);
  ASSERT_TRUE(s.speaker().running());
  s.speaker().closeOutput();
  EXPECT_FALSE(s.speaker().running());
  EXPECT_TRUE(a->free);
  EXPECT_TRUE(b->free);
  EXPECT_EQ(s.owner.buffered(), -20);  // each 10 ms returned once
  s.speaker().closeOutput();
  EXPECT_EQ(s.owner.buffered(), -20);
  // A stale refill of the stopped queue plays nothing.
  const std::vector<int16_t> out = s.render(1000);
  expectRun(out, 0, 1000, 0);

  // The next two buffers start a new queue.
  s.speaker().resume();
  s.speaker().enqueue(s.buffer(800, 300));
  EXPECT_FALSE(s.speaker().running());
  s.speaker().enqueue(s.buffer(800, 400));
  EXPECT_TRUE(s.speaker().running());
  expectRun(s.render(4000), 0, 4000, 300);
}

TEST(ZVSpeaker, ABufferLargerThanAQueueBufferIsSplit) {
  Spoken s;
  // 20,000 frames at 8 kHz: 8,192 fit a queue buffer of 16,384 bytes, so
  // the two primed queue buffers take 16,384 of them.
  SoundBuffer* big = s.buffer(20000, 1234);
  SoundBuffer* next = s.buffer(100, 99);
  s.speaker().enqueue(big);
  s.speaker().enqueue(next);
  EXPECT_FALSE(big->free);  // its rest is still to copy
  EXPECT_EQ(s.speaker().pendingCount(), 2);
  const std::vector<int16_t> out = s.render(112000);
  EXPECT_TRUE(big->free);
  EXPECT_TRUE(next->free);
  // 20,000 frames at 8 kHz are 110,250 at 44.1 kHz, continuous across the
  // cuts, then the next buffer.
  expectRun(out, 0, 110240, 1234);
  expectRun(out, 110260, 110700, 99);
}

TEST(ZVSpeaker, ARampAt22kHzIsInterpolatedAcrossBuffersTo44kHz) {
  Spoken s;
  // The owner's own block: 441 frames of 10 k at 22,050 Hz, mono 16-bit.
  std::vector<uint8_t> message(1 + 441 * 2);
  message[0] = 0x0A;
  for (int32_t k = 0; k < 441; ++k) {
    message[size_t(1 + 2 * k)] = uint8_t(10 * k);
    message[size_t(2 + 2 * k)] = uint8_t((10 * k) >> 8);
  }
  s.owner.play({message, 0, 0});
  s.speaker().resume();
  ASSERT_EQ(s.speaker().pendingCount(), 1);
  // The ramp goes on in a second buffer.
  SoundBuffer* more = s.buffer(441, 0);
  for (int32_t k = 0; k < 441; ++k) {
    const uint16_t v = uint16_t(10 * (441 + k));
    more->samples[size_t(2 * k)] = uint8_t(v);
    more->samples[size_t(2 * k + 1)] = uint8_t(v >> 8);
  }
  s.speaker().enqueue(more);
  ASSERT_EQ(s.speaker().queueRate(), 22050);
  // Every other output frame is an input frame, the ones between their
  // midpoints: 5 k at frame k, also where the second buffer begins.
  const std::vector<int16_t> out = s.render(1760);
  for (int32_t k = 0; k < 1760; ++k) {
    ASSERT_EQ(out[size_t(2 * k)], 5 * k) << k;
    ASSERT_EQ(out[size_t(2 * k + 1)], 5 * k) << k;
  }
}

TEST(ZVSpeaker, TheQueueBuffersFollowTheOwnersFormat) {
  // 16-bit stereo PCM at 44.1 kHz, and Nellymoser at 16 kHz.
  const struct {
    std::vector<uint8_t> message;
    int32_t bytes;
    int32_t rate;
  } cases[] = {{std::vector<uint8_t>(1 + 441 * 4, 0x0F), 8192, 44100},
               {std::vector<uint8_t>(65, 0x42), 16384, 16000}};
  for (const auto& c : cases) {
    Spoken s;
    const std::vector<uint8_t>& message = c.message;
    s.owner.play({message, 0, 0});
    s.speaker().resume();
    ASSERT_EQ(s.speaker().pendingCount(), 1);
    s.speaker().enqueue(s.buffer(10, 0));
    EXPECT_EQ(s.speaker().queueBufferBytes(), c.bytes);
    EXPECT_EQ(s.speaker().queueRate(), c.rate);
  }
}

}  // namespace
}  // namespace media
