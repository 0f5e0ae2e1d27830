// The stream's sound channel with the mix's pass on a thread of its own
// (the output's pump) while the main thread appends, opens the channel,
// changes the transform, removes the channel at the end of the data and
// flushes: the fill's buffer lock inside the mix's lock against the main
// thread's mix-then-buffer order. Run under the thread sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "media/mix/tests/TestSoundMix.h"
#include "net/media/stream/NetStream.h"

namespace net {
namespace {

TCMessage* pcmMessage(uint32_t timestamp, uint8_t format) {
  std::vector<uint8_t> bytes(1 + 2 * 441, 0x11);
  bytes[0] = format;
  auto* m = new TCMessage(int32_t(bytes.size()));
  m->setType(kMessageAudio);
  m->setTimestamp(timestamp);
  m->appendPayload(bytes.data(), int32_t(bytes.size()));
  return m;
}

TEST(StreamSoundThreadTest, TheMixPullsWhileTheMainThreadOpensRemovesAndFlushes) {
  media::test::TestSoundMix mix;
  ClosingTransportList closing;
  NetConnection connection(closing);
  connection.setServerless(true);
  StreamEnvironment environment;
  environment.soundMix = &mix;
  environment.soundLock = &mix.soundLock();
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, environment));
  stream->buffering().setBufferTime(40);
  stream->playbackBuffer().setKeepTimeHeld(false);
  StreamPlaybackBuffer& buffer = stream->playbackBuffer();
  std::atomic<bool> done{false};
  std::atomic<int> buffers{0};
  std::thread pump([&] {
    // A bounded number of buffers: the test platform keeps each one.
    while (!done.load() && buffers.load() < 2000) {
      mix.playBuffer();
      buffers.fetch_add(1);
      std::this_thread::yield();
    }
  });
  // The pump is running before the main thread starts, so the two overlap
  // however the threads are scheduled.
  while (buffers.load() == 0) std::this_thread::yield();
  int opened = 0;
  // Every round runs, whether or not the pump has stopped at its bound.
  for (uint32_t round = 0; round < 400; ++round) {
    const uint32_t base = round * 100;
    for (uint32_t i = 0; i < 8; ++i) buffer.append(pcmMessage(base + i * 10, round % 4 == 3 ? 0x06 : 0x0E));
    buffer.noteBufferFull(nullptr);
    stream->soundOutput().manageSoundChannel();
    if (buffer.soundChannel()) ++opened;
    const int32_t transform[5] = {int32_t(round % 100), 100, 0, 0, 100};
    stream->soundOutput().setSoundTransform(transform);
    stream->playbackBuffer().ensureSoundShifter();
    (void)buffer.clock();
    if (round % 5 == 1) {
      buffer.setEndOfData();
      buffer.enterBuffering();
      stream->soundOutput().manageSoundChannel();
    }
    if (round % 3 == 2) buffer.flush(false, round % 2 == 0);
    if (round % 5 == 1) {
      buffer.flush(false, false);
      buffer.setKeepTimeHeld(false);
    }
  }
  done.store(true);
  pump.join();
  EXPECT_GT(opened, 0);
  EXPECT_GT(buffers.load(), 0);
  stream.reset();
  EXPECT_EQ(mix.channels(), nullptr);
}

}  // namespace
}  // namespace net
