// The in-place sample operations of the mix: rate conversion by powers of
// two, width and channel conversion, the envelope ramps and the sound
// transforms. Buffers hold frames in a sound-format layout (8-bit unsigned
// with 128 as silence, or 16-bit signed; stereo interleaved left then right)
// and must hold the largest form a conversion passes through.
//
// Integer arithmetic only: divisions truncate toward zero and shifts of
// negative values are arithmetic. Nothing here allocates.
#pragma once

#include <cstdint>
#include <span>

namespace media {

// Five percentages: the volume (100 = unity) and the 2 x 2 mixing matrix,
// ll and lr the portions of the left and right input in the left output,
// rl and rr those in the right output.
struct SoundXform {
  int32_t volume = 100;
  int32_t ll = 100;
  int32_t lr = 0;
  int32_t rl = 0;
  int32_t rr = 100;
  bool operator==(const SoundXform&) const = default;
};

// A point of a volume envelope: a position in 44,100 Hz frames and the two
// levels, 32768 = full.
struct SoundEnvelopePoint {
  int32_t position = 0;
  uint16_t left = 0;
  uint16_t right = 0;
};

// Converts `frames44k` frames (counted at 44,100 Hz) in place from the source
// format's rate, width and channels to the target's. `previous` is the last
// source frame of the previous buffer, in the source format.
void convertSamples(void* data, int32_t frames44k, uint32_t sourceFormat, uint32_t targetFormat,
                    const void* previous);

// Scales the data by the envelope from `position` (44,100 Hz frames) on;
// points are in ascending position.
void applyEnvelope(uint32_t format, void* data, int32_t frames44k, int32_t position,
                   std::span<const SoundEnvelopePoint> envelope);

// result = outer applied after inner; result may be inner itself.
void combineTransforms(SoundXform* result, const SoundXform& inner, const SoundXform& outer);

// Applies the transform to 16-bit data, saturating; 8-bit data and the
// identity leave the data unchanged.
void applyTransform(void* data, int32_t frames, uint32_t format, const SoundXform& transform);

// Halve: stereo frames average in pairs, mono keeps every other sample.
void halveRate8(uint8_t* data, int32_t frames, bool stereo);
void halveRate16(int16_t* data, int32_t frames, bool stereo);
// Double: each frame is preceded by the midpoint with the frame before it
// (the previous buffer's last frame for the first).
void doubleRate8(uint8_t* data, int32_t frames, bool stereo, const uint8_t* previous);
void doubleRate16(int16_t* data, int32_t frames, bool stereo, const int16_t* previous);

// Multiplies `samples` samples, `stride` apart, by a gain word that moves by
// `step` after each; a gain word g is the factor (g >> 15) / 32768. Results
// saturate to the sample range.
void rampGain8(uint8_t* data, int32_t samples, int32_t stride, int32_t gain, int32_t step);
void rampGain16(int16_t* data, int32_t samples, int32_t stride, int32_t gain, int32_t step);

}  // namespace media
