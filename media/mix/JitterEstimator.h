// JitterEstimator: the target buffer length of a stream's audio, learned
// from how late its messages arrive. Each message's arrival offset (now
// minus its timestamp) goes into the current window; a window covers 10 s
// of media, sixteen windows make a ring, and the target is a mean of the
// fifteen closed windows' spreads weighted by Fibonacci numbers, the most
// recent heaviest, within the minimum and the maximum.
//
// Invariant: a window without a sample has its first offset at +infinity
// and counts as the minimum.
#pragma once

#include <cstdint>

namespace media {

class JitterEstimator {
 public:
  JitterEstimator(int32_t windowMs = 10000, int32_t minimumMs = 120, int32_t maximumMs = 3000);

  // A message stamped `timestampMs` arrived at `nowMs` with `durationMs` of
  // media.
  void record(uint32_t nowMs, uint32_t timestampMs, int32_t durationMs);
  // The stream paused (an empty message, no speaker): the window's spread
  // so far is carried and it starts again.
  void closeWindow();
  // The current window forgets its samples (a format change).
  void resetWindow();
  // Milliseconds of audio to hold before output starts.
  int32_t target() const;
  int32_t minimum() const { return m_minimum; }
  int32_t maximum() const { return m_maximum; }

 private:
  struct Window {
    double first;
    double latest;
    double carried;
  };
  static constexpr int32_t kWindows = 16;
  void clear(Window& window);

  int32_t m_index = 0;
  int64_t m_mediaMs = 0;
  int32_t m_windowMs;
  int32_t m_minimum;
  int32_t m_maximum;
  Window m_windows[kWindows];
};

}  // namespace media
