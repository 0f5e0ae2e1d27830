// A GIF writer for the tests: blocks laid out by hand so each test can bend
// one of them, and image data coded as literal LZW codes with a clear code
// often enough that the code width never grows.
#pragma once

#include "media/image/tests/ImageTestSupport.h"

namespace media::test {

struct GifImage {
  uint16_t left = 0, top = 0, width = 0, height = 0;
  bool interlaced = false;
  int32_t localColors = 0;      // 0: none, else 2, 4, ... 256 entries
  std::vector<uint8_t> pixels;  // in the order they are coded
};

inline void putWord(Bytes& out, uint16_t value) {
  out.insert(out.end(), {uint8_t(value), uint8_t(value >> 8)});
}

// A colour table of `count` entries: entry i is (i, 2i, 3i).
inline void putColors(Bytes& out, int32_t count) {
  for (int32_t i = 0; i < count; ++i) out.insert(out.end(), {uint8_t(i), uint8_t(2 * i), uint8_t(3 * i)});
}

inline int32_t colorSizeField(int32_t count) {
  int32_t field = 0;
  while ((2 << field) < count) ++field;
  return field;
}

inline void putHeader(Bytes& out, const char* signature, uint16_t width, uint16_t height,
                      int32_t globalColors, uint8_t background = 0) {
  out.insert(out.end(), signature, signature + 6);
  putWord(out, width);
  putWord(out, height);
  out.push_back(uint8_t((globalColors != 0 ? 0x80 : 0) | colorSizeField(std::max(globalColors, 2))));
  out.insert(out.end(), {background, 0});
  putColors(out, globalColors);
}

inline void putGraphicControl(Bytes& out, uint8_t blockSize, int32_t transparent) {
  out.insert(out.end(), {0x21, 0xf9, blockSize, uint8_t(transparent >= 0 ? 1 : 0), 0, 0});
  for (int32_t i = 3; i < blockSize; ++i) out.push_back(uint8_t(transparent >= 0 ? transparent : 0));
  out.push_back(0);
}

// The image descriptor, its table and its LZW data up to the terminator.
inline void putImage(Bytes& out, const GifImage& image, int32_t minCodeSize = 3) {
  out.push_back(0x2c);
  for (uint16_t value : {image.left, image.top, image.width, image.height}) putWord(out, value);
  const int32_t tableBits = image.localColors != 0 ? 0x80 | colorSizeField(image.localColors) : 0;
  out.push_back(uint8_t(tableBits | (image.interlaced ? 0x40 : 0)));
  putColors(out, image.localColors);
  out.push_back(uint8_t(minCodeSize));
  const uint32_t clear = 1u << minCodeSize, width = minCodeSize + 1;
  Bytes codes;
  uint32_t bitBuffer = 0, bitCount = 0;
  auto put = [&](uint32_t code) {
    bitBuffer |= code << bitCount;
    for (bitCount += width; bitCount >= 8; bitCount -= 8, bitBuffer >>= 8)
      codes.push_back(uint8_t(bitBuffer));
  };
  for (size_t i = 0; i < image.pixels.size(); ++i) {
    if (i % (clear - 2) == 0) put(clear);
    put(image.pixels[i]);
  }
  put(clear + 1);
  if (bitCount != 0) codes.push_back(uint8_t(bitBuffer));
  for (size_t i = 0; i < codes.size(); i += 255) {
    const size_t size = std::min<size_t>(255, codes.size() - i);
    out.push_back(uint8_t(size));
    out.insert(out.end(), codes.begin() + i, codes.begin() + i + size);
  }
  out.push_back(0);
}

}  // namespace media::test
