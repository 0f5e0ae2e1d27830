// The segment engine (equal and compressing segments, crossfaded at the
// best-correlating offset) and the scaler that feeds it whole segments from
// any number of samples, keeping the remainder pending.
#include "media/sound/TimeScaler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "base/Check.h"

namespace media {

namespace {

// The raised-cosine weight of the old signal at position j of a crossfade
// of length n.
double fadeWeight(int32_t j, int32_t n) { return 0.5 * (1.0 + std::cos(std::numbers::pi * j / n)); }

// The largest speed whose segments still fit the input array.
double clampSpeed(double speed, int32_t window) {
  // Besides the limit of 2, window times speed must not exceed the input array's length.
  const double most = std::min(2.0, double(kTimeScaleInput) / double(std::max(window, 1)));
  if (!(speed >= 1.0)) return 1.0;  // also NaN
  return std::min(speed, most);
}

}  // namespace

TimeScaleCore::TimeScaleCore()
    : m_input(new double[kTimeScaleInput]()), m_history(new double[kTimeScaleHistory]()) {}

void TimeScaleCore::setLengths(int32_t output, int32_t input) {
  // The carried samples sit in the history right behind the output length, so a new output length
  // makes their place meaningless.
  if (output != outputLength) carry = 0;
  outputLength = output;
  inputLength = input;
}

// After a segment the history holds the samples just emitted, followed by `carry` samples not yet
// emitted. This moves those to the front, with memmove as the ranges may overlap.
void TimeScaleCore::shiftHistory() {
  std::memmove(&m_history[0], &m_history[size_t(outputLength)], size_t(carry) * sizeof(double));
}

void TimeScaleCore::emit(int16_t* output) const {
  for (int32_t i = 0; i < outputLength; ++i) {
    output[i] = int16_t(std::clamp(std::trunc(m_history[size_t(i)]), -32767.0, 32767.0));
  }
}

void TimeScaleCore::segment(const int16_t* input, int16_t* output) {
  const int32_t in = inputLength;
  const int32_t out = outputLength;
  PLUMO_DCHECK(in >= out && in <= kTimeScaleInput);
  for (int32_t i = 0; i < in; ++i) m_input[size_t(i)] = input[i];
  // With equal lengths and nothing carried, the samples pass through bit for bit. With a carry
  // they must go through the history, or the carried samples would be lost; the output then lags
  // by the carry.
  if (in == out && carry <= 0) {
    std::memcpy(output, input, size_t(out) * sizeof(int16_t));
    return;
  }
  if (in > out) {
    compress();
  } else {
    shiftHistory();
    std::copy_n(&m_input[0], in, &m_history[size_t(carry)]);
  }
  emit(output);
}

// Shortens by letting surplus samples pile up as carry, then removing some in one crossfade. With
// output 100 and input 150 the carry goes from 0 to 50 to 100; the third segment meets 200 < 250
// and fades.
void TimeScaleCore::compress() {
  const int32_t in = inputLength;
  const int32_t out = outputLength;
  const int32_t c = carry;
  if (2 * out < in + c) {
    int32_t best = 0;
    double bestSum = -1e37;
    // Tries each offset into the input and keeps the one where it best matches the carried
    // samples, so the fade joins similar waveforms. On a tie the earliest offset wins.
    for (int32_t i = 0; i < in - out; ++i) {
      double sum = 0.0;
      for (int32_t j = 0; j < c; ++j) sum += m_history[size_t(out + j)] * m_input[size_t(i + j)];
      if (sum > bestSum) bestSum = sum, best = i;
    }
    for (int32_t j = 0; j < c; ++j) {
      // The weight starts at 1 for the carried signal, so the fade continues smoothly from the
      // samples emitted last, and reaches one half midway.
      const double w = fadeWeight(j, c);
      m_history[size_t(j)] = w * m_history[size_t(out + j)] + (1.0 - w) * m_input[size_t(best + j)];
    }
    std::copy(&m_input[size_t(best + c)], &m_input[size_t(in)], &m_history[size_t(c)]);
    // The faded part and the rest of the input make in - best samples, of which `out` are emitted.
    // With 150, 100 and a best offset of 20, 30 remain.
    carry = in - out - best;
    return;
  }
  // Too little surplus for a fade: the whole input is appended and nothing is dropped yet.
  shiftHistory();
  std::copy_n(&m_input[0], in, &m_history[size_t(c)]);
  carry = c + in - out;
}

int32_t windowForRate(TimeScaleCore& core, int32_t rate) {
  core.sampleRate = rate;
  switch (rate) {
    case 8000:
    case 10000:
      return 270;
    case 11000:
    case 11025:
      return 360;
    case 12000:
      return 370;
    case 16000:
      return 510;
    case 22000:
    case 22050:
      return 730;
    case 44000:
      return 1200;
    case 44100:
      return 1480;
    default:
      // Other rates get a proportional window, truncated: 5512 Hz gives 179.
      return int32_t(rate / 30.625);
  }
}

TimeScaler::TimeScaler(double speed, int32_t sampleRate)
    : m_pending(new int16_t[kTimeScalePending]()), m_scratch(new int16_t[kTimeScaleInput]()) {
  configure(speed, sampleRate);
}

void TimeScaler::configure(double speed, int32_t rate) {
  m_pendingCount = 0;
  // Cleared here because setLengths keeps the carry when the window is unchanged.
  carry = 0;
  m_window = std::clamp(windowForRate(*this, rate), 1, kTimeScaleInput);
  m_speed = clampSpeed(speed, m_window);
  // The speed is at least 1, so a segment's input is never shorter than its output, as segment()
  // requires. A window of 1480 at speed 1.25 takes 1850 samples.
  m_segmentInput = int32_t(m_window * m_speed);
  setLengths(m_window, m_segmentInput);
}

void TimeScaler::setSpeed(double speed) {
  m_speed = clampSpeed(speed, m_window);
  m_segmentInput = int32_t(m_speed * m_window);
  // The window stays the same, so the carry survives a change of speed and the output continues
  // without a break.
  setLengths(m_window, m_segmentInput);
}

bool TimeScaler::process(const int16_t* input, int32_t count, int16_t* output, int32_t* outputCount,
                         bool flush) {
  const int32_t window = m_window;
  const int32_t span = m_segmentInput;
  const uint32_t total = uint32_t(std::max(count, 0) + m_pendingCount);
  const uint32_t segments = total / uint32_t(span);
  const int32_t remainder = int32_t(total - segments * uint32_t(span));
  const int32_t tail = flush ? int32_t(remainder / m_speed) : 0;
  const int32_t needed = int32_t(segments) * window + tail;
  // Checked before any sample is taken, so a caller can repeat the call with more room. For 4096
  // samples, none pending, a span of 1850 and a window of 1480, two segments need 2960 samples.
  if (*outputCount < needed) {
    *outputCount = needed;
    return false;
  }
  int32_t left = std::max(count, 0);
  if (m_pendingCount > 0) {
    const int32_t take = std::min(span - m_pendingCount, left);
    std::copy_n(input, take, &m_pending[size_t(m_pendingCount)]);
    m_pendingCount += take;
    input += take;
    left -= take;
    if (m_pendingCount == span) {
      segment(m_pending.get(), output);
      m_pendingCount = 0;
      output += window;
    }
  }
  // Whole segments are read straight from the input, without a detour through the pending buffer.
  for (; left >= span; left -= span, input += span, output += window) segment(input, output);
  if (m_pendingCount == 0 && left > 0) {
    std::copy_n(input, left, m_pending.get());
    m_pendingCount = left;
  }
  if (flush && m_pendingCount > 0) {
    // The last partial segment is filled up with silence. It goes through the scratch buffer
    // because segment() writes a full window, while the caller has room for only `tail` samples:
    // 925 left over at speed 1.25 give 740.
    std::fill(&m_pending[size_t(m_pendingCount)], &m_pending[size_t(span)], int16_t(0));
    segment(m_pending.get(), m_scratch.get());
    std::copy_n(m_scratch.get(), tail, output);
    m_pendingCount = 0;
  }
  *outputCount = needed;
  return true;
}

}  // namespace media
