// Test support: VP6 frames in an FLV file, as a stream carries them. Each
// video tag is the FLV video byte (frame type 1 for key frames, 2 for
// inter frames; codec 4, or 5 with alpha), the crop byte (horizontal crop
// in the high nibble, vertical in the low) and the frame; with alpha the
// frame is the colour frame's 24-bit length, the colour frame and the
// alpha frame. Tags are 40 ms apart.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace media::vp6::test {

// A video tag's data.
inline std::vector<uint8_t> vp6TagData(const std::vector<uint8_t>& colour, const std::vector<uint8_t>* alpha,
                                       int cropX, int cropY) {
  const bool key = !colour.empty() && (colour[0] & 0x80) == 0;
  std::vector<uint8_t> data = {uint8_t((key ? 0x10 : 0x20) | (alpha ? 5 : 4)), uint8_t(cropX << 4 | cropY)};
  if (alpha) {
    const size_t length = colour.size();
    data.insert(data.end(), {uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
  }
  data.insert(data.end(), colour.begin(), colour.end());
  if (alpha) data.insert(data.end(), alpha->begin(), alpha->end());
  return data;
}

inline std::vector<uint8_t> vp6FlvBytes(const std::vector<std::vector<uint8_t>>& colour,
                                        const std::vector<std::vector<uint8_t>>& alpha, int cropX,
                                        int cropY) {
  std::vector<uint8_t> flv = {'F', 'L', 'V', 1, 1, 0, 0, 0, 9, 0, 0, 0, 0};
  auto put = [&](uint32_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) flv.push_back(uint8_t(value >> (8 * i)));
  };
  for (size_t i = 0; i < colour.size(); ++i) {
    const std::vector<uint8_t> data =
        vp6TagData(colour[i], alpha.empty() ? nullptr : &alpha[i], cropX, cropY);
    const uint32_t time = uint32_t(i * 40);
    flv.push_back(9);
    put(uint32_t(data.size()), 3);
    put(time & 0xffffff, 3);
    flv.push_back(uint8_t(time >> 24));
    put(0, 3);
    flv.insert(flv.end(), data.begin(), data.end());
    put(uint32_t(data.size() + 11), 4);
  }
  return flv;
}

inline void writeVp6Flv(const std::string& path, const std::vector<std::vector<uint8_t>>& colour,
                        const std::vector<std::vector<uint8_t>>& alpha, int cropX, int cropY) {
  const std::vector<uint8_t> flv = vp6FlvBytes(colour, alpha, cropX, cropY);
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(flv.data()), std::streamsize(flv.size()));
}

}  // namespace media::vp6::test
