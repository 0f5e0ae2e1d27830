// ZVSpeaker: a stream sound player's speaker on one of the host's audio
// queues (platform/audio). Sound buffers handed in wait in a pending list;
// from the second one on the queue is made and its two queue buffers are
// primed, and each queue buffer that has played is refilled with the next
// pending data (silence when none is pending or while paused). A sound
// buffer goes back to its owner (`bufferDone`) once its last byte is
// copied into a queue buffer; one larger than a queue buffer is split.
//
// The queue plays 44,100 Hz 16-bit stereo: each queue buffer is converted
// from the owner's format (its rate, 16000 and 8000 Hz for the fixed-rate
// Nellymoser codes; 8-bit samples unsigned around 128; mono doubled) by
// linear interpolation, the phase carried from one queue buffer to the
// next so the converted stream is continuous.
//
// Thread rule (the invariant): the refill runs on the output's pump under
// the speaker's lock and allocates nothing (the conversion buffer is made
// with the queue); it hands buffers back inside that lock, so the owner
// never calls the speaker while holding its own lock.
#pragma once

#include <cstdint>
#include <memory>

#include "media/mix/StreamSoundPlayer.h"
#include "platform/audio/AudioOutput.h"
#include "platform/threads/PlatformCriticalSection.h"

namespace media {

class ZVSpeaker final : public PlatformSpeakerBase {
 public:
  static constexpr int32_t kBufferUnit = 8192;

  ZVSpeaker(StreamSoundPlayer& owner, platform::audio::AudioOutput& output);
  ~ZVSpeaker() override;

  bool isAvailable() override { return true; }
  // Returns every pending buffer once the queue ran; a speaker that never
  // started keeps its pending buffers.
  void stop() override;
  void closeOutput() override { stop(); }
  void pause() override;
  void resume() override;
  bool isPaused() const override;
  void enqueue(SoundBuffer* buffer) override;
  void bufferCreated(SoundBuffer*) override {}
  // A buffer the owner frees leaves the pending list.
  void bufferFreed(SoundBuffer* buffer) override;

  bool running() const;
  // The queue buffers' capacity in the owner's format and their rate, set
  // when the queue is made.
  int32_t queueBufferBytes() const { return m_queueBufferBytes; }
  int32_t queueRate() const { return m_rate; }
  int32_t pendingCount() const;

 private:
  void startQueue();
  // Refills queue buffer `index` with the next pending data, or silence.
  void fill(uintptr_t index);
  // Converts `frames` frames at the owner's format to the queue's format
  // into m_converted; answers the bytes.
  size_t convert(const uint8_t* in, int32_t frames);

  platform::audio::AudioOutput& m_output;
  mutable platform::PlatformCriticalSection m_lock;
  bool m_paused = false;
  bool m_running = false;
  int32_t m_handedIn = 0;
  platform::audio::AudioQueue* m_queue = nullptr;
  SoundBuffer* m_pending = nullptr;  // oldest first
  int32_t m_headOffset = 0;          // bytes of the head buffer already copied
  uint32_t m_format = 0;             // the format the queue was made for
  int32_t m_rate = 0;
  int32_t m_bytesPerFrame = 0;
  int32_t m_queueBufferBytes = 0;
  uint32_t m_generation = 0;  // a done tag of an earlier queue refills nothing
  double m_phase = 0;         // the next output frame's input position
  int16_t m_previous[2] = {};
  std::unique_ptr<int16_t[]> m_converted;
  size_t m_convertedCapacity = 0;  // samples
  std::unique_ptr<uint8_t[]> m_silence;
};

}  // namespace media
