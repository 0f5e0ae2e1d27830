// MPEG audio frame headers: the tables of ISO 11172-3 and 13818-3 (bit rates
// by version and layer, samples by version and layer, sample rates by
// version) and the frame scans built on the one parser.
#include "media/sound/MP3FrameHeader.h"

#include <algorithm>

namespace media {

namespace {

// Bits a second by bit-rate index; 0 (free format) and 15 are refused.
constexpr int32_t kBitRates[5][15] = {
    {0, 32000, 64000, 96000, 128000, 160000, 192000, 224000, 256000, 288000, 320000, 352000, 384000, 416000,
     448000},  // MPEG-1 layer I
    {0, 32000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000, 320000,
     384000},  // MPEG-1 layer II
    {0, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 160000, 192000, 224000, 256000,
     320000},  // MPEG-1 layer III
    {0, 32000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000, 160000, 176000, 192000, 224000,
     256000},  // MPEG-2 and 2.5 layer I
    {0, 8000, 16000, 24000, 32000, 40000, 48000, 56000, 64000, 80000, 96000, 112000, 128000, 144000,
     160000},  // MPEG-2 and 2.5 layers II and III
};
// Samples per frame by version and layer, version-major.
constexpr int32_t kFrameSamples[9] = {384, 1152, 1152, 384, 1152, 576, 384, 1152, 576};
// Sampling rates by version and index; the reserved index is 0.
constexpr int32_t kSampleRates[12] = {44100, 48000, 32000, 0, 22050, 24000, 16000, 0, 11025, 12000, 8000, 0};

constexpr int32_t kId3HeaderLength = 10;

}  // namespace

bool parseMpegFrameHeader(const uint8_t* bytes, MpegFrameInfo* info) {
  *info = MpegFrameInfo{};
  if (bytes[0] != 0xFF || (bytes[1] & 0xE0) != 0xE0) return false;
  const bool extension = (bytes[1] & 0x10) != 0, idBit = (bytes[1] & 0x08) != 0;
  if (!extension && idBit) return false;
  const int32_t version = idBit ? 0 : extension ? 1 : 2;
  const int32_t bitRateIndex = bytes[2] >> 4, rateIndex = (bytes[2] >> 2) & 3;
  const int32_t layer = 4 - ((bytes[1] >> 1) & 3);
  if (bitRateIndex == 0 || bitRateIndex == 15 || rateIndex == 3 || layer == 4) return false;
  const int32_t row = version == 0 ? layer - 1 : layer == 1 ? 3 : 4;
  const int32_t bitRate = kBitRates[row][bitRateIndex];
  const int32_t sampleRate = kSampleRates[version * 4 + rateIndex];
  const int32_t padding = (bytes[2] >> 1) & 1;
  const int32_t samples = kFrameSamples[version * 3 + layer - 1];
  if (layer == 1) info->frameBits = (12 * bitRate / sampleRate + padding) * 32;
  else if (layer == 3 && version != 0) info->frameBits = (72 * bitRate / sampleRate + padding) * 8;
  else info->frameBits = (144 * bitRate / sampleRate + padding) * 8;
  info->samplesPerFrame = samples;
  info->version = version;
  info->rateIndex = rateIndex;
  info->sampleRate = sampleRate;
  info->channels = (bytes[3] >> 6) == 3 ? 1 : 2;
  info->durationMs = static_cast<float>(samples) * 1000.0f / static_cast<float>(sampleRate);
  return true;
}

bool readMp3FrameHeader(std::span<const uint8_t> bytes, MpegFrameInfo* header) {
  if (bytes.size() < kMp3HeaderLength) {
    *header = MpegFrameInfo{};
    return false;
  }
  return parseMpegFrameHeader(bytes.data(), header);
}

int64_t id3v2BlockLength(std::span<const uint8_t> bytes) {
  if (bytes.size() < kId3HeaderLength || bytes[0] != 'I' || bytes[1] != 'D' || bytes[2] != '3') return 0;
  if (bytes[3] == 0xFF || bytes[4] == 0xFF) return 0;
  int64_t size = 0;
  for (int i = 6; i < 10; ++i) {
    if (bytes[i] & 0x80) return 0;  // not a sync-safe size: no ID3v2 header
    size = size << 7 | bytes[i];
  }
  const int64_t footer = (bytes[5] & 0x10) ? kId3HeaderLength : 0;
  return kId3HeaderLength + size + footer;
}

int64_t findMp3Frame(std::span<const uint8_t> bytes, int64_t from, int64_t* resume) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  int64_t at = std::max<int64_t>(from, 0);
  if (at == 0) at = id3v2BlockLength(bytes);
  for (; at + kMp3HeaderLength <= size; ++at) {
    if (bytes[at] != 0xFF) continue;
    MpegFrameInfo header;
    if (!parseMpegFrameHeader(&bytes[at], &header)) continue;
    const int64_t next = at + frameBytes(header);
    if (next == size) return at;
    if (next + kMp3HeaderLength > size) {
      // Only more data can tell whether a frame follows this one.
      if (resume) *resume = at;
      return -1;
    }
    MpegFrameInfo following;
    if (parseMpegFrameHeader(&bytes[next], &following)) return at;
  }
  if (resume) *resume = std::max<int64_t>(at, 0);
  return -1;
}

bool nextMp3Frame(std::span<const uint8_t> bytes, int64_t* position, Mp3Frame* frame) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  for (int64_t at = std::max<int64_t>(*position, 0); at + kMp3HeaderLength <= size; ++at) {
    MpegFrameInfo header;
    if (!parseMpegFrameHeader(&bytes[at], &header)) continue;
    if (at + frameBytes(header) > size) {
      *position = at;
      return false;
    }
    frame->offset = at;
    frame->header = header;
    *position = at + frameBytes(header);
    return true;
  }
  *position = std::max<int64_t>(size - kMp3HeaderLength + 1, *position);
  return false;
}

}  // namespace media
