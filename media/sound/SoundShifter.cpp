// The two shifters: dropping every f-th frame, and time-scaling each
// channel through its processor at n / (n - n / f).
#include "media/sound/SoundShifter.h"

#include <algorithm>
#include <cstring>

#include "media/sound/SoundData.h"

namespace media {

int32_t shifterRate(uint32_t format) {
  switch (soundCodec(format)) {
    case kSoundNelly16k:
      return 16000;
    case kSoundNelly8k:
      return 8000;
    default:
      return soundRate(format);
  }
}

int32_t SimpleSoundShifter::shift(int16_t* samples, int32_t frames, int32_t factor, int32_t /*capacityBytes*/,
                                  const uint32_t* format) {
  if (factor <= 0) return frames;
  const int32_t width = soundIsStereo(*format) ? 2 : 1;
  int32_t kept = 0;
  for (int32_t i = 0; i < frames; ++i) {
    // The first frame of each group of `factor` goes. 10 frames at factor 4 lose frames 0, 4 and 8
    // and keep 7; factor 1 keeps none.
    if (i % factor == 0) continue;
    std::memmove(samples + kept * width, samples + i * width, size_t(width) * sizeof(int16_t));
    ++kept;
  }
  return kept;
}

DSPSoundShifter::DSPSoundShifter()
    : m_leftProcessor(std::make_unique<ShiftProcessor>()),
      m_rightProcessor(std::make_unique<ShiftProcessor>()),
      m_splitBuffer(new int16_t[kShiftMaxFrames]()),
      m_leftOut(new int16_t[kShiftMaxFrames]()),
      m_rightOut(new int16_t[kShiftMaxFrames]()) {}

// Copies without consuming: the samples stay pending in the processor and still lead its next
// conversion.
int32_t DSPSoundShifter::drainOutput(int16_t* out, int32_t maxSamples) {
  if (!m_hasLeft) return 0;
  const int32_t held = m_leftProcessor->heldSamples();
  if (!out) return held;
  const int32_t n = std::min(held, maxSamples);
  std::copy_n(m_leftProcessor->held(), n, out);
  return n;
}

int32_t DSPSoundShifter::shift(int16_t* samples, int32_t frames, int32_t factor, int32_t capacityBytes,
                               const uint32_t* format) {
  const int32_t rate = shifterRate(*format);
  const bool stereo = soundIsStereo(*format);
  if (frames <= 0) return 0;
  double ratio = 1.0;
  if (factor <= 0) {
    // Without a running processor the block passes untouched. Once one runs, blocks keep going
    // through it at ratio 1, since it may hold earlier samples that must come out first.
    if (!m_hasLeft) return frames;
  } else {
    // f = 1 would drop everything; the processor runs at its fastest.
    const int32_t kept = frames - frames / factor;
    // 1000 frames at factor 4 keep 750, a ratio of 1.333. A block shorter than the factor loses
    // nothing and gets ratio 1.
    ratio = kept > 0 ? double(frames) / double(kept) : 2.0;
  }
  // Held samples of another rate or channel layout cannot be continued, so the reset below
  // discards them.
  if (m_hasLeft && (m_processorRate != rate || m_hasRight != stereo)) m_hasLeft = m_hasRight = false;
  if (!m_hasLeft) {
    m_leftProcessor->reset(ratio, rate);
    if (stereo) m_rightProcessor->reset(ratio, rate);
    m_hasLeft = true;
    m_hasRight = stereo;
    m_processorRate = rate;
    m_processorRatio = ratio;
    ++m_resets;
  } else if (ratio != m_processorRatio) {
    m_leftProcessor->setRatio(ratio);
    if (m_hasRight) m_rightProcessor->setRatio(ratio);
    m_processorRatio = ratio;
  }
  // The split and output buffers hold this many samples per channel, so the test must come before
  // any copy.
  if (frames > kShiftMaxFrames) return 0;
  if (!stereo) {
    // The output is written over `samples`, so the processor reads its input from a copy.
    std::copy_n(samples, frames, m_splitBuffer.get());
    int32_t produced = capacityBytes / 2;
    m_leftProcessor->convert(m_splitBuffer.get(), frames, samples, &produced);
    return produced;
  }
  for (int32_t i = 0; i < frames; ++i) m_splitBuffer[size_t(i)] = samples[2 * i];
  // A stereo frame takes 4 bytes, and the per-channel output buffers set a second limit.
  int32_t produced = std::min(capacityBytes / 4, kShiftMaxFrames);
  // If the left side does not fit, the right is not fed either. Both processors thus see equal
  // counts at one ratio and stay in step, which the interleaving below relies on.
  if (!m_leftProcessor->convert(m_splitBuffer.get(), frames, m_leftOut.get(), &produced)) return produced;
  for (int32_t i = 0; i < frames; ++i) m_splitBuffer[size_t(i)] = samples[2 * i + 1];
  int32_t right = produced;
  m_rightProcessor->convert(m_splitBuffer.get(), frames, m_rightOut.get(), &right);
  for (int32_t i = 0; i < produced; ++i) {
    samples[2 * i] = m_leftOut[size_t(i)];
    samples[2 * i + 1] = m_rightOut[size_t(i)];
  }
  return produced;
}

}  // namespace media
