// The record through which decoders, the mix and stream playback see one
// sound, the sound-format word's fields, the supported-format test and the
// clamp of a declared sample count to what the data can hold.
//
// The format word's low byte is the movie format's sound-format byte: bit 0
// stereo, bit 1 16-bit, bits 2-3 the rate code (5512, 11025, 22050, 44100
// Hz), and the word masked with 0xfff0 is the codec code. A `SoundData` is
// owned by whoever made it and outlives every decoder's use of it; its bytes
// come from movies and streams and are untrusted.
#pragma once

#include <cstdint>

namespace media {

// Codec codes (the format word masked with kSoundCodecMask).
inline constexpr uint32_t kSoundCodecMask = 0xfff0;
inline constexpr uint32_t kSoundPcm = 0x00;  // the platform's byte order, taken as little-endian
inline constexpr uint32_t kSoundAdpcm = 0x10;
inline constexpr uint32_t kSoundMp3 = 0x20;
inline constexpr uint32_t kSoundPcmLittleEndian = 0x30;
inline constexpr uint32_t kSoundNelly16k = 0x40;
inline constexpr uint32_t kSoundNelly8k = 0x50;
inline constexpr uint32_t kSoundNelly = 0x60;
inline constexpr uint32_t kSoundAac = 0xa0;  // accepted as a format, no decoder
inline constexpr uint32_t kSoundScript = 0x100;

// Indexed by the rate code: the rates, and the shifts that turn a count of
// frames at 44,100 Hz into a count at the sound's rate.
inline constexpr int32_t kSoundRates[4] = {5512, 11025, 22050, 44100};
inline constexpr int32_t kSoundRateShifts[4] = {3, 2, 1, 0};

inline constexpr uint32_t soundCodec(uint32_t format) { return format & kSoundCodecMask; }
inline constexpr bool soundIsStereo(uint32_t format) { return (format & 1) != 0; }
inline constexpr bool soundIs16Bit(uint32_t format) { return (format & 2) != 0; }
inline constexpr int32_t soundRateCode(uint32_t format) { return int32_t((format >> 2) & 3); }
inline constexpr int32_t soundRate(uint32_t format) { return kSoundRates[soundRateCode(format)]; }
inline constexpr int32_t soundRateShift(uint32_t format) { return kSoundRateShifts[soundRateCode(format)]; }
inline constexpr int32_t soundBytesPerFrame(uint32_t format) {
  return (soundIs16Bit(format) ? 2 : 1) * (soundIsStereo(format) ? 2 : 1);
}

struct SoundData {
  uint32_t format = 0;
  uint32_t sampleCount = 0;  // frames the sound declares (PCM: 0 = not given)
  const uint8_t* data = nullptr;
  uint32_t length = 0;             // bytes at data
  int32_t seekSamples = 0;         // frames of decoder delay to skip at the start
  uint8_t complete = 0;            // all of the data has arrived
  uint8_t underrun = 0;            // set by the mix when the data ran out while playing
  uint8_t streamStart = 0;         // handed to a streaming channel's decoder at set-up
  int32_t samplesPerFrame = 0;     // a timeline's streaming sound: frames per movie frame
  double playableSamples = 0;      // written by clampSampleCount
  const void* ownerTag = nullptr;  // the identity of the spectrum's access check
  uint8_t formatIsExact = 0;       // the format word's rate and channels hold for the data (MP3)
  uint8_t dataMayMove = 0;         // the data may move while the sound plays (MP3 rebases)

  void setData(const uint8_t* bytes) { data = bytes; }
  // Prepares the record for one block of a stream of `payloadBytes` bytes
  // of codec data: with `reset` the record starts afresh with the format
  // word; then the samples per block follow from the codec and the bytes.
  // ADPCM with its payload given counts the frames its bits hold (a
  // stream's packets carry up to 4,096 frames a block, more than the
  // default of 2,048 at 44.1 kHz).
  void setBlock(uint32_t formatWord, uint32_t payloadBytes, bool reset, const uint8_t* payload = nullptr);
  // The rate of the record's format (the fixed-rate Nellymoser codes at
  // 16000 and 8000 Hz).
  int32_t sampleRate() const;
};

// The frames of ADPCM data: a 2-bit width field, then blocks of up to 4,096
// frames, each a 22-bit header a channel and a code a channel a frame.
uint32_t adpcmFrames(const uint8_t* data, uint32_t length, bool stereo);

// The rate of a format word: 16000 for codec 0x40, 8000 for 0x50, else the
// rate code's.
int32_t streamSampleRate(uint32_t format);

// True when the codec code is one of PCM, ADPCM, MP3, little-endian PCM,
// the three Nellymoser codes or 0xa0 (accepted although nothing decodes it).
bool isSupportedSoundFormat(uint32_t format);

// Sets the playable count from the data by codec and lowers a declared
// sample count above it to it (rounded); never raises the count.
void clampSampleCount(SoundData* sound);

}  // namespace media
