// The video pass and the in-buffer seeks against the stream's other
// threads: a receive-thread stand-in adding video and audio to the
// playback buffer, and a sound-thread stand-in taking audio under the
// mix's lock, while the main thread runs passes (video consumer lock, then
// the buffer's) and seeks into the history (mix lock, then the buffer's).
// Run under the thread sanitizer: races and lock orders.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "net/media/stream/tests/StreamVideoRig.h"

namespace net {
namespace {

using namespace videotest;

TEST(StreamVideoPassThreadTest, PassesAndSeeksWhileTheReceiveAndSoundThreadsRun) {
  platform::CriticalSection mixLock;
  ClosingTransportList closing;
  NetConnection connection{closing};
  connection.setServerCapabilities(NetStream::kCapabilityInBufferSeek);
  media::VideoDecompressorFactory factory{media::test::recordingMakers()};
  StreamEnvironment environment;
  environment.videoDecoders = &factory;
  environment.soundLock = &mixLock;
  std::unique_ptr<NetStream> stream(NetStream::create(&connection, environment));
  RecordingView view;
  stream->addVideoConsumer(&view, 0, false);
  stream->buffering().setInBufferSeek(true);
  stream->setDirection(NetStream::kPlaying);
  stream->buffering().setBufferTime(100);
  stream->playbackBuffer().setKeepTimeHeld(false);

  std::atomic<bool> done{false};
  std::thread receive([&] {
    for (uint32_t t = 0; !done.load(); t += 20) {
      stream->addToPlaybackBuffer(t % 1000 == 0 ? key(t) : inter(t));
      stream->addToPlaybackBuffer(audio(t));
      if (t % 2000 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::thread sound([&] {
    while (!done.load()) {
      platform::CriticalSectionScope mix(mixLock);
      delete stream->playbackBuffer().nextDueMessage(kMediaAudio);
    }
  });
  // At least 3,000 rounds, and on until a frame was presented (the
  // receive thread may start late), within 10 s.
  int presented = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (int round = 0; round < 3000 || (presented == 0 && std::chrono::steady_clock::now() < deadline);
       ++round) {
    presented += stream->videoPass() ? 1 : 0;
    if (round % 50 == 25) {
      const TCMessage* start = stream->buffering().backBufferStart();
      const uint32_t target = start ? start->timestamp() + 40 : 0;
      stream->buffering().seekInBuffer(target, nullptr, false, true);
    }
    if (round % 70 == 35) stream->buffering().step(-1, nullptr);
  }
  done.store(true);
  receive.join();
  sound.join();
  EXPECT_GT(presented, 0);
}

}  // namespace
}  // namespace net
