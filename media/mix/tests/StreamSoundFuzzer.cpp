// libFuzzer entry of the stream sound player (clang builds only): the input
// is a stream's audio messages as a peer sends them. The first byte says
// whether the host transcodes Nellymoser, whether the player has an owner
// and whether its speaker is the tests' holding one or the audio-queue
// speaker on an output rendered here; then each message is a flags byte, a
// 16-bit big-endian length and that many bytes (the format byte first).
// Flags: bit 0 the transform stream's id, bit 1 a caller's transform, bit 2
// the speaker plays a buffer (or the output renders 512 frames) afterwards,
// bit 3 the clock moves 40 ms. Each message is a block of its own size, so a
// read past it is caught; whatever the messages, the player's buffered time
// never goes below zero and it stops cleanly.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "media/mix/StreamSoundPlayer.h"
#include "media/mix/ZVSpeaker.h"
#include "media/mix/tests/StreamSoundFakes.h"
#include "platform/audio/AudioOutput.h"

namespace {

struct HalfVolumeOwner final : media::StreamSoundOwner {
  bool ownerSoundTransform(media::SoundXform* transform) const override {
    *transform = {50, 100, 0, 0, 100};
    return true;
  }
};

// The holding speaker's host, or one whose speaker plays on an output that
// a speaker's turn renders.
struct FuzzHost final : media::StreamSoundHost {
  uint32_t nowMilliseconds() const override { return fakes.now; }
  std::unique_ptr<media::PlatformSpeakerBase> makeSpeaker(media::StreamSoundPlayer& owner) override {
    if (!queued) return fakes.makeSpeaker(owner);
    return std::make_unique<media::ZVSpeaker>(owner, output);
  }
  bool transcodesNellymoser() const override { return fakes.transcodes; }
  void speakersTurn() {
    if (!queued) {
      if (!fakes.speaker->queue.empty()) fakes.speaker->playNext();
      return;
    }
    int16_t frames[2 * 512];
    output.render(frames, 512);
    output.deliverDone();
  }

  bool queued = false;
  media::test::FakeHost fakes;
  platform::audio::AudioOutput output;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  FuzzHost host;
  host.fakes.transcodes = data[0] & 1;
  host.queued = data[0] & 4;
  HalfVolumeOwner owner;
  const media::SoundXform louder{200, 100, 0, 0, 100};
  {
    media::StreamSoundPlayer player(host, data[0] & 2 ? &owner : nullptr);
    size_t at = 1;
    uint32_t timestamp = 0;
    while (at + 3 <= size) {
      const uint8_t flags = data[at];
      const size_t length = std::min<size_t>(size_t(data[at + 1]) << 8 | data[at + 2], size - at - 3);
      at += 3;
      const std::vector<uint8_t> bytes(data + at, data + at + length);
      at += length;
      const media::StreamAudioMessage message{bytes, timestamp,
                                              flags & 1 ? media::kTransformRecordStream : 1u};
      player.play(message, flags & 2 ? &louder : nullptr);
      timestamp += 20;
      if (flags & 4) host.speakersTurn();
      if (flags & 8) host.fakes.now += 40;
      if (player.buffered() < 0) __builtin_trap();
      player.currentTime();
    }
  }
  return 0;
}
