// The outputs without a device: the null sink plays on an injected clock
// (nanoseconds), the WAV sink also writes every frame it plays to a file,
// as a device would have played it. Both play when their owner pumps them
// (after each tick): the frames the clock says are due since the first pump
// (2,048 frames at once then, like a device's first buffer), in pieces that
// end at each buffer's end so a done buffer is refilled before the next one
// plays. An underrun plays silence.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/AudioOutput.h"

namespace platform::audio {

inline constexpr int32_t kFirstPumpFrames = 2048;

class NullAudioOutput : public AudioOutput {
 public:
  using Clock = std::function<int64_t()>;  // nanoseconds
  explicit NullAudioOutput(Clock clock) : m_clock(std::move(clock)) {}
  void pump() override;
  int64_t framesPlayed() const { return m_framesPlayed; }

 protected:
  // The frames played, in order.
  virtual void played(const int16_t* /*frames*/, int32_t /*count*/) {}

 private:
  Clock m_clock;
  bool m_started = false;
  int64_t m_clockStart = 0;
  int64_t m_framesDue = 0;
  int64_t m_framesPlayed = 0;
  std::vector<int16_t> m_scratch;
};

class WavAudioOutput final : public NullAudioOutput {
 public:
  // Opens (truncates) the file; `isOpen` says whether it could.
  WavAudioOutput(const std::string& path, Clock clock);
  ~WavAudioOutput() override;  // completes the header
  bool isOpen() const { return m_file != nullptr; }
  // Plays what is due, then brings the header's lengths up to date, so
  // the file is whole after every pump.
  void pump() override;

 protected:
  void played(const int16_t* frames, int32_t count) override;

 private:
  void writeHeader(uint32_t dataBytes);
  std::FILE* m_file = nullptr;
  uint32_t m_dataBytes = 0;
};

}  // namespace platform::audio
