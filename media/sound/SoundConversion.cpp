// Rate, width and channel conversion, envelope ramps and transforms, each in
// place on one channel buffer.
#include "media/sound/SoundConversion.h"

#include <algorithm>
#include <cstdint>

#include "media/sound/SoundData.h"

namespace media {

namespace {

// The midpoint of two samples: 16-bit values divide (toward zero), 8-bit
// unsigned values shift.
inline int32_t mid8(int32_t a, int32_t b) { return (a + b) >> 1; }
// Division maps a midpoint such as (-3 + 0) / 2 to -1, where an arithmetic shift would give -2.
// The sum is taken in 32 bits, so two samples of full size cannot wrap.
inline int32_t mid16(int32_t a, int32_t b) { return (a + b) / 2; }

// Runs forward: output frame k is written only after input frames 2k and 2k + 1 were read, and no
// later step needs what it overwrites. With an odd count the last frame is dropped, so 5 frames
// give 2.
template <typename Sample, int32_t (*Mid)(int32_t, int32_t)>
void halveRate(Sample* data, int32_t frames, bool stereo) {
  const int32_t pairs = frames / 2;
  for (int32_t k = 0; k < pairs; ++k) {
    if (stereo) {
      data[2 * k] = Sample(Mid(data[4 * k], data[4 * k + 2]));
      data[2 * k + 1] = Sample(Mid(data[4 * k + 1], data[4 * k + 3]));
    } else {
      data[k] = data[2 * k];
    }
  }
}

// The buffer must have room for twice `frames`. `previous` is read only for frame 0 and must hold
// one sample per channel. Mono {20, 40} with a previous sample of 10 becomes {15, 20, 30, 40}.
template <typename Sample, int32_t (*Mid)(int32_t, int32_t)>
void doubleRate(Sample* data, int32_t frames, bool stereo, const Sample* previous) {
  const int32_t channels = stereo ? 2 : 1;
  // From the end, so each input frame is read before anything lands on it.
  for (int32_t i = frames - 1; i >= 0; --i) {
    for (int32_t c = 0; c < channels; ++c) {
      // For frame 0 the midpoint is stored over x's own slot, so x has to be taken out first.
      const int32_t x = data[i * channels + c];
      const int32_t before = i > 0 ? data[(i - 1) * channels + c] : previous[c];
      data[(2 * i + 1) * channels + c] = Sample(x);
      data[2 * i * channels + c] = Sample(Mid(before, x));
    }
  }
}

}  // namespace

void halveRate8(uint8_t* data, int32_t frames, bool stereo) {
  halveRate<uint8_t, mid8>(data, frames, stereo);
}
void halveRate16(int16_t* data, int32_t frames, bool stereo) {
  halveRate<int16_t, mid16>(data, frames, stereo);
}

void doubleRate8(uint8_t* data, int32_t frames, bool stereo, const uint8_t* previous) {
  doubleRate<uint8_t, mid8>(data, frames, stereo, previous);
}
void doubleRate16(int16_t* data, int32_t frames, bool stereo, const int16_t* previous) {
  doubleRate<int16_t, mid16>(data, frames, stereo, previous);
}

void rampGain8(uint8_t* data, int32_t samples, int32_t stride, int32_t gain, int32_t step) {
  // The gain word is widened because it also steps once past the last sample, where a 32-bit sum
  // could overflow.
  int64_t g = gain;
  for (int32_t i = 0; i < samples; ++i, g += step) {
    uint8_t& s = data[i * stride];
    // Silence is 128, so the offset comes off before scaling and goes back afterwards. At half
    // gain 192 becomes 64, then 32, then 160.
    s = uint8_t(std::clamp<int64_t>((((int64_t(s) - 128) * (g >> 15)) >> 15) + 128, 0, 255));
  }
}

void rampGain16(int16_t* data, int32_t samples, int32_t stride, int32_t gain, int32_t step) {
  int64_t g = gain;
  for (int32_t i = 0; i < samples; ++i, g += step) {
    int16_t& s = data[i * stride];
    s = int16_t(std::clamp<int64_t>((int64_t(s) * (g >> 15)) >> 15, -32768, 32767));
  }
}

// The steps run rate, then width, then channels. The rate goes first because `previous` is in the
// source format and has to match the layout of the data while frames are doubled.
void convertSamples(void* data, int32_t frames44k, uint32_t sourceFormat, uint32_t targetFormat,
                    const void* previous) {
  // Only the rate, width and channel bits count here; two formats that differ just in codec are
  // equal and leave the data alone.
  const uint32_t source = sourceFormat & 0xf;
  const uint32_t target = targetFormat & 0xf;
  if (source == target || frames44k == 0) return;
  int32_t shift = soundRateShift(source);
  const int32_t targetShift = soundRateShift(target);
  // A larger shift means a lower rate: 4096 frames at 44,100 Hz are 1024 frames at 11,025 Hz,
  // whose shift is 2.
  int32_t frames = frames44k >> shift;
  const bool stereo = soundIsStereo(source);
  const bool wide = soundIs16Bit(source);
  auto* bytes = static_cast<uint8_t*>(data);
  auto* words = static_cast<int16_t*>(data);
  // At most one of the two loops runs. Going from 44,100 to 11,025 Hz takes the shift from 0 to 2,
  // so the data is halved twice.
  for (; shift < targetShift; ++shift, frames /= 2) {
    if (wide) halveRate16(words, frames, stereo);
    else halveRate8(bytes, frames, stereo);
  }
  // The same `previous` serves every pass, since doubling puts an input frame last in its pair:
  // the previous buffer still ends in that frame after doubling.
  for (; shift > targetShift; --shift, frames *= 2) {
    if (wide) doubleRate16(words, frames, stereo, static_cast<const int16_t*>(previous));
    else doubleRate8(bytes, frames, stereo, static_cast<const uint8_t*>(previous));
  }

  const int32_t sourceChannels = stereo ? 2 : 1;
  const int32_t samples = frames * sourceChannels;
  if (!wide && soundIs16Bit(target)) {
    // Word j covers bytes 2j and 2j + 1, so widening works from the end to keep unread bytes
    // intact. A byte of 200 becomes 72 << 8 = 18432.
    for (int32_t j = samples - 1; j >= 0; --j) words[j] = int16_t((int32_t(bytes[j]) - 128) << 8);
  } else if (wide && !soundIs16Bit(target)) {
    // Narrowing can run forward, as byte j never lies beyond word j. The shift keeps the high
    // byte: -32768 becomes 0 and 0 becomes 128.
    for (int32_t j = 0; j < samples; ++j) bytes[j] = uint8_t((words[j] >> 8) + 128);
  }

  const bool targetWide = soundIs16Bit(target);
  if (!stereo && soundIsStereo(target)) {
    // Backward again, because the pair written for frame j lies at or above every mono sample
    // still to be read.
    for (int32_t j = frames - 1; j >= 0; --j) {
      if (targetWide) {
        words[2 * j + 1] = words[2 * j] = words[j];
      } else {
        bytes[2 * j + 1] = bytes[2 * j] = bytes[j];
      }
    }
  } else if (stereo && !soundIsStereo(target)) {
    for (int32_t j = 0; j < frames; ++j) {
      if (targetWide) words[j] = int16_t(mid16(words[2 * j], words[2 * j + 1]));
      else bytes[j] = uint8_t(mid8(bytes[2 * j], bytes[2 * j + 1]));
    }
  }
}

// Splits the block into runs that each lie between two neighbouring points, or outside them all,
// so one start gain and one constant step describe a run. `position` stays in 44,100 Hz frames
// while `frames` counts at the data's rate.
void applyEnvelope(uint32_t format, void* data, int32_t frames44k, int32_t position,
                   std::span<const SoundEnvelopePoint> envelope) {
  if (envelope.empty()) return;
  const int32_t shift = soundRateShift(format);
  int32_t frames = frames44k >> shift;
  const bool stereo = soundIsStereo(format);
  const bool wide = soundIs16Bit(format);
  const int32_t channels = stereo ? 2 : 1;
  int32_t at = 0;  // samples into the data
  // `at` is captured by reference, so the ramp follows it as the loop advances; `offset` picks the
  // channel within a frame.
  const auto ramp = [&](int32_t offset, int32_t count, int32_t stride, int32_t gain, int32_t step) {
    if (wide) rampGain16(static_cast<int16_t*>(data) + at + offset, count, stride, gain, step);
    else rampGain8(static_cast<uint8_t*>(data) + at + offset, count, stride, gain, step);
  };
  while (frames > 0) {
    // The number of points at or before `position`. A point exactly at the position counts as
    // passed and starts the new span.
    const size_t passed = size_t(
        std::upper_bound(envelope.begin(), envelope.end(), position,
                         [](int32_t pos, const SoundEnvelopePoint& point) { return pos < point.position; }) -
        envelope.begin());
    int64_t leftGain, rightGain, leftStep = 0, rightStep = 0;
    int32_t covered = frames;
    // Before the first point and from the last one on, the level is held with a zero step, and the
    // run takes all remaining frames.
    if (passed == 0 || passed == envelope.size()) {
      const SoundEnvelopePoint& held = passed == 0 ? envelope.front() : envelope.back();
      leftGain = int64_t(held.left) << 15;
      rightGain = int64_t(held.right) << 15;
    } else {
      const SoundEnvelopePoint& a = envelope[passed - 1];
      const SoundEnvelopePoint& b = envelope[passed];
      // A span shorter than one frame at the data's rate still moves on.
      const int64_t span = std::max<int64_t>(1, int64_t(b.position - a.position) >> shift);
      // From 0 to 32768 over 1024 frames the step is 2^30 / 1024 = 1048576. At offset 512 the gain
      // word is 2^29, a level of 16384 or half volume.
      leftStep = (int64_t(b.left - a.left) << 15) / span;
      rightStep = (int64_t(b.right - a.right) << 15) / span;
      // The gain is worked out from the span's first point, not carried over from the last call,
      // so rounding in the step does not build up across buffers.
      const int64_t offset = (position >> shift) - (a.position >> shift);
      leftGain = offset * leftStep + int64_t(a.left) * 32768;
      rightGain = offset * rightStep + int64_t(a.right) * 32768;
      // At least one frame is covered even if the next point is nearer than that, otherwise the
      // loop would not end.
      covered = int32_t(std::clamp<int64_t>(int64_t(b.position - position) >> shift, 1, frames));
    }
    if (stereo) {
      ramp(0, covered, 2, int32_t(leftGain), int32_t(leftStep));
      ramp(1, covered, 2, int32_t(rightGain), int32_t(rightStep));
    } else {
      // Mono data has one level, the mean of the left and right envelopes.
      ramp(0, covered, 1, int32_t((leftGain + rightGain) / 2), int32_t((leftStep + rightStep) / 2));
    }
    at += covered * channels;
    frames -= covered;
    // Scaled back to 44,100 Hz units, the scale of the envelope's points.
    position += covered << shift;
  }
}

// The products are taken in 64 bits and each result saturates: a stream's
// transform record comes from its sender and may hold any 32-bit values.
void combineTransforms(SoundXform* result, const SoundXform& inner, const SoundXform& outer) {
  // A product of two percentages carries a factor of 100 too many: 50 times 50 is 2500, which
  // becomes 25.
  const auto percent = [](int64_t sum) {
    return int32_t(std::clamp<int64_t>(sum / 100, INT32_MIN, INT32_MAX));
  };
  // Built aside, because `result` may be `inner`, whose fields are needed until the last line.
  SoundXform r;
  r.volume = percent(int64_t(outer.volume) * inner.volume);
  r.ll = percent(int64_t(inner.rl) * outer.lr + int64_t(inner.ll) * outer.ll);
  r.lr = percent(int64_t(outer.lr) * inner.rr + int64_t(outer.ll) * inner.lr);
  r.rr = percent(int64_t(inner.lr) * outer.rl + int64_t(outer.rr) * inner.rr);
  r.rl = percent(int64_t(inner.ll) * outer.rl + int64_t(inner.rl) * outer.rr);
  *result = r;
}

void applyTransform(void* data, int32_t frames, uint32_t format, const SoundXform& x) {
  if (!soundIs16Bit(format) || x == SoundXform{}) return;
  auto* samples = static_cast<int16_t*>(data);
  const auto saturate = [](int64_t v) { return int16_t(std::clamp<int64_t>(v, -32768, 32767)); };
  if (!soundIsStereo(format)) {
    // Mono uses the volume alone; the matrix has no effect.
    for (int32_t i = 0; i < frames; ++i) samples[i] = saturate(int64_t(x.volume) * samples[i] / 100);
    return;
  }
  // A side's mix fits 64 bits; the volume's product may not, and then it
  // saturates with its sign.
  const auto side = [&](int64_t mixed) {
    int64_t product;
    // An overflowing product has no zero factor, so the signs of both factors settle which limit
    // applies.
    if (__builtin_mul_overflow(int64_t(x.volume), mixed, &product))
      return int16_t((mixed < 0) != (x.volume < 0) ? -32768 : 32767);
    // Both the matrix and the volume are percentages, hence 100 * 100. A left sample of 1000 with
    // ll 100 and volume 50 gives 5000000 / 10000 = 500.
    return saturate(product / 10000);
  };
  for (int32_t i = 0; i < frames; ++i) {
    // Both inputs are read before either output is stored, as each output side may mix both.
    const int64_t left = samples[2 * i], right = samples[2 * i + 1];
    samples[2 * i] = side(x.lr * right + x.ll * left);
    samples[2 * i + 1] = side(x.rr * right + x.rl * left);
  }
}

}  // namespace media
