// One entry for the hostile-input tests and the fuzz targets: runs a
// decoder's whole call sequence over untrusted bytes. The only thing that
// matters to its callers is that it returns, in bounded memory and time,
// without touching memory outside what it was given.
#pragma once

#include <cstdint>
#include <span>

#include "media/image/GIFReader.h"
#include "media/image/JPEGDecoder.h"
#include "media/image/PNGReader.h"
#include "media/image/tests/TestPlayers.h"

namespace media::test {

enum class ImageKind { kJpeg, kGif, kPng };

// Whether pixels were made. The JPEG path varies its scale and deblocking
// with the input's length and then reuses the decoder as a shared tables
// decoder would.
inline bool decodeImageBytes(ImageKind kind, std::span<const uint8_t> data, const ImagePlayer& player) {
  render::SBitmapCore bitmap;
  switch (kind) {
    case ImageKind::kJpeg: {
      MemoryByteSource source(data);
      JPEGDecoder decoder(player);
      uint8_t corrupt = 0;
      if (!decoder.open(source, &corrupt)) return false;
      decoder.decode(bitmap, &corrupt, data.size() & 4 ? 0x100 : 0, 1 << (data.size() % 4));
      MemoryByteSource again(data);
      decoder.setInput(again);
      render::SBitmapCore second;
      decoder.decode(second, &corrupt, 0, 1);
      break;
    }
    case ImageKind::kGif: {
      GIFReader reader(data, &bitmap, player);
      if (reader.readHeader()) reader.decodeFirstImage();
      break;
    }
    case ImageKind::kPng: {
      PNGReader reader(data, &bitmap, player);
      if (reader.readHeader()) reader.decode();
      break;
    }
  }
  return bitmap.bits != nullptr;
}

}  // namespace media::test
