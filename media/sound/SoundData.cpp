// The supported-format test and the playable count of a sound's data.
#include "media/sound/SoundData.h"

#include <algorithm>

#include <cmath>
#include <span>

#include "media/sound/MP3FrameHeader.h"

namespace media {

bool isSupportedSoundFormat(uint32_t format) {
  switch (soundCodec(format)) {
    case kSoundPcm:
    case kSoundAdpcm:
    case kSoundMp3:
    case kSoundPcmLittleEndian:
    case kSoundNelly16k:
    case kSoundNelly8k:
    case kSoundNelly:
    case kSoundAac:
      return true;
    default:
      return false;
  }
}

namespace {

// Every MPEG frame header found from the start, a byte at a time where none
// starts, each frame's samples counted at the sound's nominal rate.
double mp3PlayableSamples(const SoundData& sound) {
  if (!sound.data) return 0;
  const std::span<const uint8_t> bytes(sound.data, sound.length);
  const double nominalRate = soundRate(sound.format);
  double count = 0;
  for (size_t at = 0; at < bytes.size();) {
    MpegFrameInfo header;
    if (!readMp3FrameHeader(bytes.subspan(at), &header)) {
      ++at;
      continue;
    }
    // A header's own rate may differ from the format word's: 1152 samples at 44,100 Hz count as
    // 576 in a sound whose nominal rate is 22,050 Hz.
    count += double(header.samplesPerFrame) * nominalRate / double(header.sampleRate);
    // The step may go past the end of the data, which simply ends the loop.
    at += size_t(frameBytes(header));
  }
  return count;
}

// A negative result means that the codec has no count here, which differs from 0, meaning nothing
// to play.
double playableSamples(const SoundData& sound) {
  switch (soundCodec(sound.format)) {
    case kSoundPcm:
    case kSoundPcmLittleEndian:
      // Integer division drops an incomplete last frame.
      return double(sound.length / uint32_t(soundBytesPerFrame(sound.format)));
    case kSoundAdpcm: {
      if (!sound.data || sound.length == 0) return 0;
      const double bits = (sound.data[0] >> 6) + 2;
      // An upper estimate: all bits are counted as codes, block headers included. 1000 mono bytes
      // of 4-bit codes give 2000 here, while adpcmFrames finds 1995.
      const double frames = double(sound.length) * 8.0 / bits;
      return soundIsStereo(sound.format) ? frames / 2.0 : frames;
    }
    case kSoundMp3:
      return mp3PlayableSamples(sound);
    case kSoundNelly16k:
    case kSoundNelly8k:
    case kSoundNelly:
      // Four samples a byte, the same proportion as the 256 per 64 bytes in setBlock.
      return double(sound.length) * 4;
    default:
      return -1;
  }
}

}  // namespace

void clampSampleCount(SoundData* sound) {
  sound->playableSamples = 0;
  const double playable = playableSamples(*sound);
  // For a codec without a count the declared count stays as it is and the playable count stays 0.
  if (playable < 0) return;
  sound->playableSamples = playable;
  if (double(sound->sampleCount) > playable) sound->sampleCount = uint32_t(std::lround(playable));
}

int32_t streamSampleRate(uint32_t format) {
  switch (soundCodec(format)) {
    case kSoundNelly16k:
      return 16000;
    case kSoundNelly8k:
      return 8000;
    default:
      return soundRate(format);
  }
}

int32_t SoundData::sampleRate() const { return streamSampleRate(format); }

uint32_t adpcmFrames(const uint8_t* data, uint32_t length, bool stereo) {
  if (!data || length == 0) return 0;
  const int64_t channels = stereo ? 2 : 1;
  const int64_t codeBits = (data[0] >> 6) + 2;
  const int64_t header = 22 * channels;
  // The header itself yields a block's first frame, so only 4095 frames need codes.
  const int64_t block = header + 4095 * codeBits * channels;
  int64_t bits = int64_t(length) * 8 - 2;
  const int64_t whole = bits / block;
  bits -= whole * block;
  // A leftover too short for a header holds no frame; a bare header holds one. 1000 mono bytes at
  // 4 bits leave 7998 bits, so 1 + 7976 / 4 = 1995.
  const int64_t rest = bits < header ? 0 : 1 + (bits - header) / (codeBits * channels);
  // At 2 bits a code, the largest length would hold more frames than 32 bits can count.
  return uint32_t(std::min<int64_t>(whole * 4096 + rest, 0xffffffff));
}

void SoundData::setBlock(uint32_t formatWord, uint32_t payloadBytes, bool reset, const uint8_t* payload) {
  // A reset also clears the data pointer and length, so they must be set after this call. Without
  // a reset `formatWord` is ignored and the record's own format applies.
  if (reset) {
    *this = SoundData{};
    complete = 1;
    format = formatWord;
  }
  const uint32_t n = payloadBytes;
  const int32_t rateShift = 3 - soundRateCode(format);
  switch (soundCodec(format)) {
    case kSoundPcm:
    case kSoundPcmLittleEndian:
      // With no bytes given the default scales with the rate: 1024 frames at 44,100 Hz, 256 at
      // 11,025 Hz.
      sampleCount = n > 0 ? n / uint32_t(soundBytesPerFrame(format)) : uint32_t(1024 >> rateShift);
      return;
    case kSoundAdpcm:
      sampleCount =
          payload && n > 0 ? adpcmFrames(payload, n, soundIsStereo(format)) : uint32_t(2048 >> rateShift);
      return;
    case kSoundMp3:
    case kSoundAac:
      return;  // the decoder finds the count
    case kSoundNelly16k:
    case kSoundNelly8k:
    case kSoundNelly:
      if (n > 0) {
        // Only whole 64-byte blocks count: 100 bytes give 256 samples, 63 give none.
        sampleCount = (n >> 6) * 256;
      } else if (soundCodec(format) == kSoundNelly16k) {
        sampleCount = 768;
      } else if (soundCodec(format) == kSoundNelly8k) {
        sampleCount = 256;
      } else {
        const int32_t rate = soundRate(format);
        // The limits fall between the table's rates: 5512 gives 256, 11025 gives 512, 22050 gives
        // 1024 and 44100 gives 2048.
        sampleCount = rate <= 11000 ? 256 : rate <= 20000 ? 512 : rate > 40000 ? 2048 : 1024;
      }
      return;
    default:
      sampleCount = 1024;
  }
}

}  // namespace media
