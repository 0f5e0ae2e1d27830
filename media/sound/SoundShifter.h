// Sound shifters shorten a block of 16-bit PCM in place so that sound output
// can catch up: for a factor f about one frame in f goes. The simple shifter
// drops frames; the DSP shifter time-scales each channel through a
// `ShiftProcessor` (a `TimeScaler`) so the shortening keeps the pitch and
// has no clicks.
//
// The format word gives the layout: bit 0 stereo (interleaved), samples
// always signed 16-bit, the rate code in bits 2-3, except that the two
// fixed-rate Nellymoser codes (0x40, 0x50) mean 16000 and 8000 Hz. A DSP
// shifter takes blocks of at most kShiftMaxFrames frames, so one channel
// fits its fixed buffers; nothing is allocated per block once the
// processors exist for the rate, channel count and ratio.
#pragma once

#include <cstdint>
#include <memory>

#include "media/sound/TimeScaler.h"

namespace media {

inline constexpr int32_t kShiftMaxFrames = 4096;

// A sample buffer with its capacity.
struct ShiftSampleBuffer {
  int16_t* samples = nullptr;
  int32_t capacityBytes = 0;
};

class SoundShifter {
 public:
  virtual ~SoundShifter() = default;
  int32_t shiftBuffer(ShiftSampleBuffer& buffer, int32_t frames, int32_t factor, const uint32_t* format) {
    return shift(buffer.samples, frames, factor, buffer.capacityBytes, format);
  }
  // Samples the shifter still holds, copied to `out` (at most `maxSamples`);
  // with `out` null their count.
  virtual int32_t drainOutput(int16_t* /*out*/, int32_t /*maxSamples*/) { return 0; }
  // Shortens `frames` frames in place; answers the frames now there.
  virtual int32_t shift(int16_t* samples, int32_t frames, int32_t factor, int32_t capacityBytes,
                        const uint32_t* format) = 0;
};

class SimpleSoundShifter final : public SoundShifter {
 public:
  int32_t shift(int16_t* samples, int32_t frames, int32_t factor, int32_t capacityBytes,
                const uint32_t* format) override;
};

// One channel's block processor: a time scaler run at a ratio (input
// samples per output sample).
class ShiftProcessor {
 public:
  ShiftProcessor() : m_scaler(1.0, 44100) {}
  // A fresh processor for the ratio and rate (the carry and pending samples
  // dropped).
  void reset(double ratio, int32_t rate) { m_scaler.configure(ratio, rate); }
  void setRatio(double ratio) { m_scaler.setSpeed(ratio); }
  // Converts `count` samples into `out`; `outCount` gives the room and
  // receives the samples produced, or needed when they do not fit (false:
  // nothing consumed).
  bool convert(const int16_t* in, int32_t count, int16_t* out, int32_t* outCount) {
    return m_scaler.process(in, count, out, outCount, false);
  }
  int32_t heldSamples() const { return m_scaler.pendingCount(); }
  const int16_t* held() const { return m_scaler.pending(); }

 private:
  TimeScaler m_scaler;
};

class DSPSoundShifter final : public SoundShifter {
 public:
  DSPSoundShifter();
  int32_t drainOutput(int16_t* out, int32_t maxSamples) override;
  // Answers the frames produced, or, when they would not fit in the
  // capacity, the frames it would produce (the buffer unchanged); 0 for a
  // block above kShiftMaxFrames.
  int32_t shift(int16_t* samples, int32_t frames, int32_t factor, int32_t capacityBytes,
                const uint32_t* format) override;

  int32_t processorRate() const { return m_processorRate; }
  double processorRatio() const { return m_processorRatio; }
  bool hasProcessors() const { return m_hasLeft; }
  bool hasRightProcessor() const { return m_hasRight; }
  // How often the processors were made afresh (for a rate or a channel
  // count).
  int32_t processorResets() const { return m_resets; }

 private:
  // Both processors are made with the shifter and reset when "created",
  // so a shift on the mix thread never allocates.
  std::unique_ptr<ShiftProcessor> m_leftProcessor;
  std::unique_ptr<ShiftProcessor> m_rightProcessor;
  bool m_hasLeft = false;
  bool m_hasRight = false;
  int32_t m_resets = 0;
  int32_t m_processorRate = 0;
  std::unique_ptr<int16_t[]> m_splitBuffer;
  std::unique_ptr<int16_t[]> m_leftOut;
  std::unique_ptr<int16_t[]> m_rightOut;
  double m_processorRatio = 0.0;
};

// The rate of a shifter's format word.
int32_t shifterRate(uint32_t format);

}  // namespace media
