// GIFReader: the first image of a GIF file in memory into an 8-bit indexed
// bitmap of the logical screen's size, on giflib. The signature is checked
// here ("GIF87a" or "GIF89a" only); giflib reads the blocks and the LZW data.
//
// Invariant: no read goes past the data; pixels go only inside the logical
// screen and always index the colour table (masked with its size - 1);
// whatever was decoded before a failure stays in the bitmap.
#pragma once

#include <cstdint>
#include <span>

#include "media/image/ImageInput.h"
#include "render/bitmap/SBitmapCore.h"

struct GifFileType;

namespace media {

class GIFReader {
 public:
  // bitmap may be null when only the header is wanted.
  GIFReader(std::span<const uint8_t> data, render::SBitmapCore* bitmap, const ImagePlayer& player);
  virtual ~GIFReader();
  GIFReader(const GIFReader&) = delete;
  GIFReader& operator=(const GIFReader&) = delete;

  // The signature, the logical screen and the global colour table.
  bool readHeader();
  // Extensions up to the first image, then that image; true when its data
  // was read to its terminator.
  bool decodeFirstImage();

  uint16_t screenWidth() const { return m_screenWidth; }
  uint16_t screenHeight() const { return m_screenHeight; }
  int16_t transparentIndex() const { return m_transparentIndex; }
  // The bytes read so far: after a decode, the end of the first image.
  size_t position() const { return m_position; }

 private:
  friend struct GifReadAccess;
  bool readExtension();
  bool decodeImage();
  void storeRow(const uint8_t* line, int32_t row, int32_t colorMask);

  std::span<const uint8_t> m_data;
  size_t m_position = 0;
  render::SBitmapCore* m_bitmap;
  const ImagePlayer& m_player;
  GifFileType* m_gif = nullptr;
  uint16_t m_screenWidth = 0, m_screenHeight = 0;
  uint8_t m_backgroundIndex = 0;
  int32_t m_globalColorCount = 0;
  int16_t m_transparentIndex = -1;
  render::BitmapColorTable m_globalColors;
  int32_t m_left = 0, m_top = 0, m_width = 0;
};

}  // namespace media
