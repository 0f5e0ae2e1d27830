// FLV files of audio tags, for the sound tests: a file written around
// packets, and the packets read back from a file that ffmpeg wrote. The
// movie format's sound byte is also the FLV audio tag's first byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace media::test {

// An FLV file of audio tags, each holding the format byte and one packet.
inline std::vector<uint8_t> flvOf(uint8_t format, const std::vector<std::vector<uint8_t>>& packets) {
  std::vector<uint8_t> flv = {'F', 'L', 'V', 1, 4, 0, 0, 0, 9, 0, 0, 0, 0};
  uint32_t time = 0;
  for (const std::vector<uint8_t>& packet : packets) {
    const uint32_t size = uint32_t(packet.size() + 1);
    const uint8_t tag[11] = {8,
                             uint8_t(size >> 16),
                             uint8_t(size >> 8),
                             uint8_t(size),
                             uint8_t(time >> 16),
                             uint8_t(time >> 8),
                             uint8_t(time),
                             0,
                             0,
                             0,
                             0};
    flv.insert(flv.end(), tag, tag + 11);
    flv.push_back(format);
    flv.insert(flv.end(), packet.begin(), packet.end());
    const uint32_t total = size + 11;
    for (int shift = 24; shift >= 0; shift -= 8) flv.push_back(uint8_t(total >> shift));
    time += 100;
  }
  return flv;
}

// The audio packets of an FLV file, the format byte taken off.
inline std::vector<std::vector<uint8_t>> flvPackets(const std::vector<uint8_t>& flv, uint8_t* format) {
  std::vector<std::vector<uint8_t>> packets;
  if (flv.size() < 9) return packets;
  size_t at = (size_t(flv[5]) << 24 | size_t(flv[6]) << 16 | size_t(flv[7]) << 8 | flv[8]) + 4;
  while (at + 11 <= flv.size()) {
    const size_t size = size_t(flv[at + 1]) << 16 | size_t(flv[at + 2]) << 8 | flv[at + 3];
    if (at + 11 + size > flv.size()) break;
    if (flv[at] == 8 && size > 0) {
      *format = flv[at + 11];
      packets.emplace_back(flv.begin() + long(at + 12), flv.begin() + long(at + 11 + size));
    }
    at += 11 + size + 4;
  }
  return packets;
}

}  // namespace media::test
