// MPEG audio frame headers: the tables of ISO 11172-3 and 13818-3 (bit rates
// by version and layer, sample rates by version) and the frame scan.
#include "media/sound/MP3FrameHeader.h"

#include <algorithm>

namespace media {

namespace {

// Kilobits a second by bit-rate index; 0 is free format, 15 is reserved.
constexpr int16_t kBitrates[5][16] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, -1},  // MPEG-1 layer I
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, -1},     // MPEG-1 layer II
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, -1},      // MPEG-1 layer III
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, -1},     // MPEG-2 and 2.5 layer I
    {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, -1},  // MPEG-2 and 2.5 layers II, III
};
constexpr int32_t kSampleRates[3] = {44100, 48000, 32000};  // MPEG-1; halved for 2, quartered for 2.5

constexpr int32_t kId3HeaderLength = 10;

}  // namespace

bool readMp3FrameHeader(std::span<const uint8_t> bytes, Mp3FrameHeader* header) {
  if (bytes.size() < kMp3HeaderLength) return false;
  const uint32_t word =
      uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
  if ((word >> 21) != 0x7FF) return false;
  const uint32_t versionBits = (word >> 19) & 3, layerBits = (word >> 17) & 3;
  const uint32_t bitrateIndex = (word >> 12) & 15, rateIndex = (word >> 10) & 3;
  if (versionBits == 1 || layerBits == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
    return false;
  Mp3FrameHeader h;
  h.version = versionBits == 3 ? 1 : versionBits == 2 ? 2 : 25;
  h.layer = 4 - static_cast<int32_t>(layerBits);
  const int32_t table = h.version == 1 ? h.layer - 1 : h.layer == 1 ? 3 : 4;
  h.bitrate = kBitrates[table][bitrateIndex];
  h.sampleRate = kSampleRates[rateIndex] >> (h.version == 1 ? 0 : h.version == 2 ? 1 : 2);
  h.padding = static_cast<int32_t>((word >> 9) & 1);
  h.channels = ((word >> 6) & 3) == 3 ? 1 : 2;
  if (h.layer == 1) {
    h.samples = 384;
    h.frameLength = (12 * h.bitrate * 1000 / h.sampleRate + h.padding) * 4;
  } else {
    h.samples = h.layer == 3 && h.version != 1 ? 576 : 1152;
    h.frameLength = h.samples / 8 * h.bitrate * 1000 / h.sampleRate + h.padding;
  }
  *header = h;
  return true;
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
    Mp3FrameHeader header;
    if (!readMp3FrameHeader(bytes.subspan(at), &header)) continue;
    const int64_t next = at + header.frameLength;
    if (next == size) return at;
    if (next + kMp3HeaderLength > size) {
      // Only more data can tell whether a frame follows this one.
      if (resume) *resume = at;
      return -1;
    }
    Mp3FrameHeader following;
    if (readMp3FrameHeader(bytes.subspan(next), &following)) return at;
  }
  if (resume) *resume = std::max<int64_t>(at, 0);
  return -1;
}

bool nextMp3Frame(std::span<const uint8_t> bytes, int64_t* position, Mp3Frame* frame) {
  const int64_t size = static_cast<int64_t>(bytes.size());
  for (int64_t at = std::max<int64_t>(*position, 0); at + kMp3HeaderLength <= size; ++at) {
    Mp3FrameHeader header;
    if (bytes[at] != 0xFF || !readMp3FrameHeader(bytes.subspan(at), &header)) continue;
    if (at + header.frameLength > size) {
      *position = at;
      return false;
    }
    frame->offset = at;
    frame->header = header;
    *position = at + header.frameLength;
    return true;
  }
  *position = std::max<int64_t>(size - kMp3HeaderLength + 1, *position);
  return false;
}

}  // namespace media
