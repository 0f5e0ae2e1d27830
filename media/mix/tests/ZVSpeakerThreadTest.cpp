// The speaker's buffers handed back while the output's pump runs on a
// thread of its own: the main thread plays messages and changes format
// (each change stops the speaker, which returns its pending buffers) while
// the pump refills queue buffers and returns buffers too. Also run under
// the thread sanitizer; a lock taken in the wrong order deadlocks here.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "media/mix/StreamSoundPlayer.h"
#include "media/mix/ZVSpeaker.h"
#include "platform/audio/AudioOutput.h"

namespace media {
namespace {

class ThreadHost final : public StreamSoundHost {
 public:
  uint32_t nowMilliseconds() const override { return now.load(); }
  std::unique_ptr<PlatformSpeakerBase> makeSpeaker(StreamSoundPlayer& owner) override {
    return std::make_unique<ZVSpeaker>(owner, output);
  }
  platform::audio::AudioOutput output;
  std::atomic<uint32_t> now{1000};
};

TEST(ZVSpeakerThreads, BuffersComeBackDuringAStopWhileThePumpRefills) {
  ThreadHost host;
  std::atomic<bool> done{false};
  std::thread pump([&] {
    std::vector<int16_t> out(256 * 2);
    while (!done.load()) {
      host.output.render(out.data(), 256);
      host.output.deliverDone();
      host.now.fetch_add(6);
    }
  });
  {
    StreamSoundPlayer player(host, nullptr);
    const uint8_t formats[2] = {0x0E, 0x0A};  // 44.1 and 22.05 kHz mono
    for (int round = 0; round < 120; ++round) {
      std::vector<uint8_t> message(1 + 441 * 2, 0x11);
      message[0] = formats[round % 2];
      for (int i = 0; i < 16; ++i) player.play({message, uint32_t(10 * i), 0});
      EXPECT_GE(player.buffered(), 0);
    }
  }
  done.store(true);
  pump.join();
}

}  // namespace
}  // namespace media
