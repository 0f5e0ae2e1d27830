// ADPCM decoding: an MSB-first bit reader over the data, the step and index
// tables of IMA ADPCM widened to 2- to 5-bit codes, and the block skip.
#include "media/sound/CAdpcmDecomp.h"

#include <algorithm>

namespace media {

namespace {

// The valid indexes are 0 to 88: decodeCode clamps to that range, and a block header's 6-bit index
// reaches at most 63.
constexpr int32_t kStepTable[89] = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,   28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,  118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,  494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878, 2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845, 8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};

// Index changes by code width (2 to 5 bits), indexed by the code without its
// sign bit.
constexpr int8_t kIndexTable2[] = {-1, 2};
constexpr int8_t kIndexTable3[] = {-1, -1, 2, 4};
constexpr int8_t kIndexTable4[] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int8_t kIndexTable5[] = {-1, -1, -1, -1, -1, -1, -1, -1, 1, 2, 4, 6, 8, 10, 13, 16};
// Picked by code width minus 2, so a 4-bit code uses kIndexTable4.
constexpr const int8_t* kIndexTables[4] = {kIndexTable2, kIndexTable3, kIndexTable4, kIndexTable5};

constexpr int32_t kHeaderBits = 16 + 6;  // per channel

}  // namespace

// Restarts the whole decoding state whatever the flag says. The read pointer has to be set before
// this runs, since the end is derived from it; a null one gives a null end, and decompress then
// answers 0.
void CAdpcmDecomp::prepare(const SoundData* sound, bool /*reset*/) {
  m_stereo = soundIsStereo(sound->format) ? 1 : 0;
  m_pastEnd = 0;
  m_codeBits = 0;
  m_value[0] = m_value[1] = 0;
  m_index[0] = m_index[1] = 0;
  m_frames = 0;
  m_bitBuffer = 0;
  m_bitCount = 0;
  m_end = m_readPointer ? m_readPointer + sound->length : nullptr;
}

void CAdpcmDecomp::fill() {
  // A byte is added only while at most 24 bits are held, so the 32-bit buffer never loses unread
  // bits; those already consumed shift out at the top.
  while (m_bitCount <= 24 && m_readPointer < m_end) {
    m_bitBuffer = (m_bitBuffer << 8) | *m_readPointer++;
    m_bitCount += 8;
  }
}

int32_t CAdpcmDecomp::readBits(int32_t bits) {
  fill();
  const uint32_t mask = (uint32_t(1) << bits) - 1;
  if (m_bitCount >= bits) {
    m_bitCount -= bits;
    return int32_t((m_bitBuffer >> m_bitCount) & mask);
  }
  // Past the data's end: the missing low bits read as zero.
  const uint32_t value = (m_bitBuffer << (bits - m_bitCount)) & mask;
  m_bitCount = 0;
  return int32_t(value);
}

void CAdpcmDecomp::skipBits(int64_t bits) {
  // The read pointer is ahead of the decoding position by the buffered bits, so these are used up
  // before it moves.
  const int64_t buffered = std::min<int64_t>(bits, m_bitCount);
  m_bitCount -= int32_t(buffered);
  bits -= buffered;
  const int64_t wholeBytes = std::min<int64_t>(bits / 8, m_end - m_readPointer);
  m_readPointer += wholeBytes;
  bits -= wholeBytes * 8;
  // A whole byte or more still to skip means the data ended first. A shorter remainder goes
  // through readBits, which doesn't set the flag.
  if (bits >= 8) {
    m_pastEnd = 1;
    return;
  }
  if (bits > 0) readBits(int32_t(bits));
}

// Each magnitude bit adds the step halved once more than the bit above it, and a last halved step
// is always added. With 4-bit codes, value 0 and index 0 (step 7), code 5 adds 7 + 1 + 0, giving
// value 8 and index 4.
int32_t CAdpcmDecomp::decodeCode(int32_t channel, int32_t code) {
  const int32_t signBit = 1 << (m_codeBits - 1);
  int32_t step = kStepTable[m_index[channel]];
  int32_t diff = 0;
  for (int32_t mask = signBit >> 1; mask != 0; mask >>= 1) {
    if (code & mask) diff += step;
    step >>= 1;
  }
  diff += step;
  const int32_t value = (code & signBit) ? m_value[channel] - diff : m_value[channel] + diff;
  m_value[channel] = std::clamp(value, -32768, 32767);
  m_index[channel] = std::clamp(m_index[channel] + kIndexTables[m_codeBits - 2][code & (signBit - 1)], 0, 88);
  return m_value[channel];
}

void CAdpcmDecomp::decodeFrames(int16_t* out, int32_t frames) {
  const int32_t channels = m_stereo ? 2 : 1;
  // The end is tested per frame, so a frame begun on the last bits is completed with zeros.
  for (int32_t i = 0; i < frames && !exhausted(); ++i, ++m_frames) {
    if (m_frames % kBlockFrames == 0) {
      for (int32_t c = 0; c < channels; ++c) {
        // The cast restores the sign of the 16-bit sample.
        m_value[c] = int16_t(readBits(16));
        m_index[c] = readBits(6);
        if (out) *out++ = int16_t(m_value[c]);
      }
      continue;
    }
    for (int32_t c = 0; c < channels; ++c) {
      const int32_t sample = decodeCode(c, readBits(m_codeBits));
      if (out) *out++ = int16_t(sample);
    }
  }
}

void CAdpcmDecomp::skipFrames(int32_t frames) {
  // Up to the next block boundary frame by frame, then whole blocks by their
  // size in bits, then the rest frame by frame.
  const int32_t intoBlock = int32_t(m_frames % kBlockFrames);
  // Codes inside a block must be decoded even when skipped, because each one depends on the value
  // and index before it.
  if (intoBlock != 0) {
    const int32_t toBoundary = std::min(frames, kBlockFrames - intoBlock);
    decodeFrames(nullptr, toBoundary);
    frames -= toBoundary;
    // Also taken when the skip itself ends inside the block.
    if (m_frames % kBlockFrames != 0) return;  // the data ran out
  }
  const int32_t channels = m_stereo ? 2 : 1;
  const int64_t blocks = frames / kBlockFrames;
  if (blocks > 0) {
    // Whole blocks can be jumped because the next header reloads value and index. A mono block of
    // 4-bit codes takes 22 + 4095 * 4 = 16402 bits.
    skipBits(blocks * (kHeaderBits + int64_t(kBlockFrames - 1) * m_codeBits) * channels);
    m_frames += blocks * kBlockFrames;
    if (m_pastEnd) return;
  }
  decodeFrames(nullptr, frames % kBlockFrames);
}

int32_t CAdpcmDecomp::decompress(void* out, int32_t frames) {
  if (m_pastEnd || !m_readPointer) return 0;
  // Read once, before any skip, since the block size depends on it.
  if (m_codeBits == 0) m_codeBits = readBits(2) + 2;
  if (frames <= 0) return 0;
  if (out) decodeFrames(static_cast<int16_t*>(out), frames);
  else skipFrames(frames);
  return frames;
}

}  // namespace media
