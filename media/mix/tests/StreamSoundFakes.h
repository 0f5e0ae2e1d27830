// A speaker that holds what it is given until its user plays it, and a host
// on a clock its user moves: the stream sound player's tests and its fuzz
// target drive the player through them.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "media/mix/StreamSoundPlayer.h"

namespace media::test {

// Holds what it is given until its user plays it.
class FakeSpeaker final : public PlatformSpeakerBase {
 public:
  using PlatformSpeakerBase::PlatformSpeakerBase;
  bool isAvailable() override { return available; }
  void stop() override {
    ++stops;
    while (!queue.empty()) playNext();
  }
  void closeOutput() override { ++closes; }
  void pause() override { paused = true; }
  void resume() override {
    paused = false;
    ++resumes;
  }
  bool isPaused() const override { return paused; }
  void enqueue(SoundBuffer* buffer) override {
    queue.push_back(buffer);
    enqueued.push_back({buffer->bytes, buffer->duration});
  }
  void bufferCreated(SoundBuffer*) override { ++created; }
  void bufferFreed(SoundBuffer*) override { ++freed; }
  void playNext() {
    SoundBuffer* buffer = queue.front();
    queue.pop_front();
    m_owner.bufferDone(buffer);
    ++returned;
  }

  struct Queued {
    int32_t bytes;
    int32_t duration;
  };
  bool available = true;
  bool paused = false;
  int stops = 0, closes = 0, resumes = 0, created = 0, freed = 0, returned = 0;
  std::deque<SoundBuffer*> queue;
  std::vector<Queued> enqueued;
};

class FakeHost final : public StreamSoundHost {
 public:
  uint32_t nowMilliseconds() const override { return now; }
  std::unique_ptr<PlatformSpeakerBase> makeSpeaker(StreamSoundPlayer& owner) override {
    auto made = std::make_unique<FakeSpeaker>(owner);
    speaker = made.get();
    return made;
  }
  bool transcodesNellymoser() const override { return transcodes; }

  uint32_t now = 1000;
  bool transcodes = false;
  FakeSpeaker* speaker = nullptr;
};

}  // namespace media::test
