// The time scaler: a synchronised overlap-add engine that plays one channel
// of 16-bit samples faster than recorded without changing its pitch. It cuts
// the input into segments of a fixed input length and turns each into a
// segment of a fixed output length by dropping (or repeating) about one
// pitch period, found by autocorrelation, joined with raised-cosine
// crossfades.
//
// Invariants: input length <= kTimeScaleInput; carry + everything written
// for a segment <= kTimeScaleHistory. Speeds are 1.0 and above (equal or
// compressing segments): the history is sized for compression, so a
// smaller speed is raised to 1.0, and a speed is lowered to what keeps a
// segment's input in its array (at most 2.0). Every buffer is made at
// construction at its largest size, so neither a reconfiguration nor a
// segment nor a flush allocates: a scaler may be reset on the mix thread.
#pragma once

#include <cstdint>
#include <memory>

namespace media {

inline constexpr int32_t kTimeScaleInput = 3000;
inline constexpr int32_t kTimeScaleHistory = 6000;
inline constexpr int32_t kTimeScalePending = kTimeScaleInput + 512;

// The segment engine of one channel.
class TimeScaleCore {
 public:
  TimeScaleCore();
  // A different output length empties the carry.
  void setLengths(int32_t outputLength, int32_t inputLength);
  // Makes output-length samples from input-length samples.
  void segment(const int16_t* input, int16_t* output);

  int32_t sampleRate = 8000;
  int32_t outputLength = 0;
  int32_t inputLength = 0;
  int32_t carry = 0;

 private:
  void compress();
  void shiftHistory();
  void emit(int16_t* output) const;

  std::unique_ptr<double[]> m_input;
  std::unique_ptr<double[]> m_history;
};

// Stores the rate and answers a segment's output length for it.
int32_t windowForRate(TimeScaleCore& core, int32_t rate);

class TimeScaler : public TimeScaleCore {
 public:
  TimeScaler(double speed, int32_t sampleRate);
  void configure(double speed, int32_t sampleRate);
  void setSpeed(double speed);
  // Scales `count` input samples into `output`. `outputCount` gives the room
  // and receives the samples that the call needs; with too little room the
  // answer is false and nothing is consumed or produced. With `flush` a last
  // partial segment is padded and cut to (int)(remainder / speed) samples.
  bool process(const int16_t* input, int32_t count, int16_t* output, int32_t* outputCount, bool flush);

  double speed() const { return m_speed; }
  int32_t pendingCount() const { return m_pendingCount; }
  const int16_t* pending() const { return m_pending.get(); }
  int32_t window() const { return m_window; }
  int32_t segmentInputLength() const { return m_segmentInput; }

 private:
  std::unique_ptr<int16_t[]> m_pending;  // kTimeScalePending samples
  std::unique_ptr<int16_t[]> m_scratch;  // a flush's last segment
  double m_speed = 1.0;
  int32_t m_pendingCount = 0;
  int32_t m_window = 0;
  int32_t m_segmentInput = 0;
};

}  // namespace media
